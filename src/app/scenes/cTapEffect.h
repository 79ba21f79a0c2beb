#pragma once
// The ring a touch leaves (Template/UI/TapEffect): from its first frame it grows from m_FromScale to
// m_ToScale and fades its graphic from its own alpha to 0 over m_Time seconds of real time, easing
// out, then destroys its object. Main thread only.
#include "engine/core/Component.h"

namespace engine {
class Graphic;
}

class cTapEffect : public engine::Behaviour {
  ZEFRA_OBJECT(cTapEffect)
  float m_Time = 0.45f;  // seconds
  float m_FromScale = 0.35f;
  float m_ToScale = 1.25f;

 private:
  void OnFirstFrame() override;
  void OnFrame() override;
  void Apply(float progress);
  engine::Ref<engine::Graphic> m_Graphic;
  float m_StartAlpha = 1;
  float m_Elapsed = 0;
};
