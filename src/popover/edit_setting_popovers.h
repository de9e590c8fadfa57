#pragma once

#include <string>
#include <vector>

#include "popover/popover_request.h"

namespace vlt3 {

// The four popovers that each edit one setting. None of the builders sets a callback.

struct EventTokenPopoverContext {
  RECT anchor{0, 0, 0, 0};
  std::string popoverId;
  std::string currentToken;
  std::vector<std::string> frequentTokens;  // empty: "Goto", "Go", "Off", "Top"
  std::vector<std::string> allTokens;       // empty: the whole event token vocabulary
};

struct CopyModePopoverContext {
  RECT anchor{0, 0, 0, 0};
  std::string popoverId;
  bool relativeToCursor = false;
};

struct MoveNudgeStepPopoverContext {
  RECT anchor{0, 0, 0, 0};
  std::string popoverId;
  std::string stepText;  // as typed, such as "1f" or ".5s"
};

struct LockDisablePopoverContext {
  RECT anchor{0, 0, 0, 0};
  std::string popoverId;
  bool lockedOn = false;
  bool disabledOn = false;
};

PopoverOpenRequest BuildEventTokenPopoverRequest(EventTokenPopoverContext context);
PopoverOpenRequest BuildCopyModePopoverRequest(CopyModePopoverContext context);
PopoverOpenRequest BuildMoveNudgeStepPopoverRequest(MoveNudgeStepPopoverContext context);
PopoverOpenRequest BuildLockDisablePopoverRequest(LockDisablePopoverContext context);

}  // namespace vlt3
