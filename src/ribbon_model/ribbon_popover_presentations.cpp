/*
 * Picks the popover for a ribbon action by comparing its id with ids built from the same host and
 * view, then has the matching builder make a request and moves that into the presentation. Tests
 * run from the main events view's own actions to the cue popovers, and the first match ends the
 * search. The add-events and add-cues branches alone receive `openState`; the others are built
 * from the project and tool settings.
 */
#include "ribbon_model/ribbon_popover_presentations.h"

#include <utility>

#include "model/model_lookups.h"
#include "popover/edit_setting_popovers.h"
#include "popover/event_view_settings_popovers.h"
#include "ribbon_model/ribbon_actions.h"
#include "ribbon_model/ribbon_popover_add_events.h"
#include "ribbon_model/ribbon_popover_cues.h"

namespace vlt3 {

void FillRibbonPopoverPresentation(PopoverOpenRequest&& request, RibbonPopoverPresentation& out) {
  out.popoverId = std::move(request.id);
  out.title = std::move(request.title);
  out.preferredWidth = request.preferredWidth;
  out.preferredHeight = request.preferredHeight;
  out.items = std::move(request.primitives);
  // Cleared first because emplace does not overwrite: a value left from an earlier popover would
  // otherwise win over the new one under the same key.
  out.initialValues.clear();
  for (auto& [key, value] : request.initialValues) out.initialValues.emplace(key, std::move(value));
}

bool TryBuildRibbonPopoverPresentation(const ShowProject& project, const ui::RibbonToolState& tools,
                                       ui::EventTableColumnVisibility columns, ui::TableView view,
                                       RibbonHost host, const std::string& actionId,
                                       RibbonPopoverPresentation& out,
                                       const PopoverPrimitiveState* openState) {
  // Reset before any test, since the builders leave `out` untouched on failure and a false result
  // must not show old content.
  out = RibbonPopoverPresentation{};
  if (TryBuildEventAddPopover(project, tools, view, host, actionId, out, openState)) return true;

  const bool mainEvents = host == RibbonHost::kMain && view == ui::TableView::kEvents;
  auto is = [&](const char* name) { return actionId == MakeRibbonActionId(host, view, name); };
  if (mainEvents && is("nudgestep")) {
    FillRibbonPopoverPresentation(BuildMoveNudgeStepPopoverRequest(MoveNudgeStepPopoverContext{
                                      .popoverId = actionId, .stepText = tools.nudgeStepText}),
                                  out);
    return true;
  }
  if (mainEvents && is("copy")) {
    FillRibbonPopoverPresentation(
        BuildCopyModePopoverRequest(
            CopyModePopoverContext{.popoverId = actionId, .relativeToCursor = tools.copyMode == 1}),
        out);
    return true;
  }
  if (mainEvents && is("columns")) {
    FillRibbonPopoverPresentation(
        BuildEventTableColumnsPopoverRequest(
            EventTableColumnsPopoverContext{.popoverId = actionId, .columnVisibility = columns}),
        out);
    return true;
  }
  if (view == ui::TableView::kCues && is("add")) {
    TryBuildSideAddPopover(project, tools, view, host, actionId, out, openState);
    return true;
  }
  // Tried before the cue builders, in any view. Without a selected event that exists, "fade" falls
  // through to the cue test below. "delay" has no event branch, so it needs a selected cue.
  if (is("fade")) {
    const std::string eventId = project.selection.EffectivePrimaryId(SelectionEntityKind::kEvent);
    if (!eventId.empty() && FindEvent(project, eventId) != nullptr) {
      // The event only gates the keypad: it is the one a selected cue opens.
      BuildFadeDelayPresentation(actionId, out);
      return true;
    }
  }
  return TryBuildCueNotesPopover(project, view, host, actionId, out) ||
         TryBuildCueDurationPopover(project, view, host, actionId, "fade", out) ||
         TryBuildCueDurationPopover(project, view, host, actionId, "delay", out);
}

}  // namespace vlt3
