// Reads of an open popover's state and of a sequence's cue numbers shared by the add-events and
// add-cues presentations. Internal to the ribbon presentation model.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/show_project.h"
#include "popover/popover_state.h"

namespace vlt3::ribbon_internal {

// The chip selected under `key`, or null without a state or a selection.
const std::string* FindChipSelection(const PopoverPrimitiveState* state, const std::string& key);
// The text typed into the field `key`, or null when nothing was typed.
const std::string* FindFieldText(const PopoverPrimitiveState* state, const std::string& key);

// The number at the start of `text` (white space before it skipped), or none.
std::optional<double> ReadLeadingNumber(std::string_view text);

// The cue numbers of a sequence in ascending order, for repeated existence checks.
class CueNumberSet {
 public:
  explicit CueNumberSet(const Sequence* sequence);
  // Whether a cue's number lies within 1e-9 of `number`.
  bool Contains(double number) const;

 private:
  std::vector<double> numbers_;
};

}  // namespace vlt3::ribbon_internal
