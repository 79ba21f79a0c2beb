#pragma once
// For a host that steps frames on a virtual clock (the test host).
//
// Work that a frame's logic hands to a worker (a job of the app's scheduler, a package step) comes
// back to the main thread in that frame's task phase when the worker has got there first, and in the
// next frame otherwise: on the real clock that is as the machine's speed has it, and harmless. On a
// virtual clock, where frames take microseconds, it makes the order of everything that follows
// (which reply comes before which tap) depend on the load of the machine, and a run cannot be
// repeated. With a pace set, each frame first waits for idle workers, so that the step lands in the
// frame that started it.
namespace engine {

class Runtime;

// At most maxSeconds of real time a frame; 0 (the start value) waits for nothing.
void SetWorkersKeepPace(Runtime& runtime, double maxSeconds);

}  // namespace engine
