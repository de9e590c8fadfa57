#pragma once

#include <string>
#include <string_view>

#include "model/editability.h"
#include "model/show_project.h"

namespace vlt3 {

// The first event with the id; its timecode, then its track, then the event itself, then the
// region it lies in must allow a normal edit.
NormalEditability GetEventNormalEditability(const ShowProject& project, std::string_view eventId);
// The same tests for an event already located with its track and timecode.
NormalEditability GetEventNormalEditability(const ShowProject& project, const Timecode& timecode,
                                            const TimecodeTrack& track, const Event& event);
// The reason (empty when editable) is written whenever one is asked for.
bool IsEventEditableForNormalEdit(const ShowProject& project, std::string_view eventId,
                                  std::string* reason = nullptr);

}  // namespace vlt3
