/*
 * Condenses the targets of a timeline-ordered item list into two lines of text and an out-of-order
 * flag. The functions share no state and read only the items; their sets and maps hold views into
 * the items' strings and end with the call.
 */
#include "main_window/event_target_summaries.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "model/default_names.h"
#include "model/validation_policies.h"

namespace vlt3 {
namespace {

constexpr char kSeparator[] = " \u00b7 ";
constexpr std::size_t kShownTargets = 6;

}  // namespace

// An explicit 1, a derived 2 and a missing target read "1 · (2) · No target"; with eight items the
// line shows six and ends in "+2".
std::string BuildTargetCueSummary(const std::vector<SelectedEventTimelineItem>& items) {
  if (items.empty()) return kNoTargetCapableEventsText;
  std::string summary;
  const std::size_t shown = std::min(items.size(), kShownTargets);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) summary += kSeparator;
    const EffectiveEventTarget& target = items[i].target;
    if (target.cueId.empty()) {
      summary += "No target";
    } else if (target.explicitTarget) {
      summary += FormatCueNumber(target.cueNumber);
    } else {
      summary += "(" + FormatCueNumber(target.cueNumber) + ")";
    }
  }
  if (items.size() > shown) {
    summary += kSeparator;
    summary += "+" + std::to_string(items.size() - shown);
  }
  return summary;
}

std::string BuildTargetAggregateSummary(const std::vector<SelectedEventTimelineItem>& items) {
  if (items.empty()) return kNoTargetCapableEventsText;
  std::unordered_set<std::string_view> sequences;
  std::unordered_set<std::string_view> cues;
  for (const SelectedEventTimelineItem& item : items) {
    if (!item.sequenceId.empty()) sequences.insert(item.sequenceId);
    if (!item.target.cueId.empty()) cues.insert(item.target.cueId);
  }
  return std::to_string(std::max<std::size_t>(sequences.size(), 1)) + " seqs" + kSeparator +
         std::to_string(cues.size()) + " cues";
}

// Relies on the items being in timeline order. Numbers 1, 3, 2 in one sequence give true at the 2,
// while 1, 3 in one sequence and 2 in another give false.
bool TargetCueOrderIsOutOfOrder(const std::vector<SelectedEventTimelineItem>& items) {
  std::unordered_map<std::string_view, double> lastNumber;
  for (const SelectedEventTimelineItem& item : items) {
    if (item.target.cueId.empty()) continue;
    const std::string_view key = item.sequenceId.empty() ? item.trackId : item.sequenceId;
    const double number = item.target.cueNumber;
    const auto [kept, first] = lastNumber.try_emplace(key, number);
    // The first cue of a key has nothing to be compared with and only sets the number.
    if (first) continue;
    if (number < kept->second - kModelEpsilon) return true;
    kept->second = number;
  }
  return false;
}

}  // namespace vlt3
