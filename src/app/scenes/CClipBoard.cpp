#include "app/scenes/CClipBoard.h"

#include "engine/core/Runtime.h"
#include "engine/core/StaticTypes.h"
#include "engine/platform/Platform.h"

namespace {

engine::Runtime* RunningRuntime() { return engine::Runtime::Exists() ? &engine::Runtime::Current() : nullptr; }

engine::Services* RunningServices() {
  engine::Runtime* runtime = RunningRuntime();
  return runtime ? runtime->platform().services : nullptr;
}

}  // namespace

ZEFRA_TYPE(CClipBoard, engine::Object) {
  type.Operation("SetText", [](CClipBoard&, std::string text) { CClipBoard::SetText(text); });
}
[[maybe_unused]] static const bool zefraStaticTypeCClipBoard =
    engine::RegisterStaticType("CClipBoard", [] { return std::make_unique<CClipBoard>(); });

AndroidBoard::AndroidBoard() : m_JavaClass(RunningRuntime()), m_Activity(RunningServices()) {}

bool AndroidBoard::IsCurrent() const { return m_JavaClass == RunningRuntime() && m_Activity == RunningServices(); }

void AndroidBoard::SetText(const std::string& str) {
  // A board whose runtime is gone must not touch its services.
  if (!m_Activity || !IsCurrent()) return;
  engine::Services* services = m_Activity;
  // Only the copied text and the services pointer cross to the UI thread; the text is not changed
  // afterwards.
  services->RunOnUiThread([services, text = str] { services->SetClipboard(text); });
}

void EditorBoard::SetText(const std::string& str) {
  if (engine::Services* services = RunningServices()) services->SetClipboard(str);
}

void CClipBoard::SetText(const std::string& str) { board().SetText(str); }

IBoard& CClipBoard::board() {
  if (!_board || !_board->IsCurrent()) _board = std::make_unique<AndroidBoard>();
  return *_board;
}
