/*
 * Tracks models by address and keeps, for each one, the cache that readers built while a
 * ModelReadScope was open. Opening a scope finds or adds the record and raises its depth.
 * StillCacheOf hands the cache out only while that depth is above 0, and the cache itself outlives
 * the scope for a later one at the same revision.
 */
#include "model/model_revision.h"

#include <algorithm>
#include <utility>

namespace vlt3 {
namespace {

struct HeldModel {
  const ShowProject* model = nullptr;
  // Starts at 0, which NextModelRevision does not hand out, so a first scope with an issued number
  // sets it.
  std::uint64_t revision = 0;
  int depth = 0;
  std::uint64_t notes = 0;
  StillModelCache cache;
};

// Only models that were once held still; in practice the window's one.
std::vector<std::unique_ptr<HeldModel>>& HeldModels() {
  // Records sit behind pointers so that cache addresses already handed out survive growth of the
  // vector.
  static std::vector<std::unique_ptr<HeldModel>> held;
  return held;
}

HeldModel* FindHeld(const ShowProject& model) {
  for (const std::unique_ptr<HeldModel>& held : HeldModels()) {
    if (held->model == &model) return held.get();
  }
  return nullptr;
}

HeldModel& FindOrAddHeld(const ShowProject& model) {
  if (HeldModel* held = FindHeld(model)) return *held;
  HeldModels().push_back(std::make_unique<HeldModel>());
  HeldModels().back()->model = &model;
  return *HeldModels().back();
}

}  // namespace

std::uint64_t NextModelRevision() {
  // Models are read and written on the user-interface thread only.
  static std::uint64_t last = 0;
  return ++last;
}

ModelReadScope::ModelReadScope(const ShowProject& model, std::uint64_t revision) : model_(model) {
  HeldModel& held = FindOrAddHeld(model);
  // Only the outermost scope may drop the cache: a nested one at another revision must not empty
  // what the outer reader still uses.
  if (held.depth == 0 && held.revision != revision) {
    held.revision = revision;
    held.cache = StillModelCache{};
  }
  ++held.depth;
}

ModelReadScope::~ModelReadScope() {
  if (HeldModel* held = FindHeld(model_)) --held->depth;
}

StillModelCache* StillCacheOf(const ShowProject& model) {
  HeldModel* held = FindHeld(model);
  return held != nullptr && held->depth > 0 ? &held->cache : nullptr;
}

void NoteModelChanged(const ShowProject& model) {
  if (HeldModel* held = FindHeld(model)) {
    ++held->notes;
    held->cache = StillModelCache{};
  }
}

std::uint64_t NotedModelChanges(const ShowProject& model) {
  const HeldModel* held = FindHeld(model);
  return held != nullptr ? held->notes : 0;
}

void ForgetModel(const ShowProject& model) {
  std::vector<std::unique_ptr<HeldModel>>& held = HeldModels();
  held.erase(std::remove_if(held.begin(), held.end(),
                            [&](const std::unique_ptr<HeldModel>& entry) {
                              // A record with an open scope stays, since that scope's destructor
                              // still has to lower its depth.
                              return entry->model == &model && entry->depth == 0;
                            }),
             held.end());
}

}  // namespace vlt3
