// The pill rows of the main view container's views: events, tracks, markers/regions, timecodes.
#pragma once

#include <vector>

#include "model/show_project.h"
#include "ui/theme_palette.h"
#include "views/ribbon_records.h"
#include "views/table_columns.h"

namespace vlt3 {

// Views outside 0-5 get the events view's pills; sequences and cues get the side ribbon's.
std::vector<RibbonPill> BuildRibbonPillsForView(const ShowProject& project, ui::TableView view,
                                                const ui::ThemeColors& colors);

// The selected native markers and regions, or the timecode the table is scoped to.
std::vector<RibbonPill> BuildRegionRibbonPills(const ShowProject& project,
                                               const ui::ThemeColors& colors);

}  // namespace vlt3
