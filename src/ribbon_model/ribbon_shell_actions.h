// The action rows of the two ribbons: the commands of the table view beneath each.
#pragma once

#include <string>
#include <vector>

#include "model/show_project.h"
#include "ribbon_model/ribbon_model_records.h"
#include "ui/theme_palette.h"
#include "views/ribbon_records.h"
#include "views/table_columns.h"

namespace vlt3 {

// Events, tracks, markers/regions and timecodes; any other view has no actions. The events
// view's add label and shortcut text are read from REAPER.
std::vector<RibbonAction> BuildMainShellActions(const ShowProject& project,
                                                const ui::RibbonToolState& tools,
                                                const RibbonRuntimeState& runtime, RibbonHost host,
                                                ui::TableView view, const ui::ThemeColors& colors,
                                                const std::string& openPopoverActionId);
// Cues and sequences; any other view gets a generic cue row.
std::vector<RibbonAction> BuildSideShellActions(const ShowProject& project,
                                                const RibbonRuntimeState& runtime, RibbonHost host,
                                                ui::TableView view, const ui::ThemeColors& colors,
                                                const std::string& openPopoverActionId);

// The selected track, else the active one; null without either.
const TimecodeTrack* ResolveRibbonTrack(const ShowProject& project);
// The ribbon track's colour, else the primary selected event's track's, else the focus outline.
ui::ColorWord ResolveEventAddStripeColor(const ShowProject& project, const ui::ThemeColors& colors);

// "Event", "Event [Cue 12.5]" when the next add fires an existing cue, "Event [+ Cue 12.5]" when
// it will create it. Reads REAPER's edit cursor (the play position while playing).
std::string BuildEventAddLabel(const ShowProject& project);
// "0.25s" shows as ".25s".
std::string RibbonNudgeStepLabel(const std::string& nudgeStepText);

}  // namespace vlt3
