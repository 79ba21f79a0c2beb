/*
 * Exposes two behaviours to scene data: one turns its fields into a by-name call on the home
 * scene, the other deactivates its object outside development builds.
 */
#include "app/home/cSceneHomeCall.h"

#include "app/frame/Debug.h"
#include "app/home/cSceneHome.h"
#include "app/scenes/cSceneController.h"
#include "engine/core/Application.h"
#include "engine/core/Reflect.h"

// The data name "Invoke" is bound to OnClick, so a bound click drops the bool result.
ZEFRA_TYPE(cSceneHomeCall, engine::Behaviour) {
  type.Field("operation", &cSceneHomeCall::operation)
      .Field("argument", &cSceneHomeCall::argument)
      .Field("hasArgument", &cSceneHomeCall::hasArgument)
      .Field("passObject", &cSceneHomeCall::passObject)
      .Operation("Invoke", &cSceneHomeCall::OnClick);
}

bool cSceneHomeCall::Invoke() {
  auto home = cSystem::SceneCtrl ? cSystem::SceneCtrl->GetScene<cSceneHome>() : engine::Ref<cSceneHome>();
  // These two cases fail without a log line; a failed call by name is logged below.
  if (!home || operation.empty()) return false;
  engine::Value value;
  // passObject is tested first because hasArgument defaults to true; OnClickLoginButton reads the
  // passed object's name as the box number.
  if (passObject)
    value = engine::Value(engine::Ref<engine::SceneObject>(&sceneObject()));
  else if (hasArgument)
    value = engine::Value(argument);
  if (engine::CallByName(*home, operation, value)) return true;
  Debug::LogWarning("[WARNING] home: no operation " + operation, this);
  return false;
}

ZEFRA_TYPE(cSceneHomeDebugOnly, engine::Behaviour) {}

void cSceneHomeDebugOnly::OnCreate() {
  if (!engine::Application::IsDevelopmentBuild()) sceneObject().SetActive(false);
}
