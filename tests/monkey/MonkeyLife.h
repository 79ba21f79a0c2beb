// One life of the monkey: one start of the whole app, from the logo, on the test host's virtual
// clock and on a data folder that survives it, against the stand-in server behind a FaultProxy.
//
// The life first spends its share of random actions (taps on buttons and anywhere, back keys,
// pauses and resumes, text, waits) while the proxy deals faults; then the faults stop and a guide
// that taps what leads on (a retry, OK, yes, the start text, the tutorial's windows, a name) must
// bring the app to an idle home within kRecoverySeconds of virtual time (a start that only ever
// retries is closed and started again, see kGiveUpRetrySeconds).
#pragma once

#include <cstdint>
#include <string>

namespace monkey {

// Virtual seconds the guide has, after the faults stopped, to reach an idle home.
constexpr double kRecoverySeconds = 900;
// Virtual seconds of nothing but retries after which the guide, as a user would, closes the app and
// starts it again: a value a damaged reply left in memory (a resource address that finds nothing)
// fails every retry of that start, and the title offers no other way.
constexpr double kGiveUpRetrySeconds = 300;

struct LifePlan {
  std::uint32_t seed = 0;  // the seed's own number
  int life = 0;            // 0 for the first start
  int actions = 0;         // random actions left to this and later lives (0: faults off at once)
  int serverPort = 0;
  std::string serverCa;  // the stand-in server's authority
  std::string folder;    // the seed's folder: app/ is the host's, life-N/ this life's own
  bool verbose = false;  // each action on standard error
  // A development build: the logo offers the environments (the guide picks one), the debug tools
  // are there to tap, and the app's own error log is on, so that its error lines are checked too.
  bool development = false;
};

enum class LifeEnd { Home, Quit, Failed };

struct LifeOutcome {
  LifeEnd end = LifeEnd::Failed;
  int actionsLeft = 0;  // for the next life, after a quit
  std::string why;      // for a failure: what went wrong, where
  std::string faults;   // "kind=count ..." dealt by the proxy
  double virtualSeconds = 0;
};

// Runs the life in this process. The caller runs each life in a child process of its own.
LifeOutcome RunLife(const LifePlan& plan);

}  // namespace monkey
