/*
 * Turns the show model into the rows of one table view, and then each row into the text, colour
 * and time values its cells show. BuildTableRowCache comes first: it fills the id list of the
 * chosen view and a parallel list of model indices, then resolves event targets and counts so that
 * cells need not walk the model again. Later the Locate functions try a row's stored indices,
 * check that the id found there still matches, and otherwise search the model by id. The cell
 * functions all go through them, so a row number has meaning just for the view the cache was built
 * for, and cached targets and counts stay as they were until the next build.
 */
#include "views/table_row_cache.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "model/active_entities.h"
#include "model/default_names.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "model/regions.h"
#include "model/visible_events.h"
#include "ui/decimal_text.h"
#include "ui/value_formats.h"

namespace vlt3::ui {
namespace {

using Place = TableRowIndex::Place;

// Model positions are kept as 32-bit indices; a larger value would wrap around in this cast.
std::uint32_t U32(std::size_t n) { return static_cast<std::uint32_t>(n); }

std::string IntText(long long n) {
  std::string out;
  AppendPaddedInteger(out, n, 1);
  return out;
}

// Only the low 24 bits count, so 0x01FF8000 gives "#FF8000". If those bits are all zero the result
// is empty, which means that black and an unset colour look the same here.
std::string ColourText(std::uint32_t colour) {
  colour &= 0xFFFFFFu;
  if (colour == 0) return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "#";
  // Takes one hex digit at a time from the top, which keeps leading zeros: 0x0A0B0C becomes
  // "#0A0B0C".
  for (int shift : {20, 16, 12, 8, 4, 0}) out.push_back(kHex[(colour >> shift) & 0xF]);
  return out;
}

// Stops at whichever of CR or LF comes first, so a CR LF pair leaves no stray CR at the end. Text
// that begins with a line break gives an empty string.
std::string FirstLine(const std::string& text) {
  const std::size_t end = text.find_first_of("\r\n");
  return end == std::string::npos ? text : text.substr(0, end);
}

// A time trigger shows its time even when that is zero, while a follow trigger drops a zero time
// and shows just the word. Cues with another trigger get an empty cell.
std::string CueFollowText(const Cue& cue) {
  if (cue.trigger == CueTrigger::kTime) return "+ " + FormatTimeDisplay(cue.followTime);
  if (cue.trigger == CueTrigger::kFollow) {
    // The tolerance absorbs rounding: 0.0 and 5e-10 both read "follow", while 0.5 gets the "F+ "
    // form with the time behind it.
    if (std::fabs(cue.followTime) <= 1e-9) return "follow";
    return "F+ " + FormatTimeDisplay(cue.followTime);
  }
  return {};
}

// A given name wins. Without one the kind and number stand in, so an unnamed region numbered 3
// reads "Region 3". A negative number means there is none and leaves the bare word; zero is still
// shown.
std::string NativeDisplayName(const NativeMarkerRegion& entry) {
  if (!entry.name.empty()) return entry.name;
  const char* word = entry.kind == NativeMarkerRegionKind::kMarker ? "Marker" : "Region";
  if (entry.displayNumber < 0) return word;
  return std::string(word) + " " + IntText(entry.displayNumber);
}

// When ranges overlap, the first in stored order wins. The result points into the timecode's own
// ranges and is null when none contains the position.
const TimeRange* FirstRangeAt(const Timecode& timecode, double position) {
  for (const TimeRange& range : timecode.ranges) {
    if (IsTimeRangeContainingPosition(range, position)) return &range;
  }
  return nullptr;
}

// The sign is tested before the cast to an unsigned type. With a size of zero no row passes.
bool InRange(int row, std::size_t size) { return row >= 0 && static_cast<std::size_t>(row) < size; }

// Gives null when no place was stored for the row, which sends callers to their search by id. The
// indices in a place refer to different lists in each view (an event row's first index is a
// timecode, a cue row's is a sequence), so callers compare cache.view before they ask.
const Place* RowPlace(const TableRowCache& cache, int row) {
  return InRange(row, cache.index.rows.size()) ? &cache.index.rows[static_cast<std::size_t>(row)]
                                               : nullptr;
}

// An entry that is not a marker falls under the region switch.
bool MatchesNativeFilter(const NativeMarkerRegion& entry, bool showMarkers, bool showRegions) {
  return entry.kind == NativeMarkerRegionKind::kMarker ? showMarkers : showRegions;
}

// Each kept event is pushed to out.events and out.index.rows together. The two lists must stay the
// same length and in the same order, since a row number indexes both.
void BuildEventRows(const ShowProject& model, const std::string& scopeId, bool trackFilter,
                    const std::string& trackId, EventSortMode mode, TableRowCache& out) {
  // A filter with no track chosen gives an empty table rather than an unfiltered one.
  if (trackFilter && trackId.empty()) return;
  // Where every track sits, so rows carry positions without a search per event.
  std::unordered_map<const TimecodeTrack*, std::pair<std::uint32_t, std::uint32_t>> trackPlaces;
  // The keys are track addresses, so the lookup below works because the visible pairs point at
  // tracks inside this same model.
  for (std::size_t t = 0; t < model.timecodes.size(); ++t) {
    const Timecode& timecode = model.timecodes[t];
    for (std::size_t k = 0; k < timecode.tracks.size(); ++k) {
      trackPlaces.emplace(&timecode.tracks[k], std::make_pair(U32(t), U32(k)));
    }
  }
  const std::vector<VisibleEvent> visible = GetVisibleEvents(model);
  out.events.reserve(visible.size());
  out.index.rows.reserve(visible.size());
  for (const VisibleEvent& pair : visible) {
    if (pair.track == nullptr || pair.event == nullptr) continue;
    const auto found = trackPlaces.find(pair.track);
    // A track outside model.timecodes has no indices to store, so its events get no row.
    if (found == trackPlaces.end()) continue;
    const Timecode& timecode = model.timecodes[found->second.first];
    // An empty scope keeps every timecode. A scope id that matches nothing gives no rows here,
    // whereas the track and region builders then fall back to all timecodes.
    if (!scopeId.empty() && timecode.id != scopeId) continue;
    if (trackFilter && pair.track->id != trackId) continue;
    out.events.push_back({pair.track->id, pair.event->id});
    // The event's index comes from pointer distance: a pointer four elements past the start of the
    // track's events gives 4. This requires the event to lie in that very vector, not in a copy.
    out.index.rows.push_back(
        {found->second.first, found->second.second,
         U32(static_cast<std::size_t>(pair.event - pair.track->events.data()))});
  }
  // Outside track name order the rows keep the sequence GetVisibleEvents gave them, and fewer than
  // two rows need no sorting.
  if (mode != EventSortMode::kTrackName || out.events.size() < 2) return;
  // Keys and names are views into the model's strings, so these maps may live no longer than this
  // call. Should an id occur twice, emplace keeps the first value.
  std::unordered_map<std::string_view, std::string_view> trackNames;
  std::unordered_map<std::string_view, double> positions;
  for (const Timecode& timecode : model.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      trackNames.emplace(track.id, track.name);
      for (const Event& event : track.events) positions.emplace(event.id, event.positionSeconds);
    }
  }
  // Sorting indices instead of rows lets one order be applied to both parallel lists. An order of
  // {2, 0, 1} puts old row 2 first in each.
  std::vector<std::size_t> order(out.events.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto nameOf = [&](std::size_t i) {
    const auto it = trackNames.find(out.events[i].trackId);
    return it == trackNames.end() ? std::string_view() : it->second;
  };
  auto positionOf = [&](std::size_t i) {
    const auto it = positions.find(out.events[i].eventId);
    return it == positions.end() ? 0.0 : it->second;
  };
  // Names compare by byte value, so "Zed" comes before "alpha" and a missing name, read as empty,
  // comes first. Equal names are ordered by position within the timecode, and rows equal in both
  // keep their earlier order because the sort is stable.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    const int byName = nameOf(x).compare(nameOf(y));
    if (byName != 0) return byName < 0;
    return positionOf(x) < positionOf(y);
  });
  std::vector<EventTableRow> rows;
  std::vector<Place> places;
  rows.reserve(order.size());
  places.reserve(order.size());
  // Moving the ids out has to wait until the sort is done, because the comparison reads them
  // through nameOf and positionOf. Each index occurs once in the order, so no row is moved twice.
  for (std::size_t i : order) {
    rows.push_back(std::move(out.events[i]));
    places.push_back(out.index.rows[i]);
  }
  out.events = std::move(rows);
  out.index.rows = std::move(places);
}

// Lists tracks in model order, timecode by timecode. A row's place holds the timecode and track
// index; the third index has no use here and stays 0.
void BuildTrackRows(const ShowProject& model, const std::string& scopeId, TableRowCache& out) {
  bool any = false;
  for (const Timecode& timecode : model.timecodes) {
    if (scopeId.empty() || timecode.id == scopeId) any = true;
  }
  // A scope id that is no longer in the model behaves like an empty scope and shows the tracks of
  // all timecodes, so the table does not go blank.
  const bool all = scopeId.empty() || !any;
  for (std::size_t t = 0; t < model.timecodes.size(); ++t) {
    const Timecode& timecode = model.timecodes[t];
    if (!all && timecode.id != scopeId) continue;
    for (std::size_t k = 0; k < timecode.tracks.size(); ++k) {
      out.tracks.push_back(timecode.tracks[k].id);
      out.index.rows.push_back({U32(t), U32(k), 0});
    }
  }
}

// Fills three parallel lists: the row ids, the index of the native entry, and in rowTimecodes the
// index of the timecode the row is listed under. Each row must be added to all three.
void BuildRegionRows(const ShowProject& model, const std::string& scopeId, bool showMarkers,
                     bool showRegions, TableRowCache& out) {
  // Maps each id to its index once, so that memberships need no search through the entries. The
  // keys are views into the model's ids, and the first entry wins if an id is repeated.
  std::unordered_map<std::string_view, std::uint32_t> entryPlaces;
  for (std::size_t i = 0; i < model.native_marker_regions.size(); ++i) {
    entryPlaces.emplace(model.native_marker_regions[i].id, U32(i));
  }
  auto entryOf = [&](const std::string& id) -> const std::uint32_t* {
    const auto it = entryPlaces.find(id);
    return it == entryPlaces.end() ? nullptr : &it->second;
  };
  // This special scope has to be handled before the general fallback: it is not matched against
  // timecode ids here, and an unmatched scope below would list every timecode's entries.
  if (scopeId == kUnassignedMarkerRegionScopeId) {
    for (const std::string& id : GetUnassignedNativeMarkerRegionIds(model)) {
      const std::uint32_t* place = entryOf(id);
      if (place == nullptr) continue;
      if (!MatchesNativeFilter(model.native_marker_regions[*place], showMarkers, showRegions)) {
        continue;
      }
      out.regions.push_back({"", "", id, true});
      out.index.rows.push_back({*place, 0, 0});
      // The -1 keeps this list in step with the others. Together with the empty timecode id in the
      // row, it makes LocateRegionRow report no timecode.
      out.index.rowTimecodes.push_back(-1);
    }
    return;
  }
  bool any = false;
  for (const Timecode& timecode : model.timecodes) {
    if (scopeId.empty() || timecode.id == scopeId) any = true;
  }
  // As with tracks, an unknown scope id falls back to all timecodes.
  const bool all = scopeId.empty() || !any;
  for (std::size_t t = 0; t < model.timecodes.size(); ++t) {
    const Timecode& timecode = model.timecodes[t];
    if (!all && timecode.id != scopeId) continue;
    // Starts afresh for each timecode: a membership repeated within one timecode gives one row,
    // while an entry that belongs to two timecodes gets a row under each.
    std::unordered_set<std::string_view> seen;
    for (const TimecodeMarkerRegionMembership& membership : timecode.markerRegionMemberships) {
      if (!seen.insert(membership.nativeMarkerRegionId).second) continue;
      const std::uint32_t* place = entryOf(membership.nativeMarkerRegionId);
      // A membership may name an entry the model does not hold; there is nothing to show for it,
      // so it gets no row.
      if (place == nullptr) continue;
      if (!MatchesNativeFilter(model.native_marker_regions[*place], showMarkers, showRegions)) {
        continue;
      }
      out.regions.push_back({timecode.id, "", membership.nativeMarkerRegionId, false});
      out.index.rows.push_back({*place, 0, 0});
      out.index.rowTimecodes.push_back(static_cast<std::int32_t>(t));
    }
  }
}

// Picks sequences in three steps: the given id, else the sequences that own a selected cue, else
// all of them. A given id that is not found also ends in all. Each chosen sequence then
// contributes all its cues in order.
void BuildCueRows(const ShowProject& model, const std::string& sequenceId, TableRowCache& out) {
  std::vector<std::size_t> chosen;
  if (!sequenceId.empty()) {
    for (std::size_t s = 0; s < model.sequences.size(); ++s) {
      if (model.sequences[s].id == sequenceId) {
        chosen.push_back(s);
        break;
      }
    }
  } else {
    // The selection counts just when no sequence id was given. It chooses whole sequences, not
    // single cues: with cues selected in sequences 0 and 2, every cue of both is listed.
    const SelectionIdSet& selected = model.selection.SelectedIds(SelectionEntityKind::kCue);
    if (!selected.empty()) {
      for (std::size_t s = 0; s < model.sequences.size(); ++s) {
        for (const Cue& cue : model.sequences[s].cues) {
          if (selected.count(cue.id) != 0) {
            chosen.push_back(s);
            // One selected cue is enough. Without this break a sequence with two selected cues
            // would be listed twice.
            break;
          }
        }
      }
    }
  }
  if (chosen.empty()) {
    for (std::size_t s = 0; s < model.sequences.size(); ++s) chosen.push_back(s);
  }
  for (std::size_t s : chosen) {
    const Sequence& sequence = model.sequences[s];
    for (std::size_t c = 0; c < sequence.cues.size(); ++c) {
      out.cues.push_back({sequence.id, sequence.cues[c].id});
      out.index.rows.push_back({U32(s), U32(c), 0});
    }
  }
}

// Lets FindTargetCue go from a cue id straight to its position, where each event cell would
// otherwise search the sequences. If a cue id is repeated, its first position is kept.
void IndexCues(const ShowProject& model, TableRowIndex& index) {
  for (std::size_t s = 0; s < model.sequences.size(); ++s) {
    const Sequence& sequence = model.sequences[s];
    for (std::size_t c = 0; c < sequence.cues.size(); ++c) {
      index.cuePlaces.emplace(sequence.cues[c].id, Place{U32(s), U32(c), 0});
    }
  }
}

// Counts that would otherwise walk the model per cell, resolved once for the generation.
void MemoiseCounts(const ShowProject& model, TableView view, TableRowCache& out) {
  // Needs the row lists, fresh.view and the resolved targets to be in place already, because the
  // Locate calls below and the counting read them from this same cache.
  TableRowIndex& index = out.index;
  if (view == TableView::kTracks) {
    // Every row starts with an empty text. Tracks without a sequence, or whose sequence is not
    // found, keep it and show a blank cell.
    index.countTexts.resize(out.tracks.size());
    for (std::size_t r = 0; r < out.tracks.size(); ++r) {
      const TimecodeTrack* track = LocateTrackRow(model, static_cast<int>(r), out);
      if (track == nullptr || track->sequenceId.empty()) continue;
      const Sequence* sequence = FindSequence(model, track->sequenceId);
      if (sequence == nullptr) continue;
      // A set counts each cue once however many events trigger it. Five events that reach two
      // different cues, on a sequence of eight cues, give "2/8".
      std::set<std::string_view> cueIds;
      for (const Event& event : track->events) {
        const auto it = index.targets.find(event.id);
        if (it != index.targets.end() && !it->second.cueId.empty()) cueIds.insert(it->second.cueId);
      }
      index.countTexts[r] = IntText(static_cast<long long>(cueIds.size())) + "/" +
                            IntText(static_cast<long long>(sequence->cues.size()));
    }
  } else if (view == TableView::kCues) {
    // Counts events per cue, so three events aimed at one cue give it "3". Walking the targets
    // once replaces a walk for each cue row; a cue that no event targets shows "0".
    std::unordered_map<std::string_view, long long> refs;
    for (const auto& [eventId, target] : index.targets) {
      if (!target.cueId.empty()) ++refs[target.cueId];
    }
    index.countTexts.resize(out.cues.size());
    for (std::size_t r = 0; r < out.cues.size(); ++r) {
      const auto it = refs.find(out.cues[r].cueId);
      index.countTexts[r] = IntText(it == refs.end() ? 0 : it->second);
    }
  } else if (view == TableView::kMarkersRegions) {
    index.countTexts.resize(out.regions.size());
    // Each timecode's events resolved once for all its rows.
    std::unordered_map<const Timecode*, std::unordered_map<std::string_view, std::size_t>> counts;
    for (std::size_t r = 0; r < out.regions.size(); ++r) {
      const Timecode* timecode = nullptr;
      const NativeMarkerRegion* entry = LocateRegionRow(model, static_cast<int>(r), out, &timecode);
      if (entry == nullptr) continue;
      std::size_t count = 0;
      // A row without a timecode has no events to count and keeps the 0, so its text is "0" rather
      // than empty.
      if (timecode != nullptr && !entry->id.empty()) {
        // try_emplace reports whether this timecode is new, so the costly count runs for its first
        // row and later rows reuse the result.
        auto [perRegion, fresh] = counts.try_emplace(timecode);
        if (fresh) perRegion->second = CountEventsPerResolvedNativeRegion(model, *timecode);
        const auto it = perRegion->second.find(entry->id);
        if (it != perRegion->second.end()) count = it->second;
      }
      index.countTexts[r] = IntText(static_cast<long long>(count));
    }
  }
}

}  // namespace

// Builds into a local cache and moves it into out at the very end. Nothing of the earlier view
// remains, and an exception during the build leaves out as it was. Each filter affects the views
// that use it: scopeId the events, tracks and regions, sequenceId the cues, the track filter and
// sort mode the events, and the two show flags the regions.
void BuildTableRowCache(const ShowProject& model, TableView view, const std::string& scopeId,
                        const std::string& sequenceId, bool trackFilter, const std::string& trackId,
                        TableRowCache& out, EventSortMode mode, bool showMarkers, bool showRegions,
                        std::vector<ReaperTrackOption> options, double projectStart) {
  TableRowCache fresh;
  fresh.reaperTrackOptions = std::move(options);
  fresh.projectStartSeconds = projectStart;
  // Normalised before anything else, since the switch, the target step and later the Locate
  // functions all test this value. A view of 9 is stored as the events view.
  fresh.view = NormalizeTableView(view);
  switch (fresh.view) {
    case TableView::kTracks:
      BuildTrackRows(model, scopeId, fresh);
      break;
    case TableView::kMarkersRegions:
      BuildRegionRows(model, scopeId, showMarkers, showRegions, fresh);
      break;
    case TableView::kTimecodes:
      for (std::size_t t = 0; t < model.timecodes.size(); ++t) {
        fresh.timecodes.push_back(model.timecodes[t].id);
        fresh.index.rows.push_back({U32(t), 0, 0});
      }
      break;
    case TableView::kSequences:
      for (std::size_t s = 0; s < model.sequences.size(); ++s) {
        fresh.sequences.push_back(model.sequences[s].id);
        fresh.index.rows.push_back({U32(s), 0, 0});
      }
      break;
    case TableView::kCues:
      BuildCueRows(model, sequenceId, fresh);
      break;
    default:
      BuildEventRows(model, scopeId, trackFilter, trackId, mode, fresh);
      break;
  }
  // The events view shows targets in its cells, and the track and cue views count them. The other
  // views do without this pass over the model.
  if (fresh.view == TableView::kEvents || fresh.view == TableView::kTracks ||
      fresh.view == TableView::kCues) {
    fresh.index.targets = ResolveEffectiveEventTargetsById(model);
    // Set apart from the map itself, so that GetRowEventTarget can tell a finished resolve from a
    // view that never ran one.
    fresh.index.targetsResolved = true;
  }
  // Just the events view looks up target cues per cell, so the other views leave this index empty
  // and FindTargetCue searches the model for them.
  if (fresh.view == TableView::kEvents) IndexCues(model, fresh.index);
  // Has to come after the rows and targets, which it reads.
  MemoiseCounts(model, fresh.view, fresh);
  out = std::move(fresh);
}

// Reads the list of the view asked for, not of cache.view. A built cache has one list filled, so
// asking for a different view gives 0. Unknown view values count as events.
int GetTableRowCount(TableView view, const TableRowCache& cache) {
  switch (view) {
    case TableView::kTracks:
      return static_cast<int>(cache.tracks.size());
    case TableView::kMarkersRegions:
      return static_cast<int>(cache.regions.size());
    case TableView::kTimecodes:
      return static_cast<int>(cache.timecodes.size());
    case TableView::kSequences:
      return static_cast<int>(cache.sequences.size());
    case TableView::kCues:
      return static_cast<int>(cache.cues.size());
    default:
      return static_cast<int>(cache.events.size());
  }
}

// Scans from the top and returns the first match, or -1 if the event has no row. In a cache built
// for another view there are no event rows, so the answer is -1.
int FindEventRowById(const TableRowCache& cache, const std::string& eventId) {
  for (std::size_t i = 0; i < cache.events.size(); ++i) {
    if (cache.events[i].eventId == eventId) return static_cast<int>(i);
  }
  return -1;
}

// An invalid row gives an empty string. For regions this is the native id, which is not unique
// among rows: an entry listed under two timecodes returns the same id for both.
std::string GetTableRowEntityId(TableView view, int row, const TableRowCache& cache) {
  // Returns a pointer into the list or null, so that one bounds check serves all the lists despite
  // their different element types.
  auto at = [row](const auto& list) -> const auto* {
    return InRange(row, list.size()) ? &list[static_cast<std::size_t>(row)] : nullptr;
  };
  switch (view) {
    case TableView::kTracks:
      return at(cache.tracks) ? *at(cache.tracks) : std::string();
    case TableView::kMarkersRegions:
      return at(cache.regions) ? at(cache.regions)->nativeId : std::string();
    case TableView::kTimecodes:
      return at(cache.timecodes) ? *at(cache.timecodes) : std::string();
    case TableView::kSequences:
      return at(cache.sequences) ? *at(cache.sequences) : std::string();
    case TableView::kCues:
      return at(cache.cues) ? at(cache.cues)->cueId : std::string();
    default:
      return at(cache.events) ? at(cache.events)->eventId : std::string();
  }
}

// Tries the stored indices first and then searches by id. Returns all nulls for a bad row or a
// track that is gone, but a found track does not promise a found event or timecode; callers have
// to test each field they use.
LocatedEventRow LocateEventRow(const ShowProject& model, int row, const TableRowCache& cache) {
  if (!InRange(row, cache.events.size())) return {};
  const EventTableRow& ids = cache.events[static_cast<std::size_t>(row)];
  if (const Place* place = cache.view == TableView::kEvents ? RowPlace(cache, row) : nullptr) {
    if (place->a < model.timecodes.size()) {
      const Timecode& timecode = model.timecodes[place->a];
      if (place->b < timecode.tracks.size()) {
        const TimecodeTrack& track = timecode.tracks[place->b];
        // Comparing both ids catches a model that changed after the build. If an event was
        // inserted ahead of this one, the stored index now holds another id and the search below
        // takes over.
        if (place->c < track.events.size() && track.id == ids.trackId &&
            track.events[place->c].id == ids.eventId) {
          return {&timecode, &track, &track.events[place->c]};
        }
      }
    }
  }
  LocatedEventRow located;
  located.track = FindTrack(model, ids.trackId);
  if (located.track == nullptr) return {};
  located.timecode = FindTimecodeForTrack(model, ids.trackId);
  located.event = FindEvent(model, ids.eventId);
  return located;
}

// Also called by MemoiseCounts while the cache is still being built, so it may depend on nothing
// beyond the view, the track ids and their places.
const TimecodeTrack* LocateTrackRow(const ShowProject& model, int row, const TableRowCache& cache) {
  if (!InRange(row, cache.tracks.size())) return nullptr;
  const std::string& id = cache.tracks[static_cast<std::size_t>(row)];
  if (const Place* place = cache.view == TableView::kTracks ? RowPlace(cache, row) : nullptr) {
    // Each index is checked against its list before the next one is used, and the id last, so a
    // shortened list leads to the search by id and not to a read past the end.
    if (place->a < model.timecodes.size() && place->b < model.timecodes[place->a].tracks.size() &&
        model.timecodes[place->a].tracks[place->b].id == id) {
      return &model.timecodes[place->a].tracks[place->b];
    }
  }
  return FindTrack(model, id);
}

// Follows the same pattern as the track lookup with one index; a timecode that moved in the list
// is still found through its id.
const Timecode* LocateTimecodeRow(const ShowProject& model, int row, const TableRowCache& cache) {
  if (!InRange(row, cache.timecodes.size())) return nullptr;
  const std::string& id = cache.timecodes[static_cast<std::size_t>(row)];
  if (const Place* place = cache.view == TableView::kTimecodes ? RowPlace(cache, row) : nullptr) {
    if (place->a < model.timecodes.size() && model.timecodes[place->a].id == id) {
      return &model.timecodes[place->a];
    }
  }
  return FindTimecode(model, id);
}

// The entry and its timecode are looked up independently, so either can be null without the other.
// Pass null for timecode when it is not needed.
const NativeMarkerRegion* LocateRegionRow(const ShowProject& model, int row,
                                          const TableRowCache& cache, const Timecode** timecode) {
  // Cleared first, so the caller never sees an old pointer after an early return.
  if (timecode != nullptr) *timecode = nullptr;
  if (!InRange(row, cache.regions.size())) return nullptr;
  const RegionTableRow& ids = cache.regions[static_cast<std::size_t>(row)];
  const NativeMarkerRegion* entry = nullptr;
  const bool indexed = cache.view == TableView::kMarkersRegions;
  if (const Place* place = indexed ? RowPlace(cache, row) : nullptr) {
    if (place->a < model.native_marker_regions.size() &&
        model.native_marker_regions[place->a].id == ids.nativeId) {
      entry = &model.native_marker_regions[place->a];
    }
  }
  if (entry == nullptr) entry = FindNativeMarkerRegion(model, ids.nativeId);
  // Rows from the unassigned scope have an empty timecode id and keep the null set above.
  if (timecode != nullptr && !ids.timecodeId.empty()) {
    const std::size_t r = static_cast<std::size_t>(row);
    // A -1 here means that no usable index is stored, and the timecode is then searched by its id.
    const std::int32_t t =
        indexed && r < cache.index.rowTimecodes.size() ? cache.index.rowTimecodes[r] : -1;
    if (t >= 0 && static_cast<std::size_t>(t) < model.timecodes.size() &&
        model.timecodes[static_cast<std::size_t>(t)].id == ids.timecodeId) {
      *timecode = &model.timecodes[static_cast<std::size_t>(t)];
    } else {
      *timecode = FindTimecode(model, ids.timecodeId);
    }
  }
  return entry;
}

namespace {

// Uses the stored index if its id still matches, and otherwise searches the sequences by id.
const Sequence* LocateSequenceRow(const ShowProject& model, int row, const TableRowCache& cache) {
  if (!InRange(row, cache.sequences.size())) return nullptr;
  const std::string& id = cache.sequences[static_cast<std::size_t>(row)];
  if (const Place* place = cache.view == TableView::kSequences ? RowPlace(cache, row) : nullptr) {
    if (place->a < model.sequences.size() && model.sequences[place->a].id == id) {
      return &model.sequences[place->a];
    }
  }
  return FindSequence(model, id);
}

// Checks a stored position and gives null if it is out of bounds or holds another cue. It does no
// search itself; both callers follow a null with FindCue.
const Cue* CueAt(const ShowProject& model, const Place& place, std::string_view id) {
  if (place.a < model.sequences.size() && place.b < model.sequences[place.a].cues.size() &&
      model.sequences[place.a].cues[place.b].id == id) {
    return &model.sequences[place.a].cues[place.b];
  }
  return nullptr;
}

}  // namespace

// The sequence id of the row is not consulted: the cue id alone decides, both at the stored place
// and in the search.
const Cue* LocateCueRow(const ShowProject& model, int row, const TableRowCache& cache) {
  if (!InRange(row, cache.cues.size())) return nullptr;
  const std::string& id = cache.cues[static_cast<std::size_t>(row)].cueId;
  if (const Place* place = cache.view == TableView::kCues ? RowPlace(cache, row) : nullptr) {
    if (const Cue* cue = CueAt(model, *place, id)) return cue;
  }
  return FindCue(model, id);
}

// An event added since the build is missing from the map and is resolved on the spot. For an event
// that is in the map the stored target is returned unchecked, so an edit that alters targets shows
// up after the cache has been rebuilt.
EffectiveEventTarget GetRowEventTarget(const ShowProject& model, const TableRowCache& cache,
                                       const TimecodeTrack& track, const Event& event) {
  if (cache.index.targetsResolved) {
    const auto it = cache.index.targets.find(event.id);
    if (it != cache.index.targets.end()) return it->second;
  }
  return ResolveEffectiveEventTarget(model, track, event);
}

// Gives null when the target names no cue. The position index is filled for the events view; in
// other views the lookup misses and the model is searched.
const Cue* FindTargetCue(const ShowProject& model, const TableRowCache& cache,
                         const EffectiveEventTarget& target) {
  if (target.cueId.empty()) return nullptr;
  const auto it = cache.index.cuePlaces.find(target.cueId);
  if (it != cache.index.cuePlaces.end()) {
    if (const Cue* cue = CueAt(model, it->second, target.cueId)) return cue;
  }
  return FindCue(model, target.cueId);
}

// Rows of the other views do not stand for a single track, so they give null.
const TimecodeTrack* GetRowTrackForDisplay(const ShowProject& model, TableView view, int row,
                                           const TableRowCache& cache) {
  if (view == TableView::kTracks) return LocateTrackRow(model, row, cache);
  if (view == TableView::kEvents) return LocateEventRow(model, row, cache).track;
  return nullptr;
}

// The event's native region decides, and the timecode's own ranges are tried when there is none.
// False means that the event lies in neither, and color is then 0.
bool GetRowRegionColorForDisplay(const ShowProject& model, TableView view, int row,
                                 const TableRowCache& cache, std::uint32_t& color) {
  color = 0;
  if (view != TableView::kEvents) return false;
  const LocatedEventRow located = LocateEventRow(model, row, cache);
  if (located.event == nullptr || located.timecode == nullptr) return false;
  if (const NativeMarkerRegion* native =
          ResolveEventNativeRegion(model, *located.timecode, *located.event)) {
    // The displayed colour goes before the custom one, and zero counts as unset for both. With a
    // displayed colour of 0 and a custom one of 0x01FF0000 the result is 0xFF0000; with both at 0
    // the default is used.
    const int chosen = native->displayedColor != 0 ? native->displayedColor : native->customColor;
    color = chosen != 0 ? static_cast<std::uint32_t>(chosen) & 0xFFFFFFu : kDefaultRegionColor;
    return true;
  }
  // Reached just for events without a native region. A range whose colour is 0 still returns true,
  // with the default colour.
  const TimeRange* range = FirstRangeAt(*located.timecode, located.event->positionSeconds);
  if (range == nullptr) return false;
  color = range->color != 0 ? static_cast<std::uint32_t>(range->color) & 0xFFFFFFu
                            : kDefaultRegionColor;
  return true;
}

// A row that cannot be located reads as normal, and so does every sequence or cue row, for which
// no state is looked up here.
EntityState GetRowEntityState(const ShowProject& model, TableView view, int row,
                              const TableRowCache& cache) {
  switch (view) {
    case TableView::kEvents: {
      const Event* event = LocateEventRow(model, row, cache).event;
      return event != nullptr ? event->state : EntityState::kNormal;
    }
    case TableView::kTracks: {
      const TimecodeTrack* track = LocateTrackRow(model, row, cache);
      return track != nullptr ? track->state : EntityState::kNormal;
    }
    case TableView::kTimecodes: {
      const Timecode* timecode = LocateTimecodeRow(model, row, cache);
      return timecode != nullptr ? timecode->state : EntityState::kNormal;
    }
    case TableView::kMarkersRegions: {
      const NativeMarkerRegion* entry = LocateRegionRow(model, row, cache);
      return entry != nullptr ? NativeMarkerRegionEffectiveState(*entry) : EntityState::kNormal;
    }
    default:
      return EntityState::kNormal;
  }
}

namespace {

std::string StateMarkerText(EntityState state) {
  if (state == EntityState::kLocked) return "L";
  if (state == EntityState::kDisabled) return "D";
  return {};
}

// The static number mode has no word here, since its text needs the number as well; TrackCellText
// writes it before it would call this.
const char* CueModeText(TrackCueAssignmentMode mode) {
  switch (mode) {
    case TrackCueAssignmentMode::kNone:
      return "None";
    case TrackCueAssignmentMode::kInsert:
      return "Insert";
    case TrackCueAssignmentMode::kRepeat:
      return "Repeat";
    case TrackCueAssignmentMode::kNextInSequence:
      return "Next in Seq";
    case TrackCueAssignmentMode::kNextNumber:
      return "Next num";
    case TrackCueAssignmentMode::kPlusTenth:
      return "+.1";
    case TrackCueAssignmentMode::kPlusHundredth:
      return "+.01";
    case TrackCueAssignmentMode::kPlusThousandth:
      return "+.001";
    default:
      return "";
  }
}

// Gives an empty text when no count was stored for the row. A negative row turns into a huge
// unsigned value in the cast and fails the same size test.
std::string CountText(const TableRowCache& cache, int row) {
  const std::size_t r = static_cast<std::size_t>(row);
  return r < cache.index.countTexts.size() ? cache.index.countTexts[r] : std::string();
}

// False means that the row has no track or event; true with an empty out means a blank cell. The
// text is assigned just where there is something to show, so out must arrive empty, as
// GetTableCellText ensures.
bool EventCellText(const ShowProject& model, int row, int column, const TableRowCache& cache,
                   std::string& out) {
  const LocatedEventRow located = LocateEventRow(model, row, cache);
  if (located.track == nullptr || located.event == nullptr) return false;
  const TimecodeTrack& track = *located.track;
  const Event& event = *located.event;
  const double rate = located.timecode != nullptr ? located.timecode->frameRate : 0.0;
  switch (column) {
    case 100:
      out = StateMarkerText(event.state);
      return true;
    case 0: {
      // Both region sources need the timecode, so without one the cell stays blank but the row
      // still counts as found.
      if (located.timecode == nullptr) return true;
      if (const NativeMarkerRegion* native =
              ResolveEventNativeRegion(model, *located.timecode, event)) {
        out = NativeDisplayName(*native);
      } else if (const TimeRange* range = FirstRangeAt(*located.timecode, event.positionSeconds)) {
        out = range->name;
      }
      return true;
    }
    case 1:
      out = track.name;
      return true;
    case 2:
      out = FormatTimecodeDisplay(event.positionSeconds, rate, true);
      return true;
    case 3:
      // The word "Empty" is treated like a missing token. Both give "-", the text
      // IsEmptyCellPlaceholderText recognises.
      out = event.token.empty() || event.token == "Empty" ? "-" : event.token;
      return true;
    default:
      break;
  }
  // The columns above return before this point, so they do not pay for finding the event's target.
  const EffectiveEventTarget target = GetRowEventTarget(model, cache, track, event);
  if (column == 11) {
    // The model's duration rule over this generation's target, not a timeline walk per cell.
    const Cue* cue = target.resolved ? FindTargetCue(model, cache, target) : nullptr;
    out = FormatTimeDisplay(GetEventEffectiveDurationForTargetCue(cue, event));
    return true;
  }
  if (column == 4) {
    // The number comes from the target itself, so this column needs no cue lookup. Parentheses
    // mark a target that was not set explicitly on the event.
    if (target.cueId.empty()) return true;
    const std::string text = "Cue " + FormatCueNumber(target.cueNumber);
    out = target.explicitTarget ? text : "(" + text + ")";
    return true;
  }
  const Cue* cue = FindTargetCue(model, cache, target);
  switch (column) {
    case 5:
      // Zero is a real override and is shown; a negative value means the event has none, and the
      // cue's own fade is displayed in its place. With no cue either, the cell is blank.
      if (event.fadeOverwrite >= 0.0) {
        out = FormatEventFadeOverrideColumn(event.fadeOverwrite);
      } else if (cue != nullptr) {
        out = FormatDefaultableFadeColumn(cue->fade, cue->fadeOut, IsCueFadeAuthored(*cue),
                                          IsCueFadeOutAuthored(*cue));
      }
      return true;
    case 6:
      if (cue != nullptr) {
        out = FormatDefaultableDelayColumn(cue->delay, cue->delayOut, IsCueDelayAuthored(*cue),
                                           IsCueDelayOutAuthored(*cue));
      }
      return true;
    case 7:
      if (cue != nullptr) out = CueFollowText(*cue);
      return true;
    case 8:
      if (cue != nullptr) out = cue->command;
      return true;
    case 9:
      if (cue != nullptr) out = FirstLine(cue->notes);
      return true;
    case 10:
      out = cue != nullptr ? GetCueDisplayName(*cue) : "-";
      return true;
    default:
      return true;
  }
}

// The column numbers belong to this view alone: 1 is the colour here but the track name in the
// events view. An unknown column leaves the text blank and still returns true.
bool TrackCellText(const ShowProject& model, int row, int column, const TableRowCache& cache,
                   std::string& out) {
  const TimecodeTrack* track = LocateTrackRow(model, row, cache);
  if (track == nullptr) return false;
  switch (column) {
    case 100:
      out = StateMarkerText(track->state);
      break;
    case 0:
      // Rows count from 0 internally, so the first track is shown as 1.
      out = IntText(row + 1);
      break;
    case 1:
      out = ColourText(static_cast<std::uint32_t>(track->color));
      break;
    case 2:
      out = track->name;
      break;
    case 4:
      // The cell stays blank both when no sequence is assigned and when the assigned one is not in
      // the model.
      if (!track->sequenceId.empty()) {
        if (const Sequence* sequence = FindSequence(model, track->sequenceId)) {
          out = GetSequenceDisplayName(model, *sequence);
        }
      }
      break;
    case 8:
      if (track->cueAssignmentMode == TrackCueAssignmentMode::kStaticNumber) {
        out = "Static number " + vlt3::FormatCueNumber(track->staticCueNumber);
      } else {
        out = CueModeText(track->cueAssignmentMode);
      }
      break;
    case 6:
      out = track->defaultToken.empty() ? "Goto" : track->defaultToken;
      break;
    case 3:
      out = IntText(static_cast<long long>(track->events.size()));
      break;
    case 5:
      out = CountText(cache, row);
      break;
    case 7:
      // The names come from the option list handed over at build time, so a renamed track appears
      // here after a rebuild.
      out = FormatReaperTrackBindingLabel(track->reaperTrackGuid, cache.reaperTrackOptions);
      break;
    case 9:
      out = track->overlayExtend ? "On" : "Off";
      break;
    default:
      break;
  }
  return true;
}

// The timecode may be null for entries that belong to none. Their times are then formatted with a
// rate of 0.
bool RegionCellText(const ShowProject& model, int row, int column, const TableRowCache& cache,
                    std::string& out) {
  const Timecode* timecode = nullptr;
  const NativeMarkerRegion* entry = LocateRegionRow(model, row, cache, &timecode);
  if (entry == nullptr) return false;
  const double rate = timecode != nullptr ? timecode->frameRate : 0.0;
  const bool isRegion = entry->kind == NativeMarkerRegionKind::kRegion;
  switch (column) {
    case 0:
      out = isRegion ? "Region" : "Marker";
      break;
    case 1:
      if (entry->displayNumber >= 0) out = IntText(entry->displayNumber);
      break;
    case 5: {
      // Uses the same order as the event row colour: displayed, then custom, then the default.
      const int chosen = entry->displayedColor != 0 ? entry->displayedColor : entry->customColor;
      out = ColourText(chosen != 0 ? static_cast<std::uint32_t>(chosen) : kDefaultRegionColor);
      break;
    }
    case 2:
      out = FormatTimecodeDisplay(entry->startSeconds, rate, true);
      break;
    case 3:
      // An end time is shown just for entries with a positive length. One that starts and ends at
      // 10.0 gets a blank cell.
      if (entry->endSeconds - entry->startSeconds > 0) {
        out = FormatTimecodeDisplay(entry->endSeconds, rate, true);
      }
      break;
    case 9:
      out = entry->name;
      break;
    case 4:
      // The clamp turns an end before the start into a length of 0, so a start of 10 and an end of
      // 8 do not show -2.
      if (isRegion) out = FormatTimeDisplay(std::max(0.0, entry->endSeconds - entry->startSeconds));
      break;
    case 6:
      if (entry->laneNumber >= 0) out = IntText(entry->laneNumber);
      break;
    case 7: {
      const EntityState state = NativeMarkerRegionEffectiveState(*entry);
      out = state == EntityState::kDisabled ? "Hidden"
            : state == EntityState::kLocked ? "Locked"
                                            : "Visible";
      break;
    }
    case 10:
      // Without a timecode there are no events to attribute, so the zero is written directly and
      // the stored counts are not read.
      out = timecode == nullptr ? "0" : CountText(cache, row);
      break;
    default:
      break;
  }
  return true;
}

bool TimecodeCellText(const ShowProject& model, int row, int column, const TableRowCache& cache,
                      std::string& out) {
  const Timecode* timecode = LocateTimecodeRow(model, row, cache);
  if (timecode == nullptr) return false;
  const double rate = timecode->frameRate;
  switch (column) {
    case 100:
      out = StateMarkerText(timecode->state);
      break;
    case 0: {
      const double offset = timecode->offsetSeconds;
      const double start = cache.projectStartSeconds;
      // A timecode that starts before the project does is shown as the distance to the project
      // start, with a minus and a warning mark. With a project start of 10 and an offset of 4, the
      // 6 seconds between them are formatted. The tolerance keeps rounding noise from raising the
      // mark, and values that are not finite take the plain path.
      if (std::isfinite(offset) && std::isfinite(start) && offset < start - 1e-9) {
        out = "-" + FormatTimecodeDisplay(start - offset, rate, true) + " !";
      } else {
        out = FormatTimecodeDisplay(offset, rate, true);
      }
      break;
    }
    case 4:
      out = FormatTimecodeDisplay(timecode->endSeconds, rate, true);
      break;
    case 1:
      out = timecode->name;
      break;
    case 2:
      out = IntText(static_cast<long long>(timecode->tracks.size()));
      break;
    case 3: {
      long long events = 0;
      for (const TimecodeTrack& track : timecode->tracks) {
        events += static_cast<long long>(track.events.size());
      }
      out = IntText(events);
      break;
    }
    default:
      break;
  }
  return true;
}

bool SequenceCellText(const ShowProject& model, int row, int column, const TableRowCache& cache,
                      std::string& out) {
  const Sequence* sequence = LocateSequenceRow(model, row, cache);
  if (sequence == nullptr) return false;
  switch (column) {
    case 0:
      out = GetSequenceDisplayName(model, *sequence);
      break;
    case 1:
      out = IntText(static_cast<long long>(sequence->cues.size()));
      break;
    case 4: {
      // Holds pointers, since a name is needed just when exactly one track uses the sequence. The
      // search covers the tracks of all timecodes.
      std::vector<const std::string*> names;
      for (const Timecode& timecode : model.timecodes) {
        for (const TimecodeTrack& track : timecode.tracks) {
          if (track.sequenceId == sequence->id) names.push_back(&track.name);
        }
      }
      // The text for an unused sequence differs from the plain "-", so IsEmptyCellPlaceholderText
      // does not match it. Two or more tracks are reduced to a count such as "3 tracks".
      if (names.empty()) {
        out = "\xE2\x80\x94";
      } else if (names.size() == 1) {
        out = *names.front();
      } else {
        out = IntText(static_cast<long long>(names.size())) + " tracks";
      }
      break;
    }
    default:
      break;
  }
  return true;
}

// Shares its formatting helpers with the events view, so a cue's fade, delay and follow read alike
// in both tables unless an event overrides the fade.
bool CueCellText(const ShowProject& model, int row, int column, const TableRowCache& cache,
                 std::string& out) {
  const Cue* cue = LocateCueRow(model, row, cache);
  if (cue == nullptr) return false;
  switch (column) {
    case 0:
      out = FormatCueNumber(cue->number);
      break;
    case 1:
      out = GetCueDisplayName(*cue);
      break;
    case 2:
      out = FormatDefaultableFadeColumn(cue->fade, cue->fadeOut, IsCueFadeAuthored(*cue),
                                        IsCueFadeOutAuthored(*cue));
      break;
    case 3:
      out = FormatDefaultableDelayColumn(cue->delay, cue->delayOut, IsCueDelayAuthored(*cue),
                                         IsCueDelayOutAuthored(*cue));
      break;
    case 4:
      out = CueFollowText(*cue);
      break;
    case 6:
      out = cue->command;
      break;
    case 7:
      out = FirstLine(cue->notes);
      break;
    case 8:
      out = CountText(cache, row);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

// Returns false if the row does not exist and true for a blank or unknown column. Pass the same
// view the cache was built with, as the other lists are empty.
bool GetTableCellText(const ShowProject& model, TableView view, int row, int column,
                      const TableRowCache& cache, std::string& out) {
  // The functions below assign out just when a cell has text; without this a blank cell would show
  // what the caller's string held before.
  out.clear();
  if (row < 0) return false;
  switch (view) {
    case TableView::kTracks:
      return TrackCellText(model, row, column, cache, out);
    case TableView::kMarkersRegions:
      return RegionCellText(model, row, column, cache, out);
    case TableView::kTimecodes:
      return TimecodeCellText(model, row, column, cache, out);
    case TableView::kSequences:
      return SequenceCellText(model, row, column, cache, out);
    case TableView::kCues:
      return CueCellText(model, row, column, cache, out);
    default:
      return EventCellText(model, row, column, cache, out);
  }
}

// Gives the plain seconds behind a time column, along with the frame rate to format them, which is
// 0 if no timecode is known. False means the column holds no time or the row has no value. The
// absolute flag affects event times alone.
bool GetTableCellTimecodeValue(const ShowProject& model, TableView view, int row, int column,
                               const TableRowCache& cache, double& seconds, double& frameRate,
                               bool absolute) {
  seconds = 0.0;
  frameRate = 0.0;
  if (view == TableView::kEvents && column == 2) {
    const LocatedEventRow located = LocateEventRow(model, row, cache);
    if (located.event == nullptr) return false;
    seconds = located.event->positionSeconds;
    if (located.timecode != nullptr) {
      frameRate = located.timecode->frameRate;
      // Event positions count from the start of their timecode, so a position of 3.5 in a timecode
      // with an offset of 60 becomes 63.5 in project time.
      if (absolute) seconds += located.timecode->offsetSeconds;
    }
    return true;
  }
  if (view == TableView::kTimecodes && (column == 0 || column == 4)) {
    const Timecode* timecode = LocateTimecodeRow(model, row, cache);
    if (timecode == nullptr) return false;
    // This is the stored offset itself, unlike the cell text, which switches to the distance from
    // the project start for an early timecode.
    seconds = column == 0 ? timecode->offsetSeconds : timecode->endSeconds;
    frameRate = timecode->frameRate;
    return true;
  }
  if (view == TableView::kMarkersRegions && (column == 2 || column == 3)) {
    const Timecode* timecode = nullptr;
    const NativeMarkerRegion* entry = LocateRegionRow(model, row, cache, &timecode);
    if (entry == nullptr) return false;
    // Uses the same test as the cell text, so a cell shown blank also has no value.
    if (column == 3 && !(entry->endSeconds - entry->startSeconds > 0)) return false;
    seconds = column == 2 ? entry->startSeconds : entry->endSeconds;
    frameRate = timecode != nullptr ? timecode->frameRate : 0.0;
    return true;
  }
  return false;
}

bool GetTableCellColorValue(const ShowProject& model, TableView view, int row, int column,
                            const TableRowCache& cache, std::uint32_t& color, bool& isSet) {
  color = 0;
  isSet = false;
  if (view == TableView::kTracks && column == 1) {
    const TimecodeTrack* track = LocateTrackRow(model, row, cache);
    if (track == nullptr) return false;
    color = static_cast<std::uint32_t>(track->color) & 0xFFFFFFu;
    // Tests the full value and not the masked one, so a track colour of 0x01000000 counts as set
    // and is black.
    isSet = track->color != 0;
    return true;
  }
  if (view == TableView::kMarkersRegions && column == 5) {
    const NativeMarkerRegion* entry = LocateRegionRow(model, row, cache);
    if (entry == nullptr) return false;
    const int chosen = entry->displayedColor != 0 ? entry->displayedColor : entry->customColor;
    color = (chosen != 0 ? static_cast<std::uint32_t>(chosen) : kDefaultRegionColor) & 0xFFFFFFu;
    // An entry with neither colour still returns true with the default in color, and isSet is what
    // reveals that nobody chose it.
    isSet = entry->customColor != 0 || entry->displayedColor != 0;
    return true;
  }
  return false;
}

// Dims the follow text of the first cue in each sequence. Comparing with the row above is enough
// because BuildCueRows lists a sequence's cues together: for sequences A, A, B the rows 0 and 2
// are dimmed.
bool IsTableCellTextDimmed(const ShowProject&, TableView view, int row, int column,
                           const TableRowCache& cache) {
  if (view != TableView::kCues || column != 4 || !InRange(row, cache.cues.size())) return false;
  const std::size_t r = static_cast<std::size_t>(row);
  // Row 0 has to be tested first, since r - 1 would wrap around for it.
  return r == 0 || cache.cues[r].sequenceId != cache.cues[r - 1].sequenceId;
}

bool IsEmptyCellPlaceholderText(const std::string& text) { return text == "-"; }

// Dims the fade cell when the value in it was authored neither on the event nor on its cue. An
// override on the event, including 0, is never dimmed, and an event without a cue is.
bool IsEventFadeDimmed(const ShowProject& model, int row, const TableRowCache& cache) {
  if (!InRange(row, cache.events.size())) return false;
  if (cache.events[static_cast<std::size_t>(row)].trackId.empty()) return false;
  const LocatedEventRow located = LocateEventRow(model, row, cache);
  if (located.track == nullptr || located.event == nullptr) return false;
  if (located.event->fadeOverwrite >= 0.0) return false;
  const Cue* cue =
      FindTargetCue(model, cache, GetRowEventTarget(model, cache, *located.track, *located.event));
  // Either an authored fade in or an authored fade out is enough to show the cell at full
  // strength.
  return cue == nullptr || !(IsCueFadeAuthored(*cue) || IsCueFadeOutAuthored(*cue));
}

// An empty binding and "*" both mean all tracks. A GUID that is not among the options gives
// "(missing)", so a binding to an absent track stays visible as such.
std::string FormatReaperTrackBindingLabel(const std::string& guid,
                                          const std::vector<ReaperTrackOption>& options) {
  if (guid.empty() || guid == "*") return "All";
  for (const ReaperTrackOption& option : options) {
    if (option.guid == guid) return option.name;
  }
  return "(missing)";
}

}  // namespace vlt3::ui
