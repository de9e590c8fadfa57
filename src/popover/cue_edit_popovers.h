#pragma once

#include <string>

#include "model/show_project.h"
#include "popover/popover_items.h"
#include "popover/popover_request.h"

namespace vlt3 {

// Size in px at 96 dpi.
struct PopoverPreferredSize {
  int width = 0;
  int height = 0;
};

struct NotesPopoverContext {
  RECT anchor{0, 0, 0, 0};
  std::string popoverId;
  std::string notesText;
  std::string placeholder;
};

struct CueFollowPopoverContext {
  RECT anchor{0, 0, 0, 0};
  std::string popoverId;
  PopoverPreferredSize preferredSize;
  CueTrigger trigger = CueTrigger::kGo;
  std::string secondsText;
};

struct CueRenumberPopoverContext {
  RECT anchor{0, 0, 0, 0};
  std::string popoverId;
  PopoverPreferredSize preferredSize;
  bool showStep = false;
  std::string startPresetId;
  std::string startText;
  std::string stepPresetId;
  std::string stepText;
  std::string previewText;
  PopoverTextProvider previewProvider;  // may be empty
};

// None sets a request callback. Notes opens editing its text, and Enter there presses "apply".
PopoverOpenRequest BuildNotesPopoverRequest(NotesPopoverContext context);
PopoverOpenRequest BuildCueFollowPopoverRequest(CueFollowPopoverContext context);
PopoverOpenRequest BuildCueRenumberPopoverRequest(CueRenumberPopoverContext context);

}  // namespace vlt3
