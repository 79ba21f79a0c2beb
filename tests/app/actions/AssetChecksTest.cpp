// Every state machine in assets/ (in scenes, templates and graph files) passes its actions'
// edit-time checks. Runs here rather than with the engine's asset test so that the app's actions
// are known.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "engine/core/DataNode.h"
#include "engine/core/Internal.h"
#include "engine/core/SceneBuild.h"
#include "engine/core/Template.h"
#include "engine/fsm/StateMachine.h"
#include "support/TestHost.h"

namespace actions_test {
namespace {

namespace fs = std::filesystem;
using engine::StateMachine;

void Check(const engine::SceneObject& root, const std::string& file) {
  for (auto& machine : root.GetComponentsInChildren<StateMachine>(true))
    for (const auto& message : machine->CheckActions())
      ADD_FAILURE() << file << ": " << machine->Describe() << ": " << message;
}

TEST(AssetChecks, EveryMachinePassesItsActionChecks) {
  test::TestHost host;
  host.Start();
  const fs::path root = fs::path(ZEFRA_SOURCE_DIR) / "assets";
  std::set<std::string> usedByAnObject;  // graph resources named by a scene or a template
  const std::regex graphField(R"(graph:\s*"?([A-Za-z0-9_/]+))");
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".yaml") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator it(text.begin(), text.end(), graphField), end; it != end; ++it)
      usedByAnObject.insert((*it)[1]);
  }
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".yaml") continue;
    const fs::path relative = fs::relative(entry.path(), root);
    const std::string file = relative.generic_string();
    const std::string resource = (relative.parent_path() / relative.stem()).generic_string();
    const std::string top = relative.begin()->string();
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
      const engine::DataNode data = engine::ParseYaml(text, file);
      if (top == "Scenes") {
        auto scene = engine::internal::ReadScene(resource.substr(std::string("Scenes/").size()));
        for (auto& object : engine::internal::BuildScene(*scene)) Check(*object, file);
      } else if (data.IsMap() && data.Find("object")) {
        auto found = engine::Resources::Load<engine::Template>(resource);
        ASSERT_TRUE(found) << file;
        Check(*engine::internal::BuildTemplate(*found), file);
      } else if (top == "Fsm" && !usedByAnObject.count(resource)) {
        // A graph that no scene or template names is checked on an object of its own; the others are
        // checked on the object that uses them, where paths into its children resolve.
        auto object = engine::SceneObject::Create("Lint");
        object->SetActive(false);
        auto machine = object->AddComponent<StateMachine>();
        machine->LoadGraph(text, file);
        Check(*object, file);
        engine::Object::DestroyNow(object);
      }
    } catch (const engine::DataError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

}  // namespace
}  // namespace actions_test
