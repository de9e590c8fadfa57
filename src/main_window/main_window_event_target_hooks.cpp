// What the cell router calls of the event-target popover. Inert until it lands: the popover
// declines to build.
#include "main_window/main_window.h"

namespace vlt3 {

bool MainWindow::BuildEventTargetPopoverRequest(PopoverOpenRequest& /*request*/) { return false; }
bool MainWindow::RefreshOpenEventTargetPopover(const std::string& /*popoverId*/) { return false; }

}  // namespace vlt3
