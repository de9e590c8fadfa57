#include "reaper/projection_adoption.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/active_entities.h"
#include "model/cue_deletion.h"
#include "model/default_names.h"
#include "model/event_edits.h"
#include "model/event_group_moves.h"
#include "model/event_host_edits.h"
#include "model/event_targets.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "model/validation_policies.h"
#include "reaper/projection_lanes.h"
#include "reaper/reaper_functions.h"
#include "reaper/transport.h"

namespace vlt3::reaper {
namespace {

using detail::g_reaper;

constexpr double kAmountTolerance = 1e-9;
constexpr double kCueNumberTolerance = 1e-9;

// The model's records stay in place from the moment the contexts are built until the edits are
// handed to the model.
struct ProjectionEventContext {
  const Timecode* timecode = nullptr;
  const TimecodeTrack* track = nullptr;
  const Event* event = nullptr;
  const EffectiveEventTarget* target = nullptr;          // null when the event has none
  const std::string* sequenceName = nullptr;             // null when the sequence is unknown
  const NativeMarkerRegionProperties* object = nullptr;  // its marker as read; null when absent
  bool uniquelyBound = false;
};

// What one GUID is: the object read with it (a later duplicate replaces an earlier one), how many
// events bind it as their marker, and whether any event records it as a projection artefact.
struct GuidEntry {
  std::string_view guid;
  std::size_t hash = 0;
  const NativeMarkerRegionProperties* observed = nullptr;
  int events = 0;
  bool artifact = false;
};

// GUIDs by text in one open-addressed table: indexing ten thousand markers costs a few
// allocations, not one per GUID. Entries keep their index as the table grows.
class GuidTable {
 public:
  static constexpr int32_t kNone = -1;

  void Clear(std::size_t expected) {
    entries_.clear();
    entries_.reserve(expected);
    std::size_t capacity = 16;
    while (capacity < expected * 2) capacity *= 2;
    slots_.assign(capacity, kNone);
  }
  int32_t Find(std::string_view guid) const {
    const std::size_t hash = std::hash<std::string_view>{}(guid);
    for (std::size_t slot = hash & Mask();; slot = (slot + 1) & Mask()) {
      const int32_t index = slots_[slot];
      if (index == kNone) return kNone;
      const GuidEntry& entry = entries_[static_cast<std::size_t>(index)];
      if (entry.hash == hash && entry.guid == guid) return index;
    }
  }
  // The view must outlive the table.
  GuidEntry& FindOrAdd(std::string_view guid) {
    const std::size_t hash = std::hash<std::string_view>{}(guid);
    std::size_t slot = hash & Mask();
    for (;; slot = (slot + 1) & Mask()) {
      const int32_t index = slots_[slot];
      if (index == kNone) break;
      GuidEntry& entry = entries_[static_cast<std::size_t>(index)];
      if (entry.hash == hash && entry.guid == guid) return entry;
    }
    if ((entries_.size() + 1) * 2 > slots_.size()) {
      Grow();
      return FindOrAdd(guid);
    }
    slots_[slot] = static_cast<int32_t>(entries_.size());
    GuidEntry& entry = entries_.emplace_back();
    entry.guid = guid;
    entry.hash = hash;
    return entry;
  }
  int32_t IndexOf(const GuidEntry& entry) const {
    return static_cast<int32_t>(&entry - entries_.data());
  }
  const GuidEntry* At(int32_t index) const {
    return index == kNone ? nullptr : &entries_[static_cast<std::size_t>(index)];
  }

 private:
  std::size_t Mask() const { return slots_.size() - 1; }
  void Grow() {
    slots_.assign(slots_.size() * 2, kNone);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      std::size_t slot = entries_[i].hash & Mask();
      while (slots_[slot] != kNone) slot = (slot + 1) & Mask();
      slots_[slot] = static_cast<int32_t>(i);
    }
  }

  std::vector<GuidEntry> entries_;
  std::vector<int32_t> slots_;  // entry index, or kNone
};

// One event's marker bindings: how many distinct GUIDs, and the entry of its first one.
struct EventBinding {
  int guids = 0;
  int32_t first = GuidTable::kNone;
};

struct ForeignLaneEjection {
  std::vector<std::string> guids;
  int32_t lane = 0;
  bool failed = false;
};

std::string JoinTexts(const std::vector<ProjectionTextPart>& parts, std::size_t from,
                      std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) {
    if (!text.empty()) text += ' ';
    text += parts[i].text;
  }
  return text;
}

bool IsReadablePart(ProjectionTextField field) {
  return field == ProjectionTextField::kToken || field == ProjectionTextField::kCueNumber ||
         field == ProjectionTextField::kCueName;
}

double ProjectStartOffset() {
  const double offset = GetProjectStartOffset(false, 0);
  return std::isfinite(offset) ? offset : 0;
}

// REAPER no longer hands out an object with this GUID. Asked of REAPER itself, so that a marker
// the enumeration missed (a short count, an object it could not read) is never taken for gone.
bool IsConfirmedGone(const std::string& guid) {
  if (!g_reaper.GetRegionOrMarker || guid.empty()) return false;
  return g_reaper.GetRegionOrMarker(nullptr, -1, guid.c_str()) == nullptr;
}

class Adoption {
 public:
  Adoption(ShowProject& model, const std::vector<NativeMarkerRegionProperties>& observed,
           bool allRead, const ShowProject* projected)
      : model_(model), observed_(observed), allRead_(allRead), projected_(projected) {}

  EventNativeProjectionAdoptionResult Run() {
    const DisplayProfile* profile = FindActiveDisplayProfile(model_);
    if (profile == nullptr || profile->projectionMode != EventProjectionMode::kMarkersAndRegions ||
        !IsNativeMarkerRegionApiAvailable()) {
      return {};
    }
    profile_ = *profile;
    startOffset_ = ProjectStartOffset();
    // The markers lie where the projection put them: at the offset it recorded, which differs
    // from REAPER's after a change of the project time offset that nobody projected yet.
    markerOffset_ = FindProjectionStartOffset(model_).value_or(startOffset_);
    // The index comes first: the lane return changes no event.
    IndexModel();
    if (profile_.nativeLaneMode == NativeProjectionLaneMode::kLanePerTrack) ReturnForeignMarkers();
    // Marker names are read against the texts the projection wrote, so the targets are
    // resolved before any deletion: a deleted event must not change how the markers of the
    // events after it read (a "Go" that fired the next cue would seem renamed).
    ResolveTargets();
    AdoptDeletions();
    BuildCueNumbers();
    BuildContexts();
    ReadContexts();
    ApplyCommonMove();
    ApplyEdits();
    FillLists();
    ChooseStatus();
    return std::move(result_);
  }

 private:
  void ReturnForeignMarkers() {
    std::vector<const NativeMarkerRegionProperties*> foreign;
    for (const NativeMarkerRegionProperties& object : observed_) {
      if (object.guid.empty() || object.laneNumber <= 0) continue;
      if (const GuidEntry* entry = FindGuid(object.guid); entry == nullptr || !entry->artifact) {
        foreign.push_back(&object);
      }
    }
    if (foreign.empty()) return;

    const ProjectionLaneDiscovery discovery = DiscoverProjectionLanes(
        CollectEventProjectionNativeGuids(model_), CollectRecordedLaneGuids(model_), observed_,
        NativeMarkerRegionGuidSet{});
    std::vector<EventNativeProjectionArtifact> artifacts =
        BuildDesiredEventNativeProjection(model_, profile_, startOffset_);
    const ProjectionLaneAssignment assignment =
        AssignProjectionLanes(model_, profile_, &discovery, artifacts);
    std::set<int32_t> projectionLanes;
    if (!assignment.failed) {
      for (const TrackLane& lane : assignment.lanes) {
        if (lane.laneNumber >= 0) projectionLanes.insert(lane.laneNumber);
      }
      for (const EventNativeProjectionArtifact& artifact : artifacts) {
        if (artifact.lane >= 0) projectionLanes.insert(artifact.lane);
      }
    }

    for (const NativeMarkerRegionProperties* object : foreign) {
      if (!projectionLanes.count(object->laneNumber)) continue;
      if (SetNativeMarkerRegionLane(object->guid, ejection_.lane)) {
        ejection_.guids.push_back(object->guid);
      } else {
        ejection_.failed = true;
      }
    }
    for (const std::string& guid : ejection_.guids) {
      result_.returnedForeignMarkerGuids.push_back(guid);
      if (const NativeMarkerRegion* mirrored = FindNativeMarkerRegionByGuid(model_, guid)) {
        NativeMarkerRegion moved = *mirrored;
        moved.laneNumber = ejection_.lane;
        // The ordinary lane shows it in another colour, and maybe where a hidden lane did not.
        NativeMarkerRegionProperties shown;
        if (GetNativeMarkerRegionByGuid(guid, shown)) {
          moved.displayedColor = shown.displayedColor;
          moved.visible = shown.visible;
        }
        if (UpsertNativeMarkerRegion(model_, moved).changed) result_.changed = true;
      }
    }
  }

  // One walk over every event: which events and marker GUIDs are bound one to one, which GUIDs
  // are artefacts, and whether a bound marker is missing from the list. The keys view the list
  // and the model's bindings, so the index is made again after a deletion.
  void IndexModel() {
    eventsByTrack_.clear();
    missingBoundMarker_ = false;
    guids_.Clear(observed_.size() + model_.CountEvents());
    for (const NativeMarkerRegionProperties& object : observed_) {
      guids_.FindOrAdd(object.guid).observed = &object;
    }
    std::vector<std::string_view> distinct;
    for (const Timecode& timecode : model_.timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        std::vector<EventBinding>& events = eventsByTrack_.emplace_back();
        events.reserve(track.events.size());
        for (const Event& event : track.events) {
          EventBinding& entry = events.emplace_back();
          distinct.clear();
          bool firstBinding = true;
          for (const ExternalBinding& binding : event.bindings) {
            if (binding.system != kReaperBindingSystem) continue;
            const bool marker = binding.type == kProjectionMarkerGuidBinding;
            if (!marker && binding.type != kProjectionRegionGuidBinding) continue;
            const bool bound = marker && firstBinding;  // the GUID the desired marker is known by
            if (marker) firstBinding = false;
            if (binding.value.empty()) continue;
            GuidEntry& guid = guids_.FindOrAdd(binding.value);
            guid.artifact = true;
            if (bound && guid.observed == nullptr) missingBoundMarker_ = true;
            if (!marker ||
                std::find(distinct.begin(), distinct.end(), binding.value) != distinct.end()) {
              continue;
            }
            distinct.push_back(binding.value);
            ++guid.events;
            if (entry.first == GuidTable::kNone) entry.first = guids_.IndexOf(guid);
          }
          entry.guids = static_cast<int>(distinct.size());
        }
      }
    }
  }

  const GuidEntry* FindGuid(std::string_view guid) const { return guids_.At(guids_.Find(guid)); }
  bool IsUniquelyBound(const EventBinding& binding) const {
    return binding.guids == 1 && guids_.At(binding.first)->events == 1;
  }

  void AdoptDeletions() {
    if (!missingBoundMarker_) return;
    const std::vector<EventNativeProjectionArtifact> artifacts =
        BuildDesiredEventNativeProjection(model_, profile_, startOffset_);
    std::unordered_map<std::string, std::string> madeForCue;  // event id -> cue made for it
    std::unordered_map<std::string, bool> uniquelyBound;      // event id -> bound one to one
    for (size_t t = 0, trackIndex = 0; t < model_.timecodes.size(); ++t) {
      for (const TimecodeTrack& track : model_.timecodes[t].tracks) {
        const std::vector<EventBinding>& bindings = eventsByTrack_[trackIndex++];
        for (size_t e = 0; e < track.events.size(); ++e) {
          const Event& event = track.events[e];
          uniquelyBound.try_emplace(event.id, IsUniquelyBound(bindings[e]));
          if (event.cueId.empty()) continue;
          const Cue* cue = FindCue(model_, event.cueId);
          if (cue != nullptr && cue->madeForEventId == event.id) {
            madeForCue.try_emplace(event.id, cue->id);
          }
        }
      }
    }

    std::unordered_set<std::string> retiredCues;
    for (const EventNativeProjectionArtifact& artifact : artifacts) {
      if (artifact.boundGuid.empty()) continue;
      if (const GuidEntry* entry = FindGuid(artifact.boundGuid); entry && entry->observed) continue;
      // A marker the reading missed is not a marker the user deleted.
      if (!allRead_ || !IsConfirmedGone(artifact.boundGuid)) {
        deletionsSkipped_ = true;
        continue;
      }
      if (!uniquelyBound[artifact.eventId]) {
        result_.refusedDeleteEventIds.push_back(artifact.eventId);
        if (deletionMessage_.empty()) deletionMessage_ = kProjectionDeleteAmbiguousStatus;
        continue;
      }
      const ModelMutationResult deleted = DeleteEventById(model_, artifact.eventId);
      if (deleted.changed && deleted.error.empty()) {
        result_.changed = true;
        result_.deletedEventIds.push_back(artifact.eventId);
        if (auto cue = madeForCue.find(artifact.eventId); cue != madeForCue.end()) {
          retiredCues.insert(cue->second);
        }
      } else {
        result_.refusedDeleteEventIds.push_back(artifact.eventId);
        if (deletionMessage_.empty()) {
          deletionMessage_ = kProjectionDeleteRejectedStatus;
          if (!deleted.error.empty()) deletionMessage_ += ": " + deleted.error;
        }
      }
    }
    if (result_.deletedEventIds.empty()) return;
    DeleteUnreferencedCues(model_, retiredCues);
    // The deleted events' bindings were keys of the index.
    IndexModel();
  }

  void ResolveTargets() {
    const ShowProject& texts = projected_ != nullptr ? *projected_ : model_;
    targets_ = ResolveEffectiveEventTargetsById(texts);
    for (const Sequence& sequence : texts.sequences) {
      sequenceNames_.try_emplace(sequence.id, GetSequenceDisplayName(texts, sequence));
    }
  }

  // The cues a typed number may name: those left after the deletions.
  void BuildCueNumbers() {
    for (const Sequence& sequence : model_.sequences) {
      std::map<double, std::vector<std::string_view>>& numbers = cueNumbers_[sequence.id];
      for (const Cue& cue : sequence.cues) numbers[cue.number].push_back(cue.id);
    }
  }

  void BuildContexts() {
    const bool activeOnly =
        profile_.nativeEventScope == NativeProjectionEventScope::kActiveTimecode;
    const std::string activeTimecodeId = activeOnly ? GetActiveTimecodeId(model_) : std::string();
    size_t trackIndex = 0;
    for (const Timecode& timecode : model_.timecodes) {
      const bool skipped = (!activeTimecodeId.empty() && timecode.id != activeTimecodeId) ||
                           timecode.state == EntityState::kDisabled;
      for (const TimecodeTrack& track : timecode.tracks) {
        const std::vector<EventBinding>& bindings = eventsByTrack_[trackIndex++];
        if (skipped || track.state == EntityState::kDisabled) continue;
        const auto sequence = sequenceNames_.find(track.sequenceId);
        for (size_t e = 0; e < track.events.size(); ++e) {
          const Event& event = track.events[e];
          const EventBinding& binding = bindings[e];
          if (event.state == EntityState::kDisabled || binding.first == GuidTable::kNone) continue;
          const auto target = targets_.find(event.id);
          contexts_.push_back(ProjectionEventContext{
              &timecode, &track, &event, target == targets_.end() ? nullptr : &target->second,
              sequence == sequenceNames_.end() ? nullptr : &sequence->second,
              guids_.At(binding.first)->observed, IsUniquelyBound(binding)});
        }
      }
    }
  }

  // The cue of the track's sequence that carries the typed number alone; empty otherwise.
  std::string FindCueByNumber(const TimecodeTrack& track, double number) const {
    const auto sequence = cueNumbers_.find(track.sequenceId);
    if (sequence == cueNumbers_.end()) return {};
    const auto found = sequence->second.lower_bound(number - kCueNumberTolerance);
    if (found == sequence->second.end()) return {};
    if (std::fabs(found->first - number) > kCueNumberTolerance) return {};
    if (found->second.size() != 1) return {};
    return std::string(found->second.front());
  }

  // Fills the edit from the one reading of a renamed marker; false rejects the rename.
  bool AdoptRename(const ProjectionEventContext& context,
                   const std::vector<ProjectionTextPart>& parts, const std::string& name,
                   EventHostEdit& edit) const {
    const std::vector<ParsedProjectionTextEdit> candidates =
        FindProjectionTextEditCandidates(parts, name);
    if (candidates.size() != 1) return false;
    const ParsedProjectionTextEdit& reading = candidates.front();
    switch (reading.field) {
      case ProjectionTextField::kToken:
        edit.token = reading.text;
        break;
      case ProjectionTextField::kCueNumber: {
        double number = 0;
        if (!ParseStrictCueNumber(reading.text, number)) return false;
        std::string cueId = FindCueByNumber(*context.track, number);
        if (cueId.empty()) return false;
        edit.cueId = std::move(cueId);
        break;
      }
      case ProjectionTextField::kCueName:
        if (context.target == nullptr || !context.target->resolved) return false;
        edit.cueNameCueId = context.target->cueId;
        edit.cueName = reading.text;
        break;
      default:
        return false;
    }
    return context.uniquelyBound;
  }

  void DropMoves(const std::string& eventId) {
    singleMoves_.erase(eventId);
    if (commonShares_.erase(eventId) > 0) commonConflict_ = true;
  }

  void ReadContexts() {
    selected_ = GetSelectedEventIds(model_);
    const bool groupSelection = selected_.size() >= 2;
    for (const ProjectionEventContext& context : contexts_) {
      if (context.object == nullptr) continue;
      const NativeMarkerRegionProperties& object = *context.object;
      if (object.kind == NativeMarkerRegionKind::kRegion || !std::isfinite(object.start) ||
          object.start < 0) {
        continue;
      }
      const std::vector<ProjectionTextPart> parts =
          BuildProjectionTextParts(*context.timecode, *context.track, *context.event,
                                   context.target, context.sequenceName, profile_.nativeTextFields);
      const std::string& eventId = context.event->id;
      EventHostEdit edit;
      edit.eventId = eventId;

      const double absolute = object.start + markerOffset_;
      const double offset = context.timecode->offsetSeconds;
      const double position = context.event->positionSeconds;
      // A marker the reconcile would leave where it is has not moved, whatever the rounding.
      const bool inPlace = std::fabs(object.start - (offset + position - markerOffset_)) <
                           kProjectionPlacementTolerance;
      if (!inPlace &&
          QuantizeModelTimeSeconds(absolute - offset) != QuantizeModelTimeSeconds(position)) {
        if (!groupSelection || !selected_.count(eventId)) {
          edit.positionSeconds = absolute;
          singleMoves_.insert(eventId);
        } else {
          commonShares_[eventId] = QuantizeModelTimeSeconds(absolute - (offset + position));
        }
      }

      const bool uniquelyBound = context.uniquelyBound;
      if (object.name != JoinProjectionTextParts(parts)) {
        if (!AdoptRename(context, parts, object.name, edit)) {
          DropMoves(eventId);
          rejectedRenames_.insert(eventId);
          continue;
        }
        textEdits_.insert(eventId);
      }
      if (!uniquelyBound) {
        DropMoves(eventId);
        continue;
      }
      if (edit.positionSeconds || edit.token || edit.cueId || edit.cueName) {
        edits_.push_back(std::move(edit));
      }
    }
  }

  void ApplyCommonMove() {
    if (commonShares_.empty()) return;
    // The shares are keyed by event id, so the first one is the first in id order.
    const double amount = commonShares_.begin()->second;
    for (const auto& [eventId, share] : commonShares_) {
      if (std::fabs(share - amount) > kAmountTolerance) commonConflict_ = true;
    }
    if (commonConflict_) return;
    commonMove_ = MoveEventsByAbsoluteDelta(model_, selected_, amount);
    if (commonMove_.changed) result_.changed = true;
  }

  void ApplyEdits() {
    if (edits_.empty()) return;
    editResult_ = ApplyEventHostEdits(model_, edits_);
    if (editResult_.changed) result_.changed = true;
  }

  void FillLists() {
    result_.movedEventIds = commonMove_.movedEventIds;
    for (const std::string& eventId : editResult_.changedEventIds) {
      if (singleMoves_.count(eventId)) result_.movedEventIds.push_back(eventId);
      if (textEdits_.count(eventId)) result_.textEditedEventIds.push_back(eventId);
    }
    for (const std::string& eventId : editResult_.rejectedEventIds) {
      if (textEdits_.count(eventId)) rejectedRenames_.insert(eventId);
    }
    result_.rejectedTextEditEventIds.assign(rejectedRenames_.begin(), rejectedRenames_.end());
  }

  void ChooseStatus() {
    std::string status;
    if (commonConflict_) {
      status = kConflictingProjectionMovesStatus;
    } else if (!commonMove_.status.empty() && !commonMove_.refusedEventIds.empty()) {
      status = commonMove_.status;
    } else if (!result_.rejectedTextEditEventIds.empty()) {
      status = kProjectionTextEditRejectedStatus;
      if (!editResult_.status.empty()) status += ": " + editResult_.status;
    } else {
      status = editResult_.status;
    }
    if (status.empty()) status = deletionMessage_;
    if (status.empty() && ejection_.failed) status = kForeignMarkerReturnFailedStatus;
    // Said whatever else is reported: events whose markers could not be seen were kept.
    if (deletionsSkipped_) {
      status = status.empty() ? std::string(kProjectionDeletesSkippedStatus)
                              : status + "; " + kProjectionDeletesSkippedStatus;
    }
    result_.status = std::move(status);
  }

  ShowProject& model_;
  const std::vector<NativeMarkerRegionProperties>& observed_;
  const bool allRead_;
  const ShowProject* projected_;
  DisplayProfile profile_;
  double startOffset_ = 0;
  double markerOffset_ = 0;
  EventNativeProjectionAdoptionResult result_;
  ForeignLaneEjection ejection_;

  // Keys view the caller's list, which outlives the pass, and the model's bindings.
  GuidTable guids_;
  std::vector<std::vector<EventBinding>> eventsByTrack_;  // every track, in model order
  bool missingBoundMarker_ = false;
  std::string deletionMessage_;
  bool deletionsSkipped_ = false;

  EffectiveEventTargetMap targets_;
  std::unordered_map<std::string, std::string> sequenceNames_;
  std::unordered_map<std::string, std::map<double, std::vector<std::string_view>>> cueNumbers_;
  std::vector<ProjectionEventContext> contexts_;

  SelectionIdSet selected_;
  std::set<std::string> singleMoves_;
  std::map<std::string, double> commonShares_;  // event id -> quantised amount
  bool commonConflict_ = false;
  std::set<std::string> textEdits_;
  std::set<std::string> rejectedRenames_;
  std::vector<EventHostEdit> edits_;
  EventGroupMoveResult commonMove_;
  EventHostEditBatchResult editResult_;
};

}  // namespace

std::vector<ParsedProjectionTextEdit> FindProjectionTextEditCandidates(
    const std::vector<ProjectionTextPart>& parts, std::string_view name) {
  std::vector<ParsedProjectionTextEdit> candidates;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!IsReadablePart(parts[i].field)) continue;
    std::string prefix = JoinTexts(parts, 0, i);
    if (!prefix.empty()) prefix += ' ';
    std::string suffix = JoinTexts(parts, i + 1, parts.size());
    if (!suffix.empty()) suffix.insert(suffix.begin(), ' ');
    if (name.size() <= prefix.size() + suffix.size()) continue;
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) continue;
    const std::string_view middle =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (middle == parts[i].text) continue;
    candidates.push_back(ParsedProjectionTextEdit{parts[i].field, std::string(middle)});
  }
  return candidates;
}

EventNativeProjectionAdoptionResult AdoptEventNativeProjectionMarkerMoves(
    ShowProject& model, const std::vector<NativeMarkerRegionProperties>& observed, bool allRead,
    const ShowProject* projected) {
  return Adoption(model, observed, allRead, projected).Run();
}

EventNativeProjectionAdoptionResult AdoptEventNativeProjectionMarkerMoves(ShowProject& model) {
  const DisplayProfile* profile = FindActiveDisplayProfile(model);
  if (profile == nullptr || profile->projectionMode != EventProjectionMode::kMarkersAndRegions ||
      !IsNativeMarkerRegionApiAvailable()) {
    return {};
  }
  bool allRead = false;
  const std::vector<NativeMarkerRegionProperties> observed = EnumerateNativeMarkerRegions(&allRead);
  return AdoptEventNativeProjectionMarkerMoves(model, observed, allRead);
}

}  // namespace vlt3::reaper
