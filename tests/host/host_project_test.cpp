/*
 * Exercises a project held in memory: GUIDs as text, the marker list with its numbering, and
 * snapshots. The project tests build an empty project from a random source with a fixed seed and
 * then change it through InsertMarker and EraseMarker. A marker is followed by the address of its
 * record, and its index is looked up from that address when one is needed. The snapshot test
 * compares the whole state as text and then the addresses of records that lived through the edits.
 */
#include "host/host_project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "modelled_project.h"

namespace vlt3::host {
namespace {

TEST(HostProjectTest, ReadsGuidsInEitherCaseAndRefusesAnyMisplacedCharacter) {
  GUID guid{};
  // The fourth group and the last one together fill Data4 in reading order: 92 E3 from the fourth,
  // then 6E 93 8A 2D F2 7B, so Data4[0] is 0x92 and Data4[7] is 0x7B.
  ASSERT_TRUE(TryParseGuid("{9E93B833-C300-4AB1-92E3-6E938A2DF27B}", &guid));
  EXPECT_EQ(guid.Data1, 0x9E93B833u);
  EXPECT_EQ(guid.Data2, 0xC300u);
  EXPECT_EQ(guid.Data3, 0x4AB1u);
  EXPECT_EQ(guid.Data4[0], 0x92u);
  EXPECT_EQ(guid.Data4[7], 0x7Bu);
  GUID lower{};
  ASSERT_TRUE(TryParseGuid("{9e93b833-c300-4ab1-92e3-6e938a2df27b}", &lower));
  EXPECT_EQ(FormatGuid(lower), "{9E93B833-C300-4AB1-92E3-6E938A2DF27B}");

  std::mt19937_64 random(3);
  for (int i = 0; i < 20; ++i) {
    const GUID made = MakeGuid(random);
    GUID read{};
    ASSERT_TRUE(TryParseGuid(FormatGuid(made), &read));
    EXPECT_TRUE(read == made);
  }

  // Every position of a good GUID, spoilt in turn with a byte that does not belong there.
  const std::string good = "{9E93B833-C300-4AB1-92E3-6E938A2DF27B}";
  for (size_t at = 0; at < good.size(); ++at) {
    // Six of these stand right beside the hexadecimal ranges in ASCII: '/' and ':' around the
    // digits, '@' and 'G' around A to F, '`' and 'g' around a to f. A range check that is off by
    // one would let one of them through.
    for (char bad : {'G', 'g', '-', '{', ' ', '\0', '/', ':', '@', '`'}) {
      // A dash on a dash or a brace on the opening brace leaves the text good. Of 38 positions
      // times 10 bytes, these 5 drop out and 375 spoilt texts remain.
      if (good[at] == bad) continue;
      std::string text = good;
      text[at] = bad;
      GUID untouched{};
      EXPECT_FALSE(TryParseGuid(text, &untouched)) << text;
    }
  }
  for (const char* text :
       {"", "{}", "9E93B833-C300-4AB1-92E3-6E938A2DF27B", "{9E93B833-C300-4AB1-92E3-6E938A2DF27B}}",
        "{9E93B833C3004AB192E36E938A2DF27B}"}) {
    EXPECT_FALSE(TryParseGuid(text, &guid)) << text;
  }
}

TEST(HostProjectTest, WritesGuidsWithEveryDigitInPlace) {
  EXPECT_EQ(FormatGuid(GUID{}), "{00000000-0000-0000-0000-000000000000}");
  // Small values show the padding: 0x1A becomes 0000001A and 0xB becomes 000B. The first two bytes
  // of Data4, 0 and 0xF, make the group 000F.
  EXPECT_EQ(FormatGuid(GUID{0x1A, 0xB, 0xC00D, {0, 0xF, 0x10, 0xFF, 1, 2, 3, 0xE4}}),
            "{0000001A-000B-C00D-000F-10FF010203E4}");
}

// A marker's record is REAPER's handle to it: it stays put while markers around it come and go,
// and a record handed out again holds only the new marker's values.
TEST(HostProjectTest, MarkerRecordsKeepTheirPlaceWhileTheListChanges) {
  std::mt19937_64 random(4);
  auto project = MakeEmptyProject(random, "7.71/linux-x86_64");
  std::vector<std::pair<HostMarker*, GUID>> added;
  for (int i = 0; i < 300; ++i) {  // several of the store's blocks
    HostMarker marker;
    marker.guid = MakeGuid(random);
    // Positions come in no order and may coincide, so the list is not simply filled in ascending
    // order.
    marker.start = marker.end = static_cast<double>(random() % 1000);
    marker.name = "marker " + std::to_string(i) + " with a name too long for a short string";
    added.emplace_back(project->InsertMarker(marker), marker.guid);
  }
  // The check waits until all 300 inserts are done: a record moved by a later insert would show a
  // wrong GUID here or no longer be found by its address.
  for (const auto& [record, guid] : added) {
    ASSERT_TRUE(record->guid == guid);
    EXPECT_EQ(project->FindMarkerByHandle(record), record);
    EXPECT_EQ(project->markers[static_cast<size_t>(project->FindMarkerIndex(record))], record);
  }

  HostMarker* erased = added[7].first;
  // EraseMarker takes an index, not a record, so the index is looked up right before the call.
  project->EraseMarker(static_cast<size_t>(project->FindMarkerIndex(erased)));
  EXPECT_EQ(project->FindMarkerByHandle(erased), nullptr);
  HostMarker fresh;
  fresh.guid = MakeGuid(random);
  fresh.start = fresh.end = 5;
  HostMarker* reused = project->InsertMarker(fresh);
  // The store hands the record freed last to the next insert. The old long name must be gone from
  // it, which the empty name below shows.
  EXPECT_EQ(reused, erased);
  EXPECT_EQ(reused->name, "");
  EXPECT_TRUE(project->FindMarkerByGuid(fresh.guid) == reused);
  EXPECT_EQ(project->FindMarkerByHandle(added[8].first), added[8].first);
}

// A new marker takes the lowest number no marker of its kind holds, as REAPER numbers them;
// giving a number back lowers that only to it.
TEST(HostProjectTest, NextFreeMarkerNumberIsTheLowestUnusedOfItsKind) {
  std::mt19937_64 random(6);
  auto project = MakeEmptyProject(random, "7.71/linux-x86_64");
  auto add = [&](int number, bool isRegion) {
    HostMarker marker;
    marker.guid = MakeGuid(random);
    marker.number = number;
    marker.isRegion = isRegion;
    project->InsertMarker(marker);
  };
  for (int number : {0, 1, 2, 5}) add(number, false);
  add(1, true);
  auto erase = [&](int number) {
    // Regions are passed over, as they have numbers of their own. The number must belong to a
    // marker in the list, since without a match the index would lie one past the end.
    auto marker =
        std::find_if(project->markers.begin(), project->markers.end(),
                     [&](const HostMarker* m) { return !m->isRegion && m->number == number; });
    project->EraseMarker(static_cast<size_t>(marker - project->markers.begin()));
  };
  // Markers hold 0, 1, 2 and 5, so 3 is the lowest gap. The one region holds 1 and the answer for
  // regions is 2, not 0: counting starts at 1.
  EXPECT_EQ(project->NextFreeMarkerNumber(false), 3);
  EXPECT_EQ(project->NextFreeMarkerNumber(true), 2);
  // Giving back 5 frees a number above the gap, and 0 is not handed out, so the answer stays 3
  // both times.
  for (int number : {5, 0}) {
    erase(number);
    EXPECT_EQ(project->NextFreeMarkerNumber(false), 3) << number;
  }
  erase(2);
  EXPECT_EQ(project->NextFreeMarkerNumber(false), 2);
  EXPECT_EQ(project->NextFreeMarkerNumber(true), 2);
}

// Undo brings back every track and marker of the point, each in the record that held it, as
// REAPER's handles to what survives stay valid across undo.
TEST(HostProjectTest, RestoredStateBringsBackEveryRecordUnderItsOwnHandle) {
  std::mt19937_64 random(5);
  auto project = MakeEmptyProject(random, "7.71/linux-x86_64");
  for (const char* name : {"Lights", "Sound", "Video"}) {
    auto& track = project->tracks.emplace_back(std::make_unique<HostTrack>());
    track->guid = MakeGuid(random);
    track->name = name;
  }
  for (double start : {2.0, 7.0}) {
    HostMarker marker;
    marker.guid = MakeGuid(random);
    marker.start = marker.end = start;
    project->InsertMarker(marker);
  }
  project->timeOffset = 3600;
  project->frameBase = 25;
  project->selectionStart = 1;
  project->selectionEnd = 4;
  const std::string before = test::DescribeModelledProject(*project, {});
  const ProjectSnapshot point = project->TakeSnapshot();
  // Addresses are noted just for records that survive the edits. The third track is dropped below,
  // so it is compared by content alone.
  const HostTrack* lights = project->tracks[0].get();
  const HostTrack* sound = project->tracks[1].get();
  const HostMarker* second = project->markers[1];

  project->tracks[0]->name = "Renamed";
  project->tracks.pop_back();
  // This moves the second marker to index 0; the restore must bring it back to index 1 in the same
  // record.
  project->EraseMarker(0);
  project->timeOffset = 0;
  project->frameBase = 30;
  project->selectionEnd = 9;
  project->RestoreSnapshot(point);

  EXPECT_EQ(test::DescribeModelledProject(*project, {}), before);
  ASSERT_EQ(project->tracks.size(), 3u);
  EXPECT_EQ(project->tracks[0].get(), lights);
  EXPECT_EQ(project->tracks[1].get(), sound);
  ASSERT_EQ(project->markers.size(), 2u);
  EXPECT_EQ(project->markers[1], second);
}

}  // namespace
}  // namespace vlt3::host
