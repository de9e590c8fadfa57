// The window's clipboard of copied regions of timecodes and REAPER markers and regions, with
// events copied alongside. Without REAPER items a paste re-creates the regions in the target
// timecode; with them it creates new REAPER items inside one REAPER-side action that also saves
// the model, and takes them back again when any step of that paste fails.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main_window/clipboard_sources.h"
#include "main_window/command_number_text.h"
#include "main_window/command_status_text.h"
#include "main_window/main_window.h"
#include "model/active_entities.h"
#include "model/cue_presets.h"
#include "model/event_creation.h"
#include "model/event_edits.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "model/property_edits.h"
#include "model/regions.h"
#include "model/structure_creation.h"
#include "model/tolerant_order.h"
#include "model/validation_policies.h"
#include "reaper/event_projection.h"
#include "reaper/native_markers.h"
#include "reaper/projection_reconcile.h"
#include "reaper/state_commit.h"
#include "reaper/transport.h"

namespace vlt3 {

namespace {

constexpr char kApiUnavailableText[] = "Native marker/region API is unavailable";
constexpr char kNativePasteFailedText[] = "Native marker/region paste failed";
constexpr char kNativePasteLabel[] = "VLT3: Paste markers/regions";
constexpr char kBlockedText[] = "Cannot paste events into locked or disabled regions";
constexpr char kNoTargetTrackText[] =
    "Select an editable target track before pasting regions with events";
constexpr char kNoTargetTimecodeText[] =
    "Select an editable target timecode before pasting regions";
constexpr std::size_t kStatusBufferBytes = 256;

using IdSet = std::set<std::string, std::less<>>;

// Holds pointers into the model, so it is valid only until the model changes; copying only reads
// the model. absoluteStart adds the timecode's offset, which makes regions of different timecodes
// comparable.
struct ResolvedRegionClipboardSource {
  const TimeRange* range = nullptr;
  const Timecode* timecode = nullptr;
  double absoluteStart = 0.0;
};

// Whether an event at the position (seconds from the timecode's offset) would land in a region
// of the timecode, or an attached REAPER region, that is not normal.
bool IsBlockedByNonEditableRegion(const ShowProject& model, const Timecode& timecode,
                                  double position, const IdSet& ignoredRegions,
                                  const IdSet& ignoredMarkerRegions) {
  for (const TimeRange& range : timecode.ranges) {
    // The negated comparison also drops a NaN duration, which a plain "<= 0" would let through.
    if (range.state == EntityState::kNormal || !(range.durationSeconds > 0.0) ||
        ignoredRegions.contains(range.id)) {
      continue;
    }
    // Half-open: a region from 4 lasting 2 blocks 4.0 and 5.9 but not 6.0, so an event may sit
    // exactly at its end.
    if (range.startSeconds <= position && position < range.startSeconds + range.durationSeconds) {
      return true;
    }
  }
  if (!std::isfinite(position)) return false;
  // REAPER regions are tested in absolute time, so the offset is added back: position 3 with
  // offset 10 is tested at 13.
  const double absolute = ClampTimeValue(position) + timecode.offsetSeconds;
  if (!std::isfinite(absolute)) return false;
  for (const TimecodeMarkerRegionMembership& membership : timecode.markerRegionMemberships) {
    if (ignoredMarkerRegions.contains(membership.nativeMarkerRegionId)) continue;
    const NativeMarkerRegion* record =
        FindNativeMarkerRegion(model, membership.nativeMarkerRegionId);
    // A membership whose record is gone blocks nothing.
    if (record != nullptr && NativeMarkerRegionEffectiveState(*record) != EntityState::kNormal &&
        NativeMarkerRegionContainsAbsoluteTime(*record, absolute)) {
      return true;
    }
  }
  return false;
}

// Adds the copied events of a region paste one by one on the event target's track; an event that
// cannot be added is dropped. Events that would land in a region that is not normal are counted.
std::vector<EventSelectionEntry> PasteRegionEvents(
    ShowProject& model, ModelMutationContext& context,
    const std::vector<MainWindow::EventClipboardItem>& items,
    const MainWindow::EventPasteTarget& target, double pastePosition, const IdSet& ignoredRegions,
    std::size_t& skipped) {
  std::vector<EventSelectionEntry> created;
  for (const MainWindow::EventClipboardItem& item : items) {
    // The copied offset counts from the clipboard's anchor and the paste position is absolute. An
    // item 2 after the anchor, pasted at 20 into a timecode with offset 10, lands at 12.
    const double position = item.offsetSeconds + pastePosition - target.timecodeOffsetSeconds;
    // Looked up again for each item, since adding an event changes the model and could leave an
    // older pointer dangling.
    const Timecode* timecode = FindTimecode(model, target.timecodeId);
    if (timecode != nullptr &&
        IsBlockedByNonEditableRegion(model, *timecode, position, ignoredRegions, IdSet{})) {
      ++skipped;
      continue;
    }
    // A copied cue number goes before the track's own assignment. If its text does not parse, the
    // event gets no cue; the assignment is not tried instead.
    const std::optional<double> cue =
        item.cueNumberText ? ParseCopiedCueNumber(item.cueNumberText)
                           : ResolveTrackCueAssignment(model, target.trackId, position);
    const Event* event = AddEventWithCue(model, context, target.trackId, position, item.token, cue);
    // Not counted in skipped, which is kept for the blocked case because it selects the "locked or
    // disabled" message.
    if (event == nullptr) continue;
    // Copied before the edits below, which find the event by id and may move it.
    const std::string eventId = event->id;
    SetEventToken(model, context, eventId, item.token);
    if (item.fadeOverride) SetEventFadeOverride(model, context, eventId, *item.fadeOverride);
    created.push_back(EventSelectionEntry{target.trackId, eventId});
  }
  return created;
}

}  // namespace

// The target is reset first, so a false result leaves no values from an earlier call. When events
// were copied, their target picks the timecode, so that regions and events land in the same one.
bool MainWindow::TryResolveRegionPasteTarget(RegionPasteTarget& target) const {
  target = RegionPasteTarget{};
  if (regionClipboard_.Empty()) return false;
  if (!regionClipboard_.events.empty()) {
    EventPasteTarget events;
    if (!TryResolveEventPasteTarget(events)) return false;
    target.timecodeId = events.timecodeId;
    target.timecodeOffsetSeconds = events.timecodeOffsetSeconds;
    return true;
  }
  std::string timecodeId = GetActiveTimecodeId(model_);
  // Without an active timecode the first one is taken; either way it has to be in the normal
  // state.
  if (timecodeId.empty() && !model_.timecodes.empty()) timecodeId = model_.timecodes.front().id;
  const Timecode* timecode = timecodeId.empty() ? nullptr : FindTimecode(model_, timecodeId);
  if (timecode == nullptr || timecode->state != EntityState::kNormal) return false;
  target.timecodeId = timecode->id;
  target.timecodeOffsetSeconds = timecode->offsetSeconds;
  return true;
}

// Collects pointers from the selection, sorts them, and turns them into items placed relative to
// one anchor. The payload owns copies of names, colours and times, so later edits to the originals
// do not alter what gets pasted.
bool MainWindow::CopySelectedRegionsToClipboard(bool withContainedEvents) {
  std::vector<ResolvedRegionClipboardSource> regions;
  for (const std::string& id : model_.selection.SelectedIds(SelectionEntityKind::kRegion)) {
    const TimeRange* range = FindTimeRange(model_, id);
    // A region whose timecode cannot be found is left out, since its absolute start could not be
    // worked out.
    const Timecode* timecode = range != nullptr ? FindTimecodeForRange(model_, id) : nullptr;
    if (timecode != nullptr) {
      regions.push_back({range, timecode, timecode->offsetSeconds + range->startSeconds});
    }
  }
  std::vector<const NativeMarkerRegion*> markers;
  for (const std::string& id :
       model_.selection.SelectedIds(SelectionEntityKind::kNativeMarkerRegion)) {
    if (const NativeMarkerRegion* record = FindNativeMarkerRegion(model_, id)) {
      markers.push_back(record);
    }
  }
  std::vector<ResolvedEventClipboardSource> events =
      ResolveEventClipboardSources(model_, GetSelectedEventIds(model_));
  // Refused only when all three lists are empty. The former clipboard content is still there at
  // this point and stays.
  if (regions.empty() && markers.empty() && events.empty()) {
    SetStatusMessage("Select events and/or markers/regions to copy");
    return false;
  }
  // Sorted so that front() can serve as the earliest start for the anchor; the id settles starts
  // that compare as equal.
  StableSortWithTolerance(
      regions, [](const ResolvedRegionClipboardSource& s) { return s.absoluteStart; },
      [](const ResolvedRegionClipboardSource& a, const ResolvedRegionClipboardSource& b) {
        return a.range->id < b.range->id;
      });
  if (withContainedEvents) {
    std::vector<std::string> contained;
    for (const ResolvedRegionClipboardSource& source : regions) {
      for (const TimeRangeContainedEvent& event :
           GetTimeRangeContainedEvents(model_, source.range->id)) {
        contained.push_back(event.eventId);
      }
    }
    for (const NativeMarkerRegion* record : markers) {
      // A marker spans no time, so it contains no events, and a disabled region takes none along.
      if (record->kind != NativeMarkerRegionKind::kRegion ||
          NativeMarkerRegionEffectiveState(*record) == EntityState::kDisabled) {
        continue;
      }
      for (const Timecode& timecode : model_.timecodes) {
        const bool member = std::any_of(timecode.markerRegionMemberships.begin(),
                                        timecode.markerRegionMemberships.end(),
                                        [&](const TimecodeMarkerRegionMembership& m) {
                                          return m.nativeMarkerRegionId == record->id;
                                        });
        // Only timecodes the region is attached to are searched; events that merely overlap it in
        // time elsewhere are not taken.
        if (!member) continue;
        for (const TimecodeTrack& track : timecode.tracks) {
          for (const Event& event : track.events) {
            const NativeMarkerRegion* in = ResolveEventNativeRegion(model_, timecode, event);
            // The event must resolve to this very record. Where attached regions overlap, it
            // therefore goes with the one ResolveEventNativeRegion picks.
            if (in != nullptr && in->id == record->id) contained.push_back(event.id);
          }
        }
      }
    }
    // Each event once, whether it was selected or lies in several copied regions.
    SelectionIdSet added;
    for (const ResolvedEventClipboardSource& source : events) added.insert(source.event->id);
    SelectionIdSet more;
    // The set drops repeats. With E1 selected, region A holding E1 and E2 and region B holding E2,
    // only E2 is added.
    for (std::string& id : contained) {
      if (!added.contains(id)) more.insert(std::move(id));
    }
    for (const ResolvedEventClipboardSource& source : ResolveEventClipboardSources(model_, more)) {
      events.push_back(source);
    }
  }
  StableSortWithTolerance(
      markers, [](const NativeMarkerRegion* r) { return r->startSeconds; },
      [](const NativeMarkerRegion* a, const NativeMarkerRegion* b) { return a->id < b->id; });
  // Has to follow the merge, because the contained events were appended behind the selected ones.
  SortEventClipboardSources(events);

  // The anchor is the earliest start of all three lists. A region at 12, a marker at 10 and an
  // event at 11 give anchor 10 and offsets 2, 0 and 1, so their spacing survives the paste.
  double anchor = 0.0;
  bool anchored = false;
  const auto consider = [&](double start) {
    // The flag lets the first start replace the initial 0.0; a plain minimum would stay at 0 for
    // every positive start.
    anchor = anchored ? std::min(anchor, start) : start;
    anchored = true;
  };
  if (!regions.empty()) consider(regions.front().absoluteStart);
  if (!markers.empty()) consider(markers.front()->startSeconds);
  if (!events.empty()) consider(events.front().absoluteSeconds);

  RegionClipboardPayload payload;
  for (const ResolvedRegionClipboardSource& source : regions) {
    RegionClipboardItem item;
    item.offsetSeconds = source.absoluteStart - anchor;
    item.durationSeconds = source.range->durationSeconds;
    item.name = source.range->name;
    item.color = source.range->color;
    item.laneNumber = -1;
    // This flag decides the paste path: a single native item sends the whole paste through REAPER.
    item.native = false;
    item.kind = NativeMarkerRegionKind::kRegion;
    item.state = source.range->state;
    payload.regions.push_back(std::move(item));
  }
  for (const NativeMarkerRegion* record : markers) {
    const bool isRegion = record->kind == NativeMarkerRegionKind::kRegion;
    RegionClipboardItem item;
    item.offsetSeconds = record->startSeconds - anchor;
    // A region that ends before it starts is copied with length 0, and a marker always is.
    item.durationSeconds =
        isRegion ? std::max(0.0, record->endSeconds - record->startSeconds) : 0.0;
    item.name = record->name;
    // A custom colour of 0 counts as unset, and the displayed colour is taken instead.
    item.color = record->customColor != 0 ? record->customColor : record->displayedColor;
    item.laneNumber = record->laneNumber;
    item.native = true;
    item.kind = record->kind;
    item.hidden = record->hidden;
    // Only locked is carried over, so a disabled REAPER item is copied as normal. Regions of
    // timecodes above keep their state unchanged.
    item.state =
        record->state == EntityState::kLocked ? EntityState::kLocked : EntityState::kNormal;
    payload.regions.push_back(std::move(item));
  }
  for (const ResolvedEventClipboardSource& source : events) {
    payload.events.push_back(MakeEventClipboardItem(source, anchor, 0));
  }
  regionClipboard_ = std::move(payload);
  // Emptied so that a later paste finds a single clipboard with content.
  eventClipboard_.clear();

  const std::size_t regionCount = regionClipboard_.regions.size();
  const std::size_t eventCount = regionClipboard_.events.size();
  std::string status;
  if (withContainedEvents || (regionCount > 0 && eventCount > 0)) {
    status = "Copied " + std::to_string(regionCount) + " marker/region item(s) with " +
             std::to_string(eventCount) + " event(s)";
  } else if (regionCount == 0) {
    status = "Copied " + std::to_string(eventCount) + " event(s)";
  } else {
    status = regionCount == 1 ? std::string("Copied 1 marker/region item")
                              : "Copied " + std::to_string(regionCount) + " marker/region items";
  }
  SetStatusMessage(status.c_str());
  return true;
}

bool MainWindow::PasteRegionsFromClipboard() {
  if (regionClipboard_.Empty()) {
    SetStatusMessage("Copy one or more regions before pasting");
    return false;
  }
  // Reloaded before the target is resolved, so the ids and offsets below belong to the current
  // model.
  LoadProjectModelForCommand();
  const bool withEvents = !regionClipboard_.events.empty();
  RegionPasteSpot spot;
  if (!TryResolveRegionPasteTarget(spot.region)) {
    SetStatusMessage(withEvents ? kNoTargetTrackText : kNoTargetTimecodeText);
    return false;
  }
  if (FindTimecode(model_, spot.region.timecodeId) == nullptr) {
    SetStatusMessage(kNoTargetTimecodeText);
    return false;
  }
  if (withEvents) {
    EventPasteTarget events;
    // Resolved a second time because the region target carries no track id, which the events need.
    if (!TryResolveEventPasteTarget(events) || FindTrack(model_, events.trackId) == nullptr) {
      SetStatusMessage(kNoTargetTrackText);
      return false;
    }
    spot.events = std::move(events);
  }
  spot.position = reaper::GetCursorPosition(spot.region.timecodeOffsetSeconds);
  // The paths are not mixed: once one native item is present, copied timecode regions are not
  // created, and the status reports how many were left out.
  const bool anyNative =
      std::any_of(regionClipboard_.regions.begin(), regionClipboard_.regions.end(),
                  [](const RegionClipboardItem& item) { return item.native; });
  return anyNative ? PasteRegionsIntoReaper(spot) : PasteRegionsIntoTimecode(spot);
}

// Creates the regions, then the events, then sets the regions' states, all in the live model under
// one product commit, and hands the result to the shared edit commit for saving.
bool MainWindow::PasteRegionsIntoTimecode(const RegionPasteSpot& spot) {
  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    return false;
  }
  std::vector<std::string> createdRegions;
  std::vector<std::pair<std::string, EntityState>> states;
  for (const RegionClipboardItem& item : regionClipboard_.regions) {
    // Items without a positive length cannot become regions and are passed over.
    if (!(item.durationSeconds > 0.0)) continue;
    // Moved from absolute to timecode time and held at 0. Offset 3 pasted at 5 with a timecode
    // offset of 10 would be -2, so the region starts at 0 with its full length.
    const double start =
        std::max(0.0, item.offsetSeconds + spot.position - spot.region.timecodeOffsetSeconds);
    const TimeRange* range =
        CreateTimeRange(model_, spot.region.timecodeId, item.name, start, item.durationSeconds);
    if (range == nullptr) continue;
    // Copied at once, as the pointer may not survive the next region created.
    const std::string id = range->id;
    SetTimeRangeColor(model_, id, item.color);
    createdRegions.push_back(id);
    if (item.state != EntityState::kNormal) states.emplace_back(id, item.state);
  }
  std::size_t skipped = 0;
  std::vector<EventSelectionEntry> createdEvents;
  if (spot.events) {
    // The new regions are passed as ignored, so only those that were there before can block an
    // event.
    createdEvents = PasteRegionEvents(model_, *scope.Context(), regionClipboard_.events,
                                      *spot.events, spot.position,
                                      IdSet(createdRegions.begin(), createdRegions.end()), skipped);
  }
  // After the events, so that events of the same paste may land in a pasted disabled region.
  for (const auto& [id, state] : states) SetTimeRangeState(model_, id, state);
  // Nothing was made, so the scope ends its commit as unchanged on return. The blocked text is
  // used when at least one event was held back.
  if (createdRegions.empty() && createdEvents.empty()) {
    SetStatusMessage(skipped > 0 ? kBlockedText : "Unable to paste regions");
    return false;
  }
  if (!createdRegions.empty()) {
    model_.selection.SelectRegions(SelectionIdSet(createdRegions.begin(), createdRegions.end()),
                                   createdRegions.front(), createdRegions.front());
  }
  if (!createdEvents.empty()) {
    SelectEventsFromEntries(model_, createdEvents, createdEvents.front().eventId);
  }
  model_.selection.SetFocusedSurface(SelectionFocusedSurface::kMainTable);
  std::string status = "Pasted " + std::to_string(createdRegions.size()) + " region(s)";
  if (!createdEvents.empty()) {
    status += " with " + std::to_string(createdEvents.size()) + " event(s)";
  }
  SetStatusMessage(status.c_str());
  SyncViewContainers();
  return HandleViewContainerEditCommitted("VLT3: Paste Regions", nullptr, nullptr);
}

// The work sits in a lambda that the commit call runs as its REAPER-side action: create the items,
// read them back into the model, add the events, apply the states, project the events' markers. A
// step that fails goes through fail, which undoes the earlier ones.
bool MainWindow::PasteRegionsIntoReaper(const RegionPasteSpot& spot) {
  if (!reaper::IsNativeMarkerRegionApiAvailable()) {
    SetStatusMessage(kApiUnavailableText);
    return false;
  }
  ProductCommitScope scope(*this);
  if (!scope.Ok()) {
    SetStatusMessage(scope.Error().c_str());
    return false;
  }
  // What this paste made in REAPER; taken back, with the model, when the paste fails.
  std::vector<std::pair<std::string, EntityState>> createdGuids;
  // Kept apart from the GUIDs, because an item gets its model record id only when the reconcile
  // has run.
  std::vector<std::pair<std::string, EntityState>> createdRecords;
  std::vector<EventSelectionEntry> createdEvents;
  std::size_t skipped = 0;
  std::string error;
  // GUIDs of the markers made for the pasted events, which also have to go when the paste fails.
  std::vector<std::string> projectedGuids;
  const auto takeBack = [&] {
    for (const auto& [guid, state] : createdGuids) reaper::DeleteNativeMarkerRegionByGuid(guid);
    for (const std::string& guid : projectedGuids) reaper::DeleteNativeMarkerRegionByGuid(guid);
    // Cleared after the deletes, because takeBack runs twice when the action fails: once inside
    // fail and once after the commit call returns.
    createdGuids.clear();
    projectedGuids.clear();
    // Without an open commit there is no earlier model to return to, hence the null test.
    if (const ShowProject* before = scope.BeforeProduct()) model_ = *before;
  };
  // Returns false on every call, so a step can undo and leave in one statement. The text is stored
  // for the status line, where it goes before the commit's own message.
  const auto fail = [&](std::string text) {
    takeBack();
    error = std::move(text);
    return false;
  };
  const auto action = [&]() -> bool {
    for (const RegionClipboardItem& item : regionClipboard_.regions) {
      if (!item.native) continue;
      const bool isRegion = item.kind == NativeMarkerRegionKind::kRegion;
      reaper::NativeMarkerRegionProperties request;
      request.kind = item.kind;
      request.name = item.name;
      request.number = -1;
      request.index = -1;
      // REAPER items use absolute time, so no timecode offset is subtracted here, unlike in
      // PasteRegionsIntoTimecode: offset 3 pasted at 20 starts at 23.
      request.start = std::max(0.0, spot.position + item.offsetSeconds);
      // A marker gets an end equal to its start; a negative length counts as 0.
      request.end = request.start + (isRegion ? std::max(0.0, item.durationSeconds) : 0.0);
      request.customColor = item.color;
      request.laneNumber = item.laneNumber;
      request.hidden = item.hidden;
      request.visible = true;
      request.uiSelected = false;
      reaper::NativeMarkerRegionProperties made;
      // An item without a GUID is a failure too, since both the rollback and the match with the
      // model go by GUID.
      if (!reaper::CreateNativeMarkerRegion(request, &made) || made.guid.empty()) {
        return fail(kNativePasteFailedText);
      }
      // Recorded right after each creation, so a failure at the third item still removes the first
      // two.
      createdGuids.emplace_back(made.guid, item.state);
    }
    // The items enter the model by being read back from REAPER, which gives them the records that
    // states and memberships hang on.
    const NativeMarkerRegionReconcileResult reconciled =
        ReconcileNativeMarkerRegions(model_, ReadObservedNativeMarkerRegionsFromReaper(model_));
    if (!reconciled.error.empty()) return fail(reconciled.error);
    for (const auto& [guid, state] : createdGuids) {
      if (const NativeMarkerRegion* record = FindNativeMarkerRegionByGuid(model_, guid)) {
        createdRecords.emplace_back(record->id, state);
      }
    }
    if (spot.events) {
      // Checked again because the model has been reconciled since the target was resolved.
      if (FindTrack(model_, spot.events->trackId) == nullptr) {
        return fail("Select an editable target track before pasting events");
      }
      // No ids need ignoring: the copied states and the attachment to the timecode are applied
      // further down, after the events have been placed.
      createdEvents = PasteRegionEvents(model_, *scope.Context(), regionClipboard_.events,
                                        *spot.events, spot.position, IdSet{}, skipped);
    }
    for (const auto& [id, state] : createdRecords) {
      const NativeMarkerRegion* record = FindNativeMarkerRegion(model_, id);
      if (record == nullptr) return fail(kNativePasteFailedText);
      // The record is changed as a copy and written through the upsert, so a refusal is reported
      // as an error and undoes the paste.
      NativeMarkerRegion updated = *record;
      updated.state = state;
      const ModelMutationResult upserted = UpsertNativeMarkerRegion(model_, updated);
      if (!upserted.error.empty()) return fail(upserted.error);
      const ModelMutationResult attached =
          AddNativeMarkerRegionToTimecode(model_, spot.region.timecodeId, id);
      if (!attached.error.empty()) return fail(attached.error);
    }
    if (!createdEvents.empty()) {
      // The pasted events get their markers in the same undo block as the items.
      const ShowProject* before = scope.BeforeProduct();
      // The sets from before the paste are the GUIDs the model already claimed then; they are
      // empty when no earlier model is at hand.
      const reaper::EventNativeProjectionResult projected = reaper::ReconcileEventNativeProjection(
          model_,
          before != nullptr ? reaper::CollectEventProjectionNativeGuids(*before)
                            : reaper::NativeMarkerRegionGuidSet{},
          before != nullptr ? reaper::CollectEventProjectionLaneGuids(*before)
                            : reaper::NativeMarkerRegionGuidSet{});
      // Stored before the status is checked, so that fail can also delete markers made by a
      // projection that stopped partway.
      projectedGuids = projected.createdGuids;
      if (!projected.status.empty()) return fail(projected.status);
    }
    if (!createdRecords.empty()) {
      SelectionIdSet ids;
      for (const auto& [id, state] : createdRecords) ids.insert(id);
      model_.selection.SelectMarkerRegions(std::move(ids), createdRecords.front().first,
                                           createdRecords.front().first);
    }
    if (!createdEvents.empty()) {
      SelectEventsFromEntries(model_, createdEvents, createdEvents.front().eventId);
    }
    model_.selection.SetFocusedSurface(SelectionFocusedSurface::kMainTable);
    return true;
  };
  // Stays negative if the commit reports no count, and is then not taken over below.
  std::int32_t changeCount = -1;
  std::string commitMessage;
  const bool committed = reaper::CommitProjectStateChangeWithReaperAction(
      model_, kNativePasteLabel, action, &changeCount, &commitMessage);
  // Called on failure as well: an uncommitted paste has to end the product commit this scope
  // opened, marked as unchanged.
  FinishGuardedInPlaceProductChange(scope, committed);
  if (!committed) {
    // A save that failed after the action: REAPER keeps no item the project lacks.
    takeBack();
    // The most precise reason wins: the failed step's text, then the commit's message, then the
    // general one.
    const std::string status =
        !error.empty() ? error : (commitMessage.empty() ? kNativePasteFailedText : commitMessage);
    SetStatusMessage(status.c_str());
    RefreshAfterRolledBackEdit();
    return false;
  }
  // Takes over the count this paste produced, so the next poll does not see the window's own write
  // as a moved count.
  if (changeCount >= 0) lastChangeCount_ = changeCount;
  // Returns before an undo point is recorded, because there is nothing of this paste to step back
  // over.
  if (createdRecords.empty() && createdEvents.empty()) {
    SetStatusMessage(skipped > 0 ? kBlockedText : kNativePasteFailedText);
    return false;
  }
  // Recorded directly, since this path saves through the REAPER action and does not pass through
  // HandleViewContainerEditCommitted.
  RecordVeltracUndoPoint(kNativePasteLabel, std::nullopt, std::nullopt, nullptr, 0, false);
  std::string status = "Pasted " + std::to_string(createdRecords.size()) + " marker/region item(s)";
  if (!createdEvents.empty()) {
    status += " with " + std::to_string(createdEvents.size()) + " event(s)";
  }
  // With two REAPER items and one timecode region on the clipboard, the status ends in "; 1
  // timecode region(s) not pasted".
  const std::size_t notPasted = static_cast<std::size_t>(
      std::count_if(regionClipboard_.regions.begin(), regionClipboard_.regions.end(),
                    [](const RegionClipboardItem& item) { return !item.native; }));
  if (notPasted > 0) status += "; " + std::to_string(notPasted) + " timecode region(s) not pasted";
  SetStatusMessage(FitStatusText(std::move(status), kStatusBufferBytes).c_str());
  SyncViewContainers();
  RebuildNavigatorRows();
  InvalidateArrangeOverlay();
  InvalidateWindow();
  return true;
}

}  // namespace vlt3
