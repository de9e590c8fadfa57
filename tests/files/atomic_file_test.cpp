/*
 * Runs WriteFileAtomically and AppendToFile against real files, links, FIFOs and folders. The
 * fixture gives each test an empty scratch folder of its own and removes it afterwards. A test
 * plants something under a path, makes the call, then compares the returned ok and error, the
 * bytes on disk and the sorted listing of the folder. The listing shows what the other two cannot:
 * a temporary file left behind, or a link or pipe that was replaced by a plain file.
 */
#include "platform/files/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vlt3::files {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  // The process id and the test name keep test processes that run at the same time out of each
  // other's folders. Process ids are reused, so remains of an earlier run are removed before the
  // folder is made.
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("vlt3-files-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  // A folder without write permission does not let its entries be deleted, so the owner's bits
  // come back before remove_all. Most tests have no "locked" entry; the error_code overloads
  // report that instead of throwing.
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(folder_ / "locked", fs::perms::owner_all, ignored);
    fs::remove_all(folder_, ignored);
  }

  std::string File(const std::string& name) const { return (folder_ / name).string(); }

  // What the folder holds after a write: each name with its kind, no temporary file among them.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      // symlink_status looks at the link itself. With status, a link to a file would be listed as
      // a plain file, and a dangling link as something missing.
      const fs::file_status status = fs::symlink_status(entry.path());
      names.push_back(entry.path().filename().string() + (fs::is_symlink(status)     ? "@"
                                                          : fs::is_directory(status) ? "/"
                                                          : fs::is_fifo(status)      ? "|"
                                                                                     : ""));
    }
    // directory_iterator gives entries in no particular order. Expected listings must therefore be
    // written in sorted order, with the kind mark as part of the name.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
};

// A file that cannot be opened reads as an empty string, so a missing file fails a comparison with
// the expected text rather than throwing.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary, destroyed at the end of the statement, so the bytes are flushed and
// the file closed before the caller goes on.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Every kind of thing a path can name: written through to a regular file, or refused with the
// path the caller gave and the reason, leaving what was there as it was and never blocking on it.
TEST_F(AtomicFileTest, WritesRegularFilesAndRefusesEverythingElseByName) {
  const std::string notRegular = "it is not a regular file (a device, pipe or socket)";
  // One round of the loop below: plant sets the scene in an emptied folder, the write goes to
  // path, and check looks at anything the listing cannot show, such as the contents of a planted
  // folder. A null plant or check is skipped.
  struct Case {
    const char* what;
    std::string path;
    std::function<void()> plant;
    std::string error;  // empty: written
    // The file that must hold the new text, which for a link is its target: writing link.rpp must
    // change real.rpp. Empty means no contents are compared.
    std::string writtenFile;
    std::vector<std::string> listing;
    std::function<void()> check;
  };
  // Permission checks go by the effective user, not the real one.
  const bool root = ::geteuid() == 0;
  // Root writes into any folder its permission bits close; sysfs refuses even root.
  const std::string locked = root ? "/sys/vlt3-atomic-file-test.png" : File("locked/shot.png");
  std::vector<Case> cases = {
      {"a regular file",
       File("show.rpp"),
       [&] { WriteFile(File("show.rpp"), "old"); },
       "",
       File("show.rpp"),
       {"show.rpp"},
       nullptr},
      {"a missing file", File("new.rpp"), nullptr, "", File("new.rpp"), {"new.rpp"}, nullptr},
      {"a link to a file",
       File("link.rpp"),
       [&] {
         WriteFile(File("real.rpp"), "old");
         // The target is relative and resolves against the folder of the link, so it names the
         // real.rpp beside it whatever the working directory is.
         fs::create_symlink("real.rpp", File("link.rpp"));
       },
       "",
       File("real.rpp"),
       {"link.rpp@", "real.rpp"},
       nullptr},
      {"a dangling link",
       File("dangling.rpp"),
       [&] { fs::create_symlink("later.rpp", File("dangling.rpp")); },
       "",
       File("later.rpp"),
       {"dangling.rpp@", "later.rpp"},
       nullptr},
      {"a link into a missing folder",
       File("lost.rpp"),
       [&] { fs::create_symlink("gone/x.rpp", File("lost.rpp")); },
       "cannot write " + File("lost.rpp") + ": No such file or directory",
       "",
       {"lost.rpp@"},
       nullptr},
      {"a folder",
       File("folder.png"),
       [&] { fs::create_directories(File("folder.png/inside")); },
       "cannot write " + File("folder.png") + ": it is a folder",
       "",
       {"folder.png/"},
       [&] { EXPECT_TRUE(fs::is_directory(File("folder.png/inside"))); }},
      {"a FIFO",
       File("pipe.png"),
       [&] { ASSERT_EQ(::mkfifo(File("pipe.png").c_str(), 0600), 0); },
       "cannot write " + File("pipe.png") + ": " + notRegular,
       "",
       {"pipe.png|"},
       nullptr},
      {"a link to a device node",
       File("device.png"),
       [&] { fs::create_symlink("/dev/null", File("device.png")); },
       "cannot write " + File("device.png") + ": " + notRegular,
       "",
       {"device.png@"},
       [] { EXPECT_TRUE(fs::is_character_file("/dev/null")); }},
      {"PATH.part planted as a FIFO",
       File("shot.png"),
       [&] { ASSERT_EQ(::mkfifo(File("shot.png.part").c_str(), 0600), 0); },
       "",
       File("shot.png"),
       {"shot.png", "shot.png.part|"},
       nullptr},
      {"PATH.part planted as a link",
       File("shot.png"),
       [&] {
         // Opening PATH.part without care would follow the link and overwrite victim. Its text
         // "keep" must survive, and the link must still be a link.
         WriteFile(File("victim"), "keep");
         fs::create_symlink("victim", File("shot.png.part"));
       },
       "",
       File("shot.png"),
       {"shot.png", "shot.png.part@", "victim"},
       [&] { EXPECT_EQ(ReadFile(File("victim")), "keep"); }},
      {"an unwritable folder",
       locked,
       [&] {
         // Planted for root as well, although root's path lies elsewhere, so that the expected
         // listing "locked/" holds for both users.
         fs::create_directories(File("locked"));
         // Read and search without write (0500): names inside can be looked up, but creating one
         // fails with EACCES.
         fs::permissions(File("locked"), fs::perms::owner_read | fs::perms::owner_exec);
       },
       "",
       "",
       {"locked/"},
       nullptr},
      {"an empty path", "", nullptr, "cannot write a file without a name", "", {}, nullptr},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one folder and their listings are exact, so leftovers of the round before
    // would fail the next one.
    for (const auto& entry : fs::directory_iterator(folder_)) fs::remove_all(entry.path());
    if (c.plant) c.plant();
    const FileWriteResult result = WriteFileAtomically(c.path, "new text");
    // This case leaves its error field empty, which elsewhere means the write succeeds, so it has
    // to be picked out by its path before the general comparison.
    if (c.path == locked) {
      // The reason is the system's: a closed folder, or a read-only file system.
      EXPECT_FALSE(result.ok);
      EXPECT_TRUE(result.error == "cannot write " + locked + ": " + std::strerror(EACCES) ||
                  result.error == "cannot write " + locked + ": " + std::strerror(EROFS))
          << result.error;
    } else {
      EXPECT_EQ(result.ok, c.error.empty());
      EXPECT_EQ(result.error, c.error);
    }
    if (!c.writtenFile.empty()) {
      EXPECT_EQ(ReadFile(c.writtenFile), "new text");
    }
    // Compared after refusals too: a failed write may leave neither a temporary file nor a changed
    // kind of entry.
    EXPECT_EQ(Listing(), c.listing);
    if (c.check) c.check();
  }
}

// A replaced file keeps who may read it; a new one gets the usual bits.
TEST_F(AtomicFileTest, ReplacedFilesKeepTheirPermissions) {
  const std::string path = File("private.rpp");
  WriteFile(path, "old");
  // Mode 0600 is narrower than what a new file gets under a common umask such as 022 (0644), so a
  // replacement that did not carry the bits over would show.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(WriteFileAtomically(path, "new").ok);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadFile(path), "new");
}

// A name as long as a file name may be still gets its temporary file beside it.
TEST_F(AtomicFileTest, WritesUnderTheLongestFileName) {
  // 255 bytes is the usual limit for one name on Linux file systems. A temporary name made by
  // adding a suffix to this one would be too long to create.
  const std::string path = File(std::string(255, 'n'));
  ASSERT_TRUE(WriteFileAtomically(path, "text").ok);
  EXPECT_EQ(ReadFile(path), "text");
  EXPECT_EQ(Listing(), std::vector<std::string>{std::string(255, 'n')});
}

// The first append creates the file and the second adds to it. The refusals then use the same
// wording as those of WriteFileAtomically.
TEST_F(AtomicFileTest, AppendsToRegularFilesOnlyWithoutBlockingOnAPipe) {
  const std::string log = File("diagnostic.log");
  ASSERT_TRUE(AppendToFile(log, "one\n").ok);
  ASSERT_TRUE(AppendToFile(log, "two\n").ok);
  EXPECT_EQ(ReadFile(log), "one\ntwo\n");

  const std::string pipe = File("pipe.log");
  // Nobody reads from this FIFO, so a plain blocking open for writing would wait forever and the
  // test would hang instead of failing.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const FileWriteResult piped = AppendToFile(pipe, "x");
  EXPECT_EQ(piped.error,
            "cannot write " + pipe + ": it is not a regular file (a device, pipe or socket)");
  fs::create_directories(File("folder.log"));
  EXPECT_EQ(AppendToFile(File("folder.log"), "x").error,
            "cannot write " + File("folder.log") + ": it is a folder");
  // A missing parent folder is reported, not created.
  EXPECT_EQ(AppendToFile(File("missing/x.log"), "x").error,
            "cannot write " + File("missing/x.log") + ": No such file or directory");
}

}  // namespace
}  // namespace vlt3::files
