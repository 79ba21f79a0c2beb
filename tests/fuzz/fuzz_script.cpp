// Talk scripts: any text is split into rows (file lines kept with them) and checked as a script;
// every field goes through the text preparation and the typing helpers that the player uses on it.
// Then the text plays in the shipped message object for a bounded number of frames: the header
// rows (characters, backgrounds, title, variables) and what follows them run as in the app.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/story/cStoryScript.h"
#include "app/story/cStoryScriptCheck.h"
#include "engine/core/Asset.h"
#include "engine/core/Template.h"
#include "fuzz/FuzzHost.h"
#include "support/StoryStage.h"

namespace {

void CheckText(std::string_view text) {
  const auto parsed = cStoryScript::ParseScript(text);
  if (parsed.rows.size() != parsed.lines.size()) std::abort();
  int lastLine = 0;
  for (const auto& [number, row] : parsed.rows) {
    const auto line = parsed.lines.find(number);
    if (line == parsed.lines.end() || line->second <= lastLine || row.empty()) std::abort();
    lastLine = line->second;
    for (const auto& field : row) {
      const std::string shown = cStoryScript::PrepareText(field, "名前@@1_");
      (void)cStoryScript::HasSpokenText(shown);
      (void)cStoryScript::ToInt(field);
      // Times, positions and colours: a number the player can wait for and place things at.
      if (!std::isfinite(cStoryScript::ToFloat(field))) std::abort();
      const int length = cStoryScript::Utf16Length(shown);
      for (int units : {-1, 0, 1, length / 2, length - 1, length, length + 1})
        if (cStoryScript::Utf16Length(cStoryScript::Utf16Prefix(shown, units)) > std::max(units, 0)) std::abort();
    }
  }
  cStoryScriptCheck::Context context;
  context.resourceExists = [](std::string_view path) { return path.size() % 2 == 0; };
  context.packages = {"story/chara/a", "story/bg/b"};
  context.animatorStates = {"Idle"};
  context.animatorTriggers = {"Wave"};
  context.homeObjects = {"Home/Desk"};
  (void)cStoryScriptCheck::Check("fuzz", text, context);
  (void)cStoryScriptCheck::Check("fuzz", text, cStoryScriptCheck::Context{});
}

// The player's managers and the canvas of the talk windows, made once.
engine::Ref<engine::SceneObject> Canvas() {
  static engine::Ref<engine::SceneObject> canvas = [] {
    test::StoryStage::SetManagers();
    cStoryScript::s_LoadTemplate = [](const std::string&, const std::string& asset) {
      return engine::Resources::Exists(asset) ? engine::Resources::Load<engine::Template>(asset) : nullptr;
    };
    return test::StoryStage::Canvas();
  }();
  return canvas;
}

void Play(std::string_view text) {
  static int count = 0;
  auto& host = fuzz::Host();
  auto canvas = Canvas();
  const std::string name = "fuzz" + std::to_string(++count);
  const std::string path = fuzz::ScratchAssets() + "/Story/" + name + ".txt";
  std::ofstream(path, std::ios::binary) << text;
  test::StoryStage stage;
  stage.Open(*canvas,
             "states:\n  TouchStart:\n    transitions: {NAME_INPUT: NameInput}\n"
             "  NameInput:\n    transitions: {DONE: TouchStart}\n",
             "fuzz main");
  auto& message = stage.message;
  auto& story = stage.story;
  host.Frame();
  story->m_StoryScriptFileName = name;
  message->SetActive(true);
  for (int frame = 0; frame < 40 && message && message->ActiveSelf(); ++frame) {
    host.Frame();
    if (frame % 4 == 3 && story) story->OnMessageCheck();  // the reader taps on
  }
  if (message) engine::Object::Destroy(message.get());
  if (stage.mainFsm) engine::Object::Destroy(&stage.mainFsm->sceneObject());
  host.Frame();
  std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Host();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckText(text);
  if (size <= 4096) Play(text);
  return 0;
}
