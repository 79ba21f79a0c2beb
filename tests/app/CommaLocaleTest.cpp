// Numbers mean the same on a desktop whose decimal mark is a comma. The process's C locale and its
// C++ global locale are both set to de_DE.UTF-8, as a toolkit or a library may leave them, and what
// the app reads and writes is read back: her model, a scene's floats, the settings, a save and its
// wire form.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <locale>
#include <string>
#include <vector>

#include "app/frame/cSystem.h"
#include "app/frame/cUtility.h"
#include "app/server/cServerConnectManager.h"  // the save record packs the versions record
#include "app/storage/cIOManager.h"
#include "app/storage/cSaveDataInfo.h"
#include "base/Json.h"
#include "engine/anim/AnimationClip.h"
#include "engine/core/Asset.h"
#include "engine/core/DataNode.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/fsm/StateMachine.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/TextLayout.h"
#include "support/TestHost.h"

namespace {

constexpr const char* kCommaLocale = "de_DE.UTF-8";

// The whole tree as text, scalars as written, so that two trees compare by their numbers' texts.
void Dump(const engine::DataNode& node, std::string& out) {
  switch (node.kind) {
    case engine::DataNode::Kind::Null:
      out += "~";
      break;
    case engine::DataNode::Kind::Scalar:
      out += (node.quoted ? "\"" : "'") + node.scalar + "'";
      break;
    case engine::DataNode::Kind::Sequence:
      out += "[";
      for (const auto& item : node.items) Dump(item, out), out += ",";
      out += "]";
      break;
    case engine::DataNode::Kind::Map:
      out += "{";
      for (const auto& entry : node.entries) out += entry.key + ":", Dump(entry.value, out), out += ",";
      out += "}";
      break;
  }
}

class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, kCommaLocale)) GTEST_SKIP() << kCommaLocale << " is not generated on this machine";
    savedGlobal_ = std::locale::global(std::locale(kCommaLocale));
    changed_ = true;
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");  // the premise: C conversions would write "0,5"
    host.Start();
  }
  void TearDown() override {
    if (!changed_) return;
    std::setlocale(LC_ALL, saved_.c_str());
    std::locale::global(savedGlobal_);
  }

  test::TestHost host;

 private:
  std::string saved_;
  std::locale savedGlobal_;
  bool changed_ = false;
};

TEST_F(CommaLocale, HerModelReadsAsInTheCLocaleAndStandsUp) {
  const std::string file = std::string(ZEFRA_GENERATED_ASSETS) + "/Model/Nuvia_Model.glb";
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << file;
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  auto decode = [&] {
    std::vector<std::shared_ptr<engine::Asset>> parts;
    auto asset = engine::Resources::Decode("Model/Nuvia_Model", "Model/Nuvia_Model.glb", bytes,
                                           engine::Template::StaticType(), parts);
    auto model = std::dynamic_pointer_cast<engine::Template>(asset);
    std::string text;
    if (model && model->data) Dump(*model->data, text);
    return std::make_pair(model, text);
  };
  const auto [model, comma] = decode();
  std::setlocale(LC_NUMERIC, "C");
  const auto plain = decode().second;
  std::setlocale(LC_NUMERIC, kCommaLocale);
  ASSERT_TRUE(model);
  ASSERT_FALSE(plain.empty());
  const auto differ = std::mismatch(comma.begin(), comma.end(), plain.begin(), plain.end());
  const auto at = static_cast<std::size_t>(differ.first - comma.begin());
  EXPECT_TRUE(comma == plain) << "from character " << at << ": '" << comma.substr(at, 40) << "' against '"
                              << plain.substr(at, 40) << "'";

  auto nuvia = engine::SceneObject::Instantiate(*model);
  ASSERT_TRUE(nuvia);
  EXPECT_FALSE(nuvia->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true).empty());
}

// A machine's float constant, an animation event's argument and a rich-text size, each with a
// fraction that a comma-reading conversion would cut off or refuse.
TEST_F(CommaLocale, SceneFloatsKeepTheirFractions) {
  auto object = engine::SceneObject::Create("Machine");
  object->SetActive(false);
  auto machine = object->AddComponent<engine::StateMachine>();
  machine->LoadGraph(R"(
variables: {speed: float}
states:
  Start:
    actions: [{type: SetVariable, variable: {var: speed}, value: 0.25}]
)",
                     "Comma.yaml");
  object->SetActive(true);
  host.Frame();
  EXPECT_FLOAT_EQ(machine->GetVariable("speed", engine::FsmVariableKind::Float).GetFloat(), 0.25f);

  auto clip = engine::AnimationClip::FromData(
      engine::ParseYaml("length: 1\nevents: [{time: 0.5, call: OnStep, arg: 2.75}]\n", "Comma.anim.yaml"));
  ASSERT_EQ(clip->events.size(), 1u);
  EXPECT_FLOAT_EQ(clip->events[0].time, 0.5f);
  ASSERT_TRUE(clip->events[0].argument.Is<float>()) << clip->events[0].argument.ToString();
  EXPECT_FLOAT_EQ(clip->events[0].argument.As<float>(), 2.75f);

  std::vector<engine::TextChar> chars;
  engine::ParseRichText("<size=40.5>a</size>", true, 20, false, false, chars);
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_FLOAT_EQ(chars[0].size, 40.5f);
}

// The settings' numbers, and a save written and read back by the app's own file code and as JSON.
TEST_F(CommaLocale, SettingsAndASaveReadBack) {
  ASSERT_TRUE(cSystem::LoadGlobalSetting());
  EXPECT_EQ(cSystem::GlobalNumber("DEFAULT_BGM_VOLUME"), 0.7);
  ASSERT_TRUE(Library::Common::cUtility::LoadHashKey());

  cSaveDataInfo save;
  save.VolumeBGM = 0.35f;
  save.VolumeSE = 0.8f;
  save.TotalAssets = 1234567.25;
  save.previousDayRatio = -0.125;
  const std::string path = host.dataDirectory() + "/comma.bytes";
  cIOManager::Write(path, save, true);
  auto read = cIOManager::Read<cSaveDataInfo>(path, true);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->VolumeBGM, 0.35f);
  EXPECT_EQ(read->VolumeSE, 0.8f);
  EXPECT_EQ(read->TotalAssets, 1234567.25);
  EXPECT_EQ(read->previousDayRatio, -0.125);

  const std::string json = base::ToJson(save);
  EXPECT_NE(json.find("1234567.25"), std::string::npos) << json;
  auto wire = base::FromJson<cSaveDataInfo>(json);
  ASSERT_TRUE(wire) << wire.error();
  EXPECT_EQ(wire->VolumeBGM, 0.35f);
  EXPECT_EQ(wire->TotalAssets, 1234567.25);
}

}  // namespace
