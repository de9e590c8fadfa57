/*
 * Looks up chips and texts in a popover's state, reads numbers from text, and keeps a sequence's
 * cue numbers sorted for repeated lookups by binary search.
 */
#include "ribbon_model/ribbon_popover_state_reads.h"

#include <algorithm>
#include <cmath>

#include "model/validation_policies.h"
#include "ui/decimal_text.h"

namespace vlt3::ribbon_internal {
namespace {

const std::string* Find(const std::unordered_map<std::string, std::string>& map,
                        const std::string& key) {
  const auto found = map.find(key);
  return found != map.end() ? &found->second : nullptr;
}

}  // namespace

// Returns a pointer into the state's map, so an entry holding an empty string differs from no
// entry, which gives null.
const std::string* FindChipSelection(const PopoverPrimitiveState* state, const std::string& key) {
  return state != nullptr ? Find(state->selectedChoices, key) : nullptr;
}

const std::string* FindFieldText(const PopoverPrimitiveState* state, const std::string& key) {
  return state != nullptr ? Find(state->textValues, key) : nullptr;
}

std::optional<double> ReadLeadingNumber(std::string_view text) {
  double value = 0.0;
  if (ui::ReadDecimalPrefix(text, value) == 0 || !std::isfinite(value)) return std::nullopt;
  return value;
}

CueNumberSet::CueNumberSet(const Sequence* sequence) {
  if (sequence == nullptr) return;
  numbers_.reserve(sequence->cues.size());
  for (const Cue& cue : sequence->cues) {
    // NaN has no place in an ordering and would break both the sort and the binary search.
    if (!std::isnan(cue.number)) numbers_.push_back(cue.number);
  }
  std::sort(numbers_.begin(), numbers_.end());
}

bool CueNumberSet::Contains(double number) const {
  // Finds the first number not below the tolerance window, then checks that it is not above it.
  // With 1, 2 and 3 stored, 2 finds 2 and matches, while 2.5 finds 3 and fails.
  const auto near = std::lower_bound(numbers_.begin(), numbers_.end(), number - kModelEpsilon);
  return near != numbers_.end() && std::fabs(*near - number) <= kModelEpsilon;
}

}  // namespace vlt3::ribbon_internal
