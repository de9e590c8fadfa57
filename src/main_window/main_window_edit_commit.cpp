// Routing a committed cell or popover edit through the product commit into REAPER.
#include "main_window/main_window.h"

namespace vlt3 {

bool MainWindow::HandleViewContainerEditCommitted(
    const char* /*label*/, const ShowProject* /*before*/,
    const std::vector<reaper::NativeMarkerRegionProperties>* /*nativeBatch*/) {
  return false;
}

}  // namespace vlt3
