/*
 * Puts the assigned cursor object on this object's world position when asked, and does nothing
 * without one.
 */
#include "app/scenes/cFirstStart.h"

ZEFRA_TYPE(cFirstStart, cBehaviourEx) {
  type.Field("m_Cursor", &cFirstStart::m_Cursor).Operation("AvatarSelectCheck", &cFirstStart::AvatarSelectCheck);
}

void cFirstStart::AvatarSelectCheck() {
  if (!m_Cursor) return;
  m_Cursor->transform().SetPosition(transform().Position());
}
