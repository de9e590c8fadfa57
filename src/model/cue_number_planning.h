#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/selection_model.h"
#include "model/show_project.h"

// Cue numbers chosen before anything changes: after the selected cues, at the end of a sequence,
// the renumber popover's start presets and the numbers of pasted cues. Queries only; a sequence is
// the first one whose id matches exactly, and an empty id names none.
namespace vlt3 {

enum class CueRenumberStartPreset : std::int32_t {
  kCustom = 0,
  kNextWholeNumber = 1,
  kNextTenth = 2,
  kNextHundredth = 3,
  kNextThousandth = 4,
};

// Where pasted numbers went.
inline constexpr std::int32_t kPastePlacementRelative = 0;  // offsets added to the anchor's integer
inline constexpr std::int32_t kPastePlacementStepped = 1;   // stepped after the anchor
inline constexpr std::int32_t kPastePlacementAtEnd = 2;     // after the sequence's highest cue

struct PastedCueNumberPlan {
  std::vector<double> numbers;  // one per offset, in order
  std::int32_t placement = kPastePlacementRelative;
};

// The selected cues of the sequence in cue number order (numbers within 1e-9 keep their stored
// order). An empty sequence id lists every sequence's selected cues, sequence by sequence.
std::vector<std::string> OrderedSelectedCueIds(const ShowProject& project,
                                               std::string_view sequenceId,
                                               const SelectionIdSet& selectedCueIds);

std::optional<double> PlanCueInsertNumberAfterSelection(const ShowProject& project,
                                                        std::string_view sequenceId,
                                                        const SelectionIdSet& selectedCueIds);
// The whole number after the sequence's highest cue (1 without cues).
std::optional<double> PlanCueAtEndIntegerNumber(const Sequence& sequence);
bool IsCueSelectionAtSequenceEnd(const ShowProject& project, std::string_view sequenceId,
                                 const SelectionIdSet& selectedCueIds);
std::optional<double> ResolveCueRenumberStartPreset(const ShowProject& project,
                                                    std::string_view sequenceId,
                                                    const SelectionIdSet& selectedCueIds,
                                                    CueRenumberStartPreset preset);
// Offsets are a clipboard payload's relative numbers, in payload order.
std::optional<PastedCueNumberPlan> PlanPastedCueNumbers(const ShowProject& project,
                                                        std::string_view sequenceId,
                                                        const SelectionIdSet& selectedCueIds,
                                                        const std::vector<double>& offsets);

// Bytewise and case-sensitive; an empty suffix always matches.
bool EndsWith(std::string_view text, std::string_view suffix);

}  // namespace vlt3
