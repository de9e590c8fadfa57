/*
 * Brings REAPER's markers, regions and ruler lanes into line with the model's events, or reports
 * whether that would change anything. One pass object carries the shared state: a complete reading
 * of REAPER's objects, the lanes found in it, and the desired artifacts with their events. The
 * order is fixed: marker GUIDs are granted to events, stale objects deleted, bindings cleaned,
 * lanes written, markers placed, missing ones created in bulk, and leftover lanes retired last. A
 * preview runs the same path but skips the writes to REAPER and the edits of bindings, while still
 * raising the changed flag.
 */
#include "reaper/projection_reconcile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "model/event_bindings.h"
#include "model/model_lookups.h"
#include "reaper/event_projection.h"
#include "reaper/projection_lanes.h"
#include "reaper/reaper_api.h"
#include "reaper/ruler_lanes.h"
#include "reaper/transport.h"

namespace vlt3::reaper {
namespace {

// The ids are views into the model, whose records stay in place during the pass.
struct ProjectionBindingClaim {
  Event* event = nullptr;
  std::string_view timecodeId;
  std::string_view trackId;
  std::string_view eventId;
  // Set when an artifact exists for the event, that is, when the event is to have a marker.
  bool desired = false;
  std::span<const std::string_view> guids;  // distinct, in binding order
  // A copy, not a view, because it is still needed after the bindings it came from have been
  // rewritten.
  std::string granted;
};

// Appends the event's distinct projection marker GUIDs, in binding order, and returns how many.
// The views stay valid until the event's bindings change.
std::size_t AppendProjectionGuidViews(const Event& event, std::vector<std::string_view>& guids) {
  // The search for duplicates starts here, so a GUID is dropped only when this same event already
  // listed it. One shared by two events stays in both stretches, which is how the conflict is
  // noticed later.
  const std::size_t first = guids.size();
  for (const ExternalBinding& binding : event.bindings) {
    if (binding.system != kReaperBindingSystem || binding.type != kProjectionMarkerGuidBinding ||
        binding.value.empty()) {
      continue;
    }
    if (std::find(guids.begin() + static_cast<std::ptrdiff_t>(first), guids.end(), binding.value) ==
        guids.end()) {
      guids.push_back(binding.value);
    }
  }
  return guids.size() - first;
}

// A marker still to be made. Requests are gathered while placing, so that REAPER gets them in one
// bulk call, and the event is kept to receive the new GUID.
struct PendingCreation {
  Event* event = nullptr;
  NativeMarkerRegionProperties desired;
};

// The marker of an event left out of the projection, to be deleted.
struct LeavingMarker {
  Event* event = nullptr;
  std::string guid;
};

// Lets a colour with the custom flag and the same colour without it compare equal, while 0 keeps
// its meaning of no colour.
int32_t NormalizedColor(int32_t color) { return color == 0 ? 0 : color | kReaperCustomColorFlag; }

bool IsBinding(const ExternalBinding& binding, std::string_view type) {
  return binding.system == kReaperBindingSystem && binding.type == type;
}

// The pointer leads into the event's bindings and must not be used after they change. Null when
// there is no such binding.
const ExternalBinding* FirstBinding(const Event& event, std::string_view type) {
  for (const ExternalBinding& binding : event.bindings) {
    if (IsBinding(binding, type)) return &binding;
  }
  return nullptr;
}

// The first failure is kept, so that failures following from it do not hide it. Most callers carry
// on with the pass, and a status that is not empty also prevents the reading from being kept at
// its end.
void SetFirstStatus(EventNativeProjectionResult& result, std::string text) {
  if (result.status.empty()) result.status = std::move(text);
}

// A negative default or timebase in `desired` means that REAPER's value is left as it is. The GUID
// and the `visible` flag take no part, so `hidden` alone decides about visibility.
bool RulerLanePropertiesMatch(const RulerLaneProperties& observed,
                              const RulerLaneProperties& desired) {
  return observed.index == desired.index && observed.name == desired.name &&
         observed.hidden == desired.hidden && observed.locked == desired.locked &&
         NormalizedColor(observed.color) == NormalizedColor(desired.color) &&
         (desired.defaultValue < 0 || observed.defaultValue == desired.defaultValue) &&
         (desired.timebase < 0 || observed.timebase == desired.timebase);
}

// The longest value, -2147483648, takes 11 characters, so the buffer has room for any int32_t.
void AppendNumber(std::string& text, int32_t value) {
  char digits[16];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof(digits), value);
  text.append(digits, ec == std::errc() ? end : digits);
}

// Lane 3 named "unused" with a host count of 5 gives: Ruler lane 3 "unused": REAPER refused the
// retirement (host lane count 5). An unnamed lane is shown by its number alone, and a negative
// count as unavailable.
std::string LaneFailure(const char* operation, const RulerLaneProperties& lane,
                        int32_t hostLaneCount) {
  std::string text = "Ruler lane ";
  AppendNumber(text, lane.index);
  if (!lane.name.empty()) text += " \"" + lane.name + "\"";
  text += ": REAPER refused the ";
  text += operation ? operation : "write";
  text += " (host lane count ";
  if (hostLaneCount < 0) {
    text += "unavailable";
  } else {
    AppendNumber(text, hostLaneCount);
  }
  text += ")";
  return text;
}

// Returns whether the model changed. A GUID already recorded is not added again, and an empty one
// is refused because it would identify no lane.
bool RecordOwnedLaneGuid(ShowProject& model, const std::string& guid) {
  if (guid.empty()) return false;
  for (const ExternalBinding& binding : model.bindings) {
    if (IsBinding(binding, kProjectionLaneGuidBinding) && binding.value == guid) return false;
  }
  model.bindings.push_back({kReaperBindingSystem, kProjectionLaneGuidBinding, guid});
  return true;
}

void ForgetOwnedLaneGuid(ShowProject& model, const std::string& guid) {
  if (guid.empty()) return;
  std::erase_if(model.bindings, [&](const ExternalBinding& binding) {
    return IsBinding(binding, kProjectionLaneGuidBinding) && binding.value == guid;
  });
}

// An empty value removes every binding of the type; any other value goes into the first one found,
// or into a new binding if there is none. The result says whether anything changed, which callers
// use to raise the change flags.
bool SetBindingValue(std::vector<ExternalBinding>& bindings, std::string_view type,
                     const std::string& value) {
  if (value.empty()) {
    return std::erase_if(bindings, [&](const auto& b) { return IsBinding(b, type); }) > 0;
  }
  for (ExternalBinding& binding : bindings) {
    if (!IsBinding(binding, type)) continue;
    if (binding.value == value) return false;
    binding.value = value;
    return true;
  }
  bindings.push_back({kReaperBindingSystem, std::string(type), value});
  return true;
}

// Times may differ by less than the placement tolerance, so that rounding in REAPER does not cause
// a rewrite on every pass. The selection is not compared, since it is the user's and the reading
// does not carry it.
bool IsUpToDate(const NativeMarkerRegionProperties& object,
                const NativeMarkerRegionProperties& desired) {
  return object.kind == desired.kind && object.name == desired.name &&
         std::fabs(object.start - desired.start) < kProjectionPlacementTolerance &&
         std::fabs(object.end - desired.end) < kProjectionPlacementTolerance &&
         NormalizedColor(object.customColor) == NormalizedColor(desired.customColor) &&
         object.laneNumber == desired.laneNumber && object.hidden == desired.hidden;
}

// What completing the model's default records can change.
struct DefaultedFields {
  int schemaVersion = 0;
  std::string projectId;
  std::string projectName;
  std::size_t displayProfiles = 0;
  std::string activeDisplayProfileId;
  std::uint64_t counters[3] = {};
  bool operator==(const DefaultedFields&) const = default;
};

// Copies the values, because the model is completed in place between the two snapshots that are
// compared.
DefaultedFields DefaultedFieldsOf(const ShowProject& model) {
  return {static_cast<int>(model.schema_version),
          model.project_id,
          model.project_name,
          model.display_profiles.size(),
          model.active_display_profile_id,
          {model.next_generated_id, model.next_timecode_name_ordinal,
           model.next_sequence_name_ordinal}};
}

// One run over one model. The pass keeps references to the model and to both GUID sets, so they
// must outlive it, and many of its members are views or pointers into other members. `Run` moves
// the result out and is meant to be called once; `ModelChanged` is read after it.
class ProjectionPass {
 public:
  ProjectionPass(ShowProject& model, const NativeMarkerRegionGuidSet& extraProjectionGuids,
                 const NativeMarkerRegionGuidSet& extraLaneGuids, bool apply)
      : model_(model),
        extraProjectionGuids_(extraProjectionGuids),
        extraLaneGuids_(extraLaneGuids),
        apply_(apply) {}

  EventNativeProjectionResult Run() {
    // Taken before the profile lookup, which may add default records to the model. Without the
    // comparison the caller would not learn that there is something to store.
    const DefaultedFields before = DefaultedFieldsOf(model_);
    const DisplayProfile* found = FindActiveDisplayProfile(model_);
    if (!(DefaultedFieldsOf(model_) == before)) NoteModelChanged();
    if (!found) return Stop("Display profile is unavailable");
    profile_ = *found;
    // Done before any binding changes, so that a marker whose binding is dropped later in the pass
    // is still recognised as the projection's and not taken for the user's.
    CollectProjectionGuids();
    if (!IsNativeMarkerRegionApiAvailable()) return Stop("Native marker/region API is unavailable");

    // An object REAPER could not read would count as missing: its event would get a second
    // marker and the first would be orphaned. Nothing is written or rebound then.
    bool allRead = false;
    observed_ = TakeReadingForPassOrReadStoredNativeMarkerRegions(&allRead);
    if (!allRead) return Stop(kProjectionListIncompleteStatus);

    // Holds one mutation batch around all writes of the pass. It is ended explicitly below, before
    // the written objects are read again.
    std::optional<NativeMarkerRegionMutationBatch> batch;
    if (apply_) batch.emplace();
    Reconcile();
    batch.reset();
    // A failure, or even an attempted lane write, leaves it open what REAPER now holds beyond the
    // markers written by GUID. The next reader then has to read everything itself.
    if (apply_ && result_.status.empty() && !laneWritten_) KeepReadingAfterWrites();
    return std::move(result_);
  }

 private:
  EventNativeProjectionResult Stop(const char* status) {
    result_.status = status;
    return std::move(result_);
  }
  // Raised in a preview as well, where it means that applying would change something. It covers
  // changes to REAPER and to the model alike; `NoteModelChanged` is for the model alone.
  void MarkChanged() { result_.changed = true; }

 public:
  // The pass changed the model it was given (applying only).
  bool ModelChanged() const { return modelChanged_; }

 private:
  void NoteModelChanged() { modelChanged_ = true; }

  // What REAPER stores after the pass's writes, from its reading and the objects it wrote read
  // again, so that the marker signature taken next need not read every object. Left out when a
  // GUID repeats, since the objects could not be told apart.
  void KeepReadingAfterWrites() {
    const std::unordered_set<std::string_view> deleted(result_.deletedGuids.begin(),
                                                       result_.deletedGuids.end());
    std::unordered_set<std::string_view> seen;
    seen.reserve(observed_.size() + result_.createdGuids.size());
    std::vector<NativeMarkerRegionProperties> after;
    after.reserve(observed_.size() + result_.createdGuids.size());
    // A failed read gives up the whole attempt, because a list with an object missing would make
    // its event look as if the user had deleted the marker.
    const auto readAgain = [&after](const std::string& guid) {
      NativeMarkerRegionProperties object;
      if (!GetStoredNativeMarkerRegionByGuid(guid, object)) return false;
      after.push_back(std::move(object));
      return true;
    };
    for (const NativeMarkerRegionProperties& object : observed_) {
      // Comes before the test for deleted objects, so that a repeated GUID is noticed even if one
      // of its objects was deleted. An object without a GUID ends the attempt too.
      if (object.guid.empty() || !seen.insert(object.guid).second) return;
      if (deleted.count(object.guid)) continue;
      if (!written_.count(object.guid)) {
        after.push_back(object);
      } else if (!readAgain(object.guid)) {
        return;
      }
    }
    for (const std::string& guid : result_.createdGuids) {
      if (!seen.insert(guid).second || !readAgain(guid)) return;
    }
    KeepStoredNativeMarkerRegionReading(std::move(after));
  }

  // Copied into one text, since bindings change during the pass; sized first so that the
  // views into it stay valid.
  void CollectProjectionGuids() {
    std::size_t length = 0;
    std::size_t count = extraProjectionGuids_.size();
    // The first visit only measures and the second copies. Duplicates are measured but not stored,
    // so the reserved length is an upper bound: the same 38-character GUID bound twice reserves 76
    // characters and uses 38.
    VisitEventProjectionNativeGuids(model_, [&](const std::string& guid) {
      length += guid.size();
      ++count;
    });
    for (const std::string& guid : extraProjectionGuids_) length += guid.size();
    projectionGuidText_.reserve(length);
    projectionGuids_.reserve(count);
    auto add = [&](const std::string& guid) {
      if (projectionGuids_.count(guid)) return;
      const std::size_t at = projectionGuidText_.size();
      projectionGuidText_ += guid;
      // The view reaches to the end of the text, which at this moment is just the GUID appended
      // above.
      projectionGuids_.insert(std::string_view(projectionGuidText_).substr(at));
    };
    VisitEventProjectionNativeGuids(model_, add);
    for (const std::string& guid : extraProjectionGuids_) add(guid);
  }

  void Reconcile() {
    for (const NativeMarkerRegionProperties& object : observed_) {
      // The first object with a GUID is kept if the GUID repeats. The keys and pointers lead into
      // `observed_`, which must stay unchanged for the rest of the pass.
      if (!object.guid.empty()) byGuid_.try_emplace(object.guid, &object);
    }
    // A set of its own, so that forgetting lanes in the model below does not disturb the loop over
    // it.
    const NativeMarkerRegionGuidSet recorded = CollectRecordedLaneGuids(model_);
    discovery_ = DiscoverProjectionLanes(
        [&](const std::string& guid) { return projectionGuids_.count(guid) > 0; }, recorded,
        observed_, extraLaneGuids_);

    // Lanes deleted in REAPER are no longer the projection's.
    std::set<std::string, std::less<>> discoveredLaneGuids;
    for (const auto& [index, lane] : discovery_.lanes) {
      if (!lane.guid.empty()) discoveredLaneGuids.insert(lane.guid);
    }
    for (const std::string& guid : recorded) {
      if (discoveredLaneGuids.count(guid)) continue;
      MarkChanged();
      if (apply_) ForgetOwnedLaneGuid(model_, guid);
      NoteModelChanged();
    }

    startOffset_ = GetProjectStartOffset(false, 0);
    // An offset that is not finite would spoil every marker time computed from it.
    if (!std::isfinite(startOffset_)) startOffset_ = 0;
    artifacts_ = BuildDesiredEventNativeProjection(model_, profile_, startOffset_);
    // When this is false, because of shared-lane mode or a profile that projects nothing, the
    // assignment stays empty. No track lane is then wanted, and the owned lanes become candidates
    // for retirement.
    const bool perTrack = profile_.projectionMode == EventProjectionMode::kMarkersAndRegions &&
                          profile_.nativeLaneMode == NativeProjectionLaneMode::kLanePerTrack;
    ProjectionLaneAssignment assignment;
    std::set<int32_t> trackLaneNumbers;
    std::set<int32_t> artifactLanes;
    if (perTrack) {
      // This return and the next come before any marker or lane is written; so far only bindings
      // to lanes that are gone may have been dropped.
      if (discovery_.laneCount < 1) {
        result_.status = "Native markers require REAPER 7.71 or newer";
        return;
      }
      assignment = AssignProjectionLanes(model_, profile_, &discovery_, artifacts_);
      if (assignment.failed) {
        result_.status = "REAPER offered no usable ruler lane";
        return;
      }
      for (const TrackLane& lane : assignment.lanes) trackLaneNumbers.insert(lane.laneNumber);
      for (const EventNativeProjectionArtifact& artifact : artifacts_) {
        if (artifact.lane >= 0) artifactLanes.insert(artifact.lane);
      }
    }
    // Also includes lanes assigned just now that are not recorded yet, or do not exist yet. A
    // marker found on any other lane counts as lying on a lane of the user's.
    ourLanes_ = discovery_.ownedLanes;
    ourLanes_.insert(artifactLanes.begin(), artifactLanes.end());
    // Settled now but carried out at the end. With lanes 1, 2 and 3 owned and tracks using 1 and
    // 2, lane 3 is listed here and hidden only after its markers have moved.
    std::vector<int32_t> lanesToRetire;
    for (int32_t lane : ourLanes_) {
      if (!trackLaneNumbers.count(lane)) lanesToRetire.push_back(lane);
    }

    // The grants come first, since they decide which objects are stale. Deleting comes before the
    // bindings are cleaned, so that an event whose marker REAPER would not delete can keep its
    // binding to it.
    GrantGuids();
    DeleteStaleObjects();
    if (apply_) ReleaseDeletedMarkers();
    CleanEventBindings();
    WriteTrackLanes(assignment);
    if (assignment.ordinaryLane >= 0) MakeOrdinaryLaneDefault(assignment.ordinaryLane);
    // Used by `Place` to find a marker's original lane by GUID, since its index may have changed.
    // It reflects the lanes as discovered, without those created in this pass.
    for (const auto& [index, lane] : discovery_.lanes) {
      if (!lane.guid.empty()) laneIndexByGuid_.try_emplace(lane.guid, index);
    }
    for (std::size_t i = 0; i < artifacts_.size(); ++i) Place(artifacts_[i], artifactEvents_[i]);
    CreatePending();
    // Comes after all placing, when the markers have left these lanes and `failedLanes_` names
    // those that still hold one.
    RetireLanes(lanesToRetire);
    RecordStartOffset();
  }

  // The offset the markers now lie at, so that a later change of REAPER's project time offset is
  // not read back as the user's moves of every marker.
  void RecordStartOffset() {
    const bool projecting = profile_.projectionMode == EventProjectionMode::kMarkersAndRegions;
    const std::string value = projecting ? FormatProjectionStartOffset(startOffset_) : "";
    int count = 0;
    bool same = false;
    for (const ExternalBinding& binding : model_.bindings) {
      if (!IsBinding(binding, kProjectionStartOffsetBinding)) continue;
      if (count++ == 0) same = binding.value == value;
    }
    // At rest there is no binding when nothing is projected, and otherwise exactly one with the
    // current value. Two bindings are reduced to one even if both hold that value.
    if (value.empty() ? count == 0 : count == 1 && same) return;
    MarkChanged();
    if (!apply_) return;
    NoteModelChanged();
    std::erase_if(model_.bindings, [](const ExternalBinding& binding) {
      return IsBinding(binding, kProjectionStartOffsetBinding);
    });
    if (!value.empty()) {
      model_.bindings.push_back({kReaperBindingSystem, kProjectionStartOffsetBinding, value});
    }
  }

  // Every event is granted at most one marker GUID, and no GUID goes to two events.
  void GrantGuids() {
    // Works in three steps: gather each event's GUIDs as views, decide all grants, and only then
    // change bindings. Mixing the last two would leave views pointing at text already replaced.
    std::vector<ProjectionBindingClaim> claims;
    claims.reserve(model_.CountEvents());
    std::vector<std::string_view> claimedGuids;  // every claim's GUIDs, one after the other
    claimedGuids.reserve(model_.CountEvents());
    std::vector<std::size_t> guidCounts;
    guidCounts.reserve(model_.CountEvents());
    for (Timecode& timecode : model_.timecodes) {
      for (TimecodeTrack& track : timecode.tracks) {
        for (Event& event : track.events) {
          claims.push_back({&event, timecode.id, track.id, event.id, false, {}, {}});
          guidCounts.push_back(AppendProjectionGuidViews(event, claimedGuids));
        }
      }
    }
    // The list no longer grows, so the spans stay valid.
    for (std::size_t i = 0, first = 0; i < claims.size(); first += guidCounts[i++]) {
      // Cuts the common list into one stretch per claim. Counts of 2, 0 and 1 give the stretches
      // starting at 0, 2 and 2, the middle one empty.
      claims[i].guids =
          std::span<const std::string_view>(claimedGuids).subspan(first, guidCounts[i]);
    }
    // Claims stay in model order and artifacts find theirs by position; only a model with
    // repeated event ids needs them ordered and matched by id.
    std::unordered_set<std::string_view> eventIds;
    eventIds.reserve(claims.size());
    bool uniqueIds = true;
    for (const ProjectionBindingClaim& claim : claims) {
      if (!eventIds.insert(claim.eventId).second) {
        uniqueIds = false;
        break;
      }
    }
    if (uniqueIds) {
      for (const EventNativeProjectionArtifact& artifact : artifacts_) {
        claims[artifact.eventOrdinal].desired = true;
      }
    } else {
      std::unordered_set<std::string_view> desiredIds;
      for (const EventNativeProjectionArtifact& artifact : artifacts_) {
        desiredIds.insert(artifact.eventId);
      }
      // Where ids repeat, every event carrying a projected id counts as desired, and the sort
      // below decides which of them comes first.
      for (ProjectionBindingClaim& claim : claims) claim.desired = desiredIds.count(claim.eventId);
      std::stable_sort(claims.begin(), claims.end(), ClaimPrecedes);
    }

    // Every grant is decided before any binding changes, while the views are valid.
    std::unordered_map<std::string_view, int> claimsPerGuid;
    claimsPerGuid.reserve(claims.size());
    for (const ProjectionBindingClaim& claim : claims) {
      for (std::string_view guid : claim.guids) ++claimsPerGuid[guid];
    }
    // A GUID no other event claims is always granted, and a claim holding one takes its first
    // such; only claims holding nothing but shared GUIDs compete, in claim precedence.
    std::vector<ProjectionBindingClaim*> contested;
    for (ProjectionBindingClaim& claim : claims) {
      if (claim.guids.empty()) continue;
      // Example: A claims g2 and g1, B claims only g2. g1 is counted once and g2 twice, so A takes
      // g1 although g2 comes first, and B can still have g2. Handing out GUIDs in plain order
      // would have left B without a marker.
      auto own = std::find_if(claim.guids.begin(), claim.guids.end(),
                              [&](std::string_view guid) { return claimsPerGuid[guid] == 1; });
      if (own != claim.guids.end()) {
        claim.granted = *own;
      } else {
        contested.push_back(&claim);
      }
    }
    // With repeated ids the claims were sorted before, so the contested ones are already in order.
    if (uniqueIds) {
      std::stable_sort(contested.begin(), contested.end(),
                       [](const auto* a, const auto* b) { return ClaimPrecedes(*a, *b); });
    }
    std::unordered_set<std::string_view> granted;
    // Each claim takes the first of its GUIDs that is still free. If C and D claim only g3, the
    // one that precedes gets it and the other goes without, so a desired event gets a new marker
    // later. GUIDs granted above need no entry here, as no contested claim holds one.
    for (ProjectionBindingClaim* claim : contested) {
      for (std::string_view guid : claim->guids) {
        if (granted.insert(guid).second) {
          claim->granted = guid;
          break;
        }
      }
    }

    // An event left out of the projection loses its marker, so it keeps no binding to one:
    // once projected again, a binding to a marker gone would read as the user's deletion. A
    // marker REAPER still has keeps its binding until it is deleted, so that a failed delete
    // is tried again.
    for (ProjectionBindingClaim& claim : claims) {
      if (claim.desired || claim.granted.empty()) continue;
      if (byGuid_.count(claim.granted)) {
        leaving_.push_back({claim.event, claim.granted});
      } else {
        claim.granted.clear();
      }
    }

    // From here on the GUID views in the claims may dangle, so only the `granted` copies are used.
    // The id views still hold, because only bindings change.
    for (ProjectionBindingClaim& claim : claims) RepairMarkerBindings(*claim.event, claim.granted);

    artifactEvents_.reserve(artifacts_.size());
    if (uniqueIds) {
      for (EventNativeProjectionArtifact& artifact : artifacts_) {
        ProjectionBindingClaim& claim = claims[artifact.eventOrdinal];
        artifactEvents_.push_back(claim.event);
        artifact.boundGuid = std::move(claim.granted);
      }
    } else {
      std::unordered_map<std::string_view, ProjectionBindingClaim*> claimById;
      // Keeps the first claim for a repeated id, which after the sort is the one with the lowest
      // timecode and track ids.
      for (ProjectionBindingClaim& claim : claims) claimById.try_emplace(claim.eventId, &claim);
      for (EventNativeProjectionArtifact& artifact : artifacts_) {
        ProjectionBindingClaim* claim = claimById.at(artifact.eventId);
        artifactEvents_.push_back(claim->event);
        artifact.boundGuid = claim->granted;
      }
    }
    keptGuids_.reserve(artifacts_.size());
    for (EventNativeProjectionArtifact& artifact : artifacts_) {
      artifact.desired.guid = artifact.boundGuid;
      // The view leads into the artifact's own string, so neither the artifact list nor its bound
      // GUIDs may change before the stale objects have been deleted.
      if (!artifact.boundGuid.empty()) keptGuids_.insert(artifact.boundGuid);
    }
  }

  // Events with a place in the projection come first, then ids decide. The order does not depend
  // on positions in the model, so reordering tracks does not pass a shared marker to another
  // event.
  static bool ClaimPrecedes(const ProjectionBindingClaim& a, const ProjectionBindingClaim& b) {
    if (a.desired != b.desired) return a.desired;
    if (a.timecodeId != b.timecodeId) return a.timecodeId < b.timecodeId;
    if (a.trackId != b.trackId) return a.trackId < b.trackId;
    return a.eventId < b.eventId;
  }

  // Leaves the event with exactly one marker binding, the granted one, or with none if nothing was
  // granted. In a preview it only reports that a repair is due.
  void RepairMarkerBindings(Event& event, const std::string& granted) {
    std::string first;
    int count = 0;
    for (const ExternalBinding& binding : event.bindings) {
      if (!IsBinding(binding, kProjectionMarkerGuidBinding)) continue;
      if (count++ == 0) first = binding.value;
    }
    const bool right = granted.empty() ? count == 0 : count == 1 && first == granted;
    // The origin lane belongs to the marker bound first. With m1 and m2 bound, granting m1 keeps
    // the origin and drops m2; granting m2 drops the origin too, since it describes where m1 came
    // from.
    const bool originStale = FirstBinding(event, kProjectionOriginLaneGuidBinding) != nullptr &&
                             !(!granted.empty() && first == granted);
    if (!right || originStale) MarkChanged();
    if (!apply_) return;
    if (!right || originStale) NoteModelChanged();
    if (!right) {
      if (!granted.empty()) {
        SetEventExternalBinding(event, kReaperBindingSystem, kProjectionMarkerGuidBinding, granted);
      } else {
        RemoveEventExternalBindings(
            event, kReaperBindingSystem,
            {kProjectionMarkerGuidBinding, kProjectionOriginLaneGuidBinding});
      }
    }
    if (originStale) SetBindingValue(event.bindings, kProjectionOriginLaneGuidBinding, {});
  }

  void DeleteStaleObjects() {
    // Stale means known as the projection's, kept by no event and still present in REAPER. Objects
    // outside `projectionGuids_` are not looked at, so the user's own markers stay.
    std::vector<const NativeMarkerRegionProperties*> stale;
    for (std::string_view guid : projectionGuids_) {
      if (keptGuids_.count(guid)) continue;
      auto object = byGuid_.find(guid);
      if (object != byGuid_.end()) stale.push_back(object->second);
    }
    // In GUID order, whatever order the set keeps.
    std::sort(stale.begin(), stale.end(),
              [](const auto* a, const auto* b) { return a->guid < b->guid; });
    for (const NativeMarkerRegionProperties* object : stale) {
      MarkChanged();
      if (!apply_) continue;
      DeleteObject(*object, "Native event projection delete failed");
    }
  }

  // The bindings of events left out of the projection to the markers just deleted.
  void ReleaseDeletedMarkers() {
    const std::unordered_set<std::string_view> deleted(result_.deletedGuids.begin(),
                                                       result_.deletedGuids.end());
    for (const LeavingMarker& leaving : leaving_) {
      if (!deleted.count(leaving.guid)) {
        // `CleanEventBindings` reads this set, so it has to be filled before the bindings are
        // cleaned.
        undeleted_.insert(leaving.event);
        continue;
      }
      NoteModelChanged();
      RemoveEventExternalBindings(*leaving.event, kReaperBindingSystem,
                                  {kProjectionMarkerGuidBinding, kProjectionOriginLaneGuidBinding});
    }
  }

  bool WriteLane(const RulerLaneProperties& lane) {
    // Set before the write, so that even a refused one keeps the reading from being reused.
    laneWritten_ = true;
    return SetRulerLaneProperties(lane);
  }

  bool DeleteObject(const NativeMarkerRegionProperties& object, const char* failure) {
    if (DeleteNativeMarkerRegionByGuid(object.guid)) {
      result_.deletedGuids.push_back(object.guid);
      return true;
    }
    // The object is still on this lane, so the lane must not be hidden as unused at the end of the
    // pass.
    failedLanes_.insert(object.laneNumber);
    SetFirstStatus(result_, failure);
    return false;
  }

  void CleanEventBindings() {
    const bool projecting = profile_.projectionMode == EventProjectionMode::kMarkersAndRegions;
    const ExternalBindingTypeSet& types = ProjectionBindingTypes();
    // An event without a marker keeps no lane its marker came from either: the next pass would
    // drop that binding, and never reach rest.
    static const ExternalBindingTypeSet kEveryType = [] {
      ExternalBindingTypeSet every = ProjectionBindingTypes();
      every.insert(kProjectionOriginLaneGuidBinding);
      return every;
    }();
    for (Timecode& timecode : model_.timecodes) {
      for (TimecodeTrack& track : timecode.tracks) {
        for (Event& event : track.events) {
          // Disabled events and profiles that project nothing lose the origin lane as well. An
          // event still projected keeps its marker GUID and loses only the other projection
          // binding types.
          const bool all = !projecting || event.state == EntityState::kDisabled;
          const ExternalBindingTypeSet& removed = all ? kEveryType : types;
          // A marker REAPER would not delete stays bound, so that the next pass deletes it:
          // unbound, it would pass for the user's own.
          const bool keepMarker = !all || undeleted_.count(&event) > 0;
          // Uses the same conditions as the removal below, so that an event with nothing to remove
          // raises no change flag.
          const bool wouldRemove = std::any_of(
              event.bindings.begin(), event.bindings.end(), [&](const ExternalBinding& binding) {
                return binding.system == kReaperBindingSystem && removed.count(binding.type) &&
                       (!keepMarker || binding.type != kProjectionMarkerGuidBinding);
              });
          if (!wouldRemove) continue;
          MarkChanged();
          if (!apply_) continue;
          NoteModelChanged();
          if (!keepMarker) {
            RemoveEventExternalBindings(event, kReaperBindingSystem, kEveryType);
          } else {
            RemoveEventExternalBindingsExcept(event, kReaperBindingSystem, removed,
                                              kProjectionMarkerGuidBinding);
          }
        }
      }
    }
  }

  // Asks the model as it is now, not the set collected at the start, because lanes are recorded
  // and forgotten during the pass.
  bool IsRecordedLane(const std::string& guid) const {
    for (const ExternalBinding& binding : model_.bindings) {
      if (IsBinding(binding, kProjectionLaneGuidBinding) && binding.value == guid) return true;
    }
    return false;
  }

  void RecordLane(const std::string& guid) {
    if (guid.empty() || IsRecordedLane(guid)) return;
    MarkChanged();
    if (apply_ && RecordOwnedLaneGuid(model_, guid)) NoteModelChanged();
  }

  void WriteTrackLanes(const ProjectionLaneAssignment& assignment) {
    for (const TrackLane& lane : assignment.lanes) {
      const RulerLaneProperties desired = BuildDesiredRulerLaneProperties(lane);
      auto discovered = discovery_.lanes.find(lane.laneNumber);
      std::string guid;
      // A lane that already matches is not written, so a pass at rest leaves `laneWritten_` unset.
      // Its GUID is still taken, since the lane may not be recorded yet.
      if (discovered != discovery_.lanes.end() &&
          RulerLanePropertiesMatch(discovered->second, desired)) {
        guid = discovered->second.guid;
      } else {
        MarkChanged();
        if (apply_) {
          if (!WriteLane(desired)) {
            SetFirstStatus(result_, LaneFailure("Track lane update", desired, GetRulerLaneCount()));
            // A lane REAPER refused is not recorded, as ownership would let later passes rename or
            // hide it.
            continue;
          }
          if (discovered != discovery_.lanes.end()) guid = discovered->second.guid;
        }
      }
      // A lane created by the write was not among the discovered ones, so its GUID can only be
      // learned by reading it now.
      if (apply_ && guid.empty()) {
        RulerLaneProperties reread;
        if (GetRulerLaneProperties(lane.laneNumber, reread)) guid = reread.guid;
      }
      RecordLane(guid);
    }
  }

  void MakeOrdinaryLaneDefault(int32_t lane) {
    RulerLaneProperties properties;
    if (!GetRulerLaneProperties(lane, properties)) {
      SetFirstStatus(result_, "REAPER did not report the ordinary ruler lane");
      return;
    }
    if (properties.defaultValue == kDefaultLaneForMarkersAndRegions) return;
    MarkChanged();
    if (!apply_) return;
    // Only this field differs from the record just read, so the lane's name, colour and other
    // settings are written back as they were.
    properties.defaultValue = kDefaultLaneForMarkersAndRegions;
    RulerLaneProperties readBack;
    // Read back because an accepted write alone does not prove that the lane took the role.
    // Without it, new markers of the user's could land elsewhere.
    if (!WriteLane(properties) || !GetRulerLaneProperties(lane, readBack) ||
        readBack.defaultValue != kDefaultLaneForMarkersAndRegions) {
      SetFirstStatus(result_,
                     LaneFailure("catch-all default assignment", properties, GetRulerLaneCount()));
    }
  }

  // The lane shared-lane mode moves the projection's markers to, decided once per pass. Beside
  // the user's markers it is a lane of the projection's own: one it already has, the shared
  // lane of an earlier pass first, so that switching modes back and forth adds no lanes.
  int32_t SharedLane() {
    // Lane 0 is stored as the answer before anything is examined, so each early return below
    // leaves a decision that later calls reuse.
    if (sharedLane_) return *sharedLane_;
    sharedLane_ = 0;
    if (discovery_.laneCount < 1 || observed_.empty()) return *sharedLane_;
    const bool userMarkers = std::any_of(observed_.begin(), observed_.end(), [&](const auto& o) {
      return o.guid.empty() || !projectionGuids_.count(o.guid);
    });
    // With no marker of the user's to keep apart, lane 0 serves and no lane has to be made or
    // reused.
    if (!userMarkers) return *sharedLane_;
    RulerLaneProperties lane;
    lane.index = discovery_.laneCount;
    lane.hidden = false;
    lane.locked = false;
    lane.defaultValue = 0;
    const RulerLaneProperties* reused = nullptr;
    // An exact match wins over any other owned lane. If lane 2 is hidden as unused and lane 4 is
    // visible and already has the wanted properties, 2 is noted as a candidate but 4 is returned,
    // without a write.
    for (int32_t owned : discovery_.ownedLanes) {
      auto found = discovery_.lanes.find(owned);
      if (owned == 0 || found == discovery_.lanes.end()) continue;
      lane.index = owned;
      if (RulerLanePropertiesMatch(found->second, lane)) {
        sharedLane_ = owned;
        RecordLane(found->second.guid);
        return *sharedLane_;
      }
      // A user's marker on the shared lane keeps it; no other lane of theirs becomes one.
      if (!reused && !discovery_.foreignLanes.count(owned)) reused = &found->second;
    }
    // Without a reusable lane, the index one past the last asks REAPER for a new one: with four
    // lanes, numbered 0 to 3, that is 4.
    lane.index = reused ? reused->index : discovery_.laneCount;
    sharedLane_ = lane.index;
    MarkChanged();
    if (!apply_) return *sharedLane_;
    RulerLaneProperties written;
    if (!WriteLane(lane) || !GetRulerLaneProperties(lane.index, written)) {
      // If the lane cannot be written or read back, the markers fall back to lane 0 instead of a
      // lane that may not exist.
      sharedLane_ = 0;
      return *sharedLane_;
    }
    RecordLane(written.guid);
    return *sharedLane_;
  }

  // Handles one artifact in one of three ways: an object of the wrong kind is deleted and
  // replaced, a missing one is queued for creation, and an existing one is compared and rewritten
  // only if it differs.
  void Place(EventNativeProjectionArtifact& artifact, Event* event) {
    const NativeMarkerRegionProperties* object = nullptr;
    if (auto found = byGuid_.find(artifact.boundGuid);
        !artifact.boundGuid.empty() && found != byGuid_.end()) {
      object = found->second;
    }
    if (object && object->kind != artifact.desired.kind) {
      MarkChanged();
      // Bound to a new marker, the object left behind would pass for the user's own; it stays
      // the event's until a later pass deletes it.
      if (apply_ && !DeleteObject(*object, "Native event projection type repair failed")) return;
      object = nullptr;
    }
    // Reached for an event without a grant, for one whose marker is gone, and after a replaced
    // object. The new marker is bound only once it has been created.
    if (!object) {
      MarkChanged();
      if (!apply_) return;
      if (!event) {
        result_.status = "Native event projection Event binding is unavailable";
        return;
      }
      pending_.push_back({event, artifact.desired});
      return;
    }

    NativeMarkerRegionProperties& desired = artifact.desired;
    desired.guid = object->guid;
    const int32_t lane = object->laneNumber;
    if (profile_.nativeLaneMode == NativeProjectionLaneMode::kSharedLane) {
      // In shared-lane mode a marker on one of the user's lanes stays there, since the user may
      // have put it there.
      if (!ourLanes_.count(lane)) {
        desired.laneNumber = lane;
      } else {
        const ExternalBinding* origin =
            event ? FirstBinding(*event, kProjectionOriginLaneGuidBinding) : nullptr;
        auto originLane = origin && !origin->value.empty() ? laneIndexByGuid_.find(origin->value)
                                                           : laneIndexByGuid_.end();
        // Example: a marker that came from lane 0 lies on track lane 2. Back in shared-lane mode
        // it goes to whatever index lane 0's GUID has now; if that lane is gone or was not noted,
        // it goes to the shared lane.
        desired.laneNumber =
            originLane != laneIndexByGuid_.end() ? originLane->second : SharedLane();
      }
    } else if (apply_ && !ourLanes_.count(lane) && event) {
      // The user's lane the marker was found on, so that the shared-lane mode can return it.
      auto discovered = discovery_.lanes.find(lane);
      const ExternalBinding* origin = FirstBinding(*event, kProjectionOriginLaneGuidBinding);
      // An origin already noted is kept, so the marker returns to the first lane it was taken
      // from. A lane without a GUID is not noted, as it could not be found again.
      if (discovered != discovery_.lanes.end() && !discovered->second.guid.empty() &&
          !(origin && !origin->value.empty()) &&
          SetBindingValue(event->bindings, kProjectionOriginLaneGuidBinding,
                          discovered->second.guid)) {
        MarkChanged();
        NoteModelChanged();
      }
    }
    if (IsUpToDate(*object, desired)) return;
    MarkChanged();
    // The reading leaves out the selection, which the write keeps as REAPER has it.
    if (apply_) {
      desired.uiSelected = IsNativeMarkerRegionSelected(object->guid);
      // Noted so that the object is read again for the kept reading instead of being copied from
      // the old one. The view leads into `observed_`, which outlives the set's use.
      written_.insert(object->guid);
    }
    if (apply_ && !SetNativeMarkerRegionProperties(desired)) {
      // The lane the marker was found on, which after a refused update still holds it and so must
      // not be retired.
      failedLanes_.insert(lane);
      SetFirstStatus(result_, "Native event projection update failed");
    }
  }

  void CreatePending() {
    if (!apply_ || pending_.empty()) return;
    std::vector<NativeMarkerRegionProperties> requests;
    requests.reserve(pending_.size());
    for (const PendingCreation& creation : pending_) requests.push_back(creation.desired);
    // Every GUID REAPER reported in this pass's complete reading.
    NativeMarkerRegionGuidSet reported;
    for (const NativeMarkerRegionProperties& object : observed_) {
      if (!object.guid.empty()) reported.insert(object.guid);
    }
    std::vector<NativeMarkerRegionProperties> created;
    // Results are matched to requests by position, so a count that differs leaves no way to tell
    // which marker belongs to which event, and nothing is bound.
    if (!CreateNativeMarkerRegions(requests, reported, created) ||
        created.size() != requests.size()) {
      SetFirstStatus(result_, "Native event projection bulk create failed");
      return;
    }
    for (std::size_t i = 0; i < created.size(); ++i) {
      const std::string& guid = created[i].guid;
      if (guid.empty()) {
        SetFirstStatus(result_, "Native event projection created marker has no GUID");
        continue;
      }
      result_.createdGuids.push_back(guid);
      // Binding the GUID is what lets the next pass recognise the marker as this event's; unbound,
      // it would count as the user's and the event would get another. The event pointer is set,
      // since `Place` queues nothing without one.
      if (SetEventExternalBinding(*pending_[i].event, kReaperBindingSystem,
                                  kProjectionMarkerGuidBinding, guid)
              .changed) {
        MarkChanged();
        NoteModelChanged();
      }
    }
  }

  void RetireLanes(const std::vector<int32_t>& lanesToRetire) {
    for (int32_t lane : lanesToRetire) {
      // The lane that shared-lane mode chose in this pass is in use, although no track asks for
      // it. Before `SharedLane` has been called the optional is empty and matches no lane.
      if (lane > 0 && sharedLane_ == lane) continue;
      auto discovered = discovery_.lanes.find(lane);
      // A lane assigned in this pass but unknown at its start has nothing to retire.
      if (discovered == discovery_.lanes.end()) continue;
      const RulerLaneProperties& current = discovered->second;
      const bool recorded = !current.guid.empty() && IsRecordedLane(current.guid);
      // Lanes holding an object of the user's are handed back: the GUID is forgotten and the lane
      // is neither renamed nor hidden. Lane 0 is handed back too, whoever's markers it holds, and
      // is first made visible and unlocked.
      if (discovery_.foreignLanes.count(lane) || lane == 0) {
        if (recorded) MarkChanged();
        if (lane != 0) {
          if (apply_) ForgetOwnedLaneGuid(model_, current.guid);
          NoteModelChanged();
          continue;
        }
        RulerLaneProperties ordinary;
        ordinary.index = 0;
        ordinary.hidden = false;
        ordinary.locked = false;
        // Left out of the comparison, like the timebase, so that a default role the lane already
        // has is no reason to write it.
        ordinary.defaultValue = -1;
        ordinary.timebase = -1;
        if (!RulerLanePropertiesMatch(current, ordinary)) {
          MarkChanged();
          if (apply_ && !WriteLane(ordinary)) {
            SetFirstStatus(result_, LaneFailure("release of the ordinary lane", ordinary,
                                                GetRulerLaneCount()));
          }
        }
        if (apply_) ForgetOwnedLaneGuid(model_, current.guid);
        NoteModelChanged();
        continue;
      }
      // Hiding this lane would hide a marker that REAPER would not delete or move. The lane stays
      // owned, and a later pass can retire it.
      if (failedLanes_.count(lane)) continue;
      RulerLaneProperties unused;
      unused.index = lane;
      // The name alone would keep the lane from being taken as free, which requires an empty one.
      // It is found again through its recorded GUID, which makes it an owned lane.
      unused.name = kUnusedLaneName;
      unused.color = 0;
      unused.hidden = true;
      unused.locked = false;
      unused.defaultValue = 0;
      unused.timebase = -1;
      if (!RulerLanePropertiesMatch(current, unused)) {
        MarkChanged();
        if (apply_ && !WriteLane(unused)) {
          SetFirstStatus(result_, LaneFailure("retirement", unused, GetRulerLaneCount()));
        }
      }
      RecordLane(current.guid);  // a retired lane stays owned and is reused later
    }
  }

  ShowProject& model_;
  const NativeMarkerRegionGuidSet& extraProjectionGuids_;
  const NativeMarkerRegionGuidSet& extraLaneGuids_;
  const bool apply_;
  bool modelChanged_ = false;
  EventNativeProjectionResult result_;
  DisplayProfile profile_;
  double startOffset_ = 0;
  std::string projectionGuidText_;
  std::unordered_set<std::string_view> projectionGuids_;  // views into the text above
  // The complete reading from the start of the pass. `byGuid_`, `written_` and the discovery all
  // point into it, so it must not be changed after they are built.
  std::vector<NativeMarkerRegionProperties> observed_;
  std::unordered_set<std::string_view> written_;  // views into `observed_`
  bool laneWritten_ = false;
  std::unordered_map<std::string_view, const NativeMarkerRegionProperties*> byGuid_;
  ProjectionLaneDiscovery discovery_;
  std::vector<EventNativeProjectionArtifact> artifacts_;
  // Fixed before anything is written and read by `Place` to tell the projection's lanes from the
  // user's.
  std::set<int32_t> ourLanes_;
  std::vector<Event*> artifactEvents_;              // the event of each artifact
  std::unordered_set<std::string_view> keptGuids_;  // views into the artifacts' bound GUIDs
  // Lanes that still hold an object after a refused delete or update; `RetireLanes` leaves them
  // alone.
  std::set<int32_t> failedLanes_;
  std::map<std::string, int32_t, std::less<>> laneIndexByGuid_;
  // Empty until the first marker needs it; a value of 0 is a decision too, not the lack of one.
  std::optional<int32_t> sharedLane_;
  std::vector<PendingCreation> pending_;
  std::vector<LeavingMarker> leaving_;
  std::unordered_set<const Event*> undeleted_;  // left out, but their marker is still there
};

EventNativeProjectionResult ReconcileEventNativeProjectionInternal(
    ShowProject& model, const NativeMarkerRegionGuidSet& extraProjectionGuids,
    const NativeMarkerRegionGuidSet& extraLaneGuids, bool apply, bool* modelChanged = nullptr) {
  ProjectionPass pass(model, extraProjectionGuids, extraLaneGuids, apply);
  EventNativeProjectionResult result = pass.Run();
  // Read after the run, since the flag is raised along the way, from the profile lookup to the
  // recording of the start offset.
  if (modelChanged) *modelChanged = pass.ModelChanged();
  return result;
}

}  // namespace

EventNativeProjectionResult ReconcileEventNativeProjection(
    ShowProject& model, const NativeMarkerRegionGuidSet& extraProjectionGuids,
    const NativeMarkerRegionGuidSet& extraLaneGuids) {
  return ReconcileEventNativeProjectionInternal(model, extraProjectionGuids, extraLaneGuids, true);
}

// Also tells the caller whether the model was changed, as the result's own flag may stand for
// changes in REAPER alone.
EventNativeProjectionResult ReconcileEventNativeProjection(
    ShowProject& model, const NativeMarkerRegionGuidSet& extraProjectionGuids,
    const NativeMarkerRegionGuidSet& extraLaneGuids, bool& modelChanged) {
  return ReconcileEventNativeProjectionInternal(model, extraProjectionGuids, extraLaneGuids, true,
                                                &modelChanged);
}

// Takes a model that is not const because the profile lookup may complete its default records,
// even though no binding is edited.
EventNativeProjectionResult PreviewEventNativeProjection(
    ShowProject& model, const NativeMarkerRegionGuidSet& extraProjectionGuids,
    const NativeMarkerRegionGuidSet& extraLaneGuids) {
  return ReconcileEventNativeProjectionInternal(model, extraProjectionGuids, extraLaneGuids, false);
}

}  // namespace vlt3::reaper
