#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/cue_preset_kind.h"
#include "model/model_mutation_result.h"
#include "model/product_identity_index.h"
#include "model/selection_model.h"
#include "model/show_project.h"

// Cue numbers: changing one, applying a renumber plan, renumbering the selected cues, and the
// routines that keep a sequence sorted and bind events that wait for a cue number.
namespace vlt3 {

struct CueRenumberEdit {
  std::string cueId;
  double number = 0.0;  // before clamping
};

struct CueRenumberResult {
  bool changed = false;
  std::string sequenceId;  // set by RenumberSelectedCues only
  std::vector<std::string> renumberedCueIds;
  std::string status;  // the one text of the outcome, success or refusal
};

inline constexpr char kCueNumberRangeText[] = "Cue number must be between 0.001 and 9999.999";
inline constexpr char kCueNumberTakenText[] = "Cue number already exists in this sequence";

// An id that names no cue reports no change and no error.
ModelMutationResult SetCueNumber(ShowProject& project, std::string_view cueId, double number);
ModelMutationResult SetCueNumber(ShowProject& project, ModelMutationContext& context,
                                 std::string_view cueId, double number);

// The plan is checked as a whole before any number changes; cues of the plan may swap numbers.
CueRenumberResult RenumberCues(ShowProject& project, ModelMutationContext& context,
                               const std::vector<CueRenumberEdit>& plan);

// Renumbers the selected cues of the sequence (in number order) from the start number. With two
// or more cues the step must be given (rounded to 0.001) or be one of the step presets. The
// selection is only read.
CueRenumberResult RenumberSelectedCues(ShowProject& project, ModelMutationContext& context,
                                       SelectionModel& selection, const std::string& sequenceId,
                                       double startNumber, std::optional<double> step);
CueRenumberResult RenumberSelectedCues(ShowProject& project, ModelMutationContext& context,
                                       SelectionModel& selection, const std::string& sequenceId,
                                       double startNumber, CuePresetKind kind);

// A number strictly between the two, preferring the next whole number and then the coarsest
// decimal step; -1 when none fits. An upper value of 0 or less, or not above the lower one, means
// no upper neighbour.
double InsertCueNumberBetween(double lower, double upper);

// Stable sort by ascending number (plain less-than).
void SortSequenceCuesByNumberInternal(Sequence& sequence);
// Empties a name that does not count as authored, so the cue shows the default name of its
// number.
void ClearDefaultCueNameStorage(Cue& cue);
// Events of the sequence's tracks that wait (by hint) for the cue's number now target the cue.
void RebindCueTargetHintsForCue(ShowProject& project, std::string_view sequenceId, const Cue& cue);
// The same for several cues of one sequence in one walk over the events.
void RebindCueTargetHintsForCues(ShowProject& project, std::string_view sequenceId,
                                 const std::vector<const Cue*>& cues);

}  // namespace vlt3
