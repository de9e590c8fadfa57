// The window's own clipboard of copied events: copied as offsets from an anchor time and lane
// offsets from the anchor track, pasted at the edit cursor on the active track and its
// neighbours. Never the system clipboard, and not tied to a project.
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "main_window/clipboard_sources.h"
#include "main_window/command_number_text.h"
#include "main_window/command_status_text.h"
#include "main_window/main_window.h"
#include "model/active_entities.h"
#include "model/event_creation.h"
#include "model/model_lookups.h"
#include "reaper/transport.h"

namespace vlt3 {

namespace {

// Copying resolves the selected events to sources, sorts them, plans one lane offset for each and
// then replaces the event clipboard. Pasting loads the project model, resolves the active track,
// plans where the stored items land and writes them inside a commit scope before handing the model
// to HandleViewContainerEditCommitted. An event copy or paste that is refused leaves the event
// clipboard unchanged and explains itself in the status text.
constexpr std::size_t kStatusBufferBytes = 256;

std::string CountedEvents(const char* verb, std::size_t count) {
  return count == 1 ? std::string(verb) + " 1 event"
                    : std::string(verb) + " " + std::to_string(count) + " events";
}

// A marker/region or a region of a timecode is selected: the copy takes them instead.
bool SelectionNamesRegions(const ShowProject& model) {
  // Each id is looked up in the model, so a selected id whose entity no longer exists does not
  // divert the copy to regions.
  for (const std::string& id :
       model.selection.SelectedIds(SelectionEntityKind::kNativeMarkerRegion)) {
    if (FindNativeMarkerRegion(model, id) != nullptr) return true;
  }
  for (const std::string& id : model.selection.SelectedIds(SelectionEntityKind::kRegion)) {
    if (FindTimeRange(model, id) != nullptr) return true;
  }
  return false;
}

}  // namespace

// The target is cleared first, so a failed call leaves an empty one and not values from an earlier
// call.
bool MainWindow::TryResolveEventPasteTarget(EventPasteTarget& target) const {
  target = EventPasteTarget{};
  const std::string trackId = GetActiveTrackId(model_);
  if (trackId.empty()) return false;
  const TimecodeTrack* track = FindTrack(model_, trackId);
  // A missing track gives a null timecode too, so the single null check below also covers the
  // reads through track.
  const Timecode* timecode = track != nullptr ? FindTimecodeForTrack(model_, trackId) : nullptr;
  if (timecode == nullptr || track->state != EntityState::kNormal ||
      timecode->state != EntityState::kNormal) {
    return false;
  }
  target.trackId = track->id;
  target.timecodeId = timecode->id;
  target.sequenceId = track->sequenceId;
  target.timecodeOffsetSeconds = timecode->offsetSeconds;
  return true;
}

bool MainWindow::CopySelectedEventsToClipboard() {
  if (SelectionNamesRegions(model_)) return CopySelectedRegionsToClipboard(false);
  std::vector<ResolvedEventClipboardSource> sources =
      ResolveEventClipboardSources(model_, GetSelectedEventIds(model_));
  if (sources.empty()) {
    SetStatusMessage("Select one or more events to copy");
    return false;
  }
  // Sorting has to come first: lane offsets are matched to sources by index, and the front source
  // can become the anchor time.
  SortEventClipboardSources(sources);
  std::vector<std::string> trackIds;
  trackIds.reserve(sources.size());
  for (const ResolvedEventClipboardSource& source : sources) trackIds.push_back(source.track->id);
  const std::optional<std::vector<std::int32_t>> lanes =
      PlanEventCopyLaneOffsets(model_, trackIds, GetActiveTrackId(model_));
  if (!lanes || lanes->size() != sources.size()) {
    SetStatusMessage("Copy events from one timecode at a time");
    return false;
  }
  // In mode 1 the anchor is the edit cursor, otherwise the first sorted source. With events at 12
  // s and 15 s and the cursor at 10 s, the offsets are 2 and 5 in mode 1, and 0 and 3 otherwise.
  const double anchor = ribbonToolState_.copyMode == 1 ? reaper::GetCursorPosition(0.0)
                                                       : sources.front().absoluteSeconds;
  std::vector<EventClipboardItem> items;
  items.reserve(sources.size());
  std::set<std::int32_t> distinctLanes;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    items.push_back(MakeEventClipboardItem(sources[i], anchor, (*lanes)[i]));
    distinctLanes.insert((*lanes)[i]);
  }
  // Replaced only once all items are built. The region clipboard is emptied with it, so a copy of
  // events leaves no older regions behind.
  eventClipboard_ = std::move(items);
  regionClipboard_ = RegionClipboardPayload{};
  std::string status = CountedEvents("Copied", eventClipboard_.size());
  // Lanes 0, 0 and 1 give "Copied 3 events from 2 tracks"; a single lane adds nothing.
  if (distinctLanes.size() >= 2) {
    status += " from " + std::to_string(distinctLanes.size()) + " tracks";
  }
  SetStatusMessage(status.c_str());
  return true;
}

bool MainWindow::PasteEventsFromClipboard() {
  if (eventClipboard_.empty()) {
    SetStatusMessage("Copy one or more events before pasting");
    return false;
  }
  // Loaded before any track is looked up, since the pointers found below point into model_.
  LoadProjectModelForCommand();
  EventPasteTarget target;
  const TimecodeTrack* anchorTrack =
      TryResolveEventPasteTarget(target) ? FindTrack(model_, target.trackId) : nullptr;
  if (anchorTrack == nullptr) {
    SetStatusMessage("Select an editable target track before pasting events");
    return false;
  }
  // Copied because the status text needs the name after the paste has changed the model that
  // anchorTrack points into.
  const std::string anchorName = anchorTrack->name;
  const double position = reaper::GetCursorPosition(target.timecodeOffsetSeconds);

  std::vector<LanePasteItem> items;
  items.reserve(eventClipboard_.size());
  for (const EventClipboardItem& copied : eventClipboard_) {
    LanePasteItem item;
    item.positionOffsetSeconds = copied.offsetSeconds;
    item.laneOffset = copied.laneOffset;
    item.token = copied.token;
    // Kept apart from the parsed number, so that an item copied with a cue text can be told from
    // one without.
    item.hasCopiedCue = copied.cueNumberText.has_value();
    item.cueNumber = ParseCopiedCueNumber(copied.cueNumberText);
    item.fadeOverride = copied.fadeOverride;
    items.push_back(std::move(item));
  }
  // Planning comes before the commit scope, so a refused paste never opens one. A status in the
  // plan means refusal; an empty plan without one is explained by its skipped count.
  const LanePastePlan plan = PlanLanePaste(model_, target.trackId, position, items);
  if (!plan.status.empty()) {
    SetStatusMessage(plan.status.c_str());
    return false;
  }
  if (plan.entries.empty()) {
    SetStatusMessage(plan.skippedCount > 0 ? "Cannot paste events into locked or disabled regions"
                                           : "Unable to paste events");
    return false;
  }

  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    return false;
  }
  const std::vector<EventSelectionEntry> pasted =
      PasteEventsOnLanes(model_, *scope.Context(), plan, items);
  // Puts back the scope's before-state when there is one, and returns without committing, so no
  // undo point is made.
  if (pasted.empty()) {
    if (const ShowProject* before = scope.BeforeProduct()) model_ = *before;
    SetStatusMessage("Unable to paste events; nothing was pasted");
    return false;
  }
  // Set before the commit, which carries the live selection over into the committed model.
  model_.selection.SetFocusedSurface(SelectionFocusedSurface::kMainTable);
  std::string status = CountedEvents("Pasted", pasted.size());
  // On a single track, the first pasted event names the destination, because lane offsets can lead
  // away from the anchor track. The anchor's name is the fallback.
  if (plan.trackCount < 2) {
    const TimecodeTrack* first = FindTrack(model_, pasted.front().trackId);
    status += " to '" + (first != nullptr ? first->name : anchorName) + "'";
  } else {
    status += " to " + std::to_string(plan.trackCount) + " tracks anchored at '" + anchorName + "'";
  }
  if (plan.skippedCount > 0) {
    status += "; skipped " + std::to_string(plan.skippedCount) + " in locked or disabled regions";
  }
  // Shown before the commit, so that a failure text or a message in the commit's receipt replaces
  // it.
  SetStatusMessage(FitStatusText(std::move(status), kStatusBufferBytes).c_str());
  return HandleViewContainerEditCommitted("VLT3: Paste Events", nullptr, nullptr);
}

}  // namespace vlt3
