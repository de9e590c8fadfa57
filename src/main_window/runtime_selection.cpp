/*
 * Checks the selected ids of each kind against the model and writes back a shorter set only where
 * some are gone. Kinds are handled one after another with a lookup suited to each, and a last pass
 * normalises them all.
 */
#include "main_window/runtime_selection.h"

#include <functional>
#include <string_view>
#include <unordered_set>

#include "model/model_lookups.h"

namespace vlt3 {

namespace {

using Kind = SelectionEntityKind;

// Past a few ids one pass over the events beats a search per id.
constexpr std::size_t kEventLookupsBeforeIndex = 8;

// The views point into the event ids of the model, so the set is valid only while the events stay
// unchanged.
std::unordered_set<std::string_view> EventIds(const ShowProject& model) {
  std::unordered_set<std::string_view> ids;
  for (const Timecode& timecode : model.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) ids.insert(event.id);
    }
  }
  return ids;
}

// Survivors are copied out before the selection is changed, because the id set is held by
// reference. Equal sizes mean that nothing was dropped, so the kind is left untouched.
void RetainExisting(SelectionModel& selection, Kind kind,
                    const std::function<bool(std::string_view)>& exists) {
  const SelectionIdSet& ids = selection.SelectedIds(kind);
  std::vector<std::string> kept;
  kept.reserve(ids.size());
  for (const std::string& id : ids) {
    if (exists(id)) kept.push_back(id);
  }
  if (kept.size() == ids.size()) return;
  // The former primary and anchor are passed on unchecked, so they keep their role if they
  // survived.
  selection.SetSelection(kind, SelectionIdSet(kept.begin(), kept.end()), selection.PrimaryId(kind),
                         selection.AnchorId(kind));
}

}  // namespace

void RetainRuntimeSelectionForExistingEntities(ShowProject& model) {
  SelectionModel& selection = model.selection;
  RetainExisting(selection, Kind::kTimecode,
                 [&](std::string_view id) { return FindTimecode(model, id) != nullptr; });
  RetainExisting(selection, Kind::kTrack,
                 [&](std::string_view id) { return FindTrack(model, id) != nullptr; });
  RetainExisting(selection, Kind::kRegion,
                 [&](std::string_view id) { return FindTimeRange(model, id) != nullptr; });
  RetainExisting(selection, Kind::kNativeMarkerRegion,
                 [&](std::string_view id) { return FindNativeMarkerRegion(model, id) != nullptr; });
  RetainExisting(selection, Kind::kSequence,
                 [&](std::string_view id) { return FindSequence(model, id) != nullptr; });
  RetainExisting(selection, Kind::kCue,
                 [&](std::string_view id) { return FindCue(model, id) != nullptr; });
  // Eight selected events are still looked up singly; from nine on, the set is built once and
  // shared by all the tests.
  if (selection.SelectedIds(Kind::kEvent).size() > kEventLookupsBeforeIndex) {
    const std::unordered_set<std::string_view> events = EventIds(model);
    RetainExisting(selection, Kind::kEvent,
                   [&](std::string_view id) { return events.count(id) > 0; });
  } else {
    RetainExisting(selection, Kind::kEvent,
                   [&](std::string_view id) { return FindEvent(model, id) != nullptr; });
  }
  // The cast relies on the kinds being numbered from 0 without gaps up to the count.
  for (std::size_t kind = 0; kind < kSelectionEntityKindCount; ++kind) {
    selection.Normalize(static_cast<Kind>(kind));
  }
}

}  // namespace vlt3
