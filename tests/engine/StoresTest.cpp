// The preference and crash-report stores, and the asset store's folders and cache.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "engine/assets/AssetStore.h"
#include "engine/core/CrashReports.h"
#include "engine/core/DataStores.h"
#include "engine/core/Prefs.h"
#include "engine/core/Template.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A directory for one test, which lasts as long as the object. Declare it before anything that
// reads from it.
class Folder {
 public:
  explicit Folder(const std::string& name)
      : path((fs::temp_directory_path() / ("zefra-" + name + "-" + std::to_string(::getpid()))).string()) {
    // Removes what a run that broke off may have left under the same process id, so a test begins
    // with an empty folder.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  void Write(const std::string& file, const std::string& text) const {
    // Makes the directories in between first, because opening "Text/Note.txt" for writing would
    // fail without "Text".
    fs::create_directories((fs::path(path) / file).parent_path());
    // The unnamed stream is closed at the end of the statement, so the text is in the file before
    // the caller's next look-up.
    std::ofstream(fs::path(path) / file) << text;
  }
  std::string path;
};

TEST(Prefs, SavedValuesSurviveARestartAndUnsavedOnesDoNot) {
  Folder data("prefs");
  internal::OpenDataStores(data.path);
  Prefs::DeleteAll();
  Prefs::SetInt("count", -7);
  Prefs::SetFloat("volume", 0.1f);
  // A tab, a line break, a backslash followed by a "d", and letters outside ASCII: characters that
  // a text file could take for separators or escapes. They have to come back unchanged.
  Prefs::SetString("name", "a\tb\nc\\d ゼフラ");
  Prefs::SetString("gone", "x");
  Prefs::DeleteKey("gone");
  Prefs::Save();
  // Set after Save, so it exists in memory but not in the file.
  Prefs::SetInt("unsaved", 1);

  // Opening the same folder again drops the values in memory and reads the file, which stands in
  // for a restart.
  internal::OpenDataStores(data.path);  // as at the next start
  EXPECT_EQ(Prefs::GetInt("count"), -7);
  // Compared with EXPECT_EQ and not EXPECT_FLOAT_EQ, so a value written with too few digits would
  // fail.
  EXPECT_EQ(Prefs::GetFloat("volume"), 0.1f);  // exactly
  EXPECT_EQ(Prefs::GetString("name"), "a\tb\nc\\d ゼフラ");
  EXPECT_FALSE(Prefs::HasKey("gone"));
  EXPECT_FALSE(Prefs::HasKey("unsaved"));
  // The key holds a string. It is not converted, and the caller's default comes back.
  EXPECT_EQ(Prefs::GetInt("name", 3), 3);  // stored as another kind
  EXPECT_EQ(Prefs::GetString("missing", "fallback"), "fallback");
  // No temporary file may be left beside the preferences once they are saved.
  EXPECT_FALSE(fs::exists(data.path + "/preferences.tmp"));
  internal::OpenDataStores("");
}

TEST(CrashReports, AddListRemoveAcrossRestartsAndThreads) {
  Folder data("crash");
  internal::OpenDataStores(data.path);
  EXPECT_FALSE(CrashReports::Exists());
  CrashReports::Add("first\nat /Canvas/Button");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      // The thread number is captured by value, as the loop changes it while the threads are
      // running.
      for (int i = 0; i < 5; ++i) CrashReports::Add("thread " + std::to_string(t));
    });
  // Waits for all the writers, so the store is not opened again while a report is being added.
  for (auto& t : threads) t.join();

  // Nothing like Save is called for reports: Add itself must have brought them to the file.
  internal::OpenDataStores(data.path);
  auto reports = CrashReports::List();
  // One report from the main thread and 4 times 5 from the others make 21, so none was lost when
  // threads wrote at once.
  ASSERT_EQ(reports.size(), 21u);
  // The first place is certain because this report was added before any thread started. The order
  // of the other twenty is not, so they are only counted.
  EXPECT_EQ(reports[0].text, "first\nat /Canvas/Button");
  // The clock decides the value, so the test checks the form alone.
  EXPECT_TRUE(std::regex_match(reports[0].time, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})")))
      << reports[0].time;
  CrashReports::RemoveAll();
  EXPECT_FALSE(CrashReports::Exists());
  // Read again from the folder, to show that the removal reached the file and not just the list in
  // memory.
  internal::OpenDataStores(data.path);
  EXPECT_TRUE(CrashReports::List().empty());
  internal::OpenDataStores("");
}

// A report is stored with every id masked, dashed or bare, so the file never holds a user's id;
// hexadecimal runs of other lengths are left alone.
TEST(CrashReports, IdsAreMaskedBeforeTheyAreStored) {
  Folder data("crash-ids");
  internal::OpenDataStores(data.path);
  // The same id in its two spellings, one with dashes and capitals and one bare in small letters,
  // so the masking has to cope with both.
  const std::string dashed = "1B4E28BA-2FA1-11D2-883F-0016D3CCA427";
  const std::string bare = "1b4e28ba2fa111d2883f0016d3cca427";
  struct Case {
    std::string text, stored;
  };
  // What counts is the character next to the id. "=", "&" and "," end a hexadecimal run, so the id
  // is masked, while a leading "a" or a trailing "0" makes the run longer and the text stays. The
  // last case has 31 digits. The mask is eight stars for either spelling.
  const Case cases[] = {
      {"save of " + dashed + " failed", "save of ******** failed"},
      {"uuid=" + bare + "&x", "uuid=********&x"},
      {bare + "," + dashed, "********,********"},
      {"a" + dashed, "a" + dashed},  // part of a longer hexadecimal run
      {bare + "0", bare + "0"},      // 33 digits
      {bare.substr(1), bare.substr(1)},
  };
  for (const Case& c : cases) CrashReports::Add(c.text);
  internal::OpenDataStores(data.path);  // read back from the file
  const auto reports = CrashReports::List();
  // Fatal, because the loop below pairs reports and cases by their index. Reports come back in the
  // order they were added.
  ASSERT_EQ(reports.size(), std::size(cases));
  for (std::size_t i = 0; i < reports.size(); ++i) EXPECT_EQ(reports[i].text, cases[i].stored) << cases[i].text;
  CrashReports::RemoveAll();
  internal::OpenDataStores("");
}

TEST(Resources, FoldersPathsSubAssetsAndCache) {
  Folder first("assets-a"), second("assets-b");
  first.Write("Text/Note.txt", "from the first");
  second.Write("Text/Note.txt", "from the second");
  second.Write("Text/Other.csv", "a,b");
  second.Write("Settings/Plain.yaml", "KEY: value\n");
  // The list is never closed, so this file is found but cannot be parsed.
  first.Write("Template/Bad.yaml", "object: [\n");
  Resources::SetDirectories({first.path, second.path});

  auto note = Resources::Load<TextAsset>("Text/Note");
  ASSERT_TRUE(note);
  EXPECT_EQ(note->Text(), "from the first");  // the first folder that has it wins
  EXPECT_EQ(note->name, "Note");
  // Comparing shared pointers compares addresses, so this holds only if the second load returned
  // the same object.
  EXPECT_EQ(Resources::Load<TextAsset>("Text/Note"), note);  // cached
  EXPECT_EQ(Resources::Load<TextAsset>("Text/Other")->Text(), "a,b");
  EXPECT_EQ(Resources::Load<TextAsset>("Settings/Plain")->Text(), "KEY: value\n");  // any file as text
  EXPECT_FALSE(Resources::Load<Template>("Settings/Plain"));                        // not a template
  EXPECT_TRUE(Resources::Exists("Text/Other"));
  EXPECT_FALSE(Resources::Exists("Text/Nothing"));
  // Both folders have this path, but the hidden file in the second one does not count as another
  // asset.
  EXPECT_EQ(Resources::LoadAll<TextAsset>("Text/Note").size(), 1u);
  EXPECT_FALSE(Resources::Load<TextAsset>("Text/Note#part"));

  // These are refused for their form and not because nothing is there: "Text/../Text/Note" would
  // lead to a real file. Exists answers false, while the loading function throws.
  for (const char* refused : {"../etc/passwd", "/etc/passwd", "Text/../Text/Note", "Text//Note", "./Text/Note", ""}) {
    EXPECT_FALSE(Resources::Exists(refused)) << refused;
    EXPECT_THROW(internal::LoadAssetOrThrow(refused, TextAsset::StaticType()), DataError) << refused;
  }
  try {
    internal::LoadAssetOrThrow("Template/Bad", Template::StaticType());
    ADD_FAILURE() << "a broken template loaded";
  } catch (const DataError& e) {
    // The asset was asked for without an extension. The message has to name the file that was
    // really read.
    EXPECT_NE(std::string(e.what()).find("Template/Bad.yaml:"), std::string::npos) << e.what();
  }

  // Watches the asset without keeping it alive. After the reset below the test holds no reference
  // of its own, and what is left belongs to the cache.
  std::weak_ptr<TextAsset> weak = note;
  note.reset();
  EXPECT_FALSE(weak.expired());  // the cache holds it until asked to let go
  Resources::UnloadUnused();
  EXPECT_TRUE(weak.expired());
  // This time the test keeps its reference, so clearing the cache spares the asset and the next
  // load returns the same object.
  auto held = Resources::Load<TextAsset>("Text/Other");
  Resources::UnloadUnused();
  EXPECT_EQ(Resources::Load<TextAsset>("Text/Other"), held);
  Resources::SetDirectories({});
}

TEST(Resources, FilesAddedOrRemovedAtOnceAreSeenByTheNextLookUp) {
  // Folder listings are kept between look-ups: a change made in the same tick of the file system's
  // clock as the last listing must still be seen.
  Folder folder("assets-live");
  folder.Write("Story/a.txt", "a");
  Resources::SetDirectories({folder.path});
  EXPECT_TRUE(Resources::Exists("Story/a"));
  // Asked before the file is written, so that the negative answer has a chance to be remembered.
  // It must not outlive the write below.
  EXPECT_FALSE(Resources::Exists("Story/b"));
  folder.Write("Story/b.txt", "b");
  EXPECT_TRUE(Resources::Exists("Story/b"));
  EXPECT_EQ(Resources::Load<TextAsset>("Story/b")->Text(), "b");
  std::filesystem::remove(std::filesystem::path(folder.path) / "Story/a.txt");
  EXPECT_FALSE(Resources::Exists("Story/a"));
  Resources::SetDirectories({});
}

}  // namespace
}  // namespace engine
