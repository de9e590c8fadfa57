// Edits of the show's structure reach REAPER's markers and ruler lanes through the commit, and
// undo and redo bring back what each side of the edit showed.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/product_id_source.h"
#include "model/property_edits.h"
#include "model/structure_duplication.h"
#include "persistence/project_state_codec.h"
#include "projected_show_fixture.h"
#include "reaper/native_markers.h"
#include "reaper/ruler_lanes.h"

namespace vlt3::reaper::test {
namespace {

class StructureEditProjectionTest : public ProjectedShowTest {
 protected:
  // Every text field and a lane per track, so names and colours of timecodes, tracks and
  // sequences all show in REAPER.
  void ProjectEverything() {
    ShowProject candidate = model;
    DisplayProfile& profile = *FindActiveDisplayProfile(candidate);
    // A field left out here would hide the matching rename from the comparison, since a marker's
    // name would stay the same after the edit.
    profile.nativeTextFields = kEventTextToken | kEventTextCueNumber | kEventTextCueName |
                               kEventTextTrackName | kEventTextSequenceName | kEventTextTimecodeId;
    profile.nativeLaneMode = NativeProjectionLaneMode::kLanePerTrack;
    const ProjectActionCommitReceipt receipt =
        CommitActionCandidateWithEventProjection(candidate, model, "VLT3: Display settings");
    // A failed assertion leaves only this helper and not the test that called it, which is why the
    // test checks the projection again afterwards.
    ASSERT_TRUE(receipt.committed);
    ASSERT_EQ(receipt.message, "");
    model = std::move(candidate);
  }

  // REAPER holds exactly the show's desired projection: each projected event's own marker with
  // its text, place, colour, lane and visibility, and a lane named and coloured after each track
  // of the active timecode.
  static ::testing::AssertionResult MatchesProjection(const ShowProject& show) {
    // Markers are found by GUID, so one that took another's place with the same name and time does
    // not pass for it.
    std::map<std::string, NativeMarkerRegionProperties> markers;
    for (NativeMarkerRegionProperties& marker : EnumerateNativeMarkerRegions()) {
      // The guid is still intact when it serves as the key: std::move is only a cast, and the move
      // itself happens in the assignment, after the key was used.
      markers[marker.guid] = std::move(marker);
    }
    std::map<int32_t, RulerLaneProperties> lanes;
    for (int32_t lane = 0; lane < GetRulerLaneCount(); ++lane) {
      RulerLaneProperties properties;
      // A lane that cannot be read gets no entry; the lookup further down then finds default
      // properties in its place.
      if (GetRulerLaneProperties(lane, properties)) lanes[lane] = std::move(properties);
    }
    const std::vector<EventNativeProjectionArtifact> desired =
        BuildDesiredEventNativeProjection(show, *FindActiveDisplayProfile(show), 0.0);
    // Equal counts, together with the lookup of each desired marker below, rule out leftover
    // markers as well as absent ones.
    if (desired.size() != markers.size()) {
      return ::testing::AssertionFailure()
             << markers.size() << " markers for " << desired.size() << " projected events";
    }
    const std::string active = GetActiveTimecodeId(show);
    for (const EventNativeProjectionArtifact& artifact : desired) {
      // The GUID comes from the event in the show, which ties the marker to its event and not just
      // to a matching text.
      const auto found = markers.find(MarkerGuid(*FindEvent(show, artifact.eventId)));
      if (found == markers.end()) {
        return ::testing::AssertionFailure() << artifact.eventId << " has no marker of its own";
      }
      const NativeMarkerRegionProperties& marker = found->second;
      const NativeMarkerRegionProperties& want = artifact.desired;
      // Positions may differ by a rounding error of up to a microsecond. Colours are compared by
      // their low 24 bits, so 0x12040A0 and 0x2040A0 count as equal and a flag above the colour is
      // ignored.
      if (marker.name != want.name || std::fabs(marker.start - want.start) > 1e-6 ||
          (marker.customColor & 0xFFFFFF) != (want.customColor & 0xFFFFFF) ||
          marker.laneNumber != want.laneNumber || marker.hidden != want.hidden) {
        return ::testing::AssertionFailure()
               << artifact.eventId << " shows \"" << marker.name << "\" at " << marker.start
               << " colour " << marker.customColor << " lane " << marker.laneNumber
               << "; the show asks for \"" << want.name << "\" at " << want.start << " colour "
               << want.customColor << " lane " << want.laneNumber;
      }
      // Lanes are compared just for tracks of the active timecode; markers of other timecodes have
      // already had their own properties checked.
      if (artifact.timecodeId != active) continue;
      const TimecodeTrack& track = *FindTrack(show, artifact.trackId);
      // The marker's lane number already equals the desired one here, so this reads the lane the
      // show asked for.
      const RulerLaneProperties& lane = lanes[marker.laneNumber];
      // A track without a name shows its id, so renaming trk-2 to nothing must leave a lane called
      // trk-2. Both go through the same shortening as the lane name itself.
      if (lane.name != ShortenRulerLaneName(track.name.empty() ? track.id : track.name) ||
          (lane.color & 0xFFFFFF) != (track.color & 0xFFFFFF)) {
        return ::testing::AssertionFailure()
               << "lane " << marker.laneNumber << " \"" << lane.name << "\" colour " << lane.color
               << " for track " << track.id << " \"" << track.name << "\" colour " << track.color;
      }
    }
    return ::testing::AssertionSuccess();
  }
};

TEST_F(StructureEditProjectionTest, EveryEditReachesTheMarkersAndUndoesWithThem) {
  // Each returns whether it changed the show.
  using Edit = std::function<bool(ShowProject&)>;
  // Wraps an edit that needs a mutation context into the plain form of the table. The context is
  // made anew on the candidate at each call, and the edit is captured by value because the
  // returned lambda outlives this call.
  const auto withContext = [](auto duplicate) {
    return [duplicate](ShowProject& show) {
      ModelMutationContext context(show, vlt3::test::NumberedProductIds());
      return duplicate(show, context);
    };
  };
  const std::vector<std::pair<const char*, Edit>> cases = {
      {"timecode renamed",
       [](ShowProject& show) { return SetTimecodeName(show, "tc-a", "Opening").changed; }},
      {"track renamed",
       [](ShowProject& show) { return SetTrackName(show, "trk-1", "Drums").changed; }},
      {"track renamed to nothing",
       [](ShowProject& show) { return SetTrackName(show, "trk-2", "").changed; }},
      {"track recoloured",
       [](ShowProject& show) { return SetTrackColor(show, "trk-2", 0x2040A0).changed; }},
      {"sequence renamed",
       [](ShowProject& show) { return SetSequenceName(show, "seq-1", "Back").changed; }},
      {"track disabled",
       [](ShowProject& show) {
         return SetTrackState(show, "trk-1", EntityState::kDisabled).changed;
       }},
      {"track locked",
       [](ShowProject& show) {
         return SetTrackState(show, "trk-2", EntityState::kLocked).changed;
       }},
      {"other timecode disabled",
       [](ShowProject& show) {
         return SetTimecodeState(show, "tc-b", EntityState::kDisabled).changed;
       }},
      {"timecode moved with its content",
       [](ShowProject& show) {
         return SetTimecodeOffsetPreserveLocalContent(show, "tc-a", 40).changed;
       }},
      {"timecode start set past its first event",
       [](ShowProject& show) { return SetTimecodeOffset(show, "tc-a", 12).changed; }},
      {"track copied", withContext([](ShowProject& show, ModelMutationContext& context) {
         // The selection is passed as the fixture left it, and the tracks are given in order; the
         // timecode case below sets its own selection first.
         return DuplicateSelectedTracks(show, context, show.selection, {"trk-1", "trk-2"}).changed;
       })},
      {"timecode copied", withContext([](ShowProject& show, ModelMutationContext& context) {
         show.selection.SelectTimecodes({"tc-a"}, "tc-a", "tc-a");
         return DuplicateSelectedTimecodes(show, context, show.selection).changed;
       })},
  };
  for (const auto& [what, edit] : cases) {
    SCOPED_TRACE(what);
    ResetShow();
    // This makes a commit of its own, so the undo further down lands on the show with all fields
    // and lanes visible and not on the plain fixture.
    ProjectEverything();
    const std::string before = ProjectStateCodec::Serialize(model);
    // The projection must already match before the edit, or a mismatch afterwards could not be
    // blamed on it.
    ASSERT_TRUE(MatchesProjection(model));

    ShowProject candidate = model;
    // An edit that changes nothing would make the checks after it meaningless, so it fails here.
    ASSERT_TRUE(edit(candidate));
    // Unlike in the set-up, the model is not replaced by the candidate afterwards: the two are the
    // expected states for undo and redo.
    const ProjectActionCommitReceipt receipt =
        CommitActionCandidateWithEventProjection(candidate, model, "VLT3: Edit");
    ASSERT_TRUE(receipt.committed);
    EXPECT_EQ(receipt.message, "");
    EXPECT_TRUE(MatchesProjection(candidate));
    const std::string after = ProjectStateCodec::Serialize(candidate);
    // The stored model must agree with the candidate too, since matching markers alone would not
    // show that the edit was saved.
    EXPECT_EQ(ProjectStateCodec::Serialize(StoredModel()), after);

    // The stored text leaves the active timecode out, which decides the lanes: the models held
    // here stand for what each side showed.
    ASSERT_TRUE(host.Undo(&Project()));
    EXPECT_EQ(ProjectStateCodec::Serialize(StoredModel()), before);
    EXPECT_TRUE(MatchesProjection(model));
    // Redo has to rebuild the edited markers and lanes from REAPER's own undo state, as no commit
    // runs again.
    ASSERT_TRUE(host.Redo(&Project()));
    EXPECT_EQ(ProjectStateCodec::Serialize(StoredModel()), after);
    EXPECT_TRUE(MatchesProjection(candidate));
  }
}

}  // namespace
}  // namespace vlt3::reaper::test
