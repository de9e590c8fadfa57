/*
 * Decides whether an event accepts a normal edit and, if not, gives the first reason found. The
 * checks run from the outside in: timecode state, track state, event state, then position.
 * TrackEventEditability settles the two owner states once in its constructor, so one object can
 * judge many events of a track; build a new one after either state changes. The free functions
 * build one for a single event.
 */
#include "model/event_editability.h"

namespace vlt3 {

namespace {

// Null when the state allows a normal edit.
const char* StateRefusal(EntityState state, const char* lockedOrDisabled, const char* other) {
  if (state == EntityState::kNormal) {
    return nullptr;
  }
  // Disabled and locked share one message; a state that is none of the three named here is refused
  // too, with the other text.
  const bool known = state == EntityState::kDisabled || state == EntityState::kLocked;
  return known ? lockedOrDisabled : other;
}

}  // namespace

TrackEventEditability::TrackEventEditability(const ShowProject& project, const Timecode& timecode,
                                             const TimecodeTrack& track)
    : ownerRefusal_(StateRefusal(timecode.state, "Owning timecode is locked or disabled",
                                 "Owning timecode is not editable")),
      position_(project, timecode) {
  // The timecode's refusal wins: with a locked timecode and a disabled track, the timecode is the
  // one reported.
  if (ownerRefusal_ == nullptr) {
    ownerRefusal_ = StateRefusal(track.state, "Owning track is locked or disabled",
                                 "Owning track is not editable");
  }
}

const char* TrackEventEditability::RefusalOf(const Event& event) const {
  if (ownerRefusal_ != nullptr) {
    return ownerRefusal_;
  }
  if (const char* refusal =
          StateRefusal(event.state, "Event is locked or disabled", "Event is not editable")) {
    return refusal;
  }
  return position_.RefusalAt(event.positionSeconds);
}

NormalEditability TrackEventEditability::Of(const Event& event) const {
  const char* refusal = RefusalOf(event);
  if (refusal != nullptr) {
    return {false, refusal};
  }
  return {true, {}};
}

NormalEditability GetEventNormalEditability(const ShowProject& project, const Timecode& timecode,
                                            const TimecodeTrack& track, const Event& event) {
  return TrackEventEditability(project, timecode, track).Of(event);
}

NormalEditability GetEventNormalEditability(const ShowProject& project, std::string_view eventId) {
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        if (event.id == eventId) {
          return GetEventNormalEditability(project, timecode, track, event);
        }
      }
    }
  }
  return {false, "Selected event no longer exists"};
}

bool IsEventEditableForNormalEdit(const ShowProject& project, std::string_view eventId,
                                  std::string* reason) {
  NormalEditability editability = GetEventNormalEditability(project, eventId);
  // Written on success as well, so an editable event clears whatever text the caller's string
  // held.
  if (reason != nullptr) {
    *reason = std::move(editability.reason);
  }
  return editability.editable;
}

}  // namespace vlt3
