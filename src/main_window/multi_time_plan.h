// The multi-event time popover's plan: the new time of each selected event from the popover's
// start, step and spread choices, and the preview line drawn from it. Pure; nothing changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/event_batch_edits.h"
#include "model/show_project.h"
#include "popover/popover_state.h"

namespace vlt3 {

inline constexpr int kMultiTimeSame = 0;
inline constexpr int kMultiTimeStep = 1;
inline constexpr int kMultiTimeSpread = 2;

// One selected event, in time order, with its timecode's offset.
struct MultiTimeItem {
  std::string eventId;
  std::string timecodeId;
  double positionSeconds = 0.0;  // relative to the offset
  double offsetSeconds = 0.0;
  bool editable = false;
};

struct MultiTimeDefaults {
  std::string start;
  std::string step;
  std::string stepPresetLabel;       // "None" chooses mode 0 while nothing is chosen
  std::string secondaryPresetLabel;  // "Spread" chooses mode 2 while nothing is chosen
};

// What the popover captured when it opened.
struct MultiTimeContext {
  std::vector<MultiTimeItem> items;
  double frameRate = 0.0;
  MultiTimeDefaults defaults;
  // The events table showed absolute times: typed times are project times.
  bool absoluteDisplay = false;
};

struct MultiTimeStepChoice {
  bool ok = false;
  int mode = kMultiTimeSame;
  double step = 0.0;
  std::string error;
};

struct MultiTimeEditPlan {
  bool ok = false;
  int mode = kMultiTimeSame;
  double start = 0.0;
  double end = 0.0;
  double step = 0.0;
  int editableCount = 0;
  int skippedCount = 0;
  // Whether start and end are project times rather than times within each event's timecode.
  bool absolute = false;
  std::vector<EventPositionEdit> edits;  // relative positions, one per item
  std::string error;
};

// The selected events of the model in time order, each with its timecode's offset.
std::vector<MultiTimeItem> BuildMultiTimeItems(const ShowProject& project,
                                               const SelectionIdSet& eventIds);

// Blank text: 0, valid only when `blankIsValid`; text without a digit is not a time.
std::optional<double> ParseTimeField(std::string_view text, double frameRate, bool blankIsValid);

MultiTimeStepChoice ResolveMultiTimeStepChoice(const PopoverPrimitiveState& state,
                                               const MultiTimeDefaults& defaults, double frameRate);

// Without `withEdits` only the summary is computed, as the preview needs.
MultiTimeEditPlan BuildMultiTimeEditPlan(const MultiTimeContext& context,
                                         const PopoverPrimitiveState& state, bool withEdits = true);

std::string MultiTimePreviewText(const MultiTimeEditPlan& plan, double frameRate);
std::string MultiTimePreviewText(const MultiTimeContext& context,
                                 const PopoverPrimitiveState& state);

}  // namespace vlt3
