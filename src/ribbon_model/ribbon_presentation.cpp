/*
 * Assembles what a ribbon shows for one view and host: pills with their edit icons, a clear
 * button, trailing actions and the main actions. Pills come first because their icons are set from
 * the finished list. The selection count for the view's own kind then decides where clearing is
 * offered, and view and host together choose the trailing actions and the shell that supplies the
 * main ones. The result is built afresh on each call from the project and the runtime state.
 */
#include "ribbon_model/ribbon_presentation.h"

#include <optional>

#include "model/selection_model.h"
#include "ribbon_model/event_ribbon_pills.h"
#include "ribbon_model/ribbon_actions.h"
#include "ribbon_model/ribbon_shell_actions.h"
#include "ribbon_model/side_ribbon_pills.h"
#include "ribbon_model/view_ribbon_pills.h"

namespace vlt3 {
namespace {

constexpr std::int32_t kIconPencil = 3005;
constexpr std::int32_t kIconChevronDown = 3016;

std::vector<RibbonPill> BuildPills(const ShowProject& project, const RibbonRuntimeState& runtime,
                                   ui::TableView view, RibbonHost host,
                                   const ui::ThemeColors& colors) {
  // Cues and sequences are settled before the host is looked at, so both hosts show the same pills
  // for them. With no event selected, the events view takes its pills from `runtime.pillEventId`
  // on either host; once events are selected, the host decides.
  if (view == ui::TableView::kCues) return BuildSideRibbonPills(project, view, colors);
  if (view == ui::TableView::kSequences) return BuildSequenceRibbonPills(project, colors);
  if (view == ui::TableView::kEvents &&
      project.selection.SelectedIds(SelectionEntityKind::kEvent).empty()) {
    return BuildEventRibbonPills(project, colors, runtime.pillEventId);
  }
  if (host == RibbonHost::kSide) return BuildSideRibbonPills(project, view, colors);
  return BuildRibbonPillsForView(project, view, colors);
}

// In-place editors get a pencil, list editors a chevron; the cue number always a chevron.
void SetEditIcons(std::vector<RibbonPill>& pills, ui::TableView view) {
  for (RibbonPill& pill : pills) {
    const std::optional<int> column = RibbonPillColumnId(pill.id, view);
    // A pill that maps to no column, or to a column without a definition, keeps the icon it was
    // built with.
    if (!column) continue;
    const ui::ColumnDef* def = ui::FindColumnDef(view, *column);
    if (def == nullptr) continue;
    const int editor = def->edit.editorKind;
    const bool inPlace = editor == 2 || editor == 3 || editor == 4;
    pill.editIconId =
        inPlace && !(view == ui::TableView::kCues && *column == 0) ? kIconPencil : kIconChevronDown;
  }
}

void AddEventTrailingActions(RibbonPresentation& presentation, std::size_t selectedEvents,
                             const std::string& open) {
  constexpr RibbonHost kHost = RibbonHost::kMain;
  constexpr ui::TableView kView = ui::TableView::kEvents;
  // Stepping to the previous or next event suits a selection of none or one. From two events on,
  // "Clear" takes the place of both buttons.
  if (selectedEvents >= 2) {
    presentation.rowTrailingActions.push_back(
        MakePlainRibbonAction(kHost, kView, "clearselection", "Clear"));
  } else {
    presentation.rowTrailingActions.push_back(MakeRibbonAction(
        kHost, kView, "prev", "Previous", false, open, PrimitiveButtonStyle::kRaised,
        RibbonActionVisual::kCompact, "\xE2\x97\x80", 3013));
    presentation.rowTrailingActions.push_back(
        MakeRibbonAction(kHost, kView, "next", "Next", false, open, PrimitiveButtonStyle::kRaised,
                         RibbonActionVisual::kCompact, "\xE2\x96\xB6", 3014));
  }
  RibbonAction columns =
      MakeRibbonAction(kHost, kView, "columns", "Event Columns", true, open,
                       PrimitiveButtonStyle::kRaised, RibbonActionVisual::kCompact, nullptr, 3036);
  // Switched off on the finished action, although "columns" does open a popover.
  columns.dropArrow = false;
  presentation.actionTrailingActions.push_back(std::move(columns));
}

void AddRegionToggles(RibbonPresentation& presentation, const RibbonRuntimeState& runtime) {
  // Each name serves as both action id and label, and the pressed look follows the runtime flag,
  // so the buttons show the current state and hold none themselves.
  for (const auto& [name, shown] :
       {std::pair{"markers", runtime.markersShown}, std::pair{"regions", runtime.regionsShown}}) {
    RibbonAction toggle =
        MakePlainRibbonAction(RibbonHost::kMain, ui::TableView::kMarkersRegions, name, name);
    toggle.style = PrimitiveButtonStyle::kBase;
    toggle.pressed = shown;
    presentation.actionTrailingActions.push_back(std::move(toggle));
  }
}

}  // namespace

RibbonPresentation BuildRibbonPresentation(
    const ShowProject& project, const ui::RibbonToolState& tools, const RibbonRuntimeState& runtime,
    ui::TableView view, RibbonHost host, const ui::ThemeColors& colors,
    const std::string& openPopoverActionId,
    const std::vector<ui::ReaperTrackOption>& /*trackOptions*/) {
  RibbonPresentation presentation;
  presentation.pills = BuildPills(project, runtime, view, host, colors);
  SetEditIcons(presentation.pills, view);

  const std::size_t count = project.selection.SelectedIds(SelectionKindOfView(view)).size();
  const bool mainEvents = host == RibbonHost::kMain && view == ui::TableView::kEvents;
  // The main events view is left out because AddEventTrailingActions already gives it a "Clear"
  // action at the same count of two.
  if (!mainEvents && count >= 2) {
    presentation.pillButton =
        RibbonPillButton{0, "Clear", PrimitiveButtonStyle::kRaised, false, false, 0};
  }
  if (mainEvents) {
    AddEventTrailingActions(presentation, count, openPopoverActionId);
  } else if (host == RibbonHost::kMain && view == ui::TableView::kMarkersRegions) {
    AddRegionToggles(presentation, runtime);
  }

  // Sequences and cues use the side shell even on the main host, and the side host uses it for
  // every view. What remains is the main host's other views, whose shell also needs the tool
  // settings.
  if (view == ui::TableView::kSequences || view == ui::TableView::kCues ||
      host == RibbonHost::kSide) {
    presentation.actions =
        BuildSideShellActions(project, runtime, host, view, colors, openPopoverActionId);
  } else {
    presentation.actions =
        BuildMainShellActions(project, tools, runtime, host, view, colors, openPopoverActionId);
  }
  return presentation;
}

}  // namespace vlt3
