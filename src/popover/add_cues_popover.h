#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "popover/cue_plan_preview.h"
#include "popover/popover_request.h"

namespace vlt3 {

// What the add-cues popover shows: one cue, or a series of cues.
struct AddCuesPopoverContext {
  RECT anchor{0, 0, 0, 0};
  std::string popoverId = "popover.v2.add-cues";
  std::string title = "Sequence Main";
  std::uint32_t stripeColor = 0;
  int addMode = 0;  // 1 preselects the series
  std::string singleCuePresetId = "auto";
  std::string singleCueFieldText;
  bool singleAddDisabled = false;
  int multiCueCount = 1;
  std::string multiCountText = "1";
  std::string multiStartPresetId = "auto";
  std::string multiStartFieldText;
  std::string multiStepPresetId = "1";
  std::string multiStepFieldText = "1";
  bool multiAddDisabled = false;
  std::string singleCueNumberText;
  CuePlan cuePlan;
  int previewWidthPx = 0;
};

// Sets no callback.
PopoverOpenRequest BuildAddCuesPopoverRequest(AddCuesPopoverContext context);

inline constexpr int kCueRenumberPlanOk = 0;
inline constexpr int kCueRenumberPlanInvalidStep = 1;
inline constexpr int kCueRenumberPlanOutOfRange = 2;

// The numbers a renumbering from `start` in steps of `step` (used at 3 decimals) would give
// `count` cues. On any result but 0 `out` is left as it was; a plan whose last number falls
// outside the cue number range is refused before anything is allocated.
int BuildCueRenumberPreviewPlan(double start, double step, std::uint64_t count,
                                std::vector<double>& out);

}  // namespace vlt3
