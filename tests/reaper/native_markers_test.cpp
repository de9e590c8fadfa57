/*
 * Exercises reading, writing, creating, deleting and selecting REAPER's markers and regions
 * against a simulated host. A test puts objects straight into the host's project, calls the
 * functions under test, then compares three things: the returned records, the host's own objects
 * and the log of API calls. GUIDs tie these together, because list indexes shift whenever an
 * object moves or goes. Several tests set a fault on one host call to reach failure paths, and the
 * fault stays in force until it is cleared, so the order of setting, calling and clearing matters.
 */
#include "reaper/native_markers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "host/color_theme.h"
#include "project_state_host_fixture.h"
#include "reaper/reaper_api.h"
#include "reaper/state_commit.h"

namespace vlt3::reaper {
namespace {

using host::HostMarker;

// Leaves number, lane, colours and flags at the record's own defaults, so a test sets just the
// fields it is about. There is no GUID yet, as the object does not exist until a create call
// succeeds.
NativeMarkerRegionProperties Request(NativeMarkerRegionKind kind, double start, double end,
                                     const char* name) {
  NativeMarkerRegionProperties request;
  request.kind = kind;
  request.start = start;
  request.end = end;
  request.name = name;
  return request;
}

// A marker is a single point, so its end is given as its start.
NativeMarkerRegionProperties Marker(double start, const char* name) {
  return Request(NativeMarkerRegionKind::kMarker, start, start, name);
}

NativeMarkerRegionProperties Region(double start, double end, const char* name) {
  return Request(NativeMarkerRegionKind::kRegion, start, end, name);
}

class NativeMarkersTest : public test::ProjectStateHostTest {
 protected:
  // Bypasses the code under test and returns the host's own object. Later writes through the API
  // show up in it, and a test can alter it directly to imitate an edit made in REAPER.
  HostMarker* Add(bool region, double start, double end, const char* name, int number = -1) {
    return host.AddMarker(&Project(), region, start, end, name, number, 0);
  }
  std::string GuidOf(const HostMarker* marker) { return host::FormatGuid(marker->guid); }
  // The names of the calls made since the last look, with their arguments.
  std::vector<std::string> Calls(const std::string& name) {
    std::vector<std::string> calls;
    // Reading the log does not empty it, so several queries can follow one action. A test that
    // wants just the calls of its latest step has to clear the log first.
    for (const host::CallRecord& call : host.CallLog()) {
      if (call.name == name) calls.push_back(call.arguments);
    }
    return calls;
  }
  std::vector<std::string> RefreshCalls() {
    std::vector<std::string> calls;
    // One pass over the log for all three names keeps their relative order, which separate queries
    // by name would lose. Arguments are added only when there are some, giving
    // "PreventUIRefresh(1)" but plain "UpdateTimeline".
    for (const host::CallRecord& call : host.CallLog()) {
      if (call.name == "PreventUIRefresh" || call.name == "UpdateTimeline" ||
          call.name == "UpdateArrange") {
        calls.push_back(call.name + (call.arguments.empty() ? "" : "(" + call.arguments + ")"));
      }
    }
    return calls;
  }
};

TEST_F(NativeMarkersTest, ReadsEveryObjectInReapersOrder) {
  HostMarker* verse = Add(true, 2, 5, "Verse", 3);
  // The 0x1000000 bit marks the colour as a custom one; the low three bytes are the colour itself.
  verse->color = 0x10000FF;
  Add(false, 1, 1, "Cue");
  HostMarker* backwards = Add(true, 7, 9, "Backwards");
  backwards->end = 6;  // a region REAPER reports with its end before its start
  backwards->selected = true;

  bool allRead = false;
  const std::vector<NativeMarkerRegionProperties> objects = EnumerateNativeMarkerRegions(&allRead);
  EXPECT_TRUE(allRead);
  ASSERT_EQ(objects.size(), 3u);
  // "Cue" was added second but starts at 1, before "Verse" at 2, so it takes index 0. The records
  // follow the timeline and not the order of adding.
  const NativeMarkerRegionProperties& cue = objects[0];
  EXPECT_EQ(cue.kind, NativeMarkerRegionKind::kMarker);
  EXPECT_EQ(cue.name, "Cue");
  EXPECT_EQ(cue.index, 0);
  EXPECT_EQ(cue.start, 1);
  EXPECT_EQ(cue.end, 1);
  EXPECT_EQ(cue.laneNumber, 0);
  const NativeMarkerRegionProperties& read = objects[1];
  EXPECT_EQ(read.guid, GuidOf(verse));
  EXPECT_EQ(read.kind, NativeMarkerRegionKind::kRegion);
  EXPECT_EQ(read.number, 3);
  EXPECT_EQ(read.index, 1);
  EXPECT_EQ(read.end, 5);
  EXPECT_EQ(read.customColor, 0x10000FF);
  EXPECT_EQ(read.displayedColor, 0x10000FF);
  EXPECT_EQ(read.laneNumber, 1);
  EXPECT_TRUE(read.visible);
  EXPECT_FALSE(read.uiSelected);
  // The host holds 7 to 6 here. The read raises the end to the start, giving 7 to 7, so callers do
  // not meet a region of negative length.
  EXPECT_EQ(objects[2].start, 7);
  EXPECT_EQ(objects[2].end, 7);
  EXPECT_TRUE(objects[2].uiSelected);

  // The GUID list has to agree with the full records in both content and order.
  EXPECT_EQ(EnumerateNativeMarkerRegionGuids(&allRead),
            (std::vector<std::string>{cue.guid, read.guid, objects[2].guid}));
  NativeMarkerRegionProperties found;
  ASSERT_TRUE(GetNativeMarkerRegionByGuid(read.guid, found));
  EXPECT_EQ(found.name, "Verse");
  // The preset name is the witness that a failed lookup leaves the caller's record as it was, for
  // an unknown GUID as well as for an empty one.
  NativeMarkerRegionProperties untouched;
  untouched.name = "kept";
  EXPECT_FALSE(GetNativeMarkerRegionByGuid("{00000000-0000-0000-0000-000000000000}", untouched));
  EXPECT_FALSE(GetNativeMarkerRegionByGuid("", untouched));
  EXPECT_EQ(untouched.name, "kept");
}

TEST_F(NativeMarkersTest, ReadNumbersFallBackWhenNotFiniteAndRoundHalvesAwayFromZero) {
  const std::string guid = GuidOf(Add(false, 1, 1, "M"));
  struct Case {
    double value;
    double start;
    int32_t integer;     // number, index and lane: -1 when not finite
    int32_t color;       // both colours: 0 when not finite
    bool flag, visible;  // hidden and selected default to false, visible to true
  };
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  // Positions keep their fraction while whole numbers are rounded: 2.5 gives start 2.5 but number
  // 3, -2.5 gives -3, and 1.49 gives 1. NaN and infinity fall back to start 0. For the flags, a
  // finite value other than zero counts as set, even a negative one.
  const Case cases[] = {
      {nan, 0, -1, 0, false, true},   {inf, 0, -1, 0, false, true},
      {2.5, 2.5, 3, 3, true, true},   {-2.5, -2.5, -3, -3, true, true},
      {1.49, 1.49, 1, 1, true, true}, {0, 0, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // REAPER answers every number of the object with this value.
    host.SetCallResult("GetRegionOrMarkerInfo_Value", c.value);
    NativeMarkerRegionProperties read;
    ASSERT_TRUE(GetNativeMarkerRegionByGuid(guid, read));
    EXPECT_EQ(read.start, c.start);
    EXPECT_EQ(read.end, read.start);
    EXPECT_EQ(read.number, c.integer);
    EXPECT_EQ(read.index, c.integer);
    EXPECT_EQ(read.laneNumber, c.integer);
    EXPECT_EQ(read.customColor, c.color);
    EXPECT_EQ(read.displayedColor, c.color);
    EXPECT_EQ(read.hidden, c.flag);
    EXPECT_EQ(read.uiSelected, c.flag);
    EXPECT_EQ(read.visible, c.visible);

    // A selection REAPER reports as no number is no selection, and cannot be confirmed.
    NativeMarkerRegionGuidSet selected;
    ASSERT_TRUE(GetNativeMarkerRegionSelection(selected));
    // The selection set takes the positive values 2.5 and 1.49 but not -2.5, although the record
    // read above reports uiSelected for -2.5 as well.
    EXPECT_EQ(selected.size(), c.value > 0 && std::isfinite(c.value) ? 1u : 0u);
    const bool reportedSelected = std::isfinite(c.value) && c.value != 0;
    // The host's answer is fixed, so no write can change what is read back. The call therefore
    // succeeds just when the wanted state is the one already reported: 2.5 confirms the set with
    // the object and refuses the empty set, and NaN does the reverse.
    EXPECT_EQ(SetNativeMarkerRegionSelection({guid}, nullptr, false), reportedSelected);
    EXPECT_EQ(SetNativeMarkerRegionSelection({}, nullptr, false), !reportedSelected);
  }
}

TEST_F(NativeMarkersTest, AnObjectThatCannotBeReadIsReportedNotDropped) {
  Add(false, 1, 1, "A");
  Add(false, 2, 2, "B");
  // REAPER's list changed under the enumeration: one more object counted than can be fetched.
  host.SetCallResult("GetNumRegionsOrMarkers", 3);
  // Preset to the opposite of the expected result, so the check fails if the function does not
  // write the flag. The objects that could be fetched are still returned.
  bool allRead = true;
  EXPECT_EQ(EnumerateNativeMarkerRegions(&allRead).size(), 2u);
  EXPECT_FALSE(allRead);
  allRead = true;
  EXPECT_EQ(EnumerateNativeMarkerRegionGuids(&allRead).size(), 2u);
  EXPECT_FALSE(allRead);
  host.ClearCallFault("GetNumRegionsOrMarkers");

  host.RemoveFunction("GetRegionOrMarker");
  Refetch();
  EXPECT_FALSE(IsNativeMarkerRegionApiAvailable());
  // With the API missing, an empty list alone would look like a project without markers. The
  // cleared flag is what tells the two apart.
  allRead = true;
  EXPECT_TRUE(EnumerateNativeMarkerRegions(&allRead).empty());
  EXPECT_FALSE(allRead);
}

TEST_F(NativeMarkersTest, AWriteOrdersRegionEndsSoTheStartNeverPassesTheEnd) {
  HostMarker* region = Add(true, 2, 4, "R", 4);
  NativeMarkerRegionProperties record;
  ASSERT_TRUE(GetNativeMarkerRegionByGuid(GuidOf(region), record));
  host.SetCallLogging(true);

  struct Move {
    double start, end;
    const char* first;
  };
  // The region begins at 2 to 4. Going to 6 to 8, writing the start first would pass through 6 to
  // 4, so the end goes first. From there to 1 to 2, writing the end first would pass through 6 to
  // 2, so the start goes first.
  for (const Move& move : {Move{6, 8, "D_ENDPOS"}, Move{1, 2, "D_STARTPOS"}}) {
    host.ClearCallLog();
    record.start = move.start;
    record.end = move.end;
    ASSERT_TRUE(SetNativeMarkerRegionProperties(record));
    std::vector<std::string> positions;
    for (const std::string& arguments : Calls("SetRegionOrMarkerInfo_Value")) {
      // Matches both D_STARTPOS and D_ENDPOS and drops the other attributes the same write may
      // set, leaving the two position calls in the order they were made.
      if (arguments.find("POS\"") != std::string::npos) positions.push_back(arguments);
    }
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_NE(positions[0].find(move.first), std::string::npos) << positions[0];
    EXPECT_EQ(region->start, move.start);
    EXPECT_EQ(region->end, move.end);
  }

  record.name = "Renamed";
  // Given without the custom flag; the write adds it, so the host ends up with 0x10000FF.
  record.customColor = 0xFF;
  record.laneNumber = 3;  // the project has lanes 0 and 1: two are appended
  record.hidden = true;
  // A number of -1 asks for no change, so the region keeps the 4 it was created with.
  record.number = -1;
  ASSERT_TRUE(SetNativeMarkerRegionProperties(record));
  EXPECT_EQ(region->name, "Renamed");
  EXPECT_EQ(region->color, 0x10000FF);
  EXPECT_EQ(region->lane, 3);
  EXPECT_EQ(Project().lanes.size(), 4u);
  EXPECT_TRUE(region->hidden);
  EXPECT_EQ(region->number, 4);
}

// Colours reach REAPER as ColorToNative (r, g, b) with the custom flag and come back through
// ColorFromNative: a pure red is red in REAPER's list whichever byte order REAPER keeps.
TEST_F(NativeMarkersTest, ColoursGoThroughReapersNativeOrderBothWays) {
  struct Case {
    const char* name;
    bool windowsOrder;
    int stored;  // what REAPER keeps for pure red
  };
  // SWELL order keeps red in the high byte and Windows order keeps it in the low byte, each with
  // the 0x1000000 flag on top. The records themselves hold red in the high byte in both cases.
  const Case cases[] = {{"SWELL order", false, 0x1FF0000}, {"Windows order", true, 0x10000FF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::SetWindowsColorOrder(c.windowsOrder);
    NativeMarkerRegionProperties red = Marker(1, c.name);
    red.customColor = 0xFF0000;
    std::vector<NativeMarkerRegionProperties> created;
    ASSERT_TRUE(CreateNativeMarkerRegions({red}, created));
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].customColor, 0x1FF0000);
    HostMarker* made = nullptr;
    // Both cases add a marker at position 1 to the same project, so the name is what identifies
    // the one made in this round.
    for (HostMarker* marker : Project().markers) {
      if (marker->name == c.name) made = marker;
    }
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->color, c.stored);
    int r = 0, g = 0, b = 0;
    // The mask removes the custom flag, leaving the three colour bytes for the conversion.
    host::HostColorFromNative(made->color & 0xFFFFFF, &r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g + b, 0);
    // A later write of the same colour goes through I_CUSTOMCOLOR the same way.
    made->color = 0;
    NativeMarkerRegionProperties record;
    ASSERT_TRUE(GetNativeMarkerRegionByGuid(GuidOf(made), record));
    record.customColor = 0xFF0000;
    ASSERT_TRUE(SetNativeMarkerRegionProperties(record));
    EXPECT_EQ(made->color, c.stored);
    ASSERT_TRUE(GetNativeMarkerRegionByGuid(GuidOf(made), record));
    EXPECT_EQ(record.customColor, 0x1FF0000);
  }
  // The byte order is set through a free function and not on the fixture's host, so it is put back
  // for the tests that run after this one.
  host::SetWindowsColorOrder(false);
}

TEST_F(NativeMarkersTest, AWriteThatCannotApplyFailsAndAWrongKindWritesNothing) {
  HostMarker* region = Add(true, 2, 4, "R");
  NativeMarkerRegionProperties valid;
  ASSERT_TRUE(GetNativeMarkerRegionByGuid(GuidOf(region), valid));
  struct Case {
    const char* what;
    std::function<void(NativeMarkerRegionProperties&)> change;
  };
  // Each entry spoils one field of a record that is otherwise valid, so a refusal can be traced to
  // that field. "start after end" turns the region's 2 to 4 into 5 to 4.
  const Case refused[] = {
      {"kind changes", [](auto& r) { r.kind = NativeMarkerRegionKind::kMarker; }},
      {"kind unknown", [](auto& r) { r.kind = static_cast<NativeMarkerRegionKind>(7); }},
      {"negative start", [](auto& r) { r.start = -1; }},
      {"start not a number", [](auto& r) { r.start = std::nan(""); }},
      {"end infinite", [](auto& r) { r.end = std::numeric_limits<double>::infinity(); }},
      {"start after end", [](auto& r) { r.start = 5; }},
      {"number below -1", [](auto& r) { r.number = -2; }},
      {"lane below -1", [](auto& r) { r.laneNumber = -2; }},
      {"lane far beyond the lanes", [](auto& r) { r.laneNumber = 1000000; }},
      {"unknown GUID", [](auto& r) { r.guid = "{00000000-0000-0000-0000-000000000000}"; }},
      {"no GUID", [](auto& r) { r.guid.clear(); }},
  };
  host.ResetCallCounts();
  for (const Case& c : refused) {
    // A fresh copy for each case, so that one change does not carry over into the next.
    NativeMarkerRegionProperties record = valid;
    c.change(record);
    EXPECT_FALSE(SetNativeMarkerRegionProperties(record)) << c.what;
  }
  // No attribute was written in any of the cases, so a refusal comes before the first write and a
  // record is not left half applied.
  EXPECT_EQ(host.CallCount("SetRegionOrMarkerInfo_Value"), 0);
  EXPECT_EQ(host.CallCount("GetSetProjectInfo"), 1);  // only the far lane asked the lane count
  EXPECT_EQ(region->name, "R");

  // REAPER takes none of the writes: the read-back tells.
  host.FailCall("SetRegionOrMarkerInfo_Value");
  valid.start = 3;
  EXPECT_FALSE(SetNativeMarkerRegionProperties(valid));
  EXPECT_EQ(region->start, 2);

  // REAPER reads back the start that was asked for but another end: still a failed write.
  host.ClearCallFault("SetRegionOrMarkerInfo_Value");
  host.SetCallResult("GetRegionOrMarkerInfo_Value", 5);
  valid.start = 5;
  valid.end = 8;
  EXPECT_FALSE(SetNativeMarkerRegionProperties(valid));
}

TEST_F(NativeMarkersTest, ABatchMatchesEachNewObjectToItsRequestAndRedrawsOnce) {
  // "A" and the later "B" are both markers at position 1, so kind and position cannot tell which
  // new object belongs to which request. The results must still come back in the order of the
  // requests.
  NativeMarkerRegionProperties numbered = Marker(1, "A");
  numbered.number = 10;
  NativeMarkerRegionProperties laned = Region(2, 3, "R");
  laned.customColor = 0xFF;
  // The project starts with lanes 0 and 1, so lanes 2 and 3 have to be appended first.
  laned.laneNumber = 3;
  laned.hidden = true;
  laned.uiSelected = true;
  std::vector<NativeMarkerRegionProperties> created;
  host.SetCallLogging(true);
  {
    NativeMarkerRegionMutationBatch outer;  // a caller's batch around it
    ASSERT_TRUE(CreateNativeMarkerRegions({numbered, laned, Marker(1, "B")}, created));
    // Still 1 inside the outer batch: the creation neither added a second hold on the display nor
    // released the caller's.
    EXPECT_EQ(host.UiRefreshPrevention(), 1);
  }
  // The hold is released before the redraw is asked for, and the two update calls appear once for
  // the whole batch, when the outermost one ends.
  EXPECT_EQ(RefreshCalls(), (std::vector<std::string>{"PreventUIRefresh(1)", "PreventUIRefresh(-1)",
                                                      "UpdateTimeline", "UpdateArrange"}));
  EXPECT_EQ(host.UiRefreshPrevention(), 0);
  ASSERT_EQ(created.size(), 3u);
  EXPECT_EQ(created[0].name, "A");
  EXPECT_EQ(created[0].number, 10);
  EXPECT_EQ(created[1].name, "R");
  EXPECT_EQ(created[1].customColor, 0x10000FF);
  EXPECT_EQ(created[1].laneNumber, 3);
  EXPECT_TRUE(created[1].hidden);
  EXPECT_TRUE(created[1].uiSelected);
  EXPECT_EQ(created[2].name, "B");
  std::vector<std::string> appended;
  for (const std::string& arguments : Calls("GetSetProjectInfo")) {
    if (arguments.find("RULER_LANE_ORDER") != std::string::npos) appended.push_back(arguments);
  }
  // One append per missing lane, in rising order, with none for the lanes that already exist.
  EXPECT_EQ(appended, (std::vector<std::string>{"null, \"RULER_LANE_ORDER:2\", -1, true",
                                                "null, \"RULER_LANE_ORDER:3\", -1, true"}));
  for (const NativeMarkerRegionProperties& object : created) {
    NativeMarkerRegionProperties read;
    ASSERT_TRUE(GetNativeMarkerRegionByGuid(object.guid, read));
    EXPECT_EQ(read.name, object.name);
  }

  NativeMarkerRegionProperties single;
  ASSERT_TRUE(CreateNativeMarkerRegion(Marker(4, "C"), &single));
  EXPECT_EQ(single.name, "C");
  EXPECT_EQ(Project().markers.size(), 4u);
  // An empty request list counts as success and still clears the output, which held the three
  // records of the earlier batch.
  EXPECT_TRUE(CreateNativeMarkerRegions({}, created));
  EXPECT_TRUE(created.empty());
}

// Creation is all or nothing. The batch can fail before, during or after REAPER adds objects, and
// in each case the project must end up holding just what it held before. Most cases put a valid
// "A" first, so that there can be something to roll back.
TEST_F(NativeMarkersTest, AFailedBatchDeletesWhateverItCreated) {
  struct Case {
    const char* what;
    std::vector<NativeMarkerRegionProperties> requests;
    std::function<void()> fault;
  };
  NativeMarkerRegionProperties takenNumber = Region(8, 9, "Taken");
  takenNumber.number = 5;  // region 5 exists already: REAPER hands out another number
  NativeMarkerRegionProperties farLane = Marker(3, "Far");
  farLane.laneNumber = 300;  // beyond the lane cap: the post-write fails
  NativeMarkerRegionProperties laned = Marker(3, "Laned");
  laned.laneNumber = 1;
  NativeMarkerRegionProperties notNormal = Marker(-1, "Negative");
  // The last case reports two objects while "Existing" is the only one there when the batch
  // starts, so the list of what was present beforehand cannot be read completely.
  const Case cases[] = {
      {"a request does not normalise", {Marker(1, "A"), notNormal, Marker(2, "C")}, {}},
      {"another number than asked", {Marker(1, "A"), takenNumber}, {}},
      {"REAPER answers no number",
       {Marker(1, "A"), Marker(2, "B")},
       [this] { host.SetCallResult("AddProjectMarker2", -1); }},
      {"REAPER answers a wrong number",
       {Marker(1, "A")},
       [this] { host.SetCallResult("AddProjectMarker2", 99); }},
      {"the post-write fails", {Marker(1, "A"), farLane}, {}},
      {"the read-back differs",
       {Marker(1, "A"), laned},
       [this] { host.FailCall("SetRegionOrMarkerInfo_Value"); }},
      {"an object of the project cannot be read",
       {Marker(1, "A")},
       [this] { host.SetCallResult("GetNumRegionsOrMarkers", 2); }},
  };
  // The form with the caller's set gets an empty one, as stale as a set can be: the rollback
  // must still leave the object that was there.
  for (const bool withStaleSet : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (withStaleSet ? ", stale set" : ""));
      Project().markers.clear();
      // Number 5 is what makes the "Taken" request collide, as both are regions asking for the
      // same number.
      Add(true, 0, 1, "Existing", 5);
      if (c.fault) c.fault();
      // Starts with a leftover record, to show that a failed call clears the output instead of
      // leaving old results in it.
      std::vector<NativeMarkerRegionProperties> created{Marker(0, "stale")};
      // The empty set claims that the project held nothing. A rollback that deleted whatever is
      // not in the set would take "Existing" along with the new objects.
      EXPECT_FALSE(withStaleSet ? CreateNativeMarkerRegions(c.requests, {}, created)
                                : CreateNativeMarkerRegions(c.requests, created));
      host.ClearCallFault("AddProjectMarker2");
      host.ClearCallFault("SetRegionOrMarkerInfo_Value");
      host.ClearCallFault("GetNumRegionsOrMarkers");
      EXPECT_TRUE(created.empty());
      ASSERT_EQ(Project().markers.size(), 1u);
      EXPECT_EQ(Project().markers[0]->name, "Existing");
      // The failure path has to release its hold on the display too, or REAPER would stay frozen.
      EXPECT_EQ(host.UiRefreshPrevention(), 0);
    }
}

TEST_F(NativeMarkersTest, DeletionAndLaneMovesGoByGuid) {
  HostMarker* marker = Add(false, 1, 1, "M");
  Add(false, 2, 2, "Other");
  const std::string guid = GuidOf(marker);

  // Lanes 2, 3 and 4 are appended to the existing 0 and 1, which makes five.
  ASSERT_TRUE(SetNativeMarkerRegionLane(guid, 4));
  EXPECT_EQ(marker->lane, 4);
  EXPECT_EQ(Project().lanes.size(), 5u);
  // -1 names no lane to move to, so it is refused here.
  EXPECT_FALSE(SetNativeMarkerRegionLane(guid, -1));
  EXPECT_FALSE(SetNativeMarkerRegionLane("{00000000-0000-0000-0000-000000000000}", 1));

  host.ResetCallCounts();
  EXPECT_FALSE(DeleteNativeMarkerRegionByGuid("{00000000-0000-0000-0000-000000000000}"));
  EXPECT_FALSE(DeleteNativeMarkerRegionByGuid(""));
  // Both failed deletions stopped at the lookup and did not reach REAPER's delete call.
  EXPECT_EQ(host.CallCount("DeleteProjectMarkerByIndex"), 0);
  ASSERT_TRUE(DeleteNativeMarkerRegionByGuid(guid));
  ASSERT_EQ(Project().markers.size(), 1u);
  EXPECT_EQ(Project().markers[0]->name, "Other");
}

TEST_F(NativeMarkersTest, DeletionTakesReapersListIndexNotTheDisplayedNumber) {
  Project().markers.clear();
  // Numbers chosen so that neither a number nor a number minus one is the object's list index.
  HostMarker* region = Add(true, 0, 10, "R", 4);
  HostMarker* early = Add(false, 5, 5, "Early", 7);
  Add(false, 8, 8, "Late", 9);
  Add(false, 9, 9, "Last", 12);

  // A move puts "Early" last in REAPER's list; the write itself finds it again by GUID.
  NativeMarkerRegionProperties moved;
  ASSERT_TRUE(GetNativeMarkerRegionByGuid(GuidOf(early), moved));
  // The list is now R at 0, Early at 1, Late at 2 and Last at 3, while their numbers are 4, 7, 9
  // and 12.
  EXPECT_EQ(moved.index, 1);
  moved.start = moved.end = 20;
  ASSERT_TRUE(SetNativeMarkerRegionProperties(moved));
  NativeMarkerRegionProperties read;
  ASSERT_TRUE(GetNativeMarkerRegionByGuid(GuidOf(early), read));
  // Moving Early to 20 shifts Late to 1 and Last to 2. The index in the record read before the
  // move is now out of date, but the number stays 7.
  EXPECT_EQ(read.index, 3);
  EXPECT_EQ(read.number, 7);

  // The index has to be looked up at the moment of deletion. Using the earlier index 1 would
  // remove Late instead.
  ASSERT_TRUE(DeleteNativeMarkerRegionByGuid(GuidOf(early)));
  ASSERT_TRUE(DeleteNativeMarkerRegionByGuid(GuidOf(region)));
  std::vector<std::string> left;
  for (const HostMarker* marker : Project().markers) left.push_back(marker->name);
  EXPECT_EQ(left, (std::vector<std::string>{"Late", "Last"}));
}

TEST_F(NativeMarkersTest, ASelectionChangeIsOneUndoPointWithItsOwnSelectionStep) {
  ASSERT_TRUE(CommitProjectStateChange(Model("Show"), "VLT3: Name project", nullptr));
  EXPECT_TRUE(SetNativeMarkerRegionSelection({}, "VLT3: Select", false));  // no markers at all
  // The single label is the commit above. Selecting nothing in a project without markers succeeds
  // and adds no undo point.
  EXPECT_EQ(UndoLabels().size(), 1u);

  std::vector<HostMarker*> markers = {Add(false, 1, 1, "A"), Add(false, 2, 2, "B"),
                                      Add(true, 3, 4, "C")};
  // Starts as the exact opposite of the wanted set, so all three objects have to change.
  markers[1]->selected = true;
  const NativeMarkerRegionGuidSet wanted = {GuidOf(markers[0]), GuidOf(markers[2])};
  const uint64_t stepBefore = ProjectStateStore::SelectionUndoStep(nullptr);
  ASSERT_TRUE(SetNativeMarkerRegionSelection(wanted, "VLT3: Select markers", false));
  EXPECT_TRUE(markers[0]->selected);
  EXPECT_FALSE(markers[1]->selected);
  EXPECT_TRUE(markers[2]->selected);
  EXPECT_EQ(UndoLabels().back(), "VLT3: Select markers");
  // The undo block opened for the change must be closed again, or later edits would fall into it.
  EXPECT_EQ(Project().undoBlockDepth, 0);
  const uint64_t step = ProjectStateStore::SelectionUndoStep(nullptr);
  EXPECT_GT(step, stepBefore);
  // The step has to be inside the undo point's own saved state and not just in the store's memory,
  // so that going back to this point can bring it back.
  const std::vector<std::string>& chunk = Project().undo.back().configLines;
  EXPECT_NE(std::find(chunk.begin(), chunk.end(), "SELECTION_UNDO_STEP " + std::to_string(step)),
            chunk.end());
  NativeMarkerRegionGuidSet read;
  ASSERT_TRUE(GetNativeMarkerRegionSelection(read));
  EXPECT_EQ(read, wanted);

  // Nothing to change: a point only when asked for one even so.
  const size_t points = Project().undo.size();
  ASSERT_TRUE(SetNativeMarkerRegionSelection(wanted, "VLT3: Select markers", false));
  EXPECT_EQ(Project().undo.size(), points);
  ASSERT_TRUE(SetNativeMarkerRegionSelection(wanted, "VLT3: Select markers", true));
  EXPECT_EQ(Project().undo.size(), points + 1);
  // A forced point gets a new step even though no marker changed.
  EXPECT_GT(ProjectStateStore::SelectionUndoStep(nullptr), step);
  // Without a label the change makes no point.
  ASSERT_TRUE(SetNativeMarkerRegionSelection({}, nullptr, true));
  // The deselection takes effect, but with no label even the request to force a point adds none.
  EXPECT_FALSE(markers[0]->selected);
  EXPECT_EQ(Project().undo.size(), points + 1);
}

}  // namespace
}  // namespace vlt3::reaper
