// Indexes of a whole model (of every event, of a sequence's cues, of a sequence's firings) kept
// from one reader to the next while the model's holder vouches that the model has not changed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vlt3 {

struct ShowProject;
struct Sequence;
class SequenceCueIndex;
struct CueTimelineEntry;

// A number from one process-wide sequence: never handed out twice, never 0.
std::uint64_t NextModelRevision();

// What readers built from one model while it was held still at one revision.
struct StillModelCache {
  bool eventIndexVerified = false;  // the model's own event index was checked at this revision
  std::map<std::string, std::shared_ptr<const SequenceCueIndex>, std::less<>> cueIndexes;
  std::map<std::string, std::shared_ptr<const std::vector<CueTimelineEntry>>, std::less<>>
      cueTimelines;
};

// The holder of a model (the main window, while it paints) promises that the model does not
// change while the scope lives and that `revision` names the model's state: a later scope with the
// same revision finds the model as this one left it, so what was built from it inside a scope is
// kept for the next one. A new revision drops it all. Commands, which change the model in place,
// never open one. User-interface thread only.
class ModelReadScope {
 public:
  ModelReadScope(const ShowProject& model, std::uint64_t revision);
  ModelReadScope(const ModelReadScope&) = delete;
  ModelReadScope& operator=(const ModelReadScope&) = delete;
  ~ModelReadScope();

 private:
  const ShowProject& model_;
};

// What is kept for the model while a scope holds it still; null when none does.
StillModelCache* StillCacheOf(const ShowProject& model);

// The sequence's cue index: the one kept for the model while a scope holds it still, else a new
// one (defined with SequenceCueIndex in cue_timeline.cpp).
std::shared_ptr<const SequenceCueIndex> SequenceCueIndexOf(const ShowProject& project,
                                                           const Sequence& sequence);

// Writers that change a model in place outside a committed edit (a live drag, a display setting)
// note it, so that its holder takes a new revision before it reads the model again.
void NoteModelChanged(const ShowProject& model);
// How many changes were noted for the model so far.
std::uint64_t NotedModelChanges(const ShowProject& model);
// Drops what is kept for the model; its holder calls it before the model goes away.
void ForgetModel(const ShowProject& model);

}  // namespace vlt3
