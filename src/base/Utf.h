#pragma once
// UTF-8 / UTF-16 / code points. Strings in the app are UTF-8; UTF-16 units are counted where the
// behaviour does (text lengths, caret positions). Invalid input never crashes: the validating calls
// report it, the converting calls put U+FFFD in place of each bad sequence (one per maximal
// ill-formed subpart, as decoders commonly do).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace base {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes one code point at `pos` and advances `pos` past it. An ill-formed sequence (overlong,
// surrogate, above U+10FFFF, truncated, stray continuation byte) gives nullopt and advances past the
// maximal ill-formed subpart (at least one byte). `pos` must be < text.size().
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of a code point; surrogates and values above U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t codepoint);

bool IsValidUtf8(std::string_view text);
// Returns the text with every ill-formed sequence replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view text);

// Conversions. From UTF-8, bad sequences become U+FFFD; from UTF-16, unpaired surrogates do.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
std::u32string Utf8ToCodePoints(std::string_view text);
std::string CodePointsToUtf8(std::u32string_view codepoints);

// Strict forms: nullopt on any ill-formed input.
std::optional<std::u16string> Utf8ToUtf16Strict(std::string_view text);
std::optional<std::string> Utf16ToUtf8Strict(std::u16string_view text);

// UTF-16 code units the text takes (a code point above U+FFFF counts 2, a bad sequence 1).
std::size_t Utf16Length(std::string_view text);
// Code points in the text (a bad sequence counts 1).
std::size_t CodePointCount(std::string_view text);

}  // namespace base
