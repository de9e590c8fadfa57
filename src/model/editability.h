#pragma once

#include <string>
#include <string_view>

#include "model/show_project.h"

namespace vlt3 {

// The answer of a normal-edit rule: the reason is empty exactly when the record is editable.
struct NormalEditability {
  bool editable = false;
  std::string reason;
};

// Shown by callers that receive a refusal without a reason.
inline constexpr char kTimecodeNotEditableText[] = "Timecode is not editable";
inline constexpr char kRegionNotEditableText[] = "Region is not editable";
inline constexpr char kTrackNotEditableText[] = "Track is not editable";

NormalEditability GetTimecodeNormalEditability(const ShowProject& project,
                                               std::string_view timecodeId);
bool IsTimecodeEditableForNormalEdit(const ShowProject& project, std::string_view timecodeId,
                                     std::string* reason = nullptr);

// The owning timecode is judged before the region itself.
NormalEditability GetTimeRangeNormalEditability(const ShowProject& project,
                                                std::string_view rangeId);
bool IsTimeRangeEditableForNormalEdit(const ShowProject& project, std::string_view rangeId,
                                      std::string* reason = nullptr);

// The owning timecode is judged before the track itself.
NormalEditability GetTrackNormalEditability(const ShowProject& project, std::string_view trackId);
bool IsTrackEditableForNormalEdit(const ShowProject& project, std::string_view trackId,
                                  std::string* reason = nullptr);

}  // namespace vlt3
