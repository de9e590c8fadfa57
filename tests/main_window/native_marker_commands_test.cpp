// REAPER markers and regions added from the markers/regions ribbon, edited through the
// container's cells and switched between states; each one REAPER undo point that puts REAPER and
// the model back together, and nothing left behind when the model step after a REAPER write fails.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "editing_commands_fixture.h"
#include "model/active_entities.h"

namespace vlt3 {
namespace {

constexpr ui::TableView kMarkersView = ui::TableView::kMarkersRegions;

class NativeMarkerCommandsTest : public test::EditingCommandsTest {
 protected:
  // Adds at the time selection or edit cursor as if from the main table. A false result comes with
  // the reason in the status line, which is why the callers print Status() on failure.
  bool Add(NativeMarkerRegionKind kind) {
    return window_->AddNativeMarkerRegionFromCurrentTimeContext(
        kind, SelectionFocusedSurface::kMainTable);
  }
  // An add leaves the new item as the primary selection, so calling this right after Add gives its
  // model id. Any later selection change makes it answer for another item.
  std::string Selected() {
    return Model().selection.EffectivePrimaryId(SelectionEntityKind::kNativeMarkerRegion);
  }
  // Goes from the model id to the record's GUID and from there to REAPER's marker, so it finds the
  // item whatever its name, number or place. Null means that either side lacks it. The tests look
  // it up again after an edit instead of keeping the pointer.
  const host::HostMarker* Reaper(const std::string& id) {
    const NativeMarkerRegion* record = FindNativeMarkerRegion(Model(), id);
    if (record == nullptr) return nullptr;
    for (const host::HostMarker* marker : Project().markers) {
      if (host::FormatGuid(marker->guid) == record->guid) return marker;
    }
    return nullptr;
  }
};

// Track 2 gains an event at 20 s: the content of the timecode ends there.
ShowProject ContentTo20() {
  // The command show must have a first timecode with at least two tracks, since the event goes
  // onto the second one by index.
  ShowProject show = test::CommandShow();
  Event late;
  late.id = "ev-late";
  late.positionSeconds = 20.0;
  late.token = "Go";
  show.timecodes[0].tracks[1].events.push_back(late);
  return show;
}

TEST_F(NativeMarkerCommandsTest, ARegionFillsUpToTheContentEndAndOneHostUndoRemovesIt) {
  Open(ContentTo20());
  // The cursor lies inside the content, so the region should run from 16 s to the last event at 20
  // s.
  Project().cursor = 16.0;
  const std::size_t markers = Project().markers.size();
  const std::size_t points = UndoPoints();
  ASSERT_TRUE(Add(NativeMarkerRegionKind::kRegion)) << Status();
  EXPECT_EQ(Status(), "Native region added");
  EXPECT_EQ(LastUndoLabel(), "VLT3: Add native region");
  EXPECT_EQ(UndoPoints(), points + 1);
  const std::string id = Selected();
  ASSERT_NE(Reaper(id), nullptr);
  EXPECT_TRUE(Reaper(id)->isRegion);
  EXPECT_DOUBLE_EQ(Reaper(id)->start, 16.0);
  EXPECT_DOUBLE_EQ(Reaper(id)->end, 20.0) << "4 s to the last event";
  EXPECT_EQ(Project().markers.size(), markers + 1);
  // The add selects the region and opens its table, yet it must not change the active timecode,
  // and no event may stay selected beside the region.
  EXPECT_EQ(GetActiveTimecodeId(Model()), "tc-a");
  EXPECT_TRUE(Model().selection.SelectedIds(SelectionEntityKind::kEvent).empty());
  EXPECT_EQ(window_->CenterContainer().ActiveView(), kMarkersView);
  ASSERT_EQ(window_->PendingNativeCreations().size(), 1u);
  EXPECT_EQ(window_->PendingNativeCreations()[0].undoLabel, "VLT3: Add native region");
  // Read from the project's saved state, not from the live model: the add has to save the region
  // as well as show it.
  EXPECT_EQ(FindNativeMarkerRegion(StoredModel(), id)->endSeconds, 20.0);
  // The window's own write must not look like a change from outside, or the next poll would load
  // the project again.
  EXPECT_FALSE(ReloadsAtNextPoll());

  ASSERT_TRUE(host_->RunAction(host::kUndoCommand));
  // REAPER's undo takes the marker out at once. The simulated clock is moved on so that the window
  // can notice and drop its own record too.
  host_->Windows().Advance(300);
  EXPECT_EQ(Project().markers.size(), markers);
  EXPECT_EQ(FindNativeMarkerRegion(Model(), id), nullptr) << Status();
}

// The timecode is moved to offset 10 s so that positions before it exist. A time selection, when
// there is one, decides the region; otherwise the edit cursor does.
TEST_F(NativeMarkerCommandsTest, TimeContextOfTheAdds) {
  ShowProject show = ContentTo20();
  show.timecodes[0].offsetSeconds = 10.0;
  Open(show);
  // A time selection that starts before the timecode is cut at its offset.
  Project().selectionStart = 5.0;
  // Selection 5 to 13 against a timecode starting at 10 leaves 10 to 13 for the region.
  Project().selectionEnd = 13.0;
  ASSERT_TRUE(Add(NativeMarkerRegionKind::kRegion)) << Status();
  EXPECT_DOUBLE_EQ(Reaper(Selected())->start, 10.0);
  EXPECT_DOUBLE_EQ(Reaper(Selected())->end, 13.0);
  // Now the selection is 5 to 9 and ends before the offset of 10, so nothing is left after the cut
  // and the add is refused.
  Project().selectionEnd = 9.0;
  EXPECT_FALSE(Add(NativeMarkerRegionKind::kRegion));
  EXPECT_EQ(Status(), "Time selection is outside the active timecode");
  // Equal start and end mean no time selection, so the adds below go by the edit cursor.
  Project().selectionStart = Project().selectionEnd = 0.0;

  // While playing, a marker goes to the edit cursor, not the play position.
  Project().cursor = 17.0;
  host_->Play();
  // Cursor and play position are set well apart, 17 and 31, so that the marker's start shows which
  // of them was used.
  Project().playPosition = 31.0;
  ASSERT_TRUE(Add(NativeMarkerRegionKind::kMarker)) << Status();
  host_->Stop();
  EXPECT_EQ(Status(), "Native marker added");
  EXPECT_EQ(LastUndoLabel(), "VLT3: Add native marker");
  EXPECT_DOUBLE_EQ(Reaper(Selected())->start, 17.0);
  EXPECT_FALSE(Reaper(Selected())->isRegion);

  // 4 s is before the timecode's offset of 10 s.
  Project().cursor = 4.0;
  EXPECT_FALSE(Add(NativeMarkerRegionKind::kRegion));
  EXPECT_EQ(Status(), "Move the edit cursor inside the active timecode");
}

// When a later edit is rolled back, the model must return to the state just before that edit, with
// the marker in it, and not to one from before the marker was added.
TEST_F(NativeMarkerCommandsTest, AnEditWhoseSaveFailsAfterwardsKeepsTheAddedMarker) {
  Open();
  Project().cursor = 3.0;
  ASSERT_TRUE(Add(NativeMarkerRegionKind::kMarker)) << Status();
  const std::string id = Selected();
  SelectTrack("tr-a");
  Project().cursor = 30.0;
  // The fault is set only after the marker has been saved, and cleared before the checks, so it
  // hits the event's save alone.
  host_->FailCall("SetProjExtState");
  // The action counts as handled even though its save fails; the failure shows in the status and
  // in the event count, which stays at 1.
  ASSERT_TRUE(Run("VLT3_CreateEventAtCursor"));
  host_->ClearCallFault("SetProjExtState");
  EXPECT_EQ(Status(), "Project model save failed");
  EXPECT_NE(FindNativeMarkerRegion(Model(), id), nullptr);
  EXPECT_EQ(EventCount("tr-a"), 1u);
}

// The cases run in order on one region and build on each other: start 10 becomes 11, end 20
// becomes 18, then a length of 4 puts the end at 11 + 4 = 15. Reordering them changes the expected
// values.
TEST_F(NativeMarkerCommandsTest, TypedCellsOfARegion) {
  Open(ContentTo20());
  Project().cursor = 10.0;
  ASSERT_TRUE(Add(NativeMarkerRegionKind::kRegion)) << Status();  // 10 s to 20 s
  const std::string id = Selected();
  ViewContainer& center = window_->CenterContainer();
  struct Case {
    // Table column, as the checks below show: 1 is the number, 2 the start, 3 the end, 4 the
    // length, 6 the lane and 9 the name.
    int column;
    const char* text;
    std::string status;  // empty: taken
    // Runs for refused text too, where it must find the value from before: after the refused start
    // of 25 s the start is still 11.
    std::function<bool(const NativeMarkerRegion&)> check;
  };
  // Time cells read typed digits as the timecode keypad does: HHMMSSFF.
  const std::vector<Case> cases = {
      {1, " 12 ", "", [](const auto& r) { return r.displayNumber == 12; }},
      {2, "00001100", "", [](const auto& r) { return r.startSeconds == 11.0; }},
      {2, "00002500", "Start must not be after end",
       [](const auto& r) { return r.startSeconds == 11.0; }},
      {3, "00001800", "", [](const auto& r) { return r.endSeconds == 18.0; }},
      {3, "00000500", "End must not be before start",
       [](const auto& r) { return r.endSeconds == 18.0; }},
      {4, "4", "", [](const auto& r) { return r.endSeconds == 15.0; }},
      {6, "3", "", [](const auto& r) { return r.laneNumber == 3; }},
      {9, "Chorus", "", [](const auto& r) { return r.name == "Chorus"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + " " + c.text);
    center.SetActiveView(kMarkersView);
    // The status is emptied first, so a refusal from an earlier case cannot pass for this one's.
    window_->SetStatusMessage("");
    const std::size_t points = UndoPoints();
    TypeIntoCell(center, kMarkersView, c.column, id, c.text);
    const NativeMarkerRegion* record = FindNativeMarkerRegion(Model(), id);
    ASSERT_NE(record, nullptr);
    if (c.status.empty()) {
      EXPECT_EQ(UndoPoints(), points + 1) << Status();
      EXPECT_EQ(LastUndoLabel(), "VLT3: Edit marker/region");
      // Both sides are false until the last case sets the name and both are true after it, which
      // shows that the saved model moves with the live one.
      EXPECT_EQ(ProjectStateCodec::Serialize(StoredModel()).find("Chorus") != std::string::npos,
                record->name == "Chorus");
    } else {
      EXPECT_EQ(Status(), c.status);
      // Refused text must not leave an undo point that undoes nothing.
      EXPECT_EQ(UndoPoints(), points);
    }
    if (c.check) {
      EXPECT_TRUE(c.check(*record));
    }
    // Taken or refused, the edit must leave REAPER's marker and the model's record with the same
    // bounds and name.
    const host::HostMarker* marker = Reaper(id);
    ASSERT_NE(marker, nullptr);
    EXPECT_DOUBLE_EQ(marker->start, record->startSeconds);
    EXPECT_DOUBLE_EQ(marker->end, record->endSeconds);
    EXPECT_EQ(marker->name, record->name);
  }

  // What the cells' input filters keep from being typed, through the cell callback.
  for (const auto& [column, text, message] : std::vector<std::tuple<int, const char*, const char*>>{
           {1, "-1", "Enter a marker/region number"},
           {1, "12a", "Enter a marker/region number"},
           {6, "-2", "Enter a valid lane number"},
           {5, "x", "This marker/region property is read-only"}}) {
    // The callback is called directly because typing could not bring these texts past the cell's
    // filter. It must refuse them on its own, each with the message for its column.
    EXPECT_EQ(window_->ApplyNativeMarkerRegionCellEdit(id, column, text, 30.0).message, message)
        << column << " " << text;
  }

  // A cleared lane asks for none; REAPER keeps the lane the item is on, and the mirror says so.
  ASSERT_TRUE(window_->ApplyNativeMarkerRegionCellEdit(id, 6, " ", 30.0).changed);
  EXPECT_EQ(FindNativeMarkerRegion(Model(), id)->laneNumber, Reaper(id)->lane);

  // A line break is refused by the model's text rule before REAPER is written.
  host_->ResetCallCounts();
  const ui::TableCellApplyResult refused =
      window_->ApplyNativeMarkerRegionCellEdit(id, 9, "Two\nlines", 30.0);
  EXPECT_FALSE(refused.changed);
  EXPECT_EQ(refused.message,
            "Native marker/region name must not contain tabs or control characters");
  // Both counts were reset just before the edit. Zero shows that the name was refused before any
  // write, rather than written and then taken back.
  EXPECT_EQ(host_->CallCount("SetProjectMarkerByIndex2"), 0);
  EXPECT_EQ(host_->CallCount("SetProjectMarker4"), 0);
  EXPECT_EQ(Reaper(id)->name, "Chorus");

  // Applying the name the region already has is neither an edit nor an error: nothing changed, and
  // no message.
  const ui::TableCellApplyResult unchanged =
      window_->ApplyNativeMarkerRegionCellEdit(id, 9, "Chorus", 30.0);
  EXPECT_FALSE(unchanged.changed);
  EXPECT_TRUE(unchanged.message.empty());
}

// The same choice locks or unlocks depending on the selection. If at least one selected item is
// not locked, those items are locked; only when all are locked does it set them back to normal.
// The status counts the items that changed, not the items selected.
TEST_F(NativeMarkerCommandsTest, LockAndDisableToggleOverAMixedSelection) {
  Open();
  Project().cursor = 2.0;
  ASSERT_TRUE(Add(NativeMarkerRegionKind::kMarker));
  const std::string marker = Selected();
  Project().cursor = 4.0;
  ASSERT_TRUE(Add(NativeMarkerRegionKind::kMarker));
  const std::string other = Selected();
  Model().selection.SetSingle(SelectionEntityKind::kNativeMarkerRegion, marker);
  ASSERT_TRUE(window_->ApplyNativeMarkerRegionStateSelection(marker, "lock-disable.lock"));
  EXPECT_EQ(Status(), "Set 1 marker/region item(s) to locked");
  EXPECT_EQ(LastUndoLabel(), "VLT3: Set marker/region state");

  // One item is locked from the step above and the other is normal, so the next lock changes 1
  // item and the one after it finds both locked.
  Model().selection.SetSelection(SelectionEntityKind::kNativeMarkerRegion, {marker, other}, marker,
                                 marker);
  ASSERT_TRUE(window_->ApplyNativeMarkerRegionStateSelection(marker, "lock-disable.lock"));
  EXPECT_EQ(Status(), "Set 1 marker/region item(s) to locked") << "the mixed selection locks";
  ASSERT_TRUE(window_->ApplyNativeMarkerRegionStateSelection(marker, "lock-disable.lock"));
  EXPECT_EQ(Status(), "Set 2 marker/region item(s) to normal") << "all locked: unlocks";
  EXPECT_EQ(FindNativeMarkerRegion(Model(), marker)->state, EntityState::kNormal);

  ASSERT_TRUE(window_->ApplyNativeMarkerRegionStateSelection(marker, "lock-disable.disable"));
  EXPECT_EQ(Status(), "Set 2 marker/region item(s) to disabled");
  // Disabling also hides the item in REAPER, and the hidden flag is kept in the saved model for
  // both items.
  EXPECT_TRUE(Reaper(marker)->hidden);
  EXPECT_TRUE(FindNativeMarkerRegion(StoredModel(), other)->hidden);
  // One undo takes back the change to both sides, and here the model follows without the clock
  // being moved on.
  ASSERT_TRUE(host_->RunAction(host::kUndoCommand));
  EXPECT_FALSE(Reaper(marker)->hidden);
  EXPECT_FALSE(FindNativeMarkerRegion(Model(), marker)->hidden);

  // An unknown choice is not handled at all and returns false. A known choice with nothing
  // selected is handled and returns true, with the refusal in the status.
  EXPECT_FALSE(window_->ApplyNativeMarkerRegionStateSelection(marker, "other"));
  Model().selection.Clear(SelectionEntityKind::kNativeMarkerRegion);
  ASSERT_TRUE(window_->ApplyNativeMarkerRegionStateSelection("", "lock-disable.lock"));
  EXPECT_EQ(Status(), "Select one or more markers/regions before changing state");
  const ui::TableCellApplyResult locked = window_->ApplyNativeMarkerRegionColorEdit(marker, 0);
  // Either outcome will do, a changed color or a message; only an edit that does nothing and says
  // nothing fails here.
  EXPECT_TRUE(locked.changed || !locked.message.empty());
}

// The model step after a REAPER write made to fail: REAPER is put back inside the same undo
// block, which ends "(failed)", and the model is as before.
TEST_F(NativeMarkerCommandsTest, AFailingModelStepTakesBackTheReaperWrite) {
  // A created GUID the model already holds: REAPER's next GUID, read off a copy of its generator.
  Open();
  {
    // The marker made in this scratch project draws its GUID from the host's shared generator and
    // never touches the open project.
    host::HostProject scratch;
    const std::mt19937_64 saved = host_->Random();
    const std::string next =
        host::FormatGuid(host_->AddMarker(&scratch, false, 0, 0, "", -1, 0)->guid);
    // With the generator put back, the next marker added draws the same GUID again. Without this
    // line the add below would get a fresh one and succeed.
    host_->Random() = saved;
    NativeMarkerRegion holder;
    holder.id = "mr-held";
    holder.guid = next;
    holder.name = "Held";
    // The record goes straight into the live model with no marker in REAPER. REAPER therefore
    // accepts the add, and the clash comes up only in the model step that follows.
    Model().native_marker_regions.push_back(holder);
    const std::size_t markers = Project().markers.size();
    const std::size_t points = UndoPoints();
    Project().cursor = 6.0;
    EXPECT_FALSE(Add(NativeMarkerRegionKind::kMarker));
    EXPECT_EQ(Status(), "Native marker/region GUID must be unique");
    EXPECT_EQ(Project().markers.size(), markers);
    // The undo block was already open when the model step failed, so a point remains; it is
    // labelled as failed and its state holds the old number of markers.
    EXPECT_EQ(UndoPoints(), points + 1);
    EXPECT_EQ(LastUndoLabel(), "VLT3: Add native marker (failed)");
    EXPECT_EQ(Project().undo[Project().undoPosition].state.markers.size(), markers)
        << "the failed point holds no change";
    EXPECT_TRUE(window_->PendingNativeCreations().empty());
  }

  // A creation whose save fails: the created marker does not stay in REAPER.
  Open();
  // The project has just been opened again, so the held record and the failed point above do not
  // reach into this part.
  const std::size_t markers = Project().markers.size();
  const std::string model = ProjectStateCodec::Serialize(Model());
  Project().cursor = 6.0;
  host_->FailCall("SetProjExtState");
  EXPECT_FALSE(Add(NativeMarkerRegionKind::kMarker));
  host_->ClearCallFault("SetProjExtState");
  EXPECT_EQ(Project().markers.size(), markers);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Add native marker (failed)");
  // This path words its failure differently from the event command above, so the two texts must
  // not be swapped.
  EXPECT_EQ(Status(), "Failed to save project model");
  // Comparing the serialized text covers the whole model, selection of fields included, instead of
  // just the marker list.
  EXPECT_EQ(ProjectStateCodec::Serialize(Model()), model);
  EXPECT_TRUE(window_->PendingNativeCreations().empty());

  // A write whose bounds expansion fails: the region's timecode is locked.
  Open(ContentTo20());
  Project().cursor = 10.0;
  ASSERT_TRUE(Add(NativeMarkerRegionKind::kRegion)) << Status();
  const std::string id = Selected();
  Model().timecodes[0].state = EntityState::kLocked;
  // Taken after the lock is set, so the comparison below shows only what the failed edit would
  // leave behind.
  const std::string edited = ProjectStateCodec::Serialize(Model());
  const std::size_t before = UndoPoints();
  const ui::TableCellApplyResult result =
      window_->ApplyNativeMarkerRegionCellEdit(id, 9, "Renamed", 30.0);
  EXPECT_FALSE(result.changed);
  EXPECT_FALSE(result.message.empty());
  // "Region" is the name the add gave it. The new name must not stay in REAPER when the model step
  // fails.
  EXPECT_EQ(Reaper(id)->name, "Region");
  EXPECT_EQ(ProjectStateCodec::Serialize(Model()), edited);
  EXPECT_EQ(UndoPoints(), before + 1);
  EXPECT_EQ(LastUndoLabel(), "VLT3: Edit marker/region (failed)");
}

}  // namespace
}  // namespace vlt3
