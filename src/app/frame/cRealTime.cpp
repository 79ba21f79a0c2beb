/*
 * Samples the engine's real-time clock in OnFrame; the static getters only read back what was
 * stored.
 */
#include "app/frame/cRealTime.h"

#include <algorithm>

#include "engine/core/Time.h"

ZEFRA_TYPE(cRealTime, cBehaviourEx) {
  type.Field("m_fRealTime", &cRealTime::m_fRealTime).Field("m_fRealDelta", &cRealTime::m_fRealDelta);
}

float cRealTime::Time() { return Instance()->m_fRealTime; }
float cRealTime::DeltaTime() { return Instance()->m_fRealDelta; }

void cRealTime::OnFrame() {
  const float now = static_cast<float>(engine::Time::RealtimeSinceStart());
  // Must precede the store below, which overwrites the previous time. A 3 s stall reports 1.
  m_fRealDelta = std::clamp(now - m_fRealTime, 0.0f, 1.0f);
  m_fRealTime = now;
}
