// The cue renumber popover's plan: the start and step in effect for the popover's chips and
// fields, the preview line of old and new numbers, the texts that name colliding cues, and the
// default step chosen when the popover opens. Pure; nothing changes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/cue_number_planning.h"
#include "model/cue_preset_kind.h"
#include "model/selection_model.h"
#include "model/show_project.h"
#include "popover/popover_state.h"

namespace vlt3 {

inline constexpr char kRenumberStartGroup[] = "cue-renumber.start";
inline constexpr char kRenumberStepGroup[] = "cue-renumber.step";
inline constexpr char kRenumberVanishedCueText[] =
    "A selected Cue no longer exists; reopen Renumber";
inline constexpr char kEnterStartCueNumberText[] = "Enter start cue number";
inline constexpr char kEnterStepText[] = "Enter step";

// What the popover captured at opening and what its chips changed since.
struct CueRenumberSetup {
  std::string sequenceId;
  SelectionIdSet renumbered;
  std::vector<std::string> ordered;  // the renumbered cues in sequence order
  std::string startPresetSpec = "current";
  std::string startFieldText;
  std::string stepPresetSpec = "1";
  std::string stepFieldText;
};

struct CueRenumberStart {
  std::optional<double> number;
  std::string message;  // set when there is no number
};

struct CueRenumberStep {
  std::optional<double> step;
  bool typed = false;  // the step field was typed in, rather than a chip chosen
  std::string spec;    // the chip's spec
};

// "0-1" -> "0.1" ... ; any other spec "0.1".
std::string CueRenumberStepFieldTextFromSpec(std::string_view spec);
CuePresetKind CueRenumberStepPresetKindFromSpec(std::string_view spec);
CueRenumberStartPreset CueRenumberStartPresetFromSpec(std::string_view spec);
// The non-empty texts joined by " · ".
std::string JoinCueNumberSequence(const std::vector<std::string>& numbers);

// Empty when no cue of the sequence outside the renumbered set holds a planned number.
std::string CueRenumberCollisionText(const ShowProject& project, std::string_view sequenceId,
                                     const SelectionIdSet& renumbered,
                                     const std::vector<double>& planned);

// The first of the steps 1, 0.1, 0.01 and 0.001 whose plan from the first cue's number meets no
// other cue; "1" when none does.
std::string ChooseDefaultCueRenumberStepSpec(const ShowProject& project,
                                             std::string_view sequenceId,
                                             const SelectionIdSet& renumbered, double firstNumber,
                                             std::size_t count);

CueRenumberStart ResolveCueRenumberStart(const ShowProject& project, const CueRenumberSetup& setup,
                                         const PopoverPrimitiveState& state);
CueRenumberStep ResolveCueRenumberStep(const CueRenumberSetup& setup,
                                       const PopoverPrimitiveState& state);

// The old numbers, an arrow and the new ones, or why the plan cannot apply.
std::string CueRenumberPreviewText(const ShowProject& project, const CueRenumberSetup& setup,
                                   const PopoverPrimitiveState& state);
// Apply is disabled while the preview names a problem instead of a plan.
bool CueRenumberApplyDisabled(const std::string& previewText);

}  // namespace vlt3
