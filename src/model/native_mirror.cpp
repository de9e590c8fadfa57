#include "model/native_mirror.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "model/editability.h"
#include "model/model_lookups.h"
#include "model/timecode_bounds.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

constexpr char kIdEmptyText[] = "Native marker/region id must not be empty";
constexpr char kGuidEmptyText[] = "Native marker/region GUID must not be empty";
constexpr char kGuidUniqueText[] = "Native marker/region GUID must be unique";
constexpr char kIdUniqueText[] = "Native marker/region id must be unique";

using IdSet = std::unordered_set<std::string_view>;

// The first entry of the project's list with each id.
class EntryIndex {
 public:
  explicit EntryIndex(const ShowProject& project) {
    entries_.reserve(project.native_marker_regions.size());
    for (const NativeMarkerRegion& entry : project.native_marker_regions) {
      entries_.emplace(entry.id, &entry);
    }
  }

  const NativeMarkerRegion* Find(std::string_view id) const {
    if (id.empty()) {
      return nullptr;
    }
    const auto found = entries_.find(id);
    return found == entries_.end() ? nullptr : found->second;
  }

 private:
  std::unordered_map<std::string_view, const NativeMarkerRegion*> entries_;
};

IdSet CollectTrackIds(const ShowProject& project) {
  IdSet ids;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      ids.insert(track.id);
    }
  }
  return ids;
}

// Checks of one entry apart from its id and GUID; null when it passes.
const char* FindEntryProblem(const NativeMarkerRegion& entry, const IdSet& trackIds) {
  if (!IsValidNativeMarkerRegionKind(entry.kind)) {
    return "Native marker/region kind is invalid";
  }
  if (!IsTextValidForPolicy(TextValidationPolicyId::kCueCommand, entry.name)) {
    return "Native marker/region name must not contain tabs or control characters";
  }
  if (!std::isfinite(entry.startSeconds) || !std::isfinite(entry.endSeconds) ||
      entry.startSeconds < 0.0 || entry.endSeconds < 0.0) {
    return "Native marker/region times must be valid non-negative times";
  }
  if (entry.startSeconds > entry.endSeconds) {
    return "Native marker/region end must not be before start";
  }
  if (entry.kind == NativeMarkerRegionKind::kMarker &&
      std::fabs(entry.endSeconds - entry.startSeconds) > kModelEpsilon) {
    return "Native marker end must equal marker start";
  }
  if (entry.displayNumber < -1) {
    return "Native marker/region display number is invalid";
  }
  if (entry.laneNumber < -1) {
    return "Native marker/region lane number is invalid";
  }
  if (!IsValidEntityState(entry.state)) {
    return "Native marker/region state is invalid";
  }
  if (!entry.trackId.empty() && !trackIds.contains(entry.trackId)) {
    return "Native marker/region track binding is missing";
  }
  return nullptr;
}

bool AreEntriesEqual(const NativeMarkerRegion& a, const NativeMarkerRegion& b) {
  return a.id == b.id && a.guid == b.guid && a.kind == b.kind && a.name == b.name &&
         a.displayNumber == b.displayNumber && a.customColor == b.customColor &&
         a.displayedColor == b.displayedColor && a.laneNumber == b.laneNumber &&
         a.hidden == b.hidden && a.visible == b.visible && a.uiSelected == b.uiSelected &&
         a.state == b.state && a.trackId == b.trackId && a.carriedText == b.carriedText &&
         std::fabs(a.startSeconds - b.startSeconds) <= kModelEpsilon &&
         std::fabs(a.endSeconds - b.endSeconds) <= kModelEpsilon;
}

class TakenIdNumbers {
 public:
  void Add(std::string_view id) {
    if (const std::uint64_t number = NumericIdSuffix(id); number != 0) {
      numbers_.insert(number);
    }
  }

  // Only numbers from the counter on can ever block it, so the rest are not kept.
  void AddModel(const ShowProject& project, std::uint64_t counter) {
    const std::vector<std::uint64_t> numbers = CollectIdSuffixes(project, counter);
    numbers_.insert(numbers.begin(), numbers.end());
  }

  // The smallest free number at or above the counter, which then moves past it; none when every
  // number from the counter on is taken.
  std::optional<std::uint64_t> Take(std::uint64_t& counter) {
    while (numbers_.contains(counter)) {
      if (counter == std::numeric_limits<std::uint64_t>::max()) {
        return std::nullopt;
      }
      ++counter;
    }
    const std::uint64_t number = counter;
    numbers_.insert(number);
    if (counter != std::numeric_limits<std::uint64_t>::max()) {
      ++counter;
    }
    return number;
  }

 private:
  std::unordered_set<std::uint64_t> numbers_;
};

std::string MakeMarkerRegionId(std::uint64_t number) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, number);
  return "mr-" + std::string(digits, result.ptr);
}

// Ids of every record that is not a native marker/region.
IdSet CollectOtherRecordIds(const ShowProject& project) {
  IdSet ids;
  for (const Sequence& sequence : project.sequences) {
    ids.insert(sequence.id);
    for (const Cue& cue : sequence.cues) {
      ids.insert(cue.id);
    }
  }
  for (const Timecode& timecode : project.timecodes) {
    ids.insert(timecode.id);
    for (const TimeRange& range : timecode.ranges) {
      ids.insert(range.id);
    }
    for (const TimecodeTrack& track : timecode.tracks) {
      ids.insert(track.id);
      for (const Event& event : track.events) {
        ids.insert(event.id);
      }
    }
  }
  return ids;
}

std::size_t CountTimecodeEvents(const Timecode& timecode) {
  std::size_t count = 0;
  for (const TimecodeTrack& track : timecode.tracks) {
    count += track.events.size();
  }
  return count;
}

// The time line cut at every candidate bound: piece 2i is the open gap before bound i, piece
// 2i + 1 is bound i itself, and the last piece lies after every bound. The set of candidates
// containing a time changes only at their bounds (start - 1e-9 and end + 1e-9), so the preferred
// one is folded once per piece, and each event only looks its piece up: the cost follows the
// regions, and an event costs a lookup, not a sort.
class PieceTable {
 public:
  explicit PieceTable(const std::vector<const NativeMarkerRegion*>& candidates)
      : candidates_(candidates) {
    bounds_.reserve(2 * candidates.size());
    for (const NativeMarkerRegion* candidate : candidates) {
      bounds_.push_back(OpenAt(*candidate));
      bounds_.push_back(CloseAt(*candidate));
    }
    std::sort(bounds_.begin(), bounds_.end());
    bounds_.erase(std::unique(bounds_.begin(), bounds_.end()), bounds_.end());
    BuildBuckets();
  }

  static constexpr std::size_t kNoPiece = std::numeric_limits<std::size_t>::max();

  std::size_t PieceCount() const { return 2 * bounds_.size() + 1; }

  // kNoPiece for a time that is not finite.
  std::size_t PieceOf(double time) const {
    if (!std::isfinite(time)) {
      return kNoPiece;
    }
    // The first bound not below `time` lies within the time's bucket or is the next one's
    // first; a binary search over the whole list cost most of a refresh in mispredictions.
    const std::size_t bucket = BucketOf(time);
    const std::size_t first = bucketFirst_[bucket];
    const std::size_t last = bucketFirst_[bucket + 1];
    if (first == last) {
      return 2 * first;  // no bound shares the time's bucket, so none equals the time
    }
    const auto bound = std::lower_bound(bounds_.begin() + first, bounds_.begin() + last, time);
    const auto index = static_cast<std::size_t>(bound - bounds_.begin());
    return 2 * index + (bound != bounds_.end() && *bound == time ? 1 : 0);
  }

  // Each event's preferred containing candidate by time alone, given the events' pieces: the
  // answer is folded once per piece that holds an event, not once per event.
  std::vector<const NativeMarkerRegion*> AnswersForEvents(
      const std::vector<std::size_t>& eventPieces) const {
    std::vector<bool> wanted(PieceCount(), false);
    for (const std::size_t piece : eventPieces) {
      if (piece != kNoPiece) {
        wanted[piece] = true;
      }
    }
    const std::vector<const NativeMarkerRegion*> pieceAnswers = Answers(wanted);
    std::vector<const NativeMarkerRegion*> answers(eventPieces.size(), nullptr);
    for (std::size_t slot = 0; slot < eventPieces.size(); ++slot) {
      if (eventPieces[slot] != kNoPiece) {
        answers[slot] = pieceAnswers[eventPieces[slot]];
      }
    }
    return answers;
  }

  // The preferred containing candidate of each wanted piece, folded in membership order over
  // the candidates open there; null for the rest.
  std::vector<const NativeMarkerRegion*> Answers(const std::vector<bool>& wanted) const {
    std::vector<const NativeMarkerRegion*> answers(PieceCount(), nullptr);
    const std::vector<Bound> opens = SortedBounds(OpenAt);
    const std::vector<Bound> closes = SortedBounds(CloseAt);
    std::set<std::size_t> open;  // in membership order
    auto fold = [&] {
      const NativeMarkerRegion* best = nullptr;
      for (const std::size_t candidate : open) {
        best = PreferRegion(best, candidates_[candidate]);
      }
      return best;
    };
    std::size_t nextOpen = 0;
    std::size_t nextClose = 0;
    for (std::size_t i = 0; i <= bounds_.size(); ++i) {
      if (wanted[2 * i]) {
        answers[2 * i] = fold();
      }
      if (i == bounds_.size()) {
        break;
      }
      while (nextOpen < opens.size() && opens[nextOpen].time <= bounds_[i]) {
        open.insert(opens[nextOpen++].candidate);
      }
      if (wanted[2 * i + 1]) {
        answers[2 * i + 1] = fold();
      }
      while (nextClose < closes.size() && closes[nextClose].time <= bounds_[i]) {
        open.erase(closes[nextClose++].candidate);
      }
    }
    return answers;
  }

 private:
  // A candidate contains t when OpenAt <= t <= CloseAt.
  static double OpenAt(const NativeMarkerRegion& entry) {
    return entry.startSeconds - kModelEpsilon;
  }
  static double CloseAt(const NativeMarkerRegion& entry) {
    return entry.endSeconds + kModelEpsilon;
  }

  // Equal buckets over the bounds' span, several per bound so that most times fall in a bucket
  // without one and need no search: a search's unpredictable branches on a time just read
  // from memory stall the walk over the events. `BucketOf` never decreases with the time, so
  // bucket b's first bound index is the first bound whose own bucket is b or later, and no bound
  // below a time lies in a later bucket than the time's.
  static constexpr std::size_t kBucketsPerBound = 8;

  void BuildBuckets() {
    bucketCount_ = std::max<std::size_t>(kBucketsPerBound * bounds_.size(), 1);
    const double span = bounds_.empty() ? 0.0 : bounds_.back() - bounds_.front();
    origin_ = bounds_.empty() ? 0.0 : bounds_.front();
    scale_ = span > 0.0 ? static_cast<double>(bucketCount_) / span : 0.0;
    bucketFirst_.assign(bucketCount_ + 1, bounds_.size());
    for (std::size_t i = bounds_.size(); i-- > 0;) {
      bucketFirst_[BucketOf(bounds_[i])] = i;
    }
    for (std::size_t b = bucketCount_; b-- > 0;) {
      bucketFirst_[b] = std::min(bucketFirst_[b], bucketFirst_[b + 1]);
    }
  }

  std::size_t BucketOf(double time) const {
    const double position = (time - origin_) * scale_;
    if (!(position > 0.0)) {
      return 0;
    }
    if (position >= static_cast<double>(bucketCount_ - 1)) {
      return bucketCount_ - 1;
    }
    return static_cast<std::size_t>(position);
  }

  struct Bound {
    double time;
    std::size_t candidate;
  };

  std::vector<Bound> SortedBounds(double (*at)(const NativeMarkerRegion&)) const {
    std::vector<Bound> sorted;
    sorted.reserve(candidates_.size());
    for (std::size_t i = 0; i < candidates_.size(); ++i) {
      sorted.push_back({at(*candidates_[i]), i});
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const Bound& a, const Bound& b) { return a.time < b.time; });
    return sorted;
  }

  const std::vector<const NativeMarkerRegion*>& candidates_;
  std::vector<double> bounds_;
  double origin_ = 0.0;
  double scale_ = 0.0;
  std::size_t bucketCount_ = 1;
  std::vector<std::size_t> bucketFirst_;  // per bucket, and the bound count after the last
};

// Resolves the native regions of one timecode's events against its memberships.
class TimecodeRegionResolver {
 public:
  TimecodeRegionResolver(const EntryIndex& entries, const Timecode& timecode,
                         double nativeTimeOffset)
      : entries_(entries), timecode_(timecode), nativeTimeOffset_(nativeTimeOffset) {
    for (const TimecodeMarkerRegionMembership& membership : timecode.markerRegionMemberships) {
      if (!memberIds_.insert(membership.nativeMarkerRegionId).second) {
        continue;  // a repeated membership walks the same entry again and changes nothing
      }
      const NativeMarkerRegion* entry = entries.Find(membership.nativeMarkerRegionId);
      if (entry != nullptr && CanContain(*entry)) {
        candidates_.push_back(entry);
      }
    }
  }

  // The regions that can hold an event, in membership order.
  const std::vector<const NativeMarkerRegion*>& Candidates() const { return candidates_; }

  // On REAPER's timeline, where the entries lie.
  double TimeOf(const Event& event) const {
    return (timecode_.offsetSeconds + event.positionSeconds) - nativeTimeOffset_;
  }

  const NativeMarkerRegion* ResolveOne(const Event& event) const {
    const double time = TimeOf(event);
    if (!std::isfinite(time) || candidates_.empty()) {
      return nullptr;
    }
    if (const NativeMarkerRegion* stored = StoredRegion(event, time)) {
      return stored;
    }
    const NativeMarkerRegion* best = nullptr;
    for (const NativeMarkerRegion* candidate : candidates_) {
      if (NativeMarkerRegionContainsAbsoluteTime(*candidate, time)) {
        best = PreferRegion(best, candidate);
      }
    }
    return best;
  }

  // Each event's piece of `table` (built over the candidates), in track and event order.
  std::vector<std::size_t> FindEventPieces(const PieceTable& table) const {
    std::vector<std::size_t> pieces;
    pieces.reserve(CountTimecodeEvents(timecode_));
    for (const TimecodeTrack& track : timecode_.tracks) {
      for (const Event& event : track.events) {
        pieces.push_back(table.PieceOf(TimeOf(event)));
      }
    }
    return pieces;
  }

  // The event's answer given its answer by time: its stored region while that still holds.
  const NativeMarkerRegion* Resolve(const Event& event, const NativeMarkerRegion* byTime) const {
    // The stored region is the answer by time in the steady state; only another costs a lookup.
    if (byTime != nullptr && byTime->id == event.nativeRegionId) {
      return byTime;
    }
    const double time = TimeOf(event);
    const NativeMarkerRegion* stored =
        std::isfinite(time) && !candidates_.empty() ? StoredRegion(event, time) : nullptr;
    return stored != nullptr ? stored : byTime;
  }

 private:
  static bool CanContain(const NativeMarkerRegion& entry) {
    return entry.kind == NativeMarkerRegionKind::kRegion && std::isfinite(entry.startSeconds) &&
           std::isfinite(entry.endSeconds) && entry.startSeconds < entry.endSeconds;
  }

  // The event's stored region keeps it while that region is attached and still contains it.
  const NativeMarkerRegion* StoredRegion(const Event& event, double time) const {
    if (event.nativeRegionId.empty() || !memberIds_.contains(event.nativeRegionId)) {
      return nullptr;
    }
    const NativeMarkerRegion* entry = entries_.Find(event.nativeRegionId);
    return entry != nullptr && NativeMarkerRegionContainsAbsoluteTime(*entry, time) ? entry
                                                                                    : nullptr;
  }

  const EntryIndex& entries_;
  const Timecode& timecode_;
  double nativeTimeOffset_;
  IdSet memberIds_;
  std::vector<const NativeMarkerRegion*> candidates_;
};

// Stores each event's resolved region given its answer by time; returns whether any changed.
bool StoreResolvedRegions(Timecode& timecode, const TimecodeRegionResolver& resolver,
                          const std::vector<const NativeMarkerRegion*>& byTime) {
  bool changed = false;
  std::size_t slot = 0;
  for (TimecodeTrack& track : timecode.tracks) {
    for (Event& event : track.events) {
      const NativeMarkerRegion* answer = resolver.Resolve(event, byTime[slot++]);
      const std::string_view id = answer != nullptr ? std::string_view(answer->id) : "";
      if (event.nativeRegionId != id) {
        event.nativeRegionId = id;
        changed = true;
      }
    }
  }
  return changed;
}

// The same for the events from slot `first` on (in track and event order), `byTime[0]` being
// slot `first`'s answer; the events before it keep what they store.
bool StoreResolvedRegionsFrom(Timecode& timecode, const TimecodeRegionResolver& resolver,
                              const std::vector<const NativeMarkerRegion*>& byTime,
                              std::size_t first) {
  bool changed = false;
  std::size_t slot = 0;
  for (TimecodeTrack& track : timecode.tracks) {
    for (Event& event : track.events) {
      if (slot++ < first) {
        continue;
      }
      const NativeMarkerRegion* answer = resolver.Resolve(event, byTime[slot - 1 - first]);
      const std::string_view id = answer != nullptr ? std::string_view(answer->id) : "";
      if (event.nativeRegionId != id) {
        event.nativeRegionId = id;
        changed = true;
      }
    }
  }
  return changed;
}

struct NativeIntervalComponent {
  double start = 0.0;
  double end = 0.0;
  std::vector<const NativeMarkerRegion*> members;
};

std::vector<NativeIntervalComponent> BuildIntervalComponents(
    const std::vector<NativeMarkerRegion>& entries) {
  std::vector<const NativeMarkerRegion*> sorted;
  sorted.reserve(entries.size());
  for (const NativeMarkerRegion& entry : entries) {
    sorted.push_back(&entry);
  }
  std::sort(sorted.begin(), sorted.end(),
            [](const NativeMarkerRegion* a, const NativeMarkerRegion* b) {
              if (a->startSeconds != b->startSeconds) {
                return a->startSeconds < b->startSeconds;
              }
              return a->endSeconds < b->endSeconds;
            });
  std::vector<NativeIntervalComponent> components;
  for (const NativeMarkerRegion* entry : sorted) {
    if (components.empty() || !(entry->startSeconds <= components.back().end + kModelEpsilon)) {
      components.push_back({entry->startSeconds, entry->endSeconds, {}});
    }
    NativeIntervalComponent& component = components.back();
    component.end = std::max(component.end, entry->endSeconds);
    component.members.push_back(entry);
  }
  return components;
}

// Compared in place rather than by memcmp: ids are short, and a call would make the walk below
// keep its tables in memory and reload them around every event.
bool IsSameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      return false;
    }
  }
  return true;
}

// Asks the processor for the two lines of an event the walk below reads, its position and its
// stored region id, well before the walk reaches it. A walk reads them once, so they are asked
// for as passing data, which leaves the caches to the tables the rest of a reconcile reuses.
void PrefetchEvent([[maybe_unused]] const Event& event) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(&event.positionSeconds, 0, 0);
  __builtin_prefetch(&event.nativeRegionId, 0, 0);
#endif
}

// Passes the events from `first` on while each one's time is finite and its stored region id is
// the one its piece of `table` would store, taking their times into [low, high]; returns the
// first event it did not pass. The events lie far apart in memory, and the work on one event is
// long enough that the processor cannot reach the next events' loads by itself, so they are asked
// for some events ahead; the loop makes no call and writes no memory, so that the table and the
// extent stay in registers.
std::size_t PassHeldEvents(const std::vector<Event>& events, std::size_t first, double offset,
                           double nativeTimeOffset, const PieceTable& table,
                           const std::vector<std::string_view>& pieceIds, double& low,
                           double& high) {
  constexpr std::size_t kPrefetchAhead = 16;
  double passedLow = low;
  double passedHigh = high;
  std::size_t e = first;
  for (; e < events.size(); ++e) {
    if (e + kPrefetchAhead < events.size()) {
      PrefetchEvent(events[e + kPrefetchAhead]);
    }
    const double time = offset + events[e].positionSeconds;
    if (!std::isfinite(time) ||
        !IsSameText(events[e].nativeRegionId, pieceIds[table.PieceOf(time - nativeTimeOffset)])) {
      break;
    }
    passedLow = std::min(passedLow, time);
    passedHigh = std::max(passedHigh, time);
  }
  low = passedLow;
  high = passedHigh;
  return e;
}

// Attaches the components the timecode's span reaches, then grows the timecode around its
// memberships and content, shifting the content so that it keeps its absolute time, and stores
// its events' regions. The one walk over the events that finds the content's extent also finds
// their pieces of the time line; only a shift makes a second one.
bool AttachWidenAndRefreshTimecode(Timecode& timecode, const EntryIndex& entries,
                                   const std::vector<NativeIntervalComponent>& components,
                                   double nativeTimeOffset) {
  // Entries and components are in REAPER's timeline seconds, the bounds in the timecode's base,
  // which cannot go below 0.
  auto boundsTime = [nativeTimeOffset](double nativeSeconds) {
    return NativeTimeInTimecodeBase(nativeSeconds, nativeTimeOffset);
  };
  bool changed = false;
  const std::size_t removed =
      std::erase_if(timecode.markerRegionMemberships, [&](const auto& membership) {
        return entries.Find(membership.nativeMarkerRegionId) == nullptr;
      });
  changed = removed > 0;

  const double offset = timecode.offsetSeconds;
  const double end = timecode.endSeconds;
  double lo = offset;
  double hi = EffectiveTimecodeEnd(timecode);
  // Views into the entries, not into the memberships: the push_back below may move those.
  std::unordered_set<std::string_view> members;
  for (const TimecodeMarkerRegionMembership& membership : timecode.markerRegionMemberships) {
    const NativeMarkerRegion& entry = *entries.Find(membership.nativeMarkerRegionId);
    members.insert(entry.id);
    lo = std::min({lo, boundsTime(entry.startSeconds), boundsTime(entry.endSeconds)});
    hi = std::max({hi, boundsTime(entry.startSeconds), boundsTime(entry.endSeconds)});
  }

  auto component = std::lower_bound(
      components.begin(), components.end(), lo - nativeTimeOffset - kModelEpsilon,
      [](const NativeIntervalComponent& item, double time) { return item.end < time; });
  for (; component != components.end() && component->start + nativeTimeOffset <= hi + kModelEpsilon;
       ++component) {
    lo = std::min(lo, boundsTime(component->start));
    for (const NativeMarkerRegion* member : component->members) {
      if (members.insert(member->id).second) {
        timecode.markerRegionMemberships.push_back({member->id});
        changed = true;
      }
    }
    hi = std::max(hi, boundsTime(component->end));
  }

  const TimecodeRegionResolver resolver(entries, timecode, nativeTimeOffset);
  const PieceTable table(resolver.Candidates());
  const std::size_t eventCount = CountTimecodeEvents(timecode);
  // With no more pieces than events, folding every piece up front costs no more than folding
  // those the events fall in, and lets the walk check the stored regions on the way: when they
  // all still hold, as after most edits, the events need no second walk.
  const bool checkOnTheWay = table.PieceCount() <= eventCount;
  const std::vector<const NativeMarkerRegion*> pieceAnswers =
      checkOnTheWay ? table.Answers(std::vector<bool>(table.PieceCount(), true))
                    : std::vector<const NativeMarkerRegion*>();
  // The id each piece's answer would store, so that the usual event, whose stored id is that
  // answer's or empty with none, costs one comparison.
  std::vector<std::string_view> pieceIds(pieceAnswers.size());
  for (std::size_t piece = 0; piece < pieceAnswers.size(); ++piece) {
    if (pieceAnswers[piece] != nullptr) {
      pieceIds[piece] = pieceAnswers[piece]->id;
    }
  }
  // Events before the first whose stored region no longer holds keep theirs, so pieces are
  // kept only from there on, for storing.
  std::size_t firstUnheld = checkOnTheWay ? eventCount : 0;
  std::vector<std::size_t> pieces;
  if (firstUnheld == 0) {
    pieces.reserve(eventCount);
  }

  // Empty while low > high.
  double contentLow = std::numeric_limits<double>::infinity();
  double contentHigh = -std::numeric_limits<double>::infinity();
  auto include = [&](double low, double high) {
    contentLow = std::min(contentLow, low);
    contentHigh = std::max(contentHigh, high);
  };
  for (const TimeRange& range : timecode.ranges) {
    const double start = offset + range.startSeconds;
    const double rangeEnd = start + std::max(range.durationSeconds, 0.0);
    if (std::isfinite(start) && std::isfinite(rangeEnd)) {
      include(start, rangeEnd);
    }
  }
  std::size_t slot = 0;  // of the track's first event, in track and event order
  for (const TimecodeTrack& track : timecode.tracks) {
    const std::vector<Event>& events = track.events;
    for (std::size_t e = 0; e < events.size(); ++e) {
      if (slot + e < firstUnheld) {
        e = PassHeldEvents(events, e, offset, nativeTimeOffset, table, pieceIds, contentLow,
                           contentHigh);
        if (e == events.size()) {
          break;
        }
      }
      const Event& event = events[e];
      const double time = offset + event.positionSeconds;
      if (std::isfinite(time)) {
        include(time, time);
      }
      const std::size_t piece = table.PieceOf(time - nativeTimeOffset);
      if (slot + e < firstUnheld) {
        // No piece holds its time, or its stored id is not its piece's: it keeps the id only
        // while its stored region still holds it.
        const NativeMarkerRegion* answer =
            resolver.Resolve(event, piece == PieceTable::kNoPiece ? nullptr : pieceAnswers[piece]);
        if (event.nativeRegionId !=
            (answer != nullptr ? std::string_view(answer->id) : std::string_view())) {
          firstUnheld = slot + e;
          pieces.reserve(eventCount - firstUnheld);
        }
      }
      if (slot + e >= firstUnheld) {
        pieces.push_back(piece);
      }
    }
    slot += events.size();
  }
  if (contentLow <= contentHigh) {
    lo = std::min(lo, contentLow);
    hi = std::max(hi, contentHigh);
  }
  if (lo >= hi) {
    const double length = end - offset;
    hi = lo + ((std::isfinite(length) && length > kModelEpsilon) ? length
                                                                 : kDefaultTimecodeLengthSeconds);
  }
  ShiftTimecodeLocalContent(timecode, offset - lo);
  if (std::fabs(offset - lo) > kModelEpsilon) {
    timecode.offsetSeconds = lo;
    changed = true;
    pieces = resolver.FindEventPieces(table);  // the times moved by rounding
    firstUnheld = 0;
  }
  if (std::fabs(end - hi) > kModelEpsilon) {
    timecode.endSeconds = hi;
    changed = true;
  }
  if (firstUnheld == eventCount) {
    return changed;
  }
  return StoreResolvedRegionsFrom(timecode, resolver, table.AnswersForEvents(pieces),
                                  firstUnheld) ||
         changed;
}

// Stores every event's resolved region with an index the caller already holds.
bool RefreshMemberships(ShowProject& project, const EntryIndex& entries) {
  bool changed = false;
  for (Timecode& timecode : project.timecodes) {
    const TimecodeRegionResolver resolver(entries, timecode, project.native_time_offset_seconds);
    const PieceTable table(resolver.Candidates());
    const auto byTime = table.AnswersForEvents(resolver.FindEventPieces(table));
    changed = StoreResolvedRegions(timecode, resolver, byTime) || changed;
  }
  return changed;
}

std::string FormatSkippedStatus(std::size_t count, const std::string& firstReason) {
  return "Skipped " + std::to_string(count) + " native marker/region(s): " + firstReason;
}

}  // namespace

const NativeMarkerRegion* PreferRegion(const NativeMarkerRegion* best,
                                       const NativeMarkerRegion* candidate) {
  if (best == nullptr || candidate->startSeconds > best->startSeconds + kModelEpsilon) {
    return candidate;
  }
  if (std::fabs(candidate->startSeconds - best->startSeconds) <= kModelEpsilon &&
      candidate->id < best->id) {
    return candidate;
  }
  return best;
}

EntityState NativeMarkerRegionEffectiveState(const NativeMarkerRegion& entry) {
  if (entry.state == EntityState::kLocked) {
    return EntityState::kLocked;
  }
  return entry.hidden ? EntityState::kDisabled : EntityState::kNormal;
}

bool IsNativeMarkerRegionEditableForNormalEdit(const NativeMarkerRegion& entry,
                                               std::string* reason) {
  const bool locked = entry.state == EntityState::kLocked;
  const bool editable = !locked && !entry.hidden;
  if (!editable && reason != nullptr) {
    *reason = locked ? "Native marker/region is locked" : "Native marker/region is disabled";
  }
  return editable;
}

bool IsNativeMarkerRegionEditableForNormalEdit(const ShowProject& project, std::string_view entryId,
                                               std::string* reason) {
  const NativeMarkerRegion* entry = FindNativeMarkerRegion(project, entryId);
  if (entry == nullptr) {
    if (reason != nullptr) {
      *reason = "Native marker/region is missing";
    }
    return false;
  }
  return IsNativeMarkerRegionEditableForNormalEdit(*entry, reason);
}

bool NativeMarkerRegionContainsAbsoluteTime(const NativeMarkerRegion& entry, double seconds) {
  return entry.kind == NativeMarkerRegionKind::kRegion && std::isfinite(seconds) &&
         std::isfinite(entry.startSeconds) && std::isfinite(entry.endSeconds) &&
         entry.startSeconds < entry.endSeconds && entry.startSeconds - kModelEpsilon <= seconds &&
         seconds <= entry.endSeconds + kModelEpsilon;
}

bool NativeMarkerRegionOverlapsTimecodeBounds(const NativeMarkerRegion& entry,
                                              const Timecode& timecode, double nativeTimeOffset) {
  const double start = entry.startSeconds + nativeTimeOffset;
  const double end = entry.endSeconds + nativeTimeOffset;
  if (!std::isfinite(start) || !std::isfinite(end)) {
    return false;
  }
  const double low = timecode.offsetSeconds - kModelEpsilon;
  const double high = timecode.endSeconds + kModelEpsilon;
  if (entry.kind == NativeMarkerRegionKind::kMarker || std::fabs(end - start) <= kModelEpsilon) {
    return low <= start && start <= high;
  }
  return low <= std::max(start, end) && std::min(start, end) <= high;
}

double NativeTimeInTimecodeBase(double nativeSeconds, double nativeTimeOffset) {
  const double time = nativeSeconds + nativeTimeOffset;
  return std::isfinite(time) && time < 0.0 ? 0.0 : time;
}

std::optional<std::pair<double, double>> NativeExtentInTimecodeBase(const NativeMarkerRegion& entry,
                                                                    double nativeTimeOffset) {
  const double start = NativeTimeInTimecodeBase(entry.startSeconds, nativeTimeOffset);
  const double end = NativeTimeInTimecodeBase(entry.endSeconds, nativeTimeOffset);
  if (!std::isfinite(start) || !std::isfinite(end)) return std::nullopt;
  return std::pair(std::min(start, end), std::max(start, end));
}

const NativeMarkerRegion* ResolveEventNativeRegion(const ShowProject& project,
                                                   const Timecode& timecode, const Event& event) {
  const EntryIndex entries(project);
  return TimecodeRegionResolver(entries, timecode, project.native_time_offset_seconds)
      .ResolveOne(event);
}

std::size_t CountEventsResolvedToNativeRegion(const ShowProject& project, const Timecode& timecode,
                                              std::string_view entryId) {
  if (entryId.empty()) {
    return 0;
  }
  const auto counts = CountEventsPerResolvedNativeRegion(project, timecode);
  const auto it = counts.find(entryId);
  return it == counts.end() ? 0 : it->second;
}

std::unordered_map<std::string_view, std::size_t> CountEventsPerResolvedNativeRegion(
    const ShowProject& project, const Timecode& timecode) {
  const EntryIndex entries(project);
  const TimecodeRegionResolver resolver(entries, timecode, project.native_time_offset_seconds);
  const PieceTable table(resolver.Candidates());
  const auto byTime = table.AnswersForEvents(resolver.FindEventPieces(table));
  std::unordered_map<std::string_view, std::size_t> counts;
  std::size_t slot = 0;
  for (const TimecodeTrack& track : timecode.tracks) {
    for (const Event& event : track.events) {
      const NativeMarkerRegion* answer = resolver.Resolve(event, byTime[slot++]);
      if (answer != nullptr && !answer->id.empty()) ++counts[answer->id];
    }
  }
  return counts;
}

bool RefreshEventNativeRegionMemberships(ShowProject& project) {
  return RefreshMemberships(project, EntryIndex(project));
}

std::vector<std::string> GetUnassignedNativeMarkerRegionIds(const ShowProject& project) {
  IdSet memberIds;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeMarkerRegionMembership& membership : timecode.markerRegionMemberships) {
      memberIds.insert(membership.nativeMarkerRegionId);
    }
  }
  std::vector<std::string> ids;
  for (const NativeMarkerRegion& entry : project.native_marker_regions) {
    if (memberIds.contains(entry.id)) {
      continue;
    }
    const bool overlaps = std::any_of(project.timecodes.begin(), project.timecodes.end(),
                                      [&](const Timecode& timecode) {
                                        return NativeMarkerRegionOverlapsTimecodeBounds(
                                            entry, timecode, project.native_time_offset_seconds);
                                      });
    if (!overlaps) {
      ids.push_back(entry.id);
    }
  }
  return ids;
}

ModelMutationResult UpsertNativeMarkerRegion(ShowProject& project,
                                             const NativeMarkerRegion& entry) {
  if (entry.id.empty()) {
    return {false, kIdEmptyText};
  }
  if (entry.guid.empty()) {
    return {false, kGuidEmptyText};
  }
  if (const char* problem = FindEntryProblem(entry, CollectTrackIds(project))) {
    return {false, problem};
  }
  std::vector<NativeMarkerRegion>& list = project.native_marker_regions;
  for (const NativeMarkerRegion& other : list) {
    if (other.guid == entry.guid && other.id != entry.id) {
      return {false, kGuidUniqueText};
    }
  }
  ModelMutationResult result;
  const auto existing =
      std::find_if(list.begin(), list.end(),
                   [&](const NativeMarkerRegion& other) { return other.id == entry.id; });
  if (existing == list.end()) {
    list.push_back(entry);
    result.changed = true;
  } else if (!AreEntriesEqual(*existing, entry)) {
    *existing = entry;
    result.changed = true;
  }
  result.changed = RefreshEventNativeRegionMemberships(project) || result.changed;
  return result;
}

NativeMarkerRegionReconcileResult ReconcileNativeMarkerRegions(
    ShowProject& project, const std::vector<NativeMarkerRegion>& observed) {
  NativeMarkerRegionReconcileResult result;
  auto refuse = [&result](const char* text) {
    result.changed = false;
    result.error = text;
    result.skippedCount = 0;
    result.status.clear();
    return result;
  };
  std::vector<NativeMarkerRegion>& current = project.native_marker_regions;
  std::unordered_map<std::string_view, const NativeMarkerRegion*> currentByGuid;
  currentByGuid.reserve(current.size());
  for (const NativeMarkerRegion& entry : current) {
    currentByGuid.emplace(entry.guid, &entry);
  }
  const IdSet trackIds = CollectTrackIds(project);
  {
    IdSet guids;
    guids.reserve(observed.size());
    for (const NativeMarkerRegion& entry : observed) {
      if (entry.guid.empty()) {
        return refuse(kGuidEmptyText);
      }
      if (!guids.insert(entry.guid).second) {
        return refuse(kGuidUniqueText);
      }
    }
  }
  auto findCurrent = [&](const std::string& guid) -> const NativeMarkerRegion* {
    const auto found = currentByGuid.find(guid);
    return found == currentByGuid.end() ? nullptr : found->second;
  };
  auto dropStaleTrack = [&](NativeMarkerRegion& entry) {
    if (!entry.trackId.empty() && !trackIds.contains(entry.trackId)) {
      entry.trackId.clear();
    }
  };

  std::uint64_t counter = project.next_generated_id == 0 ? 1 : project.next_generated_id;
  std::optional<TakenIdNumbers> taken;
  std::optional<IdSet> otherRecordIds;
  bool gaveNewId = false;
  std::vector<NativeMarkerRegion> working;
  working.reserve(observed.size());
  std::unordered_map<std::string, std::size_t> workingById;
  workingById.reserve(observed.size());

  for (const NativeMarkerRegion& observation : observed) {
    NativeMarkerRegion copy = observation;
    const NativeMarkerRegion* match = findCurrent(observation.guid);
    if (match != nullptr) {
      copy.id = match->id;
      copy.state = match->state;
      if (copy.trackId.empty()) {
        copy.trackId = match->trackId;
        dropStaleTrack(copy);  // the bound track was deleted since
      }
      if (copy.carriedText.empty()) {
        copy.carriedText = match->carriedText;
      }
    }
    const char* problem =
        (match != nullptr && copy.id.empty()) ? kIdEmptyText : FindEntryProblem(copy, trackIds);
    if (problem != nullptr) {
      if (result.skippedCount++ == 0) {
        result.status = problem;
      }
      if (match == nullptr) {
        continue;
      }
      // An unusable reading keeps the entry the model already has, with all it carries.
      copy = *match;
      dropStaleTrack(copy);
      if (copy.id.empty() || FindEntryProblem(copy, trackIds) != nullptr) {
        continue;
      }
    }
    if (copy.id.empty()) {
      if (!taken) {
        taken.emplace();
        taken->AddModel(project, counter);
        // Ids that observations bring along are taken too, so a new id never lands on one.
        for (const NativeMarkerRegion& other : observed) {
          if (!other.id.empty() && findCurrent(other.guid) == nullptr) {
            taken->Add(other.id);
          }
        }
      }
      std::optional<std::uint64_t> number = taken->Take(counter);
      if (!number) {
        // A counter run up to the last number starts over from 1, as for every other record;
        // the numbers below the counter are only gathered now.
        counter = 1;
        taken->AddModel(project, counter);
        number = taken->Take(counter);
      }
      if (!number) {
        return refuse(kIdEmptyText);
      }
      copy.id = MakeMarkerRegionId(*number);
      gaveNewId = true;
    } else if (match == nullptr) {
      if (!otherRecordIds) {
        otherRecordIds = CollectOtherRecordIds(project);
      }
      if (otherRecordIds->contains(copy.id)) {
        return refuse(kIdUniqueText);
      }
    }
    if (!workingById.emplace(copy.id, working.size()).second) {
      return refuse(kIdUniqueText);
    }
    working.push_back(std::move(copy));
  }

  std::vector<NativeMarkerRegion> next;
  next.reserve(working.size());
  std::vector<bool> placed(working.size(), false);
  for (const NativeMarkerRegion& entry : current) {
    const auto found = workingById.find(entry.id);
    if (found != workingById.end() && !placed[found->second]) {
      placed[found->second] = true;
      next.push_back(std::move(working[found->second]));
    }
  }
  for (std::size_t i = 0; i < working.size(); ++i) {
    if (!placed[i]) {
      next.push_back(std::move(working[i]));
    }
  }
  const bool same = next.size() == current.size() &&
                    std::equal(next.begin(), next.end(), current.begin(), AreEntriesEqual);
  if (!same) {
    current = std::move(next);
    result.changed = true;
  }
  if (gaveNewId) {
    project.next_generated_id = counter;
  }

  const EntryIndex entries(project);
  const std::vector<NativeIntervalComponent> components = BuildIntervalComponents(current);
  for (Timecode& timecode : project.timecodes) {
    result.changed = AttachWidenAndRefreshTimecode(timecode, entries, components,
                                                   project.native_time_offset_seconds) ||
                     result.changed;
  }
  if (result.skippedCount > 0) {
    result.status = FormatSkippedStatus(result.skippedCount, result.status);
  }
  return result;
}

ModelMutationResult AddNativeMarkerRegionToTimecode(ShowProject& project,
                                                    std::string_view timecodeId,
                                                    std::string_view entryId) {
  Timecode* timecode = FindTimecode(project, timecodeId);
  const NativeMarkerRegion* entry = FindNativeMarkerRegion(project, entryId);
  if (timecode == nullptr || entry == nullptr) {
    return {};
  }
  NormalEditability editability = GetTimecodeNormalEditability(project, timecodeId);
  if (!editability.editable) {
    return {false, editability.reason.empty() ? kTimecodeNotEditableText : editability.reason};
  }
  for (const TimecodeMarkerRegionMembership& membership : timecode->markerRegionMemberships) {
    if (membership.nativeMarkerRegionId == entryId) {
      return {};
    }
  }
  // REAPER's timeline seconds in the timecode's base; the part before 0 is out of its reach.
  const double start =
      NativeTimeInTimecodeBase(entry->startSeconds, project.native_time_offset_seconds);
  const double end =
      NativeTimeInTimecodeBase(entry->endSeconds, project.native_time_offset_seconds);
  timecode->markerRegionMemberships.push_back({std::string(entryId)});
  ModelMutationResult expansion =
      ExpandTimecodeBoundsToContainAbsoluteRangeInternal(project, timecodeId, false, start, end);
  if (!expansion.error.empty()) {
    return expansion;
  }
  RefreshEventNativeRegionMemberships(project);
  return {true, {}};
}

ModelMutationResult RemoveNativeMarkerRegionFromTimecode(ShowProject& project,
                                                         std::string_view timecodeId,
                                                         std::string_view entryId) {
  Timecode* timecode = FindTimecode(project, timecodeId);
  if (timecode == nullptr) {
    return {};
  }
  NormalEditability editability = GetTimecodeNormalEditability(project, timecodeId);
  if (!editability.editable) {
    return {false, editability.reason.empty() ? kTimecodeNotEditableText : editability.reason};
  }
  const std::size_t removed = std::erase_if(
      timecode->markerRegionMemberships,
      [&](const auto& membership) { return membership.nativeMarkerRegionId == entryId; });
  const bool refreshed = RefreshEventNativeRegionMemberships(project);
  return {removed > 0 || refreshed, {}};
}

}  // namespace vlt3
