/*
 * Builds the popovers that edit existing cues: their notes, their follow mode and their numbers.
 * Each builder fills a primitive list that ends in a Cancel and Apply footer, then hands it to a
 * shared helper that makes the request. The ids given to fields and buttons are the contract with
 * whoever handles the result, and some are repeated within a builder and have to agree there. Text
 * and string members are taken from a context passed by value, so moving out of it leaves the
 * caller's copy alone.
 */
#include "popover/cue_edit_popovers.h"

#include <utility>
#include <vector>

#include "popover/popover_builder_parts.h"
#include "popover/popover_controls.h"
#include "popover/popover_list_builder.h"

namespace vlt3 {

using namespace popover_internal;

namespace {

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. The first string of each entry identifies the preset, the second is its label.
const std::vector<CuePresetSpec>& CueRenumberStartPresetSpecs() {
  static const std::vector<CuePresetSpec> kSpecs = {
      {"current", "current"}, {"next-num", "next num"}, {"plus-0-1", "+0.1"},
      {"plus-0-01", "+0.01"}, {"plus-0-001", "+0.001"},
  };
  return kSpecs;
}

// Ids write the decimal point as a dash: "0-01" stands for the step labelled "0.01".
const std::vector<CuePresetSpec>& CueRenumberStepPresetSpecs() {
  static const std::vector<CuePresetSpec> kSpecs = {
      {"0-1", "0.1"}, {"0-01", "0.01"}, {"0-001", "0.001"},
      {"0-5", "0.5"}, {"1", "1"},       {"10", "10"},
  };
  return kSpecs;
}

// Presets become chips in list order, and selectedPresetId is compared with preset ids, not with
// labels or the field text. The id is passed on to each chip as well as to the group.
PopoverControlGroup RenumberControl(const std::string& id, const std::string& label,
                                    const std::string& fieldText,
                                    const std::vector<CuePresetSpec>& presets,
                                    const std::string& selectedPresetId) {
  PopoverControlGroup group = EmptyGroup(id, label, fieldText);
  group.fieldWidth = kPopoverFieldNarrow;
  for (const CuePresetSpec& preset : presets) {
    group.presets.push_back(PresetChip(id, preset, selectedPresetId));
  }
  return group;
}

// The apply id is a parameter because the popovers differ in it: notes use the bare "apply", the
// others put their own prefix in front.
PopoverActionFooter CancelApplyFooter(std::string id, std::string applyId) {
  PopoverActionFooter footer{.id = std::move(id)};
  footer.buttons = {CancelFooterButton(), PlainFooterButton(std::move(applyId), "Apply")};
  return footer;
}

// Takes the primitives by value so that a builder's list can be moved through. Fields not set here
// keep the request's defaults; a builder that needs more sets them on the returned request.
PopoverOpenRequest CueEditRequest(std::string id, const RECT& anchor, const char* title, int width,
                                  int height, std::vector<PopoverPrimitive> primitives) {
  PopoverOpenRequest request;
  request.id = std::move(id);
  request.title = title;
  request.anchor = anchor;
  request.preferredWidth = width;
  request.preferredHeight = height;
  request.primitives = std::move(primitives);
  return request;
}

}  // namespace

PopoverOpenRequest BuildNotesPopoverRequest(NotesPopoverContext context) {
  PopoverPrimitiveListBuilder builder;
  builder.Add(CaptionHeader("notes.title", "Notes"))
      .Add(PopoverNotesTextArea{.id = "notes.text",
                                .text = std::move(context.notesText),
                                .placeholder = std::move(context.placeholder),
                                .heightHint = 96,
                                .maxHeightHint = 160})
      .Add(CancelApplyFooter("notes.footer", "apply"));
  PopoverOpenRequest request = CueEditRequest(std::move(context.popoverId), context.anchor, "Notes",
                                              380, 260, std::move(builder.primitives));
  // Both ids must match the primitives above: the footer's apply button and the text area.
  // Renaming one there without the other here breaks the Enter key or the initial focus.
  request.submitButtonId = "apply";
  request.initialFocusId = "notes.text";
  return request;
}

PopoverOpenRequest BuildCueFollowPopoverRequest(CueFollowPopoverContext context) {
  // The rows below compare plain numbers: 0 is none, 1 is follow, 2 is time. They depend on the
  // numeric values of CueTrigger, so reordering its enumerators would preselect the wrong row; a
  // value outside 0 to 2 selects none of them.
  const auto trigger = static_cast<int>(context.trigger);
  const std::string group = "cue-follow.mode";
  PopoverPrimitiveListBuilder builder;
  // The two seconds fields start with the same text but have separate ids, so the handler must
  // read the one that belongs to the chosen mode.
  builder.Add(ModeOptionRow("cue-follow.none", group, "None", trigger == 0, kPopoverFieldAuto))
      .Add(ModeOptionRow("cue-follow.time", group, "Time (cue go + time)", trigger == 2,
                         kPopoverFieldAuto))
      .AddWhenOptionSelected(Control("cue-follow.time.value", "Seconds", context.secondsText,
                                     kPopoverFieldNarrow, {}, "", {}, ""),
                             "cue-follow.time")
      .Add(ModeOptionRow("cue-follow.follow", group, "Follow (cue fade-in + time)", trigger == 1,
                         kPopoverFieldAuto))
      .AddWhenOptionSelected(Control("cue-follow.follow.value", "Seconds", context.secondsText,
                                     kPopoverFieldNarrow, {}, "", {}, ""),
                             "cue-follow.follow")
      .Add(CancelApplyFooter("cue-follow.footer", "cue-follow.apply"));
  return CueEditRequest(std::move(context.popoverId), context.anchor, "Follow",
                        context.preferredSize.width, context.preferredSize.height,
                        std::move(builder.primitives));
}

PopoverOpenRequest BuildCueRenumberPopoverRequest(CueRenumberPopoverContext context) {
  PopoverPrimitiveListBuilder builder;
  builder.Add(CaptionHeader("cue-renumber.section", ""))
      .Add(RenumberControl("cue-renumber.start", "Start #", context.startText,
                           CueRenumberStartPresetSpecs(), context.startPresetId));
  // Without the step there is no "cue-renumber.step" control in the list, so code that reads the
  // result cannot count on a step value.
  if (context.showStep) {
    builder.Add(RenumberControl("cue-renumber.step", "Step", context.stepText,
                                CueRenumberStepPresetSpecs(), context.stepPresetId));
  }
  // Both a fixed text and a provider are handed over; with an empty provider the text is all the
  // line has.
  builder
      .Add(PopoverPreviewLine{.id = "cue-renumber.preview",
                              .text = context.previewText,
                              .textProvider = context.previewProvider})
      .Add(CancelApplyFooter("cue-renumber.footer", "cue-renumber.apply"));
  return CueEditRequest(std::move(context.popoverId), context.anchor, "",
                        context.preferredSize.width, context.preferredSize.height,
                        std::move(builder.primitives));
}

}  // namespace vlt3
