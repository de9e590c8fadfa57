/*
 * Flattens the project into one list of navigator rows. The current timecode is resolved first,
 * and without one the list is empty. Then come its header (kind 0), the track section (kind 2)
 * with its tracks (kind 3), the marker section (kind 2) with its entries (kind 4), the project's
 * timecodes (kind 1) and, if needed, an unassigned count (kind 5). A collapsed section keeps its
 * heading row and drops its contents.
 */
#include "main_window/navigator_rows.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "model/active_entities.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "ui/value_formats.h"

namespace vlt3 {

namespace {

constexpr std::uint32_t kMarkerFallbackColor = 0x5A80A0;
constexpr int kShortcutTrackCount = 9;

PrimitiveIndicatorSpec Indicator(PrimitiveIndicatorKind kind, std::uint32_t color) {
  PrimitiveIndicatorSpec indicator;
  indicator.kind = kind;
  // Keeps the low 24 bits, so the flag REAPER sets above a custom colour is dropped: 0x1FF0000
  // becomes 0xFF0000.
  indicator.color = color & 0xFFFFFFu;
  return indicator;
}

bool PassesFilters(const NativeMarkerRegion& entry, const NavigatorRowsOptions& options) {
  return entry.kind == NativeMarkerRegionKind::kRegion ? options.showRegions : options.showMarkers;
}

std::string MarkerRegionLabel(const NativeMarkerRegion& entry) {
  if (!entry.name.empty()) return entry.name;
  const std::string word = entry.kind == NativeMarkerRegionKind::kRegion ? "Region" : "Marker";
  // A negative number leaves the bare word, while 0 still counts as a number and gives "Marker 0".
  if (entry.displayNumber < 0) return word;
  return word + " " + std::to_string(entry.displayNumber);
}

std::uint32_t MarkerRegionColor(const NativeMarkerRegion& entry) {
  // Zero means unset. The test sees the unmasked value, so 0x1000000 counts as a chosen colour and
  // is masked to black later instead of giving way to the fallback.
  if (entry.displayedColor != 0) return static_cast<std::uint32_t>(entry.displayedColor);
  if (entry.customColor != 0) return static_cast<std::uint32_t>(entry.customColor);
  return kMarkerFallbackColor;
}

NavigatorRow SectionRow(int section, const char* label, bool expanded) {
  NavigatorRow row;
  row.kind = 2;
  row.section = section;
  row.label = label;
  row.expanded = expanded;
  return row;
}

}  // namespace

const Timecode* ResolveActiveNavigatorTimecode(const ShowProject& model) {
  // An active id that finds nothing falls back to the first timecode, so null means the project
  // has no timecodes.
  if (const Timecode* active = FindTimecode(model, GetActiveTimecodeId(model))) return active;
  return model.timecodes.empty() ? nullptr : &model.timecodes.front();
}

std::string FormatTimecodeOffsetMeta(const Timecode& timecode) {
  const double offset = timecode.offsetSeconds;
  // The size is formatted without its sign, which is then put in front; a zero offset gets no
  // sign.
  const std::string text = ui::FormatTimecodeEditText(std::fabs(offset), timecode.frameRate);
  if (offset == 0.0) return text;
  return (offset > 0.0 ? "+" : "-") + text;
}

std::string FormatNavigatorLength(double seconds) {
  char buffer[64];
  // One byte is held back from to_chars for the suffix, which is written just past the digits:
  // 2.34 gives "2.3s". A number too long for the buffer gives empty text. The decimal point does
  // not depend on the locale.
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer - 1, seconds, std::chars_format::fixed, 1);
  if (ec != std::errc()) return "";
  *end = 's';
  return std::string(buffer, end + 1);
}

std::vector<NavigatorRow> BuildNavigatorRows(const ShowProject& model,
                                             const NavigatorRowsOptions& options) {
  std::vector<NavigatorRow> rows;
  const Timecode* current = ResolveActiveNavigatorTimecode(model);
  if (current == nullptr) return rows;

  const SelectionModel& selection = model.selection;
  // A timecode can stay selected while a track, region or marker is selected too, or a track or
  // time range is active. The highlight then belongs to the lower item, so timecodeActive needs
  // both of these flags.
  const bool nothingBelow = selection.SelectedIds(SelectionEntityKind::kTrack).empty() &&
                            selection.SelectedIds(SelectionEntityKind::kRegion).empty() &&
                            selection.SelectedIds(SelectionEntityKind::kNativeMarkerRegion).empty();
  const bool noActiveBelow = GetActiveTrackId(model).empty() && GetActiveTimeRangeId(model).empty();
  const auto timecodeActive = [&](const Timecode& timecode) {
    return nothingBelow && noActiveBelow &&
           selection.Contains(SelectionEntityKind::kTimecode, timecode.id);
  };

  NavigatorRow header;
  header.kind = 0;
  header.timecodeId = current->id;
  header.label = current->name;
  header.caption = "Timecode";
  header.metaLabel = FormatTimecodeOffsetMeta(*current);
  // The callback receives the offset, and without one the cursor counts as standing on it. With an
  // offset of 60 s, a cursor at 75 s shows 15 s and one at 50 s is held at 0.
  const double cursor =
      options.cursor ? options.cursor(current->offsetSeconds) : current->offsetSeconds;
  header.metaText = ui::FormatTimecodeEditText(std::max(cursor - current->offsetSeconds, 0.0),
                                               current->frameRate);
  header.selected = timecodeActive(*current);
  rows.push_back(std::move(header));

  rows.push_back(SectionRow(1, "TRACKS", options.tracksExpanded));
  if (options.tracksExpanded) {
    int number = 0;
    for (const TimecodeTrack& track : current->tracks) {
      ++number;
      NavigatorRow row;
      row.kind = 3;
      row.timecodeId = current->id;
      row.trackId = track.id;
      row.label = track.name;
      // The number follows list order and counts disabled tracks too, so disabling a track does
      // not shift the shortcuts of those after it. Tracks past the ninth get no caption.
      if (number <= kShortcutTrackCount && options.trackShortcut) {
        row.caption = options.trackShortcut(number);
      }
      row.indicator = Indicator(
          PrimitiveIndicatorKind::kDot,
          track.color != 0 ? static_cast<std::uint32_t>(track.color) : options.fallbackColor);
      row.selected = selection.Contains(SelectionEntityKind::kTrack, track.id);
      row.showStateButtons = true;
      row.locked = track.state == EntityState::kLocked;
      row.disabled = track.state == EntityState::kDisabled;
      rows.push_back(std::move(row));
    }
  }

  rows.push_back(SectionRow(2, "MARKERS/REGIONS", options.markersExpanded));
  if (options.markersExpanded) {
    std::set<std::string> listed;
    for (const TimecodeMarkerRegionMembership& membership : current->markerRegionMemberships) {
      const std::string& id = membership.nativeMarkerRegionId;
      const NativeMarkerRegion* entry = FindNativeMarkerRegion(model, id);
      // A membership may name an entry that is gone or repeat an id. The insert reports false on a
      // repeat, so an entry gets one row at its first place.
      if (entry == nullptr || !PassesFilters(*entry, options) || !listed.insert(id).second) {
        continue;
      }
      const bool region = entry->kind == NativeMarkerRegionKind::kRegion;
      NavigatorRow row;
      row.kind = 4;
      row.timecodeId = current->id;
      row.markerRegionId = id;
      row.label = MarkerRegionLabel(*entry);
      const double length = entry->endSeconds - entry->startSeconds;
      // Zero length leaves the caption empty, as for a marker whose end is its start.
      if (length > 0.0) row.caption = FormatNavigatorLength(length);
      row.indicator =
          Indicator(region ? PrimitiveIndicatorKind::kBar : PrimitiveIndicatorKind::kTriangle,
                    MarkerRegionColor(*entry));
      row.selected = selection.Contains(SelectionEntityKind::kNativeMarkerRegion, id);
      // Lock and disable come from the effective state, not straight from entry->state as they do
      // for tracks.
      const EntityState state = NativeMarkerRegionEffectiveState(*entry);
      row.locked = state == EntityState::kLocked;
      row.disabled = state == EntityState::kDisabled;
      rows.push_back(std::move(row));
    }
  }

  // The current timecode appears here as well as in the header, so two rows carry its id and only
  // the kind tells them apart. Its row here is selected whatever the selection holds.
  for (const Timecode& timecode : model.timecodes) {
    NavigatorRow row;
    row.kind = 1;
    row.timecodeId = timecode.id;
    row.label = timecode.name;
    row.metaText = FormatTimecodeOffsetMeta(timecode);
    row.selected = timecode.id == current->id || timecodeActive(timecode);
    rows.push_back(std::move(row));
  }

  // The count obeys the same marker and region filters as the list above, so with regions hidden
  // an unassigned region adds nothing, and at zero the row is left out.
  int unassigned = 0;
  for (const std::string& id : GetUnassignedNativeMarkerRegionIds(model)) {
    const NativeMarkerRegion* entry = FindNativeMarkerRegion(model, id);
    if (entry != nullptr && PassesFilters(*entry, options)) ++unassigned;
  }
  if (unassigned > 0) {
    NavigatorRow row;
    row.kind = 5;
    row.label = "Unassigned markers/regions";
    row.caption = std::to_string(unassigned);
    row.indicator = Indicator(PrimitiveIndicatorKind::kTriangle, options.fallbackColor);
    row.selected = options.unassignedScope;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vlt3
