// The pill rows of the side ribbon: the sequences view and the cues view.
#pragma once

#include <string>
#include <vector>

#include "model/show_project.h"
#include "ui/theme_palette.h"
#include "views/ribbon_records.h"
#include "views/table_columns.h"

namespace vlt3 {

// The active sequence; without one, the first sequence holding the cue; else null.
const Sequence* ResolveSideRibbonSequence(const ShowProject& project, const Cue* cue);

// The cues view's pills; any other view gets BuildRibbonPillsForView's.
std::vector<RibbonPill> BuildSideRibbonPills(const ShowProject& project, ui::TableView view,
                                             const ui::ThemeColors& colors);
std::vector<RibbonPill> BuildSequenceRibbonPills(const ShowProject& project,
                                                 const ui::ThemeColors& colors);

// Label "#", width hint 7, emphasised, without id.
RibbonPill MakeCueNumberRibbonPill(std::string value);

}  // namespace vlt3
