// The header of a talk script: story characters and backgrounds loaded from content packages,
// the title, the variables; the set-up wait; the expression of a story character.
#include "app/frame/Debug.h"
#include "app/frame/cExtensions.h"
#include "app/frame/cSystem.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cDatabaseManager.h"
#include "app/storage/cObjectPoolManager.h"
#include "app/story/cStoryScript.h"
#include "engine/core/Template.h"
#include "engine/fsm/StateMachine.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using Library::Common::qbzDefine;


// Loads one template from a content package and copies it under its own object (the holder), as
// name + "(Clone)" with its local placement reset; then calls back once. A failed load calls back
// too, with nothing copied, so that the talk does not wait for ever.
class cStoryTemplateLoad : public cBehaviourEx {
  ZEFRA_OBJECT(cStoryTemplateLoad)
 public:
  std::string m_Package;
  std::string m_Asset;
  std::function<void(bool loaded)> m_OnLoaded;
  bool m_Requested = false;
  bool m_Done = false;

  void Request() {
    if (m_Requested) return;
    m_Requested = true;
    if (cStoryScript::s_LoadTemplate) {
      Finish(cStoryScript::s_LoadTemplate(m_Package, m_Asset));
      return;
    }
    if (!cSystem::ContentPackageMgr) {
      Finish(nullptr);
      return;
    }
    cContentPackageManager::tagRequestConfig config;
    if (cSystem::DatabaseMgr)
      if (auto entry = cSystem::DatabaseMgr->GetContentPackageInfo(m_Package))
        config = cContentPackageManager::tagRequestConfig::Create(entry->Hash.ToHash(), entry->CRC);
    config.SetInterrupt(cContentPackageManager::eInterruptMode::NextConnect);
    cSystem::ContentPackageMgr->RequestLoad<engine::Template>(engine::Ref<cBehaviourEx>(this), m_Package, m_Asset,
                                                              config);
  }

  bool Notify(engine::Ref<cBehaviourEx> subject) override {
    if (!m_Done && subject) {
      for (const auto& message : subject->SubjectData().m_pData) {
        if (message.Command == qbzDefine::eSendType::GetContentPackage) {
          if (const auto* asset = message.Get<std::shared_ptr<engine::Asset>>(0)) {
            Finish(std::dynamic_pointer_cast<engine::Template>(*asset));
            break;
          }
        } else if (message.Command == qbzDefine::eSendType::ConnectError ||
                   message.Command == qbzDefine::eSendType::ConnectSystemError ||
                   message.Command == qbzDefine::eSendType::ConnectTimeOut) {
          Finish(nullptr);
          break;
        }
      }
    }
    return cBehaviourEx::Notify(subject);
  }

 private:
  void Finish(const std::shared_ptr<engine::Template>& templ) {
    if (m_Done) return;
    m_Done = true;
    bool loaded = false;
    if (templ) {
      if (auto copy = engine::SceneObject::Instantiate(*templ, &transform())) {
        copy->transform().SetLocalPosition({0, 0, 0});
        copy->transform().SetLocalRotation(engine::Quaternion::Identity());
        copy->transform().SetLocalScale({1, 1, 1});
        loaded = true;
      }
    }
    if (!loaded) Debug::LogError("story: the template \"" + m_Asset + "\" of package \"" + m_Package + "\" did not load", this);
    auto callback = std::move(m_OnLoaded);
    m_OnLoaded = nullptr;
    if (callback) callback(loaded);
  }
};

ZEFRA_TYPE(cStoryTemplateLoad, cBehaviourEx) {}

std::string cStoryScript::CharaAssetPath(const std::string& name) { return "Story/Chara/" + name + "/" + name; }
std::string cStoryScript::BackgroundAssetPath(const std::string& name) { return "Story/BG/" + name + "/" + name; }

void cStoryScript::BindFromPackage(const engine::Ref<engine::SceneObject>& holder, const std::string& package,
                                   const std::string& asset, std::function<void(bool)> onLoaded) {
  auto loader = holder->AddComponent<cStoryTemplateLoad>();
  loader->m_Package = package;
  loader->m_Asset = asset;
  loader->m_OnLoaded = std::move(onLoaded);
  loader->Request();
}

// ---- Set-up -------------------------------------------------------------------------------------

void cStoryScript::OnStoryInit() {
  std::shared_ptr<cObjectPoolManager::ObjectArray> data;
  if (cSystem::ObjPoolMgr)
    if (auto entry = cSystem::ObjPoolMgr->GetObjectPoolData(m_StoryScriptFileName)) data = entry->Data();
  std::shared_ptr<ScriptTable> table;
  if (data && !data->empty())
    if (const auto* stored = std::any_cast<std::shared_ptr<ScriptTable>>(&(*data)[0])) table = *stored;

  m_LoadCount = 0;
  m_ScriptCount = 0;
  m_ScriptData = table ? *table : ScriptTable{};
  ClearBackLog();
  ShowNextIcon(false);

  if (!table) {
    Debug::LogWarning("CSVデータの読み込みに失敗しました。 txt:loadName", this);
    m_TalkFailed = true;  // the row phase ends the talk at once
  } else {
    bool ended = false;
    while (!m_TalkFailed) {
      auto found = m_ScriptData.find(m_ScriptCount);
      if (found == m_ScriptData.end()) break;
      const std::int32_t number = m_ScriptCount++;
      const ScriptRow& row = found->second;
      const std::string& key = row[0];
      if (key == kHeaderEnd) {
        ended = true;
        break;
      }
      if (key == "キャラ設定") {
        if (!RowTooShort(row, 7, number)) DeclareChara(row);
      } else if (key == "背景設定") {
        if (!RowTooShort(row, 6, number)) DeclareBackground(row);
      } else if (key == "タイトル設定") {
        if (!RowTooShort(row, 2, number)) DeclareTitle(row);
      } else if (key == "変数設定") {
        if (!RowTooShort(row, 3, number)) DeclareVariable(row);
      }
    }
    if (!ended && !m_TalkFailed) {
      ReportScriptError("the header has no \"" + std::string(kHeaderEnd) + "\"", m_ScriptCount - 1);
    }
  }
  m_Action = [this] { return Action_SyncScriptSet(); };
}

bool cStoryScript::Action_SyncScriptSet() {
  if (m_LoadCount != 0) return false;
  TransitionFSM("TRANSITION");
  return true;
}

void cStoryScript::DeclareChara(const ScriptRow& row) {
  ++m_LoadCount;
  const std::string key = row[1], name = row[2];
  auto holder = engine::SceneObject::Create("Chara" + name);
  holder->AddComponent<engine::RectTransform>()->SetSizeDelta({720, 1280});
  CharaData chara;
  chara.go = holder;
  chara.caption = row[3];
  chara.siblingIndex = holder->transform().SiblingIndex();
  const float x = cStoryScript::ToFloat(row[4]), y = cStoryScript::ToFloat(row[5]);
  const bool visible = row[6] == "表示";
  engine::Ref<cStoryScript> self(this);
  BindFromPackage(holder, "story/chara/" + name, CharaAssetPath(name), [self, holder, chara, key, name, x, y, visible](bool) mutable {
    if (!self || !holder) return;
    if (auto* parent = self->transform().Find("Canvas/Chara")) holder->transform().SetParent(parent, false);
    if (auto* instance = holder->transform().Find(name + "(Clone)")) {
      instance->sceneObject().name = name;
      float height = 0;
      if (auto rect = instance->sceneObject().GetComponent<engine::RectTransform>()) height = rect->GetRect().height;
      engine::Vector3 p = instance->LocalPosition();
      p.y = height * 0.5f - 640;
      instance->SetLocalPosition(p);
    }
    chara.name = name;
    holder->transform().SetLocalPosition({x, y, 0});
    chara.offset = {x, y};
    for (auto& machine : holder->GetComponentsInChildren<engine::StateMachine>(true)) {
      for (std::size_t i = 0; i < kCharaBehaviourLabels.size(); ++i)
        if (machine->fsmName == kCharaBehaviourLabels[i]) chara.charaBehaviourFSM[i] = machine;
    }
    holder->SetActive(visible);
    self->AttachCharaFade(chara);
    self->m_CharaData[key] = chara;
    --self->m_LoadCount;
  });
}

void cStoryScript::DeclareBackground(const ScriptRow& row) {
  ++m_LoadCount;
  const std::string key = row[1], name = row[2];
  auto holder = engine::SceneObject::Create("BG" + name);
  auto rect = holder->AddComponent<engine::RectTransform>();
  if (auto* canvas = transform().Find("Canvas"))
    if (auto canvasRect = canvas->sceneObject().GetComponent<engine::RectTransform>())
      rect->SetSizeDelta({canvasRect->GetRect().width, canvasRect->GetRect().height});
  BackGroundData bg;
  bg.go = holder;
  const float x = cStoryScript::ToFloat(row[3]), y = cStoryScript::ToFloat(row[4]);
  const bool visible = row[5] == "表示";
  engine::Ref<cStoryScript> self(this);
  BindFromPackage(holder, "story/bg/" + name, BackgroundAssetPath(name), [self, holder, bg, key, name, x, y, visible](bool) mutable {
    if (!self || !holder) return;
    if (auto* parent = self->transform().Find("Canvas/BG")) holder->transform().SetParent(parent, false);
    if (auto* instance = holder->transform().Find(name + "(Clone)")) instance->sceneObject().name = name;
    bg.name = name;
    holder->transform().SetLocalPosition({x, y, 0});
    holder->SetActive(visible);
    self->m_BGData[key] = bg;
    --self->m_LoadCount;
  });
}

void cStoryScript::DeclareTitle(const ScriptRow& row) {
  auto* text = ChildText(m_TitleText, "Text");
  if (!text) return;
  text->material = nullptr;
  text->SetText(row[1]);
  cExtensions::SafeSetActivate(m_TitleText, true);
}

void cStoryScript::DeclareVariable(const ScriptRow& row) {
  if (!m_ScriptVariable.contains(row[1])) m_ScriptVariable[row[1]] = cStoryScript::ToInt(row[2]);
}

void cStoryScript::SetCharaFace(const std::string& chara_name, eCharaFacialType face_type) {
  auto found = m_CharaData.find(chara_name);
  if (found == m_CharaData.end()) return;
  const int face = static_cast<int>(face_type);
  if (auto& facial = found->second.charaBehaviourFSM[static_cast<std::size_t>(eCharaBehaviourType::Facial)]) {
    if (auto* variable = facial->FindVariable("FacialType");
        variable && variable->Kind() == engine::FsmVariableKind::Int && variable->GetInt() != face) {
      variable->Set(engine::Value(face));
      facial->SendEvent("TRANSITION");
    }
  }
  if (auto& blink = found->second.charaBehaviourFSM[static_cast<std::size_t>(eCharaBehaviourType::Blink)])
    blink->SendEvent(face_type == eCharaFacialType::Normal ? "BLINK" : "NORMAL");
}
