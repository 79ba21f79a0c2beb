/*
 * Turns a string into textured quads through cached stages: RefreshChars parses it into styled
 * characters, RefreshLayout places them in lines, and PopulateMesh emits the geometry. Queries for
 * size, caret and character index refresh the stages they need first, so they do not depend on a
 * mesh having been built. Character indices refer to the parsed chars_, including any composition
 * text, not to bytes of the string. Glyph images come from an atlas shared through the UI system,
 * whose growth can force a mesh to be rebuilt.
 */
#include "engine/ui/Text.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/UiSystem.h"

namespace engine {

// Writing these fields directly skips the setters and their dirty marks. RefreshChars and
// SameSettings compare the current values with the last built ones when a refresh next runs.
ZEFRA_TYPE(Text, Graphic) {
  type.Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("fontStyle", &Text::fontStyle)
      .Field("lineSpacing", &Text::lineSpacing)
      .Field("supportRichText", &Text::supportRichText)
      .Field("alignment", &Text::alignment)
      .Field("horizontalOverflow", &Text::horizontalOverflow)
      .Field("verticalOverflow", &Text::verticalOverflow)
      .Operation("SetText", &Text::SetText)
      .Operation("SetFontSize", &Text::SetFontSize)
      .Operation("PreferredWidth", &Text::PreferredWidth)
      .Operation("PreferredHeight", &Text::PreferredHeight);
}

namespace {

GlyphAtlas& AtlasNow() {
  if (auto* ui = UiSystem::Current()) return ui->Atlas();
  static GlyphAtlas none(nullptr, 8, 8);  // no runtime: nothing to rasterise with
  return none;
}

// Compares the inputs a finished layout depends on. A setting added to the layout must be added
// here too, or RefreshLayout keeps a stale result.
bool SameSettings(const TextLayoutSettings& a, const TextLayoutSettings& b) {
  return a.width == b.width && a.height == b.height && a.scale == b.scale && a.lineSpacing == b.lineSpacing &&
         a.alignment == b.alignment && a.wrap == b.wrap && a.truncate == b.truncate;
}

constexpr float kItalicSlant = 0.2f;  // horizontal shift per unit of height above the baseline

}  // namespace

// Covers a text destroyed while still registered, which would leave the UI system with a dangling
// pointer.
Text::~Text() {
  if (registered_)
    if (auto* ui = UiSystem::Current()) ui->RemoveText(this);
}

// SetDirty asks for a new mesh and SetLayoutDirty for a new layout pass, since other text can need
// a different size.
void Text::SetText(std::string value) {
  if (value == text) return;
  text = std::move(value);
  SetDirty();
  SetLayoutDirty();
}

void Text::SetFontSize(int size) {
  if (size == fontSize) return;
  fontSize = size;
  SetDirty();
  SetLayoutDirty();
}

void Text::SetFontStyle(FontStyle style) {
  if (style == fontStyle) return;
  fontStyle = style;
  SetDirty();
  SetLayoutDirty();
}

// Only the mesh is marked here; PreferredWidth measures without the alignment.
void Text::SetAlignment(TextAnchor anchor) {
  if (anchor == alignment) return;
  alignment = anchor;
  SetDirty();
}

void Text::SetLineSpacing(float spacing) {
  if (spacing == lineSpacing) return;
  lineSpacing = spacing;
  SetDirty();
  SetLayoutDirty();
}

// Shows text still being composed at the given character index without changing `text`.
void Text::SetComposition(std::string preedit, int index) {
  if (preedit == composition_ && index == compositionIndex_) return;
  composition_ = std::move(preedit);
  compositionIndex_ = index;
  SetDirty();
  SetLayoutDirty();
}

float Text::PixelScale() const {
  Canvas* c = canvas();
  return c ? c->RootCanvas()->ScaleFactor() : 1;
}

const Texture* Text::MainTexture() const { return AtlasNow().texture().get(); }

// Rebuilds the characters if an input differs from its saved copy, and returns whether it did. The
// graphic's own colour is not an input: PopulateMesh applies it, so recolouring needs no new
// parse.
bool Text::RefreshChars() {
  if (builtFontSize_ == fontSize && builtStyle_ == fontStyle && builtRich_ == supportRichText && builtText_ == text &&
      builtComposition_ == composition_ && builtCompositionIndex_ == compositionIndex_)
    return false;
  builtText_ = text;
  builtFontSize_ = fontSize;
  builtStyle_ = fontStyle;
  builtRich_ = supportRichText;
  builtComposition_ = composition_;
  builtCompositionIndex_ = compositionIndex_;
  bool bold = fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldAndItalic;
  bool italic = fontStyle == FontStyle::Italic || fontStyle == FontStyle::BoldAndItalic;
  chars_.clear();
  ParseRichText(text, supportRichText, static_cast<float>(fontSize), bold, italic, chars_);
  if (!composition_.empty()) {
    std::vector<TextChar> preedit;
    ParseRichText(composition_, false, static_cast<float>(fontSize), bold, italic, preedit);
    // The index may be out of date after the text got shorter, so it is limited to 0..size. At 0
    // there is no preceding character and the component's own style stays.
    int at = std::clamp(compositionIndex_, 0, static_cast<int>(chars_.size()));
    // The pre-edit takes the style of the text where it is typed.
    for (TextChar& c : preedit) {
      if (at > 0) {
        const TextChar& before = chars_[at - 1];
        c.size = before.size;
        c.color = before.color;
        c.hasColor = before.hasColor;
      }
      c.underline = true;
    }
    chars_.insert(chars_.begin() + at, preedit.begin(), preedit.end());
  }
  // Everything derived from the characters is now stale. -1 marks a measurement as missing, as no
  // real width is negative.
  layoutValid_ = false;
  preferredWidth_ = -1;
  preferredHeightWidth_ = -1;
  return true;
}

TextLayoutSettings Text::CurrentSettings() const {
  TextLayoutSettings s;
  if (RectTransform* rect = rectTransform()) {
    Rect r = rect->GetRect();
    s.width = r.width;
    s.height = r.height;
  }
  s.scale = PixelScale();
  s.lineSpacing = lineSpacing;
  s.alignment = alignment;
  s.wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
  s.truncate = verticalOverflow == VerticalWrapMode::Truncate;
  return s;
}

// RefreshChars must come first because it clears layoutValid_ when the characters change.
void Text::RefreshLayout() {
  RefreshChars();
  TextLayoutSettings s = CurrentSettings();
  if (layoutValid_ && SameSettings(s, builtSettings_)) return;
  LayoutText(chars_, s, AtlasNow(), layout_);
  builtSettings_ = s;
  layoutValid_ = true;
}

// Measures without wrapping into a separate layout, leaving layout_ untouched for drawing. The
// cache is tied to the scale as well, since the layout is computed for a given pixel scale.
float Text::PreferredWidth() {
  RefreshChars();
  float scale = PixelScale();
  if (preferredWidth_ < 0 || preferredWidthScale_ != scale) {
    preferredWidthScale_ = scale;
    TextLayoutSettings s;
    s.scale = scale;
    s.lineSpacing = lineSpacing;
    s.wrap = false;
    TextLayout measure;
    LayoutText(chars_, s, AtlasNow(), measure);
    preferredWidth_ = measure.width;
  }
  return preferredWidth_;
}

float Text::PreferredHeight() {
  RefreshChars();
  TextLayoutSettings s = CurrentSettings();
  if (preferredHeightWidth_ != s.width || preferredHeightScale_ != s.scale) {
    preferredHeightScale_ = s.scale;
    // The current height must not limit the result, so truncation is off; the current width is
    // kept because wrapping depends on it.
    s.truncate = false;
    s.height = 0;
    TextLayout measure;
    LayoutText(chars_, s, AtlasNow(), measure);
    preferredHeight_ = measure.height;
    preferredHeightWidth_ = s.width;
  }
  return preferredHeight_;
}

int Text::CharacterCount() {
  RefreshChars();
  return static_cast<int>(chars_.size());
}

Text::Caret Text::CaretAt(int index) {
  RefreshLayout();
  Rect r = rectTransform() ? rectTransform()->GetRect() : Rect{};
  const int n = static_cast<int>(chars_.size());
  // With no lines the caret sits at the rectangle's top left corner with zero height.
  if (layout_.lines.empty()) return {{r.xMin(), r.yMax()}, 0};
  index = std::clamp(index, 0, n);
  const TextLine* line = &layout_.lines.front();
  float x = line->x;
  if (index < n && layout_.lineOf[index] >= 0) {
    line = &layout_.lines[layout_.lineOf[index]];
    x = line->x + layout_.penX[index];
  } else if (index == n && n > 0) {
    // After a closing line break the caret belongs at the start of the last line: for "ab\n" and
    // index 3 it is placed below "ab", not behind it.
    if (chars_[n - 1].code == '\n' || layout_.lineOf[n - 1] < 0) {
      line = &layout_.lines.back();
      x = line->x;
    } else {
      line = &layout_.lines[layout_.lineOf[n - 1]];
      x = line->x + layout_.penX[n - 1] + layout_.advance[n - 1];
    }
  }
  // The result is the caret's lower end and its height. Baselines are offsets from the top edge:
  // with yMax 50, baseline -20, ascent 15 and descent 5 it starts at 25 and is 20 high.
  return {{r.xMin() + x, r.yMax() + line->baseline - line->descent}, line->ascent + line->descent};
}

int Text::CharacterIndexAt(Vector2 p) {
  RefreshLayout();
  Rect r = rectTransform() ? rectTransform()->GetRect() : Rect{};
  if (layout_.lines.empty()) return 0;
  // Measured from the top edge, so y falls going down. A point above the text picks the first line
  // and one below it the last.
  float y = p.y - r.yMax();
  std::size_t li = 0;
  while (li + 1 < layout_.lines.size() && y < layout_.lines[li].top - layout_.lines[li].height) ++li;
  const TextLine& line = layout_.lines[li];
  for (int k = line.begin; k < line.end; ++k) {
    // Stops before the line break, so a click past the end of a line keeps the caret on that line.
    if (chars_[k].code == '\n') return k;
    // Picks the nearer side of a character: one starting at 10 with an advance of 8 splits at 14,
    // so 13 lands before it and 15 after.
    float middle = r.xMin() + line.x + layout_.penX[k] + layout_.advance[k] * 0.5f;
    if (p.x < middle) return k;
  }
  return line.end;
}

void Text::PopulateMesh(VertexList& out) {
  RectTransform* rect = rectTransform();
  if (!rect) return;
  GlyphAtlas& atlas = AtlasNow();
  if (RefreshChars()) SetLayoutDirty();  // changed by writing `text` directly
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Taken before the layout, which also uses the atlas and may change it. If the number differs
    // at the end, the quads hold outdated texture coordinates and are rebuilt, in at most three
    // attempts.
    std::uint64_t generation = atlas.Generation();
    RefreshLayout();
    out.Clear();
    Rect r = rect->GetRect();
    const float scale = builtSettings_.scale > 0 ? builtSettings_.scale : 1;
    // A white spot in the atlas lets underlines share the glyphs' texture. It is fetched in each
    // attempt because growth may move it.
    Vector2 white = atlas.WhiteUv();
    for (const TextLine& line : layout_.lines) {
      float baselineY = r.yMax() + line.baseline;
      for (int k = line.begin; k < line.end; ++k) {
        const TextChar& c = chars_[k];
        // A character's own colour replaces the text's, but its alpha is still multiplied, so
        // fading the text fades coloured parts too.
        Color tint = c.hasColor ? Color{c.color.r, c.color.g, c.color.b, c.color.a * color.a} : color;
        Color32 c32 = Color32::From(tint);
        float penX = r.xMin() + line.x + layout_.penX[k];
        if (c.underline && c.code != '\n') {
          // At least one screen pixel thick: at scale 2, size 20 gives max(0.5, 1) = 1 and size 6
          // gives max(0.5, 0.3) = 0.5.
          float thickness = std::max(1 / scale, c.size * 0.05f);
          float y1 = baselineY - line.descent * 0.3f, y0 = y1 - thickness;
          float x1 = penX + layout_.advance[k];
          AddUiQuad(out, {{penX, y0, 0}, c32, white}, {{penX, y1, 0}, c32, white}, {{x1, y1, 0}, c32, white},
                    {{x1, y0, 0}, c32, white});
        }
        // Blanks have no image. The test follows the underline so that spaces inside underlined
        // text are underlined too.
        if (c.code == '\n' || c.code == ' ' || c.code == '\t' || c.code == 0x3000) continue;
        const GlyphAtlas::Glyph& g = atlas.Get(c.code, GlyphPixelSize(c.size, scale), c.bold);
        if (!g.present || g.width <= 0 || g.height <= 0) continue;
        Rect uv = atlas.Uv(g);
        // Glyph metrics are in pixels, so dividing by the scale returns them to local units: 24
        // pixels at scale 2 are 12 units.
        float x0 = penX + g.bearingX / scale, x1 = x0 + g.width / scale;
        float y1 = baselineY + g.bearingY / scale, y0 = y1 - g.height / scale;
        float slant = c.italic ? kItalicSlant : 0;
        // Shears around the baseline: a point 10 above it moves right by 2, one 4 below moves left
        // by 0.8, and points on it stay.
        auto sx = [&](float x, float y) { return x + (y - baselineY) * slant; };
        AddUiQuad(
            out, {{sx(x0, y0), y0, 0}, c32, {uv.xMin(), uv.yMin()}}, {{sx(x0, y1), y1, 0}, c32, {uv.xMin(), uv.yMax()}},
            {{sx(x1, y1), y1, 0}, c32, {uv.xMax(), uv.yMax()}}, {{sx(x1, y0), y0, 0}, c32, {uv.xMax(), uv.yMin()}});
      }
    }
    // A glyph added above may have grown the atlas and moved the earlier ones: build again.
    if (atlas.Generation() == generation) break;
  }
  atlasGeneration_ = atlas.Generation();
}

// registered_ prevents a second AddText. Without a UI system it stays false, so a later activation
// can try again.
void Text::OnActivate() {
  Graphic::OnActivate();
  if (!registered_)
    if (auto* ui = UiSystem::Current()) {
      ui->AddText(this);
      registered_ = true;
    }
}

void Text::OnDeactivate() {
  Graphic::OnDeactivate();
  if (registered_)
    if (auto* ui = UiSystem::Current()) ui->RemoveText(this);
  // Cleared even when the UI system is already gone, so the destructor does not try to remove this
  // text again.
  registered_ = false;
}

}  // namespace engine
