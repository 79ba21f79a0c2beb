// The scenario player's use of the face controller (lips, clearing the face), the character fades
// of story characters and the screen fade.
#include "app/frame/cExtensions.h"
#include "app/scenes/cFade.h"
#include "app/story/cChangeFace.h"
#include "app/story/cCharaFade.h"
#include "app/story/cStoryScript.h"
#include "engine/ui/Image.h"

namespace {

// Finds the picture under the character's holder by chara.name, which the load callback in
// DeclareChara fills in. The result is empty when the holder is gone or no child has that name, so
// callers test it.
engine::Ref<engine::SceneObject> ImageOf(const cStoryScript::CharaData& chara) {
  if (!chara.go) return {};
  auto* found = chara.go->transform().Find(chara.name);
  return found ? engine::Ref<engine::SceneObject>(&found->sceneObject()) : engine::Ref<engine::SceneObject>();
}

}  // namespace

void cStoryScript::Face_MouthStart(const std::string& text) {
  if (m_ChangeFace) m_ChangeFace->MouthChangeStart(text);
}

void cStoryScript::Face_MouthStop() {
  if (m_ChangeFace) m_ChangeFace->mouth_stop_flag = true;
}

void cStoryScript::Face_InitAll() {
  if (m_ChangeFace) m_ChangeFace->InitFaceAll();
}

// Needs chara.name to be set and the copy to be renamed already, otherwise ImageOf finds nothing
// and no fade is added.
void cStoryScript::AttachCharaFade(const CharaData& chara) {
  auto image = ImageOf(chara);
  if (!image) return;
  auto fade = image->AddComponent<cCharaFade>();
  fade->FadeColor = engine::Color{1, 1, 1, 0};
  fade->m_EaseType = engine::EaseType::Linear;
}

void cStoryScript::Cmd_CharaFadeIn(const ScriptRow& row) {
  auto found = m_CharaData.find(row[1]);
  // An undeclared character is passed over, but the script must still move on, or it would stay on
  // this row.
  if (found == m_CharaData.end()) {
    NextRow();
    return;
  }
  const CharaData& chara = found->second;
  cExtensions::SafeSetActivate(chara.go, true);
  auto image = ImageOf(chara);
  cExtensions::SafeSetActivate(image, true);
  // Made transparent before the fade starts, so that the picture just activated does not show at
  // full strength first.
  if (image)
    if (auto graphic = image->GetComponent<engine::Image>()) graphic->SetColor({1, 1, 1, 0});
  if (auto fade = image ? image->GetComponent<cCharaFade>() : engine::Ref<cCharaFade>()) {
    fade->SetpfNow(0);
    fade->FadeColor = engine::Color{1, 1, 1, 0};
    // While skipping, the fade gets a time of 0 instead of the row's.
    fade->Set_fTime(m_SkipOn ? 0 : ToFloat(row[2]));
    fade->FadeOut();  // alpha 0 to 1
  }
  NextRow();
}

void cStoryScript::Cmd_CharaFadeOut(const ScriptRow& row) {
  auto found = m_CharaData.find(row[1]);
  if (found == m_CharaData.end()) {
    NextRow();
    return;
  }
  auto image = ImageOf(found->second);
  if (auto fade = image ? image->GetComponent<cCharaFade>() : engine::Ref<cCharaFade>()) {
    // Puts the expression back to normal as the character leaves, so the next appearance does not
    // start with the old one.
    SetCharaFace(row[1], eCharaFacialType::Normal);
    fade->SetpfNow(1);
    fade->FadeColor = engine::Color{1, 1, 1, 1};
    fade->Set_fTime(m_SkipOn ? 0 : ToFloat(row[2]));
    fade->SetpEndFlag(true);
    fade->FadeIn();  // alpha 1 to 0, then hidden
  }
  NextRow();
}

// Returns false when there is no fade to run, so that a caller can tell that nothing was started.
// Colour parts are bytes scaled to 0 to 1: 255 becomes 1, 51 becomes 0.2.
bool cStoryScript::StartScreenFade(bool fadeIn, float time, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  auto fade = m_FadeObj ? m_FadeObj->GetComponent<cFade>() : engine::Ref<cFade>();
  if (!fade) return false;
  fade->SetFadeColor({r / 255.0f, g / 255.0f, b / 255.0f, 1});
  fade->Set_fTime(time);
  if (fadeIn) {
    // Handlers left from an earlier fade are dropped before the new one starts, so they do not run
    // when it completes.
    fade->ClearFadeInCompleteEvent();
    fade->FadeIn();
  } else {
    fade->ClearFadeOutCompleteEvent();
    fade->FadeOut();
  }
  return true;
}
