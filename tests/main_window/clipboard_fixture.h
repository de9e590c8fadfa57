// The editing-commands fixture over a show of three adjacent tracks, with helpers that select
// events, regions and markers/regions as the tables would.
#pragma once

#include <string>
#include <vector>

#include "editing_commands_fixture.h"
#include "model/active_entities.h"
#include "model/selection_model.h"

namespace vlt3::test {

// "ev-a" at 1 s on Track 1 (cue 1), "ev-b" at 2 s on Track 2, "ev-c" at 3 s on Track 3.
inline ShowProject ClipboardShow() {
  ShowProject show = CommandShow();
  TimecodeTrack third;
  third.id = "tr-c";
  third.name = "Track 3";
  third.cueAssignmentMode = TrackCueAssignmentMode::kNone;
  Event event;
  event.id = "ev-c";
  event.positionSeconds = 3.0;
  event.token = "Off";
  third.events.push_back(event);
  show.timecodes[0].tracks.push_back(third);
  return show;
}

class ClipboardCommandsTest : public EditingCommandsTest {
 protected:
  void SetActiveTrack(const std::string& trackId) {
    Model().selection.SetSingle(SelectionEntityKind::kTimecode, "tc-a");
    Model().selection.SetSingle(SelectionEntityKind::kTrack, trackId);
  }
  void Select(SelectionEntityKind kind, const std::vector<std::string>& ids) {
    Model().selection.SetSelection(kind, SelectionIdSet(ids.begin(), ids.end()),
                                   ids.empty() ? std::string() : ids.front(),
                                   ids.empty() ? std::string() : ids.front());
  }
  void SelectEvents(const std::vector<std::string>& ids) {
    Select(SelectionEntityKind::kEvent, ids);
  }
  // Events of the track as (position, token), in track order.
  std::vector<std::pair<double, std::string>> EventsOf(const ShowProject& model,
                                                       const char* trackId) {
    std::vector<std::pair<double, std::string>> out;
    if (const TimecodeTrack* track = FindTrack(model, trackId)) {
      for (const Event& event : track->events) out.emplace_back(event.positionSeconds, event.token);
    }
    return out;
  }
  std::size_t ProjectionMarkers() { return Project().markers.size(); }
  void Undo() {
    ASSERT_TRUE(host_->RunAction(host::kUndoCommand));
    host_->Windows().Advance(300);
  }
};

}  // namespace vlt3::test
