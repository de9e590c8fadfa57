/*
 * Decides whether a timecode, region or track accepts a normal edit, and words the refusal when it
 * does not. Each rule finds the record by id in the project on every call, so an id whose record
 * has gone is refused like a locked one, with its own text. The boolean forms run the same rules
 * and hand the result to a shared helper, which keeps both forms in agreement.
 */
#include "model/editability.h"

#include "model/model_lookups.h"

namespace vlt3 {

namespace {

NormalEditability Editable() { return {true, {}}; }

NormalEditability Refused(std::string reason) { return {false, std::move(reason)}; }

bool IsLockedOrDisabled(EntityState state) {
  return state == EntityState::kDisabled || state == EntityState::kLocked;
}

// The reason is overwritten on success too, with empty text, so a string reused between calls
// keeps no earlier refusal. With a null pointer only the boolean is reported.
bool Answer(const NormalEditability& editability, std::string* reason) {
  if (reason != nullptr) {
    *reason = editability.reason;
  }
  return editability.editable;
}

}  // namespace

NormalEditability GetTimecodeNormalEditability(const ShowProject& project,
                                               std::string_view timecodeId) {
  const Timecode* timecode = FindTimecode(project, timecodeId);
  if (timecode == nullptr) {
    return Refused("Selected timecode no longer exists");
  }
  if (timecode->state != EntityState::kNormal) {
    return Refused("Timecode is locked or disabled");
  }
  return Editable();
}

bool IsTimecodeEditableForNormalEdit(const ShowProject& project, std::string_view timecodeId,
                                     std::string* reason) {
  return Answer(GetTimecodeNormalEditability(project, timecodeId), reason);
}

NormalEditability GetTimeRangeNormalEditability(const ShowProject& project,
                                                std::string_view rangeId) {
  for (const Timecode& timecode : project.timecodes) {
    for (const TimeRange& range : timecode.ranges) {
      // The first region with the id settles the answer, since every path after a match returns; a
      // later duplicate is never looked at.
      if (range.id != rangeId) {
        continue;
      }
      // When both the timecode and the region are locked, the text names the timecode, because
      // unlocking the region alone would not help.
      if (timecode.state != EntityState::kNormal) {
        return Refused("Owning timecode is locked or disabled");
      }
      if (range.state != EntityState::kNormal) {
        return Refused("Region is locked or disabled");
      }
      return Editable();
    }
  }
  return Refused("Selected region no longer exists");
}

bool IsTimeRangeEditableForNormalEdit(const ShowProject& project, std::string_view rangeId,
                                      std::string* reason) {
  return Answer(GetTimeRangeNormalEditability(project, rangeId), reason);
}

NormalEditability GetTrackNormalEditability(const ShowProject& project, std::string_view trackId) {
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      if (track.id != trackId) {
        continue;
      }
      if (timecode.state != EntityState::kNormal) {
        // Every state but normal is refused; this test only picks the wording, so a state that is
        // neither locked nor disabled gets the more general text.
        return Refused(IsLockedOrDisabled(timecode.state) ? "Owning timecode is locked or disabled"
                                                          : "Owning timecode is not editable");
      }
      if (track.state != EntityState::kNormal) {
        return Refused(IsLockedOrDisabled(track.state) ? "Track is locked or disabled"
                                                       : kTrackNotEditableText);
      }
      return Editable();
    }
  }
  return Refused("Selected track no longer exists");
}

bool IsTrackEditableForNormalEdit(const ShowProject& project, std::string_view trackId,
                                  std::string* reason) {
  return Answer(GetTrackNormalEditability(project, trackId), reason);
}

}  // namespace vlt3
