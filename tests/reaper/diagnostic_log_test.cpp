/*
 * Tests the diagnostic log: the tab-separated lines it appends, its rotation into a previous file,
 * and its export as one report. A simulated host supplies the resource folder, and small helpers
 * read the files back and split them into lines and fields. Tests for exporting run on platforms
 * other than Windows. Removing a function from the host and initializing the API again is how the
 * tests reach the paths for unavailable REAPER functions.
 */
#include "reaper/diagnostic_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/host_test_support.h"
#include "host/reaper_host.h"
#include "model/active_entities.h"
#include "model/show_fixture.h"
#include "reaper/reaper_api.h"
#include "reaper/transport.h"
#include "support/comma_locale.h"

namespace vlt3::reaper {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  // Binary mode keeps the bytes as they are, so sizes and line ends can be compared exactly on all
  // platforms.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& content) {
  // The temporary stream is closed at the end of the statement, so the content is on file before
  // the next call reads it.
  std::ofstream(path, std::ios::binary) << content;
}

// `shape` spells the text with '9' for any digit.
bool HasShape(const std::string& text, const std::string& shape) {
  // Comparing the lengths first keeps the index into shape valid and refuses text that merely
  // starts with the right shape.
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (shape[i] == '9' ? !digit : text[i] != shape[i]) return false;
  }
  return true;
}

// "key=" followed by a whole number, negative where allowed.
bool IsKeyNumber(const std::string& text, const std::string& key, bool negative = false) {
  // rfind with position 0 tests for a prefix without searching the rest of the text.
  if (text.rfind(key + "=", 0) != 0) return false;
  std::size_t at = key.size() + 1;
  if (negative && at < text.size() && text[at] == '-') ++at;
  // With "state=-12" and negative allowed, at moves from 6 to 7 and "12" is compared with the
  // shape "99". A key without digits is refused by the range check.
  return at < text.size() && HasShape(text.substr(at), std::string(text.size() - at, '9'));
}

// Empty parts are kept: two separators in a row give an empty field, and an empty text gives one
// empty part. Counting fields and checking for a final newline rely on this.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string::npos;
       at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// A simulated REAPER whose resource folder is a fresh temporary folder.
class DiagnosticLogTest : public testing::Test {
 protected:
  void SetUp() override {
    // A folder of this process's own: another test run on the machine writes logs of its own.
    scratch.emplace();
    folder = scratch->Path();
    host = std::make_unique<host::Host>(host::HostOptions{folder.string(), "7.71/test", 41});
    InitAPI(host->Info());
    // The time of the last write outlives a single test. Without the reset, the first line of a
    // later test would not show previous_log_us=0.
    ResetDiagnosticLogWriteTime();
    model = ShowProject::CreateEmpty();
    model.EnsureDefaults();
    model.project_id = "proj-1";
  }
  void TearDown() override {
    // The API has to let go of the host's functions before the host is destroyed, and the folder
    // goes last because the host was set up to use it.
    InitAPI(nullptr);
    host.reset();
    scratch.reset();
  }
  fs::path Log() const { return folder / kDiagnosticLogFileName; }
  fs::path Previous() const { return folder / kPreviousDiagnosticLogFileName; }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines = Split(ReadFile(Log()), '\n');
    // An empty last part proves that the log ends with a newline, so no line was left half
    // written. It is dropped because it is not a line.
    EXPECT_EQ(lines.back(), "");
    lines.pop_back();
    return lines;
  }
  std::vector<std::string> LastFields() { return Split(Lines().back(), '\t'); }
  std::string Field(const std::string& prefix) {
    for (const std::string& field : LastFields()) {
      if (field.rfind(prefix, 0) == 0) return field.substr(prefix.size());
    }
    // Differs from an empty string, so a field that is absent cannot pass for one that is present
    // but empty.
    return "<missing>";
  }

  std::optional<vlt3::test::ScratchFolder> scratch;
  fs::path folder;
  std::unique_ptr<host::Host> host;
  ShowProject model;
};

TEST_F(DiagnosticLogTest, ALineHoldsTheTwentyOneFieldsInEveryLocale) {
  Timecode& timecode = vlt3::test::AddTimecode(model, "tc-1", 0, 3600);
  vlt3::test::AddEvent(vlt3::test::AddTrack(timecode, "trk-1"), "ev-1", 4);
  vlt3::test::AddSequence(model, "seq-1", {{"cue-1", 1}});
  SetActiveTrack(model, "trk-1");
  model.selection.SetFocusedSurface(SelectionFocusedSurface::kMainTable);
  // The time offset of 0.25 is added to both times: the cursor logs 12.5 + 0.25 = 12.75 and the
  // play position 2 + 0.25 = 2.25.
  host->CurrentProject()->cursor = 12.5;
  host->CurrentProject()->timeOffset = 0.25;
  host->CurrentProject()->playState = 1;
  host->CurrentProject()->playPosition = 2;
  host->AddMarker(host->CurrentProject(), false, 1, 1, "m", -1, 0)->selected = true;

  // From here on the locale writes decimals with a comma; the log must still use a point, as in
  // "cursor=12.750000".
  vlt3::test::ScopedCommaLocale locale;
  WriteDiagnosticLog("status", model, "Saved");
  // A null event name must give an empty field and not shift the fields after it.
  WriteDiagnosticLog(nullptr, model, "second");
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  const std::vector<std::string> first = Split(lines[0], '\t');
  ASSERT_EQ(first.size(), 21u);
  EXPECT_TRUE(HasShape(first[0], "9999-99-99T99:99:99.999Z")) << first[0];
  EXPECT_EQ(first[1], "status");
  // Entry i belongs to field index i + 2, after the time and the event name. The empty entries
  // mark fields whose values vary between runs; they are checked by shape below.
  const std::vector<std::string> expected = {"project=proj-1",
                                             "model=1:1:1:1:1",
                                             "events=1:ev-1",
                                             "primary=ev-1",
                                             "track=trk-1",
                                             "tracks=1:trk-1",
                                             "cues=0:",
                                             "primary_cue=",
                                             "focus=2",
                                             "",
                                             "cursor=12.750000",
                                             "play=1:2.250000",
                                             "",
                                             "",
                                             "",
                                             "undo=",
                                             "redo=",
                                             "previous_log_us=0",
                                             "detail=Saved"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i].empty()) continue;
    EXPECT_EQ(first[i + 2], expected[i]) << "field " << i + 3;
  }
  EXPECT_EQ(first[11].substr(0, 9), "native=1:");
  EXPECT_TRUE(IsKeyNumber(first[14], "state", true)) << first[14];
  EXPECT_TRUE(IsKeyNumber(first[15], "restore")) << first[15];
  EXPECT_TRUE(IsKeyNumber(first[16], "load")) << first[16];
  const std::vector<std::string> second = Split(lines[1], '\t');
  ASSERT_EQ(second.size(), 21u);
  EXPECT_EQ(second[1], "");
  EXPECT_TRUE(IsKeyNumber(second[19], "previous_log_us")) << second[19];

  // REAPER's next undo and redo steps, each in its own field.
  ASSERT_TRUE(SetTimeSelectionWithUndo("VLT3: First", 1, 2));
  ASSERT_TRUE(SetTimeSelectionWithUndo("VLT3: Second", 3, 4));
  ASSERT_TRUE(DoUndo());
  WriteDiagnosticLog("undo", model, "");
  EXPECT_EQ(Field("undo="), "VLT3: First");
  EXPECT_EQ(Field("redo="), "VLT3: Second");

  host->RemoveFunction("GetRegionOrMarker");
  // The API looks functions up when it is initialized, so a removal takes effect only after this
  // call.
  InitAPI(host->Info());
  WriteDiagnosticLog("x", model, "");
  EXPECT_EQ(Field("native="), "unavailable");
}

TEST_F(DiagnosticLogTest, TextsAreCutAndKeptOnOneLine) {
  struct Case {
    const char* what;
    std::string detail;
    std::string logged;
  };
  // One character of two bytes, used to place the cut in the middle of a character.
  const std::string twoByte = "\xC3\xA9";
  // Tab, newline, carriage return, escape, delete and NUL each become one space. The literal is
  // split after \x7F because the following "e" would be read as part of the hex number, and the
  // NUL is added separately because a C string would end there. Text over 512 bytes is cut at a
  // character start: 511 letters plus a two-byte character are cut at 511, and 600 continuation
  // bytes leave only the dots.
  const Case cases[] = {
      {"controls",
       std::string("a\tb\nc\rd\x1B[0m\x7F"
                   "e") +
           '\0' + "f",
       "a b c d [0m e f"},
      {"600 bytes", std::string(600, 'x'), std::string(512, 'x') + "..."},
      {"512 bytes", std::string(512, 'x'), std::string(512, 'x')},
      {"a character across the cut", std::string(511, 'x') + twoByte + "yy",
       std::string(511, 'x') + "..."},
      {"no character start before the cut", std::string(600, '\x80'), "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteDiagnosticLog("status", model, c.detail);
    EXPECT_EQ(Field("detail="), c.logged);
  }
  // One line per case, although a detail contained line breaks.
  EXPECT_EQ(Lines().size(), 5u);
  // A tab inside the event name would otherwise add a field and shift the ones after it.
  WriteDiagnosticLog("a\tb", model, "");
  EXPECT_EQ(LastFields()[1], "a b");
}

TEST_F(DiagnosticLogTest, IdListsStopAfterAHundredIds) {
  // 150 is past the limit and 100 exactly on it, so the second round shows that a full list gets
  // no dots.
  for (const int count : {150, 100}) {
    SelectionIdSet ids;
    // Starting at 1000 keeps all numbers four digits long, so text order and number order agree
    // and the first hundred ids are ev-1000 to ev-1099.
    for (int i = 0; i < count; ++i) ids.insert(vlt3::test::NumberedId("ev-", 1000 + i));
    model.selection.SetSelection(SelectionEntityKind::kEvent, ids, "", "");
    WriteDiagnosticLog("status", model, "");
    const std::vector<std::string> parts = Split(Field("events="), ':');
    ASSERT_EQ(parts.size(), 2u);
    // The count in front is that of the whole selection, even where the list is cut short.
    EXPECT_EQ(parts[0], std::to_string(count));
    std::vector<std::string> listed = Split(parts[1], ',');
    if (count > 100) {
      EXPECT_EQ(listed.back(), "...");
      listed.pop_back();
    }
    ASSERT_EQ(listed.size(), 100u);
    EXPECT_EQ(listed.front(), "ev-1000");
    EXPECT_EQ(listed.back(), "ev-1099");
  }
}

TEST_F(DiagnosticLogTest, ALineThatWouldPassTheLimitRotatesTheLog) {
  // The existing log is still within the limit and only the next line would pass it, so rotation
  // has to happen before writing. The old log then replaces the previous one, and the new file
  // holds just the new line.
  const std::string old(1048500, 'o');
  WriteFile(Log(), old);
  WriteFile(Previous(), "older");
  WriteDiagnosticLog("status", model, "new");
  EXPECT_EQ(ReadFile(Previous()), old);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(Field("detail="), "new");

  // Below the limit the log only grows.
  WriteFile(Log(), std::string(1000, 'o'));
  WriteDiagnosticLog("status", model, "more");
  EXPECT_EQ(ReadFile(Previous()), old);
  EXPECT_EQ(ReadFile(Log()).substr(0, 1000), std::string(1000, 'o'));
}

#if !defined(_WIN32)
TEST_F(DiagnosticLogTest, ExportWritesHeaderAndBothFilesOrRefuses) {
  const fs::path destination = folder / "out" / "Veltrac3-REAPER.log";
  // The export does not create folders, as the case with a missing parent below shows.
  fs::create_directories(destination.parent_path());
  std::string error;
  EXPECT_FALSE(ExportDiagnosticLog(destination.string(), error));
  EXPECT_EQ(error, "No diagnostic entries yet; open Veltrac3 and repeat the problem first");
  EXPECT_FALSE(fs::exists(destination));

  const std::string header =
      "Veltrac3 REAPER diagnostics\nExtension r6e Beta\nREAPER 7.71/test\n"
      "model counts: Timecodes:Tracks:Events:Sequences:Cues\n";
  // One of the two logs is enough for a report.
  WriteFile(Previous(), "previous line\n");
  EXPECT_TRUE(ExportDiagnosticLog(destination.string(), error)) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(ReadFile(destination), header + "previous line\n");

  WriteFile(Log(), "live line\n");
  EXPECT_TRUE(ExportDiagnosticLog(destination.string(), error)) << error;
  // The previous log comes before the live one, which keeps the lines in the order they were
  // written. The report from the first export is replaced, not appended to.
  EXPECT_EQ(ReadFile(destination), header + "previous line\nlive line\n");
  EXPECT_FALSE(fs::exists(destination.string() + ".part"));

  // The second path goes through "." and so differs as text from the log's path; the check has to
  // compare the files the paths lead to.
  for (const fs::path& live : {Log(), folder / "." / kPreviousDiagnosticLogFileName}) {
    SCOPED_TRACE(live.string());
    EXPECT_FALSE(ExportDiagnosticLog(live.string(), error));
    EXPECT_EQ(error, "Choose a destination outside the live diagnostic log files");
  }
  EXPECT_EQ(ReadFile(Log()), "live line\n");

  // The report cannot take the destination's place: what was there stays.
  const fs::path taken = folder / "out" / "taken";
  fs::create_directories(taken / "inside");
  EXPECT_FALSE(ExportDiagnosticLog(taken.string(), error));
  EXPECT_EQ(error, "The diagnostic log could not be saved: cannot write " + taken.string() +
                       ": it is a folder");
  EXPECT_TRUE(fs::is_directory(taken / "inside"));
  const fs::path missing = folder / "missing" / "x.log";
  EXPECT_FALSE(ExportDiagnosticLog(missing.string(), error));
  EXPECT_EQ(error, "The diagnostic log could not be saved: cannot write " + missing.string() +
                       ": No such file or directory");
  // Both the successful exports and the refused one onto a folder must leave no partly written
  // report behind.
  for (const auto& entry : fs::directory_iterator(destination.parent_path())) {
    EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
  }
}

// Only the chosen file is written: a file or link that happens to carry the name the report is
// first written under is neither followed nor overwritten nor removed.
TEST_F(DiagnosticLogTest, ExportWritesNothingButTheChosenFile) {
  WriteFile(Log(), "live line\n");
  const fs::path destination = folder / "out" / "Veltrac3-REAPER.log";
  fs::create_directories(destination.parent_path());
  const fs::path other = folder / "other.txt";
  struct Case {
    const char* what;
    bool link;
  };
  for (const Case& c : {Case{"a link to another file", true}, Case{"the user's own file", false}}) {
    SCOPED_TRACE(c.what);
    const fs::path part = destination.string() + ".part";
    // Removing a link deletes the link and not the file it points to, so the loop can start over
    // without touching the target.
    fs::remove(part);
    fs::remove(destination);
    WriteFile(other, "keep me\n");
    if (c.link) {
      fs::create_symlink(other, part);
    } else {
      WriteFile(part, "keep me\n");
    }
    std::string error;
    EXPECT_TRUE(ExportDiagnosticLog(destination.string(), error)) << error;
    EXPECT_NE(ReadFile(destination).find("live line\n"), std::string::npos);
    EXPECT_FALSE(fs::is_symlink(destination));
    EXPECT_EQ(ReadFile(other), "keep me\n");
    // Read through the link, this gives the text of the other file, so the content alone cannot
    // tell whether the link was replaced by a file. The next check settles that.
    EXPECT_EQ(ReadFile(part), "keep me\n");
    EXPECT_EQ(fs::is_symlink(part), c.link);
  }
}

// A log that opens but cannot be read (a folder in its place, a failing disk) adds nothing, as a
// log that does not open; the export still answers with a result.
TEST_F(DiagnosticLogTest, ExportLeavesOutALogThatCannotBeRead) {
  const std::string header =
      "Veltrac3 REAPER diagnostics\nExtension r6e Beta\nREAPER 7.71/test\n"
      "model counts: Timecodes:Tracks:Events:Sequences:Cues\n";
  struct Case {
    const char* what;
    bool previousUnreadable;
    bool liveUnreadable;
    bool exported;
    std::string report;
  };
  const Case cases[] = {
      {"previous log unreadable", true, false, true, header + "live line\n"},
      {"live log unreadable", false, true, true, header + "previous line\n"},
      {"both unreadable", true, true, false, ""},
  };
  const fs::path destination = folder / "out" / "Veltrac3-REAPER.log";
  fs::create_directories(destination.parent_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An earlier round may have left a folder in place of a log, and remove_all also deletes a
    // folder that is not empty.
    for (const fs::path& log : {Log(), Previous()}) fs::remove_all(log);
    fs::remove(destination);
    if (c.previousUnreadable) {
      // Creating a subfolder turns the log's own path into a folder, which cannot be read as a
      // file.
      fs::create_directories(Previous() / "inside");
    } else {
      WriteFile(Previous(), "previous line\n");
    }
    if (c.liveUnreadable) {
      fs::create_directories(Log() / "inside");
    } else {
      WriteFile(Log(), "live line\n");
    }
    std::string error;
    EXPECT_EQ(ExportDiagnosticLog(destination.string(), error), c.exported) << error;
    if (c.exported) {
      EXPECT_EQ(ReadFile(destination), c.report);
    } else {
      // With nothing readable, the answer is the same as when there are no logs, and no report
      // with only a header is written.
      EXPECT_EQ(error, "No diagnostic entries yet; open Veltrac3 and repeat the problem first");
      EXPECT_FALSE(fs::exists(destination));
    }
  }
}

// A log file that does not exist yet is still the log's own path: an export written there would
// be appended to, or deleted by the next rotation.
TEST_F(DiagnosticLogTest, ExportRefusesALogPathWhoseFileIsAbsent) {
  struct Case {
    const char* what;
    fs::path present;
    fs::path destination;
  };
  // One log exists in each case and would be enough for an export, so the refusal can only come
  // from the destination.
  const Case cases[] = {
      {"previous log absent", Log(), Previous()},
      {"live log absent", Previous(), folder / "." / kDiagnosticLogFileName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Log());
    fs::remove(Previous());
    WriteFile(c.present, "line\n");
    std::string error;
    EXPECT_FALSE(ExportDiagnosticLog(c.destination.string(), error));
    EXPECT_EQ(error, "Choose a destination outside the live diagnostic log files");
    // The refusal must come before anything is created at the log's path.
    EXPECT_FALSE(fs::exists(c.destination));
    EXPECT_EQ(ReadFile(c.present), "line\n");
  }
}
#endif

TEST_F(DiagnosticLogTest, NothingIsWrittenWithoutAResourceFolder) {
  host->RemoveFunction("GetResourcePath");
  InitAPI(host->Info());
  WriteDiagnosticLog("status", model, "lost");
  EXPECT_FALSE(fs::exists(Log()));
#if !defined(_WIN32)
  std::string error;
  EXPECT_FALSE(ExportDiagnosticLog((folder / "x.log").string(), error));
  EXPECT_EQ(error, "REAPER's resource folder is unavailable");
#endif
  // The version comes from a function of its own and is still known without the resource folder.
  // Once that function is gone as well, the result is an empty string.
  EXPECT_EQ(GetAppVersionString(), "7.71/test");
  host->RemoveFunction("GetAppVersion");
  InitAPI(host->Info());
  EXPECT_EQ(GetAppVersionString(), "");
}

}  // namespace
}  // namespace vlt3::reaper
