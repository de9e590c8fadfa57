/*
 * Answers whether a ribbon action may run by finding its view and name in a constant table and
 * reading the state flag that the matching row points to. The table holds no state of its own, so
 * the answer is as fresh as the state passed in.
 */
#include "main_window/ribbon_action_enablement.h"

namespace vlt3 {
namespace {

// The flag is a pointer to member, so one constant row works with whichever state object the
// caller passes.
struct EnablementRow {
  ui::TableView view;
  std::string_view name;
  bool RibbonRuntimeState::*flag;
};

using S = RibbonRuntimeState;
constexpr ui::TableView kEvents = ui::TableView::kEvents;
constexpr ui::TableView kTracks = ui::TableView::kTracks;
constexpr ui::TableView kRegions = ui::TableView::kMarkersRegions;
constexpr ui::TableView kTimecodes = ui::TableView::kTimecodes;
constexpr ui::TableView kSequences = ui::TableView::kSequences;
constexpr ui::TableView kCues = ui::TableView::kCues;

// Names such as "delete" and "copy" recur in several views, so view and name together form the
// key, and a pair must stay unique because the first match wins. Actions may share a flag, as both
// nudge directions do.
constexpr EnablementRow kRows[] = {
    {kEvents, "nudgeleft", &S::canNudgeEvents},
    {kEvents, "nudgeright", &S::canNudgeEvents},
    {kEvents, "cursor", &S::canMoveEventsToCursor},
    {kEvents, "copy", &S::canCopyEvents},
    {kEvents, "paste", &S::canPasteEvents},
    {kEvents, "delete", &S::canDeleteEvents},
    {kTracks, "moveup", &S::canMoveTracksUp},
    {kTracks, "movedown", &S::canMoveTracksDown},
    {kTracks, "duplicate", &S::canDuplicateTracks},
    {kTracks, "delete", &S::canDeleteTracks},
    {kRegions, "copy", &S::canCopyRegions},
    {kRegions, "selectevents", &S::canSelectEventsInRegions},
    {kRegions, "eventsatmarkers", &S::canAddEventsAtMarkers},
    {kRegions, "paste", &S::canPasteRegions},
    {kRegions, "lock", &S::canLockMarkerRegions},
    {kRegions, "disable", &S::canDisableMarkerRegions},
    {kRegions, "delete", &S::canDeleteRegions},
    {kTimecodes, "add", &S::canAddTimecode},
    {kTimecodes, "duplicate", &S::canDuplicateTimecodes},
    {kTimecodes, "lock", &S::canLockTimecodes},
    {kTimecodes, "disable", &S::canDisableTimecodes},
    {kTimecodes, "delete", &S::canDeleteTimecodes},
    {kSequences, "add", &S::canAddSequence},
    {kSequences, "duplicate", &S::canDuplicateSequences},
    {kSequences, "delete", &S::canDeleteSequences},
    {kCues, "add", &S::canAddCue},
    {kCues, "copy", &S::canCopyCues},
    {kCues, "renumber", &S::canRenumberCues},
    {kCues, "paste", &S::canPasteCues},
    {kCues, "delete", &S::canDeleteCues},
};

}  // namespace

std::optional<bool> RibbonActionRuntimeEnabled(ui::TableView view, std::string_view actionName,
                                               const RibbonRuntimeState& state) {
  for (const EnablementRow& row : kRows) {
    if (row.view == view && row.name == actionName) return state.*row.flag;
  }
  // No value means that the table has no rule for the action, which a caller must keep apart from
  // a flag that is false.
  return std::nullopt;
}

}  // namespace vlt3
