// Staging commands of the scenario player: screen fades, story characters and backgrounds (show,
// hide, tint, turn, move over time, bring to front) and the per-physics-step movement.
#include "app/frame/cExtensions.h"
#include "app/story/cStoryScript.h"
#include "engine/core/Time.h"
#include "engine/fsm/StateMachine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"

namespace {

// A field read as a byte 0..255; 0 for anything else.
std::uint8_t ToByte(std::string_view text) {
  const std::int32_t value = cStoryScript::ToInt(text);
  return value >= 0 && value <= 255 ? static_cast<std::uint8_t>(value) : 0;
}

// The tint step of "色変更": truncated to an integer, its low eight bits, over 255.
float TintComponent(float value) {
  // Values outside 0 to 255 wrap instead of being clamped: 300 keeps 44 and gives about 0.17, -1
  // keeps 255 and gives 1. The fraction is dropped first, so 128.9 counts as 128.
  const auto whole = static_cast<std::int64_t>(value);
  return static_cast<float>(static_cast<std::uint8_t>(whole & 0xFF)) / 255.0f;
}

engine::Ref<engine::SceneObject> Child(const engine::Ref<engine::SceneObject>& holder, const std::string& path) {
  // A missing holder or path gives an empty reference, so callers can look up optional parts and
  // test only the result.
  if (!holder) return {};
  auto* found = holder->transform().Find(path);
  return found ? engine::Ref<engine::SceneObject>(&found->sceneObject()) : engine::Ref<engine::SceneObject>();
}

}  // namespace

// ---- Screen fades -------------------------------------------------------------------------------

void cStoryScript::SetFadeIn(float fade_time, std::uint8_t color_r, std::uint8_t color_g, std::uint8_t color_b) {
  // If no fade was started there is nothing to wait for, and the next row runs at once. Otherwise
  // the state machine gets the fade's length before the transition into the wait, so that the wait
  // has its duration from the start.
  if (!StartScreenFade(true, fade_time, color_r, color_g, color_b)) {
    NextRow();
    return;
  }
  SetValueFSM("wait_time", fade_time);
  TransitionFSM("SWITCH_3");
}

void cStoryScript::SetFadeOut(float fade_time, std::uint8_t color_r, std::uint8_t color_g, std::uint8_t color_b) {
  if (!StartScreenFade(false, fade_time, color_r, color_g, color_b)) {
    NextRow();
    return;
  }
  SetValueFSM("wait_time", fade_time);
  TransitionFSM("SWITCH_3");
}

void cStoryScript::Cmd_FadeIn(const ScriptRow& row) {
  // Skipping shortens the fade to zero instead of leaving it out, so the screen still goes through
  // the same change.
  const float t = m_SkipOn ? 0 : cStoryScript::ToFloat(row[1]);
  // The colour counts only when all three components are present; a shorter row fades with black.
  if (row.size() >= 5)
    SetFadeIn(t, ToByte(row[2]), ToByte(row[3]), ToByte(row[4]));
  else
    SetFadeIn(t, 0, 0, 0);
}

void cStoryScript::Cmd_FadeOut(const ScriptRow& row) {
  const float t = m_SkipOn ? 0 : cStoryScript::ToFloat(row[1]);
  if (row.size() >= 5)
    SetFadeOut(t, ToByte(row[2]), ToByte(row[3]), ToByte(row[4]));
  else
    SetFadeOut(t, 0, 0, 0);
}

// ---- Characters ---------------------------------------------------------------------------------

void cStoryScript::Cmd_Move(const ScriptRow& row) {
  // The offsets in the row are relative to where the character is headed. This method only records
  // the movement; OnPhysicsStep carries it out. An unknown character or one without an object is
  // passed over.
  auto found = m_CharaData.find(row[1]);
  if (found == m_CharaData.end() || !found->second.go) {
    NextRow();
    return;
  }
  CharaData& chara = found->second;
  const engine::Vector3 local = chara.go->transform().LocalPosition();
  const engine::Vector2 cur{local.x, local.y};
  float dx = cStoryScript::ToFloat(row[2]), dy = cStoryScript::ToFloat(row[3]);
  float duration = cStoryScript::ToFloat(row[4]);
  // A move that is still running is extended, not cut short: its remaining way is added to the new
  // offset. Started at x 0 towards 100 and now at 40, a further move of 50 gives dx = 50 + 60 =
  // 110 and a target of 150, the same as running both moves one after the other.
  if (chara.state == static_cast<std::int32_t>(eStateType::Move)) {
    dx += chara.terget.x - cur.x;
    dy += chara.terget.y - cur.y;
  }
  // With a duration of 0 the next physics step puts the character straight on the target.
  if (m_SkipOn) duration = 0;
  chara.terget = {cur.x + dx, cur.y + dy};
  chara.nowPos = cur;
  chara.tergetChangeTime = duration;
  chara.tergetDurationTime = 0;
  chara.state = static_cast<std::int32_t>(eStateType::Move);
  // With the wait marker in the sixth field the script pauses for the length of the move. Without
  // it the next row runs while the character is still moving. Skipping ignores the marker.
  if (row.size() >= 6 && !m_SkipOn && row[5] == "待機") {
    SetValueFSM("wait_time", duration);
    TransitionFSM("SWITCH_3");
    return;
  }
  NextRow();
}

void cStoryScript::Cmd_MoveFinish(const ScriptRow&) {
  // Every character still moving lands on its target at once; those at rest are left where they
  // are.
  for (auto& [key, chara] : m_CharaData) {
    if (chara.state != static_cast<std::int32_t>(eStateType::Move)) continue;
    if (chara.go) chara.go->transform().SetLocalPosition({chara.terget.x, chara.terget.y, 0});
    chara.state = static_cast<std::int32_t>(eStateType::None);
  }
  NextRow();
}

void cStoryScript::Cmd_InitialPosition(const ScriptRow& row) {
  auto found = m_CharaData.find(row[1]);
  if (found == m_CharaData.end() || !found->second.go) {
    NextRow();
    return;
  }
  CharaData& chara = found->second;
  // Without a duration, or while skipping, the character is set on its offset directly and no
  // movement is recorded.
  if (row.size() < 3 || m_SkipOn) {
    chara.go->transform().SetLocalPosition({chara.offset.x, chara.offset.y, 0});
    NextRow();
    return;
  }
  const engine::Vector3 local = chara.go->transform().LocalPosition();
  // The target is the fixed offset, so unlike Cmd_Move nothing of a running move is added. The new
  // movement starts from wherever the character is now.
  chara.terget = chara.offset;
  chara.nowPos = {local.x, local.y};
  chara.tergetChangeTime = cStoryScript::ToFloat(row[2]);
  chara.tergetDurationTime = 0;
  chara.state = static_cast<std::int32_t>(eStateType::Move);
  if (row.size() >= 4 && row[3] == "待機") {
    SetValueFSM("wait_time", chara.tergetChangeTime);
    TransitionFSM("SWITCH_3");
    return;
  }
  NextRow();
}

// Moves each character in the Move state one fixed step along a straight line. It goes over a copy
// of the keys and looks each one up again, so an entry that has vanished meanwhile is skipped. The
// work is done on a copy of the data, which counts only once it is written back at the end of the
// pass.
void cStoryScript::OnPhysicsStep() {
  const float dt = engine::Time::FixedDeltaTime();
  std::vector<std::string> keys;
  for (const auto& entry : m_CharaData) keys.push_back(entry.first);
  for (const auto& key : keys) {
    auto found = m_CharaData.find(key);
    if (found == m_CharaData.end()) continue;
    CharaData chara = found->second;
    if (chara.state != static_cast<std::int32_t>(eStateType::Move)) continue;
    const float t = chara.tergetDurationTime + dt;
    // Reaching the time sets the exact target and ends the move. This also catches a duration of
    // 0, so the division below always has a positive divisor.
    if (t >= chara.tergetChangeTime) {
      if (chara.go) chara.go->transform().SetLocalPosition({chara.terget.x, chara.terget.y, 0});
      chara.state = static_cast<std::int32_t>(eStateType::None);
    } else {
      // The position is worked out from the start point and the total elapsed time, so rounding
      // errors do not add up over the steps. From 0 to 100 in 2 seconds, 0.5 seconds in gives 0.25
      // and x = 25.
      const float amount = std::clamp(t / chara.tergetChangeTime, 0.0f, 1.0f);
      const engine::Vector2 p{chara.nowPos.x + (chara.terget.x - chara.nowPos.x) * amount,
                              chara.nowPos.y + (chara.terget.y - chara.nowPos.y) * amount};
      if (chara.go) chara.go->transform().SetLocalPosition({p.x, p.y, 0});
      chara.tergetDurationTime = t;
    }
    m_CharaData[key] = chara;
  }
}

void cStoryScript::Cmd_Rotate(const ScriptRow& row) {
  if (auto found = m_CharaData.find(row[1]); found != m_CharaData.end())
    cExtensions::SetLocalAngleY(found->second.go, cStoryScript::ToFloat(row[2]));
  NextRow();
}

void cStoryScript::Cmd_Show(const ScriptRow& row) {
  // Characters are looked up before backgrounds, so a key present in both means the character.
  if (auto found = m_CharaData.find(row[1]); found != m_CharaData.end()) {
    if (row.size() >= 3)
      if (auto facial = FacialOfLabel(row[2])) SetCharaFace(row[1], *facial);
    const CharaData& chara = found->second;
    cExtensions::SafeSetActivate(chara.go, true);
    // The picture is a child named like the character. It is activated as well as its holder, and
    // its tint goes back to white, which undoes an earlier Cmd_Color on that picture.
    auto image = Child(chara.go, chara.name);
    cExtensions::SafeSetActivate(image, true);
    if (image)
      if (auto graphic = image->GetComponent<engine::Image>()) graphic->SetColor(engine::Color::White());
  } else if (auto bg = m_BGData.find(row[1]); bg != m_BGData.end()) {
    cExtensions::SafeSetActivate(bg->second.go, true);
  }
  NextRow();
}

void cStoryScript::Cmd_Hide(const ScriptRow& row) {
  if (auto found = m_CharaData.find(row[1]); found != m_CharaData.end()) {
    // The face returns to normal while hiding, so a later Cmd_Show without a face label does not
    // bring back the old expression.
    SetCharaFace(row[1], eCharaFacialType::Normal);
    cExtensions::SafeSetActivate(found->second.go, false);
  } else if (auto bg = m_BGData.find(row[1]); bg != m_BGData.end()) {
    cExtensions::SafeSetActivate(bg->second.go, false);
  }
  NextRow();
}

void cStoryScript::Cmd_Front(const ScriptRow& row) {
  // The last sibling is drawn over the others. Only characters are moved; a background key leaves
  // the order as it is.
  if (auto found = m_CharaData.find(row[1]); found != m_CharaData.end() && found->second.go)
    found->second.go->transform().SetAsLastSibling();
  NextRow();
}

void cStoryScript::Cmd_Color(const ScriptRow& row) {
  const float r = cStoryScript::ToFloat(row[2]), g = cStoryScript::ToFloat(row[3]), b = cStoryScript::ToFloat(row[4]),
              a = cStoryScript::ToFloat(row[5]);
  if (auto found = m_CharaData.find(row[1]); found != m_CharaData.end()) {
    CharaData& chara = found->second;
    // The values are stored as read from the row, while the picture gets them through
    // TintComponent.
    chara.colorRGBA = {r, g, b, a};
    auto image = Child(chara.go, chara.name);
    if (image)
      if (auto graphic = image->GetComponent<engine::Image>())
        graphic->SetColor({TintComponent(r), TintComponent(g), TintComponent(b), TintComponent(a)});
    // The eyelids and expressions are separate pictures above the body and need the same tint, or
    // they would stand out from it. Those a character lacks are skipped.
    static const std::array<std::string_view, 8> overlays{"/Blink/Half",     "/Blink/Close",  "/Facial/Smile",
                                                          "/Facial/Trouble", "/Facial/Angry", "/Facial/Sign",
                                                          "/Facial/Panic",   "/Facial/Shy"};
    for (auto path : overlays) {
      auto overlay = Child(chara.go, chara.name + std::string(path));
      auto graphic = overlay ? overlay->GetComponent<engine::Image>() : engine::Ref<engine::Image>();
      if (!graphic) continue;
      engine::Color colour = graphic->GetColor();
      colour.r = TintComponent(r);
      colour.g = TintComponent(g);
      colour.b = TintComponent(b);
      // At an alpha of 255 each overlay keeps its own, so one that is transparent does not become
      // visible through tinting. Any other value replaces it and is clamped, not wrapped: 128
      // gives about 0.5 and 300 gives 1.
      if (a != 255) colour.a = std::clamp(a, 0.0f, 255.0f) / 255.0f;
      graphic->SetColor(colour);
    }
  } else if (auto bg = m_BGData.find(row[1]); bg != m_BGData.end()) {
    // For backgrounds the alpha is clamped before it is stored and applied, so 300 counts as 255
    // and does not wrap to 44 as it would for a character's picture.
    const float alpha = std::clamp(a, 0.0f, 255.0f);
    bg->second.colorRGBA = {r, g, b, alpha};
    auto image = Child(bg->second.go, bg->second.name);
    if (image)
      if (auto raw = image->GetComponent<engine::RawImage>())
        raw->SetColor({TintComponent(r), TintComponent(g), TintComponent(b), TintComponent(alpha)});
  }
  NextRow();
}

void cStoryScript::Cmd_NoBlink(const ScriptRow& row) {
  if (auto found = m_CharaData.find(row[1]); found != m_CharaData.end()) {
    // The slot may be empty, in which case the character is left alone and the script simply goes
    // on.
    if (auto& blink = found->second.charaBehaviourFSM[static_cast<std::size_t>(eCharaBehaviourType::Blink)])
      blink->SendEvent("NORMAL");
  }
  NextRow();
}
