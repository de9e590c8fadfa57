/*
 * Checks how projects are read from and written to text and files, largely by round trips: a
 * project is read, saved, read again and compared. Whole sample projects go through the host's
 * OpenProject and SaveProject, while smaller cases call ReadProjectText and WriteProjectText
 * directly, often by way of ReadAndSave. Comparisons come in three strengths: modelled fields as
 * text, unmodelled fields through FirstSaveDifference, and the saved bytes themselves. Other tests
 * cover which paths may be read or replaced, and hold the quick reader of MARKER lines against the
 * general one.
 */
#include "host/project_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <set>

#include "first_save_check.h"
#include "host/reaper_host.h"
#include "host_test_support.h"
#include "modelled_project.h"

namespace vlt3::host {
namespace {

// Everything the host models of a project, in a comparable form.
struct ModelledFields {
  // Each item is one string, kept in list order, so a changed order counts as a difference too.
  std::vector<std::string> tracks;
  std::vector<std::string> markers;
  std::vector<std::string> lanes;
  std::string settings;
  ExtStateMap extState;
  // The defaulted comparison takes in each member, so a field added to the struct is compared
  // without further work, provided Capture fills it.
  bool operator==(const ModelledFields&) const = default;
};

// Puts the main fields into short strings that read well when a comparison fails; a colour of
// 16842751 with the order R, for instance, gives " c16842751R". Tempo, loop range and the lanes'
// hidden and locked flags are left out here and are covered by DescribeModelledProject.
ModelledFields Capture(const HostProject& p) {
  ModelledFields f;
  for (const auto& t : p.tracks) {
    f.tracks.push_back(FormatGuid(t->guid) + " " + t->name + (t->selected ? " sel" : ""));
  }
  for (const auto& m : p.markers) {
    f.markers.push_back(std::string(m->isRegion ? "R" : "M") + std::to_string(m->number) + " " +
                        FormatRppNumber(m->start) + " " + FormatRppNumber(m->end) + " " + m->name +
                        " c" + std::to_string(m->color) + m->colorOrder + " l" +
                        std::to_string(m->lane) + (m->selected ? " sel" : "") +
                        (m->hidden ? " hid" : "") + " " + FormatGuid(m->guid));
  }
  for (const auto& l : p.lanes) {
    f.lanes.push_back(l.name + " " + std::to_string(l.color) + " " + std::to_string(l.defaultFor) +
                      " " + FormatGuid(l.guid));
  }
  f.settings = FormatRppNumber(p.timeOffset) + " " + std::to_string(p.frameBase) + "/" +
               std::to_string(p.frameDrop) + " cursor " + FormatRppNumber(p.cursor) + " sel " +
               FormatRppNumber(p.selectionStart) + "-" + FormatRppNumber(p.selectionEnd);
  f.extState = p.extState;
  return f;
}

class SampleProjectTest : public testing::TestWithParam<const char*> {
 protected:
  // A skip in SetUp also keeps the test body from running, so a checkout without the samples
  // reports skipped tests rather than failures.
  void SetUp() override {
    if (!test::HasSampleProjects()) GTEST_SKIP() << "no test data at " << VLT3_TESTDATA_DIR;
  }
  // Members are destroyed in reverse order, so the host goes first and the folder it saved into is
  // removed after it.
  test::ScratchFolder scratch;
  Host host{HostOptions{"", kDefaultAppVersion, 7}};
};

TEST_P(SampleProjectTest, SavesAndReopensEveryModelledFieldUnchanged) {
  std::string error;
  std::string source = test::SampleProjectPath(GetParam());
  ASSERT_TRUE(host.OpenProject(source, false, &error)) << error;
  ModelledFields before = Capture(*host.CurrentProject());
  // Without this, a reader that found nothing would pass, since two empty projects compare equal.
  ASSERT_FALSE(before.tracks.empty());

  std::string copy = scratch.File("copy.rpp");
  ASSERT_TRUE(host.SaveProject(host.CurrentProject(), copy, &error)) << error;
  // This fuller text is taken after the save, so it describes the state that the reopened copy has
  // to match.
  std::string everything =
      test::DescribeModelledProject(*host.CurrentProject(), host.CurrentProject()->extState);
  ASSERT_TRUE(host.OpenProject(copy, true, &error)) << error;
  EXPECT_EQ(Capture(*host.CurrentProject()), before);
  EXPECT_EQ(test::DescribeModelledProject(*host.CurrentProject(), host.CurrentProject()->extState),
            everything);
  // Saving the reopened copy must give the same bytes, so a save settles at once: no GUID is made
  // anew and no number drifts in its last digits.
  std::string again = scratch.File("again.rpp");
  ASSERT_TRUE(host.SaveProject(host.CurrentProject(), again, &error)) << error;
  EXPECT_EQ(test::ReadWholeFile(again), test::ReadWholeFile(copy));

  // What the host does not model survives: the original's line ending and unknown blocks.
  std::string original = test::ReadWholeFile(source);
  std::string saved = test::ReadWholeFile(copy);
  bool crlf = original.find("\r\n") != std::string::npos;
  EXPECT_EQ(saved.find("\r\n") != std::string::npos, crlf);
  // Presence must match both ways: a block the original lacks must not turn up in the copy either.
  // The samples need not contain all of these names.
  for (const char* kept : {"<METRONOME", "MASTER_NCH", "SMPTESYNC", "<FXCHAIN", "TRACKID"}) {
    EXPECT_EQ(original.find(kept) != std::string::npos, saved.find(kept) != std::string::npos)
        << kept;
  }
  // An empty result means that no difference was found.
  EXPECT_EQ(test::FirstSaveDifference(original, saved), "");
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleProjectTest,
                         testing::Values("ultraschall-portable_testproject_7.27-win64.rpp",
                                         "tenthpres-techconfigs_sermon-editing_7.34-win64.rpp",
                                         "perlence-rpp_vst_5.50c.rpp"));

// A suite may not mix TEST_F and TEST_P, so the tests without a parameter get a class of their
// own. It still inherits the skip, the folder and the host. GetParam must not be called in them.
class SampleContentTest : public SampleProjectTest {};

TEST_F(SampleContentTest, ListsMarkersAndTracksAsReaperDoes) {
  std::string error;
  ASSERT_TRUE(host.OpenProject(
      test::SampleProjectPath("ultraschall-portable_testproject_7.27-win64.rpp"), false, &error))
      << error;
  const HostProject& ultra = *host.CurrentProject();
  std::vector<int> numbers;
  for (const auto& m : ultra.markers) numbers.push_back(m->number);
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 5, 3, 4}));  // position order, not number order
  EXPECT_EQ(ultra.markers[1]->name, "Test2");
  EXPECT_TRUE(ultra.markers[1]->selected);
  EXPECT_EQ(FormatGuid(ultra.markers[0]->guid), "{9E93B833-C300-4AB1-92E3-6E938A2DF27B}");
  EXPECT_EQ(ultra.markers[2]->name, "Alles Ohne Irgendwas");
  EXPECT_EQ(ultra.tracks.at(0)->name, "trss-mr-death");
  EXPECT_EQ(ultra.frameBase, 30);
  EXPECT_NE(ultra.extState.at("ULTRASCHALL_MARKERDATA").at("MARKERS").find("markername:Test"),
            std::string::npos);
  EXPECT_EQ(ultra.extState.at("CHAPTERURLS").at("10.883404128208"), "https://Tudelu.com");

  ASSERT_TRUE(host.OpenProject(
      test::SampleProjectPath("tenthpres-techconfigs_sermon-editing_7.34-win64.rpp"), false,
      &error))
      << error;
  const HostProject& sermon = *host.CurrentProject();
  // Starts as true so that the false expected below proves that FrameRate writes the flag.
  bool drop = true;
  EXPECT_NEAR(sermon.FrameRate(&drop), 23.976, 0.001);
  EXPECT_FALSE(drop);
  ASSERT_EQ(sermon.tracks.size(), 2u);
  EXPECT_FALSE(sermon.tracks[0]->selected);
  EXPECT_TRUE(sermon.tracks[1]->selected);
  EXPECT_EQ(sermon.cursor, 192);

  ASSERT_TRUE(
      host.OpenProject(test::SampleProjectPath("perlence-rpp_vst_5.50c.rpp"), false, &error))
      << error;
  const HostProject& vst = *host.CurrentProject();
  ASSERT_EQ(vst.markers.size(), 2u);  // three MARKER lines: a marker and a region
  EXPECT_FALSE(vst.markers[0]->isRegion);
  EXPECT_TRUE(vst.markers[1]->isRegion);
  // A region is spread over two MARKER lines: the first gives the start, 4, and the second the
  // end, 6. That is how three lines become two entries.
  EXPECT_EQ(vst.markers[1]->start, 4);
  EXPECT_EQ(vst.markers[1]->end, 6);
  std::vector<std::string> names;
  for (const auto& t : vst.tracks) names.push_back(t->name);
  // These names hold characters with a meaning in the file's own syntax. They must arrive without
  // the quoting used in the file, and the lone "<" must be taken as a name, not as the start of a
  // block.
  EXPECT_EQ(names.at(2), "|Beep Boop");
  EXPECT_EQ(names.at(5), "\"hey");
  EXPECT_EQ(names.at(6), "hey\"");
  EXPECT_EQ(names.at(7), "<");
}

TEST(ProjectFileTest, WritesRegionsAsStartAndEndLinesAndExtStateUpperCase) {
  std::mt19937_64 random(3);
  auto project = MakeEmptyProject(random, "7.71/linux-x86_64");
  // AppendMarker hands back a record inside the project, which is filled in place.
  HostMarker* region = project->AppendMarker();
  region->guid = MakeGuid(random);
  region->isRegion = true;
  region->number = 3;
  region->start = 1.5;
  region->end = 4;
  region->name = "Verse 1";
  region->lane = 1;
  project->extState["Veltrac3"]["project_state_v1"] = "line one\nline two";
  project->extState["Veltrac3"]["short"] = "two words";
  std::string text = WriteProjectText(*project, {});
  std::string guid = FormatGuid(project->markers[0]->guid);
  // The end line carries just the number, the end position, an empty name and the region flag.
  // Name, colour, GUID and lane stand on the start line, whose last field, 1, is the lane. A
  // project made from nothing is written with CRLF.
  EXPECT_NE(
      text.find("  MARKER 3 1.5 \"Verse 1\" 1 0 1 B " + guid + " 0 1\r\n  MARKER 3 4 \"\" 1\r\n"),
      std::string::npos)
      << text;
  // A value with a line feed cannot stand on one line, so it goes into a BIN block as Base64. A
  // value of one line stays readable and gets quotes for its space. Section and key are
  // upper-cased in both forms.
  EXPECT_NE(text.find("    <VELTRAC3\r\n      <BIN PROJECT_STATE_V1\r\n        " +
                      EncodeBase64("line one\nline two") + "\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("      SHORT \"two words\"\r\n"), std::string::npos) << text;
}

// Reads a project, puts the file's ext-state into it as the host does, and saves it.
struct SavedProject {
  ProjectFileReadResult read;
  std::string text;
};

// Runs one read and one save. If the read fails, the text stays empty and read.error says why, so
// callers check read.ok first. The random source is the caller's and moves on between calls, so a
// GUID made anew in a second read would not match the first by chance.
SavedProject ReadAndSave(const std::string& input, std::mt19937_64& random) {
  SavedProject saved{ReadProjectText(input, random), ""};
  if (saved.read.ok) {
    // The reader returns the file's ext-state beside the project, not in it. Without this step the
    // save would lose it.
    saved.read.project->extState = saved.read.fileExtState;
    saved.text = WriteProjectText(*saved.read.project, {});
  }
  return saved;
}

// What the host does not model is written back as it was read, on the first save and after the
// fields it models have changed: the unknown MARKER fields, the rest of a region's end line and of
// the CURSOR, SELECTION, NAME, SEL and <TRACK lines, and a TRACKID naming another GUID.
TEST(ProjectFileTest, FirstSaveKeepsEveryFieldTheHostDoesNotModel) {
  std::mt19937_64 random(1);
  const std::string input = test::ReadWholeFile(std::string(VLT3_FIXTURES_DIR) +
                                                "/host/unmodelled_fields_of_rewritten_lines.rpp");
  SavedProject first = ReadAndSave(input, random);
  ASSERT_TRUE(first.read.ok) << first.read.error;
  // Nothing has been edited yet, so the first save must equal the fixture byte for byte.
  EXPECT_EQ(first.text, input);
  EXPECT_EQ(test::FirstSaveDifference(input, first.text), "");
  // The field-by-field check finds each loss a save could make.
  const std::pair<std::string, std::string> losses[] = {
      {"0 0 2 B", "0 0 1 B"},
      {"} 7 0 tail", "} 0 0 tail"},
      {" tail \"after lane\"", ""},
      {"1 16842751 1 R\n  <", "1\n  <"},
      {"CURSOR 2 cursor-extra 7", "CURSOR 2"},
      {"SELECTION2 0 4 \"loop extra\"", "SELECTION2 0 4"},
      {"TRACKID {77777777", "TRACKID {66666666"},
      {"SEL 0 sel-extra", "SEL 0"},
      {"666666666666} track-extra", "666666666666}"},
  };
  for (const auto& [from, to] : losses) {
    std::string lossy = input;
    // Each text to replace must occur in the fixture: find would otherwise give npos, and replace
    // throws std::out_of_range for that.
    lossy.replace(lossy.find(from), from.size(), to);
    EXPECT_NE(test::FirstSaveDifference(input, lossy), "") << from;
  }

  HostProject& project = *first.read.project;
  project.cursor = 9;
  project.selectionStart = 5;
  project.selectionEnd = 6;
  project.loopEnd = 8;
  // A plain marker's line has no end position, so the changed end shows just for the region, whose
  // end line goes from 4 to 5.
  for (HostMarker* marker : project.markers) {
    marker->name += "x";
    marker->end += 1;
    marker->lane = 1;
  }
  project.tracks[0]->name = "Bass";
  project.tracks[0]->selected = true;
  project.tracks[0]->guid = MakeGuid(random);
  const std::string edited = WriteProjectText(project, {});
  // The check looks at unmodelled fields alone: the new cursor, names, GUID and lanes do not count
  // as differences.
  EXPECT_EQ(test::FirstSaveDifference(input, edited), "");
  // Modelled and kept fields share a line. In the first one the name becomes Introx and the lane
  // 1, while the 2 before B, the 7 after the GUID and the tail behind the lane stay as they were
  // read.
  EXPECT_NE(
      edited.find("\n  MARKER 1 0.5 Introx 0 0 2 B {33333333-3333-3333-3333-333333333333} 7 1 "
                  "tail \"after lane\"\n  MARKER 2 1 x 0 0 1 R "
                  "{44444444-4444-4444-4444-444444444444} 0 1\n"),
      std::string::npos)
      << edited;
  EXPECT_NE(edited.find("\n  MARKER 1 5 \"\" 1 16842751 1 R\n"), std::string::npos) << edited;
  // This TRACKID named a GUID other than the track's, so it stays when the track gets a new one.
  // The track's old GUID must be gone from the whole text, as the last check here shows.
  EXPECT_NE(edited.find("\n    TRACKID {77777777-7777-7777-7777-777777777777}\n"),
            std::string::npos);
  EXPECT_NE(edited.find("\n    SEL 1 sel-extra\n"), std::string::npos);
  EXPECT_EQ(edited.find("{66666666"), std::string::npos);

  // A TRACKID that named the track's own GUID follows the GUID.
  SavedProject plain = ReadAndSave(
      "<REAPER_PROJECT\n<TRACK {66666666-6666-6666-6666-666666666666}\nTRACKID "
      "{66666666-6666-6666-6666-666666666666} x\n>\n>\n",
      random);
  ASSERT_TRUE(plain.read.ok) << plain.read.error;
  // Here TRACKID repeated the track's GUID, so it has to change along with it; the trailing x,
  // which the host does not model, still stays.
  plain.read.project->tracks[0]->guid = project.tracks[0]->guid;
  EXPECT_NE(WriteProjectText(*plain.read.project, {})
                .find("TRACKID " + FormatGuid(project.tracks[0]->guid) + " x\n"),
            std::string::npos);
}

// The preset field names the rate for REAPER; the rate fields after it say it again.
TEST(ProjectFileTest, WritesTheFrameRatePresetOfTheProjectsRate) {
  struct Case {
    int base;
    int drop;
    const char* line;
  };
  // The second number on each line is the preset, and it takes base and drop together to choose
  // it: base 30 gives 3 with drop 1 but 4 with drop 2, and base 24 gives 1 with drop 0 but 0 with
  // drop 2.
  const Case cases[] = {{24, 2, "TIMEMODE 1 0 -1 24 2 0 -1"}, {24, 0, "TIMEMODE 1 1 -1 24 0 0 -1"},
                        {25, 0, "TIMEMODE 1 2 -1 25 0 0 -1"}, {30, 1, "TIMEMODE 1 3 -1 30 1 0 -1"},
                        {30, 2, "TIMEMODE 1 4 -1 30 2 0 -1"}, {60, 0, "TIMEMODE 1 9 -1 60 0 0 -1"}};
  for (const Case& c : cases) {
    std::mt19937_64 random(5);
    auto project = MakeEmptyProject(random, "7.71/linux-x86_64");
    project->frameBase = c.base;
    project->frameDrop = c.drop;
    // The search text runs from the indent to the line end, so an extra field on either side would
    // make it fail.
    EXPECT_NE(WriteProjectText(*project, {}).find(std::string("  ") + c.line + "\r\n"),
              std::string::npos)
        << c.line;
  }
}

// REAPER writes its ruler lanes without GUIDs: each lane gets one of its own, which saves keep,
// as they keep each lane's flags.
TEST(ProjectFileTest, RulerLanesWithoutGuidsGetDistinctOnesThatSavesKeep) {
  std::mt19937_64 random(6);
  // The lanes differ in flags and in length: the second has one field more than the others, and
  // none has a GUID.
  SavedProject first = ReadAndSave(
      "<REAPER_PROJECT 0.1\n  RULERLANE 1 4 \"\" 0 -1\n  RULERLANE 2 8 \"\" 0 -1 0\n"
      "  RULERLANE 3 3 Cues 0 -1\n>\n",
      random);
  ASSERT_TRUE(first.read.ok) << first.read.error;
  const std::vector<HostRulerLane>& lanes = first.read.project->lanes;
  ASSERT_EQ(lanes.size(), 3u);
  std::set<std::string> guids;
  for (const HostRulerLane& lane : lanes) guids.insert(FormatGuid(lane.guid));
  // A set drops duplicates, so three entries mean three different GUIDs. The next check rules out
  // the all-zero GUID as one of them.
  EXPECT_EQ(guids.size(), 3u);
  EXPECT_FALSE(guids.contains(FormatGuid(GUID{})));
  // The third lane's flag field is 3, which sets both hidden and locked and leaves defaultFor at
  // 0.
  EXPECT_TRUE(lanes[2].hidden);
  EXPECT_TRUE(lanes[2].locked);
  EXPECT_EQ(lanes[2].defaultFor, 0);
  // The field this lane left out is written as 0, because the GUID comes after it and has to keep
  // its place on the line.
  EXPECT_NE(first.text.find("RULERLANE 3 3 Cues 0 -1 0 " + FormatGuid(lanes[2].guid)),
            std::string::npos)
      << first.text;
  // The random source has moved on since the first read, so lanes given new GUIDs here, instead of
  // the saved ones, would fail the comparison.
  SavedProject second = ReadAndSave(first.text, random);
  ASSERT_TRUE(second.read.ok) << second.read.error;
  EXPECT_EQ(test::DescribeModelledProject(*second.read.project, {}),
            test::DescribeModelledProject(*first.read.project, {}));
}

// Editors on Windows may put a UTF-8 byte order mark before the first line: it is no part of
// the project, and nothing else before <REAPER_PROJECT is.
TEST(ProjectFileTest, ReadsPastAByteOrderMarkAndNoOtherLeadingBytes) {
  std::mt19937_64 random(5);
  const std::string body = "<REAPER_PROJECT 0.1\r\n  MARKER 1 2 a 0\r\n>\r\n";
  ProjectFileReadResult read = ReadProjectText("\xEF\xBB\xBF" + body, random);
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_EQ(read.project->markers.size(), 1u);
  EXPECT_EQ(read.project->markers[0]->name, "a");
  // The mark is dropped on reading and does not come back in the save.
  EXPECT_TRUE(WriteProjectText(*read.project, {}).starts_with("<REAPER_PROJECT 0.1\r\n"));
  // In turn: a mark cut short, one with a wrong last byte, one without its first byte, and two
  // whole marks in a row. The last shows that a single mark is skipped and no more.
  for (const char* lead : {"\xEF\xBB", "\xEF\xBB\xBE", "\xBB\xBF", "\xEF\xBB\xBF\xEF\xBB\xBF"}) {
    read = ReadProjectText(lead + body, random);
    EXPECT_FALSE(read.ok) << lead;
    EXPECT_EQ(read.error,
              "line 1: not a REAPER project file: the first line must open <REAPER_PROJECT");
  }
}

// Each fixture is read, saved and read again, and its own check runs after both reads. The check
// pins the right values; the comparisons that follow would also pass if both reads made the same
// mistake.
TEST(ProjectFileTest, FilesOnceMisreadReopenExactlyAsSaved) {
  struct Case {
    const char* file;
    std::function<void(const HostProject&)> check;
  };
  const Case cases[] = {
      {"extstate_fields_separated_by_tabs.rpp",
       [](const HostProject& p) { EXPECT_EQ(p.extState.at("S").at("K"), "A\tB"); }},
      {"extstate_quoted_key_and_tab_before_value.rpp",
       [](const HostProject& p) {
         // The quoted key keeps its space as part of the key, and the space inside the value must
         // not split it.
         EXPECT_EQ(p.extState.at("S").at("my key"), "v1 v2");
         EXPECT_EQ(p.extState.at("S").at("K"), "A B");
       }},
      {"extstate_key_starting_with_angle_bracket.rpp",
       [](const HostProject& p) { EXPECT_EQ(p.extState.at("S").at("<K"), ""); }},
      {"region_ending_beyond_1e49.rpp",
       [](const HostProject& p) {
         ASSERT_EQ(p.markers.size(), 1u);
         EXPECT_EQ(p.markers[0]->name, "r");
         EXPECT_EQ(p.markers[0]->start, 5);
         // Compared exactly: the end must come back as the very double that 1e50 stands for.
         EXPECT_EQ(p.markers[0]->end, 1e50);
       }},
      {"timemode_empty_quoted_field.rpp",
       [](const HostProject& p) {
         EXPECT_EQ(p.frameBase, 120);
         EXPECT_EQ(p.frameDrop, 0);
       }},
      {"names_with_carriage_return.rpp",
       [](const HostProject& p) {
         // A carriage return alone does not end a line, so it stays within the name.
         EXPECT_EQ(p.markers.at(0)->name, "Intro\rVerse");
         EXPECT_EQ(p.tracks.at(0)->name, "Lead\rVox");
       }},
      // REAPER tolerates these in files, so they are kept as they are.
      {"duplicate_guids_and_region_numbers.rpp",
       [](const HostProject& p) {
         // Two markers share a GUID and two regions share the number 3. The reader must neither
         // merge them nor give out new values.
         ASSERT_EQ(p.markers.size(), 4u);
         EXPECT_EQ(FormatGuid(p.markers[0]->guid), FormatGuid(p.markers[1]->guid));
         EXPECT_EQ(p.markers[2]->number, 3);
         EXPECT_EQ(p.markers[3]->number, 3);
         ASSERT_EQ(p.tracks.size(), 2u);
         EXPECT_EQ(FormatGuid(p.tracks[0]->guid), FormatGuid(p.tracks[1]->guid));
         EXPECT_EQ(p.tracks[1]->name, "Two");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A new source for each case keeps the result of one from depending on those before it.
    std::mt19937_64 random(1);
    std::string input = test::ReadWholeFile(std::string(VLT3_FIXTURES_DIR) + "/host/" + c.file);
    SavedProject first = ReadAndSave(input, random);
    ASSERT_TRUE(first.read.ok) << first.read.error;
    c.check(*first.read.project);
    SavedProject second = ReadAndSave(first.text, random);
    // The saved text goes into the message, as it is what the second read failed on.
    ASSERT_TRUE(second.read.ok) << second.read.error << "\n" << first.text;
    c.check(*second.read.project);
    EXPECT_EQ(test::DescribeModelledProject(*second.read.project, second.read.fileExtState),
              test::DescribeModelledProject(*first.read.project, first.read.fileExtState));
    // The second save must repeat the first byte for byte. The fixture itself is not the measure
    // here, since the first save may write a line in another form.
    EXPECT_EQ(second.text, first.text);
  }
}

TEST(ProjectFileTest, NumbersAndNamesKeepEveryDigitAndByte) {
  std::mt19937_64 random(4);
  auto project = MakeEmptyProject(random, "7.71/linux-x86_64");
  // The extremes of double, 5e-324 and 1.7976931348623157e308, stand beside values such as 0.1 +
  // 0.2 that need up to 17 digits to read back as the same double.
  const double positions[] = {1e50, 1e-20, 0.1 + 0.2, 1.0 / 3.0, 5e-324, 1.7976931348623157e308};
  std::string name;
  for (int byte = 1; byte < 256; ++byte) {
    // A line feed cannot stand in a line, nor can all three quotes in a quoted token: names
    // like that are refused where they come in.
    if (byte != '\n' && byte != '`') name += static_cast<char>(byte);
  }
  // With a backtick added the name holds all three quotes, and no way to quote it is left.
  EXPECT_FALSE(CanWriteRppToken(name + "`"));
  EXPECT_FALSE(CanWriteRppToken("two\nlines"));
  for (double position : positions) {
    HostMarker* marker = project->AppendMarker();
    marker->guid = MakeGuid(random);
    marker->start = marker->end = position;
    marker->name = "\"" + name;  // quoted, with a carriage return inside
  }
  // The markers were appended with 1e50 first, while a read puts them in order of position.
  // Without sorting, the two descriptions would differ in order alone.
  project->SortMarkers();
  project->cursor = 1.0 / 7.0;
  // The line feed in the middle keeps this value off a single line, and the key starts with the
  // character that opens a block.
  project->extState["Veltrac3"]["<key"] = name + "\n" + name;
  std::string text = WriteProjectText(*project, {});
  ProjectFileReadResult again = ReadProjectText(text, random);
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(test::DescribeModelledProject(*again.project, again.fileExtState),
            test::DescribeModelledProject(*project, project->extState));
}

TEST(ProjectFileTest, ReadsOnlyRegularFilesUpToTheLimit) {
  test::ScratchFolder scratch;
  std::string text, error;
  std::string small = scratch.File("small.rpp");
  test::WriteWholeFile(small, "<REAPER_PROJECT\n>\n");
  ASSERT_TRUE(ReadProjectFileBytes(small, &text, &error)) << error;
  EXPECT_EQ(text, "<REAPER_PROJECT\n>\n");

  // A sparse file: as large as the limit allows and one byte more, without filling the disk.
  std::string huge = scratch.File("huge.rpp");
  test::WriteWholeFile(huge, "");
  std::filesystem::resize_file(huge, kMaxProjectFileBytes + 1);
  struct Case {
    std::string path;
    std::string error;
  };
  // One path for each reason to refuse: a folder, a device, a file over the limit and a missing
  // file. The messages are compared whole, so a change of wording has to be made here too.
  const Case cases[] = {
      {scratch.Path().string(), scratch.Path().string() + " is a folder, not a project file"},
      {"/dev/null",
       "/dev/null is not a regular file (a device, pipe or socket), so it cannot be a project"},
      {huge, huge + " is larger than 1 GiB, the most a project file may hold"},
      {scratch.File("absent.rpp"),
       "cannot open " + scratch.File("absent.rpp") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    // The same error string serves all cases, so each failure must replace the earlier message
    // rather than add to it.
    EXPECT_FALSE(ReadProjectFileBytes(c.path, &text, &error)) << c.path;
    EXPECT_EQ(error, c.error);
  }
}

// A save replaces the file by renaming a finished copy over it, which must never put a project in
// place of a pipe, a device or a socket.
TEST(ProjectFileTest, SavesOverRegularFilesOnly) {
  test::ScratchFolder scratch;
  Host host{HostOptions{"", kDefaultAppVersion, 5}};
  const std::string pipe = scratch.File("pipe.rpp");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string error;
  // The refusal must come before the pipe is opened: opening a pipe for writing waits until
  // someone reads from it, and this test has no reader.
  EXPECT_FALSE(host.SaveProject(host.CurrentProject(), pipe, &error));
  EXPECT_EQ(error,
            "cannot write " + pipe + ": it is not a regular file (a device, pipe or socket)");
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  // The refused save must leave no partial copy beside the target, and the project must not take
  // on a path it was not saved to.
  EXPECT_FALSE(std::filesystem::exists(pipe + ".part"));
  EXPECT_TRUE(host.CurrentProject()->path.empty());

  const std::string plain = scratch.File("plain.rpp");
  test::WriteWholeFile(plain, "old");
  // An existing regular file is replaced as a whole; nothing of "old" stays in front of the new
  // text.
  ASSERT_TRUE(host.SaveProject(host.CurrentProject(), plain, &error)) << error;
  EXPECT_TRUE(test::ReadWholeFile(plain).starts_with("<REAPER_PROJECT"));
}

// A link keeps naming its file: a save through it goes into that file, as writing into it would,
// also when the file is not there yet.
TEST(ProjectFileTest, SavesThroughALinkIntoTheFileItNames) {
  test::ScratchFolder scratch;
  Host host{HostOptions{"", kDefaultAppVersion, 5}};
  std::filesystem::create_directories(scratch.Path() / "real");
  const std::string real = scratch.File("real/show.rpp");
  test::WriteWholeFile(real, "old");
  for (const char* target : {"real/show.rpp", "real/new.rpp"}) {
    SCOPED_TRACE(target);
    // Adding 5 skips "real/", so the links are called link-show.rpp and link-new.rpp.
    const std::string link = scratch.File(std::string("link-") + (target + 5));
    // A relative target is resolved from the folder that holds the link, so both name files in the
    // scratch folder's "real", whatever the working directory is.
    std::filesystem::create_symlink(target, link);
    std::string error;
    ASSERT_TRUE(host.SaveProject(host.CurrentProject(), link, &error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(test::ReadWholeFile(scratch.File(target)).starts_with("<REAPER_PROJECT"));
    // The project remembers the link as its path, not the file behind it, so the next save goes
    // through the link again.
    EXPECT_EQ(host.CurrentProject()->path, link);
  }
  // Just show.rpp and new.rpp may be there: a temporary copy left behind would raise the count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Path() / "real"),
                          std::filesystem::directory_iterator()),
            2);
}

TEST(ProjectFileTest, MarkersOutOfOrderComeInReapersOrderAndLaneFaultsNameTheFirstLine) {
  std::mt19937_64 random(4);
  const std::string text =
      "<REAPER_PROJECT 0.1\n"
      "  MARKER 1 8 c 0\n"
      "  MARKER 2 3 a 1\n"
      "  MARKER 2 6 \"\" 1\n"
      "  MARKER 3 8 d 0\n"
      "  MARKER 4 -1 first 0\n"
      "  MARKER 5 3 b 0\n"
      ">\n";
  ProjectFileReadResult read = ReadProjectText(text, random);
  ASSERT_TRUE(read.ok) << read.error;
  std::vector<std::string> order;
  for (const auto& m : read.project->markers) order.push_back(m->name);
  // Position decides, so -1 comes first. At the equal positions 3 and 8 the order is that of the
  // file: a before b, c before d.
  EXPECT_EQ(order, (std::vector<std::string>{"first", "a", "b", "c", "d"}));
  // The second line with number 2 does not become a marker; it gives region a its end, 6.
  EXPECT_EQ(read.project->markers[1]->end, 6);
  EXPECT_EQ(read.project->FindMarkerIndex(read.project->markers[3]), 3);

  const std::string lanes =
      "<REAPER_PROJECT 0.1\n"
      "  MARKER 1 9 a 0 0 1 B {9E93B833-C300-4AB1-92E3-6E938A2DF27B} 0 1\n"
      "  MARKER 2 5 b 0 0 1 B {9E93B833-C300-4AB1-92E3-6E938A2DF27C} 0 7\n"
      "  MARKER 3 1 c 0 0 1 B {9E93B833-C300-4AB1-92E3-6E938A2DF27D} 0 4\n"
      ">\n";
  read = ReadProjectText(lanes, random);
  EXPECT_FALSE(read.ok);
  // Markers 2 and 3 both name a lane the project lacks. Marker 3 lies earlier in time, at 1, but
  // the message names marker 2, whose line comes first in the file. Marker 1 on lane 1 passes, as
  // the project has two lanes without any RULERLANE line.
  EXPECT_EQ(read.error, "line 3: marker 2 lies on ruler lane 7, but the project has 2 lane(s)");
}

// Writes out a whole record, kept fields included, so that a change to any of them shows. A record
// without kept fields ends after the f flag, while one whose kept fields are all empty ends in
// [|||], so the two stay distinct.
std::string DescribeMarker(const HostMarker& m) {
  return std::to_string(m.number) + " " + FormatRppNumber(m.start) + " " + FormatRppNumber(m.end) +
         " [" + m.name + "] r" + std::to_string(m.isRegion) + " s" + std::to_string(m.selected) +
         " h" + std::to_string(m.hidden) + " o" + std::to_string(m.otherFlags) + " c" +
         std::to_string(m.color) + m.colorOrder + " l" + std::to_string(m.lane) + " " +
         FormatGuid(m.guid) + " f" + std::to_string(m.hasFieldAfterGuid) +
         (m.kept ? " [" + m.kept->afterColor + "|" + m.kept->afterGuid + "|" + m.kept->afterLane +
                       "|" + m.kept->endLine + "]"
                 : "");
}

// The one-pass reader of MARKER lines takes the usual shapes and leaves every other line, with the
// record untouched, to the general reader, which words the errors.
TEST(ProjectFileTest, PlainMarkerLinesReadInOnePassAsTheGeneralReaderReadsThem) {
  struct Case {
    const char* line;
    bool onePass;
  };
  // The true lines show the range the quick reader has to cover: spaces or tabs between fields,
  // all three quotes, leading zeros, exponents, GUIDs in either case, trailing spaces and lines
  // that stop early. The false ones include bad lines as well as good but unusual ones, such as
  // the one with 2 before B.
  const Case cases[] = {
      {"MARKER 1 12.5 Cue_1 0 0 1 B {9E93B833-C300-4AB1-92E3-6E938A2DF27B} 0", true},
      {"MARKER 2 0.48193277310924 \"Verse part 1\" 1 16842751 1 B "
       "{9E93B833-C300-4AB1-92E3-6E938A2DF27B} 0 1",
       true},
      {"MARKER 2 0.9 \"\" 1", true},
      {"MARKER 3 1.5 'it\"s' 8", true},
      {"MARKER 4 -2 `say \"hi\" it's` 16 0", true},
      {"MARKER\t5\t3.25\tname\t\t4 7 1 R", true},
      {"MARKER\t5\t3.25\tname\t\t4 7 x R", false},
      {"MARKER 6 1e2 x 0   ", true},
      {"MARKER 007 5 x 25 0 1 B {9e93b833-c300-4ab1-92e3-6e938a2df27b} 0 3", true},
      {"MARKER 1 12.5 Cue_1 0 0 1 B {9E93B833-C300-4AB1-92E3-6E938A2DF27B}", true},
      // Fields the host keeps without modelling them, where they are not the usual ones.
      {"MARKER 007 5 x 25 0 1 B {9e93b833-c300-4ab1-92e3-6e938a2df27b} 0 3 extra \"open", false},
      {"MARKER 1 12.5 Cue_1 0 0 2 B {9E93B833-C300-4AB1-92E3-6E938A2DF27B} 0", false},
      {"MARKER 1 12.5 Cue_1 0 0 1 B {9E93B833-C300-4AB1-92E3-6E938A2DF27B} 7", false},
      {"MARKER 8 5 \"a\"b 0", false},
      {"MARKER 8 5 \"never closed 0", false},
      {"MARKER 8 5 x", false},
      {"MARKER 8", false},
      {"MARKER -1 5 x 0", false},
      {"MARKER 0000000008 5 x 0", false},
      {"MARKER 8 +5 x 0", false},
      {"MARKER 8 abc x 0", false},
      {"MARKER 8 inf x 0", false},
      {"MARKER 8 5,5 x 0", false},
      {"MARKER 8 5x 0 0", false},
      {"MARKER 8 5 x 1.5", false},
      {"MARKER 8 5 x 0 -5", false},
      {"MARKER 8 5 x 0 0 \"1\" B", false},
      {"MARKER 8 5 x 0 0 1 \"B\"", false},
      {"MARKER 8 5 x 0 0 1 G", false},
      {"MARKER 8 5 x 0 0 1 B {9E93B833-C300-4AB1-92E3-6E938A2DF27}", false},
      {"MARKER 8 5 x 0 0 1 B {9E93B833-C300-4AB1-92E3-6E938A2DF27B}x", false},
      {"MARKER 8 5 x 0 0 1 B {9E93B833-C300-4AB1-92E3-6E938A2DF27B} 0 -1", false},
      {"MARKER 8 5 x 0 0 1 B {9E93B833-C300-4AB1-92E3-6E938A2DF27B} 0 2.5", false},
      {"MARKERS 8 5 x 0", false},
  };
  // Fields a line leaves out keep what the record held.
  HostMarker before;
  // These values are unlike those of a new record, so a reader that cleared a field the line
  // leaves out would be noticed.
  before.name = "old";
  before.color = 77;
  before.colorOrder = "R";
  before.lane = 3;
  before.guid.Data1 = 0x1234;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Both readers start from equal copies, so a difference afterwards comes from the reading.
    HostMarker general = before;
    bool generalGuid = false;
    std::string error;
    const bool generalOk = ReadMarkerLineText(1, c.line, &general, &generalGuid, &error);
    HostMarker onePass = before;
    bool onePassGuid = false;
    ASSERT_EQ(TryReadPlainMarkerLine(c.line, &onePass, &onePassGuid), c.onePass);
    // A refused line must leave no trace, even when the fault comes late, as in a bad lane after a
    // good GUID: the general reader then starts from the same record. What that reader makes of
    // the line is not checked here, as some of these lines are valid.
    if (!c.onePass) {
      EXPECT_EQ(DescribeMarker(onePass), DescribeMarker(before));
      continue;
    }
    // A line the quick reader takes must be one the general reader accepts too, or a faulty line
    // would slip in without an error.
    ASSERT_TRUE(generalOk) << error;
    EXPECT_EQ(DescribeMarker(onePass), DescribeMarker(general));
    EXPECT_EQ(onePassGuid, generalGuid);
  }
}

}  // namespace
}  // namespace vlt3::host
