// Talk scripts: any text is split into rows (file lines kept with them) and checked as a script;
// every field goes through the text preparation and the typing helpers that the player uses on it.
#include <cstdlib>
#include <string>

#include "app/story/cStoryScript.h"
#include "app/story/cStoryScriptCheck.h"
#include "fuzz/FuzzHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Host();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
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
      (void)cStoryScript::ToFloat(field);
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
  return 0;
}
