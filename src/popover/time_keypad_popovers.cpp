/*
 * Builds the requests for the time entry keypads: a single timecode, a timecode range over several
 * items, and a fade or delay time. Each builder adds its items to a list in display order and
 * passes the list to one shared helper, which fills in id, title, anchor and size. The context
 * supplies the texts and the initial choices.
 */
#include "popover/time_keypad_popovers.h"

#include <utility>

#include "popover/popover_builder_parts.h"
#include "popover/popover_controls.h"
#include "popover/popover_list_builder.h"

namespace vlt3 {

using namespace popover_internal;

namespace {

// Takes the id and items by value so that callers can move them in. The height is fixed by the
// caller, as it depends on which rows were added, while the width is left open.
PopoverOpenRequest KeypadRequest(std::string id, const RECT& anchor, const char* title, int height,
                                 std::vector<PopoverPrimitive> primitives) {
  PopoverOpenRequest request;
  request.id = std::move(id);
  request.title = title;
  request.anchor = anchor;
  request.preferredWidth = 0;  // sized from the content
  request.preferredHeight = height;
  request.primitives = std::move(primitives);
  return request;
}

}  // namespace

PopoverOpenRequest BuildTimecodeInputSinglePopoverRequest(TimecodeInputPopoverContext context) {
  PopoverPrimitiveListBuilder builder;
  builder.Add(CaptionHeader("timecode-single.title", "Timecode format: " + context.formatText))
      .Add(TokenRow("timecode-single.symbols", "timecode-symbols", {"H", "M", "S", "F", ":", "."},
                    "", true));
  return KeypadRequest(context.popoverId + ".single", context.anchor, "Timecode Input", 112,
                       std::move(builder.primitives));
}

// The footer is prepared first but added last, which places it below the preview line. The preview
// gets both a ready text and a provider, and the provider may be empty.
PopoverOpenRequest BuildTimecodeInputMultiPopoverRequest(TimecodeInputPopoverContext context) {
  PopoverActionFooter footer{.id = "timecode-multi.footer"};
  footer.buttons = {CancelFooterButton(), PlainFooterButton("set", "Set")};
  PopoverPrimitiveListBuilder builder;
  builder.Add(CaptionHeader("timecode-multi.title", "Timecode format: " + context.formatText))
      .Add(CollapsibleHeader("timecode-multi.range", "Assign time range", true))
      .Add(Control("timecode-multi.start", "Start", context.startText, kPopoverFieldWide, {}, "",
                   {}, ""))
      .Add(Control("timecode-multi.step", "Step", context.stepText, kPopoverFieldWide,
                   {"None", ".1s", ".5s", "1s"}, context.stepPresetLabel, {"Spread"},
                   context.spreadLabel))
      .Add(PopoverPreviewLine{.id = "timecode-multi.preview",
                              .text = context.previewText,
                              .textProvider = context.previewProvider})
      .Add(std::move(footer));
  return KeypadRequest(context.popoverId + ".multi", context.anchor, "Timecode Input", 180,
                       std::move(builder.primitives));
}

PopoverOpenRequest BuildFadeDelayInputPopoverRequest(FadeDelayInputPopoverContext context) {
  PopoverPrimitiveListBuilder builder;
  builder.Add(CaptionHeader("fade-delay.title", context.sectionTitle))
      .Add(TokenRow("fade-delay.symbols", "fade-delay-symbols", {"H", "M", "S", "F", ":", ".", "/"},
                    "", true));
  // The two rows share the group "fade-delay.source" and get opposite flags, so exactly one starts
  // selected: with overridesCueFade false it is "Cue fade in/out".
  if (context.hasSourceChoice) {
    builder
        .Add(ModeOptionRow("fade-delay.source.cue", "fade-delay.source", "Cue fade in/out",
                           !context.overridesCueFade, kPopoverFieldAuto))
        .Add(ModeOptionRow("fade-delay.source.override", "fade-delay.source", "Override fade",
                           context.overridesCueFade, kPopoverFieldAuto));
  }
  // The two source rows need the taller 180 px panel instead of 124. Moving the popover id out
  // leaves the other context fields readable in the same call.
  return KeypadRequest(std::move(context.popoverId), context.anchor, "Fade / Delay Input",
                       context.hasSourceChoice ? 180 : 124, std::move(builder.primitives));
}

}  // namespace vlt3
