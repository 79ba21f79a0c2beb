#pragma once
// A behaviour of the first-start family that no scene of the app uses: it keeps a cursor object
// (set in the scene file) and, on AvatarSelectCheck, moves that cursor onto its own object's world
// position, so a layout that places one of these per choice can point the cursor at the chosen one.
// m_avatar_max is the number of choices such a layout offers. Main thread only.
#include "app/frame/cBehaviourEx.h"
#include "engine/core/SceneObject.h"

class cFirstStart : public cBehaviourEx {
  ZEFRA_OBJECT(cFirstStart)

  static constexpr int m_avatar_max = 16;

  engine::Ref<engine::SceneObject> m_Cursor;  // moved by AvatarSelectCheck; nothing when missing

  // The cursor to this object's world position (its rotation and scale stay).
  void AvatarSelectCheck();
};
