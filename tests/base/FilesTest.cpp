#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/Files.h"

namespace {

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = (std::filesystem::temp_directory_path() / ("zefra-files-" + std::to_string(::getpid()))).string();
    ASSERT_TRUE(base::RemoveTree(folder_).ok());
    ASSERT_TRUE(base::CreateDirectories(folder_ + "/sub/deeper").ok());
  }
  void TearDown() override {
    base::FailFileStepForTesting(-1);
    (void)base::RemoveTree(folder_);
  }
  std::string folder_;
};

TEST_F(Files, WriteReadListRemove) {
  const std::string path = folder_ + "/save.bytes";
  ASSERT_TRUE(base::WriteFileAtomic(path, std::string_view("a longer first content")).ok());
  ASSERT_TRUE(base::WriteFileAtomic(path, std::string_view("short")).ok());
  auto text = base::ReadTextFile(path);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(*text, "short");  // nothing of the longer content is left
  EXPECT_TRUE(base::FileExists(path));
  EXPECT_FALSE(base::FileExists(folder_ + "/sub"));
  EXPECT_TRUE(base::DirectoryExists(folder_ + "/sub"));

  auto list = base::ListDirectory(folder_);
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].name, "save.bytes");
  EXPECT_EQ((*list)[0].size, 5u);
  EXPECT_EQ((*list)[1].name, "sub");
  EXPECT_TRUE((*list)[1].isDirectory);

  EXPECT_TRUE(base::RemoveFile(path).ok());
  EXPECT_TRUE(base::RemoveFile(path).ok());  // already gone
  EXPECT_FALSE(base::FileExists(path));
  EXPECT_FALSE(base::RemoveFile(folder_ + "/sub").ok());

  auto missing = base::ReadFile(folder_ + "/none");
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("none"), std::string::npos);
  EXPECT_FALSE(base::WriteFileAtomic(folder_ + "/no/such/folder/file", std::string_view("x")).ok());
  EXPECT_FALSE(base::ListDirectory(folder_ + "/none").ok());
}

// Fails each step of the write in turn: the old file must stay whole and no temporary file remain.
// Saves and caches hold a user's id: what these write is the owner's alone, whatever the umask, and
// a folder that exists keeps the mode it has.
TEST_F(Files, FilesAndFoldersAreTheOwnersAlone) {
  const mode_t saved = ::umask(0);
  auto mode = [](const std::string& path) {
    struct stat info{};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
  };
  ASSERT_TRUE(base::CreateDirectories(folder_ + "/cache/a/b").ok());
  ASSERT_TRUE(base::WriteFileAtomic(folder_ + "/cache/a/b/save.bytes", std::string_view("uuid")).ok());
  ::chmod(folder_.c_str(), 0755);
  ASSERT_TRUE(base::CreateDirectories(folder_).ok());
  ::umask(saved);
  for (const char* folder : {"/cache", "/cache/a", "/cache/a/b"}) EXPECT_EQ(mode(folder_ + folder), 0700u) << folder;
  EXPECT_EQ(mode(folder_ + "/cache/a/b/save.bytes"), 0600u);
  EXPECT_EQ(mode(folder_), 0755u);
}

TEST_F(Files, FailedWriteLeavesTheOldFile) {
  const std::string path = folder_ + "/save.bytes";
  ASSERT_TRUE(base::WriteFileAtomic(path, std::string_view("old content")).ok());
  int step = 0;
  for (;; ++step) {
    base::FailFileStepForTesting(step);
    const base::Status status = base::WriteFileAtomic(path, std::string_view("new content"));
    base::FailFileStepForTesting(-1);
    auto now = base::ReadTextFile(path);
    ASSERT_TRUE(now.ok());
    auto list = base::ListDirectory(folder_);
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list->size(), 2u) << "a temporary file was left after failing step " << step;
    if (status.ok()) {
      EXPECT_EQ(*now, "new content");
      break;
    }
    // Only the last step (flushing the folder) comes after the rename.
    if (*now != "old content") {
      EXPECT_EQ(*now, "new content");
      EXPECT_NE(status.error().find("folder"), std::string::npos) << status.error();
    }
    ASSERT_TRUE(base::WriteFileAtomic(path, std::string_view("old content")).ok());
  }
  EXPECT_GE(step, 4);  // create, write, flush, rename, folder flush
}

// A look-up that the system refuses is an error, never "absent"; a rename replaces the target.
TEST_F(Files, LookUpsTellAbsentFromRefusedAndRenamesReplace) {
  const std::string path = folder_ + "/save.bytes", other = folder_ + "/kept.bytes";
  ASSERT_TRUE(base::WriteFileAtomic(path, std::string_view("old")).ok());
  ASSERT_TRUE(base::WriteFileAtomic(other, std::string_view("older")).ok());
  EXPECT_TRUE(base::PathExists(path).value());
  EXPECT_TRUE(base::PathExists(folder_ + "/sub").value());
  EXPECT_FALSE(base::PathExists(folder_ + "/none").value());
  EXPECT_FALSE(base::PathExists(path + "/below").value());  // a file is no folder
  base::FailFileStepForTesting(0);
  auto refused = base::PathExists(path);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find(path), std::string::npos);

  ASSERT_TRUE(base::RenameFile(path, other).ok());
  EXPECT_EQ(base::ReadTextFile(other).value(), "old");
  EXPECT_FALSE(base::PathExists(path).value());
  EXPECT_FALSE(base::RenameFile(path, other).ok());  // nothing left to move
  base::FailFileStepForTesting(0);
  EXPECT_FALSE(base::RenameFile(other, path).ok());
  EXPECT_EQ(base::ReadTextFile(other).value(), "old");

  // From a step on, every step fails until turned off.
  base::FailFileStepForTesting(1, true);
  EXPECT_TRUE(base::PathExists(other).ok());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(base::PathExists(other).ok());
  base::FailFileStepForTesting(-1);
  EXPECT_TRUE(base::PathExists(other).ok());
}

}  // namespace
