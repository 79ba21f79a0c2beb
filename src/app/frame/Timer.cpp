/*
 * Counts the time left down to zero, tells which call finished it, and gives the share already
 * elapsed.
 */
#include "app/frame/Timer.h"

#include <algorithm>

#include "engine/core/Time.h"

bool Timer::OnFrame() { return OnFrame(engine::Time::DeltaTime()); }

bool Timer::OnFrame(float tick) {
  if (!(m_Time > 0)) return false;
  m_Time = std::max(m_Time - tick, 0.0f);
  return m_Time <= 0;
}

float Timer::GetPercentageComplete() const {
  if (m_Time > 0) return (m_MaxTime - m_Time) / m_MaxTime;
  return 1;
}
