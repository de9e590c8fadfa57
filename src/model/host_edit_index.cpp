/*
 * Builds lookup tables over a project for a batch of event edits, then uses them to test
 * positions, widen timecodes and reassign native regions. One walk gathers each timecode's content
 * extent, locked intervals, attached regions and events. Expansion requests are merged and applied
 * together, and regions are reassigned in one sweep over time. The tables hold raw pointers into
 * the project's own lists, so adding or removing records there makes them stale. Locked intervals
 * have to be finalized after they are added and before positions are tested.
 */
#include "model/host_edit_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <utility>

#include "model/native_mirror.h"
#include "model/timecode_bounds.h"
#include "model/validation_policies.h"

namespace vlt3 {

namespace {

// An attached native region counts as locked from just before its start.
constexpr double kNativeLockLeadSeconds = 1e-9;

// Widens [start, end] to take in [low, high]; the first range taken in sets it.
void Widen(bool& isSet, double& start, double& end, double low, double high) {
  if (!isSet) {
    start = low;
    end = high;
    isSet = true;
    return;
  }
  start = std::min(start, low);
  end = std::max(end, high);
}

void TakeIn(HostEditTimecodeIndex& index, double low, double high) {
  Widen(index.hasContent, index.contentStart, index.contentEnd, low, high);
}

// Markers and empty or reversed regions fail, so they lock no time and take no part in the sweep.
bool IsFiniteRegion(const NativeMarkerRegion& entry) {
  return entry.kind == NativeMarkerRegionKind::kRegion && std::isfinite(entry.startSeconds) &&
         std::isfinite(entry.endSeconds) && entry.startSeconds < entry.endSeconds;
}

// Ranges are stored relative to the timecode: with an offset of 100, a range at 5 lasting 10
// covers 105 to 115. A negative duration counts as 0; such a range still widens the content but
// locks nothing, since empty intervals are dropped.
void IndexRanges(HostEditTimecodeIndex& index) {
  const Timecode& timecode = *index.timecode;
  for (const TimeRange& range : timecode.ranges) {
    const double start = timecode.offsetSeconds + range.startSeconds;
    const double end = start + std::max(range.durationSeconds, 0.0);
    if (!std::isfinite(start) || !std::isfinite(end)) {
      continue;
    }
    TakeIn(index, std::min(start, end), std::max(start, end));
    if (range.state != EntityState::kNormal) {
      AddHostEditLockedInterval(index, start, end);
    }
  }
}

// Entries hold REAPER's timeline seconds: `nativeTimeOffset` takes them to absolute time.
void IndexMemberships(HostEditTimecodeIndex& index, const NativeMarkerRegionMap& nativeEntries,
                      double nativeTimeOffset) {
  for (const TimecodeMarkerRegionMembership& membership : index.timecode->markerRegionMemberships) {
    // Noted even when no entry has this id; whoever reads the set looks the entry up separately.
    index.membershipIds.insert(membership.nativeMarkerRegionId);
    const auto found = nativeEntries.find(membership.nativeMarkerRegionId);
    if (found == nativeEntries.end()) {
      continue;
    }
    const NativeMarkerRegion& entry = *found->second;
    const double start = entry.startSeconds + nativeTimeOffset;
    const double end = entry.endSeconds + nativeTimeOffset;
    if (const auto native = NativeExtentInTimecodeBase(entry, nativeTimeOffset)) {
      TakeIn(index, native->first, native->second);
    }
    if (IsFiniteRegion(entry)) {
      index.memberRegions.push_back(&entry);
      if (NativeMarkerRegionEffectiveState(entry) != EntityState::kNormal) {
        AddHostEditLockedInterval(index, start - kNativeLockLeadSeconds, end);
      }
    }
  }
}

// A region whose start is greater, or equal with a smaller id, is nearer the heap's top.
struct StartsEarlier {
  bool operator()(const NativeMarkerRegion* a, const NativeMarkerRegion* b) const {
    if (a->startSeconds != b->startSeconds) {
      return a->startSeconds < b->startSeconds;
    }
    // The queue keeps its greatest element on top, so the reversed comparison is what puts the
    // smaller id first.
    return a->id > b->id;
  }
};

// An event keeps its region as long as the region is still attached and still contains it within
// the tolerance, even if another region would now win. Without this, events under overlapping
// regions could change region on any refresh.
bool StillContains(const HostEditTimecodeIndex& index, const NativeMarkerRegionMap& nativeEntries,
                   const Event& event, double t) {
  if (event.nativeRegionId.empty() || !index.membershipIds.contains(event.nativeRegionId)) {
    return false;
  }
  const auto found = nativeEntries.find(event.nativeRegionId);
  if (found == nativeEntries.end()) {
    return false;
  }
  const NativeMarkerRegion& entry = *found->second;
  return IsFiniteRegion(entry) && entry.startSeconds - kModelEpsilon <= t &&
         t <= entry.endSeconds + kModelEpsilon;
}

// Starts within 1e-9 of each other count as one start, and the smaller id wins among them. That
// is no strict order, so the attached regions are folded in their attachment order.
const NativeMarkerRegion* ResolveByWalk(const HostEditTimecodeIndex& index,
                                        const NativeMarkerRegionMap& nativeEntries, double t) {
  const NativeMarkerRegion* best = nullptr;
  for (const TimecodeMarkerRegionMembership& membership : index.timecode->markerRegionMemberships) {
    const auto found = nativeEntries.find(membership.nativeMarkerRegionId);
    if (found == nativeEntries.end() ||
        !NativeMarkerRegionContainsAbsoluteTime(*found->second, t)) {
      continue;
    }
    best = PreferRegion(best, found->second);
  }
  return best;
}

// Two starts apart by no more than 1e-9 and yet not equal: the sweep's exact order would part
// them.
bool HasNearStarts(const std::vector<const NativeMarkerRegion*>& sortedRegions) {
  // Comparing neighbours is enough: in sorted order, if two different starts lie that close, some
  // neighbouring pair between them does too. Equal starts are fine, since the id decides there.
  for (std::size_t i = 1; i < sortedRegions.size(); ++i) {
    const double gap = sortedRegions[i]->startSeconds - sortedRegions[i - 1]->startSeconds;
    if (gap > 0.0 && gap <= kModelEpsilon) {
      return true;
    }
  }
  return false;
}

// Sweeps events in time order against regions in start order, with the started regions on a heap
// whose top has the latest start. With region A from 0 to 100 and B from 10 to 20, an event at 15
// gets B; at 30 B is popped and the event gets A. Returns whether some event's region changed.
bool RefreshIndex(HostEditTimecodeIndex& index, const NativeMarkerRegionMap& nativeEntries,
                  EventHostEditBatchStats& stats) {
  std::vector<const NativeMarkerRegion*> regions = index.memberRegions;
  std::sort(regions.begin(), regions.end(),
            [](const NativeMarkerRegion* a, const NativeMarkerRegion* b) {
              if (a->startSeconds != b->startSeconds) {
                return a->startSeconds < b->startSeconds;
              }
              return a->id < b->id;
            });
  const bool walkEach = HasNearStarts(regions);
  // On REAPER's timeline, where the regions lie.
  const double offset = index.timecode->offsetSeconds;
  std::vector<std::pair<double, Event*>> order;
  order.reserve(index.events.size());
  for (Event* event : index.events) {
    // With a timecode offset of 100, a position of 5 and a native offset of 2, the event lies at
    // 103 on the regions' timeline.
    order.emplace_back((offset + event->positionSeconds) - index.nativeTimeOffset, event);
  }
  // Events without a finite time sort last and lie in no region.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    // A NaN compared with < would break the strict ordering the sort needs, so finiteness is
    // compared first and two non-finite times count as equal.
    const bool aFinite = std::isfinite(a.first);
    const bool bFinite = std::isfinite(b.first);
    if (aFinite != bFinite) {
      return aFinite;
    }
    return aFinite && a.first < b.first;
  });
  std::priority_queue<const NativeMarkerRegion*, std::vector<const NativeMarkerRegion*>,
                      StartsEarlier>
      open;
  std::size_t next = 0;
  bool changed = false;
  for (const auto& [t, event] : order) {
    ++stats.membershipEventsVisited;
    std::string_view regionId;
    if (std::isfinite(t)) {
      // `next` only moves forward, so a region is pushed at most once; times ascend, so one that
      // has started stays started.
      while (next < regions.size() && regions[next]->startSeconds - kModelEpsilon <= t) {
        open.push(regions[next++]);
      }
      // Only the top has to be current. An expired region further down does no harm and is popped
      // when it surfaces, and since times ascend, no later event can need it.
      while (!open.empty() && t > open.top()->endSeconds + kModelEpsilon) {
        open.pop();
      }
      // The event's present region comes first, then the full walk where near starts rule out the
      // heap's order, then the heap's top.
      if (StillContains(index, nativeEntries, *event, t)) {
        regionId = event->nativeRegionId;
      } else if (walkEach) {
        const NativeMarkerRegion* region = ResolveByWalk(index, nativeEntries, t);
        regionId = region == nullptr ? std::string_view() : std::string_view(region->id);
      } else if (!open.empty()) {
        regionId = open.top()->id;
      }
    }
    // An event in no region, or without a finite time, arrives here with an empty view, which
    // clears a stored id.
    if (event->nativeRegionId != regionId) {
      event->nativeRegionId = std::string(regionId);
      changed = true;
    }
  }
  return changed;
}

}  // namespace

// `onlyEvents` limits just the lookup by event id; the other events still count towards the
// content extent and the membership refresh. Without sequences, the event contexts carry a null
// sequence.
HostEditIndexes BuildHostEditIndexes(ShowProject& project, const SelectionIdSet* onlyEvents,
                                     bool withSequences, EventHostEditBatchStats& stats) {
  HostEditIndexes indexes;
  indexes.nativeEntries.reserve(project.native_marker_regions.size());
  for (const NativeMarkerRegion& entry : project.native_marker_regions) {
    indexes.nativeEntries.emplace(entry.id, &entry);
  }
  if (withSequences) {
    indexes.sequences.reserve(project.sequences.size());
    for (Sequence& sequence : project.sequences) {
      // The first sequence with an id wins and later ones are skipped. The size passed in is the
      // place the entry added below will get.
      if (!indexes.sequenceById.emplace(sequence.id, indexes.sequences.size()).second) {
        continue;
      }
      HostEditSequenceIndex& index = indexes.sequences.emplace_back();
      index.sequence = &sequence;
      index.cues.reserve(sequence.cues.size());
      for (Cue& cue : sequence.cues) {
        index.cues.emplace(cue.id, &cue);
      }
    }
  }
  if (onlyEvents == nullptr) {
    indexes.events.reserve(project.CountEvents());
  }
  indexes.timecodes.reserve(project.timecodes.size());
  for (Timecode& timecode : project.timecodes) {
    const std::size_t timecodeIndex = indexes.timecodes.size();
    HostEditTimecodeIndex& index = indexes.timecodes.emplace_back();
    index.timecode = &timecode;
    index.nativeTimeOffset = project.native_time_offset_seconds;
    IndexRanges(index);
    IndexMemberships(index, indexes.nativeEntries, project.native_time_offset_seconds);
    for (TimecodeTrack& track : timecode.tracks) {
      const HostEditSequenceIndex* sequence = nullptr;
      if (const auto found = indexes.sequenceById.find(track.sequenceId);
          found != indexes.sequenceById.end()) {
        // This pointer stays good because the list of sequence indexes was completed above and
        // does not grow again.
        sequence = &indexes.sequences[found->second];
      }
      for (Event& event : track.events) {
        index.events.push_back(&event);
        ++stats.eventsIndexed;
        const double time = timecode.offsetSeconds + event.positionSeconds;
        if (std::isfinite(time)) {
          TakeIn(index, time, time);
        }
        if (onlyEvents != nullptr && !onlyEvents->contains(event.id)) {
          continue;
        }
        // The first event with an id keeps the entry; a further one only raises the flag. Repeats
        // among events left out by the filter are not noticed.
        if (!indexes.events
                 .emplace(event.id, HostEditEventContext{timecodeIndex, &track, &event, sequence})
                 .second) {
          indexes.repeatedEventId = true;
        }
      }
    }
    // Has to follow both indexing calls above, as each of them may add intervals.
    FinalizeHostEditLockedIntervals(index);
  }
  return indexes;
}

// Empty, reversed and non-finite intervals are dropped. An added interval needs a finalizing pass
// before lookups can rely on it.
void AddHostEditLockedInterval(HostEditTimecodeIndex& index, double start, double end) {
  if (!std::isfinite(start) || !std::isfinite(end) || !(start < end)) {
    return;
  }
  index.lockedIntervals.push_back({start, end});
}

// Sorts by start and stores, for each place, the greatest end so far. Intervals 0 to 50 and 10 to
// 20 give 50 and 50. The maxima are rebuilt from scratch, so this can run again after more
// additions.
void FinalizeHostEditLockedIntervals(HostEditTimecodeIndex& index) {
  std::sort(index.lockedIntervals.begin(), index.lockedIntervals.end(),
            [](const HostEditLockedInterval& a, const HostEditLockedInterval& b) {
              return a.start != b.start ? a.start < b.start : a.end < b.end;
            });
  index.lockedEndRunningMax.clear();
  index.lockedEndRunningMax.reserve(index.lockedIntervals.size());
  double runningMax = -std::numeric_limits<double>::infinity();
  for (const HostEditLockedInterval& interval : index.lockedIntervals) {
    runningMax = std::max(runningMax, interval.end);
    index.lockedEndRunningMax.push_back(runningMax);
  }
}

bool HostEditPositionIsLocked(const HostEditTimecodeIndex& index, double absoluteSeconds) {
  if (std::isnan(absoluteSeconds)) {
    return false;
  }
  // Finds how many intervals start at or before the time; it is locked if the greatest end among
  // them lies beyond it. For 0 to 50 and 10 to 20, time 30 counts two intervals with a greatest
  // end of 50 and is locked, though the nearest interval has ended. An end itself is outside: 50
  // is not locked.
  const auto after = std::upper_bound(
      index.lockedIntervals.begin(), index.lockedIntervals.end(), absoluteSeconds,
      [](double t, const HostEditLockedInterval& interval) { return t < interval.start; });
  const auto count = static_cast<std::size_t>(after - index.lockedIntervals.begin());
  return count > 0 && count <= index.lockedEndRunningMax.size() &&
         absoluteSeconds < index.lockedEndRunningMax[count - 1];
}

// Only records the wish: requests at 5 and 90 merge into one range from 5 to 90, and the timecode
// stays as it is until the expansion is applied.
void RequestHostEditExpansion(HostEditTimecodeIndex& index, double absoluteSeconds) {
  Widen(index.expansionRequested, index.requestedStart, index.requestedEnd, absoluteSeconds,
        absoluteSeconds);
}

// The current offset is among the candidates, so a request inside the timecode does not pull its
// start later.
double HostEditExpandedStart(const HostEditTimecodeIndex& index) {
  const double start = std::min(index.requestedStart, index.timecode->offsetSeconds);
  return index.hasContent ? std::min(start, index.contentStart) : start;
}

// Lowers the start and raises the end to hold requests and content while absolute times stay put.
// With an offset of 100 and a request at 90, local content shifts by 10, so an event at position 5
// moves to 15 and still lies at 105. Returns whether a bound moved by more than the tolerance.
bool ExpandHostEditTimecodeBoundsOnce(HostEditTimecodeIndex& index) {
  if (index.timecode == nullptr || !index.expansionRequested) {
    return false;
  }
  Timecode& timecode = *index.timecode;
  const double offset = timecode.offsetSeconds;
  const double end = timecode.endSeconds;
  const double newStart = HostEditExpandedStart(index);
  double newEnd = std::max(index.requestedEnd, EffectiveTimecodeEnd(timecode));
  if (index.hasContent) {
    newEnd = std::max(newEnd, index.contentEnd);
  }
  // With no span left between the bounds, the timecode keeps its former length, or takes the
  // default when that was not usable.
  if (newStart >= newEnd) {
    const double length = end - offset;
    newEnd = newStart + ((std::isfinite(length) && length > kModelEpsilon)
                             ? length
                             : kDefaultTimecodeLengthSeconds);
  }
  ShiftTimecodeLocalContent(timecode, offset - newStart);
  bool changed = false;
  if (std::fabs(offset - newStart) > kModelEpsilon) {
    timecode.offsetSeconds = newStart;
    changed = true;
  }
  if (std::fabs(end - newEnd) > kModelEpsilon) {
    timecode.endSeconds = newEnd;
    changed = true;
  }
  return changed;
}

// Reads offsets and positions as they are now, so it belongs after the edits and the expansion;
// attached regions are those found when the indexes were built. Null entries are skipped, and a
// change in one timecode does not stop the rest from being refreshed.
bool RefreshHostEditMemberships(std::span<HostEditTimecodeIndex* const> indexes,
                                const NativeMarkerRegionMap& nativeEntries,
                                EventHostEditBatchStats& stats) {
  ++stats.membershipRefreshes;
  bool changed = false;
  for (HostEditTimecodeIndex* index : indexes) {
    if (index != nullptr && index->timecode != nullptr &&
        RefreshIndex(*index, nativeEntries, stats)) {
      changed = true;
    }
  }
  return changed;
}

}  // namespace vlt3
