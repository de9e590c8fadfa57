#pragma once

#include <vector>

#include "model/show_project.h"
#include "sync/sync_apply.h"

// The one-at-a-time apply the batched `ApplySyncBuffer` must match, for the tests only.
namespace vlt3::reaper::test {

SyncBufferApplyResult ReferenceApplySyncBuffer(const ShowProject& product,
                                               const SyncAppliedHead& parent,
                                               const SyncRequest& request,
                                               const std::vector<SyncTreeNode>& change,
                                               const SyncRandomHook& random);

}  // namespace vlt3::reaper::test
