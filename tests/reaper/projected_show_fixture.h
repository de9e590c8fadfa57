// A small show projected onto a simulated REAPER project whose model is stored there, for tests
// that edit the projection's markers or commit through the projection.
#pragma once

#include <string>
#include <vector>

#include "host/host_project.h"
#include "model/active_entities.h"
#include "model/model_lookups.h"
#include "model/show_fixture.h"
#include "persistence/project_state_store.h"
#include "project_state_host_fixture.h"
#include "reaper/action_transactions.h"
#include "reaper/event_projection.h"
#include "support/new_project.h"

namespace vlt3::reaper::test {

// "tc-a" (active, offset 10 s) holds "trk-1" on sequence "seq-1" with ev-1 (Goto cue-1 "Intro"),
// ev-2 (Goto cue-2) and ev-3 (Go, its cue implied), and "trk-2" without a sequence holding ev-4;
// "tc-b" (offset 100 s) holds ev-5 on "trk-3". seq-1 also has cue-3 (3), cue-4 (7) and cue-5 (8).
class ProjectedShowTest : public ProjectStateHostTest {
 protected:
  void SetUp() override {
    ProjectStateHostTest::SetUp();
    ResetShow();
  }

  static ShowProject BuildShow() {
    using vlt3::test::AddEvent;
    using vlt3::test::AddSequence;
    using vlt3::test::AddTimecode;
    using vlt3::test::AddTrack;
    ShowProject show = ShowProject::CreateEmpty();
    show.EnsureDefaults();
    Sequence& sequence = AddSequence(
        show, "seq-1", {{"cue-1", 1}, {"cue-2", 2.5}, {"cue-3", 3}, {"cue-4", 7}, {"cue-5", 8}});
    sequence.name = "Front";
    sequence.cues[0].name = "Intro";
    sequence.cues[1].name = "Verse";
    Timecode& a = AddTimecode(show, "tc-a", 10, 600);
    a.name = "Main";
    TimecodeTrack& main = AddTrack(a, "trk-1", "seq-1");
    main.name = "Main";
    AddEvent(main, "ev-1", 1.0, "Goto", "cue-1");
    AddEvent(main, "ev-2", 4.0, "Goto", "cue-2");
    AddEvent(main, "ev-3", 6.0, "Go");
    TimecodeTrack& lights = AddTrack(a, "trk-2");
    lights.name = "Lights";
    AddEvent(lights, "ev-4", 3.0, "Go");
    Timecode& b = AddTimecode(show, "tc-b", 100, 700);
    TimecodeTrack& other = AddTrack(b, "trk-3");
    other.name = "Other";
    AddEvent(other, "ev-5", 5.0, "Off");
    SetActiveTimecode(show, "tc-a");
    return show;
  }

  // A fresh REAPER project holding the projected show, stored with one undo point.
  void ResetShow() {
    vlt3::test::NewProjectAsMainWindowTakesIt(host);
    model = BuildShow();
    const ProjectActionCommitReceipt receipt =
        CommitActionCandidateWithEventProjection(model, ShowProject{}, "VLT3: Create events");
    ASSERT_TRUE(receipt.committed);
    ASSERT_EQ(receipt.message, "");
  }

  Event& EventById(const char* id) { return *FindEvent(model, id); }
  static std::string MarkerGuid(const Event& event) {
    for (const ExternalBinding& binding : event.bindings) {
      if (binding.system == "reaper" && binding.type == kProjectionMarkerGuidBinding) {
        return binding.value;
      }
    }
    return {};
  }
  std::string MarkerGuid(const char* eventId) { return MarkerGuid(EventById(eventId)); }
  host::HostMarker* MarkerWithGuid(const std::string& text) {
    GUID guid{};
    if (!host::TryParseGuid(text, &guid)) return nullptr;
    return Project().FindMarkerByGuid(guid);
  }
  host::HostMarker* MarkerOf(const char* eventId) { return MarkerWithGuid(MarkerGuid(eventId)); }
  void MoveMarker(const char* eventId, double by) {
    host::HostMarker* marker = MarkerOf(eventId);
    marker->start += by;
    marker->end = marker->start;
    Project().RepositionMarker(marker);
  }
  void DeleteMarker(const char* eventId) {
    Project().EraseMarker(static_cast<size_t>(Project().FindMarkerIndex(MarkerOf(eventId))));
  }
  void Select(SelectionIdSet ids) {
    const std::string primary = ids.empty() ? std::string() : *ids.begin();
    model.selection.SetSelection(SelectionEntityKind::kEvent, std::move(ids), primary, primary);
  }
  static ShowProject StoredModel() {
    ShowProject stored;
    std::string status;
    EXPECT_TRUE(ProjectStateStore::Load(nullptr, stored, status)) << status;
    return stored;
  }

  ShowProject model;
};

}  // namespace vlt3::reaper::test
