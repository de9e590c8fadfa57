/*
 * Chooses the pills for a table view and builds those for tracks and timecodes itself, leaving the
 * other views to their own builders. Both local builders follow one pattern: two or more selected
 * ids give a summary followed by the values they share, and otherwise the active item is shown
 * with its own values. Whether a single item's pills can be edited depends on the editability
 * check for that item. Without an active item the row is empty.
 */
#include "ribbon_model/view_ribbon_pills.h"

#include <optional>
#include <string>
#include <utility>

#include "model/active_entities.h"
#include "model/default_names.h"
#include "model/editability.h"
#include "model/model_lookups.h"
#include "ribbon_model/event_ribbon_pills.h"
#include "ribbon_model/ribbon_pill_makers.h"
#include "ribbon_model/side_ribbon_pills.h"
#include "ui/value_formats.h"

namespace vlt3 {
namespace {

// The size of the selection decides only between the two layouts; the single layout asks for the
// active track and does not read the selected ids itself.
std::vector<RibbonPill> BuildTrackPills(const ShowProject& project, const ui::ThemeColors& colors) {
  const SelectionIdSet& ids = project.selection.SelectedIds(SelectionEntityKind::kTrack);
  std::vector<RibbonPill> pills;
  if (ids.size() >= 2) {
    pills = BuildSelectionSummaryPills(ids.size(), "track", "tracks", colors);
    const RibbonCommonText name =
        FindRibbonCommonText(ids, [&](const std::string& id) -> std::optional<std::string> {
          const TimecodeTrack* track = FindTrack(project, id);
          if (track == nullptr) return std::nullopt;
          return track->name;
        });
    if (name.state != RibbonCommonText::State::kNone) {
      pills.push_back(MakeCommonValueRibbonPill("Name", name, 2, "tracks.name"));
    }
    const RibbonCommonText sequence =
        FindRibbonCommonText(ids, [&](const std::string& id) -> std::optional<std::string> {
          const TimecodeTrack* track = FindTrack(project, id);
          if (track == nullptr) return std::nullopt;
          // A track without a sequence returns an empty text, not nullopt, which keeps it apart
          // from a track or sequence that could not be found.
          if (track->sequenceId.empty()) return std::string();
          const Sequence* found = FindSequence(project, track->sequenceId);
          if (found == nullptr) return std::nullopt;
          return GetSequenceDisplayName(project, *found);
        });
    // A common empty text means there is no sequence name to show, so the pill is left out. The
    // single-track layout shows "-" in that case.
    if (sequence.state == RibbonCommonText::State::kMixed ||
        (sequence.state == RibbonCommonText::State::kCommon && !sequence.text.empty())) {
      pills.push_back(MakeCommonValueRibbonPill("Sequence", sequence, 0, "tracks.sequence"));
    }
    return pills;
  }

  const std::string id = GetActiveTrackId(project);
  const TimecodeTrack* track = id.empty() ? nullptr : FindTrack(project, id);
  if (track == nullptr) return pills;
  const bool editable = IsTrackEditableForNormalEdit(project, id);
  // This pill gets no id and is not marked editable, so the track name is only displayed here; the
  // "tracks.name" pill appears for several tracks.
  RibbonPill trackPill;
  trackPill.label = "Track";
  trackPill.value = track->name;
  trackPill.indicator = {PrimitiveIndicatorKind::kDot, RibbonTrackColor(track->color, colors)};
  trackPill.widthHint = 1;
  trackPill.boldValue = true;
  pills.push_back(std::move(trackPill));
  // An unassigned track still gets an editable "-" pill. An id that matches no sequence gets no
  // pill at all.
  if (track->sequenceId.empty()) {
    pills.push_back(MakeEditableRibbonPill("tracks.sequence", "Sequence", "-", {}, 0, editable));
  } else if (const Sequence* sequence = FindSequence(project, track->sequenceId)) {
    pills.push_back(MakeEditableRibbonPill("tracks.sequence", "Sequence",
                                           GetSequenceDisplayName(project, *sequence), {}, 0,
                                           editable));
  }
  return pills;
}

// Formats with the timecode's own frame rate. The selection is compared by this text, so the frame
// rate takes part in the comparison along with the offset in seconds.
std::string OffsetText(const Timecode& timecode) {
  return ui::FormatTimecodeEditText(timecode.offsetSeconds, timecode.frameRate);
}

std::vector<RibbonPill> BuildTimecodePills(const ShowProject& project,
                                           const ui::ThemeColors& colors) {
  const SelectionIdSet& ids = project.selection.SelectedIds(SelectionEntityKind::kTimecode);
  std::vector<RibbonPill> pills;
  if (ids.size() >= 2) {
    pills = BuildSelectionSummaryPills(ids.size(), "timecode", "timecodes", colors);
    const RibbonCommonText offset =
        FindRibbonCommonText(ids, [&](const std::string& id) -> std::optional<std::string> {
          const Timecode* timecode = FindTimecode(project, id);
          if (timecode == nullptr) return std::nullopt;
          return OffsetText(*timecode);
        });
    // Both shared and mixed offsets get a pill; only the state without any value drops it.
    if (offset.state != RibbonCommonText::State::kNone) {
      pills.push_back(MakeCommonValueRibbonPill("Offset", offset, 4, "timecodes.offset", true));
    }
    return pills;
  }

  const std::string id = GetActiveTimecodeId(project);
  const Timecode* timecode = id.empty() ? nullptr : FindTimecode(project, id);
  if (timecode == nullptr) return pills;
  const bool editable = IsTimecodeEditableForNormalEdit(project, id);
  pills.push_back(
      MakeEditableRibbonPill("timecodes.name", "Timecode", timecode->name, {}, 2, editable));
  RibbonPill offset = MakeNumericRibbonPill("Offset", OffsetText(*timecode));
  offset.id = "timecodes.offset";
  offset.editable = true;
  // The offset pill is always marked editable, and a timecode that may not be edited disables and
  // mutes it instead. The name pill gets the same answer through its last argument.
  if (!editable) {
    offset.disabled = true;
    offset.mutedValue = true;
  }
  pills.push_back(std::move(offset));
  return pills;
}

}  // namespace

// Several views lead to builders in other files, and the sequences and cues views go to the side
// ribbon's code.
std::vector<RibbonPill> BuildRibbonPillsForView(const ShowProject& project, ui::TableView view,
                                                const ui::ThemeColors& colors) {
  switch (view) {
    case ui::TableView::kTracks:
      return BuildTrackPills(project, colors);
    case ui::TableView::kMarkersRegions:
      return BuildRegionRibbonPills(project, colors);
    case ui::TableView::kTimecodes:
      return BuildTimecodePills(project, colors);
    case ui::TableView::kSequences:
      return BuildSequenceRibbonPills(project, colors);
    // BuildSideRibbonPills handles this view itself and does not call back, which is what ends the
    // mutual call between the two.
    case ui::TableView::kCues:
      return BuildSideRibbonPills(project, view, colors);
    // The events view has no case of its own and arrives here, as does any view added later
    // without one.
    default:
      return BuildEventRibbonPills(project, colors, std::string());
  }
}

}  // namespace vlt3
