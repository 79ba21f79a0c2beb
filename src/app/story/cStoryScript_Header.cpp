// The header of a talk script: story characters and backgrounds loaded from content packages,
// the title, the variables; the set-up wait; the expression of a story character.
#include "app/frame/Debug.h"
#include "app/frame/cExtensions.h"
#include "app/frame/cSystem.h"
#include "app/storage/cContentPackageManager.h"
#include "app/storage/cDatabaseManager.h"
#include "app/storage/cObjectPoolManager.h"
#include "app/storage/cTemplateFactory.h"
#include "app/story/cStoryScript.h"
#include "app/ui/cAutoBind.h"
#include "engine/core/Asset.h"
#include "engine/core/Template.h"
#include "engine/fsm/StateMachine.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using Library::Common::qbzDefine;

// Folder and template share the name: "a01" gives "Story/Chara/a01/a01". The script check builds
// its paths with the same function.
std::string cStoryScript::CharaAssetPath(const std::string& name) { return "Story/Chara/" + name + "/" + name; }
std::string cStoryScript::BackgroundAssetPath(const std::string& name) { return "Story/BG/" + name + "/" + name; }

// The model binder loads the template out of its package and copies it under the holder with its
// placement reset; its load-finished callback goes on with the declaration. A package that the
// catalogue lacks (the built-in content, whose catalogue is empty) would never report back, so the
// template then comes from the built-in resources at the same path, or not at all: the talk goes on
// either way.
void cStoryScript::BindFromPackage(const engine::Ref<engine::SceneObject>& holder, const std::string& package,
                                   const std::string& asset, std::function<void(bool)> onLoaded) {
  // Without a database manager the package counts as not catalogued and the built-in path is
  // taken.
  const bool catalogued = cSystem::DatabaseMgr && cSystem::DatabaseMgr->GetContentPackageInfo(package);
  // s_LoadTemplate, when set, wins even over a catalogued package.
  if (s_LoadTemplate || !catalogued) {
    std::shared_ptr<engine::Template> templ;
    if (s_LoadTemplate)
      templ = s_LoadTemplate(package, asset);
    else if (engine::Resources::Exists(asset))
      templ = engine::Resources::Load<engine::Template>(asset);
    engine::Ref<engine::SceneObject> copy;
    if (templ)
      copy = cSystem::TemplateFty ? cSystem::TemplateFty->Create(templ) : engine::SceneObject::Instantiate(*templ);
    if (copy)
      cExtensions::SafeSetParent(copy, holder);
    else
      Debug::LogError("story: the template \"" + asset + "\" of package \"" + package + "\" did not load", this);
    // On this path the callback runs before BindFromPackage returns, and it runs after a failed
    // load too, with false. Callers must have everything ready before the call.
    if (onLoaded) onLoaded(static_cast<bool>(copy));
    return;
  }
  auto binder = holder->AddComponent<cModelAutoBind>();
  binder->SetContentPackageName(package);
  binder->SetAssetName(asset);
  binder->IsResetTransform = true;
  binder->SetInterruptLoad(true);
  engine::Ref<cModelAutoBind> self(binder);
  // The result is true only if the binder still exists and holds a model.
  binder->SetOnLoadFinished([self, onLoaded] {
    if (onLoaded) onLoaded(self && self->m_ModelIns);
  });
}

// ---- Set-up -------------------------------------------------------------------------------------

void cStoryScript::OnStoryInit() {
  // The parsed script is expected in the object pool under the script's file name, as the first
  // element of the array. The pointer form of any_cast gives null for another type instead of
  // throwing, so a missing manager, entry or table all end in the same empty table.
  std::shared_ptr<cObjectPoolManager::ObjectArray> data;
  if (cSystem::ObjPoolMgr)
    if (auto entry = cSystem::ObjPoolMgr->GetObjectPoolData(m_StoryScriptFileName)) data = entry->Data();
  std::shared_ptr<ScriptTable> table;
  if (data && !data->empty())
    if (const auto* stored = std::any_cast<std::shared_ptr<ScriptTable>>(&(*data)[0])) table = *stored;

  m_LoadCount = 0;
  m_ScriptCount = 0;
  // The player works on its own copy of the rows, not on the pooled table.
  m_ScriptData = table ? *table : ScriptTable{};
  ClearBackLog();
  ShowNextIcon(false);

  if (!table) {
    Debug::LogWarning("CSVデータの読み込みに失敗しました。 txt:loadName", this);
    m_TalkFailed = true;  // the row phase ends the talk at once
  } else {
    bool ended = false;
    // Besides the end mark and the end of the rows, m_TalkFailed stops the loop, so a failure
    // raised while a row is handled keeps later rows from being declared.
    while (!m_TalkFailed) {
      auto found = m_ScriptData.find(m_ScriptCount);
      if (found == m_ScriptData.end()) break;
      // The counter moves on before the row is handled, so number keeps the row's own index for
      // messages. After the end mark the counter already stands on the first body row.
      const std::int32_t number = m_ScriptCount++;
      const ScriptRow& row = found->second;
      const std::string& key = row[0];
      if (key == kHeaderEnd) {
        ended = true;
        break;
      }
      // A character or background row with too few fields is passed over and loads nothing; a
      // warning names the script and line, so that a writer finds it.
      if (key == "キャラ設定" || key == "背景設定") {
        // The wanted count also tells the two keywords apart below: 7 is a character, 6 a
        // background.
        const std::size_t wanted = key == "キャラ設定" ? 7 : 6;
        if (row.size() < wanted) {
          std::string where = "story " + m_StoryScriptFileName;
          if (auto line = m_ScriptLines.find(number); line != m_ScriptLines.end())
            where += " line " + std::to_string(line->second);
          Debug::LogWarning(where + ": \"" + key + "\" needs " + std::to_string(wanted) + " fields, the row has " +
                                std::to_string(row.size()) + "; passed over",
                            this);
        } else if (wanted == 7) {
          DeclareChara(row);
        } else {
          DeclareBackground(row);
        }
      } else if (key == "タイトル設定") {
        if (!RowTooShort(row, 2, number)) DeclareTitle(row);
      } else if (key == "変数設定") {
        if (!RowTooShort(row, 3, number)) DeclareVariable(row);
      }
    }
    // The counter is one past the last row read. With rows 0 to 4 and no end mark it stands at 5,
    // and row 4 is reported.
    if (!ended && !m_TalkFailed) {
      ReportScriptError("the header has no \"" + std::string(kHeaderEnd) + "\"", m_ScriptCount - 1);
    }
  }
  // Set after a failure as well, so a failed talk leaves the set-up phase by the same way.
  m_Action = [this] { return Action_SyncScriptSet(); };
}

// Holds the set-up phase until the count of pending loads is back to 0. Each declared character or
// background adds one and its callback takes one off; a script that declares neither passes at the
// first call.
bool cStoryScript::Action_SyncScriptSet() {
  if (m_LoadCount != 0) return false;
  TransitionFSM("TRANSITION");
  return true;
}

// Needs the seven fields that OnStoryInit has checked: keyword, key, template name, caption, x, y
// and "表示" for visible. Other text in the last field leaves the character hidden.
void cStoryScript::DeclareChara(const ScriptRow& row) {
  // Raised before the load is requested, because the callback that lowers it may run within
  // BindFromPackage.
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
  // The callback ignores whether the load worked. A character without a picture is still
  // registered and still lowers the count, so the talk does not hang on it.
  BindFromPackage(holder, "story/chara/" + name, CharaAssetPath(name),
                  [self, holder, chara, key, name, x, y, visible](bool) mutable {
                    // The load may finish after the player or the holder is gone, and then there
                    // is nothing left to fill in.
                    if (!self || !holder) return;
                    if (auto* parent = self->transform().Find("Canvas/Chara"))
                      holder->transform().SetParent(parent, false);
                    if (auto* instance = holder->transform().Find(name + "(Clone)")) {
                      // The "(Clone)" ending is removed so that ImageOf can later find the picture
                      // by the plain name.
                      instance->sceneObject().name = name;
                      float height = 0;
                      if (auto rect = instance->sceneObject().GetComponent<engine::RectTransform>())
                        height = rect->GetRect().height;
                      engine::Vector3 p = instance->LocalPosition();
                      // 640 is half the holder's height of 1280, so a picture with a centred pivot
                      // stands on the holder's lower edge. A height of 1000 gives y = -140, which
                      // spans -640 to 360.
                      p.y = height * 0.5f - 640;
                      instance->SetLocalPosition(p);
                    }
                    chara.name = name;
                    holder->transform().SetLocalPosition({x, y, 0});
                    chara.offset = {x, y};
                    // Sorts the state machines by their label into the slots that SetCharaFace
                    // uses; inactive children are searched too. A behaviour without a matching
                    // machine keeps an empty slot.
                    for (auto& machine : holder->GetComponentsInChildren<engine::StateMachine>(true)) {
                      for (const auto& [type, label] : Library::Common::EnumLabels<eCharaBehaviourType>::table)
                        if (machine->fsmName == label)
                          chara.charaBehaviourFSM[static_cast<std::size_t>(type)] = machine;
                    }
                    holder->SetActive(visible);
                    self->AttachCharaFade(chara);
                    // This stores a copy, so all fields of chara must be filled in by now. A
                    // second declaration with the same key replaces the first.
                    self->m_CharaData[key] = chara;
                    // Comes last, so that the count reaches 0 only when the character is
                    // registered.
                    --self->m_LoadCount;
                  });
}

// Follows the same pattern as DeclareChara, with six fields: there is no caption, and x, y and the
// visibility move up by one. No fade is attached.
void cStoryScript::DeclareBackground(const ScriptRow& row) {
  ++m_LoadCount;
  const std::string key = row[1], name = row[2];
  auto holder = engine::SceneObject::Create("BG" + name);
  auto rect = holder->AddComponent<engine::RectTransform>();
  // The holder takes the size of the canvas if there is one; otherwise it keeps the size it was
  // created with.
  if (auto* canvas = transform().Find("Canvas"))
    if (auto canvasRect = canvas->sceneObject().GetComponent<engine::RectTransform>())
      rect->SetSizeDelta({canvasRect->GetRect().width, canvasRect->GetRect().height});
  BackGroundData bg;
  bg.go = holder;
  const float x = cStoryScript::ToFloat(row[3]), y = cStoryScript::ToFloat(row[4]);
  const bool visible = row[5] == "表示";
  engine::Ref<cStoryScript> self(this);
  BindFromPackage(holder, "story/bg/" + name, BackgroundAssetPath(name),
                  [self, holder, bg, key, name, x, y, visible](bool) mutable {
                    if (!self || !holder) return;
                    if (auto* parent = self->transform().Find("Canvas/BG"))
                      holder->transform().SetParent(parent, false);
                    if (auto* instance = holder->transform().Find(name + "(Clone)"))
                      instance->sceneObject().name = name;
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
  // A variable that already has a value keeps it: if it holds 3 and the row says 0, it stays 3.
  if (!m_ScriptVariable.contains(row[1])) m_ScriptVariable[row[1]] = cStoryScript::ToInt(row[2]);
}

void cStoryScript::SetCharaFace(const std::string& chara_name, eCharaFacialType face_type) {
  auto found = m_CharaData.find(chara_name);
  if (found == m_CharaData.end()) return;
  const int face = static_cast<int>(face_type);
  if (auto& facial = found->second.charaBehaviourFSM[static_cast<std::size_t>(eCharaBehaviourType::Facial)]) {
    // The event is sent only when the number really changes, so repeating an expression does not
    // restart it. The variable is set first, so that the machine finds the new value when the
    // event arrives.
    if (auto* variable = facial->FindVariable("FacialType");
        variable && variable->Kind() == engine::FsmVariableKind::Int && variable->GetInt() != face) {
      variable->Set(engine::Value(face));
      facial->SendEvent("TRANSITION");
    }
  }
  // Sent on each call, even if the expression stays the same. Only the normal face blinks; the
  // others get "NORMAL".
  if (auto& blink = found->second.charaBehaviourFSM[static_cast<std::size_t>(eCharaBehaviourType::Blink)])
    blink->SendEvent(face_type == eCharaFacialType::Normal ? "BLINK" : "NORMAL");
}
