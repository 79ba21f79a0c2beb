/*
 * Reads a talk script without playing it and returns one message for each mistake found. The
 * header rows come first and fill the sets of declared characters, backgrounds and variables. A
 * short pass over the body then gathers the route labels, and a last pass checks each body row
 * against all these sets. The three loops share the row numbering, so the body starts where the
 * header loop stopped. Most mistakes are noted and the walk goes on, but a header without its end
 * mark stops the check.
 */
#include "app/story/cStoryScriptCheck.h"

#include <map>

#include "app/story/cStoryScript.h"

namespace {

// Fields each keyword needs (field 0 counted), as the player reads them.
const std::map<std::string_view, std::size_t>& MinFields() {
  // Built once on the first call. The views point at string literals, so they stay valid for the
  // whole run. The counts are minimums: 5 for "移動" means the keyword and four more fields, and
  // longer rows pass. Forms that need more than the minimum, such as a voice text, are tested in
  // the body pass.
  static const std::map<std::string_view, std::size_t> table{{"エフエスエム遷移", 1},
                                                             {"アクション遷移", 2},
                                                             {"アクション変更", 2},
                                                             {"アクション初期化", 1},
                                                             {"表情変更", 2},
                                                             {"親密度アップ", 2},
                                                             {"チェンジカメラサイズ", 2},
                                                             {"チュートリアル枠", 6},
                                                             {"チュートリアル枠削除", 1},
                                                             {"チュートリアル画像表示", 3},
                                                             {"オブジェクト表示設定", 3},
                                                             {"ボタン有効設定", 3},
                                                             {"テキスト", 2},
                                                             {"テキスト削除", 1},
                                                             {"キャプション変更", 3},
                                                             {"選択肢設定", 1},
                                                             {"名前入力", 1},
                                                             {"if", 5},
                                                             {"ルートジャンプ", 2},
                                                             {"フェードイン", 2},
                                                             {"フェードアウト", 2},
                                                             {"キャラフェードイン", 3},
                                                             {"キャラフェードアウト", 3},
                                                             {"移動", 5},
                                                             {"移動完了", 1},
                                                             {"初期位置", 2},
                                                             {"回転", 3},
                                                             {"表示", 2},
                                                             {"非表示", 2},
                                                             {"表示順", 2},
                                                             {"色変更", 6},
                                                             {"目パチなし", 2},
                                                             {"BGM再生", 2},
                                                             {"BGM停止", 1},
                                                             {"SE再生", 2},
                                                             {"SE停止", 2},
                                                             {"待機", 2},
                                                             {"終了", 1}};
  return table;
}

// Commands whose field 1 names a character (or, for the shared ones, a background).
const std::set<std::string_view>& CharaCommands() {
  static const std::set<std::string_view> set{
      "キャラフェードイン", "キャラフェードアウト", "移動", "初期位置", "回転", "表示順",
      "目パチなし",         "キャプション変更"};
  return set;
}
const std::set<std::string_view>& CharaOrBackgroundCommands() {
  // Kept apart from the set above because field 1 may match either declaration here.
  static const std::set<std::string_view> set{"表示", "非表示", "色変更"};
  return set;
}

bool IsFacialLabel(std::string_view label) { return cStoryScript::FacialOfLabel(label).has_value(); }

// Home faces have their own label table, separate from the expressions that IsFacialLabel accepts.
bool IsHomeFaceLabel(std::string_view label) {
  for (const auto& [l, face] : cStoryScript::kHomeFaceLabels)
    if (l == label) return true;
  return false;
}

}  // namespace

std::vector<std::string> cStoryScriptCheck::Check(const std::string& name, std::string_view text,
                                                  const Context& context) {
  std::vector<std::string> problems;
  const auto parsed = cStoryScript::ParseScript(text);
  auto report = [&](std::int32_t row, const std::string& what) {
    auto line = parsed.lines.find(row);
    problems.push_back(name + " line " + std::to_string(line != parsed.lines.end() ? line->second : 0) + ": " + what);
  };
  // Without a callback each path counts as present, so resource checks drop out instead of
  // failing.
  auto exists = [&](const std::string& path) { return !context.resourceExists || context.resourceExists(path); };
  auto packaged = [&](const std::string& package) {
    return context.packages.empty() || context.packages.contains(package);
  };

  // Header.
  std::set<std::string> characters, backgrounds, variables, routes;
  std::int32_t row = 0;
  bool headerEnded = false;
  // Rows are looked up by consecutive numbers from 0, so the first number that is absent ends the
  // walk.
  for (; parsed.rows.contains(row); ++row) {
    const auto& fields = parsed.rows.at(row);
    const std::string& key = fields[0];
    if (key == cStoryScript::kHeaderEnd) {
      headerEnded = true;
      // The break skips the loop's own increment, so the step past the end mark is made here; the
      // body then starts on the following row.
      ++row;
      break;
    }
    if (key == "キャラ設定") {
      // A row that is too short declares nothing, so later rows that use its character are
      // reported as well.
      if (fields.size() < 7) {
        report(row, "キャラ設定 needs 7 fields");
        continue;
      }
      // Field 1 is the key that body rows use, field 2 the name of the package and template. The
      // key is stored before the package checks, so a missing package gives no extra "undeclared"
      // messages further down.
      characters.insert(fields[1]);
      if (!packaged("story/chara/" + fields[2])) report(row, "no package story/chara/" + fields[2]);
      if (!exists(cStoryScript::CharaAssetPath(fields[2])))
        report(row, "no character template " + cStoryScript::CharaAssetPath(fields[2]));
    } else if (key == "背景設定") {
      if (fields.size() < 6) {
        report(row, "背景設定 needs 6 fields");
        continue;
      }
      backgrounds.insert(fields[1]);
      if (!packaged("story/bg/" + fields[2])) report(row, "no package story/bg/" + fields[2]);
      if (!exists(cStoryScript::BackgroundAssetPath(fields[2])))
        report(row, "no background template " + cStoryScript::BackgroundAssetPath(fields[2]));
    } else if (key == "タイトル設定") {
      if (fields.size() < 2) report(row, "タイトル設定 needs 2 fields");
    } else if (key == "変数設定") {
      if (fields.size() < 3)
        report(row, "変数設定 needs 3 fields");
      else
        variables.insert(fields[1]);
    } else {
      report(row, "\"" + key + "\" is not a header row");
    }
  }
  // Without the end mark the loop above has used up all the rows. Returning here avoids further
  // messages about a body that was never reached; row - 1 is the last row that exists.
  if (!headerEnded) {
    report(row - 1, "the header has no \"設定完了\"");
    return problems;
  }
  const std::int32_t bodyStart = row;
  // Labels are gathered before any jump is checked, because a jump may lead to a route that stands
  // further down.
  for (auto r = bodyStart; parsed.rows.contains(r); ++r) {
    const std::string& key = parsed.rows.at(r)[0];
    // The route's name is what follows the mark, so jumps and choices give the name without it. A
    // mark found later in the field is reported here, which is why the body pass can skip such
    // rows silently.
    if (key.starts_with(cStoryScript::kRouteMark))
      routes.insert(key.substr(cStoryScript::kRouteMark.size()));
    else if (key.find(cStoryScript::kRouteMark) != std::string::npos)
      report(r, "a route label must begin with ※ルート");
  }
  auto needRoute = [&](std::int32_t r, const std::string& route) {
    if (!routes.contains(route)) report(r, "no route \"" + route + "\"");
  };

  // Body.
  bool inChoice = false, ended = false;
  // The row that the two closing messages point at, since they concern the end of the script and
  // not one faulty row.
  std::int32_t last = bodyStart;
  for (; parsed.rows.contains(row); ++row) {
    last = row;
    const auto& fields = parsed.rows.at(row);
    const std::string& key = fields[0];
    if (key.find(cStoryScript::kRouteMark) != std::string::npos) continue;
    // Inside a choice block a row is a text and a route, and its first field is not looked up as a
    // keyword. A block left open therefore also swallows "終了", and both closing messages appear.
    if (inChoice) {
      if (key == cStoryScript::kChoiceEnd) {
        inChoice = false;
      } else if (fields.size() < 2) {
        report(row, "a choice needs a text and a route");
      } else {
        needRoute(row, fields[1]);
      }
      continue;
    }
    if (key == cStoryScript::kChoiceEnd) {
      report(row, "選択肢設定終了 without 選択肢設定");
      continue;
    }
    // Declared names are tested before keywords, variables first and then characters. A variable
    // that shares its name with a keyword is thus checked as a variable row.
    if (variables.contains(key)) {
      if (fields.size() < 2) report(row, "a variable row needs an amount");
      continue;
    }
    if (characters.contains(key)) {
      if (fields.size() < 3) {
        report(row, "a dialogue row needs an expression and a text");
        continue;
      }
      if (!fields[1].empty() && !IsFacialLabel(fields[1])) report(row, "unknown expression \"" + fields[1] + "\"");
      // With three fields, field 2 is the spoken text; only from four fields on is it a sound. The
      // length test matters because strings compare by character: "se35" lies between "se3" and
      // "se9" but belongs to "story/se/se35".
      if (fields.size() >= 4 && !fields[2].empty() &&
          !packaged(fields[2] >= "se3" && fields[2] <= "se9" && fields[2].size() == 3 ? "scene/s_l_init"
                                                                                      : "story/se/" + fields[2]))
        report(row, "no sound package for \"" + fields[2] + "\"");
      continue;
    }
    auto min = MinFields().find(key);
    if (min == MinFields().end()) {
      report(row, "unknown keyword \"" + key + "\"");
      continue;
    }
    // The branches below index fields without testing the size again and rely on this. For "if"
    // the minimum of 5 is what makes fields[4] readable.
    if (fields.size() < min->second) {
      report(row, "\"" + key + "\" needs " + std::to_string(min->second) + " fields");
      continue;
    }
    // The voice form has the voice in field 2 and the text in field 3, hence four fields. A plain
    // text needs no check beyond the minimum.
    if (key == "テキスト" && fields[1] == "ボイス") {
      if (fields.size() < 4)
        report(row, "a voice text needs a voice and a text");
      else if (!exists("Template/Audio/Voice/" + fields[2]))
        report(row, "no voice Template/Audio/Voice/" + fields[2]);
    } else if (key == "if") {
      if (!variables.contains(fields[1])) report(row, "undeclared variable \"" + fields[1] + "\"");
      static const std::set<std::string_view> ops{"==", "!=", ">=", "<=", ">", "<"};
      if (!ops.contains(fields[2])) report(row, "unknown comparison \"" + fields[2] + "\"");
      needRoute(row, fields[4]);
    } else if (key == "ルートジャンプ") {
      needRoute(row, fields[1]);
    } else if (key == "選択肢設定") {
      // The rows that follow are read as choices until the end mark.
      inChoice = true;
    } else if (CharaCommands().contains(key)) {
      if (!characters.contains(fields[1])) report(row, "undeclared character \"" + fields[1] + "\"");
    } else if (CharaOrBackgroundCommands().contains(key)) {
      if (!characters.contains(fields[1]) && !backgrounds.contains(fields[1]))
        report(row, "undeclared character or background \"" + fields[1] + "\"");
      // Only "表示" may carry an expression, as an optional third field.
      if (key == "表示" && fields.size() >= 3 && !IsFacialLabel(fields[2]))
        report(row, "unknown expression \"" + fields[2] + "\"");
    } else if (key == "表情変更") {
      if (!IsHomeFaceLabel(fields[1])) report(row, "unknown face \"" + fields[1] + "\"");
    } else if (key == "BGM再生") {
      // The name is tested first, so a wrong one gives a single message and no second one about a
      // missing resource.
      if (fields[1] != "bgm1" && fields[1] != "bgm2")
        report(row, "only bgm1 and bgm2 play, not \"" + fields[1] + "\"");
      else if (!exists("Template/Audio/BGM/" + fields[1]))
        report(row, "no music Template/Audio/BGM/" + fields[1]);
    } else if (key == "SE再生") {
      const std::string& se = fields[1];
      // "se3" to "se9" share one package, while other sounds have a package each: "se2" and "se10"
      // both fall outside the range.
      const bool shared = se.size() == 3 && se >= "se3" && se <= "se9";
      if (!packaged(shared ? "scene/s_l_init" : "story/se/" + se)) report(row, "no sound package for \"" + se + "\"");
    } else if (key == "アクション変更") {
      if (!context.animatorStates.empty() && !context.animatorStates.contains(fields[1]))
        report(row, "no animator state \"" + fields[1] + "\"");
    } else if (key == "アクション遷移") {
      if (!context.animatorTriggers.empty() && !context.animatorTriggers.contains(fields[1]))
        report(row, "no animator trigger \"" + fields[1] + "\"");
    } else if (key == "オブジェクト表示設定" || key == "ボタン有効設定") {
      // This model is accepted even if the given object list lacks it; Cmd_ObjectActive also
      // treats its name specially.
      if (!context.homeObjects.empty() && fields[1] != "Nuvia_Model_001" && !context.homeObjects.contains(fields[1]))
        report(row, "no home object \"" + fields[1] + "\"");
    } else if (key == "終了") {
      // The walk goes on after "終了", because routes reached by jumps may stand behind it.
      ended = true;
    }
  }
  if (inChoice) report(last, "a choice block is not closed");
  if (!ended) report(last, "the script has no \"終了\"");
  return problems;
}
