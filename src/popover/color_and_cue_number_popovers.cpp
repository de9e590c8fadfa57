/*
 * Builds two popover descriptions: a colour picker made of up to three swatch grids, and a chooser
 * for how new cues on a track get their numbers. The picker's helper appends one grid per
 * non-empty colour list and carries a flag from call to call, so the order of the calls sets both
 * the layout and where dividers fall. The chooser maps the mode to one of three option rows and,
 * for automatic numbering, to a chip looked up in a preset table.
 */
#include "popover/color_and_cue_number_popovers.h"

#include <utility>

#include "popover/popover_builder_parts.h"
#include "popover/popover_list_builder.h"

namespace vlt3 {

using namespace popover_internal;

namespace {

// Applied to both sides of the colour comparison, so 0xFF112233 and 0x00112233 count as the same
// colour.
constexpr std::uint32_t kRgbMask = 0x00FFFFFFu;

// sectionAdded is both input and output: it tells whether an earlier call produced a grid, and has
// to be the same variable, starting false, for all sections of one popover.
void AddColorGridSection(PopoverPrimitiveListBuilder& builder, const std::string& sectionKey,
                         const std::vector<std::uint32_t>& colors, std::uint32_t currentColor,
                         bool& sectionAdded) {
  // Returning before the flag is touched means an empty first list leaves no divider above the
  // next grid.
  if (colors.empty()) return;
  if (sectionAdded) builder.Add(CaptionHeader("color-picker.divider." + sectionKey, ""));
  // The grid id differs per section while the selection key is the same, which is what lets a pick
  // in one grid replace a pick in another.
  PopoverSwatchGrid grid{.id = "color-picker." + sectionKey + ".swatches",
                         .selectionKey = "color-picker.swatches",
                         .columns = 5};
  grid.swatches.reserve(colors.size());
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const std::uint32_t color = colors[i] & kRgbMask;
    // The index, not the colour, goes into the id, so equal colours in one list still get distinct
    // ids.
    grid.swatches.push_back(PopoverSwatch{.id = grid.id + ".color." + std::to_string(i),
                                          .color = color,
                                          .selectedByDefault = color == (currentColor & kRgbMask)});
  }
  builder.Add(std::move(grid));
  sectionAdded = true;
}

// The key marks the selected chip and also ends the chip's id; the label is just the text shown.
struct AutoNumberingPreset {
  TrackCueAssignmentMode mode;
  const char* key;
  const char* label;
};

// The order matters twice: it is the order of the chips, and the first kPrimaryPresetCount entries
// form the upper row. A preset inserted among them pushes the fourth one down into the second row.
constexpr AutoNumberingPreset kAutoNumberingPresets[] = {
    {TrackCueAssignmentMode::kInsert, "auto", "Insert"},
    {TrackCueAssignmentMode::kRepeat, "repeat", "Repeat"},
    {TrackCueAssignmentMode::kNextInSequence, "next-in-seq", "Next in Seq"},
    {TrackCueAssignmentMode::kNextNumber, "next-num", "Next num"},
    {TrackCueAssignmentMode::kPlusTenth, "inc-0-1", "+.1"},
    {TrackCueAssignmentMode::kPlusHundredth, "inc-0-01", "+.01"},
    {TrackCueAssignmentMode::kPlusThousandth, "inc-0-001", "+.001"},
};
constexpr std::size_t kPrimaryPresetCount = 4;

// Builds one of the two chip rows; row 0 is the upper one and other values give the lower one. The
// selected key is looked up in the whole table, so a mode whose chip sits in the other row leaves
// this row without a selection.
PopoverPresetChipRow TrackAutoNumberingPresetRow(TrackCueAssignmentMode mode, int row) {
  // Modes without a preset of their own show "Insert", so choosing auto numbering later
  // starts from it.
  std::string selectedKey = "auto";
  for (const AutoNumberingPreset& preset : kAutoNumberingPresets) {
    if (preset.mode == mode) selectedKey = preset.key;
  }
  const bool primary = row == 0;
  // Both rows share one selection key and so act as a single choice split over two lines.
  PopoverPresetChipRow chips{.id = primary ? "track-new-cue-number.auto.presets.primary"
                                           : "track-new-cue-number.auto.presets.secondary",
                             .selectionKey = "track-new-cue-number.auto.value"};
  // The half-open ranges are 0 to 4 and 4 to 7 with the present seven presets, so a preset
  // appended to the table joins the lower row by itself.
  const std::size_t first = primary ? 0 : kPrimaryPresetCount;
  const std::size_t last = primary ? kPrimaryPresetCount : std::size(kAutoNumberingPresets);
  for (std::size_t i = first; i < last; ++i) {
    const AutoNumberingPreset& preset = kAutoNumberingPresets[i];
    chips.chips.push_back(
        PopoverChip{.id = std::string("track-new-cue-number.auto.preset.") + preset.key,
                    .label = preset.label,
                    .selectedByDefault = selectedKey == preset.key});
  }
  return chips;
}

}  // namespace

// Used colours come first, then the saturated and the pastel defaults. With all three lists empty
// the popover holds just its footer.
PopoverOpenRequest BuildColorPickerPopoverRequest(ColorPickerPopoverContext context) {
  PopoverPrimitiveListBuilder builder;
  bool sectionAdded = false;
  AddColorGridSection(builder, "used", context.usedColors, context.currentColor, sectionAdded);
  AddColorGridSection(builder, "saturated-defaults", context.saturatedColors, context.currentColor,
                      sectionAdded);
  AddColorGridSection(builder, "pastel-defaults", context.pastelColors, context.currentColor,
                      sectionAdded);
  PopoverActionFooter footer{.id = "color-picker.footer"};
  footer.buttons = {CancelFooterButton(), PlainFooterButton("custom", "Custom...")};
  builder.Add(std::move(footer));

  PopoverOpenRequest request;
  request.id = std::move(context.popoverId);
  request.title = "Color Picker";
  request.anchor = context.anchor;
  request.preferredWidth = 280;
  request.preferredHeight = 320;
  request.primitives = std::move(builder.primitives);
  return request;
}

PopoverOpenRequest BuildTrackAssignCuesPopoverRequest(TrackAssignCuesPopoverContext context) {
  const std::string none = "track-new-cue-number.none";
  const std::string autoNumbering = "track-new-cue-number.auto";
  const std::string staticNumber = "track-new-cue-number.static";
  // Modes other than none and static number all count as auto numbering. The branches are named
  // strings of one type, so the reference binds to one of these locals without a copy, and they
  // must stay unchanged until the rows are built.
  const std::string& selected = context.mode == TrackCueAssignmentMode::kNone ? none
                                : context.mode == TrackCueAssignmentMode::kStaticNumber
                                    ? staticNumber
                                    : autoNumbering;
  const std::string group = "track-new-cue-number.mode";

  PopoverFieldRow staticFields{.id = "track-new-cue-number.static.fields"};
  staticFields.cells = {PopoverFieldCell{.id = "track-new-cue-number.static.cue.field",
                                         .label = "Cue #",
                                         .text = context.staticCueNumberText,
                                         .width = kPopoverFieldNarrow}};
  PopoverActionFooter footer{.id = "track-new-cue-number.footer"};
  footer.buttons = {CancelFooterButton(), PlainFooterButton("track-new-cue-number.apply", "Apply")};

  PopoverPrimitiveListBuilder builder;
  // Dependent rows name the id of their option row, so both auto numbering chip rows appear and
  // vanish together.
  builder.Add(ModeOptionRow(none, group, "None", selected == none))
      .Add(ModeOptionRow(autoNumbering, group, "Auto numbering", selected == autoNumbering))
      .AddWhenOptionSelected(TrackAutoNumberingPresetRow(context.mode, 0), autoNumbering)
      .AddWhenOptionSelected(TrackAutoNumberingPresetRow(context.mode, 1), autoNumbering)
      .Add(ModeOptionRow(staticNumber, group, "Static number", selected == staticNumber))
      .AddWhenOptionSelected(std::move(staticFields), staticNumber)
      .Add(std::move(footer));

  PopoverOpenRequest request;
  request.id = std::move(context.popoverId);
  request.title = "New cue number";
  request.anchor = context.anchor;
  request.preferredWidth = 280;
  request.preferredHeight = 320;
  request.primitives = std::move(builder.primitives);
  return request;
}

}  // namespace vlt3
