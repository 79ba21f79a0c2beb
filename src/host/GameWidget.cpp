#include "host/GameWidget.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/EventSystem.h"
#include "host/Modules.h"

namespace host {
namespace {

// Whether a web page is starting; none can be before the web library is loaded.
bool PageStarting() {
  const WebModule* web = LoadedWebModule();
  return web && web->pageStarting();
}

// Draws a second while a web page starts: at 60 the software renderer kept a busy machine's page
// from getting ready in its five seconds; at 10 it was ready in about half a second.
constexpr int kPageStartingDrawHz = 10;

// The engine takes a plain function; the context is the one current while it loads.
void* GetProcAddress(const char* name) {
  QOpenGLContext* context = QOpenGLContext::currentContext();
  return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

bool MapKey(int qtKey, engine::Key& out) {
  using engine::Key;
  switch (qtKey) {
    case Qt::Key_Escape:
    case Qt::Key_Back:
      out = Key::Back;
      return true;
    case Qt::Key_Menu:
      out = Key::Menu;
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      out = Key::Enter;
      return true;
    case Qt::Key_Backspace:
      out = Key::Backspace;
      return true;
    case Qt::Key_Delete:
      out = Key::Delete;
      return true;
    case Qt::Key_Left:
      out = Key::Left;
      return true;
    case Qt::Key_Right:
      out = Key::Right;
      return true;
    case Qt::Key_Up:
      out = Key::Up;
      return true;
    case Qt::Key_Down:
      out = Key::Down;
      return true;
    case Qt::Key_Home:
      out = Key::Home_;
      return true;
    case Qt::Key_End:
      out = Key::End;
      return true;
    case Qt::Key_Tab:
      out = Key::Tab;
      return true;
    default:
      return false;
  }
}

// The editing shortcuts: the key with Control alone.
bool MapShortcut(const QKeyEvent* event, engine::Key& out) {
  using engine::Key;
  if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier) return false;
  switch (event->key()) {
    case Qt::Key_C:
      out = Key::Copy;
      return true;
    case Qt::Key_X:
      out = Key::Cut;
      return true;
    case Qt::Key_V:
      out = Key::Paste;
      return true;
    case Qt::Key_A:
      out = Key::SelectAll;
      return true;
    default:
      return false;
  }
}

bool IsEnter(int qtKey) { return qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter; }

// Typed characters, without control characters (Enter, Tab, Backspace arrive as keys).
bool IsTypedText(const QKeyEvent* event) {
  if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) return false;
  const QString text = event->text();
  if (text.isEmpty()) return false;
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint() || c.isSurrogate(); });
}

}  // namespace

GameWidget::GameWidget(engine::Runtime& runtime, QWidget* parent) : QOpenGLWidget(parent), runtime_(runtime) {
  setAttribute(Qt::WA_InputMethodEnabled);
  setAttribute(Qt::WA_AcceptTouchEvents);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);  // hover is no touch
  setUpdateBehavior(QOpenGLWidget::NoPartialUpdate);
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &GameWidget::Tick);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    applicationHidden_ = state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden;
    UpdatePaused();
  });
}

GameWidget::~GameWidget() { StopFrames(); }

void GameWidget::StartFrames() {
  if (!broken_) timer_.start(0);
}

void GameWidget::StopFrames() { timer_.stop(); }

int GameWidget::PixelWidth() const { return static_cast<int>(std::lround(width() * devicePixelRatioF())); }
int GameWidget::PixelHeight() const { return static_cast<int>(std::lround(height() * devicePixelRatioF())); }

QPointF GameWidget::ToWidget(engine::Vector2 screen) const {
  const double ratio = devicePixelRatioF();
  return {screen.x / ratio, (PixelHeight() - screen.y) / ratio};
}

engine::Vector2 GameWidget::ToScreen(QPointF widget) const {
  const double ratio = devicePixelRatioF();
  return {static_cast<float>(widget.x() * ratio), static_cast<float>(PixelHeight() - widget.y() * ratio)};
}

void GameWidget::Fail(const char* where, const char* what) {
  if (broken_) return;
  broken_ = true;
  StopFrames();
  emit failed(QString("%1 failed: %2").arg(QString::fromUtf8(where), QString::fromUtf8(what)));
}

void GameWidget::Tick() {
  if (broken_) return;
  bool ran = false;
  try {
    ran = runtime_.Update();
  } catch (const std::exception& e) {
    Fail("a frame", e.what());
    return;
  }
  if (ran) {
    ++framesRun_;
    // While a web page starts, the frames run as ever but are drawn at most kPageStartingDrawHz
    // times a second, so that the software renderer leaves the browser the processor.
    if (!PageStarting() || !sincePaintAsked_.isValid() || sincePaintAsked_.elapsed() >= 1000 / kPageStartingDrawHz) {
      sincePaintAsked_.start();
      update();
    }
    SyncInputMethod();
  }
  if (runtime_.QuitRequested()) {
    StopFrames();
    window()->close();
    return;
  }
  if (ran) emit frameRan();
  const double wait = std::clamp(runtime_.SecondsUntilNextFrame(), 0.0, 0.1);
  timer_.start(static_cast<int>(std::ceil(wait * 1000)));
}

void GameWidget::initializeGL() {}

void GameWidget::resizeGL(int, int) {
  const int w = PixelWidth(), h = PixelHeight();
  if (w == lastWidth_ && h == lastHeight_) return;
  lastWidth_ = w;
  lastHeight_ = h;
  float dpi = 96;
  if (const QScreen* s = screen()) dpi = static_cast<float>(s->logicalDotsPerInch() * devicePixelRatioF());
  runtime_.SetScreen(w, h, dpi);
  engine::InputEvent e;
  e.type = engine::InputEvent::Type::Resize;
  e.width = w;
  e.height = h;
  runtime_.PushInput(e);
}

void GameWidget::paintGL() {
  if (broken_) return;
  try {
    if (!graphicsReady_) {
      runtime_.InitGraphics(&GetProcAddress);
      // This one renderer lives as long as the process: pictures need no second copy in memory.
      if (auto* render = runtime_.System<engine::RenderSystem>()) render->freeUploadedPixels = true;
      graphicsReady_ = true;
    }
    // The renderer draws into the bound framebuffer: this widget's, not the window system's 0.
    runtime_.Draw(PixelWidth(), PixelHeight());
    ++framesDrawn_;
  } catch (const std::exception& e) {
    Fail(graphicsReady_ ? "drawing" : "the graphics set-up", e.what());
  }
}

// ---- Pointer ----------------------------------------------------------------------------------

void GameWidget::Pointer(int finger, engine::TouchPhase phase, QPointF position) {
  engine::InputEvent e;
  e.type = engine::InputEvent::Type::Pointer;
  e.fingerId = finger;
  e.phase = phase;
  e.position = ToScreen(position);
  runtime_.PushInput(e);
  if (phase == engine::TouchPhase::Ended || phase == engine::TouchPhase::Canceled) ++pointerReleases_;
}

static bool FromTouchScreen(const QMouseEvent* event) {
  // Qt turns unaccepted touches into mouse events; touches are handled as touches already.
  return event->device() && event->device()->type() == QInputDevice::DeviceType::TouchScreen;
}

void GameWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || FromTouchScreen(event)) return;
  mouseDown_ = true;
  Pointer(0, engine::TouchPhase::Began, event->position());
}

void GameWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!mouseDown_ || FromTouchScreen(event)) return;
  Pointer(0, engine::TouchPhase::Moved, event->position());
}

void GameWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !mouseDown_ || FromTouchScreen(event)) return;
  mouseDown_ = false;
  Pointer(0, engine::TouchPhase::Ended, event->position());
}

void GameWidget::wheelEvent(QWheelEvent* event) {
  // angleDelta counts eighths of a degree; one wheel step is 15 degrees (120). Touchpads send
  // fractions of a step. Positive y turns away from the user, as the engine's scroll expects.
  const QPoint angle = event->angleDelta();
  if (angle.isNull()) return;
  engine::EventSystem* events = runtime_.System<engine::EventSystem>();
  if (!events) return;
  const float lines = static_cast<float>(QApplication::wheelScrollLines());
  events->QueueScroll(ToScreen(event->position()), {angle.x() / 120.0f * lines, angle.y() / 120.0f * lines});
  event->accept();
}

void GameWidget::Touch(QTouchEvent* event) {
  if (event->type() == QEvent::TouchCancel) {
    for (auto& [id, finger] : fingers_) Pointer(finger, engine::TouchPhase::Canceled, QPointF());
    fingers_.clear();
    return;
  }
  for (const QEventPoint& point : event->points()) {
    const int id = point.id();
    switch (point.state()) {
      case QEventPoint::Pressed: {
        int finger = 0;  // the lowest number that neither the mouse nor another finger holds
        auto taken = [&](int f) {
          if (mouseDown_ && f == 0) return true;
          for (auto& entry : fingers_)
            if (entry.second == f) return true;
          return false;
        };
        while (taken(finger)) ++finger;
        fingers_[id] = finger;
        Pointer(finger, engine::TouchPhase::Began, point.position());
        break;
      }
      case QEventPoint::Updated:
        if (auto f = fingers_.find(id); f != fingers_.end())
          Pointer(f->second, engine::TouchPhase::Moved, point.position());
        break;
      case QEventPoint::Released:
        if (auto f = fingers_.find(id); f != fingers_.end()) {
          Pointer(f->second, engine::TouchPhase::Ended, point.position());
          fingers_.erase(f);
        }
        break;
      default:  // stationary: the engine keeps the finger where it was
        break;
    }
  }
}

bool GameWidget::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      Touch(static_cast<QTouchEvent*>(event));
      event->accept();
      return true;
    default:
      return QOpenGLWidget::event(event);
  }
}

// ---- Keys and text ----------------------------------------------------------------------------

void GameWidget::Key(engine::Key key, bool pressed) {
  engine::InputEvent e;
  e.type = engine::InputEvent::Type::Key;
  e.key = key;
  e.pressed = pressed;
  runtime_.PushInput(e);
  if (!pressed) ++keyReleases_;
}

void GameWidget::keyPressEvent(QKeyEvent* event) {
  // While the input method converts, Enter confirms the conversion; it is never the engine's key.
  if (composing_ && IsEnter(event->key())) return;
  engine::Key key;
  if (MapKey(event->key(), key)) {
    if (!event->isAutoRepeat() || key != engine::Key::Back) Key(key, true);
    return;
  }
  if (MapShortcut(event, key)) {
    // Held down, the shortcut repeats as a new press each time, as typing would.
    if (auto held = heldShortcuts_.find(event->key()); held != heldShortcuts_.end()) Key(held->second, false);
    heldShortcuts_[event->key()] = key;
    Key(key, true);
    return;
  }
  if (IsTypedText(event)) {
    engine::InputEvent e;
    e.type = engine::InputEvent::Type::Text;
    e.text = event->text().toStdString();
    runtime_.PushInput(e);
    return;
  }
  QOpenGLWidget::keyPressEvent(event);
}

void GameWidget::keyReleaseEvent(QKeyEvent* event) {
  if (event->isAutoRepeat()) return;
  // The shortcut's key is released as the editing key, whether or not Control is still down.
  if (auto held = heldShortcuts_.find(event->key()); held != heldShortcuts_.end()) {
    const engine::Key key = held->second;
    heldShortcuts_.erase(held);
    Key(key, false);
    return;
  }
  if (composing_ && IsEnter(event->key())) return;
  engine::Key key;
  if (MapKey(event->key(), key)) {
    Key(key, false);
    return;
  }
  QOpenGLWidget::keyReleaseEvent(event);
}

void GameWidget::inputMethodEvent(QInputMethodEvent* event) {
  const QString preedit = event->preeditString();
  const QString commit = event->commitString();
  if (composing_ && (preedit.isEmpty() || !commit.isEmpty())) {
    engine::InputEvent end;
    end.type = engine::InputEvent::Type::Composition;  // empty: the composition ends
    runtime_.PushInput(end);
    composing_ = false;
  }
  if (!commit.isEmpty()) {
    engine::InputEvent e;
    e.type = engine::InputEvent::Type::Text;
    e.text = commit.toStdString();
    runtime_.PushInput(e);
  }
  if (!preedit.isEmpty()) {
    engine::InputEvent e;
    e.type = engine::InputEvent::Type::Composition;
    e.text = preedit.toStdString();
    e.caret = static_cast<int>(preedit.size());  // QString counts UTF-16 units, as the engine does
    for (const QInputMethodEvent::Attribute& a : event->attributes())
      if (a.type == QInputMethodEvent::Cursor) e.caret = std::clamp(a.start, 0, static_cast<int>(preedit.size()));
    runtime_.PushInput(e);
    composing_ = true;
  }
  event->accept();
}

QVariant GameWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return textInputActive_;
    case Qt::ImCursorRectangle: {
      // The engine's rectangle is in screen pixels from the bottom left; Qt wants widget coordinates.
      const QPointF topLeft = ToWidget({caretRect_.x, caretRect_.yMax()});
      const double ratio = devicePixelRatioF();
      return QRectF(topLeft, QSizeF(std::max(1.0, caretRect_.width / ratio), caretRect_.height / ratio))
          .toAlignedRect();
    }
    case Qt::ImHints:
      return static_cast<int>(Qt::ImhNone);
    default:
      return QOpenGLWidget::inputMethodQuery(query);
  }
}

void GameWidget::SyncInputMethod() {
  const bool active = engine::Input::TextInputActive();
  const engine::Rect caret = engine::Input::CaretRect();
  QInputMethod* method = QGuiApplication::inputMethod();
  if (active != textInputActive_) {
    textInputActive_ = active;
    if (!active && composing_) {
      method->reset();  // the field went away: drop the unfinished conversion
      composing_ = false;
      engine::InputEvent end;
      end.type = engine::InputEvent::Type::Composition;
      runtime_.PushInput(end);
    }
    method->update(Qt::ImEnabled | Qt::ImCursorRectangle);
    if (active && hasFocus()) method->show();
  }
  if (active && !(caret == caretRect_)) {
    caretRect_ = caret;
    method->update(Qt::ImCursorRectangle);
  }
  caretRect_ = caret;
}

// ---- Focus and pause --------------------------------------------------------------------------

void GameWidget::focusInEvent(QFocusEvent* event) {
  runtime_.SetFocused(true);
  QOpenGLWidget::focusInEvent(event);
}

void GameWidget::focusOutEvent(QFocusEvent* event) {
  // Releases would go to the widget that has focus now.
  for (const auto& [qtKey, key] : heldShortcuts_) Key(key, false);
  heldShortcuts_.clear();
  runtime_.SetFocused(false);
  QOpenGLWidget::focusOutEvent(event);
}

void GameWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange) UpdatePaused();
  QOpenGLWidget::changeEvent(event);
}

void GameWidget::UpdatePaused() {
  const bool paused = applicationHidden_ || window()->isMinimized();
  if (paused == paused_) return;
  paused_ = paused;
  runtime_.SetPaused(paused);
}

}  // namespace host
