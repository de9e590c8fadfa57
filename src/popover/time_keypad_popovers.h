#pragma once

#include <string>

#include "popover/popover_items.h"
#include "popover/popover_request.h"

namespace vlt3 {

// The keypads that sit at a cell while a time is typed. None of the builders sets a request
// callback; the openers attach them.

struct TimecodeInputPopoverContext {
  RECT anchor{0, 0, 0, 0};
  std::string popoverId;
  std::string formatText;  // shown after "Timecode format: "
  std::string startText;
  std::string stepText;
  std::string stepPresetLabel;
  std::string spreadLabel;  // "Spread" selects the spread chip
  std::string previewText;
  PopoverTextProvider previewProvider;  // may be empty
};

struct FadeDelayInputPopoverContext {
  RECT anchor{0, 0, 0, 0};
  std::string popoverId;
  std::string sectionTitle;
  bool hasSourceChoice = false;
  bool overridesCueFade = false;
};

// Id: the popover id followed by ".single" or ".multi".
PopoverOpenRequest BuildTimecodeInputSinglePopoverRequest(TimecodeInputPopoverContext context);
PopoverOpenRequest BuildTimecodeInputMultiPopoverRequest(TimecodeInputPopoverContext context);
PopoverOpenRequest BuildFadeDelayInputPopoverRequest(FadeDelayInputPopoverContext context);

}  // namespace vlt3
