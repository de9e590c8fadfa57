#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/model_mutation_result.h"
#include "model/product_identity_index.h"
#include "model/selection_model.h"
#include "model/show_project.h"

// Creating cues: one at a number, one under an id chosen outside, and the cues at planned numbers
// (selecting them). Every new cue is inserted in number order and takes over the events that wait
// for its number. Context forms reserve and publish product ids.
namespace vlt3 {

struct CueAddResult {
  bool changed = false;
  bool created = false;  // always equal to changed
  std::string sequenceId;
  std::string cueId;  // the selected cue
  double cueNumber = 0.0;
  std::string message;
};

struct CueMultiAddResult {
  bool changed = false;
  std::string sequenceId;
  std::vector<std::string> addedCueIds;
  std::vector<std::string> selectedCueIds;  // the cues at all requested numbers, no repeats
  std::string message;
};

// A name equal to the number's default name is stored empty. Returns the new cue inside its
// sequence, or null when the sequence is missing, the number is invalid or taken, or no id can be
// had (the context form also refuses an invalid name).
Cue* CreateCue(ShowProject& project, std::string_view sequenceId, double number,
               const std::string& name);
Cue* CreateCue(ShowProject& project, ModelMutationContext& context, std::string_view sequenceId,
               double number, const std::string& name);

// The name is stored as given (authored when not empty). The id must be 1 to 64 bytes without
// control characters or '|' and used by no other record. Repeating a context creation that
// already happened is a harmless no-op.
ModelMutationResult CreateCueWithId(ShowProject& project, std::string_view sequenceId,
                                    std::string_view cueId, double number, const std::string& name);
ModelMutationResult CreateCueWithId(ShowProject& project, ModelMutationContext& context,
                                    std::string_view sequenceId, std::string_view cueId,
                                    double number, const std::string& name);

// Selects the cue at the number, creating it when missing.
CueAddResult AddCueAtPlannedNumber(ShowProject& project, ModelMutationContext& context,
                                   SelectionModel& selection, std::string_view sequenceId,
                                   double number);
// Creates the missing cues in one reservation and selects the cues at all the numbers.
CueMultiAddResult AddMultipleCuesAtPlannedNumbers(ShowProject& project,
                                                  ModelMutationContext& context,
                                                  SelectionModel& selection,
                                                  std::string_view sequenceId,
                                                  const std::vector<double>& numbers);

}  // namespace vlt3
