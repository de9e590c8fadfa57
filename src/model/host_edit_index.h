#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/event_host_edits.h"
#include "model/selection_model.h"
#include "model/show_project.h"

// Working indexes shared by the marker-edit batch and the group move. They hold plain pointers
// into the project, which stay valid because neither operation adds or removes records or changes
// ids; they live for one call.
namespace vlt3 {

// Absolute seconds, half-open [start, end).
struct HostEditLockedInterval {
  double start = 0.0;
  double end = 0.0;
};

struct HostEditTimecodeIndex {
  Timecode* timecode = nullptr;
  std::vector<HostEditLockedInterval> lockedIntervals;  // sorted once finalised
  std::vector<double> lockedEndRunningMax;              // per sorted interval
  std::unordered_set<std::string_view> membershipIds;
  std::vector<const NativeMarkerRegion*> memberRegions;  // attached regions with start < end
  std::vector<Event*> events;                            // track order, then event order
  double nativeTimeOffset = 0.0;  // the project's: takes event times to REAPER's timeline
  double contentStart = 0.0;
  double contentEnd = 0.0;
  bool hasContent = false;
  bool expansionRequested = false;
  double requestedStart = 0.0;
  double requestedEnd = 0.0;
};

struct HostEditSequenceIndex {
  Sequence* sequence = nullptr;
  std::unordered_map<std::string_view, Cue*> cues;  // the first cue with an id wins
};

struct HostEditEventContext {
  std::size_t timecodeIndex = 0;
  TimecodeTrack* track = nullptr;
  Event* event = nullptr;
  const HostEditSequenceIndex* sequence = nullptr;  // null: the track names no sequence
};

using NativeMarkerRegionMap = std::unordered_map<std::string_view, const NativeMarkerRegion*>;

struct HostEditIndexes {
  NativeMarkerRegionMap nativeEntries;           // the first entry with an id wins
  std::vector<HostEditTimecodeIndex> timecodes;  // project order
  std::vector<HostEditSequenceIndex> sequences;
  std::unordered_map<std::string_view, std::size_t> sequenceById;
  std::unordered_map<std::string_view, HostEditEventContext> events;  // the first event wins
  bool repeatedEventId = false;  // an id with a context was met on a second event
};

// Indexes every timecode of the project and counts every event in `eventsIndexed`. Contexts are
// recorded for every event, or only for the ids in `onlyEvents` when it is given; sequence
// indexes are built only when asked for.
HostEditIndexes BuildHostEditIndexes(ShowProject& project, const SelectionIdSet* onlyEvents,
                                     bool withSequences, EventHostEditBatchStats& stats);

// Ignores an interval with a non-finite bound or without positive length.
void AddHostEditLockedInterval(HostEditTimecodeIndex& index, double start, double end);
void FinalizeHostEditLockedIntervals(HostEditTimecodeIndex& index);
// True when some interval has start <= t < end; a binary search over the finalised intervals.
bool HostEditPositionIsLocked(const HostEditTimecodeIndex& index, double absoluteSeconds);

// Takes the absolute time into the index's expansion request.
void RequestHostEditExpansion(HostEditTimecodeIndex& index, double absoluteSeconds);
// The start the expansion will give the index's timecode: its offset, the requested start or the
// content's, whichever is earliest.
double HostEditExpandedStart(const HostEditTimecodeIndex& index);
// Widens an index's timecode to take in its expansion request and its content extent, once.
// Content keeps its absolute time; bounds only grow. Returns whether the bounds changed.
bool ExpandHostEditTimecodeBoundsOnce(HostEditTimecodeIndex& index);

// Stores in each event of the given indexes the attached native region it lies in: its current
// one while that still contains it, else the containing one that starts last. One sorted sweep
// per timecode. Returns whether an event changed.
bool RefreshHostEditMemberships(std::span<HostEditTimecodeIndex* const> indexes,
                                const NativeMarkerRegionMap& nativeEntries,
                                EventHostEditBatchStats& stats);

}  // namespace vlt3
