// A small show for the table view tests: two timecodes (25 fps at 10 s, no rate at 3600 s),
// a shared sequence with named and implied targets, locked and disabled rows, tracks bound to
// every REAPER track, to a known GUID and to a missing one, attached and unassigned markers and
// regions, authored and default fades.
#pragma once

#include <vector>

#include "model/show_project.h"
#include "views/table_row_cache.h"

namespace vlt3::test {

ShowProject MakeViewsTestShow();
std::vector<ui::ReaperTrackOption> ViewsTestTrackOptions();

}  // namespace vlt3::test
