#pragma once
// A check of talk scripts before they ship: the mistakes the player would only find while a talk
// plays (unknown keywords, jumps to missing routes, rows with too few fields, a header without its
// end, a body without "終了", undeclared characters, unknown expressions, missing characters,
// backgrounds, sounds, voices, animator states and home objects).
//
//   cStoryScriptCheck::Context context;             // what exists; empty parts are not checked
//   context.resourceExists = [](std::string_view path) { return engine::Resources::Exists(path); };
//   for (auto& problem : cStoryScriptCheck::Check("story1_1", text, context)) ...
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct cStoryScriptCheck {
  struct Context {
    // Built-in resources (voice and music templates, character and background templates).
    std::function<bool(std::string_view path)> resourceExists;
    // Content packages that the build makes; empty: package names are not checked.
    std::set<std::string> packages;
    // States and triggers of the home character's animator; empty: not checked.
    std::set<std::string> animatorStates;
    std::set<std::string> animatorTriggers;
    // Object paths under the home object; empty: not checked.
    std::set<std::string> homeObjects;
  };

  // Every problem as "name line N: what"; empty when the script is sound.
  static std::vector<std::string> Check(const std::string& name, std::string_view text, const Context& context);
};
