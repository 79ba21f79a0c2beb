/*
 * Requests 30 frames per second at the start, then adds up frame times and publishes the frame
 * count each time a second has filled.
 */
#include "app/frame/cFramework.h"

#include "app/frame/Debug.h"
#include "engine/core/Time.h"

namespace Library::Common {

ZEFRA_TYPE(cFramework, engine::Behaviour) {
  type.Field("_nFps", &cFramework::_nFps)
      .Field("_nBaseFps", &cFramework::_nBaseFps)
      .Field("_sSceneName", &cFramework::_sSceneName)
      .Operation("SetFpt", &cFramework::SetFpt)
      .Operation("SetFpsRate", &cFramework::SetFpsRate);
}

void cFramework::SetFpt(int fps) {
  engine::Time::SetTargetFrameRate(fps);
  _nBaseFps = fps;
  Debug::Log("Frame Rate : " + std::to_string(fps));
}

void cFramework::OnFirstFrame() {
  SetFpt(30);
  _nFps = 30;
}

void cFramework::OnFrame() {
  m_fTime += engine::Time::DeltaTime();
  ++m_nCount;
  if (m_fTime >= 1) {
    _nFps = m_nCount;
    // Keeps the overshoot instead of clearing it: at 1.02 the next second starts from 0.02.
    m_fTime -= 1;
    m_nCount = 0;
  }
}

}  // namespace Library::Common
