#pragma once
// The app's drawing surface and input source: an OpenGL 3.3 core widget that drives the runtime.
//
// Frames are paced by a timer at the runtime's SecondsUntilNextFrame, not by frameSwapped (which
// starves a web view over the widget). After a logic frame that ran, update() asks for one redraw;
// Qt coalesces those to the display's rate. paintGL initialises the engine's graphics once and draws
// in device pixels.
//
// Input becomes engine InputEvents: the mouse is finger 0, touch points take the lowest free finger
// numbers; positions are device pixels from the bottom left. Escape is the back key; Ctrl+C, Ctrl+X,
// Ctrl+V and Ctrl+A are the editing keys Copy, Cut, Paste and SelectAll. The mouse wheel scrolls the
// scroll view under the pointer, in lines (the desktop's lines per wheel step). Input-method
// pre-edit and commit become Composition and Text events, and the candidate window is placed at the
// engine's caret rectangle.
#include <QElapsedTimer>
#include <QOpenGLWidget>
#include <QTimer>

class QTouchEvent;

#include <map>

#include "engine/core/Input.h"
#include "engine/core/Math.h"

namespace engine {
class Runtime;
}

namespace host {

class GameWidget final : public QOpenGLWidget {
  Q_OBJECT

 public:
  explicit GameWidget(engine::Runtime& runtime, QWidget* parent = nullptr);
  ~GameWidget() override;

  // Starts the frame timer; the first tick comes at once.
  void StartFrames();
  void StopFrames();

  // Engine screen pixels (device pixels from the bottom left) to widget coordinates, and back.
  QPointF ToWidget(engine::Vector2 screen) const;
  engine::Vector2 ToScreen(QPointF widget) const;
  // The drawing surface in device pixels.
  int PixelWidth() const;
  int PixelHeight() const;

  // How many pointer and key releases have reached the engine; the drive tool waits on these so that
  // its next line starts after its input was delivered.
  long long PointerReleases() const { return pointerReleases_; }
  long long KeyReleases() const { return keyReleases_; }
  long long FramesRun() const { return framesRun_; }
  // Frames drawn into the window; the drive tool reports them to show that drawing goes on.
  long long FramesDrawn() const { return framesDrawn_; }

 signals:
  // After every timer tick that ran a logic frame.
  void frameRan();
  // The runtime failed in a way that cannot go on (an exception out of Update, Draw or the graphics
  // set-up); the message is one sentence.
  void failed(const QString& message);

 protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Tick();
  void Pointer(int finger, engine::TouchPhase phase, QPointF position);
  void Touch(QTouchEvent* event);
  void Key(engine::Key key, bool pressed);
  void UpdatePaused();
  // Tells the input method when the engine's text field or caret changed.
  void SyncInputMethod();
  void Fail(const char* where, const char* what);

  engine::Runtime& runtime_;
  QTimer timer_;
  bool graphicsReady_ = false;
  bool broken_ = false;
  bool mouseDown_ = false;
  std::map<int, int> fingers_;                // Qt touch point id -> engine finger
  std::map<int, engine::Key> heldShortcuts_;  // Qt key -> editing key pressed with it, until released
  bool composing_ = false;
  bool textInputActive_ = false;
  engine::Rect caretRect_;
  bool applicationHidden_ = false;
  bool paused_ = false;
  QElapsedTimer sincePaintAsked_;  // since the last update() of a frame
  int lastWidth_ = 0, lastHeight_ = 0;
  long long pointerReleases_ = 0, keyReleases_ = 0, framesRun_ = 0, framesDrawn_ = 0;
};

}  // namespace host
