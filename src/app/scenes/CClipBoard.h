#pragma once
// Puts a text on the device's clipboard. A static front over a platform back-end: the phone board
// posts the write to the platform's UI thread and returns at once; the editor board writes at
// once. The front always uses the phone board. Nothing is reported back: a failure on the UI
// thread does not reach the caller. The text is never logged (it may be a transfer code).
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace engine {
class Runtime;
class Services;
}  // namespace engine

class IBoard {
 public:
  virtual ~IBoard() = default;
  virtual void SetText(const std::string& str) = 0;
};

// The platform's clipboard, written on its UI thread in posting order, so that the last of several
// calls wins. The handles are taken once, when the board is made, from the runtime of that moment;
// without a runtime the board writes nothing.
class AndroidBoard : public IBoard {
 public:
  AndroidBoard();
  void SetText(const std::string& str) override;
  // Whether the handles still belong to the running runtime (a later runtime has its own services;
  // the earlier ones may be gone).
  bool IsCurrent() const;

  engine::Runtime* m_JavaClass = nullptr;  // the runtime the board was made in; not owned
  engine::Services* m_Activity = nullptr;  // that runtime's device services; not owned
};

// Writes the clipboard at once through the running runtime's services; nothing without one.
class EditorBoard : public IBoard {
 public:
  void SetText(const std::string& str) override;
};

// Registered as a static type, so that scene data reaches SetText by name (a state machine's
// CallOperation with `component: CClipBoard`); the instance the registry makes for that holds nothing.
struct CClipBoard : engine::Object {
  ZEFRA_OBJECT(CClipBoard)
  // Hands the text to the back-end.
  static void SetText(const std::string& str);
  // The back-end: made on the first read and kept. It is made again only when the runtime it was
  // made in has been replaced, so that it never writes through services that no longer exist.
  static IBoard& board();

 private:
  static inline std::unique_ptr<AndroidBoard> _board;
};

// Found only in builds for the other phone platform; here they have no operations.
struct IPhoneBundleVersion {};
struct IPhoneUsedMemorySize {};
