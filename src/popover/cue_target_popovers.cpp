/*
 * Builds the popovers that choose which cue one or several events point to. Requests for one event
 * offer a number field and an open cue list, with a variant for a number that has no cue yet;
 * requests for several events offer a choice of reassigning, assigning or renumbering. Both
 * multi-event variants run through one builder that differs by id prefix, a few rows and the
 * height. The pieces are appended in display order and the footer comes last. Buttons depend on
 * what the context permits, while their ids stay the same across variants.
 */
#include "popover/cue_target_popovers.h"

#include <utility>

#include "popover/popover_builder_parts.h"
#include "popover/popover_controls.h"
#include "popover/popover_list_builder.h"

namespace vlt3 {

using namespace popover_internal;

namespace {

// Serves both as the text to append and as the text to search for, which is how a second mention
// is avoided.
constexpr const char* kOutOfOrder = "out of order";

// Copies the cues into rows in the order given; nothing is sorted or filtered here. The selected
// flag is taken over per row, so the caller decides how many rows start selected.
PopoverInsetList CueList(std::string listId, const std::vector<SpecificPopoverCueListItem>& cues) {
  PopoverInsetList list;
  list.id = std::move(listId);
  list.filterPlaceholder = "Filter cues...";
  list.hasFilter = true;
  list.rows.reserve(cues.size());
  for (const SpecificPopoverCueListItem& cue : cues) {
    list.rows.push_back(PopoverInsetListRow{.id = cue.id,
                                            .label = cue.label,
                                            .detail = cue.detail,
                                            .selectedByDefault = cue.selected,
                                            .disabled = cue.disabled});
  }
  return list;
}

// Cancel stays first and Apply last, with the optional buttons between them. Only the labels vary
// between one and several targets; the ids "clear" and "set" are shared, so one handler can serve
// both.
std::vector<PopoverFooterButton> TargetFooterButtons(const CueTargetPopoverContext& context,
                                                     const char* clearLabel, const char* setLabel) {
  std::vector<PopoverFooterButton> buttons = {CancelFooterButton()};
  if (context.canClearTarget) buttons.push_back(PlainFooterButton("clear", clearLabel));
  if (context.canSetTarget) buttons.push_back(PlainFooterButton("set", setLabel));
  buttons.push_back(PlainFooterButton("apply", "Apply"));
  return buttons;
}

std::vector<PopoverFooterButton> SingleTargetFooterButtons(const CueTargetPopoverContext& context) {
  return TargetFooterButtons(context, "Clear target", "Set target");
}

std::vector<PopoverFooterButton> MultiTargetFooterButtons(const CueTargetPopoverContext& context) {
  return TargetFooterButtons(context, "Clear targets", "Set targets");
}

// The row id is the caller's, but the cell id is fixed.
PopoverFieldRow CueNumberFieldRow(std::string rowId, std::string text) {
  PopoverFieldRow row;
  row.id = std::move(rowId);
  // Both one-event variants share the key, so a typed number survives switching between them.
  row.cells = {PopoverFieldCell{.id = "cue-target.number",
                                .label = "Cue #",
                                .text = std::move(text),
                                .width = kPopoverFieldNarrow}};
  return row;
}

PopoverActionFooter Footer(std::string id, std::vector<PopoverFooterButton> buttons) {
  PopoverActionFooter footer{.id = std::move(id)};
  footer.buttons = std::move(buttons);
  return footer;
}

PopoverOpenRequest CueTargetRequest(std::string id, const RECT& anchor, int width, int height,
                                    std::vector<PopoverPrimitive> primitives) {
  PopoverOpenRequest request;
  request.id = std::move(id);
  request.title = "Cue Target";
  request.anchor = anchor;
  request.preferredWidth = width;
  request.preferredHeight = height;
  request.primitives = std::move(primitives);
  return request;
}

// Joins label and value with a space; an empty label leaves the value alone, without a leading
// space. The order note is added unless the text already holds it, so "Cues" and "3, 1" give "Cues
// 3, 1 out of order".
PopoverPreviewLine Status(std::string id, std::string label, std::string value, bool outOfOrder) {
  std::string text = label.empty() ? std::move(value) : label + " " + value;
  if (outOfOrder && text.find(kOutOfOrder) == std::string::npos) {
    text += " ";
    text += kOutOfOrder;
  }
  return PopoverPreviewLine{.id = std::move(id), .text = std::move(text)};
}

// Adds the order note after a middle dot, or as the whole text when the summary is empty. Its
// result goes through Status with the same flag, and the search there finds the note and does not
// add it again.
std::string SummaryWithOrderSuffix(std::string summary, bool outOfOrder) {
  if (outOfOrder && summary.find(kOutOfOrder) == std::string::npos) {
    if (!summary.empty()) summary += " \u00b7 ";
    summary += kOutOfOrder;
  }
  return summary;
}

// Parts are joined with single spaces; an empty vector gives an empty line, which is still added
// as a primitive.
PopoverPreviewLine Details(std::string id, std::vector<std::string> parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += " ";
    text += parts[i];
  }
  return PopoverPreviewLine{.id = std::move(id), .text = std::move(text), .indented = true};
}

// Chooses the id prefix, the extra rows and the height in the shared builder below.
enum class MultiTargetVariant { kSingleTrack, kCrossTrack };

// Lays out up to three modes in one option group, each followed by the rows that depend on it.
// Assigning and renumbering have the same three rows, start, step and preview, but read separate
// context fields.
PopoverOpenRequest BuildMultiTargetRequest(CueTargetPopoverContext context,
                                           MultiTargetVariant variant) {
  const bool singleTrack = variant == MultiTargetVariant::kSingleTrack;
  // All ids but those of the footer buttons start with this prefix, so a change to it reaches
  // option rows and their dependents together. A handler has to know both prefixes.
  const std::string p = singleTrack ? "cue-target-multi" : "cue-target-cross";
  const std::string mode = p + ".mode";

  PopoverPrimitiveListBuilder builder;
  builder.Add(CaptionHeader(p + ".edit", "Edit targets"))
      .Add(Status(p + ".status", "Cues",
                  SummaryWithOrderSuffix(context.targetSummary, context.outOfOrder),
                  context.outOfOrder));
  // The aggregate line is for the cross-track variant and is left out when it is empty or would
  // repeat the target summary word for word. The comparison uses the summary before the order note
  // is added.
  if (!singleTrack && !context.aggregateSummary.empty() &&
      context.aggregateSummary != context.targetSummary) {
    builder.Add(PopoverPreviewLine{
        .id = p + ".aggregate", .text = context.aggregateSummary, .indented = true});
  }
  // When reassigning is offered it is the preselected mode, and its details line shows the target
  // summary after an arrow.
  if (context.offerReassign) {
    builder.Add(ModeOptionRow(p + ".reassign", mode, "Reassign cues in timeline order", true))
        .AddWhenOptionSelected(
            Details(p + ".reassign.details", {"\u2192 " + context.targetSummary}), p + ".reassign");
  }
  // Selected exactly when reassigning is not offered, so one row of the group starts selected in
  // either case; renumbering starts unselected. Each step control is disabled according to the
  // start preset of its own mode, so a start preset that needs no step in one mode leaves the
  // other mode's step usable.
  builder.Add(ModeOptionRow(p + ".assign", mode, "Assign/create cues", !context.offerReassign))
      .AddWhenOptionSelected(CuePresetControl(p + ".assign.start", "Start cue #",
                                              context.assignStartText, context.assignStartPresetId),
                             p + ".assign")
      .AddWhenOptionSelected(
          CueStepControl(p + ".assign.step", context.assignStepText, context.assignStepPresetId,
                         StartCuePresetDisablesStep(context.assignStartPresetId)),
          p + ".assign")
      .AddWhenOptionSelected(PopoverPreviewLine{.id = p + ".assign.preview",
                                                .text = context.assignPreviewText,
                                                .textProvider = context.assignPreviewProvider},
                             p + ".assign")
      .Add(ModeOptionRow(p + ".renumber", mode, "Renumber cues", false))
      .AddWhenOptionSelected(
          CuePresetControl(p + ".renumber.start", "Start cue #", context.renumberStartText,
                           context.renumberStartPresetId),
          p + ".renumber")
      .AddWhenOptionSelected(
          CueStepControl(p + ".renumber.step", context.renumberStepText,
                         context.renumberStepPresetId,
                         StartCuePresetDisablesStep(context.renumberStartPresetId)),
          p + ".renumber")
      .AddWhenOptionSelected(PopoverPreviewLine{.id = p + ".renumber.preview",
                                                .text = context.renumberPreviewText,
                                                .textProvider = context.renumberPreviewProvider},
                             p + ".renumber");
  if (singleTrack) {
    // The cue list starts folded away: several events rarely share one target.
    builder.Add(CollapsibleHeader(p + ".sequence", context.sequenceLabel, false))
        .Add(CueList(p + ".list", context.cues));
  }
  // Added after the optional list, so the buttons close the popover in both variants.
  builder.Add(Footer(p + ".footer", MultiTargetFooterButtons(context)));

  // The suffix gives each variant a popover id of its own, derived from the caller's. The
  // single-track variant is 20 units taller, as it also holds the header and list of the sequence.
  return CueTargetRequest(
      context.popoverId + (singleTrack ? ".single-track-multi" : ".cross-track-multi"),
      context.anchor, 310, singleTrack ? 320 : 300, std::move(builder.primitives));
}

}  // namespace

// The plain variant keeps the caller's popover id unchanged and has no modes: the number field and
// the cue list are both present at once, with the list unfolded.
PopoverOpenRequest BuildCueTargetSinglePopoverRequest(CueTargetPopoverContext context) {
  PopoverPrimitiveListBuilder builder;
  builder.Add(CaptionHeader("cue-target.edit", "Edit target"))
      .Add(CueNumberFieldRow("cue-target.fields", context.cueNumberText))
      .Add(CollapsibleHeader("cue-target.sequence", context.sequenceLabel, true))
      .Add(CueList("cue-target.list", context.cues))
      .Add(Footer("cue-target.footer", SingleTargetFooterButtons(context)));
  return CueTargetRequest(std::move(context.popoverId), context.anchor, 360, 300,
                          std::move(builder.primitives));
}

// For a typed number without a cue, two ways are offered: renumber the current cue or create a new
// one. Creating starts selected, so the popover has a usable choice even when renumbering is
// disabled.
PopoverOpenRequest BuildCueTargetNotFoundPopoverRequest(CueTargetPopoverContext context) {
  // Without a current cue the label still reads sensibly: for a pending number 5 it becomes
  // "Renumber cue - -> 5".
  const std::string current =
      context.currentCueNumberText.empty() ? std::string("-") : context.currentCueNumberText;
  PopoverOptionRow renumber =
      ModeOptionRow("cue-target-new.renumber", "cue-target-new.mode",
                    "Renumber cue " + current + " -> " + context.pendingCueNumberText, false);
  // The row is built ahead of the list because its disabled flag is set separately, and this must
  // happen before the row is moved into the builder.
  renumber.disabled = !context.canRenumber;

  PopoverPrimitiveListBuilder builder;
  builder.Add(CaptionHeader("cue-target-new.edit", "Edit target"))
      .Add(CueNumberFieldRow("cue-target-new.fields", context.pendingCueNumberText))
      .Add(std::move(renumber))
      .Add(ModeOptionRow("cue-target-new.create", "cue-target-new.mode",
                         "Create cue " + context.pendingCueNumberText + " and assign", true))
      .Add(CollapsibleHeader("cue-target-new.sequence", context.sequenceLabel, true))
      .Add(CueList("cue-target-new.list", context.cues))
      .Add(Footer("cue-target-new.footer", SingleTargetFooterButtons(context)));
  // The suffix keeps this popover's id apart from that of the plain single-target one, although
  // both share the field key and the button ids.
  return CueTargetRequest(context.popoverId + ".not-found", context.anchor, 360, 300,
                          std::move(builder.primitives));
}

PopoverOpenRequest BuildCueTargetSingleTrackMultiPopoverRequest(CueTargetPopoverContext context) {
  return BuildMultiTargetRequest(std::move(context), MultiTargetVariant::kSingleTrack);
}

PopoverOpenRequest BuildCueTargetCrossTrackMultiPopoverRequest(CueTargetPopoverContext context) {
  return BuildMultiTargetRequest(std::move(context), MultiTargetVariant::kCrossTrack);
}

}  // namespace vlt3
