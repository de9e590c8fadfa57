#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/prefixed_id.h"
#include "model/show_project.h"
#include "model/validation_policies.h"

// Which cue each event of a sequence fires, and the cue planners' view of that: which cue fires
// when, built once per call from indexes of the sequence's cues (never a scan of the cues per
// event).
namespace vlt3 {

class CachedEventIndex;

struct SequenceEventTimelineItem {
  const Event* event = nullptr;
  const Cue* explicitCue = nullptr;  // the event's own cue, when it is one of this sequence
  double absoluteSeconds = 0.0;
  // The event's own position, kept here so that walks of a large timeline need not read the
  // events again.
  double positionSeconds = 0.0;
  std::uint32_t ordinal = 0;  // the event's place in model order
  // The answer this item may give in a walk over the whole model: the walker's slot plus one, 0
  // when it answers nothing.
  std::uint32_t answer = 0;
};

// One sequence's cues indexed for the chain walk, and the events that fire them.
struct SequenceEventTimeline {
  const Sequence* sequence = nullptr;
  // The first cue of each id, sorted by id: a sequence's cues are indexed per command, and a
  // sorted array costs one allocation where a hash table cost one per cue. The ids' leading
  // bytes are held as numbers, so the sort and the searches mostly compare those instead of
  // reading the cues' own ids.
  std::vector<std::pair<PrefixedId, const Cue*>> cuesById;
  std::vector<const Cue*> cuesByNumber;  // ascending; the first of equal numbers; no NaN
  std::vector<SequenceEventTimelineItem> items;
};

// The sequence's cues indexed, without events.
SequenceEventTimeline IndexSequenceCues(const Sequence& sequence);
// A "Go" or "Goto" event; one holding a hint and no cue id names a cue that does not exist and
// stays out of the chain.
bool CanEventJoinCueChain(const Event& event);
// The same with the answer of EventTokenCanTargetCue for the event's token already at hand.
bool CanEventJoinCueChain(const Event& event, bool tokenCanTargetCue);
void AppendTimelineEvent(SequenceEventTimeline& timeline, const Timecode& timecode,
                         const Event& event, std::uint32_t ordinal, std::uint32_t answer = 0);
// Project time first; events within 1e-9 of each other keep model order.
void SortTimelineEvents(std::vector<SequenceEventTimelineItem>& items);
// The events of tracks bound to the sequence that join its chain, but for the excluded ones,
// sorted.
SequenceEventTimeline BuildSequenceEventTimeline(
    const ShowProject& project, const Sequence& sequence,
    const std::set<std::string>& excludedEventIds = {});
// The same, excluding none, reading the events' positions and chain facts from the index, which
// must match the model.
SequenceEventTimeline BuildSequenceEventTimeline(const ShowProject& project,
                                                 const Sequence& sequence,
                                                 const CachedEventIndex& events);

// Walks the sorted timeline, handing each item its cue, until visit returns false. An event
// without a cue of this sequence fires the cue after the previous item's (wrapping to the
// lowest); with no cues at all, none (null).
template <typename Visit>
void WalkSequenceEventTimeline(const SequenceEventTimeline& timeline, Visit visit) {
  const std::vector<const Cue*>& cues = timeline.cuesByNumber;
  std::optional<double> previousNumber;
  // Where the previous item's cue lies in `cues` when the chain picked it from there: the chain
  // mostly steps on to the cue right after it.
  std::optional<std::size_t> previousIndex;
  for (const SequenceEventTimelineItem& item : timeline.items) {
    const Cue* cue = item.explicitCue;
    std::optional<std::size_t> index;
    if (cue == nullptr && !cues.empty()) {
      index = 0;
      if (previousNumber) {
        const double floor = *previousNumber + kModelEpsilon;
        if (previousIndex && *previousIndex + 1 < cues.size() &&
            floor < cues[*previousIndex + 1]->number) {
          index = *previousIndex + 1;
        } else {
          const auto next = std::upper_bound(
              cues.begin(), cues.end(), floor,
              [](double number, const Cue* candidate) { return number < candidate->number; });
          if (next != cues.end()) {
            index = static_cast<std::size_t>(next - cues.begin());
          }
        }
      }
      cue = cues[*index];
    }
    if (!visit(item, cue)) {
      return;
    }
    if (cue != nullptr) {
      previousNumber = cue->number;
      previousIndex = index;
    }
  }
}

// Keys of planned firings start here; existing events use their ordinal in the project.
inline constexpr std::int32_t kPlannedOrderKeyBase = 1000000;

struct CueTimelineEntry {
  double timeSeconds = 0.0;  // absolute: timecode offset plus event position
  double cueNumber = 0.0;
  std::int32_t orderKey = 0;
  bool existing = true;
};

// Stable, by time; entries within 1e-9 of each other by order key.
void SortCueTimeline(std::vector<CueTimelineEntry>& timeline);

// The cues of one sequence by ascending number (the first of equal numbers), with the cue ids
// that some event targets, for lookups without scanning.
class SequenceCueIndex {
 public:
  SequenceCueIndex(const ShowProject& project, const Sequence& sequence);

  const Sequence& GetSequence() const { return sequence_; }
  bool IsEmpty() const { return cues_.empty(); }
  double LowestNumber() const { return cues_.front()->number; }
  // The lowest number above the value + 1e-9, or nothing.
  std::optional<double> FirstNumberAbove(double value) const;
  bool HasNumber(double number) const;
  // The lowest-numbered cue within (lower + 1e-9, upper - 1e-9), bounds optional, with a valid
  // number above 1e-9 and a non-empty id that no event targets.
  std::optional<double> FindReusableNumber(std::optional<double> lower,
                                           std::optional<double> upper) const;

 private:
  const Sequence& sequence_;
  std::vector<const Cue*> cues_;
  std::unordered_set<std::string_view> targetedIds_;
};

// The existing firings of the sequence: events of tracks bound to it with a "Go" or "Goto" token
// and a cue id or no hint; an event without a cue of this sequence fires the cue after the
// previous firing (wrapping to the lowest). Empty for an empty or unknown sequence id.
std::vector<CueTimelineEntry> BuildExistingCueTimelineForSequence(
    const ShowProject& project, std::string_view sequenceId,
    const std::set<std::string>& excludedEventIds);

struct CueNeighbours {
  std::optional<double> previous;
  std::optional<double> next;
};

// Walks the timeline up to the first entry after the target. An entry before the target is
// previous; one at the target is previous when it is planned with a key below `plannedKeyBelow`,
// or when `sameKeyAtMost` is given and its key is at most that.
CueNeighbours FindTimelineNeighbours(const std::vector<CueTimelineEntry>& timeline,
                                     double targetSeconds, std::int32_t plannedKeyBelow,
                                     std::optional<std::int32_t> sameKeyAtMost);

// The first track with the id in model order (an empty id matches a track with an empty id), and
// the offset of the timecode holding it.
struct LocatedTrack {
  const TimecodeTrack* track = nullptr;
  double offsetSeconds = 0.0;
};
LocatedTrack LocateTrack(const ShowProject& project, std::string_view trackId);
// The sequence the track is bound to; null for an empty or unknown sequence id.
const Sequence* FindSequenceOfTrack(const ShowProject& project, const TimecodeTrack& track);

// The neighbouring cue numbers of a relative position on the track's sequence timeline.
CueNeighbours FindNeighbouringCueNumbers(const ShowProject& project, const TimecodeTrack& track,
                                         double positionSeconds, std::string_view excludedEventId,
                                         bool includeSamePosition);

}  // namespace vlt3
