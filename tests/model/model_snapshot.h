/*
 * Renders a project as one string, so that snapshots taken before and after an edit can be
 * compared for equality. Records are written in stored order with their children below them, so a
 * reordering or a move to another parent changes the text as well. A comparison sees just the
 * members written here, so a new stored member has to be added for its changes to be noticed.
 */
#pragma once

#include <locale>
#include <sstream>
#include <string>

#include "model/show_project.h"

// A text of every stored member an edit may touch, so a test can tell that a refused edit
// changed nothing. The selection is left out.
namespace vlt3::test {

inline std::string SnapshotModel(const ShowProject& project) {
  std::ostringstream out;
  // The classic locale keeps digit grouping and a decimal comma out of the numbers, whatever the
  // global locale is.
  out.imbue(std::locale::classic());
  // 17 significant digits tell any two different finite doubles apart, so even a change in the
  // last bit shows in the text.
  out.precision(17);
  auto state = [](EntityState value) { return static_cast<int>(value); };
  // Each field name ends with a comma, so an empty set writes nothing.
  auto fields = [&](const AuthoredFieldSet& set) {
    for (const std::string& field : set) {
      out << field << ',';
    }
  };
  for (const DisplayProfile& profile : project.display_profiles) {
    out << "profile " << profile.id << ' ' << profile.name << ' '
        << static_cast<int>(profile.projectionMode) << ' ' << profile.overlayLabelFields << ' '
        << profile.nativeTextFields << '\n';
  }
  out << "active " << project.active_display_profile_id << '\n';
  for (const Sequence& sequence : project.sequences) {
    out << "seq " << sequence.id << ' ' << sequence.name << ' ' << sequence.notes << ' ';
    fields(sequence.authoredFields);
    out << '\n';
    for (const Cue& cue : sequence.cues) {
      out << " cue " << cue.id << ' ' << cue.number << ' ' << cue.name << '\n';
    }
  }
  for (const Timecode& timecode : project.timecodes) {
    out << "tc " << timecode.id << ' ' << timecode.name << ' ' << timecode.notes << ' '
        << timecode.frameRate << ' ' << timecode.offsetSeconds << ' ' << timecode.endSeconds << ' '
        << timecode.manualBounds << ' ' << state(timecode.state) << ' ';
    fields(timecode.authoredFields);
    out << '\n';
    for (const TimeRange& range : timecode.ranges) {
      out << " rng " << range.id << ' ' << range.name << ' ' << range.startSeconds << ' '
          << range.durationSeconds << ' ' << range.color << ' ' << state(range.state) << '\n';
    }
    for (const TimecodeMarkerRegionMembership& membership : timecode.markerRegionMemberships) {
      out << " member " << membership.nativeMarkerRegionId << '\n';
    }
    for (const TimecodeTrack& track : timecode.tracks) {
      out << " track " << track.id << ' ' << track.name << ' ' << track.notes << ' '
          << track.sequenceId << ' ' << track.color << ' ' << state(track.state) << ' '
          << track.defaultToken << ' ' << static_cast<int>(track.cueAssignmentMode) << ' '
          << track.staticCueNumber << ' ' << track.reaperTrackGuid << ' ' << track.overlayExtend
          << ' ';
      fields(track.authoredFields);
      out << '\n';
      for (const Event& event : track.events) {
        out << "  evt " << event.id << ' ' << event.positionSeconds << ' ' << event.token << ' '
            << event.cueId << ' ' << state(event.state) << ' ' << event.nativeRegionId;
        // The hint is written with its own word when present, so an absent hint differs from one
        // holding an empty sequence id and number 0.
        if (event.cue_target_hint) {
          out << " hint " << event.cue_target_hint->sequenceId << ' '
              << event.cue_target_hint->cueNumber;
        }
        out << '\n';
      }
    }
  }
  return out.str();
}

}  // namespace vlt3::test
