#pragma once
// The unscaled clock: real seconds since start-up as of this frame's update, and the real length
// of the last frame limited to 0..1 s, whatever the time scale. Code that reads it earlier in a
// frame than the clock's own update sees the previous frame's values.
#include "app/frame/cSingleton.h"

class cRealTime : public Library::DesignPattern::cSingleton<cRealTime> {
  ZEFRA_OBJECT(cRealTime)
  float m_fRealTime = 0;   // seconds since start-up, as of the last update
  float m_fRealDelta = 0;  // seconds, 0..1

  // Through the instance (created when missing).
  static float Time();
  static float DeltaTime();

 protected:
  void OnFrame() override;
};
