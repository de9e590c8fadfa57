/*
 * Builds the ribbon pills for selected markers and regions. With nothing selected it shows the
 * active timecode's name; one entry gives its own pills, with editing tied to whether the entry
 * may be edited; two or more give a summary followed by rows of common or mixed values. The single
 * and the many builder share the name, start, length and colour helpers, so an entry reads the
 * same in both.
 */
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "model/active_entities.h"
#include "model/model_lookups.h"
#include "model/native_mirror.h"
#include "ribbon_model/ribbon_pill_makers.h"
#include "ribbon_model/view_ribbon_pills.h"
#include "ui/value_formats.h"

namespace vlt3 {
namespace {

// Used when an entry stores neither a displayed nor a custom colour.
constexpr std::uint32_t kDefaultRegionColor = 0x5A80A0;

bool IsRegion(const NativeMarkerRegion& m) { return m.kind == NativeMarkerRegionKind::kRegion; }

std::string DisplayName(const NativeMarkerRegion& m) {
  if (!m.name.empty()) return m.name;
  std::string name = IsRegion(m) ? "Region" : "Marker";
  // Number 0 is written out, as in "Region 0"; a negative one is left off, giving just "Region" or
  // "Marker".
  if (m.displayNumber >= 0) name += " " + std::to_string(m.displayNumber);
  return name;
}

// A stored colour counts when it is not 0, but only its low 24 bits are kept.
std::uint32_t EffectiveColor(const NativeMarkerRegion& m) {
  // The displayed colour wins over the custom one. The zero test runs on the full value and the
  // mask after it, so 0x01000000 is taken as set and yields 0.
  if (m.displayedColor != 0) return static_cast<std::uint32_t>(m.displayedColor) & 0xFFFFFFu;
  if (m.customColor != 0) return static_cast<std::uint32_t>(m.customColor) & 0xFFFFFFu;
  return kDefaultRegionColor;
}

std::string ColorText(std::uint32_t color) {
  // The fallback colour is not 0, so 0 arrives here only from a stored colour whose low 24 bits
  // are empty.
  if (color == 0) return "Default";
  // Exactly "#", six hex digits and the terminator.
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", (color >> 16) & 0xFFu, (color >> 8) & 0xFFu,
                color & 0xFFu);
  return text;
}

std::string LengthText(const NativeMarkerRegion& m) {
  const double length = m.endSeconds - m.startSeconds;
  // An end before the start shows as zero length.
  return ui::FormatTimeDisplay(length < 0.0 ? 0.0 : length);
}

// The frame rate of the first timecode, in model order, that lists each entry.
class MemberFrameRates {
 public:
  explicit MemberFrameRates(const ShowProject& project) {
    for (const Timecode& timecode : project.timecodes) {
      for (const TimecodeMarkerRegionMembership& member : timecode.markerRegionMemberships) {
        rates_.try_emplace(member.nativeMarkerRegionId, timecode.frameRate);
      }
    }
  }
  // Start times are absolute: no timecode offset applies.
  std::string StartText(const NativeMarkerRegion& m) const {
    const auto found = rates_.find(m.id);
    // An entry that no timecode lists is formatted with a frame rate of 0.
    return ui::FormatTimecodeEditText(m.startSeconds, found != rates_.end() ? found->second : 0.0);
  }

 private:
  // The keys are views of the ids inside the project's memberships, so the project must outlive
  // this object unchanged.
  std::unordered_map<std::string_view, double> rates_;
};

std::vector<RibbonPill> BuildOnePills(const ShowProject& project, const NativeMarkerRegion& m) {
  const bool editable = IsNativeMarkerRegionEditableForNormalEdit(m);
  const std::uint32_t color = EffectiveColor(m);
  const PrimitiveIndicatorSpec indicator{
      IsRegion(m) ? PrimitiveIndicatorKind::kBar : PrimitiveIndicatorKind::kTriangle,
      RibbonRgbColor(color)};
  std::vector<RibbonPill> pills;
  pills.push_back(MakeEditableRibbonPill("regions.name", IsRegion(m) ? "Region" : "Marker",
                                         DisplayName(m), indicator, 1, editable));
  RibbonPill start = MakeNumericRibbonPill("Start", MemberFrameRates(project).StartText(m));
  start.id = "regions.start";
  start.editable = true;
  // Start keeps its id and editable flag on a locked entry and is disabled and muted instead,
  // while the other pills receive the flag itself.
  if (!editable) {
    start.disabled = true;
    start.mutedValue = true;
  }
  pills.push_back(std::move(start));
  if (IsRegion(m)) {
    pills.push_back(
        MakeEditableRibbonPill("regions.length", "Length", LengthText(m), {}, 8, editable));
  }
  RibbonPill chip = MakeEditableRibbonPill("regions.color", "Color", "", {}, 5, editable);
  chip.showSwatch = true;
  chip.swatchColor = RibbonRgbColor(color);
  pills.push_back(std::move(chip));
  return pills;
}

std::vector<RibbonPill> BuildManyPills(const ShowProject& project, const ui::ThemeColors& colors,
                                       const SelectionIdSet& ids) {
  std::unordered_map<std::string_view, const NativeMarkerRegion*> byId;
  byId.reserve(project.native_marker_regions.size());
  for (const NativeMarkerRegion& m : project.native_marker_regions) {
    // Entries without an id are skipped, and of entries with the same id the first in model order
    // is kept.
    if (!m.id.empty()) byId.try_emplace(m.id, &m);
  }
  std::vector<const NativeMarkerRegion*> selected;
  selected.reserve(ids.size());
  const NativeMarkerRegion* first = nullptr;
  bool allRegions = true;
  std::vector<const NativeMarkerRegion*> regions;
  for (const std::string& id : ids) {
    const auto found = byId.find(id);
    const NativeMarkerRegion* m = found != byId.end() ? found->second : nullptr;
    // Unknown ids stay in as null, and they also clear `allRegions` below.
    selected.push_back(m);
    if (m != nullptr && first == nullptr) first = m;
    if (m != nullptr && IsRegion(*m)) {
      regions.push_back(m);
    } else {
      allRegions = false;
    }
  }

  std::vector<RibbonPill> pills =
      BuildSelectionSummaryPills(ids.size(), "marker/region", "markers/regions", colors);
  // When none of the ids is known, only the summary remains.
  if (first == nullptr) return pills;
  // Built once for the whole selection, so the memberships are not scanned again for each entry.
  const MemberFrameRates rates(project);
  auto common = [&](const auto& items, auto textOf) {
    return FindRibbonCommonText(items,
                                [&](const NativeMarkerRegion* m) -> std::optional<std::string> {
                                  if (m == nullptr) return std::nullopt;
                                  return textOf(*m);
                                });
  };
  pills.push_back(
      MakeCommonValueRibbonPill("Name", common(selected, DisplayName), 2, "regions.name"));
  pills.push_back(MakeCommonValueRibbonPill(
      "Start", common(selected, [&](const NativeMarkerRegion& m) { return rates.StartText(m); }), 4,
      "regions.start", true));
  if (!regions.empty()) {
    // Compares the regions alone, but carries an id only if the whole selection is regions. Two
    // regions and a marker show the regions' length with an empty id.
    pills.push_back(MakeCommonValueRibbonPill("Length", common(regions, LengthText), 8,
                                              allRegions ? "regions.length" : ""));
  }
  const RibbonCommonText color =
      common(selected, [](const NativeMarkerRegion& m) { return ColorText(EffectiveColor(m)); });
  RibbonPill chip = MakeCommonValueRibbonPill("Color", color, 5, "regions.color");
  // A common text means that the entries found share one colour, so the first one can stand for
  // all of them. The swatch then replaces the hex text; a mixed result keeps its text.
  if (color.state == RibbonCommonText::State::kCommon) {
    chip.value.clear();
    chip.showSwatch = true;
    chip.swatchColor = RibbonRgbColor(EffectiveColor(*first));
  }
  pills.push_back(std::move(chip));
  return pills;
}

}  // namespace

std::vector<RibbonPill> BuildRegionRibbonPills(const ShowProject& project,
                                               const ui::ThemeColors& colors) {
  const SelectionIdSet& ids =
      project.selection.SelectedIds(SelectionEntityKind::kNativeMarkerRegion);
  if (ids.size() >= 2) return BuildManyPills(project, colors, ids);
  if (ids.empty()) {
    const std::string timecodeId = GetActiveTimecodeId(project);
    const Timecode* timecode = timecodeId.empty() ? nullptr : FindTimecode(project, timecodeId);
    // With no active timecode there is nothing to name, and the ribbon stays empty.
    if (timecode == nullptr) return {};
    RibbonPill scope;
    scope.label = "Markers/Regions";
    scope.value = timecode->name;
    scope.widthHint = 1;
    scope.boldValue = true;
    return {std::move(scope)};
  }
  const std::string id =
      project.selection.EffectivePrimaryId(SelectionEntityKind::kNativeMarkerRegion);
  const NativeMarkerRegion* m = FindNativeMarkerRegion(project, id);
  if (m == nullptr) return {};
  return BuildOnePills(project, *m);
}

}  // namespace vlt3
