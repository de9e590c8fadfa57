#include "reaper/model_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "host/host_test_support.h"
#include "model/active_entities.h"
#include "model/event_creation.h"
#include "model/event_deletion.h"
#include "model/event_edits.h"
#include "model/event_track_moves.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "model/product_id_source.h"
#include "persistence/project_state_codec.h"
#include "persistence/project_state_store.h"
#include "projected_show_fixture.h"
#include "reaper/marker_import.h"
#include "reaper/native_markers.h"
#include "reaper/projection_reconcile.h"
#include "reaper/state_commit.h"
#include "support/new_project.h"

namespace vlt3::reaper {
namespace {

bool HasPrefix(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A fresh REAPER project with a plain marker and a region, 5 s of project time offset.
class ModelBootstrapTest : public test::ProjectStateHostTest {
 protected:
  void SetUp() override {
    ProjectStateHostTest::SetUp();
    ForgetAllCueOrigins();
    Project().timeOffset = 5;
    host.AddMarker(&Project(), false, 12.5, 12.5, "<Go> 12.5 Intro [fade=2] 1/0.5", -1, 0);
    host.AddMarker(&Project(), true, 40, 50, "Verse", -1, 0);
  }
  static bool HasNoStoredModel() {
    ShowProject stored;
    std::string status;
    bool missing = false;
    EXPECT_TRUE(ProjectStateStore::Load(nullptr, stored, status, &missing));
    return missing;
  }
  LoadUiProjectModelOptions WithIds() {
    LoadUiProjectModelOptions options;
    options.productIdGenerator = ids;
    options.nativeImportChanged = &importChanged;
    return options;
  }
  void Store(const ShowProject& model) {
    std::string status;
    ASSERT_TRUE(ProjectStateStore::Save(nullptr, model, status)) << status;
  }

  ProductIdGenerator ids = vlt3::test::NumberedProductIds();  // one source across loads
  ShowProject live = ShowProject::CreateEmpty();
  std::string message;
  bool importChanged = true;
};

TEST_F(ModelBootstrapTest, AFreshProjectIsBootstrappedThenImportsItsMarkersOnce) {
  ASSERT_TRUE(HasNoStoredModel());
  ASSERT_TRUE(LoadUiProjectModel(live, &message));
  EXPECT_TRUE(HasPrefix(message, "Initialized empty project model")) << message;
  EXPECT_FALSE(HasNoStoredModel());
  ASSERT_EQ(live.timecodes.size(), 1u);
  EXPECT_EQ(live.CountTracks(), 1u);
  EXPECT_EQ(live.sequences.size(), 1u);
  EXPECT_DOUBLE_EQ(live.timecodes[0].offsetSeconds, 5);
  EXPECT_DOUBLE_EQ(live.timecodes[0].endSeconds, 3605);
  EXPECT_EQ(live.native_marker_regions.size(), 2u);
  EXPECT_EQ(live.timecodes[0].markerRegionMemberships.size(), 2u);
  EXPECT_EQ(live.CountEvents(), 0u);
  EXPECT_FALSE(GetActiveTrackId(live).empty());

  FindActiveDisplayProfile(live)->nativeImportEnabled = true;
  Store(live);
  LoadUiProjectModelOptions options = WithIds();
  ASSERT_TRUE(LoadUiProjectModel(live, &message, &options)) << message;
  EXPECT_TRUE(importChanged);
  EXPECT_TRUE(Contains(message, "Imported 1 native marker event(s)")) << message;
  ASSERT_EQ(live.CountEvents(), 1u);
  const Event& event = live.timecodes[0].tracks[0].events[0];
  EXPECT_DOUBLE_EQ(event.positionSeconds, 12.5);
  EXPECT_EQ(event.token, "Go");
  const Cue* cue = FindCue(live, event.cueId);
  ASSERT_NE(cue, nullptr);
  EXPECT_DOUBLE_EQ(cue->number, 12.5);
  EXPECT_EQ(cue->name, "Intro");
  EXPECT_DOUBLE_EQ(cue->fade, 1);
  EXPECT_DOUBLE_EQ(cue->delay, 0.5);
  ShowProject stored;
  std::string status;
  ASSERT_TRUE(ProjectStateStore::Load(nullptr, stored, status));
  EXPECT_EQ(stored.CountEvents(), 1u);

  ASSERT_TRUE(LoadUiProjectModel(live, &message, &options)) << message;
  EXPECT_FALSE(importChanged);
  EXPECT_FALSE(Contains(message, "Imported")) << message;
  EXPECT_EQ(live.CountEvents(), 1u);
}

// REAPER's markers lie at their timeline seconds plus the project time offset: the bootstrapped
// timecode starts at the offset and takes them in without moving, the markers import where
// REAPER shows them, and a second load changes nothing.
TEST_F(ModelBootstrapTest, TheProjectTimeOffsetPlacesTheBootstrapAndItsMarkers) {
  struct Case {
    double timeOffset;
    double offset;
    double end;
    double eventPosition;
  };
  for (const Case& c :
       {Case{3600, 3600, 7200, 12.5}, Case{5, 5, 3605, 12.5}, Case{-10, 0, 3600, 2.5}}) {
    SCOPED_TRACE(c.timeOffset);
    vlt3::test::NewProjectAsMainWindowTakesIt(host);
    Project().timeOffset = c.timeOffset;
    host.AddMarker(&Project(), false, 12.5, 12.5, "<Go> 12.5 Intro", -1, 0);
    host.AddMarker(&Project(), true, 40, 50, "Verse", -1, 0);
    live = ShowProject::CreateEmpty();
    ASSERT_TRUE(LoadUiProjectModel(live, &message)) << message;
    ASSERT_EQ(live.timecodes.size(), 1u);
    EXPECT_DOUBLE_EQ(live.timecodes[0].offsetSeconds, c.offset);
    EXPECT_DOUBLE_EQ(live.timecodes[0].endSeconds, c.end);
    EXPECT_EQ(live.timecodes[0].markerRegionMemberships.size(), 2u);
    ASSERT_EQ(live.native_marker_regions.size(), 2u);
    EXPECT_DOUBLE_EQ(live.native_marker_regions[0].startSeconds, 12.5);  // REAPER's own time

    FindActiveDisplayProfile(live)->nativeImportEnabled = true;
    Store(live);
    LoadUiProjectModelOptions options = WithIds();
    ASSERT_TRUE(LoadUiProjectModel(live, &message, &options)) << message;
    ASSERT_EQ(live.CountEvents(), 1u);
    EXPECT_DOUBLE_EQ(live.timecodes[0].offsetSeconds, c.offset);
    EXPECT_DOUBLE_EQ(live.timecodes[0].tracks[0].events[0].positionSeconds, c.eventPosition);

    const std::string stored = ProjectStateCodec::Serialize(live);
    ASSERT_TRUE(LoadUiProjectModel(live, &message, &options)) << message;
    EXPECT_FALSE(importChanged);
    EXPECT_EQ(ProjectStateCodec::Serialize(live), stored);
  }
}

// An event in two regions keeps the one it lay in first across a reload into a fresh window, and
// one stored without the region it lies in gets it: the load settles the stored regions on
// REAPER's timeline, past the project time offset, and stores what it settled.
TEST_F(ModelBootstrapTest, AReloadSettlesTheEventsRegionsOnReapersTimeline) {
  host.AddMarker(&Project(), true, 42, 48, "Chorus", -1, 0);
  ASSERT_TRUE(LoadUiProjectModel(live, &message)) << message;
  const auto verse =
      std::find_if(live.native_marker_regions.begin(), live.native_marker_regions.end(),
                   [](const NativeMarkerRegion& entry) { return entry.name == "Verse"; });
  ASSERT_NE(verse, live.native_marker_regions.end());
  const std::string verseId = verse->id;
  ASSERT_EQ(live.timecodes[0].markerRegionMemberships.size(), 3u);
  // At 51 s, 46 s on REAPER's timeline: inside Verse (40-50) and Chorus (42-48).
  vlt3::test::AddEvent(live.timecodes[0].tracks.at(0), "evt-x", 46).nativeRegionId = verseId;
  ASSERT_FALSE(RefreshEventNativeRegionMemberships(live));
  // At 54 s, 49 s on REAPER's timeline: inside Verse alone.
  vlt3::test::AddEvent(live.timecodes[0].tracks.at(0), "evt-y", 49);
  Store(live);

  live = ShowProject::CreateEmpty();
  ASSERT_TRUE(LoadUiProjectModel(live, &message)) << message;
  ASSERT_NE(FindEvent(live, "evt-x"), nullptr);
  ASSERT_NE(FindEvent(live, "evt-y"), nullptr);
  EXPECT_EQ(FindEvent(live, "evt-x")->nativeRegionId, verseId);
  EXPECT_EQ(FindEvent(live, "evt-y")->nativeRegionId, verseId);
  ShowProject stored;
  std::string status;
  ASSERT_TRUE(ProjectStateStore::Load(nullptr, stored, status)) << status;
  EXPECT_EQ(ProjectStateCodec::Serialize(stored), ProjectStateCodec::Serialize(live));
}

TEST_F(ModelBootstrapTest, MarkersAtZeroOrASubnormalTimeAreMirroredAndLeaveTheShowLoadable) {
  // A script can place a marker closer to 0 than the smallest normal double; its mirror is
  // stored with the show, which must load again afterwards. A region at 0 is an ordinary one,
  // mirrored with its hidden flag.
  host.AddMarker(&Project(), false, 1e-310, 1e-310, "Tiny", -1, 0);
  host::HostMarker* region = host.AddMarker(&Project(), true, 0, 4, "Start", -1, 0);
  region->hidden = true;
  const std::string start = host::FormatGuid(region->guid);
  ASSERT_TRUE(LoadUiProjectModel(live, &message)) << message;
  ASSERT_EQ(live.native_marker_regions.size(), 4u);
  const NativeMarkerRegion* mirrored = FindNativeMarkerRegionByGuid(live, start);
  ASSERT_NE(mirrored, nullptr);
  EXPECT_EQ(mirrored->startSeconds, 0.0);
  EXPECT_TRUE(mirrored->hidden);
  ShowProject reloaded = ShowProject::CreateEmpty();
  ASSERT_TRUE(LoadUiProjectModel(reloaded, &message)) << message;
  EXPECT_EQ(reloaded.native_marker_regions.size(), 4u);
  EXPECT_NE(FindNativeMarkerRegionByGuid(reloaded, start), nullptr);
}

// A marker whose event cannot be made only skips that marker: the load succeeds, says so, and
// imports the others.
TEST_F(ModelBootstrapTest, AMarkerAimedAtALockedTrackIsSkippedAndReported) {
  ASSERT_TRUE(LoadUiProjectModel(live, &message));
  FindActiveDisplayProfile(live)->nativeImportEnabled = true;
  TimecodeTrack& locked = live.timecodes[0].tracks.emplace_back();
  locked.id = "trk-locked";
  locked.name = "Locked";
  locked.state = EntityState::kLocked;
  Store(live);
  host.AddMarker(&Project(), false, 20, 20, "3 {Locked}", -1, 0);
  const ShowProject before = live;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    LoadUiProjectModelOptions options = WithIds();
    ASSERT_TRUE(LoadUiProjectModel(live, &message, &options)) << message;
    EXPECT_TRUE(Contains(message, "native marker(s)")) << message;
    EXPECT_TRUE(FindTrack(live, "trk-locked")->events.empty());
    EXPECT_EQ(live.CountEvents(), 1u);  // the other marker
  }
  // Only a failing id source fails the load, and the live model stays as it was.
  ShowProject fresh = before;
  Store(fresh);
  LoadUiProjectModelOptions failing = WithIds();
  failing.productIdGenerator = [] { return std::optional<std::string>(); };
  const std::string liveText = ProjectStateCodec::Serialize(fresh);
  EXPECT_FALSE(LoadUiProjectModel(fresh, &message, &failing));
  EXPECT_EQ(message, "Product identity source failed during native marker import");
  EXPECT_EQ(ProjectStateCodec::Serialize(fresh), liveText);
  EXPECT_FALSE(importChanged);
}

// Markers REAPER could not read keep their mirror entries whole.
TEST_F(ModelBootstrapTest, UnreadMarkersKeepTheirMirrorEntries) {
  ASSERT_TRUE(LoadUiProjectModel(live, &message));
  ASSERT_EQ(live.native_marker_regions.size(), 2u);
  NativeMarkerRegion& entry = live.native_marker_regions[0];
  entry.state = EntityState::kLocked;
  entry.trackId = live.timecodes[0].tracks[0].id;
  const NativeMarkerRegion kept = entry;
  Store(live);
  Project().markers[0]->unreadable = true;
  Project().markers[1]->name = "Chorus";
  ASSERT_TRUE(LoadUiProjectModel(live, &message)) << message;
  const NativeMarkerRegion* after = FindNativeMarkerRegionByGuid(live, kept.guid);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->id, kept.id);
  EXPECT_EQ(after->state, EntityState::kLocked);
  EXPECT_EQ(after->trackId, kept.trackId);
  EXPECT_EQ(live.timecodes[0].markerRegionMemberships.size(), 2u);
  EXPECT_EQ(live.native_marker_regions[1].name, "Chorus");
}

// What the mirror passes over is told in the message; the load goes on.
TEST_F(ModelBootstrapTest, TheMirrorsSkipsReachTheMessage) {
  ASSERT_TRUE(LoadUiProjectModel(live, &message));
  host.AddMarker(&Project(), false, 30, 30, "tab\tname", -1, 0);
  ASSERT_TRUE(LoadUiProjectModel(live, &message)) << message;
  EXPECT_EQ(message,
            "Loaded project model from REAPER project state; Skipped 1 native marker/region(s): "
            "Native marker/region name must not contain tabs or control characters");
  EXPECT_EQ(live.native_marker_regions.size(), 2u);
}

TEST_F(ModelBootstrapTest, RefusalsLeaveTheLiveModelAlone) {
  live.project_name = "Live";
  struct Case {
    const char* what;
    bool keep;
    bool persist;
    bool defer;
    bool result;
    const char* message;
    bool stored;
  };
  const Case cases[] = {
      {"keep and store", true, true, false, true,
       "Project model state missing; restored current model", true},
      {"keep without writing", true, false, false, true,
       "Project model state missing; preserved current model", false},
      {"deferred", false, true, true, false,
       "Project model bootstrap deferred while an MA session is in flight", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProjectStateStore::ClearProjectState(nullptr);
    LoadUiProjectModelOptions options;
    options.keepModelWhenStateMissing = c.keep;
    options.persistChanges = c.persist;
    options.deferBootstrapDuringSync = c.defer;
    EXPECT_EQ(LoadUiProjectModel(live, &message, &options), c.result);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(live.project_name, "Live");
    EXPECT_EQ(live.timecodes.size(), 0u);
    EXPECT_EQ(HasNoStoredModel(), !c.stored);
  }
  ProjectStateStore::InitReaperAPI(nullptr);
  EXPECT_FALSE(LoadUiProjectModel(live, &message));
  EXPECT_EQ(message, "Project model unavailable");
  ProjectStateStore::InitReaperAPI(host.Info());
}

class ModelReloadTest : public test::ProjectedShowTest {
 protected:
  void SetUp() override {
    ForgetAllCueOrigins();
    ProjectedShowTest::SetUp();
  }
  Cue* CueById(const char* id) { return FindCue(model, id); }
  void Arrange(const std::function<void()>& edit) {
    const ShowProject previous = model;
    edit();
    ASSERT_TRUE(CommitActionCandidateWithEventProjection(model, previous, "VLT3: Edit").committed);
  }
  std::string message;
};

TEST_F(ModelReloadTest, AReloadAdoptsMovesAndKeepsTheWindowsState) {
  Select({"ev-5"});
  FindTimecode(model, "tc-a")->rememberedTrackId = "trk-2";
  FindSequence(model, "seq-1")->rememberedCueId = "cue-3";
  CueById("cue-2")->madeForEventId = "ev-2";
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
  EXPECT_EQ(message, "Loaded project model from REAPER project state");
  CueById("cue-2")->madeForEventId.clear();  // the origin table carries it

  MoveMarker("ev-1", 2);
  host::HostMarker* fresh = host.AddMarker(&Project(), false, 50, 50, "new", -1, 0);
  const std::string freshGuid = host::FormatGuid(fresh->guid);
  std::vector<std::string> heldBack;
  LoadUiProjectModelOptions options;
  options.pendingNativeGuids = {freshGuid};
  options.heldBackNativeGuids = &heldBack;
  ASSERT_TRUE(LoadUiProjectModel(model, &message, &options)) << message;
  EXPECT_DOUBLE_EQ(EventById("ev-1").positionSeconds, 3.0);
  EXPECT_DOUBLE_EQ(StoredModel().timecodes[0].tracks[0].events[0].positionSeconds, 3.0);
  EXPECT_EQ(heldBack, std::vector<std::string>{freshGuid});
  EXPECT_EQ(FindNativeMarkerRegionByGuid(model, freshGuid), nullptr);
  EXPECT_EQ(GetSelectedEventIds(model), SelectionIdSet{"ev-5"});
  EXPECT_EQ(FindTimecode(model, "tc-a")->rememberedTrackId, "trk-2");
  EXPECT_EQ(FindSequence(model, "seq-1")->rememberedCueId, "cue-3");
  EXPECT_EQ(CueById("cue-2")->madeForEventId, "ev-2");
  EXPECT_TRUE(model.native_marker_regions.empty());  // projection markers are never mirrored

  // Once the model holds the pending marker it is mirrored like any other.
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
  EXPECT_NE(FindNativeMarkerRegionByGuid(model, freshGuid), nullptr);
}

// A marker of the user's that the load returns from a hidden, coloured projection lane is
// mirrored as it shows on the ordinary lane, so the next load finds nothing to store.
TEST_F(ModelReloadTest, AMarkerReturnedFromAProjectionLaneIsMirroredWhereItLands) {
  host::HostMarker* foreign = host.AddMarker(&Project(), false, 50, 50, "user", -1, 0);
  foreign->lane = MarkerOf("ev-1")->lane;
  host::HostRulerLane& lane = Project().lanes[static_cast<size_t>(foreign->lane)];
  lane.color = 0x1112233;
  lane.hidden = true;
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
  ASSERT_EQ(foreign->lane, 0);
  NativeMarkerRegionProperties shown;
  ASSERT_TRUE(GetNativeMarkerRegionByGuid(host::FormatGuid(foreign->guid), shown));
  const NativeMarkerRegion* mirrored = FindNativeMarkerRegionByGuid(model, shown.guid);
  ASSERT_NE(mirrored, nullptr);
  EXPECT_EQ(mirrored->laneNumber, 0);
  EXPECT_EQ(mirrored->displayedColor, shown.displayedColor);
  EXPECT_TRUE(mirrored->visible);

  const std::string stored = ProjectStateCodec::Serialize(StoredModel());
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
  EXPECT_EQ(ProjectStateCodec::Serialize(StoredModel()), stored);
}

TEST_F(ModelReloadTest, AnUndoneCommitReloadsToTheModelAndMarkersBefore) {
  const std::string before = ProjectStateCodec::Serialize(model);
  const std::size_t markers = Project().markers.size();
  ShowProject candidate = model;
  AddEventWithCue(candidate, "trk-1", 20, "Goto", 9.0);
  ASSERT_TRUE(
      CommitActionCandidateWithEventProjection(candidate, model, "VLT3: Create event").committed);
  ASSERT_EQ(Project().markers.size(), markers + 1);
  model = candidate;
  ASSERT_TRUE(host.Undo(&Project()));
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
  EXPECT_EQ(ProjectStateCodec::Serialize(model), before);
  EXPECT_EQ(Project().markers.size(), markers);
}

// What the window remembers of records the stored model no longer holds is dropped on reload,
// and with no track left selected the first track becomes the active one again.
TEST_F(ModelReloadTest, AReloadForgetsTheWindowsStateOfRecordsThatAreGone) {
  ShowProject candidate = model;
  FindTimecode(candidate, "tc-a")->tracks.pop_back();  // trk-2 with ev-4
  std::erase_if(FindSequence(candidate, "seq-1")->cues,
                [](const Cue& cue) { return cue.id == "cue-5"; });
  ASSERT_TRUE(CommitActionCandidateWithEventProjection(candidate, model, "VLT3: Remove").committed);
  for (const SelectionEntityKind kind :
       {SelectionEntityKind::kEvent, SelectionEntityKind::kCue, SelectionEntityKind::kSequence}) {
    model.selection.Clear(kind);
  }
  model.selection.SetSelection(SelectionEntityKind::kTrack, {"trk-2"}, "trk-2", "trk-2");
  FindTimecode(model, "tc-a")->rememberedTrackId = "trk-2";
  FindTimecode(model, "tc-b")->rememberedTrackId = "trk-1";  // a track of another timecode
  FindSequence(model, "seq-1")->rememberedCueId = "cue-5";

  ASSERT_TRUE(LoadUiProjectModel(model, nullptr));  // the message is optional
  ASSERT_EQ(FindTrack(model, "trk-2"), nullptr);
  EXPECT_EQ(model.selection.SelectedIds(SelectionEntityKind::kTrack), SelectionIdSet{"trk-1"});
  EXPECT_EQ(model.selection.EffectivePrimaryId(SelectionEntityKind::kTrack), "trk-1");
  EXPECT_EQ(FindTimecode(model, "tc-a")->rememberedTrackId, "trk-1");
  EXPECT_EQ(FindTimecode(model, "tc-b")->rememberedTrackId, "");
  EXPECT_EQ(FindSequence(model, "seq-1")->rememberedCueId, "");
}

// Undoing a conversion gives the marker back to the user while the window's model still
// projects through it: the restored mirror entry, with its id and lock, must survive that load
// and the next.
TEST_F(ModelReloadTest, AnUndoneConversionKeepsTheUsersMarkerInTheMirror) {
  host::HostMarker* user = host.AddMarker(&Project(), false, 30, 30, "<Go> 5 Solo", -1, 0);
  const std::string guid = host::FormatGuid(user->guid);
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
  ASSERT_NE(FindNativeMarkerRegionByGuid(model, guid), nullptr);
  Arrange([&] {
    for (NativeMarkerRegion& entry : model.native_marker_regions) {
      if (entry.guid == guid) entry.state = EntityState::kLocked;
    }
  });
  const NativeMarkerRegion held = *FindNativeMarkerRegionByGuid(model, guid);
  const std::size_t events = model.CountEvents();

  ShowProject converted = model;
  ModelMutationContext context(converted, vlt3::test::NumberedProductIds());
  ASSERT_TRUE(compat::vltr2::ConvertMarkersToEvents(converted, context,
                                                    converted.native_marker_regions,
                                                    *FindActiveDisplayProfile(converted), 0.0)
                  .changed);
  ASSERT_TRUE(
      CommitActionCandidateWithEventProjection(converted, model, "VLT3: Convert Veltrac 2 markers")
          .committed);
  model = converted;
  ASSERT_EQ(FindNativeMarkerRegionByGuid(model, guid), nullptr);
  ASSERT_TRUE(host.Undo(&Project()));

  std::string stored;
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
    if (load == 1) {
      EXPECT_EQ(ProjectStateCodec::Serialize(StoredModel()), stored);
    }
    stored = ProjectStateCodec::Serialize(StoredModel());
    EXPECT_EQ(model.CountEvents(), events);
    const NativeMarkerRegion* entry = FindNativeMarkerRegionByGuid(model, guid);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->id, held.id);
    EXPECT_EQ(entry->state, EntityState::kLocked);
  }
}

// One dragged marker of a selected group moves every selected event; the others' markers must
// follow, or the next load takes them for moves back.
TEST_F(ModelReloadTest, AGroupMoveAdoptedOnLoadSurvivesTheNextLoads) {
  Select({"ev-1", "ev-2"});
  MoveMarker("ev-1", 2);
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
  ASSERT_DOUBLE_EQ(EventById("ev-2").positionSeconds, 6.0) << message;
  EXPECT_DOUBLE_EQ(MarkerOf("ev-2")->start, 16.0);
  const std::string adopted = ProjectStateCodec::Serialize(model);
  EXPECT_EQ(ProjectStateCodec::Serialize(StoredModel()), adopted);

  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
  EXPECT_EQ(ProjectStateCodec::Serialize(model), adopted) << message;
  // Nor does the reopened file lose it.
  vlt3::test::ScratchFolder folder;
  std::string error;
  ASSERT_TRUE(host.SaveProject(&Project(), folder.File("show.rpp"), &error)) << error;
  ASSERT_TRUE(host.OpenProject(folder.File("show.rpp"), false, &error)) << error;
  ShowProject reopened = ShowProject::CreateEmpty();
  ASSERT_TRUE(LoadUiProjectModel(reopened, &message)) << message;
  EXPECT_EQ(ProjectStateCodec::Serialize(reopened), adopted) << message;
}

// A cue renamed through one event's marker renames it for every event that targets it; their
// markers must follow, or the next load reads them as a rename back.
TEST_F(ModelReloadTest, ACueRenamedThroughOneMarkerSurvivesTheNextLoads) {
  ShowProject candidate = model;
  const Event* again = AddEventWithCue(candidate, "trk-1", 8.0, "Goto", 1.0);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->cueId, "cue-1");
  const std::string againId = again->id;
  ASSERT_TRUE(
      CommitActionCandidateWithEventProjection(candidate, model, "VLT3: Create event").committed);
  model = candidate;
  ASSERT_EQ(MarkerOf(againId.c_str())->name, "Goto 1 Intro");

  MarkerOf("ev-1")->name = "Goto 1 Start";
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
  ASSERT_EQ(CueById("cue-1")->name, "Start") << message;
  EXPECT_EQ(MarkerOf(againId.c_str())->name, "Goto 1 Start");
  const std::string adopted = ProjectStateCodec::Serialize(model);
  EXPECT_EQ(ProjectStateCodec::Serialize(StoredModel()), adopted);
  for (int load = 0; load < 2; ++load) {
    ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
    EXPECT_EQ(ProjectStateCodec::Serialize(model), adopted) << message;
  }
}

// A typed cue number retargets the event; its marker must show the new cue's name, or the next
// load reads the old name left in the marker as a rename of the new cue.
TEST_F(ModelReloadTest, AnEventRetargetedThroughItsMarkerLeavesTheNewCuesNameAlone) {
  MarkerOf("ev-1")->name = "Goto 3 Intro";
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
  ASSERT_EQ(EventById("ev-1").cueId, "cue-3") << message;
  const std::string adopted = ProjectStateCodec::Serialize(model);
  for (int load = 0; load < 2; ++load) {
    ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
    EXPECT_EQ(CueById("cue-3")->name, "") << message;
    EXPECT_EQ(CueById("cue-1")->name, "Intro") << message;
    EXPECT_EQ(ProjectStateCodec::Serialize(model), adopted) << message;
  }
}

// A new project time offset leaves the markers where they were on REAPER's timeline, which is no
// move of the user's: the events keep their times, as they do beside REAPER's regions, and the
// projection then moves the markers. A marker the user drags afterwards is still read as moved.
TEST_F(ModelReloadTest, ANewProjectTimeOffsetMovesTheMarkersNotTheEvents) {
  for (const double timeOffset : {5.0, -20.0}) {
    SCOPED_TRACE(timeOffset);
    ResetShow();
    Select({"ev-1", "ev-2"});
    Project().timeOffset = timeOffset;
    host.AddUndoPoint(&Project(), "Project settings change", -1);
    ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
    EXPECT_EQ(message, "Loaded project model from REAPER project state");
    EXPECT_DOUBLE_EQ(EventById("ev-1").positionSeconds, 1.0);
    EXPECT_DOUBLE_EQ(EventById("ev-5").positionSeconds, 5.0);
    EXPECT_DOUBLE_EQ(FindTimecode(model, "tc-b")->offsetSeconds, 100.0);

    Arrange([] {});  // the window's projection
    EXPECT_DOUBLE_EQ(MarkerOf("ev-5")->start, 105.0 - timeOffset);
    ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
    EXPECT_EQ(message, "Loaded project model from REAPER project state");
    EXPECT_DOUBLE_EQ(EventById("ev-5").positionSeconds, 5.0);

    MoveMarker("ev-5", 2);
    ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
    EXPECT_DOUBLE_EQ(EventById("ev-5").positionSeconds, 7.0);
  }
}

// Whatever marker edit the load takes in, the other markers must show the result: a marker left
// stale is read as an edit back by the next load, or refused there again and again.
TEST_F(ModelReloadTest, EveryAdoptedMarkerEditLeavesTheMarkersInStep) {
  struct Case {
    const char* what;
    std::function<void()> edit;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      // ev-3's "Go" fires the cue after ev-2's; without ev-2 it fires the one after ev-1's.
      {"a deleted marker", [this] { DeleteMarker("ev-2"); },
       [this] { EXPECT_EQ(FindEvent(model, "ev-2"), nullptr); }},
      {"a moved marker", [this] { MoveMarker("ev-1", 6); },
       [this] { EXPECT_DOUBLE_EQ(EventById("ev-1").positionSeconds, 7.0); }},
      {"a marker moved before the timecode's start", [this] { MoveMarker("ev-1", -6); },
       [this] { EXPECT_DOUBLE_EQ(FindTimecode(model, "tc-a")->offsetSeconds, 5.0); }},
      {"a changed token", [this] { MarkerOf("ev-2")->name = "Go 2.5 Verse"; },
       [this] { EXPECT_EQ(EventById("ev-2").token, "Go"); }},
      // Read against the stale text, ev-3's marker would seem retyped to cue 3.
      {"a deleted marker before a \"Go\" and two cues of one name",
       [this] {
         Arrange([this] { FindCue(model, "cue-3")->name = "Verse"; });
         DeleteMarker("ev-2");
       },
       [this] { EXPECT_EQ(EventById("ev-3").cueId, ""); }},
      {"a typed cue number", [this] { MarkerOf("ev-2")->name = "Goto 7 Verse"; },
       [this] { EXPECT_EQ(EventById("ev-2").cueId, "cue-4"); }},
      {"a marker moved onto another event's time", [this] { MoveMarker("ev-1", 3); },
       [this] { EXPECT_DOUBLE_EQ(EventById("ev-1").positionSeconds, 4.0); }},
      {"a marker moved into another timecode's span", [this] { MoveMarker("ev-1", 150); },
       [this] { EXPECT_DOUBLE_EQ(EventById("ev-1").positionSeconds, 151.0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetShow();
    c.edit();
    ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
    c.check();
    EXPECT_FALSE(PreviewEventNativeProjection(model, {}, {}).changed);
    const std::string adopted = ProjectStateCodec::Serialize(model);
    EXPECT_EQ(ProjectStateCodec::Serialize(StoredModel()), adopted);
    ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
    EXPECT_EQ(message, "Loaded project model from REAPER project state");
    EXPECT_EQ(ProjectStateCodec::Serialize(model), adopted);
    c.check();
  }
}

// A plain marker imported before a "Go" changes the cue the "Go" fires; its marker still carries
// the text written before the import, which is no edit of the user's.
TEST_F(ModelReloadTest, AMarkerImportedBeforeAGoReadsNoEditFromTheGosMarker) {
  Arrange([this] {
    DisplayProfile& profile = *FindActiveDisplayProfile(model);
    profile.nativeImportEnabled = true;
    profile.nativeTextFields = kEventTextToken | kEventTextCueNumber;
  });
  ASSERT_EQ(MarkerOf("ev-3")->name, "Go 3");
  host.AddMarker(&Project(), false, 15, 15, "7", -1, 0);  // trk-1 at 5 s, between ev-2 and ev-3
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
  EXPECT_EQ(model.timecodes[0].tracks[0].events.size(), 4u);
  EXPECT_EQ(EventById("ev-3").cueId, "");
  EXPECT_EQ(EventById("ev-3").token, "Go");
}

// REAPER's marker functions reach only the current project: a load of another tab must not
// take the current tab's markers for its own, nor count its own projection markers as deleted.
TEST_F(ModelReloadTest, ALoadOfAnotherTabLeavesItsShowAndTheCurrentTabsMarkersAlone) {
  ReaProject* tabA = host::Host::Handle(&Project());
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
  const std::string stored = ProjectStateCodec::Serialize(StoredModel());
  const std::size_t events = model.CountEvents();
  vlt3::test::NewProjectAsMainWindowTakesIt(host);
  host.AddMarker(&Project(), false, 50, 50, "Foreign", -1, 0);
  LoadUiProjectModelOptions options;
  options.project = tabA;
  ASSERT_TRUE(LoadUiProjectModel(model, &message, &options)) << message;
  EXPECT_EQ(model.CountEvents(), events);
  EXPECT_TRUE(model.native_marker_regions.empty());
  ShowProject storedA;
  std::string status;
  ASSERT_TRUE(ProjectStateStore::Load(tabA, storedA, status)) << status;
  EXPECT_EQ(ProjectStateCodec::Serialize(storedA), stored);
}

// Keeping the live model where the project lost its state is for the project it came from; a
// project in another tab that has no model gets its own, never a copy of the live show.
TEST_F(ModelReloadTest, AKeptModelIsNeverWrittenIntoAnotherTab) {
  const int tabA = host.CurrentProjectIndex();
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
  vlt3::test::NewProjectAsMainWindowTakesIt(host);
  LoadUiProjectModelOptions keep;
  keep.keepModelWhenStateMissing = true;
  ASSERT_TRUE(LoadUiProjectModel(model, &message, &keep)) << message;
  EXPECT_EQ(FindEvent(model, "ev-1"), nullptr);
  EXPECT_EQ(StoredModel().CountEvents(), 0u);

  // In the project the live model came from, a lost state is restored from it.
  ASSERT_TRUE(host.SelectProject(tabA));
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
  ASSERT_NE(FindEvent(model, "ev-1"), nullptr);
  ProjectStateStore::ClearProjectModel(nullptr);
  ASSERT_TRUE(LoadUiProjectModel(model, &message, &keep)) << message;
  EXPECT_EQ(message, "Project model state missing; restored current model");
  const ShowProject restored = StoredModel();
  EXPECT_NE(FindEvent(restored, "ev-1"), nullptr);

  // Nor does a file without a model, opened into the show's tab, get the show.
  vlt3::test::ScratchFolder folder;
  std::string error;
  ASSERT_TRUE(host.SaveProject(&Project(), folder.File("show.rpp"), &error)) << error;
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
  vlt3::test::NewProjectAsMainWindowTakesIt(host);
  ASSERT_TRUE(host.SaveProject(&Project(), folder.File("plain.rpp"), &error)) << error;
  ASSERT_TRUE(host.SelectProject(tabA));
  ASSERT_TRUE(host.OpenProject(folder.File("plain.rpp"), false, &error)) << error;
  ProjectStateStore::ResolvePendingProjectStateAsMissing(nullptr);
  ASSERT_TRUE(LoadUiProjectModel(model, &message, &keep)) << message;
  EXPECT_EQ(FindEvent(model, "ev-1"), nullptr);
  EXPECT_EQ(StoredModel().CountEvents(), 0u);
}

TEST_F(ModelReloadTest, CueOriginsSurviveTabSwitchesButNotAnotherFileInTheTab) {
  CueById("cue-2")->madeForEventId = "ev-2";
  const int tabA = host.CurrentProjectIndex();
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
  vlt3::test::NewProjectAsMainWindowTakesIt(host);
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;  // bootstraps tab B
  EXPECT_EQ(CueById("cue-2"), nullptr);
  ASSERT_TRUE(host.SelectProject(tabA));
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
  EXPECT_EQ(CueById("cue-2")->madeForEventId, "ev-2");

  // Another project file with the same cue ids, opened into the same tab.
  const vlt3::test::ScratchFolder scratch;
  const std::filesystem::path& folder = scratch.Path();
  std::string error;
  ASSERT_TRUE(host.SaveProject(&Project(), (folder / "other.rpp").string(), &error)) << error;
  ASSERT_TRUE(host.SaveProject(&Project(), (folder / "this.rpp").string(), &error)) << error;
  ASSERT_TRUE(host.OpenProject((folder / "other.rpp").string(), false, &error)) << error;
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
  EXPECT_EQ(CueById("cue-2")->madeForEventId, "");
  std::filesystem::remove_all(folder);

  CueById("cue-2")->madeForEventId = "ev-2";
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
  CueById("cue-2")->madeForEventId.clear();
  LoadUiProjectModelOptions reset;
  reset.resetCueOrigins = true;
  ASSERT_TRUE(LoadUiProjectModel(model, &message, &reset)) << message;
  EXPECT_EQ(CueById("cue-2")->madeForEventId, "");
}

// A move between tracks gives the event a new id and its cue follows it there; undo brings the
// old id back, and the cue is again the one made for the event under that id, so deleting the
// event still retires it. Redo hands it to the new id again.
TEST_F(ModelReloadTest, UndoAndRedoOfAMoveGiveTheCueMadeForTheEventToTheIdThatExists) {
  Arrange([&] { FindTrack(model, "trk-2")->sequenceId = "seq-1"; });
  CueById("cue-2")->madeForEventId = "ev-2";
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;

  ShowProject candidate = model;
  ModelMutationContext context(candidate, vlt3::test::NumberedProductIds());
  const EventTrackMoveResult moved = MoveEventToTrack(candidate, context, "ev-2", "trk-2");
  ASSERT_TRUE(moved.changed) << moved.status;
  ASSERT_TRUE(CommitActionCandidateWithEventProjection(candidate, model, "VLT3: Move").committed);
  model = candidate;
  ASSERT_EQ(FindEvent(model, moved.movedEventId)->cueId, "cue-2");
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
  EXPECT_EQ(CueById("cue-2")->madeForEventId, moved.movedEventId);

  ASSERT_TRUE(host.Undo(&Project()));
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
  ASSERT_NE(FindEvent(model, "ev-2"), nullptr);
  EXPECT_EQ(CueById("cue-2")->madeForEventId, "ev-2");
  EXPECT_EQ(CueIdsReferencedByEvents(model, {"ev-2"}), (std::unordered_set<std::string>{"cue-2"}));

  ASSERT_TRUE(host.Redo(&Project()));
  ASSERT_TRUE(LoadUiProjectModel(model, &message)) << message;
  EXPECT_EQ(CueById("cue-2")->madeForEventId, moved.movedEventId);
}

// A show kept through commits, project time offset changes, undo and redo, and a saved and
// reopened file. REAPER's regions "A" (40-50 s) and "B" (60-80 s) lie on its own timeline; the
// window reloads after every step, as it does in REAPER.
class OffsetJourneyTest : public test::ProjectStateHostTest {
 protected:
  void SetUp() override {
    ProjectStateHostTest::SetUp();
    ForgetAllCueOrigins();
  }
  void Reload() { ASSERT_TRUE(LoadUiProjectModel(live, &message)) << message; }
  void Commit(const char* label) {
    ASSERT_TRUE(CommitProjectStateChange(live, label, nullptr, &message)) << message;
    Reload();
  }
  // The event's time as shown for a time on REAPER's timeline.
  double At(double reaperSeconds) {
    return reaperSeconds + Project().timeOffset - live.timecodes.at(0).offsetSeconds;
  }
  void SetTimeOffset(double seconds) {
    Project().timeOffset = seconds;
    host.AddUndoPoint(&Project(), "Project settings change", -1);
    Reload();
  }
  static std::string StoredText() {
    ShowProject stored;
    std::string status;
    if (!ProjectStateStore::Load(nullptr, stored, status)) return "<" + status + ">";
    return ProjectStateCodec::Serialize(stored);
  }
  // Every event lies in the REAPER region that holds it at REAPER's offset, and the project
  // stores what the window shows.
  void ExpectConsistent(std::size_t events) {
    EXPECT_EQ(live.native_time_offset_seconds, Project().timeOffset);
    EXPECT_EQ(live.CountEvents(), events);
    for (const Timecode& timecode : live.timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        for (const Event& event : track.events) {
          const double time = timecode.offsetSeconds + event.positionSeconds - Project().timeOffset;
          std::string holder;
          for (const host::HostMarker* marker : Project().markers) {
            if (marker->isRegion && marker->start <= time && time <= marker->end) {
              holder = host::FormatGuid(marker->guid);
            }
          }
          const NativeMarkerRegion* entry = FindNativeMarkerRegion(live, event.nativeRegionId);
          EXPECT_EQ(entry != nullptr ? entry->guid : std::string(), holder) << event.id;
        }
      }
    }
    EXPECT_EQ(StoredText(), ProjectStateCodec::Serialize(live));
  }
  std::string TrackId() { return live.timecodes.at(0).tracks.at(0).id; }

  ShowProject live = ShowProject::CreateEmpty();
  std::string message;
};

TEST_F(OffsetJourneyTest, EventsKeepTheirRegionsThroughCommitsOffsetChangesUndoAndReopen) {
  for (const double timeOffset : {3600.0, -10.0, 0.0}) {
    SCOPED_TRACE(timeOffset);
    vlt3::test::NewProjectAsMainWindowTakesIt(host);
    live = ShowProject::CreateEmpty();
    Project().timeOffset = timeOffset;
    host.AddMarker(&Project(), true, 40, 50, "A", -1, 0);
    host.AddMarker(&Project(), true, 60, 80, "B", -1, 0);
    Reload();
    ASSERT_EQ(live.timecodes.at(0).markerRegionMemberships.size(), 2u);

    ASSERT_NE(AddEvent(live, TrackId(), At(45), "Go", ""), nullptr);
    const std::string first = live.timecodes[0].tracks[0].events.back().id;
    Commit("VLT3: Create event");
    ExpectConsistent(1);
    // From here on undo keeps the live identity, reading and writing every restored text.
    bool staged = false;
    std::string status;
    ASSERT_TRUE(ProjectStateStore::EnsureProjectSyncIdentity(
        nullptr, live, [] { return std::optional<std::string>("journey-identity"); }, status,
        &staged))
        << status;
    ASSERT_TRUE(staged);
    ExpectConsistent(1);
    ASSERT_NE(AddEvent(live, TrackId(), At(72), "Go", ""), nullptr);
    Commit("VLT3: Create event");
    ExpectConsistent(2);
    // A commit that fails after its save puts back the stored text as it was.
    const std::string beforeFailure = StoredText();
    ShowProject failing = live;
    ASSERT_TRUE(SetEventPosition(failing, first, At(75)).error.empty());
    EXPECT_FALSE(CommitProjectStateChangeWithReaperActionForProject(
        nullptr, failing, "VLT3: Move event", {}, nullptr,
        [] { throw std::runtime_error("projection broke"); }, &message));
    EXPECT_EQ(StoredText(), beforeFailure);
    Reload();
    ExpectConsistent(2);
    ASSERT_TRUE(SetEventPosition(live, first, At(65)).error.empty());
    Commit("VLT3: Move event");
    ExpectConsistent(2);
    const std::string moved = ProjectStateCodec::Serialize(live);

    // The shown times stay; on REAPER's timeline the events move 20 s earlier.
    SetTimeOffset(timeOffset + 20);
    ExpectConsistent(2);
    ASSERT_NE(AddEvent(live, TrackId(), At(75), "Go", ""), nullptr);
    Commit("VLT3: Create event");
    ExpectConsistent(3);
    const std::string last = ProjectStateCodec::Serialize(live);

    // Back over the new event, the offset change, the move and the failed move, to the show
    // stored before the project had its identity; and forward again.
    for (int step = 0; step < 5; ++step) {
      SCOPED_TRACE("undo " + std::to_string(step));
      ASSERT_TRUE(host.Undo(&Project()));
      Reload();
      ExpectConsistent(step < 4 ? 2 : 1);
      EXPECT_EQ(live.project_id, "journey-identity");
    }
    EXPECT_EQ(Project().timeOffset, timeOffset);
    for (int step = 0; step < 5; ++step) {
      SCOPED_TRACE("redo " + std::to_string(step));
      ASSERT_TRUE(host.Redo(&Project()));
      Reload();
      ExpectConsistent(step < 4 ? 2 : 3);
    }
    EXPECT_EQ(ProjectStateCodec::Serialize(live), last);
    // The loads' own writes made no undo points.
    EXPECT_EQ(UndoLabels(),
              (std::vector<std::string>{"VLT3: Create event", "VLT3: Create event",
                                        "VLT3: Move event (failed)", "VLT3: Move event",
                                        "Project settings change", "VLT3: Create event"}));
    ASSERT_TRUE(host.Undo(&Project()));
    ASSERT_TRUE(host.Undo(&Project()));
    Reload();
    EXPECT_EQ(ProjectStateCodec::Serialize(live), moved);
    ASSERT_TRUE(host.Redo(&Project()));
    ASSERT_TRUE(host.Redo(&Project()));
    Reload();

    vlt3::test::ScratchFolder folder;
    std::string error;
    ASSERT_TRUE(host.SaveProject(&Project(), folder.File("show.rpp"), &error)) << error;
    ASSERT_TRUE(host.OpenProject(folder.File("show.rpp"), false, &error)) << error;
    EXPECT_EQ(Project().timeOffset, timeOffset + 20);
    live = ShowProject::CreateEmpty();
    Reload();
    ExpectConsistent(3);
    EXPECT_EQ(ProjectStateCodec::Serialize(live), last);
    // Opened at another offset, the same show settles on REAPER's timeline there.
    host::HostProject& reopened = Project();
    reopened.timeOffset = timeOffset;
    Reload();
    ExpectConsistent(3);
  }
}

// REAPER's own edits of its regions, and their undo and redo, move the events between regions on
// REAPER's timeline while the events keep their times.
TEST_F(OffsetJourneyTest, RegionEditsInReaperAreFollowedThroughUndoAndRedo) {
  for (const double timeOffset : {3600.0, -10.0}) {
    SCOPED_TRACE(timeOffset);
    vlt3::test::NewProjectAsMainWindowTakesIt(host);
    live = ShowProject::CreateEmpty();
    Project().timeOffset = timeOffset;
    host::HostMarker* a = host.AddMarker(&Project(), true, 40, 50, "A", -1, 0);
    host.AddMarker(&Project(), true, 60, 80, "B", -1, 0);
    Reload();
    for (const double at : {45.0, 72.0, 55.0}) {
      ASSERT_NE(AddEvent(live, TrackId(), At(at), "Go", ""), nullptr);
    }
    Commit("VLT3: Create events");
    ExpectConsistent(3);
    std::vector<double> times;
    for (const Event& event : live.timecodes[0].tracks[0].events) {
      times.push_back(event.positionSeconds);
    }

    a->start = 50;
    a->end = 58;
    Project().RepositionMarker(a);
    host.AddUndoPoint(&Project(), "Move region", -1);
    Reload();
    ExpectConsistent(3);
    Project().EraseMarker(static_cast<size_t>(Project().FindMarkerIndex(Project().markers[1])));
    host.AddUndoPoint(&Project(), "Remove region", -1);
    Reload();
    ExpectConsistent(3);
    SetTimeOffset(timeOffset + 5);
    ExpectConsistent(3);
    const std::string last = ProjectStateCodec::Serialize(live);

    for (int step = 0; step < 3; ++step) {
      ASSERT_TRUE(host.Undo(&Project()));
      Reload();
      ExpectConsistent(3);
    }
    EXPECT_EQ(Project().markers.size(), 2u);
    for (int step = 0; step < 3; ++step) {
      ASSERT_TRUE(host.Redo(&Project()));
      Reload();
      ExpectConsistent(3);
    }
    EXPECT_EQ(ProjectStateCodec::Serialize(live), last);
    std::vector<double> after;
    for (const Event& event : live.timecodes[0].tracks[0].events) {
      after.push_back(event.positionSeconds);
    }
    EXPECT_EQ(after, times);
    EXPECT_EQ(UndoLabels(), (std::vector<std::string>{"VLT3: Create events", "Move region",
                                                      "Remove region", "Project settings change"}));
  }
}

}  // namespace
}  // namespace vlt3::reaper
