/*
 * Answers questions about undo labels and selection snapshots as pure functions without state.
 * VeltracUndoDescriptionOnly reduces a foreign description to an empty string, and the functions
 * that take REAPER's text build on that.
 */
#include "main_window/undo_rules.h"

namespace vlt3 {

std::string VeltracUndoDescriptionOnly(std::string_view description) {
  return description.find(kVeltracUndoMarker) != std::string_view::npos ? std::string(description)
                                                                        : std::string();
}

bool UndoLabelsMatch(std::string_view a, std::string_view b) {
  return !a.empty() && !b.empty() && a == b;
}

std::string ResolveUndoCommandLabel(std::string_view reaperDescription,
                                    std::string_view cachedLabel) {
  if (!reaperDescription.empty()) return VeltracUndoDescriptionOnly(reaperDescription);
  return std::string(cachedLabel);
}

// UndoLabelsMatch rejects empty strings, so a foreign redo description, reduced to empty, blocks
// the replay even when the cached text is empty too.
bool RedoDescriptionAllowsUndoReplay(std::string_view reaperRedoDescription,
                                     std::string_view cachedUndoText) {
  if (reaperRedoDescription.empty()) return true;
  return UndoLabelsMatch(VeltracUndoDescriptionOnly(reaperRedoDescription), cachedUndoText);
}

bool IsSelectionOnlyUndoChange(bool hasBeforeModel, std::string_view beforeText,
                               std::string_view afterText, bool selectionStep,
                               const SelectionModel& before, const SelectionModel& after) {
  if (!hasBeforeModel || beforeText != afterText) return false;
  if (selectionStep) return true;
  // A different primary among the same ids also counts as a selection change.
  const SelectionBucket& a = before.Bucket(SelectionEntityKind::kEvent);
  const SelectionBucket& b = after.Bucket(SelectionEntityKind::kEvent);
  return a.ids != b.ids || a.primaryId != b.primaryId;
}

}  // namespace vlt3
