#pragma once
// Immediate-mode drawing over every canvas, for debug tools. Once per drawn frame the overlay system
// calls Behaviour::OnOverlay on every active and enabled behaviour with a painter; what the calls draw
// shows in that frame only. Units are screen pixels from the bottom left of the window.
//
//   void cFpsDisplay::OnOverlay(OverlayPainter& p) {
//     int h = p.ScreenHeight() * 2 / 100;
//     p.Label({0, float(p.ScreenHeight() - h), float(p.ScreenWidth()), float(h)}, text,
//             {.color = {1, 0, 0, 1}, .fontSize = float(h), .bold = true});
//     if (p.Button({10, 10, 200, 80}, "閉じる")) Close();
//   }
//
// Widgets answer touches themselves: a finger that goes down on a button, toggle or slider drawn in
// the last frame belongs to the overlay until it lifts and never reaches the interface below. A
// button or toggle acts when a finger that went down on it lifts over it.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/render/DrawList.h"
#include "engine/ui/Graphic.h"

namespace engine {

class GlyphAtlas;
class OverlaySystem;

struct OverlayTextStyle {
  Color color = Color::White();
  float fontSize = 24;  // pixels
  bool bold = false;
  TextAnchor alignment = TextAnchor::UpperLeft;
  Color background = Color::Clear();  // filled behind the text's rectangle when not clear
  float padding = 0;                  // between the rectangle's edge and the text
};

class OverlayPainter {
 public:
  int ScreenWidth() const { return width_; }
  int ScreenHeight() const { return height_; }

  // Multiplied into every background and every text drawn after they are set (the log window draws
  // its rows on black at half opacity this way).
  Color backgroundColor = Color::White();
  Color contentColor = Color::White();

  void Rectangle(Rect r, Color color);
  void Label(Rect r, std::string_view text, const OverlayTextStyle& style = {});
  // Width and height of the text's lines at the size.
  Vector2 MeasureText(std::string_view text, float fontSize, bool bold = false);
  // True in the frame the button is clicked.
  bool Button(Rect r, std::string_view text, float fontSize = 24);
  // The value after this frame's taps.
  bool Toggle(Rect r, bool value, std::string_view text, float fontSize = 24);
  // The value after this frame's drags, min..max.
  float Slider(Rect r, float value, float min, float max);

 private:
  friend class OverlaySystem;
  struct Finger {
    bool down = false;      // held at the end of the input since the last frame
    bool pressed = false;   // went down since the last frame
    bool released = false;  // lifted since the last frame
    Vector2 downPosition, position, lastPosition;
    bool dragging = false;  // cancelled by the system: it clicks nothing
    bool taken = false;     // a widget of this frame used it
  };
  struct Space {
    Vector2 origin;  // screen position of the space's (0, 0)
    Rect clip;       // screen pixels
  };

  OverlayPainter(OverlaySystem& system, int width, int height);
  Rect ToScreen(Rect r) const;
  Rect Clip() const { return spaces_.back().clip; }
  void Quad(Rect screen, Rect uv, Color color);
  void Text(Rect screen, std::string_view text, const OverlayTextStyle& style);
  // The finger that went down inside the rect and is still held or just lifted, or null.
  Finger* FingerOn(Rect screen, bool requirePress);
  void Interactive(Rect screen);

  OverlaySystem& system_;
  int width_, height_;
  std::vector<Space>& spaces_;  // the system's, kept between frames
};

// The engine system behind the painter: collects the touches the overlay takes between frames, calls
// the overlay hooks when drawing, and draws the result above every canvas.
class OverlaySystem : public EngineSystem {
 public:
  OverlaySystem();
  ~OverlaySystem() override;

  // Called by the event system for every touch of a frame, before the interface sees it. True when
  // the overlay takes the touch (a finger that went down on one of its widgets).
  bool TakeTouch(const Touch& touch);
  // Whether the finger belongs to the overlay now.
  bool Owns(int fingerId) const;

  void Draw(Renderer& renderer) override;
  int DrawOrder() const override { return 1000; }
  void Shutdown() override;

  // What one frame drew: quads in screen pixels, one list per clip rectangle, in drawing order.
  struct Batch {
    VertexList mesh;
    bool clip = false;
    Rect clipRect;
  };
  // Runs the overlay hooks into a painter and keeps the result without drawing it; Draw uses it, and
  // tests call it directly.
  const std::vector<Batch>& Paint(int width, int height);

 private:
  friend class OverlayPainter;
  GlyphAtlas& Atlas();
  std::unique_ptr<GlyphAtlas> atlas_;
  std::unordered_map<int, OverlayPainter::Finger> fingers_;
  std::vector<Rect> interactive_, nextInteractive_;
  std::vector<OverlayPainter::Space> paintSpaces_;  // the painter's stack of spaces
  std::vector<int> owned_;
  std::vector<Batch> batches_;
};

}  // namespace engine
