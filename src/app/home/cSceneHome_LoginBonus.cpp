// The home's second login-bonus flow, driven step by step by the scene's state machine: ask the
// server for the current bonus, receive it, and the box-selection popup in which the user picks one
// of several boxes while a count-down runs.
//
// The two requests are polled steps: a step sends its request on its first call while
// m_FsmInvokeInit is set, then waits a frame at a time until the reply handling has left the reply
// it expects in m_ConnectInfo. A reply that carries no record (the call switched off, or a body
// without the bonus fields) counts as "no bonus", so the flow always goes on.
#include <charconv>
#include <memory>

#include "app/frame/Debug.h"
#include "app/frame/SceneObjectExt.h"
#include "app/frame/cExtensions.h"
#include "app/home/HomeShared.h"
#include "app/home/cSceneHome.h"
#include "app/storage/cPreferenceManager.h"
#include "app/ui/cTweenKinds.h"
#include "engine/anim/Tween.h"
#include "engine/core/Random.h"
#include "engine/core/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"

namespace {

using Kind = cServerConnectManager::eConnectType;

// A decimal box number; nothing for any other name.
std::optional<int> BoxNumber(std::string_view name) {
  int value = 0;
  auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value);
  if (name.empty() || error != std::errc() || end != name.data() + name.size()) return std::nullopt;
  return value;
}

}  // namespace

template <class T>
const T* cSceneHome::ConnectReply() const {
  return home::ReplyOf<T>(m_ConnectInfo.Data);
}

void cSceneHome::Action_ToLogin() {
  m_NowRoutineId = PlayRoutine([this] { return Action_Login(); });
}

bool cSceneHome::Action_Login() {
  if (m_FsmInvokeInit) {
    if (cSystem::ServerMgr) cSystem::ServerMgr->Connect_GetLoginBonusInfo(engine::Ref<cBehaviourEx>(this), 0);
    m_FsmInvokeInit = false;
  }
  const auto* reply = ConnectReply<cServerConnectManager::cReceiveGetLoginBonusInfo>();
  // A finished call without a record (switched off in the server settings) means no bonus is due.
  const bool empty = !reply && m_ConnectInfo.Type == Kind::GetLoginBonusInfo && !m_ConnectInfo.IsConnect &&
                     !m_ConnectInfo.Data.has_value();
  if (!reply && !empty) return false;
  cSystem::LoginBonusID = reply ? reply->login_bonus_id : 0;
  cSystem::LoginBonusType = reply ? reply->login_bonus_type : 0;
  m_ConnectInfo.Reset();
  if (IsFirstActionRoutine(m_NowRoutineId)) return true;

  m_NowRoutineId = ROUTINE_ID_NONE;
  m_FsmInvokeInit = true;
  if (cSystem::LoginBonusID != 0) {
    cSystem::SetBehaviorLog(123001, "ログインボーナス：遷移", false);
    m_NowRoutineId = PlayRoutine([this] { return Action_LoginBonusReceive(); });
  } else {
    TransitionFSM("TRANSITION");
  }
  return true;
}

bool cSceneHome::Action_LoginBonusReceive() {
  if (m_FsmInvokeInit) {
    if (cSystem::ServerMgr)
      cSystem::ServerMgr->Connect_LoginBonusReceive(engine::Ref<cBehaviourEx>(this), 0, cSystem::LoginBonusID,
                                                    cSystem::LoginBonusType);
    m_FsmInvokeInit = false;
  }
  const bool arrived =
      ConnectReply<cServerConnectManager::cReceiveLoginBonusReceive>() != nullptr ||
      (m_ConnectInfo.Type == Kind::LoginBonusReceive && !m_ConnectInfo.IsConnect && !m_ConnectInfo.Data.has_value());
  if (!arrived) return false;
  m_ConnectInfo.Reset();
  if (IsFirstActionRoutine(m_NowRoutineId)) return true;
  m_FsmInvokeInit = true;
  m_NowRoutineId = ROUTINE_ID_NONE;
  cSystem::SetBehaviorLog(123002, "ログインボーナス受け取り_item[]", false);
  TransitionFSM("TRANSITION");
  return true;
}

void cSceneHome::OnCheckLoginBonus() {
  const auto* login =
      cSystem::PrefMgr && cSystem::PrefMgr->UserData ? cSystem::PrefMgr->UserData->Login.get() : nullptr;
  // Without a login reply there is no progress number: the bonus steps are skipped.
  const int progress = login ? login->ProgressNum : 0;
  TransitionFSM(progress < 99 || cSystem::LoginBonusID <= 0 ? "TRANSITION" : "SWITCH_1");
}

// ---- Box popup ----------------------------------------------------------------------------------

void cSceneHome::SetNewLoginPop() {
  cExtensions::SafeSetActivate(m_tfNewLoginPop, true, false);
  const int last = std::max(0, cSystem::LoginBonusRemainNum);
  for (int i = 0; i <= last; ++i) {
    if (i == 0)
      LoginButtonCreate(0);
    else
      StartRoutine(cExtensions::DelayMethod(this, static_cast<float>(i) * LOGIN_BUTTON_INTERVAL,
                                            [this, i] { LoginButtonCreate(i); }));
  }
  cSystem::BoxLoginBonusGetItems.clear();
  cSystem::LoginBonusRemainNum = 0;
  TransitionFSM("TRANSITION");
}

void cSceneHome::LoginButtonCreate(int num) {
  auto buttons = SceneObjectExt::Child(m_tfNewLoginPop, "Buttons");
  if (!m_TPL_SellectButton || !buttons) return;
  auto box = engine::SceneObject::Instantiate(*m_TPL_SellectButton, &buttons->transform());
  if (!box) return;
  box->SetActive(true);
  box->name = std::to_string(num);
  auto position = box->transform().LocalPosition();
  position.x = static_cast<float>(engine::Random::Range(-150, 150));
  box->transform().SetLocalPosition(position);
  box->transform().SetLocalScale({0.65f, 0.65f, 0.65f});
}

void cSceneHome::OnClickLoginButton(engine::Ref<engine::SceneObject> go) {
  if (!go || m_LoginButtonNum > 0) return;
  const auto number = BoxNumber(go->name);
  if (!number) {
    Debug::LogWarning("[WARNING] home: a login-bonus box without a number: " + go->name, this);
    return;
  }
  m_LoginButtonNum = *number;
  TransitionFSM("SWITCH_2");
  if (auto alpha = go->GetComponent<cTweenAlpha>()) alpha->SetEnabled(true);
  if (auto scale = go->GetComponent<cTweenScale>()) scale->SetEnabled(true);
}

void cSceneHome::OnLoginButtonSelect() {
  auto box = SceneObjectExt::Child(SceneObjectExt::Child(m_tfNewLoginPop, "Buttons"), "0");
  m_LoginButtonNum = 0;
  if (box) OnClickLoginButton(box);
}

void cSceneHome::LoginButtonDelete() {
  auto box = SceneObjectExt::Child(SceneObjectExt::Child(m_tfNewLoginPop, "Buttons"), std::to_string(m_LoginButtonNum));
  if (box) engine::Object::Destroy(box);
  m_LoginButtonNum = 0;
  TransitionFSM("TRANSITION");
}

void cSceneHome::OnCGAlphaTween() {
  engine::Tweens::ValueTo(sceneObject(),
                          engine::TweenParams{{"from", 1.0f}, {"to", 0.0f}, {"time", 0.5f}, {"onupdate", "SetAlpha"}});
}

void cSceneHome::SetAlpha(float alpha) {
  if (m_cgNewLoginPop) m_cgNewLoginPop->SetAlpha(alpha);
}

void cSceneHome::OnCountDownStart() {
  auto count = SceneObjectExt::Child(m_tfNewLoginPop, "CountBG");
  if (auto text = SceneObjectExt::Child(count, "Text"); text)
    if (auto label = text->GetComponent<engine::Text>()) label->SetText(std::to_string(m_login_count_down));
  if (m_login_count_down < 0) {
    cExtensions::SafeSetActivate(count, false, false);
    return;
  }
  --m_login_count_down;
  StartRoutine(cExtensions::DelayMethod(this, 1.0f, [this] { OnCountDownStart(); }));
}
