#pragma once
// Game time. Scaled time moves at TimeScale(); unscaled time follows the host's clock (or the test
// host's virtual clock). All values in seconds.
namespace engine {

struct Time {
  static float DeltaTime();          // scaled time of this frame
  static float UnscaledDeltaTime();  // real time of this frame, clamped to 0..1
  static float FixedDeltaTime();     // 0.02: one physics step
  static double TimeSinceStart();    // scaled, since the runtime started
  static double RealtimeSinceStart();
  static double TimeSinceSceneLoad();  // scaled, since the last Single scene load
  static long long FrameCount();
  static float TimeScale();
  static void SetTimeScale(float scale);  // 0 pauses scaled time; negative is clamped to 0
  // Logic frames per second; -1 uses the display rate. Drawing never runs more often than the display.
  static int TargetFrameRate();
  static void SetTargetFrameRate(int fps);
  static int VSyncCount();
  static void SetVSyncCount(int count);
};

}  // namespace engine
