#pragma once
// The state-machine package's part of each runtime: the global variables.
#include "engine/core/Runtime.h"
#include "engine/fsm/FsmVariable.h"

namespace engine {

class FsmSystem final : public EngineSystem {
 public:
  FsmSystem();
  // The globals, read from "Settings/FsmGlobals" at the first call when that asset exists (a broken
  // asset is logged as an error and leaves the globals empty).
  FsmVariables& Globals();
  void Shutdown() override { globals_.Clear(); }

  static constexpr std::string_view kGlobalsPath = "Settings/FsmGlobals";

 private:
  FsmVariables globals_;
  bool loaded_ = false;
};

}  // namespace engine
