/*
 * Checks an outside id for its form and for a clash with ids already in the project. The full
 * clash check asks the unindexed one first, then walks sequences with their cues and timecodes
 * with their tracks and events, stopping at the first match.
 */
#include "model/external_ids.h"

#include <algorithm>

namespace vlt3 {

bool IsAcceptableExternalId(std::string_view id) {
  if (id.empty() || id.size() > kMaxExternalIdLength) {
    return false;
  }
  return std::none_of(id.begin(), id.end(), [](char c) {
    // Where char is signed, bytes from 0x80 up, as in UTF-8 text, would be negative and fail the
    // test against 0x20; the cast lets them pass.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == '|';
  });
}

bool IsIdUsedByUnindexedRecord(const ShowProject& project, std::string_view id) {
  if (project.project_id == id) {
    return true;
  }
  for (const Timecode& timecode : project.timecodes) {
    for (const TimeRange& range : timecode.ranges) {
      if (range.id == id) {
        return true;
      }
    }
  }
  return std::any_of(project.native_marker_regions.begin(), project.native_marker_regions.end(),
                     [id](const NativeMarkerRegion& entry) { return entry.id == id; });
}

bool IsIdUsedByAnyRecord(const ShowProject& project, std::string_view id) {
  if (IsIdUsedByUnindexedRecord(project, id)) {
    return true;
  }
  for (const Sequence& sequence : project.sequences) {
    if (sequence.id == id) {
      return true;
    }
    for (const Cue& cue : sequence.cues) {
      if (cue.id == id) {
        return true;
      }
    }
  }
  for (const Timecode& timecode : project.timecodes) {
    if (timecode.id == id) {
      return true;
    }
    for (const TimecodeTrack& track : timecode.tracks) {
      if (track.id == id) {
        return true;
      }
      for (const Event& event : track.events) {
        if (event.id == id) {
          return true;
        }
      }
    }
  }
  return false;
}

}  // namespace vlt3
