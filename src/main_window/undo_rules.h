// The rules of the extension's undo and redo history that need no window: which REAPER undo
// descriptions name the extension's points, which label a REAPER undo or redo replays, the
// bound of each stack, and when an edit counts as a change of the selection alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/selection_model.h"

namespace vlt3 {

inline constexpr std::size_t kVeltracUndoStackLimit = 128;
inline constexpr char kVeltracUndoMarker[] = "VLT3:";

// The description itself when it names one of the extension's points, else empty.
std::string VeltracUndoDescriptionOnly(std::string_view description);
// Both non-empty and equal.
bool UndoLabelsMatch(std::string_view a, std::string_view b);

// The label REAPER's undo or redo command is to replay: REAPER's own description when it names
// one of the extension's points; the cached label only when REAPER gives no description at all,
// since a description that names another point means REAPER undoes that point alone. Empty:
// REAPER performs its own undo or redo.
std::string ResolveUndoCommandLabel(std::string_view reaperDescription,
                                    std::string_view cachedLabel);

// After an undo done elsewhere, whether REAPER's redo description lets the newest undo entry
// (`cachedUndoText`) replay: it names that entry, or REAPER gives no description at all.
bool RedoDescriptionAllowsUndoReplay(std::string_view reaperRedoDescription,
                                     std::string_view cachedUndoText);

// Pushes the entry, dropping the oldest beyond kVeltracUndoStackLimit.
template <typename Entry>
void PushBoundedUndoEntry(std::vector<Entry>& stack, Entry entry) {
  stack.push_back(std::move(entry));
  if (stack.size() > kVeltracUndoStackLimit) {
    stack.erase(stack.begin(),
                stack.begin() + static_cast<std::ptrdiff_t>(stack.size() - kVeltracUndoStackLimit));
  }
}

// An edit with a before model whose stored texts are equal changed only the selection when the
// caller says it made a selection step, or when the event selections differ.
bool IsSelectionOnlyUndoChange(bool hasBeforeModel, std::string_view beforeText,
                               std::string_view afterText, bool selectionStep,
                               const SelectionModel& before, const SelectionModel& after);

}  // namespace vlt3
