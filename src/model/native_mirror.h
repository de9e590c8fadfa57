#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/model_mutation_result.h"
#include "model/show_project.h"

// The model's mirror of REAPER's markers and regions: merging REAPER's list, attaching entries to
// timecodes, and which native region each event lies in.
namespace vlt3 {

// Locked stays locked; otherwise a hidden entry counts as disabled and any other as normal.
EntityState NativeMarkerRegionEffectiveState(const NativeMarkerRegion& entry);
bool IsNativeMarkerRegionEditableForNormalEdit(const NativeMarkerRegion& entry,
                                               std::string* reason = nullptr);
bool IsNativeMarkerRegionEditableForNormalEdit(const ShowProject& project, std::string_view entryId,
                                               std::string* reason = nullptr);

// A region with start < end contains t when start - 1e-9 <= t <= end + 1e-9; a marker contains
// nothing.
bool NativeMarkerRegionContainsAbsoluteTime(const NativeMarkerRegion& entry, double seconds);
// `nativeTimeOffset` (the project's `native_time_offset_seconds`) brings the entry's REAPER
// timeline seconds to the timecode's time base.
bool NativeMarkerRegionOverlapsTimecodeBounds(const NativeMarkerRegion& entry,
                                              const Timecode& timecode, double nativeTimeOffset);
// An entry's time in the timecodes' base, where nothing lies before 0; a time that is not finite
// stays so.
double NativeTimeInTimecodeBase(double nativeSeconds, double nativeTimeOffset);
// The entry's extent in that base, earlier time first; none when a time is not finite.
std::optional<std::pair<double, double>> NativeExtentInTimecodeBase(const NativeMarkerRegion& entry,
                                                                    double nativeTimeOffset);

// Of two regions that both contain a time, the one the event lies in: the latest start wins;
// starts within 1e-9 count as equal and the smaller id wins. `best` may be null.
const NativeMarkerRegion* PreferRegion(const NativeMarkerRegion* best,
                                       const NativeMarkerRegion* candidate);
// The attached region the event lies in: its stored region while that still contains it, else
// the containing one with the latest start (starts within 1e-9: the smaller id). Null when none.
const NativeMarkerRegion* ResolveEventNativeRegion(const ShowProject& project,
                                                   const Timecode& timecode, const Event& event);
std::size_t CountEventsResolvedToNativeRegion(const ShowProject& project, const Timecode& timecode,
                                              std::string_view entryId);
// The same count for every region the timecode's events resolve to, in one pass; the keys view
// the project's entry ids.
std::unordered_map<std::string_view, std::size_t> CountEventsPerResolvedNativeRegion(
    const ShowProject& project, const Timecode& timecode);
// Stores every event's resolved region id; returns whether any event changed.
bool RefreshEventNativeRegionMemberships(ShowProject& project);
// Entries that are attached to no timecode and overlap no timecode's bounds, in list order.
std::vector<std::string> GetUnassignedNativeMarkerRegionIds(const ShowProject& project);

ModelMutationResult UpsertNativeMarkerRegion(ShowProject& project, const NativeMarkerRegion& entry);

// A reconcile that skipped unusable observations still succeeds: `skippedCount` says how many
// were left out and `status` says why (the first reason), so one odd REAPER marker cannot block
// every later reconcile.
struct NativeMarkerRegionReconcileResult : ModelMutationResult {
  std::size_t skippedCount = 0;
  std::string status;
};

// Merges what REAPER reports (matched by GUID), attaches entries to the timecodes whose span
// they touch, widens those timecodes and refreshes the events' regions. A refusal changes
// nothing.
NativeMarkerRegionReconcileResult ReconcileNativeMarkerRegions(
    ShowProject& project, const std::vector<NativeMarkerRegion>& observed);

ModelMutationResult AddNativeMarkerRegionToTimecode(ShowProject& project,
                                                    std::string_view timecodeId,
                                                    std::string_view entryId);
ModelMutationResult RemoveNativeMarkerRegionFromTimecode(ShowProject& project,
                                                         std::string_view timecodeId,
                                                         std::string_view entryId);

}  // namespace vlt3
