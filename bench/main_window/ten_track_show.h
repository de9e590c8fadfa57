// The show the editing-command benchmarks load: one timecode "tc-1" of ten tracks "trk-1".."trk-10"
// on sequence "seq-1", each track with events "ev-<track>-<n>" every 0.1 s from 1 s on.
#pragma once

#include <cstddef>
#include <string>

#include "model/show_project.h"

namespace vlt3 {

inline constexpr int kBenchShowTracks = 10;

// With cues, the sequence holds cues 1..`cueCount` ("cue-1"...) and the events target them in
// turn.
inline ShowProject BuildTenTrackShow(int eventCount, int cueCount,
                                     TrackCueAssignmentMode assignment) {
  ShowProject model = ShowProject::CreateEmpty();
  model.EnsureDefaults();
  Sequence& sequence = model.sequences.emplace_back();
  sequence.id = "seq-1";
  sequence.name = "Main";
  for (int c = 0; c < cueCount; ++c) {
    Cue& cue = sequence.cues.emplace_back();
    cue.id = "cue-" + std::to_string(c + 1);
    cue.number = c + 1;
  }
  Timecode& timecode = model.timecodes.emplace_back();
  timecode.id = "tc-1";
  timecode.name = "Song";
  timecode.endSeconds = 100000.0;
  const int perTrack = eventCount / kBenchShowTracks;
  for (int k = 0; k < kBenchShowTracks; ++k) {
    TimecodeTrack& track = timecode.tracks.emplace_back();
    track.id = "trk-" + std::to_string(k + 1);
    track.name = "Track " + std::to_string(k + 1);
    track.sequenceId = sequence.id;
    track.cueAssignmentMode = assignment;
    for (int e = 0; e < perTrack; ++e) {
      Event& event = track.events.emplace_back();
      event.id = "ev-" + std::to_string(k) + "-" + std::to_string(e);
      event.positionSeconds = 1.0 + e * 0.1;
      event.token = "Go";
      if (cueCount > 0) event.cueId = sequence.cues[static_cast<std::size_t>(e % cueCount)].id;
    }
  }
  model.next_generated_id = 1000000;
  return model;
}

}  // namespace vlt3
