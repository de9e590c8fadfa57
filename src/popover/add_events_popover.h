#pragma once

#include <cstdint>
#include <string>

#include "popover/cue_plan_preview.h"
#include "popover/popover_request.h"

namespace vlt3 {

// What the add-events popover shows: one event at the position, or a series.
struct AddEventsPopoverContext {
  RECT anchor{0, 0, 0, 0};
  std::string popoverId = "popover.v2.add-events";
  std::string title = "Track Drums";  // the active track's name
  std::string sequenceLabel = "Sequence Main";
  std::uint32_t stripeColor = 0;  // accent bar of the two add buttons
  int addMode = 0;                // 1 preselects the series
  bool eventsGetCues = true;
  std::string staticCueNumberText = "1";
  double absolutePositionSeconds = 0.0;
  double relativePositionSeconds = 0.0;
  std::string singleCuePresetId = "auto";
  std::string singleCueFieldText;
  int multiEventCount = 1;
  std::string multiCountText = "1";
  std::string multiIntervalText = "1s";
  std::string multiStartPresetId = "auto";
  std::string multiStartFieldText;
  std::string multiStepPresetId = "1";
  std::string multiStepFieldText = "1";
  std::string singleCueNumberText;
  bool singlePositionTaken = false;
  bool singleAddDisabled = false;
  bool multiAddDisabled = false;
  std::string multiAddLabel;  // a refusal that replaces the series button's text
  CuePlan cuePlan;
  int previewWidthPx = 0;
};

// Sets no callback; the position goes along as the hidden value
// "add-events.absolute-position-seconds" when it is finite.
PopoverOpenRequest BuildAddEventsPopoverRequest(AddEventsPopoverContext context);

}  // namespace vlt3
