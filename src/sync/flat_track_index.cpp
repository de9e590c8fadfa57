/*
 * Translates between a track id and its position counted over the whole project, so an index goes
 * stale when tracks or timecodes move.
 */
#include "sync/flat_track_index.h"

namespace vlt3::reaper {

int FindFlatTrackIndex(const ShowProject& project, std::string_view trackId) {
  if (trackId.empty()) return -1;
  int index = 0;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      if (track.id == trackId) return index;
      // Counting carries on across timecodes: after one with two tracks, the next begins at 2.
      ++index;
    }
  }
  return -1;
}

std::string FindTrackIdByFlatIndex(const ShowProject& project, int index) {
  if (index < 0) return {};
  int position = 0;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      if (position == index) return track.id;
      ++position;
    }
  }
  return {};
}

}  // namespace vlt3::reaper
