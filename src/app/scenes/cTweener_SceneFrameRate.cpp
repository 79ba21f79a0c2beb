// The tween base's upward call into the scene flow: the controller's frame rate stretches tween delays.
#include "app/frame/cSystem.h"
#include "app/scenes/cSceneController.h"
#include "app/ui/cTweener.h"

int cTweener::SceneFrameRate() { return cSystem::SceneCtrl ? cSystem::SceneCtrl->Fps() : 60; }
