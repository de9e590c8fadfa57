#include "model/event_editability.h"

#include "model/regions.h"

namespace vlt3 {

namespace {

// Empty when the state allows a normal edit.
std::string StateRefusal(EntityState state, const char* lockedOrDisabled, const char* other) {
  if (state == EntityState::kNormal) {
    return {};
  }
  const bool known = state == EntityState::kDisabled || state == EntityState::kLocked;
  return known ? lockedOrDisabled : other;
}

}  // namespace

NormalEditability GetEventNormalEditability(const ShowProject& project, const Timecode& timecode,
                                            const TimecodeTrack& track, const Event& event) {
  std::string reason = StateRefusal(timecode.state, "Owning timecode is locked or disabled",
                                    "Owning timecode is not editable");
  if (reason.empty()) {
    reason = StateRefusal(track.state, "Owning track is locked or disabled",
                          "Owning track is not editable");
  }
  if (reason.empty()) {
    reason = StateRefusal(event.state, "Event is locked or disabled", "Event is not editable");
  }
  if (!reason.empty()) {
    return {false, std::move(reason)};
  }
  if (!IsTimecodePositionEditableForNormalEvent(project, timecode, event.positionSeconds,
                                                &reason)) {
    return {false, reason.empty() ? "Containing region is not editable" : std::move(reason)};
  }
  return {true, {}};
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
  if (reason != nullptr) {
    *reason = std::move(editability.reason);
  }
  return editability.editable;
}

}  // namespace vlt3
