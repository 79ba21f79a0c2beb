#pragma once
// The whole app in this process, on the test host (no window, a virtual clock), against the stand-in
// server over HTTPS on loopback: the real scenes from the logo to the home, talks, trips back to the
// title. zefra-bench's in-process parts use it; each part is a process of its own, because the app
// keeps its managers in statics.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/TestHost.h"

class cSceneHome;

namespace bench {

// Heap allocations made on the main thread so far (zefra-bench replaces operator new).
std::int64_t MainThreadAllocations();
// With ZEFRA_BENCH_ALLOCATION_TRACE set in the environment, prints the stack of every main-thread
// allocation while on.
void TraceAllocations(bool on);

// Seconds on the monotonic clock.
double Now();

// The p-th percentile (0..100) of the samples, by rank.
double Percentile(std::vector<double> samples, double p);

class AppRun {
 public:
  // Starts the app at its logo, every environment pointing at `server`, trusting the authority in
  // `caFile`. The host is a release build's: no development tools.
  AppRun(const std::string& server, const std::string& caFile);
  ~AppRun();

  test::TestHost& host() { return host_; }

  // One logic frame of 1/30 s on the virtual clock, after the background work has caught up.
  // Answers the seconds that the frame itself took.
  double Frame();
  // Frames paced by real time (the virtual clock follows it), for waits on the network: false when
  // the condition did not hold within `seconds`.
  bool Until(const std::function<bool()>& condition, double seconds = 60);

  // Logo to the title's "tap to start", then to the home at rest: the content download accepted
  // when it is offered, the login-bonus popup closed. The user counts as one who has done the
  // tutorial, as on every start after the first.
  bool ToHome(std::string& why);
  // The home's own way back to the title, and on to the home again.
  bool RoundTrip(std::string& why);

  // The home at rest (no talk, no popup, the login check done).
  bool HomeIdle() const;
  cSceneHome* Home() const;

  // Plays one touch talk to its end at `framesPerLine` frames for each line (read, then a tap), the
  // first choice at each choice. `onFrame` gets each frame's seconds. False when no talk started,
  // it closed without a line, or it did not end.
  bool Talk(int framesPerLine, const std::function<void(double)>& onFrame = {});

  // Seconds between the first download request of the title's content update and the end of the
  // last, measured by ToHome when the update ran; 0 when nothing was downloaded.
  double downloadSeconds = 0;
  int downloadedPackages = 0;

 private:
  // Plays the talk under way to its end, as Talk does.
  bool PlayOut(int framesPerLine, const std::function<void(double)>& onFrame = {});
  bool TapLabel(const std::string& text);
  bool ClosePopups();
  void MarkTutorialDone();

  test::TestHost host_;
};

}  // namespace bench
