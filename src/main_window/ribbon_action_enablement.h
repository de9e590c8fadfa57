// Which runtime flag decides whether a ribbon action of a table view may run now.
#pragma once

#include <optional>
#include <string_view>

#include "ribbon_model/ribbon_model_records.h"
#include "views/table_columns.h"

namespace vlt3 {

// The flag of `state` that governs the action named `actionName` (the last part of its id) in
// `view`; none when the view has no such action. Names compare exactly, case included.
std::optional<bool> RibbonActionRuntimeEnabled(ui::TableView view, std::string_view actionName,
                                               const RibbonRuntimeState& state);

}  // namespace vlt3
