#pragma once
// Sets the frame rate to 30 before its first frame and counts frames per second of scaled time.
// Nothing creates it; scenes may carry it.
#include <string>

#include "engine/core/Component.h"

namespace Library::Common {

class cFramework : public engine::Behaviour {
  ZEFRA_OBJECT(cFramework)
  static constexpr float m_fDefFPS = 60.0f;  // not used

  int m_nCount = 0;         // frames in the current second
  float m_fTime = 0;        // seconds accumulated in the current second
  int _nFps = 0;            // frames counted in the last whole second
  int _nBaseFps = 0;        // target frame rate
  std::string _sSceneName;  // not used

  // Sets the engine's target frame rate and logs it.
  void SetFpt(int fps);
  void SetFpsRate() {}

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;
};

}  // namespace Library::Common
