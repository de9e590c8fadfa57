/*
 * Stores a cue's name and its authored mark together, so that both follow from the same requested
 * text.
 */
#include "model/cue_names.h"

#include "model/default_names.h"

namespace vlt3 {

bool StoreGeneratedCueNameAsDefault(Cue& cue, const std::string& requestedName, bool verbatim) {
  const std::string defaultName = GetCueDefaultDisplayName(cue.number);
  const bool isDefaultName = requestedName == defaultName;
  const std::string& name = (!verbatim && isDefaultName) ? std::string() : requestedName;
  bool changed = false;
  if (cue.name != name) {
    cue.name = name;
    changed = true;
  }
  const bool authored = !cue.name.empty() && (verbatim || !isDefaultName);
  // A moved mark counts as a change even when the text stayed the same.
  if (SetAuthoredField(cue.authoredFields, "name", authored)) {
    changed = true;
  }
  return changed;
}

}  // namespace vlt3
