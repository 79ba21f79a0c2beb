/*
 * Reads text files into UTF-8, splits CSV text into cells, and picks marked tables out of the
 * resulting grid. One parser, ParseRows, serves all the CSV forms; the overloads then differ in
 * how they treat rows of unequal length. The table functions work on a full grid: they find the
 * first "●" cell, take the bracketed headings to its right as columns, and the cells marked "●" in
 * its column as records. Results are built locally and moved to the output argument at the end, so
 * a failed call leaves the caller's value as it was.
 */
#include "app/frame/tvqCsv.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/Regex.h"
#include "base/Result.h"
#include "engine/core/Log.h"

namespace tvq {
namespace {

// Converts between encodings with iconv; nullopt on any failure (unknown name, invalid input).
std::optional<std::string> Convert(std::string_view input, const std::string& from, const std::string& to) {
  // iconv_open takes the target encoding first, the reverse of this function's parameter order.
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  std::string in(input);
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char buffer[4096];
  bool ok = true;
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buffer, sizeof buffer - outLeft);
    // E2BIG only means that the 4096-byte buffer is full; iconv has advanced inPtr and inLeft, so
    // the loop goes on from there. Other errors, including a character cut off at the end of the
    // input, fail the whole conversion.
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  // Stateful encodings such as ISO-2022-JP may need closing bytes to return to the initial state;
  // a call with null input writes them.
  if (ok) {  // flush any shift state
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) ok = false;
    out.append(buffer, sizeof buffer - outLeft);
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

bool IsUtf8Name(std::string_view name) {
  std::string n;
  for (char c : name)
    if (c != '-' && c != '_') n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Case, hyphens and underscores do not count, so "utf-8" and "UTF_8" both match. An empty name
  // means UTF-8 too.
  return n.empty() || n == "UTF8";
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The bytes of white space at the end of a UTF-8 text: ASCII blanks and breaks, and the Unicode
// spaces (no-break, the typographic ones, the ideographic space of Japanese text).
std::size_t TrailingSpace(std::string_view s) {
  // Whole byte sequences are compared, because a last byte alone proves nothing: 0xA0 ends the
  // no-break space (C2 A0) but also "à" (C3 A0).
  static constexpr std::string_view kWide[] = {"\xC2\x85", "\xC2\xA0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
                                               "\u2004",   "\u2005",   "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
                                               "\u2028",   "\u2029",   "\u202F", "\u205F", "\u3000"};
  std::size_t end = s.size();
  // Narrow and wide spaces may alternate, so the scan restarts after each removal. For "a", an
  // ideographic space and a blank, the result is 1 + 3 = 4 bytes.
  for (;;) {
    const char c = end > 0 ? s[end - 1] : '\0';
    if (end > 0 && (c == ' ' || (c >= '\t' && c <= '\r'))) {
      --end;
      continue;
    }
    bool wide = false;
    for (std::string_view w : kWide)
      if (s.substr(0, end).ends_with(w)) {
        end -= w.size();
        wide = true;
        break;
      }
    if (!wide) return s.size() - end;
  }
}

// The parse of the whole text; a quoted field that never closes fails the whole text.
base::Result<Csv::Rows> ParseRows(std::string_view text) {
  // Breaks at both ends are dropped so that they make no empty rows. A blank line in the middle
  // still gives a row with one empty field, and so does an empty text, so a successful parse has
  // at least one row.
  auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
  while (!text.empty() && isBreak(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBreak(text.back())) text.remove_suffix(1);

  Csv::Rows rows;
  std::vector<std::string> row;
  std::size_t pos = 0;
  const std::size_t n = text.size();
  for (;;) {
    while (pos < n && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    std::string field;
    // A quote opens a quoted field only as the first character after the skipped blanks; further
    // on in a plain field it is ordinary text.
    if (pos < n && text[pos] == '"') {
      std::size_t k = pos + 1;
      for (;;) {
        if (k >= n) return base::Result<Csv::Rows>::Fail("\"が不正");
        if (text[k] == '"') {
          // Two quotes stand for one. The input "a,""b""" x,c gives the fields a,"b" and c: the
          // comma inside the quotes is kept, and the x after the closing quote is dropped.
          if (k + 1 < n && text[k + 1] == '"') {
            field += '"';
            k += 2;
            continue;
          }
          break;
        }
        field += text[k++];
      }
      pos = k + 1;
      while (pos < n && text[pos] != ',' && text[pos] != '\n') ++pos;  // ignored up to the delimiter
    } else {
      std::size_t end = pos;
      while (end < n && text[end] != ',' && text[end] != '\n') ++end;
      std::string_view raw = text.substr(pos, end - pos);
      // Only '\n' ends a row, so with "\r\n" breaks the '\r' is still at the end of the raw field
      // and goes here with the other trailing space. Quoted fields skip this step and keep their
      // spaces and breaks.
      raw.remove_suffix(TrailingSpace(raw));
      field.assign(raw);
      pos = end;
    }
    row.push_back(std::move(field));
    // This test comes after the field is stored, so a text ending in a comma still gets its last,
    // empty field: "a," gives two.
    if (pos >= n) {
      rows.push_back(std::move(row));
      break;
    }
    if (text[pos] == '\n') {
      rows.push_back(std::move(row));
      row.clear();
    }
    ++pos;
  }
  return rows;
}

}  // namespace

// ---- Text ----

bool Text::In(const std::string& path, std::string& text, std::string_view encoding) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return false;
  // The encoding passed in is only the fallback for a file without a byte-order mark.
  std::string from = encoding.empty() ? "UTF-8" : std::string(encoding);
  std::string_view body = bytes;
  // A byte-order mark decides (the longer UTF-32 LE mark before UTF-16 LE's).
  if (StartsWith(body, "\xEF\xBB\xBF"))
    from = "UTF-8", body.remove_prefix(3);
  else if (StartsWith(body, std::string_view("\xFF\xFE\x00\x00", 4)))
    from = "UTF-32LE", body.remove_prefix(4);
  else if (StartsWith(body, std::string_view("\x00\x00\xFE\xFF", 4)))
    from = "UTF-32BE", body.remove_prefix(4);
  else if (StartsWith(body, "\xFF\xFE"))
    from = "UTF-16LE", body.remove_prefix(2);
  else if (StartsWith(body, "\xFE\xFF"))
    from = "UTF-16BE", body.remove_prefix(2);
  // UTF-8 bytes are copied without validation; only other encodings go through iconv and can fail
  // on malformed input.
  if (IsUtf8Name(from)) {
    text.assign(body);
    return true;
  }
  auto converted = Convert(body, from, "UTF-8");
  if (!converted) return false;
  text = std::move(*converted);
  return true;
}

std::optional<std::string> Text::In(const std::string& path, std::string_view encoding) {
  std::string text;
  if (!In(path, text, encoding)) return std::nullopt;
  return text;
}

bool Text::Out(const std::string& path, std::string_view text, std::string_view encoding) {
  std::string bytes;
  // The conversion is finished before the file is opened, since opening truncates it; a failed
  // conversion thus leaves an existing file untouched. For UTF-8 the bytes go out as given, with
  // no byte-order mark added.
  if (IsUtf8Name(encoding)) {
    bytes.assign(text);
  } else {
    auto converted = Convert(text, "UTF-8", std::string(encoding));
    if (!converted) return false;
    bytes = std::move(*converted);
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered data, so a late write error shows in the state returned below.
  file.close();
  return static_cast<bool>(file);
}

// ---- Csv ----

bool Csv::Parse(std::string_view text, Rows& out) {
  auto rows = ParseRows(text);
  if (!rows) return false;
  out = std::move(*rows);
  return true;
}

std::optional<Csv::Rows> Csv::Parse(std::string_view text) {
  auto rows = ParseRows(text);
  if (!rows) return std::nullopt;
  return std::move(rows).value();
}

bool Csv::Load(const std::string& path, Rows& out) {
  auto text = Text::In(path);
  return text && Parse(*text, out);
}

std::optional<Csv::Rows> Csv::Load(const std::string& path) {
  auto text = Text::In(path);
  if (!text) return std::nullopt;
  return Parse(*text);
}

bool Csv::Parse(std::string_view text, Jagged& out, int lvOpt) {
  auto rows = ParseRows(text);
  if (!rows) return false;
  const std::size_t width = static_cast<std::size_t>(MaxCullum(*rows));
  Jagged result;
  for (auto& row : *rows) {
    std::vector<std::optional<std::string>> cells(row.begin(), row.end());
    // lvOpt 0 keeps each row's own length, 1 pads short rows with null cells, and 2 or more pads
    // with empty strings. With rows of three cells and one cell, the second becomes d / d, null,
    // null / d, "", "".
    if (lvOpt > 0) cells.resize(width, lvOpt > 1 ? std::optional<std::string>("") : std::nullopt);
    result.push_back(std::move(cells));
  }
  out = std::move(result);
  return true;
}

bool Csv::Load(const std::string& path, Jagged& out, int lvOpt) {
  auto text = Text::In(path);
  return text && Parse(*text, out, lvOpt);
}

bool Csv::Parse(std::string_view text, Grid& out, int lvOpt) {
  auto rows = ParseRows(text);
  if (!rows) return false;
  Grid grid;
  grid.rows = static_cast<int>(rows->size());
  grid.columns = MaxCullum(*rows);
  // A grid is rectangular whatever lvOpt is; the option only selects the filler for cells that a
  // short row lacks. Cells lie row by row: with 3 columns, row 1 column 0 is at index 3.
  grid.cells.assign(static_cast<std::size_t>(grid.rows) * static_cast<std::size_t>(grid.columns),
                    lvOpt > 1 ? std::optional<std::string>("") : std::nullopt);
  for (int r = 0; r < grid.rows; ++r)
    for (std::size_t c = 0; c < (*rows)[r].size(); ++c)
      grid.cells[static_cast<std::size_t>(r) * grid.columns + c] = std::move((*rows)[r][c]);
  out = std::move(grid);
  return true;
}

bool Csv::Load(const std::string& path, Grid& out, int lvOpt) {
  auto text = Text::In(path);
  return text && Parse(*text, out, lvOpt);
}

int Csv::MaxCullum(const Rows& rows) {
  std::size_t m = 0;
  for (const auto& r : rows) m = std::max(m, r.size());
  return static_cast<int>(m);
}

// ---- FmtCsv ----

bool FmtCsv::FindRoot(const Csv::Grid& grid, std::string_view key, type::XYs32& root) {
  // Scans row by row from the left and takes the first cell equal to the key. In the result x is
  // the column and y the row; both are -1 when nothing matches.
  for (int r = 0; r < grid.rows; ++r)
    for (int c = 0; c < grid.columns; ++c)
      if (const auto& cell = grid.At(r, c); cell && *cell == key) {
        root = {c, r};
        return true;
      }
  root = {-1, -1};
  return false;
}

std::vector<int> FmtCsv::EnumEnableCullum(const Csv::Grid& grid, type::XYs32 root) {
  std::vector<int> out;
  if (root.y < 0 || root.y >= grid.rows) return out;
  // Compiled once, at the first call that gets here. Headings need the brackets at both ends, so
  // other text in the heading row leaves its column out. Should the pattern not compile, no column
  // is selected.
  static const auto header = base::Regex::Compile("^\\[.*\\]$");
  for (int c = std::max(root.x + 1, 0); c < grid.columns; ++c)
    if (const auto& cell = grid.At(root.y, c); cell && header && header.value().IsMatch(*cell)) out.push_back(c);
  return out;
}

std::vector<int> FmtCsv::EnumEnableRecord(const Csv::Grid& grid, type::XYs32 root) {
  std::vector<int> out;
  if (root.x < 0 || root.x >= grid.columns) return out;
  // The scan includes the root's own row. When the root is itself a "●" cell, as in ParseTable and
  // ParseHash, the heading row therefore comes out as the first record.
  for (int r = std::max(root.y, 0); r < grid.rows; ++r)
    if (const auto& cell = grid.At(r, root.x); cell && *cell == "●") out.push_back(r);
  return out;
}

bool FmtCsv::ParseTable(const Csv::Grid& grid, Table& out) {
  type::XYs32 root;
  // A missing mark is the only failure. A mark without bracketed headings succeeds and gives
  // records without cells.
  if (!FindRoot(grid, "●", root)) return false;
  const auto columns = EnumEnableCullum(grid, root);
  Table table;
  for (int r : EnumEnableRecord(grid, root)) {
    std::vector<std::string> row;
    for (int c : columns) row.push_back(grid.At(r, c).value_or(""));
    table.push_back(std::move(row));
  }
  out = std::move(table);
  return true;
}

bool FmtCsv::ParseHash(const Csv::Grid& grid, Hash& out) {
  type::XYs32 root;
  if (!FindRoot(grid, "●", root)) return false;
  const auto columns = EnumEnableCullum(grid, root);
  Hash hash;
  for (int r : EnumEnableRecord(grid, root)) {
    std::map<std::string, std::string> row;
    // The key is the heading as written, brackets included. If two columns share a heading, the
    // one further right overwrites the other.
    for (int c : columns) row[grid.At(root.y, c).value_or("")] = grid.At(r, c).value_or("");
    hash.push_back(std::move(row));
  }
  out = std::move(hash);
  return true;
}

bool FmtCsv::LoadFromStr(std::string_view text, Table& out) {
  Csv::Grid grid;
  // Level 2 fills short rows with empty strings, so a record that ends early reads as empty in its
  // remaining columns.
  return Csv::Parse(text, grid, 2) && ParseTable(grid, out);
}

bool FmtCsv::LoadFromStr(std::string_view text, Hash& out) {
  Csv::Grid grid;
  return Csv::Parse(text, grid, 2) && ParseHash(grid, out);
}

bool FmtCsv::Load(const std::string& path, Table& out) {
  auto text = Text::In(path);
  return text && LoadFromStr(*text, out);
}

bool FmtCsv::Load(const std::string& path, Hash& out) {
  auto text = Text::In(path);
  return text && LoadFromStr(*text, out);
}

void FmtCsv::LogMissing(const std::string& column) { engine::Log::Error("[ERROR] not found : " + column); }

std::vector<std::string> FmtCsv::SplitLines(const std::string& text) {
  std::vector<std::string> out;
  std::string piece;
  for (char c : text) {
    // Each break character closes a piece, so "a\r\nb" gives "a", "" and "b", and a final break
    // adds an empty last piece. An empty text gives one empty piece.
    if (c == '\r' || c == '\n') {
      out.push_back(std::move(piece));
      // A moved-from string has an unspecified value, so it is cleared before reuse.
      piece.clear();
    } else {
      piece += c;
    }
  }
  out.push_back(std::move(piece));
  return out;
}

}  // namespace tvq
