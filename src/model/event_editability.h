#pragma once

#include <string>
#include <string_view>

#include "model/editability.h"
#include "model/regions.h"
#include "model/show_project.h"

namespace vlt3 {

// The first event with the id; its timecode, then its track, then the event itself, then the
// region it lies in must allow a normal edit.
NormalEditability GetEventNormalEditability(const ShowProject& project, std::string_view eventId);
// The same tests for an event already located with its track and timecode.
NormalEditability GetEventNormalEditability(const ShowProject& project, const Timecode& timecode,
                                            const TimecodeTrack& track, const Event& event);
// The same tests for many events of one track: what the timecode and the track answer is found
// once. The project must outlive this unchanged.
class TrackEventEditability {
 public:
  TrackEventEditability(const ShowProject& project, const Timecode& timecode,
                        const TimecodeTrack& track);

  NormalEditability Of(const Event& event) const;
  // The refusal text, or null when the event allows a normal edit.
  const char* RefusalOf(const Event& event) const;

 private:
  const char* ownerRefusal_ = nullptr;  // the timecode's or the track's; null when both allow
  TimecodePositionEditability position_;
};

// The reason (empty when editable) is written whenever one is asked for.
bool IsEventEditableForNormalEdit(const ShowProject& project, std::string_view eventId,
                                  std::string* reason = nullptr);

}  // namespace vlt3
