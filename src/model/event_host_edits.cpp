/*
 * Applies a batch of event edits read back from REAPER, refusing bad ones individually while the
 * rest go through. Edits are first checked alone, then against each other, because the accepted
 * moves together decide how far each timecode widens and where events land on the time grid. Up to
 * that point only the batch's own records change. After it, timecodes are widened, events written,
 * cue names stored and memberships refreshed, in that order, since event positions are computed
 * from the widened offsets. The prepared list and the refusal map carry the outcome of each edit
 * from step to step and into the final result.
 */
#include "model/event_host_edits.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "model/cue_names.h"
#include "model/event_tokens.h"
#include "model/host_edit_index.h"
#include "model/timecode_bounds.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

constexpr char kInvalidPositionText[] = "Event position must be a valid time";
constexpr char kNoCueToNameText[] = "Cue name requires a target Cue";

// An edit that passed its own checks, with the values it would store. The pointers borrow from the
// caller's edits and the batch's indexes, so both must outlive it.
struct PreparedHostEventEdit {
  const EventHostEdit* edit = nullptr;
  const HostEditEventContext* context = nullptr;
  std::string token;
  std::string cueId;
  Cue* cueNameTarget = nullptr;
  bool changed = false;
  // Set when a later check against the rest of the batch fails; an edit refused during preparation
  // gets no record at all.
  bool refused = false;
};

// The one name wanted for a cue, shared by the edits that ask for it.
struct CueNameRequest {
  Cue* cue = nullptr;
  std::string name;
  bool conflict = false;
  std::vector<std::size_t> edits;  // positions in the prepared list
};

class HostEditBatch {
 public:
  // Building the indexes also fills the stats, so the stats member must stay declared before the
  // indexes: members are initialized in declaration order.
  HostEditBatch(ShowProject& project, const std::vector<EventHostEdit>& edits)
      : edits_(edits), indexes_(BuildHostEditIndexes(project, nullptr, true, stats_)) {}

  EventHostEditBatchResult Run(EventHostEditBatchStats* stats) {
    Validate();
    RefuseBeyondTimeCeiling();
    RefuseLockedLandings();
    RefuseConflictingCueNames();
    // A move refused for its cue name may have set the start the landings were measured from.
    RefuseLockedLandings();
    ExpandTimecodes();
    ApplyEdits();
    StoreCueNames();
    RefreshMemberships();
    CollectResult();
    if (stats != nullptr) {
      *stats = stats_;
    }
    return std::move(result_);
  }

 private:
  // The refusal text, or empty when the edit was prepared.
  std::string Prepare(const EventHostEdit& edit, std::size_t editCount) {
    // Each copy of a repeated id is refused, not just the later ones, because nothing tells which
    // copy should win.
    if (editCount > 1) {
      return "Duplicate Event edit";
    }
    const auto found = indexes_.events.find(edit.eventId);
    if (found == indexes_.events.end()) {
      return "Selected event no longer exists";
    }
    const HostEditEventContext& context = found->second;
    const HostEditTimecodeIndex& index = indexes_.timecodes[context.timecodeIndex];
    const Timecode& timecode = *index.timecode;
    const Event& event = *context.event;
    if (timecode.state != EntityState::kNormal) {
      return "Owning timecode is locked or disabled";
    }
    if (context.track->state != EntityState::kNormal) {
      return "Owning track is locked or disabled";
    }
    if (event.state != EntityState::kNormal) {
      return "Event is locked or disabled";
    }
    // The event's present place must be editable too, so even an edit that only changes the token
    // is refused inside a locked region.
    if (HostEditPositionIsLocked(index, timecode.offsetSeconds + event.positionSeconds)) {
      return "Containing region is locked or disabled";
    }
    PreparedHostEventEdit prepared{.edit = &edit, .context = &context};
    if (edit.token) {
      const std::string_view canonical = CanonicalEventToken(*edit.token);
      if (canonical.empty()) {
        return edit.token->empty() ? "Event token must not be empty"
                                   : "Event token is not supported";
      }
      prepared.token = std::string(canonical);
    } else {
      prepared.token = event.token;
    }
    prepared.cueId = edit.cueId ? *edit.cueId : event.cueId;
    // The resulting token decides, not the stored one. Switching to a token without cue targets
    // drops the event's present cue silently, but asking for a cue in that same edit is refused.
    const bool canTarget = EventTokenCanTargetCue(prepared.token);
    if (!canTarget) {
      if (edit.cueId && !edit.cueId->empty()) {
        return "Event token cannot target cues";
      }
      prepared.cueId.clear();
    }
    // Only a cue named by this edit is looked up. A cue id carried over from the event is not
    // checked here, so a plain move is not refused because of it.
    if (edit.cueId && !prepared.cueId.empty()) {
      if (context.sequence == nullptr) {
        return "Target cue requires an owning sequence";
      }
      if (!context.sequence->cues.contains(prepared.cueId)) {
        return "Target cue must belong to the event sequence";
      }
    }
    if (edit.cueName) {
      if (!IsValidEntityName(*edit.cueName)) {
        return "Invalid name: use alphanumeric, allowed symbols, single line";
      }
      if (!canTarget) {
        return kNoCueToNameText;
      }
      const std::string& namedCueId = edit.cueNameCueId ? *edit.cueNameCueId : prepared.cueId;
      if (namedCueId.empty() || context.sequence == nullptr) {
        return kNoCueToNameText;
      }
      const auto cue = context.sequence->cues.find(namedCueId);
      if (cue == context.sequence->cues.end()) {
        return "Cue name target must belong to the event sequence";
      }
      prepared.cueNameTarget = cue->second;
    }
    if (edit.positionSeconds) {
      // This position is absolute. Its upper limit depends on the timecode's start, which the
      // other edits can still move, so that check waits for RefuseBeyondTimeCeiling.
      const double position = *edit.positionSeconds;
      if (!std::isfinite(position) || position < 0.0) {
        return kInvalidPositionText;
      }
      if (HostEditPositionIsLocked(index, position)) {
        return "Target position is not editable";
      }
    }
    prepared_.push_back(std::move(prepared));
    return {};
  }

  void Validate() {
    // Counted in a pass of its own, so that the first copy of a repeated id is already known to be
    // a duplicate when it is prepared.
    std::unordered_map<std::string_view, std::size_t> editCounts;
    for (const EventHostEdit& edit : edits_) {
      ++editCounts[edit.eventId];
    }
    prepared_.reserve(edits_.size());
    for (const EventHostEdit& edit : edits_) {
      if (std::string refusal = Prepare(edit, editCounts[edit.eventId]); !refusal.empty()) {
        refusals_.try_emplace(edit.eventId, std::move(refusal));
      }
    }
  }

  void Refuse(PreparedHostEventEdit& prepared, const char* text) {
    // The record is marked rather than erased because cue name requests refer to prepared edits by
    // position.
    prepared.refused = true;
    refusals_.try_emplace(prepared.edit->eventId, text);
  }

  // The start each timecode takes once the batch widens it to the edits not refused so far.
  std::vector<double> PlannedStarts() const {
    std::vector<double> starts;
    starts.reserve(indexes_.timecodes.size());
    for (const HostEditTimecodeIndex& index : indexes_.timecodes) {
      const double offset = index.timecode->offsetSeconds;
      // With an offset of 10, content from 9 and accepted moves to 7 and 12, the planned start is
      // 7. Without content or earlier moves it stays at 10, so it is never later than the offset.
      starts.push_back(index.hasContent ? std::min(offset, index.contentStart) : offset);
    }
    for (const PreparedHostEventEdit& prepared : prepared_) {
      if (!prepared.refused && prepared.edit->positionSeconds) {
        double& start = starts[prepared.context->timecodeIndex];
        start = std::min(start, *prepared.edit->positionSeconds);
      }
    }
    return starts;
  }

  // An event moved so far after its timecode's start (as the batch will widen it) that its
  // relative position would pass the time ceiling cannot hold that time; clamping it would move
  // the event elsewhere. Edits refused here never set the widened start, so one pass suffices.
  void RefuseBeyondTimeCeiling() {
    const std::vector<double> plannedStart = PlannedStarts();
    for (PreparedHostEventEdit& prepared : prepared_) {
      // With a start of 5, a position 5 seconds past the maximum still fits, as its relative time
      // equals the maximum; one 6 seconds past does not.
      if (prepared.edit->positionSeconds &&
          *prepared.edit->positionSeconds - plannedStart[prepared.context->timecodeIndex] >
              kMaxTimeSeconds + kModelEpsilon) {
        Refuse(prepared, kInvalidPositionText);
      }
    }
  }

  void RefuseConflictingCueNames() {
    std::unordered_map<const Cue*, std::size_t> requestByCue;
    for (std::size_t i = 0; i < prepared_.size(); ++i) {
      const PreparedHostEventEdit& prepared = prepared_[i];
      if (prepared.refused || prepared.cueNameTarget == nullptr) {
        continue;
      }
      // The list's present size is the index the new request will get if this cue is seen for the
      // first time; otherwise the stored index is kept.
      const auto [found, inserted] =
          requestByCue.try_emplace(prepared.cueNameTarget, cueNameRequests_.size());
      if (inserted) {
        cueNameRequests_.push_back({prepared.cueNameTarget, *prepared.edit->cueName, false, {}});
      }
      CueNameRequest& request = cueNameRequests_[found->second];
      if (request.name != *prepared.edit->cueName) {
        request.conflict = true;
      }
      request.edits.push_back(i);
    }
    // Refusing waits until all requests are gathered, since a conflict found late also counts
    // against earlier edits. If two edits name a cue A and a third names it B, all three are
    // refused, along with any moves they hold.
    for (const CueNameRequest& request : cueNameRequests_) {
      if (request.conflict) {
        for (const std::size_t i : request.edits) {
          Refuse(prepared_[i], "Conflicting Cue names in Event edits");
        }
      }
    }
  }

  // The event is stored on the 0.01 s grid from the widened start, so a time just before a locked
  // region can land inside it. The edit that sets the start lands where it was asked, so no edit
  // refused here moves the start.
  void RefuseLockedLandings() {
    // Measured afresh on each call, because edits refused since the last one no longer pull the
    // start earlier, and a different start shifts the grid.
    const std::vector<double> plannedStart = PlannedStarts();
    for (PreparedHostEventEdit& prepared : prepared_) {
      if (prepared.refused || !prepared.edit->positionSeconds) {
        continue;
      }
      const std::size_t timecodeIndex = prepared.context->timecodeIndex;
      const double landing =
          StoredAbsoluteEventTime(*prepared.edit->positionSeconds, plannedStart[timecodeIndex]);
      if (HostEditPositionIsLocked(indexes_.timecodes[timecodeIndex], landing)) {
        Refuse(prepared, "Target position is not editable");
      }
    }
  }

  void ExpandTimecodes() {
    // All accepted moves are requested before any timecode widens, so each one is widened once to
    // take in its whole share of the batch.
    for (const PreparedHostEventEdit& prepared : prepared_) {
      if (prepared.refused || !prepared.edit->positionSeconds) {
        continue;
      }
      anyMove_ = true;
      RequestHostEditExpansion(indexes_.timecodes[prepared.context->timecodeIndex],
                               *prepared.edit->positionSeconds);
    }
    // Has the same indexing as the timecodes, so that ApplyEdit can tell whether an event's own
    // timecode was widened.
    boundsChanged_.assign(indexes_.timecodes.size(), false);
    for (std::size_t i = 0; i < indexes_.timecodes.size(); ++i) {
      HostEditTimecodeIndex& index = indexes_.timecodes[i];
      if (!index.expansionRequested) {
        continue;
      }
      // The latest move is stored on the 0.01 s grid from the widened start, which may round it
      // past the time REAPER reported; the end must reach the event.
      index.requestedEnd =
          std::max(index.requestedEnd,
                   StoredAbsoluteEventTime(index.requestedEnd, HostEditExpandedStart(index)));
      ++stats_.timecodeExpansions;
      if (ExpandHostEditTimecodeBoundsOnce(index)) {
        boundsChanged_[i] = true;
        result_.changed = true;
      }
    }
  }

  void ApplyEdit(PreparedHostEventEdit& prepared) {
    const EventHostEdit& edit = *prepared.edit;
    Event& event = *prepared.context->event;
    bool changed = false;
    if (edit.token) {
      if (event.token != prepared.token) {
        event.token = prepared.token;
        changed = true;
      }
      // The hint goes together with the cue id, so no unresolved target stays behind on an event
      // whose token cannot have one.
      if (!EventTokenCanTargetCue(prepared.token) &&
          (!event.cueId.empty() || event.cue_target_hint.has_value())) {
        event.cueId.clear();
        event.cue_target_hint.reset();
        changed = true;
      }
    }
    if (edit.cueId) {
      if (event.cueId != prepared.cueId) {
        event.cueId = prepared.cueId;
        changed = true;
      }
      // An explicit cue choice, even an empty one, replaces the hint, so dropping the hint counts
      // as a change although the cue id may be equal.
      if (event.cue_target_hint.has_value()) {
        event.cue_target_hint.reset();
        changed = true;
      }
    }
    if (edit.positionSeconds) {
      const std::size_t timecodeIndex = prepared.context->timecodeIndex;
      // Needs the offset as it is after widening: if the timecode went from 10 to 7, a move to 7
      // is stored as 0 rather than -3.
      double relative =
          *edit.positionSeconds - indexes_.timecodes[timecodeIndex].timecode->offsetSeconds;
      // A tiny negative remainder from the subtraction is taken as the start itself.
      if (relative < 0.0 && relative > -kShiftZeroSnapSeconds) {
        relative = 0.0;
      }
      relative = ClampTimeValue(relative);
      if (std::fabs(event.positionSeconds - relative) > kModelEpsilon) {
        event.positionSeconds = relative;
        changed = true;
      }
      // A move that widened its timecode counts as a change even if the relative position came out
      // the same.
      changed = changed || boundsChanged_[timecodeIndex];
    }
    if (changed) {
      prepared.changed = true;
      result_.changed = true;
    }
  }

  void ApplyEdits() {
    for (PreparedHostEventEdit& prepared : prepared_) {
      if (!prepared.refused) {
        ApplyEdit(prepared);
      }
    }
  }

  // Only edits still accepted name their cue: a landing may be refused after the request was made.
  void StoreCueNames() {
    for (const CueNameRequest& request : cueNameRequests_) {
      const bool named = std::any_of(request.edits.begin(), request.edits.end(),
                                     [this](std::size_t i) { return !prepared_[i].refused; });
      // The name is written once per cue if at least one edit asking for it is still accepted.
      // When the store call returns false, nothing is marked as changed.
      if (request.conflict || !named ||
          !StoreGeneratedCueNameAsDefault(*request.cue, request.name, true)) {
        continue;
      }
      result_.changed = true;
      for (const std::size_t i : request.edits) {
        if (!prepared_[i].refused) {
          prepared_[i].changed = true;
        }
      }
    }
  }

  void RefreshMemberships() {
    if (!anyMove_) {
      return;
    }
    std::vector<HostEditTimecodeIndex*> all;
    all.reserve(indexes_.timecodes.size());
    // Takes in all timecodes, not just the widened ones. The collected pointers stay good because
    // the vector is not resized during the refresh.
    for (HostEditTimecodeIndex& index : indexes_.timecodes) {
      all.push_back(&index);
    }
    if (RefreshHostEditMemberships(all, indexes_.nativeEntries, stats_)) {
      result_.changed = true;
    }
  }

  void CollectResult() {
    std::unordered_map<std::string_view, const PreparedHostEventEdit*> accepted;
    for (const PreparedHostEventEdit& prepared : prepared_) {
      if (!prepared.refused) {
        accepted.emplace(prepared.edit->eventId, &prepared);
      }
    }
    std::unordered_set<std::string_view> seen;
    std::string firstRefusal;
    // Walking the caller's edits rather than the prepared list keeps the input order and includes
    // edits that were never prepared.
    for (const EventHostEdit& edit : edits_) {
      if (!seen.insert(edit.eventId).second) {
        continue;
      }
      // Refusals are looked up first, so an id refused at any stage is not reported as accepted.
      if (const auto refused = refusals_.find(edit.eventId); refused != refusals_.end()) {
        if (result_.rejectedEventIds.empty()) {
          firstRefusal = refused->second;
        }
        result_.rejectedEventIds.push_back(edit.eventId);
        continue;
      }
      const auto found = accepted.find(edit.eventId);
      if (found == accepted.end()) {
        continue;
      }
      result_.acceptedEventIds.push_back(edit.eventId);
      if (found->second->changed) {
        result_.changedEventIds.push_back(edit.eventId);
      }
    }
    const std::size_t acceptedCount = result_.acceptedEventIds.size();
    const std::size_t rejectedCount = result_.rejectedEventIds.size();
    // Three edits with one refused give "Accepted 2 Event edit(s); rejected 1". The first
    // refusal's text appears only when none was accepted, and an empty batch leaves the status
    // empty.
    if (acceptedCount > 0 && rejectedCount > 0) {
      result_.status = "Accepted " + std::to_string(acceptedCount) + " Event edit(s); rejected " +
                       std::to_string(rejectedCount);
    } else if (acceptedCount > 0) {
      result_.status = "Accepted " + std::to_string(acceptedCount) + " Event edit(s)";
    } else if (rejectedCount > 0) {
      result_.status =
          "Rejected " + std::to_string(rejectedCount) + " Event edit(s): " + firstRefusal;
    }
  }

  // The refusal map's keys are views into the ids of these edits, so the caller's vector must stay
  // unchanged while the batch runs.
  const std::vector<EventHostEdit>& edits_;
  EventHostEditBatchStats stats_;
  HostEditIndexes indexes_;
  std::vector<PreparedHostEventEdit> prepared_;
  std::unordered_map<std::string_view, std::string> refusals_;  // the first text of an id
  std::vector<CueNameRequest> cueNameRequests_;
  std::vector<bool> boundsChanged_;
  // Set by any accepted edit carrying a position, even an unchanged one; without it the membership
  // refresh is skipped.
  bool anyMove_ = false;
  EventHostEditBatchResult result_;
};

}  // namespace

EventHostEditBatchResult ApplyEventHostEdits(ShowProject& project,
                                             const std::vector<EventHostEdit>& edits,
                                             EventHostEditBatchStats* stats) {
  return HostEditBatch(project, edits).Run(stats);
}

EventHostEditBatchResult ApplyEventHostEdits(ShowProject& project, ModelMutationContext& context,
                                             const std::vector<EventHostEdit>& edits,
                                             EventHostEditBatchStats* stats) {
  // Checked before the batch is constructed, so an invalid context costs no index build, and the
  // id lists come back empty with only the status set.
  if (!context.IsValid()) {
    EventHostEditBatchResult result;
    result.status = "Product identity index is invalid";
    return result;
  }
  return ApplyEventHostEdits(project, edits, stats);
}

}  // namespace vlt3
