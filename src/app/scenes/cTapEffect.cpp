/*
 * Plays one grow-and-fade and then removes its own object. OnFirstFrame records the graphic's
 * alpha and applies the starting look; OnFrame turns elapsed time into progress from 0 to 1 and
 * hands it to Apply.
 */
#include "app/scenes/cTapEffect.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Graphic.h"

ZEFRA_TYPE(cTapEffect, engine::Behaviour) {
  type.Field("m_Time", &cTapEffect::m_Time)
      .Field("m_FromScale", &cTapEffect::m_FromScale)
      .Field("m_ToScale", &cTapEffect::m_ToScale);
}

void cTapEffect::OnFirstFrame() {
  m_Graphic = sceneObject().GetComponent<engine::Graphic>();
  if (m_Graphic) m_StartAlpha = m_Graphic->color.a;
  Apply(0);
}

void cTapEffect::OnFrame() {
  // Real time: a tap answers at once even while the game clock is slowed or stopped.
  m_Elapsed += engine::Time::UnscaledDeltaTime();
  // A duration of 0 or less counts as finished, which avoids dividing by zero.
  const float progress = m_Time > 0 ? std::min(m_Elapsed / m_Time, 1.0f) : 1.0f;
  Apply(progress);
  if (progress >= 1) engine::Object::Destroy(&sceneObject());
}

void cTapEffect::Apply(float progress) {
  // At half progress this is 0.75, so the default scale is already 0.35 + 0.9 x 0.75 = 1.025 and a
  // quarter of the alpha is left.
  const float eased = 1 - (1 - progress) * (1 - progress);  // out-quad
  const float scale = m_FromScale + (m_ToScale - m_FromScale) * eased;
  transform().SetLocalScale({scale, scale, 1});
  if (m_Graphic) {
    engine::Color c = m_Graphic->color;
    c.a = m_StartAlpha * (1 - eased);
    m_Graphic->SetColor(c);
  }
}
