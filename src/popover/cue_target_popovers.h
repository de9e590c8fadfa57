#pragma once

#include <string>
#include <vector>

#include "popover/popover_items.h"
#include "popover/popover_request.h"

namespace vlt3 {

// One row of a cue-target popover's cue list.
struct SpecificPopoverCueListItem {
  std::string id;
  std::string label;
  std::string detail;
  bool selected = false;  // the list's selection until the user chooses a row
  bool disabled = false;
};

// Shared by the four cue-target popovers; each reads only its own members.
struct CueTargetPopoverContext {
  RECT anchor{0, 0, 0, 0};
  std::string popoverId = "popover.v2.cue-target";
  std::string sequenceLabel = "Sequence Track 1";
  std::string cueNumberText = "6";
  std::string pendingCueNumberText = "9";
  std::string currentCueNumberText = "6";
  std::string targetSummary = "6 \u00b7 7 \u00b7 8 \u00b7 10 \u00b7 11";
  std::string aggregateSummary = "2 seqs \u00b7 5 cues";
  bool outOfOrder = true;
  bool offerReassign = true;
  bool canRenumber = true;
  bool canClearTarget = true;
  bool canSetTarget = false;
  std::string assignStartPresetId = "auto";
  std::string assignStartText = "1";
  std::string assignStepPresetId = "1";
  std::string assignStepText = "1";
  std::string assignPreviewText;
  PopoverTextProvider assignPreviewProvider;
  std::string renumberStartPresetId = "auto";
  std::string renumberStartText = "1";
  std::string renumberStepPresetId = "1";
  std::string renumberStepText = "1";
  std::string renumberPreviewText;
  PopoverTextProvider renumberPreviewProvider;
  std::vector<SpecificPopoverCueListItem> cues;
};

// None of these sets a request callback. The three variants other than the plain one append
// ".not-found", ".single-track-multi" or ".cross-track-multi" to the popover id.
PopoverOpenRequest BuildCueTargetSinglePopoverRequest(CueTargetPopoverContext context);
PopoverOpenRequest BuildCueTargetNotFoundPopoverRequest(CueTargetPopoverContext context);
PopoverOpenRequest BuildCueTargetSingleTrackMultiPopoverRequest(CueTargetPopoverContext context);
PopoverOpenRequest BuildCueTargetCrossTrackMultiPopoverRequest(CueTargetPopoverContext context);

}  // namespace vlt3
