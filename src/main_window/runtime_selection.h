// The selection a model keeps across a restore: only ids whose objects still exist in it.
#pragma once

#include "model/show_project.h"

namespace vlt3 {

// For each kind (timecode, track, region, native marker/region, sequence, cue, event) drops the
// selected ids whose objects the model no longer holds; a kind that lost ids is normalised and
// the observers hear of it once. Every kind is normalised at the end.
void RetainRuntimeSelectionForExistingEntities(ShowProject& model);

}  // namespace vlt3
