// The content of one ribbon for a host and a table view, rebuilt from the model on every paint.
#pragma once

#include <string>
#include <vector>

#include "model/show_project.h"
#include "ribbon_model/ribbon_model_records.h"
#include "ui/theme_palette.h"
#include "views/ribbon_records.h"
#include "views/table_columns.h"
#include "views/table_row_cache.h"

namespace vlt3 {

// `openPopoverActionId` is the id of the open ribbon popover, empty when none. The presentation
// does not depend on the REAPER track options.
RibbonPresentation BuildRibbonPresentation(const ShowProject& project,
                                           const ui::RibbonToolState& tools,
                                           const RibbonRuntimeState& runtime, ui::TableView view,
                                           RibbonHost host, const ui::ThemeColors& colors,
                                           const std::string& openPopoverActionId,
                                           const std::vector<ui::ReaperTrackOption>& trackOptions);

}  // namespace vlt3
