/*
 * Keeps the selected timecode, track, sequence, cue and events in step with one another. Choosing
 * a track goes through ApplyTrackSelectionContract, which picks one of its events and hands it to
 * the event cascade. The cascade derives tracks, timecode, sequences and cues from the selected
 * events, so the event selection must be written before it runs. ActiveCueResolver tells which cue
 * is in force at a position; it holds pointers into the model and is built afresh for each
 * operation. Timecodes remember their last track and sequences their last cue, and
 * SanitizeRuntimeState drops selected ids that no longer resolve.
 */
#include "model/active_entities.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "model/cached_event_index.h"
#include "model/cue_timeline.h"
#include "model/event_targets.h"
#include "model/model_lookups.h"
#include "model/validation_policies.h"
#include "model/visible_events.h"

namespace vlt3 {

namespace {

constexpr SelectionEntityKind kTimecodeKind = SelectionEntityKind::kTimecode;
constexpr SelectionEntityKind kTrackKind = SelectionEntityKind::kTrack;
constexpr SelectionEntityKind kRegionKind = SelectionEntityKind::kRegion;
constexpr SelectionEntityKind kNativeKind = SelectionEntityKind::kNativeMarkerRegion;
constexpr SelectionEntityKind kSequenceKind = SelectionEntityKind::kSequence;
constexpr SelectionEntityKind kCueKind = SelectionEntityKind::kCue;
constexpr SelectionEntityKind kEventKind = SelectionEntityKind::kEvent;

// How ApplyTrackSelectionContract picks the track's event. The second rule falls back to the first
// when nothing lies at or before the given time.
enum class TrackEventRule { kEarliestEnabled = 0, kLatestEnabledAtOrBefore = 1 };

// Answers active-cue queries for many tracks and positions with one timeline per sequence and
// one sorted list per track, both built on the first query that needs them. The timelines read
// the events' positions and chain facts from `events` when given, which must match the model.
class ActiveCueResolver {
 public:
  // Gives each sequence the ordinal of its first cue: sequences of 3, 0 and 2 cues get the bases
  // 0, 3 and 3, and the count is 5. The project is held by reference and must keep its tracks and
  // cues in place while the resolver lives.
  explicit ActiveCueResolver(const ShowProject& project, const CachedEventIndex* events = nullptr)
      : project_(project), events_(events) {
    cueOrdinalBase_.reserve(project.sequences.size());
    for (const Sequence& sequence : project.sequences) {
      cueOrdinalBase_.push_back(cueCount_);
      cueCount_ += static_cast<std::uint32_t>(sequence.cues.size());
    }
  }

  // Cue ordinals run from 0 to below this, one per cue of the model.
  std::uint32_t CueCount() const { return cueCount_; }

  // The ids of the `activeCount` cues marked active by ordinal, each sequence's in ascending
  // order from the id index its timeline built: a set is made from these by merging a few sorted
  // runs. Empty when a marked cue is missing from those indexes (a later cue repeating an id).
  std::vector<std::string_view> ListCueIdsInRuns(const std::vector<bool>& isCueActive,
                                                 std::size_t activeCount) const {
    std::vector<std::string_view> ids;
    ids.reserve(activeCount);
    // The list reaches as far as the highest sequence resolved so far, and sequences skipped on
    // the way hold empty indexes, so neither case needs a test.
    for (std::size_t s = 0; s < cuesById_.size(); ++s) {
      const Cue* first = project_.sequences[s].cues.data();
      for (const auto& [id, cue] : cuesById_[s]) {
        // The pointer difference is the cue's index in its sequence; the base turns it into the
        // model-wide ordinal used for the flags.
        if (isCueActive[cueOrdinalBase_[s] + static_cast<std::uint32_t>(cue - first)]) {
          ids.push_back(id.id);
        }
      }
    }
    // A partial list would silently lose active cues, so the caller gets an empty one and lists
    // the ids from its own cue pointers instead.
    if (ids.size() != activeCount) {
      ids.clear();
    }
    return ids;
  }

  std::string Resolve(const TimecodeTrack& track, double relativeSeconds) {
    const Cue* cue = ResolveCue(track, relativeSeconds);
    return cue != nullptr ? cue->id : std::string();
  }

  // Null when no cue is active there.
  const Cue* ResolveCue(const TimecodeTrack& track, double relativeSeconds) {
    const TrackCue* active = ResolveTrackCue(track, relativeSeconds);
    return active != nullptr ? active->cue : nullptr;
  }

  // The active cue with its ordinal among the model's cues; null when no cue is active there.
  struct TrackCue {
    double positionSeconds = 0.0;
    const Cue* cue = nullptr;
    std::uint32_t cueOrdinal = 0;
  };
  const TrackCue* ResolveTrackCue(const TimecodeTrack& track, double relativeSeconds) {
    // Queries mostly repeat the previous track.
    if (&track != lastTrack_) {
      lastTrack_ = &track;
      // Values of an unordered_map keep their address when it grows, so this pointer stays good
      // while lists for other tracks are added.
      lastCues_ = &TrackCues(track);
      // The hint is an index into the previous track's list and means nothing in this one.
      lastAfter_ = 0;
    }
    const std::vector<TrackCue>& cues = *lastCues_;
    // The tolerance lets an event count as reached when the query falls just short of its
    // position, as a time computed by subtracting an offset may.
    const auto after = CuesAfter(cues, relativeSeconds + kModelEpsilon);
    lastAfter_ = static_cast<std::size_t>(after - cues.begin());
    if (after == cues.begin()) {
      return nullptr;
    }
    // Of several events at the greatest position, the first in track order.
    const auto last = std::prev(after);
    // The usual case, with one event at the greatest position, needs no search.
    if (last == cues.begin() || std::prev(last)->positionSeconds < last->positionSeconds) {
      return &*last;
    }
    // With positions 1, 4, 4, 4 and a query at 5, `last` is index 3 and the search goes back to
    // index 1, the first of the three at 4.
    const auto first = std::lower_bound(
        cues.begin(), last, last->positionSeconds,
        [](const TrackCue& item, double time) { return item.positionSeconds < time; });
    return &*first;
  }

 private:
  // The first cue after the time. Queries mostly come in time order along a track, so the
  // previous answer and the few after it are tried before a search: a selection that leaves out
  // some of a track's events skips a cue or two.
  std::vector<TrackCue>::const_iterator CuesAfter(const std::vector<TrackCue>& cues,
                                                  double limit) const {
    constexpr std::size_t kGuessesAhead = 4;
    const auto isAfter = [&](std::size_t index) {
      // The end of the list counts as after the limit, so a query beyond the last cue is answered
      // by the guesses as well.
      return index == cues.size() || limit < cues[index].positionSeconds;
    };
    for (std::size_t guess = lastAfter_;
         guess <= lastAfter_ + kGuessesAhead && guess <= cues.size(); ++guess) {
      // A guess is right when its item lies after the limit and the one before does not, which is
      // the place upper_bound would give. For positions 1, 2, 3 and limit 2.5 that is index 2.
      if (isAfter(guess) && (guess == 0 || !isAfter(guess - 1))) {
        return cues.begin() + static_cast<std::ptrdiff_t>(guess);
      }
    }
    // Reached when the query jumps backwards or far ahead. Like the guesses, it needs the list
    // sorted by position.
    return std::upper_bound(cues.begin(), cues.end(), limit, [](double time, const TrackCue& item) {
      return time < item.positionSeconds;
    });
  }

  const std::vector<TrackCue>& TrackCues(const TimecodeTrack& track) {
    const Sequence* sequence =
        track.sequenceId.empty() ? nullptr : FindSequence(project_, track.sequenceId);
    // The insert succeeds once per sequence. That one pass fills the lists of all tracks bound to
    // the sequence, so asking about a sibling track later builds nothing.
    if (sequence != nullptr && resolvedSequences_.insert(sequence).second) {
      ResolveSequence(*sequence);
    }
    // A track on no known sequence gets an empty list here.
    return tracks_[&track];
  }

  // The cue each event of every track bound to the sequence fires, listed per track by position
  // (ties in track order) for the events at a number with a cue that has an id. Timeline items
  // name events by model-order ordinal, which maps to a track without hashing every event.
  void ResolveSequence(const Sequence& sequence) {
    struct BoundTrack {
      std::uint32_t firstOrdinal;
      std::uint32_t endOrdinal;
      std::vector<TrackCue>* cues;
    };
    std::vector<BoundTrack> bound;
    std::uint32_t ordinal = 0;
    // Events of unbound tracks are counted too, because the ordinals run over the whole model.
    // With tracks of 4, 2 and 5 events, the first and third bound, the ranges are 0 to 3 and 6 to
    // 10.
    for (const Timecode& timecode : project_.timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        const auto count = static_cast<std::uint32_t>(track.events.size());
        if (track.sequenceId == sequence.id) {
          // The reference stays valid while the loop adds further tracks to the map, so its
          // address can be kept in `bound`.
          std::vector<TrackCue>& cues = tracks_[&track];
          cues.clear();
          cues.reserve(count);
          bound.push_back({ordinal, ordinal + count, &cues});
        }
        ordinal += count;
      }
    }
    // The bound tracks already have their empty lists at this point, so queries on them find no
    // cue.
    if (sequence.id.empty() || sequence.cues.empty()) {
      return;
    }
    // Works by address, so `sequence` must be the element inside the project and not a copy of it.
    const auto sequenceIndex = static_cast<std::size_t>(&sequence - project_.sequences.data());
    const std::uint32_t ordinalBase = cueOrdinalBase_[sequenceIndex];
    SequenceEventTimeline timeline = events_ != nullptr
                                         ? BuildSequenceEventTimeline(project_, sequence, *events_)
                                         : BuildSequenceEventTimeline(project_, sequence);
    // Items mostly follow the previous one's track.
    const BoundTrack* last = bound.data();
    WalkSequenceEventTimeline(timeline, [&](const SequenceEventTimelineItem& item, const Cue* cue) {
      // A NaN position would break the ordering that the sort and the binary searches rely on.
      // Events left out here let an earlier cue on the track stay active.
      if (cue == nullptr || cue->id.empty() || std::isnan(item.positionSeconds)) {
        return true;
      }
      // The track is the last one starting at or before the ordinal: with starts 0 and 6, ordinal
      // 7 belongs to the second. An empty track shares its start with the next one, and taking the
      // last of equal starts passes over it.
      if (item.ordinal < last->firstOrdinal || item.ordinal >= last->endOrdinal) {
        last = &*std::prev(std::upper_bound(bound.begin(), bound.end(), item.ordinal,
                                            [](std::uint32_t value, const BoundTrack& entry) {
                                              return value < entry.firstOrdinal;
                                            }));
      }
      const auto cueOrdinal = ordinalBase + static_cast<std::uint32_t>(cue - sequence.cues.data());
      last->cues->push_back({item.positionSeconds, cue, cueOrdinal});
      return true;
    });
    if (cuesById_.size() <= sequenceIndex) {
      cuesById_.resize(sequenceIndex + 1);
    }
    // The index is moved out after the walk, which still reads the timeline. ListCueIdsInRuns uses
    // it later.
    cuesById_[sequenceIndex] = std::move(timeline.cuesById);
    // The walk lists a track's events in project time with ties in model order, so a track's
    // list is mostly in order already; where the tolerance of the project time reordered close
    // positions, a stable sort restores track order among equal ones.
    const auto earlier = [](const TrackCue& a, const TrackCue& b) {
      return a.positionSeconds < b.positionSeconds;
    };
    for (const BoundTrack& entry : bound) {
      // The linear check spares lists already in order the cost of a stable sort.
      if (!std::is_sorted(entry.cues->begin(), entry.cues->end(), earlier)) {
        std::stable_sort(entry.cues->begin(), entry.cues->end(), earlier);
      }
    }
  }

  // The resolver reads the project and does not change it.
  const ShowProject& project_;
  const CachedEventIndex* events_;
  std::vector<std::uint32_t> cueOrdinalBase_;  // per sequence of the model, by index
  std::uint32_t cueCount_ = 0;
  // The three fields below belong together: whenever the track changes, ResolveTrackCue replaces
  // the list and resets the place in it.
  const TimecodeTrack* lastTrack_ = nullptr;
  const std::vector<TrackCue>* lastCues_ = nullptr;
  std::size_t lastAfter_ = 0;  // the previous answer's place in `lastCues_`
  // Sequences whose bound tracks already have their lists in `tracks_`.
  std::unordered_set<const Sequence*> resolvedSequences_;
  // Per sequence of the model, by index: the id index of each resolved sequence's timeline.
  std::vector<std::vector<std::pair<PrefixedId, const Cue*>>> cuesById_;
  // Keyed by address, so two tracks with the same id would still have separate lists.
  std::unordered_map<const TimecodeTrack*, std::vector<TrackCue>> tracks_;
};

// The strict comparison lets the first in track order win among equal positions. Null when the
// track has no events or they are all disabled.
const Event* FindEarliestEnabledEvent(const TimecodeTrack& track) {
  const Event* earliest = nullptr;
  for (const Event& event : track.events) {
    if (event.state != EntityState::kDisabled &&
        (earliest == nullptr || event.positionSeconds < earliest->positionSeconds)) {
      earliest = &event;
    }
  }
  return earliest;
}

// Searches this timecode alone, so a remembered id whose track was deleted or now sits in another
// timecode gives null.
TimecodeTrack* FindTrackIn(Timecode& timecode, std::string_view trackId) {
  if (trackId.empty()) {
    return nullptr;
  }
  for (TimecodeTrack& track : timecode.tracks) {
    if (track.id == trackId) {
      return &track;
    }
  }
  return nullptr;
}

// An empty id finds nothing.
const Cue* FindCueIn(const Sequence& sequence, std::string_view cueId) {
  return cueId.empty() ? nullptr : FindCueInSequence(sequence, cueId);
}

// A cue that is not in the sequence wipes the memory instead of leaving an id that cannot be found
// there.
void RememberCueForSequence(Sequence& sequence, const std::string& cueId) {
  sequence.rememberedCueId = FindCueIn(sequence, cueId) != nullptr ? cueId : std::string();
}

// Expects the track to be selected already and brings timecode, sequence, event and cue into line
// with it. `absoluteSeconds` matters for kLatestEnabledAtOrBefore alone.
void ApplyTrackSelectionContract(ShowProject& project, SelectionModel& selection,
                                 TimecodeTrack& track, TrackEventRule rule,
                                 double absoluteSeconds) {
  double offset = 0.0;
  if (Timecode* timecode = FindTimecodeForTrack(project, track.id)) {
    selection.SetSingle(kTimecodeKind, timecode->id);
    timecode->rememberedTrackId = track.id;
    offset = timecode->offsetSeconds;
  }
  if (!track.sequenceId.empty()) {
    selection.SetSingle(kSequenceKind, track.sequenceId);
  } else {
    selection.Clear(kSequenceKind);
    // Cues belong to sequences, so a track without a sequence leaves none to show.
    selection.Clear(kCueKind);
  }
  // An event on a hidden track is not selected; such a track ends with no event and no cue.
  if (IsTrackVisible(project, track)) {
    const Event* event = nullptr;
    if (rule == TrackEventRule::kLatestEnabledAtOrBefore) {
      // Event positions count from the start of their timecode: a cursor at 12.5 with an offset of
      // 10 looks for events at or before 2.5.
      event = FindEnabledTrackEventAtOrBefore(track, absoluteSeconds - offset);
    }
    // A cursor ahead of the first enabled event still selects that event, so a visible track with
    // an enabled event does not end up without a selection.
    if (event == nullptr) {
      event = FindEarliestEnabledEvent(track);
    }
    if (event != nullptr) {
      const std::string eventId = event->id;
      selection.SetSingle(kEventKind, eventId);
      // The cascade writes track, sequence and cue again, this time derived from the event, and
      // the return keeps the clearing below from undoing that.
      ApplyEventSelectionCascade(project, selection, eventId);
      return;
    }
  }
  selection.Clear(kEventKind);
  selection.Clear(kCueKind);
}

void SetActiveTrackWithRule(ShowProject& project, SelectionModel& selection,
                            const std::string& trackId, TrackEventRule rule,
                            double absoluteSeconds) {
  // Copied first, because the argument may refer to a string inside the selection that the next
  // write replaces.
  const std::string id = trackId;
  selection.SetSingle(kTrackKind, id);
  selection.Clear(kRegionKind);
  selection.Clear(kNativeKind);
  // The id is read back after the writes, so the track acted on is the one the selection holds
  // now, even if an observer changed it.
  const std::string activeTrackId = selection.EffectivePrimaryId(kTrackKind);
  TimecodeTrack* track = activeTrackId.empty() ? nullptr : FindTrack(project, activeTrackId);
  // An unknown track leaves no track selected; timecode, sequence, event and cue are not touched
  // here.
  if (track == nullptr) {
    selection.Clear(kTrackKind);
    return;
  }
  ApplyTrackSelectionContract(project, selection, *track, rule, absoluteSeconds);
}

// Removes every id the predicate rejects; normalises and notifies once when any went.
template <typename Keep>
void DropSelectedIds(SelectionModel& selection, SelectionEntityKind kind, Keep keep) {
  SelectionBucket& bucket = selection.BucketRef(kind);
  // The ids are edited directly in the bucket, so the follow-up steps have to be called by hand
  // below.
  const std::size_t removed =
      erase_if(bucket.ids, [&](const std::string& id) { return !keep(id); });
  if (removed > 0) {
    bucket.Normalize();
    selection.NotifyObservers();
  }
}

// A selected event's place with its position, read once: reading it again later costs a cache
// miss per event on large shows.
struct SelectedPlace {
  const EventPlace* place = nullptr;
  double positionSeconds = 0.0;
};

// The cascade with an index that holds every selected event. Everything is gathered before the
// first write, since observers notified by a write may change the event selection.
// `places` are those of the selected events that exist, in any order and possibly repeated.
// `cached`, when given, is the index of every event that `index` comes from, matching the model
// as that does.
void ApplyEventSelectionCascadeWith(ShowProject& project, SelectionModel& selection,
                                    const std::string& focusEventId, const EventIdIndex& index,
                                    const std::vector<SelectedPlace>& places,
                                    const CachedEventIndex* cached) {
  // A reference to the live set, which the writes further down may change; it is read before the
  // first of them and not after.
  const SelectionIdSet& selected = selection.SelectedIds(kEventKind);
  if (selected.empty()) {
    return;
  }
  std::string focusId = focusEventId;
  // A focus that is not selected gives way to the primary event, so the derived primaries belong
  // to a selected event.
  if (focusId.empty() || !selected.contains(focusId)) {
    focusId = selection.EffectivePrimaryId(kEventKind);
  }
  ActiveCueResolver resolver(project, cached);
  std::unordered_set<const TimecodeTrack*> tracks;
  // Cues by their ordinal in the model: one flag each instead of a hash per selected event.
  std::vector<bool> isCueActive(resolver.CueCount(), false);
  std::vector<const Cue*> cues;
  const TimecodeTrack* lastTrack = nullptr;
  for (const auto& [place, positionSeconds] : places) {
    // Places mostly come track by track.
    if (place->track != lastTrack) {
      lastTrack = place->track;
      tracks.insert(lastTrack);
    }
    // An event that fires no cue itself takes the one still in force on its track: with cue A at 1
    // s and nothing fired at 3 s, selecting the event at 3 s gives A.
    const auto* active = resolver.ResolveTrackCue(*place->track, positionSeconds);
    // The flag keeps each cue from being listed twice, so `cues.size()` is the number of flags
    // set, as ListCueIdsInRuns expects.
    if (active != nullptr && !isCueActive[active->cueOrdinal]) {
      isCueActive[active->cueOrdinal] = true;
      cues.push_back(active->cue);
    }
  }
  std::vector<std::string_view> trackIdList;
  std::vector<std::string_view> sequenceIdList;
  for (const TimecodeTrack* track : tracks) {
    trackIdList.push_back(track->id);
    if (!track->sequenceId.empty()) {
      sequenceIdList.push_back(track->sequenceId);
    }
  }
  std::vector<std::string_view> cueIdList = resolver.ListCueIdsInRuns(isCueActive, cues.size());
  // Also entered when no cue is active; `cues` is then empty and the loop adds nothing.
  if (cueIdList.empty()) {
    for (const Cue* cue : cues) {
      cueIdList.push_back(cue->id);
    }
  }
  SelectionIdSet trackIds = MakeSelectionIdSet(trackIdList);
  SelectionIdSet sequenceIds = MakeSelectionIdSet(sequenceIdList);
  SelectionIdSet cueIds = MakeSelectionIdSet(cueIdList);

  // A mutable place is needed because the timecode's remembered track is written below. If the
  // focus id is not in the model, the pointers are null and the ids below stay empty.
  const MutableEventPlace focus = index.FindMutable(project, focusId);
  const std::string focusTrackId = focus.track != nullptr ? focus.track->id : std::string();
  const std::string focusSequenceId =
      focus.track != nullptr ? focus.track->sequenceId : std::string();
  // Asked of the same resolver at the event's own position, so the primary cue follows the same
  // rule as the cue set.
  const Cue* focusCue = focus.track != nullptr
                            ? resolver.ResolveCue(*focus.track, focus.event->positionSeconds)
                            : nullptr;
  const std::string focusCueId = focusCue != nullptr ? focusCue->id : std::string();

  // When none of the selected events exist in the model, the track selection stays as it was,
  // while sequences and cues are cleared below.
  if (!trackIds.empty()) {
    selection.SetSelection(kTrackKind, std::move(trackIds), focusTrackId, focusTrackId);
  }
  selection.Clear(kRegionKind);
  if (focus.timecode != nullptr) {
    selection.SetSingle(kTimecodeKind, focus.timecode->id);
    // SetActiveTimecode returns to this track when the timecode is next activated.
    focus.timecode->rememberedTrackId = focusTrackId;
  }
  if (!sequenceIds.empty()) {
    selection.SetSelection(kSequenceKind, std::move(sequenceIds), focusSequenceId, focusSequenceId);
  } else {
    selection.Clear(kSequenceKind);
  }
  if (!cueIds.empty()) {
    selection.SetSelection(kCueKind, std::move(cueIds), focusCueId, focusCueId);
  } else {
    selection.Clear(kCueKind);
  }
  // ClearSelectedEvents reads these marks to tell what has to go with the events, and
  // SelectPlaybackEvent to tell an explicit choice from a derived one.
  selection.SetEventDerived(kTrackKind, true);
  selection.SetEventDerived(kSequenceKind, true);
  selection.SetEventDerived(kCueKind, true);
}

}  // namespace

std::string GetActiveTimecodeId(const ShowProject& project) {
  return project.selection.EffectivePrimaryId(kTimecodeKind);
}

std::string GetActiveTimeRangeId(const ShowProject& project) {
  return project.selection.EffectivePrimaryId(kRegionKind);
}

std::string GetActiveTrackId(const ShowProject& project) {
  return project.selection.EffectivePrimaryId(kTrackKind);
}

std::string GetActiveSequenceId(const ShowProject& project) {
  return project.selection.EffectivePrimaryId(kSequenceKind);
}

std::string GetPrimarySelectedEventId(const ShowProject& project) {
  return project.selection.EffectivePrimaryId(kEventKind);
}

// Refers to the live set, so a later write to the selection shows through it; copy it to keep a
// snapshot.
const SelectionIdSet& GetSelectedEventIds(const ShowProject& project) {
  return project.selection.SelectedIds(kEventKind);
}

const TimecodeTrack* GetActiveTrack(const ShowProject& project) {
  const std::string trackId = GetActiveTrackId(project);
  return trackId.empty() ? nullptr : FindTrack(project, trackId);
}

TimecodeTrack* GetActiveTrack(ShowProject& project) {
  // The cast is sound because the project passed in is not const; the lookup itself is shared with
  // the const overload.
  return const_cast<TimecodeTrack*>(GetActiveTrack(std::as_const(project)));
}

// May write to the selection, unlike the const getters above: a stale sequence id is cleared, and
// the active track's sequence is adopted in its place.
Sequence* GetActiveSequence(ShowProject& project) {
  const std::string sequenceId = GetActiveSequenceId(project);
  if (!sequenceId.empty()) {
    if (Sequence* sequence = FindSequence(project, sequenceId)) {
      return sequence;
    }
    project.selection.Clear(kSequenceKind);
  }
  const TimecodeTrack* track = GetActiveTrack(project);
  if (track == nullptr || track->sequenceId.empty()) {
    return nullptr;
  }
  Sequence* sequence = FindSequence(project, track->sequenceId);
  if (sequence != nullptr) {
    // Once selected, the sequence is found by the first branch on the next call, even if the
    // active track changes in between.
    project.selection.SetSingle(kSequenceKind, sequence->id);
  }
  return sequence;
}

std::string TrackIdAtPositionInActiveTimecode(const ShowProject& project, std::size_t n) {
  const std::string timecodeId = GetActiveTimecodeId(project);
  const Timecode* timecode = timecodeId.empty() ? nullptr : FindTimecode(project, timecodeId);
  // `n` counts from 1, so 0 and numbers beyond the last track give an empty id.
  if (n == 0 || timecode == nullptr || timecode->tracks.size() < n) {
    return {};
  }
  return timecode->tracks[n - 1].id;
}

void SetActiveTimecode(ShowProject& project, SelectionModel& selection,
                       const std::string& timecodeId) {
  const std::string id = timecodeId;
  // Has to be read before SetSingle below, after which the answer would be true in any case.
  const bool wasActive = !id.empty() && selection.EffectivePrimaryId(kTimecodeKind) == id;
  Timecode* timecode = id.empty() ? nullptr : FindTimecode(project, id);
  if (timecode == nullptr) {
    // An unknown or empty id clears the timecode and leaves the track, events and cue as they are.
    selection.Clear(kTimecodeKind);
    return;
  }
  selection.SetSingle(kTimecodeKind, id);
  selection.Clear(kRegionKind);
  selection.Clear(kNativeKind);
  // Choosing the active timecode again drops the region but keeps the track, events and cue the
  // user had.
  if (wasActive) {
    return;
  }
  TimecodeTrack* track = FindTrackIn(*timecode, timecode->rememberedTrackId);
  // The first track stands in when nothing is remembered or the remembered track is gone.
  if (track == nullptr && !timecode->tracks.empty()) {
    track = &timecode->tracks.front();
  }
  if (track == nullptr) {
    // A timecode without tracks has nothing to select below it. The sequence selection is left
    // alone.
    selection.Clear(kTrackKind);
    selection.Clear(kEventKind);
    selection.Clear(kCueKind);
    return;
  }
  // The track goes first, since ApplyTrackSelectionContract does not select it in the cases where
  // it finds no event.
  selection.SetSingle(kTrackKind, track->id);
  ApplyTrackSelectionContract(project, selection, *track, TrackEventRule::kEarliestEnabled, 0.0);
}

void SetActiveTimecode(ShowProject& project, const std::string& timecodeId) {
  SetActiveTimecode(project, project.selection, timecodeId);
}

void SetActiveTimeRange(ShowProject& project, SelectionModel& selection,
                        const std::string& rangeId) {
  const std::string id = rangeId;
  // Cleared before the lookup, so an unknown id also ends with no region selected, while the track
  // selection survives that case.
  selection.Clear(kRegionKind);
  selection.Clear(kNativeKind);
  if (id.empty() || FindTimeRange(project, id) == nullptr) {
    return;
  }
  selection.SetSingle(kRegionKind, id);
  if (const Timecode* timecode = FindTimecodeForRange(project, id)) {
    selection.SetSingle(kTimecodeKind, timecode->id);
  }
  // A region and a track are not active together: SetActiveTrackWithRule clears the region in the
  // same way.
  selection.Clear(kTrackKind);
}

void SetActiveTimeRange(ShowProject& project, const std::string& rangeId) {
  SetActiveTimeRange(project, project.selection, rangeId);
}

void SetActiveTrack(ShowProject& project, SelectionModel& selection, const std::string& trackId) {
  // The time is a placeholder, as kEarliestEnabled does not read it.
  SetActiveTrackWithRule(project, selection, trackId, TrackEventRule::kEarliestEnabled, 0.0);
}

void SetActiveTrack(ShowProject& project, const std::string& trackId) {
  SetActiveTrack(project, project.selection, trackId);
}

// `cursorSeconds` is absolute project time; the timecode's offset is taken off in
// ApplyTrackSelectionContract.
void SetActiveTrack(ShowProject& project, SelectionModel& selection, const std::string& trackId,
                    double cursorSeconds) {
  SetActiveTrackWithRule(project, selection, trackId, TrackEventRule::kLatestEnabledAtOrBefore,
                         cursorSeconds);
}

// Returns whether the cursor lies within the timecode, both ends included. An unknown timecode or
// one without tracks gives true and changes nothing.
bool ResolveActiveTimecodeAtCursor(ShowProject& project, SelectionModel& selection,
                                   const std::string& timecodeId, double cursorSeconds) {
  Timecode* timecode = timecodeId.empty() ? nullptr : FindTimecode(project, timecodeId);
  if (timecode == nullptr || timecode->tracks.empty()) {
    return true;
  }
  const bool inside =
      timecode->offsetSeconds <= cursorSeconds && cursorSeconds <= timecode->endSeconds;
  TimecodeTrack* track = FindTrackIn(*timecode, timecode->rememberedTrackId);
  // Positions can be compared across tracks because they count from the same timecode. If track A
  // starts at 5 and track B at 2, B is chosen; on a tie the earlier track stays.
  if (track == nullptr && !inside) {
    // The track holding the timecode's earliest event that is not disabled.
    const Event* earliest = nullptr;
    for (TimecodeTrack& candidate : timecode->tracks) {
      const Event* event = FindEarliestEnabledEvent(candidate);
      if (event != nullptr &&
          (earliest == nullptr || event->positionSeconds < earliest->positionSeconds)) {
        earliest = event;
        track = &candidate;
      }
    }
  }
  // Reached with the cursor inside and no remembered track, or outside when no track has an
  // enabled event.
  if (track == nullptr) {
    track = &timecode->tracks.front();
  }
  selection.SetSingle(kTrackKind, track->id);
  // The timecode itself is selected in here, through the track. Outside its range the cursor says
  // nothing useful, so the earliest event is taken.
  ApplyTrackSelectionContract(
      project, selection, *track,
      inside ? TrackEventRule::kLatestEnabledAtOrBefore : TrackEventRule::kEarliestEnabled,
      cursorSeconds);
  return inside;
}

void SetActiveSequence(ShowProject& project, SelectionModel& selection,
                       const std::string& sequenceId) {
  const std::string id = sequenceId;
  Sequence* sequence = id.empty() ? nullptr : FindSequence(project, id);
  if (sequence == nullptr) {
    selection.Clear(kSequenceKind);
    selection.Clear(kCueKind);
    return;
  }
  selection.SetSingle(kSequenceKind, id);
  // The cue is chosen in three steps: the current primary if it belongs to this sequence, then the
  // remembered one, then the first in the sequence.
  std::string cueId = selection.EffectivePrimaryId(kCueKind);
  if (FindCueIn(*sequence, cueId) == nullptr) {
    if (FindCueIn(*sequence, sequence->rememberedCueId) != nullptr) {
      cueId = sequence->rememberedCueId;
    } else {
      cueId = sequence->cues.empty() ? std::string() : sequence->cues.front().id;
    }
  }
  // True for a sequence without cues, or when its first cue has no id.
  if (cueId.empty()) {
    sequence->rememberedCueId.clear();
    selection.Clear(kCueKind);
    return;
  }
  selection.SetSingle(kCueKind, cueId);
  RememberCueForSequence(*sequence, cueId);
}

void SetActiveSequence(ShowProject& project, const std::string& sequenceId) {
  SetActiveSequence(project, project.selection, sequenceId);
}

// Takes the cue in force at the cursor instead of a remembered one, and neither reads nor updates
// `rememberedCueId`.
void SetActiveSequence(ShowProject& project, SelectionModel& selection,
                       const std::string& sequenceId, double cursorSeconds) {
  const std::string id = sequenceId;
  if (id.empty() || FindSequence(project, id) == nullptr) {
    selection.Clear(kSequenceKind);
    selection.Clear(kCueKind);
    return;
  }
  selection.SetSingle(kSequenceKind, id);
  // One resolver serves the whole loop, so the sequence's timeline is built once however many
  // tracks it has.
  ActiveCueResolver resolver(project);
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      if (track.sequenceId != id) {
        continue;
      }
      // With the cursor at 30 and an offset of 20, the track is asked at 10. The first track in
      // model order with an active cue decides.
      const std::string cueId = resolver.Resolve(track, cursorSeconds - timecode.offsetSeconds);
      if (!cueId.empty()) {
        selection.SetSingle(kCueKind, cueId);
        return;
      }
    }
  }
  // No track of the sequence has reached a cue yet; the sequence itself stays selected.
  selection.Clear(kCueKind);
}

void SetActiveCue(ShowProject& project, SelectionModel& selection, const std::string& cueId) {
  const std::string id = cueId;
  if (id.empty()) {
    selection.Clear(kCueKind);
    return;
  }
  // If an id occurs in several sequences, the first in model order is taken. The sequence is
  // selected before its cue, and the cue is remembered there for SetActiveSequence.
  for (Sequence& sequence : project.sequences) {
    if (FindCueIn(sequence, id) != nullptr) {
      selection.SetSingle(kSequenceKind, sequence.id);
      selection.SetSingle(kCueKind, id);
      RememberCueForSequence(sequence, id);
      return;
    }
  }
  // An id found in no sequence clears the cue but keeps the selected sequence.
  selection.Clear(kCueKind);
}

void SetActiveCue(ShowProject& project, const std::string& cueId) {
  SetActiveCue(project, project.selection, cueId);
}

void RememberSelectedCueForActiveSequence(ShowProject& project, SelectionModel& selection) {
  const std::string cueId = selection.EffectivePrimaryId(kCueKind);
  if (cueId.empty()) {
    return;
  }
  // The sequence is found through the cue itself, whichever sequence happens to be selected.
  for (Sequence& sequence : project.sequences) {
    if (FindCueIn(sequence, cueId) != nullptr) {
      RememberCueForSequence(sequence, cueId);
      return;
    }
  }
}

void ClearActiveTimeRange(SelectionModel& selection) { selection.Clear(kRegionKind); }

void ClearActiveTimeRange(ShowProject& project) { ClearActiveTimeRange(project.selection); }

void ClearActiveTrack(SelectionModel& selection) { selection.Clear(kTrackKind); }

void ClearActiveTrack(ShowProject& project) { ClearActiveTrack(project.selection); }

void ClearSelectedEvents(SelectionModel& selection) {
  selection.Clear(kEventKind);
  // Derived tracks shrink to the primary one instead of vanishing, so a track stays active: events
  // on A and B with primary B leave B.
  if (selection.IsEventDerived(kTrackKind)) {
    selection.SetSingle(kTrackKind, selection.EffectivePrimaryId(kTrackKind));
  }
  // A sequence or cue chosen on its own is not marked as derived and outlives the events.
  if (selection.IsEventDerived(kSequenceKind)) {
    selection.Clear(kSequenceKind);
  }
  if (selection.IsEventDerived(kCueKind)) {
    selection.Clear(kCueKind);
  }
}

void ClearSelectedEvents(ShowProject& project) { ClearSelectedEvents(project.selection); }

// Changes the event selection alone; tracks, sequences and cues follow when
// ApplyEventSelectionCascade is called.
void AddSelectedEvent(ShowProject& project, const std::string& eventId) {
  if (eventId.empty() || FindEvent(project, eventId) == nullptr) {
    return;
  }
  project.selection.Add(kEventKind, eventId, true, true);
}

// Neither checks that the event exists nor runs the cascade; both are up to the caller.
void SetSingleSelectedEvent(ShowProject& project, const std::string& eventId) {
  project.selection.SetSingle(kEventKind, eventId);
}

void RemoveEventFromSelection(ShowProject& project, const std::string& eventId) {
  SelectionModel& selection = project.selection;
  if (!selection.Contains(kEventKind, eventId)) {
    return;
  }
  // Passed as a copy, since the argument may refer to the very string being removed from the set.
  selection.Remove(kEventKind, std::string(eventId));
  if (selection.SelectedIds(kEventKind).empty()) {
    // The cascade returns at once for an empty selection, so the tracks, sequences and cues
    // derived earlier have to be cleared here.
    ClearSelectedEvents(selection);
    return;
  }
  // The remaining events may cover fewer tracks and cues, so the derived kinds are worked out
  // again around the new primary.
  ApplyEventSelectionCascade(project, selection, selection.EffectivePrimaryId(kEventKind));
}

void ApplyEventSelectionCascade(ShowProject& project, SelectionModel& selection,
                                const std::string& focusEventId) {
  const SelectionIdSet& selected = selection.SelectedIds(kEventKind);
  if (selected.empty()) {
    return;
  }
  // A few ids are found in a walk of their own; more in the model's index of every event.
  std::shared_ptr<CachedEventIndex> cached;
  std::optional<EventIdIndex> few;
  if (selected.size() >= EventIdIndex::kFewIds) {
    cached = IndexEveryEvent(project);
  } else {
    few.emplace(project, selected);
  }
  // Exactly one of the two has been built, and both live in this function until the cascade has
  // returned.
  const EventIdIndex& index = cached != nullptr ? cached->Index() : *few;
  std::vector<SelectedPlace> places;
  places.reserve(selected.size());
  for (const std::string& eventId : selected) {
    // Selected ids without an event in the model add no place and so do not influence the derived
    // kinds.
    if (const EventPlace* place = index.Find(eventId)) {
      places.push_back({place, place->event->positionSeconds});
    }
  }
  ApplyEventSelectionCascadeWith(project, selection, focusEventId, index, places, cached.get());
}

void SelectPlaybackEvent(ShowProject& project, const EventSelectionEntry& entry) {
  // Copies rather than references, because selecting the event may replace both buckets.
  const SelectionBucket keptSequences = project.selection.Bucket(kSequenceKind);
  const SelectionBucket keptCues = project.selection.Bucket(kCueKind);
  SelectSingleEvent(project, entry);
  for (const auto& [kind, kept] :
       {std::pair{kSequenceKind, &keptSequences}, std::pair{kCueKind, &keptCues}}) {
    // A sequence or cue the user chose is put back with its primary and anchor. A derived one is
    // left to follow the event being played.
    if (!kept->eventDerived && !kept->ids.empty()) {
      project.selection.SetSelection(kind, kept->ids, kept->primaryId, kept->anchorId);
    }
  }
}

void SelectEventRangeAcrossActiveTracks(ShowProject& project, const std::string& anchorEventId,
                                        const EventSelectionEntry& entry) {
  const std::string anchorId = anchorEventId;
  const Event* clicked = entry.eventId.empty() ? nullptr : FindEvent(project, entry.eventId);
  // Without an anchor the clicked event is selected alone; when the clicked event does not exist,
  // the selection stays as it is.
  if (anchorId.empty() || clicked == nullptr) {
    if (anchorId.empty() && clicked != nullptr) {
      SelectSingleEvent(project, entry);
    }
    return;
  }
  const Event* anchor = FindEvent(project, anchorId);
  // The anchor event no longer exists, so there is no range to span and the click counts as a
  // plain one.
  if (anchor == nullptr) {
    SelectSingleEvent(project, entry);
    return;
  }
  // A copy, extended by the tracks of the clicked and the anchor event, so both ends take part
  // even if their tracks were not selected.
  SelectionIdSet trackIds = project.selection.SelectedIds(kTrackKind);
  trackIds.insert(entry.trackId);
  trackIds.insert(FindTrackIdForEvent(project, anchorId));
  // The smaller position is the lower end whichever event was clicked first: anchor 8 and click 3
  // span 3 to 8. The tolerance on both sides keeps the end events in.
  const double low = std::min(anchor->positionSeconds, clicked->positionSeconds) - kModelEpsilon;
  const double high = std::max(anchor->positionSeconds, clicked->positionSeconds) + kModelEpsilon;
  std::vector<EventSelectionEntry> entries;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      if (!trackIds.contains(track.id)) {
        continue;
      }
      for (const Event& event : track.events) {
        if (event.positionSeconds >= low && event.positionSeconds <= high) {
          entries.push_back({track.id, event.id});
        }
      }
    }
  }
  const std::string clickedId = entry.eventId;
  SelectEventsFromEntries(project, entries, clickedId);
  // SelectEventsFromEntries makes the primary event the anchor; restoring the old one lets the
  // next range start from the same event.
  project.selection.SetAnchor(kEventKind, anchorId);
}

void SelectEventsFromEntries(ShowProject& project, const std::vector<EventSelectionEntry>& entries,
                             const std::string& preferredPrimaryEventId) {
  // Copied before the clearing below, as the argument may refer to an id held by the selection.
  const std::string preferredId = preferredPrimaryEventId;
  // Done before validation, so a list without a valid entry leaves no events selected.
  ClearSelectedEvents(project);
  const EventSelectionEntryValidator validator(project, entries);
  // A valid entry's place is the first event with its id, so the entry naming the preferred id
  // is the one at that event's place: one pointer comparison per entry instead of an id's.
  const EventPlace* preferredPlace =
      preferredId.empty() ? nullptr : validator.Index().Find(preferredId);
  const EventSelectionEntry* first = nullptr;
  const EventSelectionEntry* preferred = nullptr;
  std::vector<SelectedPlace> places;
  places.reserve(entries.size());
  for (const EventSelectionEntry& entry : entries) {
    const EventPlace* place = validator.FindValidPlace(entry);
    if (place == nullptr) {
      continue;
    }
    places.push_back({place, validator.Cached().PositionOf(*place)});
    // The first valid entry becomes primary if the preferred event is not among them.
    if (first == nullptr) {
      first = &entry;
    }
    if (preferred == nullptr && place == preferredPlace) {
      preferred = &entry;
    }
  }
  const EventSelectionEntry* primary = preferred != nullptr ? preferred : first;
  if (primary == nullptr) {
    return;
  }
  // One write of the whole set instead of one per entry.
  const std::string primaryId = primary->eventId;
  // Built from the places already found, so entries that failed validation cannot slip into the
  // set.
  SelectionIdSet ids =
      validator.Cached().IdSetOf(places, [](const SelectedPlace& item) { return item.place; });
  project.selection.SetSelection(kEventKind, std::move(ids), primaryId, primaryId);
  // Passing on the index and places spares the second lookup that ApplyEventSelectionCascade would
  // make.
  ApplyEventSelectionCascadeWith(project, project.selection, primaryId, validator.Index(), places,
                                 &validator.Cached());
}

const Event* FindEnabledTrackEventAtOrBefore(const TimecodeTrack& track, double relativeSeconds) {
  const Event* best = nullptr;
  // Within the tolerance: a cursor on an event's absolute time, less the timecode's offset, may
  // fall just short of the event's position.
  const double latest = relativeSeconds + kModelEpsilon;
  for (const Event& event : track.events) {
    // With positions 1, 4, 4 and a time of 4, the first event at 4 is returned, since an equal
    // position does not replace it. ResolveTrackCue settles ties the same way.
    if (event.state != EntityState::kDisabled && event.positionSeconds <= latest &&
        (best == nullptr || event.positionSeconds > best->positionSeconds)) {
      best = &event;
    }
  }
  return best;
}

// Each call builds a resolver and the sequence's timeline for one answer; several queries on an
// unchanged model are cheaper through one ActiveCueResolver.
std::string ResolveActiveCueForTrackAtPosition(const ShowProject& project,
                                               const TimecodeTrack& track, double relativeSeconds) {
  return ActiveCueResolver(project).Resolve(track, relativeSeconds);
}

void SanitizeRuntimeState(ShowProject& project) {
  SelectionModel& selection = project.selection;
  // The four ids are read before anything is repaired, so each test below starts from the
  // selection as it came in.
  const std::string timecodeId = selection.EffectivePrimaryId(kTimecodeKind);
  const std::string rangeId = selection.EffectivePrimaryId(kRegionKind);
  const std::string trackId = selection.EffectivePrimaryId(kTrackKind);
  const std::string sequenceId = selection.EffectivePrimaryId(kSequenceKind);

  if (!timecodeId.empty() && FindTimecode(project, timecodeId) == nullptr) {
    selection.Clear(kTimecodeKind);
  }
  if (!rangeId.empty()) {
    if (FindTimeRange(project, rangeId) != nullptr) {
      // The timecode is set from the range, which also repairs a timecode id cleared just above.
      selection.SetSingle(kTimecodeKind, FindTimecodeForRange(project, rangeId)->id);
    } else {
      selection.Clear(kRegionKind);
    }
  }
  if (!trackId.empty()) {
    if (const TimecodeTrack* track = FindTrack(project, trackId)) {
      const std::string trackSequenceId = track->sequenceId;
      // If both a range and a track are selected and exist, the track wins: the region goes, and
      // the timecode becomes the track's.
      selection.Clear(kRegionKind);
      selection.SetSingle(kTimecodeKind, FindTimecodeForTrack(project, trackId)->id);
      // Fills in a missing sequence from the track. Marked as derived, it goes again when the
      // events are cleared.
      if (sequenceId.empty() && !trackSequenceId.empty()) {
        selection.SetSingle(kSequenceKind, trackSequenceId);
        selection.SetEventDerived(kSequenceKind, true);
      }
    } else {
      selection.Clear(kTrackKind);
    }
  }
  // Read again because the step above may have selected the track's sequence, which must also
  // exist to be kept.
  const std::string activeSequenceId = selection.EffectivePrimaryId(kSequenceKind);
  if (!activeSequenceId.empty() && FindSequence(project, activeSequenceId) == nullptr) {
    selection.Clear(kSequenceKind);
  }

  if (!selection.SelectedIds(kEventKind).empty()) {
    // One pass gathers the ids so that each selected one costs a hash lookup instead of a search
    // through the model. The views refer to ids in the model, which does not change here.
    std::unordered_set<std::string_view> eventIds;
    for (const Timecode& timecode : project.timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        for (const Event& event : track.events) {
          eventIds.insert(event.id);
        }
      }
    }
    DropSelectedIds(selection, kEventKind,
                    [&](const std::string& id) { return eventIds.contains(id); });
  }
  if (!selection.SelectedIds(kCueKind).empty()) {
    std::unordered_set<std::string_view> cueIds;
    for (const Sequence& sequence : project.sequences) {
      for (const Cue& cue : sequence.cues) {
        cueIds.insert(cue.id);
      }
    }
    DropSelectedIds(selection, kCueKind,
                    [&](const std::string& id) { return !id.empty() && cueIds.contains(id); });
  }
  // Run even when nothing was dropped above, so the three buckets are normalised in each case.
  selection.Normalize(kCueKind);
  selection.Normalize(kEventKind);
  if (!selection.SelectedIds(kNativeKind).empty()) {
    std::unordered_set<std::string_view> nativeIds;
    for (const NativeMarkerRegion& entry : project.native_marker_regions) {
      nativeIds.insert(entry.id);
    }
    DropSelectedIds(selection, kNativeKind,
                    [&](const std::string& id) { return !id.empty() && nativeIds.contains(id); });
  }
  selection.Normalize(kNativeKind);
}

}  // namespace vlt3
