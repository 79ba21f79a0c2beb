// In the app test program, so that every component and action type that assets name is registered.
// Every asset under assets/ is usable: scenes build, templates and other YAML files parse, settings
// are flat maps; and every animator controller the build generates loads with its clips and state
// behaviours. New assets are covered without changing this test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Asset.h"
#include "engine/core/Internal.h"
#include "engine/core/SceneBuild.h"
#include "engine/core/Template.h"
#include "support/TestHost.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A DataError is caught per file, so one broken asset does not hide the others. A failed ASSERT,
// however, returns from the whole test and leaves the remaining files unchecked.
TEST(Assets, EveryAssetLoads) {
  test::TestHost host;
  host.Start();
  const fs::path root = fs::path(ZEFRA_SOURCE_DIR) / "assets";
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), root);
    const std::string extension = relative.extension().string();
    if (extension != ".yaml" && extension != ".yml") continue;
    // The resource name is the path under assets/ without its last extension and with forward
    // slashes on every platform: "Settings/A.yaml" becomes "Settings/A".
    const std::string resource = (relative.parent_path() / relative.stem()).generic_string();
    const std::string top = *relative.begin() == "Scenes" ? "Scenes" : relative.begin()->string();
    SCOPED_TRACE(relative.generic_string());
    try {
      std::ifstream in(entry.path(), std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Every file is parsed before its kind is chosen, so a syntax error is reported even for a
      // file that none of the branches below takes.
      DataNode data = ParseYaml(text, relative.generic_string());
      if (top == "Scenes") {
        // ReadScene takes the name without its folder: "Scenes/Logo" is passed as "Logo".
        auto scene = internal::ReadScene(resource.substr(std::string("Scenes/").size()));
        internal::BuildScene(*scene);
      } else if (data.IsMap() && data.Find("object")) {
        auto found = Resources::Load<Template>(resource);
        ASSERT_TRUE(found);
        internal::BuildTemplate(*found);
      } else if (top == "Settings" && data.IsMap() && data.entries.size() == 1 && data.entries[0].key == "param") {
        // An imported table: rows of plain values.
        const DataNode& rows = data.entries[0].value;
        ASSERT_TRUE(rows.IsSequence()) << rows.where.ToString() << ": param is a list of rows";
        for (const auto& row : rows.items) {
          ASSERT_TRUE(row.IsMap()) << row.where.ToString() << ": a row is a map of its columns";
          for (const auto& [key, value] : row.entries)
            EXPECT_TRUE(value.IsScalar() || value.IsNull())
                << value.where.ToString() << ": " << key << " is not a plain value";
        }
      } else if (top == "Settings") {
        // Null is accepted so that a settings file without any keys passes.
        ASSERT_TRUE(data.IsMap() || data.IsNull()) << "a settings file is a map of KEY: value";
        for (const auto& [key, value] : data.entries)
          EXPECT_TRUE(value.IsScalar() || value.IsNull())
              << value.where.ToString() << ": " << key << " is not a plain value";
      }
      ++checked;
    } catch (const DataError& e) {
      ADD_FAILURE() << e.what();
    }
  }
  // Without this the test would pass on a directory where no asset was found.
  EXPECT_GT(checked, 0);
}

TEST(Assets, EveryGeneratedControllerLoads) {
  // The host is given the same directory that the names below are cut from, so Resources::Load
  // looks them up where the loop found them.
  test::TestHost host(ZEFRA_GENERATED_ASSETS);
  host.Start();
  const fs::path root = ZEFRA_GENERATED_ASSETS;
  const std::string suffix = ".controller.yaml";
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).generic_string();
    if (!entry.is_regular_file() || !relative.ends_with(suffix)) continue;
    SCOPED_TRACE(relative);
    try {
      // Both parts of the suffix are cut off: "Model/A.controller.yaml" is loaded as "Model/A".
      auto controller = Resources::Load<AnimatorController>(relative.substr(0, relative.size() - suffix.size()));
      ASSERT_TRUE(controller);
      EXPECT_FALSE(controller->layers.empty());
      ++checked;
    } catch (const DataError& e) {
      ADD_FAILURE() << e.what();
    }
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace engine
