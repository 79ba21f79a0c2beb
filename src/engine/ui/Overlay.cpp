/*
 * Runs the overlay hooks once per frame, collects their output as textured quads in clip batches,
 * and feeds touches back to the widgets. TakeTouch matches a new finger against the widget
 * rectangles of the previous Paint and records its state in fingers_. During the next Paint the
 * painter's widgets read that state, register their rectangles for later touches and append to
 * batches_, which Draw then hands to the renderer. The painter itself holds little: its stack of
 * spaces, the fingers and the batches belong to the system, so their storage survives between
 * frames.
 */
#include "engine/ui/Overlay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Internal.h"
#include "engine/render/Renderer.h"
#include "engine/ui/GlyphAtlas.h"

namespace engine {

ZEFRA_ENGINE_SYSTEM(OverlaySystem);

namespace {

const Color kWidget{0.18f, 0.2f, 0.26f, 0.9f};
const Color kWidgetPressed{0.3f, 0.34f, 0.42f, 0.95f};
const Color kAccent{0.12f, 0.65f, 0.63f, 1};  // the app's teal

// Next code point of UTF-8 text; malformed bytes become U+FFFD.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b = byte(i);
  // The lead byte's high bits give the number of continuation bytes; -1 marks a byte that cannot
  // start a character. 0xE3 is 1110 0011, so two more follow.
  int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
  if (extra < 0) {
    ++i;
    return U'\uFFFD';
  }
  // A sequence cut off by the end of the text consumes the rest and yields a single U+FFFD.
  if (i + extra >= text.size()) {
    i = text.size();
    return U'\uFFFD';
  }
  // The shifted mask keeps the payload bits of the lead byte. For E3 81 82 it is 0x0F, leaving 3;
  // the loop then makes 3 * 64 + 1 = 193 and 193 * 64 + 2 = 12354, which is U+3042.
  char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char c = byte(i + k);
    if ((c >> 6) != 0x2) {
      // Stops on the offending byte without consuming it, so it is decoded as the start of the
      // next character. Since k is at least 1, i still moves forward and callers' loops end.
      i += k;
      return U'\uFFFD';
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i += extra + 1;
  return cp;
}

Rect Intersect(Rect a, Rect b) {
  float x0 = std::fmax(a.xMin(), b.xMin()), y0 = std::fmax(a.yMin(), b.yMin());
  float x1 = std::fmin(a.xMax(), b.xMax()), y1 = std::fmin(a.yMax(), b.yMax());
  // Rectangles that don't meet give zero size, not a negative one: 0..10 and 20..30 become 20..20.
  return Rect::MinMax(x0, y0, std::fmax(x0, x1), std::fmax(y0, y1));
}

bool Inside(Rect r, Vector2 p) { return p.x >= r.xMin() && p.x <= r.xMax() && p.y >= r.yMin() && p.y <= r.yMax(); }

}  // namespace

// ---- Painter ------------------------------------------------------------------------------------

OverlayPainter::OverlayPainter(OverlaySystem& system, int width, int height)
    : system_(system), width_(width), height_(height), spaces_(system.paintSpaces_) {
  // The bottom entry covers the whole window and stays for the painter's lifetime, because Text
  // pops only what it pushed. ToScreen and Clip rely on the stack never being empty.
  spaces_.clear();
  spaces_.push_back({{0, 0}, {0, 0, static_cast<float>(width), static_cast<float>(height)}});
}

Rect OverlayPainter::ToScreen(Rect r) const {
  Vector2 o = spaces_.back().origin;
  return {r.x + o.x, r.y + o.y, r.width, r.height};
}

void OverlayPainter::Quad(Rect s, Rect uv, Color color) {
  Rect clip = Clip();
  if (!clip.Overlaps(s) || color.a <= 0) return;
  auto& batches = system_.batches_;
  bool full = clip == Rect{0, 0, static_cast<float>(width_), static_cast<float>(height_)};
  // Only the last batch can be extended, which keeps quads in drawing order; returning to an
  // earlier clip rectangle starts a new batch. A clip equal to the whole window is stored as no
  // clip at all.
  if (batches.empty() || batches.back().clip != !full || (!full && !(batches.back().clipRect == clip))) {
    OverlaySystem::Batch b;
    b.clip = !full;
    b.clipRect = clip;
    batches.push_back(std::move(b));
  }
  Color32 c = Color32::From(color);
  auto v = [&](float x, float y, float u, float w) { return UIVertex{{x, y, 0}, c, {u, w}}; };
  batches.back().mesh.AddQuad(v(s.xMin(), s.yMin(), uv.xMin(), uv.yMin()), v(s.xMin(), s.yMax(), uv.xMin(), uv.yMax()),
                              v(s.xMax(), s.yMax(), uv.xMax(), uv.yMax()), v(s.xMax(), s.yMin(), uv.xMax(), uv.yMin()));
}

void OverlayPainter::Rectangle(Rect r, Color color) {
  // All four corners get the same texture coordinate, the atlas's white point, so the quad shows
  // its plain color and can share a batch with glyphs.
  Vector2 white = system_.Atlas().WhiteUv();
  Quad(ToScreen(r), {white.x, white.y, 0, 0}, color * backgroundColor);
}

Vector2 OverlayPainter::MeasureText(std::string_view text, float fontSize, bool bold) {
  GlyphAtlas& atlas = system_.Atlas();
  // Glyphs come in whole pixel sizes of at least 1: 23.6 becomes 24 and 0.3 becomes 1. Text rounds
  // the same way, so measured and drawn widths agree.
  int px = std::max(1, static_cast<int>(std::lround(fontSize)));
  FontMetrics m = atlas.Metrics(px);
  float lineHeight = m.ascent + m.descent + m.lineGap;
  float width = 0, line = 0;
  int lines = 1;
  char32_t previous = 0;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = NextCodePoint(text, i);
    if (cp == U'\n') {
      width = std::fmax(width, line);
      // Resetting previous keeps kerning from reaching across the line break. Counting starts at
      // one line, so empty text still has the height of one.
      line = 0, previous = 0, ++lines;
      continue;
    }
    if (previous) line += atlas.Kerning(previous, cp, px);
    line += atlas.Advance(cp, px, bold);
    previous = cp;
  }
  return {std::fmax(width, line), lines * lineHeight};
}

void OverlayPainter::Text(Rect screen, std::string_view text, const OverlayTextStyle& style) {
  GlyphAtlas& atlas = system_.Atlas();
  int px = std::max(1, static_cast<int>(std::lround(style.fontSize)));
  FontMetrics m = atlas.Metrics(px);
  float lineHeight = m.ascent + m.descent + m.lineGap;
  Rect inner{screen.x + style.padding, screen.y + style.padding, screen.width - 2 * style.padding,
             screen.height - 2 * style.padding};
  Vector2 size = MeasureText(text, style.fontSize, style.bold);
  // Reads the anchor as a grid of three columns, row by row from the top: value 5 gives column 2
  // and row 1, right-aligned and vertically centered.
  int column = static_cast<int>(style.alignment) % 3, row = static_cast<int>(style.alignment) / 3;
  // Y grows upward, so the block hangs down from top. With row 1, a center at 100 and a text
  // height of 40, top is 120.
  float top = row == 0 ? inner.yMax() : row == 1 ? inner.center().y + size.y / 2 : inner.yMin() + size.y;
  Color color = style.color * contentColor;
  float baseline = top - m.ascent;
  std::size_t start = 0;
  // Clip the glyphs to the label's rectangle as well as to the current area.
  spaces_.push_back({spaces_.back().origin, Intersect(Clip(), screen)});
  // The comparison includes size() so that empty text, or the part after a final newline, counts
  // as an empty line. The loop ends because start then becomes size() + 1.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    float width = MeasureText(line, style.fontSize, style.bold).x;
    float pen = column == 0 ? inner.xMin() : column == 1 ? inner.center().x - width / 2 : inner.xMax() - width;
    char32_t previous = 0;
    for (std::size_t i = 0; i < line.size();) {
      char32_t cp = NextCodePoint(line, i);
      if (previous) pen += atlas.Kerning(previous, cp, px);
      GlyphAtlas::Glyph g = atlas.Get(cp, px, style.bold);
      if (g.present && g.width > 0 && g.height > 0) {
        // Only the drawn position is rounded to a pixel; pen keeps its fraction, so rounding
        // errors don't add up along the line.
        Rect q{std::round(pen) + g.bearingX, baseline + g.bearingY - g.height, static_cast<float>(g.width),
               static_cast<float>(g.height)};
        Quad(q, atlas.Uv(g), color);
      }
      pen += g.advance;
      previous = cp;
    }
    baseline -= lineHeight;
    start = end + 1;
  }
  spaces_.pop_back();
}

void OverlayPainter::Label(Rect r, std::string_view text, const OverlayTextStyle& style) {
  Rect s = ToScreen(r);
  if (style.background.a > 0) {
    Vector2 white = system_.Atlas().WhiteUv();
    Quad(s, {white.x, white.y, 0, 0}, style.background * backgroundColor);
  }
  Text(s, text, style);
}

// Registers the visible part of a widget for TakeTouch. It goes into the next list, which replaces
// the current one only when Paint finishes.
void OverlayPainter::Interactive(Rect screen) {
  Rect visible = Intersect(screen, Clip());
  if (visible.width > 0 && visible.height > 0) system_.nextInteractive_.push_back(visible);
}

OverlayPainter::Finger* OverlayPainter::FingerOn(Rect screen, bool requirePress) {
  Rect visible = Intersect(screen, Clip());
  for (auto& [id, f] : system_.fingers_) {
    if (f.taken || (requirePress && !f.pressed && !f.down && !f.released)) continue;
    // Tests where the finger went down, not where it is now, so a finger that slides off stays
    // with its widget. Callers check the current position themselves.
    if (Inside(visible, f.downPosition)) return &f;
  }
  return nullptr;
}

bool OverlayPainter::Button(Rect r, std::string_view text, float fontSize) {
  Rect s = ToScreen(r);
  Interactive(s);
  Finger* f = FingerOn(s, true);
  bool clicked = false, held = false;
  if (f) {
    held = f->down && !f->dragging;
    clicked = f->released && !f->dragging && Inside(s, f->position);
    // Marks the finger as used so that an overlapping widget painted later in this frame does not
    // react to the same lift.
    if (clicked) f->taken = true;
  }
  Vector2 white = system_.Atlas().WhiteUv();
  Quad(s, {white.x, white.y, 0, 0}, (held ? kWidgetPressed : kWidget) * backgroundColor);
  Text(s, text, {.color = Color::White(), .fontSize = fontSize, .alignment = TextAnchor::MiddleCenter});
  return clicked;
}

bool OverlayPainter::Toggle(Rect r, bool value, std::string_view text, float fontSize) {
  Rect s = ToScreen(r);
  Interactive(s);
  if (Finger* f = FingerOn(s, true); f && f->released && !f->dragging && Inside(s, f->position)) {
    f->taken = true;
    value = !value;
  }
  Vector2 white = system_.Atlas().WhiteUv();
  Rect uv{white.x, white.y, 0, 0};
  float box = std::fmin(s.height, fontSize * 1.2f);
  Rect boxRect{s.x, s.center().y - box / 2, box, box};
  Quad(boxRect, uv, kWidget * backgroundColor);
  if (value)
    Quad({boxRect.x + box * 0.2f, boxRect.y + box * 0.2f, box * 0.6f, box * 0.6f}, uv, kAccent * backgroundColor);
  Text({s.x + box * 1.3f, s.y, s.width - box * 1.3f, s.height}, text,
       {.color = Color::White(), .fontSize = fontSize, .alignment = TextAnchor::MiddleLeft});
  return value;
}

float OverlayPainter::Slider(Rect r, float value, float min, float max) {
  Rect s = ToScreen(r);
  Interactive(s);
  float thumb = std::fmin(s.height, 40.0f);
  float travel = s.width - thumb;
  if (Finger* f = FingerOn(s, true); f && (f->down || f->released) && travel > 0) {
    // Unlike a button, a slider claims the finger while it is held, not just on release.
    f->taken = true;
    // The finger steers the thumb's center. With s.x 100, width 240 and thumb 40, travel is 200; a
    // finger at x 220 gives (220 - 100 - 20) / 200 = 0.5, halfway between min and max.
    float t = Mathf::Clamp01((f->position.x - s.x - thumb / 2) / travel);
    value = min + (max - min) * t;
  }
  // An empty range would divide by zero, so the thumb rests at the left end.
  float t = max == min ? 0 : Mathf::Clamp01((value - min) / (max - min));
  Vector2 white = system_.Atlas().WhiteUv();
  Rect uv{white.x, white.y, 0, 0};
  Quad({s.x, s.center().y - 4, s.width, 8}, uv, kWidget * backgroundColor);
  Quad({s.x + travel * t, s.center().y - thumb / 2, thumb, thumb}, uv, kAccent * backgroundColor);
  return value;
}

// ---- System -------------------------------------------------------------------------------------

OverlaySystem::OverlaySystem() = default;
// Defined here, where GlyphAtlas is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
OverlaySystem::~OverlaySystem() = default;

// Creates the atlas on first use. Without a runtime it gets a null glyph source.
GlyphAtlas& OverlaySystem::Atlas() {
  if (!atlas_)
    atlas_ = std::make_unique<GlyphAtlas>(Runtime::Exists() ? Runtime::Current().platform().glyphs : nullptr);
  return *atlas_;
}

bool OverlaySystem::Owns(int fingerId) const {
  return std::find(owned_.begin(), owned_.end(), fingerId) != owned_.end();
}

bool OverlaySystem::TakeTouch(const Touch& touch) {
  if (touch.phase == TouchPhase::Began) {
    bool onWidget =
        std::any_of(interactive_.begin(), interactive_.end(), [&](const Rect& r) { return Inside(r, touch.position); });
    if (!onWidget) return false;
    if (!Owns(touch.fingerId)) owned_.push_back(touch.fingerId);
    auto& f = fingers_[touch.fingerId];
    // Clears what an earlier touch with the same id may have left, since released entries stay
    // until the next Paint.
    f = {};
    f.down = f.pressed = true;
    f.downPosition = f.position = f.lastPosition = touch.position;
    return true;
  }
  if (!Owns(touch.fingerId)) return false;
  auto& f = fingers_[touch.fingerId];
  f.position = touch.position;
  if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled) {
    f.down = false;
    // The id leaves owned_ at once, but the entry remains in fingers_ for the next Paint to see. A
    // tap that starts and ends between two frames therefore still clicks.
    f.released = true;
    f.dragging = f.dragging || touch.phase == TouchPhase::Canceled;  // a cancelled touch clicks nothing
    std::erase(owned_, touch.fingerId);
  }
  return true;
}

const std::vector<OverlaySystem::Batch>& OverlaySystem::Paint(int width, int height) {
  batches_.clear();
  nextInteractive_.clear();
  std::uint64_t generation = Atlas().Generation();
  {
    OverlayPainter painter(*this, width, height);
    internal::RunOverlayHooks(painter);
  }
  if (Atlas().Generation() != generation) {
    // The atlas grew while painting, which moved earlier glyphs: draw nothing stale this frame and
    // let the next frame use the new coordinates.
    batches_.clear();
  }
  interactive_.swap(nextInteractive_);  // both keep their capacity
  nextInteractive_.clear();
  for (auto it = fingers_.begin(); it != fingers_.end();) {
    auto& f = it->second;
    // Erased only after the hooks have run, so widgets get one frame to see the lift. Fingers
    // still held lose their per-frame flags instead.
    if (f.released && !f.down) {
      it = fingers_.erase(it);
      continue;
    }
    f.pressed = false;
    f.taken = false;
    f.lastPosition = f.position;
    ++it;
  }
  return batches_;
}

void OverlaySystem::Draw(Renderer& renderer) {
  int w = renderer.Width(), h = renderer.Height();
  Paint(w, h);
  if (batches_.empty()) return;
  Atlas().Flush();
  std::vector<DrawItem> items;
  items.reserve(batches_.size());
  for (const auto& b : batches_) {
    DrawItem item;
    // Points into batches_, which must stay unchanged until DrawItems returns.
    item.mesh = &b.mesh;
    item.texture = Atlas().texture().get();
    item.alphaIsCoverage = true;
    item.clip = b.clip;
    item.clipRect = b.clipRect;
    items.push_back(item);
  }
  renderer.DrawItems(items, Matrix4x4::Ortho(0, static_cast<float>(w), 0, static_cast<float>(h), -1, 1));
}

void OverlaySystem::Shutdown() {
  fingers_.clear();
  owned_.clear();
  interactive_.clear();
  batches_.clear();
  atlas_.reset();
}

}  // namespace engine
