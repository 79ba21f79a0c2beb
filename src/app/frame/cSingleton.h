#pragma once
// One manager behaviour per type, created on first access as a bare scene object named after the
// type (its registered name, without namespace). The scene is never searched: a T placed in a scene
// by other means is not the instance. If the instance is destroyed, the next access makes a new one.
//
// A derived class registers its reflection with cBehaviourEx (or its nearest reflected class) as
// base: the template layers between carry no reflection of their own. Main thread only.
#include "app/frame/cBehaviourEx.h"
#include "engine/core/SceneObject.h"

namespace Library::DesignPattern {

template <class T>
class cSingleton : public cBehaviourEx {
 public:
  static inline engine::Ref<T> m_pInstance;

  // The instance, created when missing or destroyed. The component's OnCreate runs inside the add,
  // before m_pInstance is set.
  static engine::Ref<T> Instance() {
    if (!m_pInstance) {
      engine::Ref<engine::SceneObject> object = engine::SceneObject::Create(std::string(T::StaticType().Name()));
      m_pInstance = object->template AddComponent<T>();
    }
    return m_pInstance;
  }

  // True when this component is the instance; otherwise destroys this component and answers false.
  bool CheckInstance() {
    if (m_pInstance.get() == static_cast<T*>(this)) return true;
    engine::Object::Destroy(this);
    return false;
  }
};

}  // namespace Library::DesignPattern
