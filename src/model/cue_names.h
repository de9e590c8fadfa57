#pragma once

#include <string>

#include "model/show_project.h"

namespace vlt3 {

// Stores a cue name and keeps the "name" authored mark in step with it. With `verbatim` the text
// is kept as typed and a non-empty text counts as authored even when it reads like the default
// name; without it, a text equal to the default name ("Cue " and the number) is stored empty.
// Returns whether the cue changed.
bool StoreGeneratedCueNameAsDefault(Cue& cue, const std::string& requestedName, bool verbatim);

}  // namespace vlt3
