/*
 * Writes real files in a temporary folder to check whole-file replacement, appending and the
 * refusal messages. Each test starts with an empty folder, so after a write the folder's contents
 * also show whether a temporary file was left behind. Results are read back through the standard
 * library, independently of the code under test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files/atomic_file.h"

namespace vlt3::files {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps Windows from translating line ends, so the bytes compare exactly.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

class WindowsAtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("vlt3-atomic-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // The seed in the name can repeat from run to run, so leftovers are cleared before the folder
    // is made.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(WindowsAtomicFileTest, ReplacesWholeAndLeavesNoPartFile) {
  const fs::path target = folder_ / "Ünïcode name.rpp";
  // The functions get the name as UTF-8 bytes, and this one has letters outside ASCII.
  const std::string path = reinterpret_cast<const char*>(target.u8string().c_str());
  ASSERT_TRUE(WriteFileAtomically(path, "first").ok);
  const FileWriteResult second = WriteFileAtomically(path, std::string(100000, 'x'));
  ASSERT_TRUE(second.ok) << second.error;
  EXPECT_EQ(ReadAll(target), std::string(100000, 'x'));
  ASSERT_TRUE(AppendToFile(path, "tail").ok);
  EXPECT_EQ(ReadAll(target).substr(100000), "tail");
  int entries = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
    ++entries;
    // A leftover temporary file would show up here by its extension or in the count below.
    EXPECT_EQ(entry.path().extension(), ".rpp");
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(WindowsAtomicFileTest, RefusesFoldersAndMissingFoldersWithTheirReason) {
  const std::string folder = folder_.string();
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {folder, "cannot write " + folder + ": it is a folder"},
      {"", "cannot write a file without a name"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriteFileAtomically(c.path, "x").error, c.error) << c.path;
    EXPECT_EQ(AppendToFile(c.path, "x").error, c.error) << c.path;
  }
  const std::string missing = (folder_ / "absent" / "file.txt").string();
  const FileWriteResult result = WriteFileAtomically(missing, "x");
  EXPECT_FALSE(result.ok);
  // Only the start is compared, because the reason after it comes from the system.
  EXPECT_EQ(result.error.rfind("cannot write " + missing + ": ", 0), 0u) << result.error;
  EXPECT_TRUE(fs::is_directory(folder_));
}

}  // namespace
}  // namespace vlt3::files
