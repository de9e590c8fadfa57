// Which cells edit in place, the text an editor starts with, the characters it accepts, and how
// a committed text becomes a change of the show.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "model/product_identity_index.h"
#include "model/show_project.h"
#include "views/table_columns.h"

namespace vlt3::ui {

// The default value means that nothing happened and there is nothing to report. A refused edit has
// changed false and usually a message, but a message can also accompany a successful change.
struct TableCellApplyResult {
  bool changed = false;
  std::string message;
};

using CellCharFilter = std::function<bool(std::uint32_t)>;

// Returns {0, 0} for a column the view does not have.
TableCellEditDescriptor GetTableCellEditDescriptor(TableView view, int column);

// Pass the same absoluteTimes here and to ApplyEventCellValue, as one adds the timecode offset and
// the other removes it.
std::string GetEventCellEditText(const ShowProject& project, const Event& event, int column,
                                 double frameRate, bool absoluteTimes);
std::string GetCueCellEditText(const Cue& cue, int column);
std::string GetTrackCellEditText(const TimecodeTrack& track, int column);
std::string GetTimecodeCellEditText(const Timecode& timecode, int column);
// The owner must be the timecode the region belongs to, because its frame rate shapes the text.
std::string GetRegionCellEditText(const TimeRange& region, const Timecode& owner, int column);
std::string GetSequenceCellEditText(const Sequence& sequence, int column);

// The track id must be that of the event's own track; it selects the timecode whose rate and
// offset are used.
TableCellApplyResult ApplyEventCellValue(ShowProject& project, ModelMutationContext& context,
                                         Event& event, const std::string& trackId, int column,
                                         const std::string& text, bool absoluteTimes);
// Blank text clears a fade or delay, while a blank cue number is refused.
TableCellApplyResult ApplyCueCellValue(ShowProject& project, Cue& cue, int column,
                                       const std::string& text);
TableCellApplyResult ApplyTimecodeCellValue(ShowProject& project, Timecode& timecode, int column,
                                            const std::string& text);
TableCellApplyResult ApplyRegionCellValue(ShowProject& project, Timecode& owner, TimeRange& region,
                                          int column, const std::string& text);
TableCellApplyResult ApplySequenceCellValue(ShowProject& project, Sequence& sequence, int column,
                                            const std::string& text);

// The returned function may be empty, meaning any character is accepted, so test it before
// calling.
CellCharFilter MakeEventCellCharFilter(int column);
CellCharFilter MakeCueCellCharFilter(int column);
CellCharFilter MakeTrackCellCharFilter(int column);
CellCharFilter MakeTimecodeCellCharFilter(int column);
CellCharFilter MakeRegionCellCharFilter(int column);
CellCharFilter MakeSequenceCellCharFilter(int column);

// Takes a full code point, not a byte; beyond ASCII nothing is accepted.
bool IsDurationEditChar(std::uint32_t character);
// Empty or made of white space only (the C `isspace` class).
bool IsBlankText(std::string_view text);

}  // namespace vlt3::ui
