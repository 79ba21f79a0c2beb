#pragma once
// A text label: UTF-8 with optional rich-text tags, laid out in its rectangle and drawn as one quad a
// glyph from the shared glyph atlas. Glyphs are rasterised at font size times the canvas scale, so the
// text stays sharp at any window size. Sizes are canvas units.
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/TextLayout.h"

namespace engine {

class Text : public Graphic {
  ZEFRA_OBJECT(Text)
  ~Text() override;

  enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
  enum class HorizontalWrapMode { Wrap, Overflow };
  enum class VerticalWrapMode { Truncate, Overflow };

  std::string text;
  int fontSize = 38;
  FontStyle fontStyle = FontStyle::Normal;
  float lineSpacing = 1;
  bool supportRichText = true;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;

  // Setters that rebuild the mesh and re-run layouts that depend on the text's size.
  void SetText(std::string value);
  void SetFontSize(int size);
  void SetFontStyle(FontStyle style);
  void SetAlignment(TextAnchor anchor);
  void SetLineSpacing(float spacing);

  // Size of the text on one line each (preferred width) and wrapped at the current width (height).
  float PreferredWidth();
  float PreferredHeight();

  // Characters are counted in code points of the text as shown: rich-text tags removed, the pre-edit
  // string (if any) included at its place.
  int CharacterCount();
  struct Caret {
    Vector2 position;  // local space, the bottom of the caret
    float height = 0;
  };
  // Where a caret before character `index` (0..CharacterCount()) is drawn.
  Caret CaretAt(int index);
  // The caret index nearest to a local point.
  int CharacterIndexAt(Vector2 localPoint);

  // Input-method pre-edit: shown underlined before character `index`; empty text removes it.
  void SetComposition(std::string preedit, int index);
  const std::string& Composition() const { return composition_; }

  // Scale the glyphs are rasterised at (screen pixels per canvas unit).
  float PixelScale() const;

  const Texture* MainTexture() const override;
  bool AlphaIsCoverage() const override { return true; }

 protected:
  void PopulateMesh(VertexList& out) override;
  void OnActivate() override;
  void OnDeactivate() override;

 private:
  friend class UiSystem;
  std::string composition_;
  int compositionIndex_ = 0;
  std::vector<TextChar> chars_;
  TextLayout layout_;
  // What chars_ and layout_ were built for.
  std::string builtText_;
  int builtFontSize_ = -1;
  FontStyle builtStyle_ = FontStyle::Normal;
  bool builtRich_ = true;
  std::string builtComposition_;
  int builtCompositionIndex_ = 0;
  TextLayoutSettings builtSettings_;
  bool layoutValid_ = false;
  float preferredWidth_ = -1, preferredHeightWidth_ = -1, preferredHeight_ = -1;
  float preferredWidthScale_ = 0, preferredHeightScale_ = 0;
  std::uint64_t atlasGeneration_ = 0;
  bool registered_ = false;
  bool RefreshChars();
  void RefreshLayout();
  TextLayoutSettings CurrentSettings() const;
};

template <>
struct EnumNames<Text::FontStyle> {
  static constexpr EnumName list[] = {{"Normal", 0}, {"Bold", 1}, {"Italic", 2}, {"BoldAndItalic", 3}};
  static constexpr std::span<const EnumName> names{list};
};
template <>
struct EnumNames<Text::HorizontalWrapMode> {
  static constexpr EnumName list[] = {{"Wrap", 0}, {"Overflow", 1}};
  static constexpr std::span<const EnumName> names{list};
};
template <>
struct EnumNames<Text::VerticalWrapMode> {
  static constexpr EnumName list[] = {{"Truncate", 0}, {"Overflow", 1}};
  static constexpr std::span<const EnumName> names{list};
};

}  // namespace engine
