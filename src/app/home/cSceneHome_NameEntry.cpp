// The name entry of the tutorial: the check of the typed name (allowed Unicode blocks, length,
// emptiness, the banned-word table) and the input-error popup.
#include <algorithm>
#include <array>

#include "app/frame/Debug.h"
#include "app/home/cNgWord.h"
#include "app/home/cSceneHome.h"
#include "app/scenes/cPopup.h"
#include "app/storage/cLocalizeManager.h"
#include "app/storage/cPreferenceManager.h"
#include "base/Utf.h"
#include "engine/core/Asset.h"
#include "engine/ui/InputField.h"

ZEFRA_TYPE(cNgWord, cBehaviourEx) {}
ZEFRA_TYPE(NameInputCheck, cBehaviourEx) {}

namespace {

constexpr std::string_view kBannedMessage = "禁止語句が入力されています。\n禁止語句は入力できません。";
constexpr std::string_view kTooLongMessage = "文字数をオーバーしています。\n全角10文字以内で入力してください。";
constexpr std::string_view kEmptyMessage = "名前が入力されていません。\n全角10文字以内で入力してください。";
constexpr std::size_t kMaxLength = 10;  // UTF-16 units

// The Unicode blocks a name may use (first and last unit, inclusive).
constexpr std::array<std::pair<char16_t, char16_t>, 20> kAllowedBlocks{{
    {0x0000, 0x007F}, {0x0400, 0x04FF}, {0x2000, 0x206F}, {0x20A0, 0x20CF}, {0x2100, 0x214F},
    {0x2150, 0x218F}, {0x2190, 0x21FF}, {0x2200, 0x22FF}, {0x2460, 0x24FF}, {0x2500, 0x257F},
    {0x25A0, 0x25FF}, {0x3000, 0x303F}, {0x3040, 0x309F}, {0x30A0, 0x30FF}, {0x3200, 0x32FF},
    {0x3300, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}, {0xFF00, 0xFFEF},
}};

bool IsAllowedUnit(char16_t unit) {
  return std::any_of(kAllowedBlocks.begin(), kAllowedBlocks.end(),
                     [unit](auto block) { return unit >= block.first && unit <= block.second; });
}

}  // namespace

std::vector<std::string> cNgWord::Parse(std::string_view text) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.starts_with("# ")) continue;  // entries hold no spaces
    entries.emplace_back(line);
  }
  return entries;
}

const std::vector<std::string>& cNgWord::ngWord() {
  static const std::vector<std::string> table = [] {
    auto asset = engine::Resources::Exists(RESOURCE) ? engine::Resources::Load<engine::TextAsset>(RESOURCE) : nullptr;
    if (!asset) {
      Debug::LogError("home: the banned-word table \"" + std::string(RESOURCE) + "\" is missing");
      return std::vector<std::string>();
    }
    return Parse(asset->Text());
  }();
  return table;
}

std::optional<std::string> cSceneHome::NameRefusal(const std::string& text) {
  const std::u16string units = base::Utf8ToUtf16(text);
  // At least one unit, every unit in an allowed block; a surrogate (a character outside the Basic
  // Multilingual Plane) lies in none of them.
  if (units.empty() || !std::all_of(units.begin(), units.end(), IsAllowedUnit)) return std::string(kBannedMessage);
  std::u16string stripped = units;
  std::erase_if(stripped, [](char16_t unit) { return unit == u' ' || unit == u'\u3000'; });
  if (stripped.size() > kMaxLength || units.size() > kMaxLength) return std::string(kTooLongMessage);
  if (stripped.empty()) return std::string(kEmptyMessage);
  // UTF-8 substrings of valid UTF-8 match exactly where their UTF-16 forms do.
  for (const auto& entry : cNgWord::ngWord())
    if (text.find(entry) != std::string::npos) return std::string(kBannedMessage);
  return std::nullopt;
}

void cSceneHome::NameInputCheck() {
  if (!m_InputName) return;
  const std::string text = m_InputName->text;
  std::u16string stripped = base::Utf8ToUtf16(text);
  std::erase_if(stripped, [](char16_t unit) { return unit == u' ' || unit == u'\u3000'; });
  const auto refusal = NameRefusal(text);
  // A name of spaces only is cleared in the input (after the character test has passed).
  if (!text.empty() && stripped.empty() && refusal && *refusal == kEmptyMessage) m_InputName->SetText("");
  if (refusal) {
    SetErrorPop(*refusal);
    return;
  }
  if (cSystem::PrefMgr) cSystem::PrefMgr->SaveData->UserName = text;
  TransitionFSM("TUTORIAL");
}

void cSceneHome::SetErrorPop(const std::string& str) {
  auto popup = CreateGeneralPurposePopup();
  if (!popup) return;
  popup->PopType = cPopup::ePopType::ScaleFade;
  popup->ActivateCaption(true);
  if (cSystem::LocalizeMgr) popup->SetCaptionMessage(cSystem::LocalizeMgr->Localize("popup_network_new_caption"));
  popup->SetCaptionMessage("入力エラー");
  popup->ActivateBody(true);
  popup->SetBodyMessage(str);
  popup->SetVisibleLeftButton(true);
  popup->SetLeftButtonMessage("閉じる");
  popup->SetVisibleRightButton(false);
  popup->SetVisibleCloseButton(true);
  popup->ClearLeftButtonEvent();
  popup->ClearRightButtonEvent();
  popup->ClearCloseButtonEvent();
  popup->IconType = cPopup::eIconType::None;
  popup->IsManualHeightChange = true;
  popup->SetFrameHeight(800);
  engine::Ref<cPopup> handle = popup;
  popup->SetLeftButtonEvent([handle] {
    if (handle) handle->Close();
  });
  popup->Open();
}
