/*
 * Turns one context into the complete description of a popover that adds either a single event or
 * a series. Both modes share one option group, and the controls, preview and footer of each are
 * tied to its option row by that row's id, so both sets are in the list from the start. Labels,
 * preview text and disabled flags are worked out once, from the context as it stands when the
 * request is built.
 */
#include "popover/add_events_popover.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "popover/popover_builder_parts.h"
#include "popover/popover_controls.h"
#include "popover/popover_list_builder.h"

namespace vlt3 {

using namespace popover_internal;

namespace {

// "%.17g" in the C locale, whatever locale the host process runs with.
std::string PositionText(double seconds) {
  // 17 significant digits let a double be read back exactly; 0.1 becomes "0.10000000000000001".
  // The longest such text, with sign, point and a three-digit exponent, has 24 characters, so 64
  // bytes cannot run out and the result code needs no check.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::general, 17);
  return std::string(buffer, result.ptr);
}

// A taken position wins over the other texts. Otherwise the cue is named when events get cues and
// its number text is not empty; if either is missing the plain label remains.
std::string SingleAddLabel(const AddEventsPopoverContext& context) {
  if (context.singlePositionTaken) return "Event already at this position";
  if (context.eventsGetCues && !context.singleCueNumberText.empty()) {
    return "+ Event + Cue " + context.singleCueNumberText;
  }
  return "+ Event";
}

std::string MultiAddLabel(const AddEventsPopoverContext& context, int cuesToCreate) {
  // The caller's text wins even over an event count of zero.
  if (!context.multiAddLabel.empty()) return context.multiAddLabel;
  if (context.multiEventCount <= 0) return "Events already at every position";
  std::string label = "+ " + std::to_string(context.multiEventCount) + " Events";
  // With 4 events and 3 cues to create, the label reads "+ 4 Events + 3 Cues".
  if (cuesToCreate > 0 && context.eventsGetCues) {
    label += " + " + std::to_string(cuesToCreate) + " Cues";
  }
  return label;
}

PopoverControlGroup IntervalControl(const std::string& intervalText) {
  struct IntervalPreset {
    const char* key;
    const char* label;
  };
  static const IntervalPreset kPresets[] = {
      {".1s", ".1s"}, {".5s", ".5s"}, {"1s", "1s"}, {"prev-cur", "prev\u2192cur"}};
  PopoverControlGroup group;
  group.id = "add-events.multi.interval";
  group.label = "Step";
  group.fieldId = group.id + ".field";
  group.fieldText = intervalText;
  group.fieldWidth = kPopoverFieldWide;
  group.presetsKey = group.id + ".presets";
  for (const IntervalPreset& preset : kPresets) {
    // The text may hold a preset's key or its label, which differ just for prev-cur. Text such as
    // "2s" matches neither and leaves all chips unselected.
    group.presets.push_back(PopoverChip{
        .id = group.id + ".preset." + preset.key,
        .label = preset.label,
        .selectedByDefault = intervalText == preset.key || intervalText == preset.label});
  }
  return group;
}

}  // namespace

PopoverOpenRequest BuildAddEventsPopoverRequest(AddEventsPopoverContext context) {
  const bool stepDisabled = StartCuePresetDisablesStep(context.multiStartPresetId);
  const int cuesToCreate = CountCuesToCreateInPlan(context.cuePlan);

  PopoverPrimitiveListBuilder builder;
  // An addMode other than 1 falls to the single event, so exactly one of the two option rows
  // starts selected.
  builder.Add(CaptionHeader("add-events.title", context.title))
      .Add(ModeOptionRow("add-events.single", "add-events.mode", "Add event", context.addMode != 1))
      .AddWhenOptionSelected(
          CuePresetControl("add-events.single.cue", "Cue #", context.singleCueFieldText,
                           context.singleCuePresetId),
          "add-events.single")
      .Add(ModeOptionRow("add-events.multi", "add-events.mode", "Add multiple events",
                         context.addMode == 1))
      .AddWhenOptionSelected(
          CountControl("add-events.multi.count", context.multiCountText, "Amount"),
          "add-events.multi")
      .AddWhenOptionSelected(IntervalControl(context.multiIntervalText), "add-events.multi")
      .AddWhenOptionSelected(
          CuePresetControl("add-events.multi.start", "Start cue #", context.multiStartFieldText,
                           context.multiStartPresetId),
          "add-events.multi")
      .AddWhenOptionSelected(CueStepControl("add-events.multi.step", context.multiStepFieldText,
                                            context.multiStepPresetId, stepDisabled),
                             "add-events.multi")
      .AddWhenOptionSelected(PopoverPreviewLine{.id = "add-events.multi.preview",
                                                .text = FormatCuesPreview(
                                                    context.cuePlan, context.previewWidthPx, true)},
                             "add-events.multi");
  // The second argument of each footer must equal the id of its option row above, since that id is
  // what ties the button to the mode.
  builder.primitives.push_back(
      ModeFooter("add-events.footer.single", "add-events.single",
                 AddButton("add-events.add.single", SingleAddLabel(context),
                           context.singleAddDisabled, context.stripeColor)));
  builder.primitives.push_back(
      ModeFooter("add-events.footer.multi", "add-events.multi",
                 AddButton("add-events.add.multi", MultiAddLabel(context, cuesToCreate),
                           context.multiAddDisabled, context.stripeColor)));

  PopoverOpenRequest request;
  request.id = std::move(context.popoverId);
  request.title = "Add Events";
  request.anchor = context.anchor;
  request.preferredWidth = 280;
  request.preferredHeight = 204;
  request.primitives = std::move(builder.primitives);
  // NaN and infinity add no entry at all, so a reader of the initial values has to expect the key
  // to be absent.
  if (std::isfinite(context.absolutePositionSeconds)) {
    request.initialValues.emplace("add-events.absolute-position-seconds",
                                  PositionText(context.absolutePositionSeconds));
  }
  return request;
}

}  // namespace vlt3
