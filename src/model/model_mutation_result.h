#pragma once

#include <string>

namespace vlt3 {

// The outcome of one model edit. A non-empty error means the edit was refused; callers that work
// on a copy of the model drop the copy.
struct ModelMutationResult {
  bool changed = false;
  std::string error;
};

}  // namespace vlt3
