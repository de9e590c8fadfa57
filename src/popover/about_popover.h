#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "popover/popover_request.h"

namespace vlt3 {

inline constexpr std::string_view kProductDisplayVersion = "r6e Beta";

// The settings panel: release, update checks, interface scale and the MA update server. Every
// user action leaves through one of the callbacks; an empty one leaves its control inert.
struct AboutPopoverContext {
  RECT anchor{0, 0, 0, 0};
  std::string popoverId = "popover.v2.about";
  bool checkUpdatesAutomatically = true;
  bool updateCheckRunning = false;
  bool updateAvailable = false;
  std::string updateStatusText = "Not checked";
  std::string latestVersion;
  bool serverEnabled = true;
  std::string serverPortText = "48003";
  std::string serverStatusText = "Stopped";
  std::vector<std::string> localAddresses;  // dotted IPv4 texts
  std::function<void()> onViewPeers;
  std::function<void(bool on)> onCheckUpdatesAutomaticallyChanged;
  std::function<void()> onCheckNow;
  std::function<void()> onDownloadUpdate;
  std::function<void(bool on)> onRunServerChanged;
  // Gets the port text as shown; checking it is the caller's business.
  std::function<void(const std::string& portText)> onApplyServerPort;
  int interfaceScalePercent = 100;
  std::function<void(int percent)> onInterfaceScaleChanged;
};

PopoverOpenRequest BuildAboutPopoverRequest(AboutPopoverContext context);

}  // namespace vlt3
