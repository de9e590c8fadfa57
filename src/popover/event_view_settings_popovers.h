/*
 * Declares the inputs of the two event view popovers. A caller copies the current settings into a
 * context and passes it by value to the matching builder, which returns a request ready to be
 * opened.
 */
#pragma once

#include <string>

#include "model/show_project.h"
#include "popover/popover_request.h"
#include "views/table_columns.h"

namespace vlt3 {

struct EventTableColumnsPopoverContext {
  RECT anchor{0, 0, 0, 0};
  // Has no default; the builder moves it into the request as it is, even when empty.
  std::string popoverId;
  ui::EventTableColumnVisibility columnVisibility;
};

// The display profile's settings, member for member; only the native projection ones are shown.
struct DisplaySettingsPopoverContext {
  RECT anchor{0, 0, 0, 0};
  std::string popoverId;
  std::string profileId;
  std::string profileName;
  EventProjectionMode projectionMode = EventProjectionMode::kMarkersAndRegions;
  bool overlayFill = false;
  bool overlayCenterLabel = true;
  OverlayDurationStyle overlayDurationStyle = OverlayDurationStyle::kStyle0;
  EventDisplayTextFields overlayLabelFields = 7;
  EventOverlayTextSizePolicy overlayTextSizePolicy = EventOverlayTextSizePolicy::kPolicy1;
  bool overlayStagger = true;
  bool overlaySplit = true;
  // A bit mask in which each text field toggle tests its own bit; the default 7 sets the three
  // lowest bits.
  EventDisplayTextFields nativeTextFields = 7;
  NativeProjectionLaneMode nativeLaneMode = NativeProjectionLaneMode::kLanePerTrack;
  NativeProjectionEventScope nativeEventScope = NativeProjectionEventScope::kAllTimecodes;
  bool nativeImportEnabled = false;
};

// Neither sets a callback.
PopoverOpenRequest BuildEventTableColumnsPopoverRequest(EventTableColumnsPopoverContext context);
PopoverOpenRequest BuildDisplaySettingsPopoverRequest(DisplaySettingsPopoverContext context);

}  // namespace vlt3
