/*
 * Builds fixed popover data for tests: one inset list of generated rows, and one item list that
 * mixes the primitives into a single popover. The mixed list goes through
 * PopoverPrimitiveListBuilder in display order, takes its inset list from the first helper, and
 * hands the finished vector to the caller. Nothing is shared between calls, so a test may change
 * what it receives.
 */
#pragma once

// The mixed item list that the layout and interaction tests share.

#include <string>
#include <vector>

#include "popover/popover_controls.h"
#include "popover/popover_list_builder.h"

namespace vlt3::testing {

// Ids and labels follow from the index: with id "mix.list", row 0 becomes "mix.list.row0",
// labelled "Cue 1" with detail "even". Ids count from 0 and labels from 1. Zero or negative rows
// give an empty list.
inline PopoverInsetList MakeTestInsetList(const std::string& id, int rows, bool hasFilter) {
  PopoverInsetList list;
  list.id = id;
  list.hasFilter = hasFilter;
  for (int i = 0; i < rows; ++i) {
    list.rows.push_back(PopoverInsetListRow{.id = id + ".row" + std::to_string(i),
                                            .label = "Cue " + std::to_string(i + 1),
                                            .detail = i % 2 == 0 ? "even" : "odd"});
  }
  return list;
}

// Header collapsing 3 entries, field row, control group, 10-row list with filter, notes,
// 9 swatches and a footer with a leading button and a split button.
inline std::vector<PopoverPrimitive> MakeMixedTestList() {
  PopoverPrimitiveListBuilder builder;
  // Keep collapsedItemCount in step with the checkbox, status row and preview line that follow the
  // header.
  builder
      .Add(PopoverSectionHeader{.id = "mix.head",
                                .title = "Mixed",
                                .collapsible = true,
                                .expandedByDefault = true,
                                .collapsedItemCount = 3})
      .Add(PopoverCheckbox{.id = "mix.c1", .label = "First"})
      .Add(PopoverStatusRow{.id = "mix.s1", .value = "Status"})
      .Add(PopoverPreviewLine{.id = "mix.p1", .text = "Preview"});
  PopoverFieldRow row;
  row.id = "mix.fields";
  row.cells = {{.id = "mix.fields.a", .width = kPopoverFieldAuto},
               {.id = "mix.fields.b", .width = kPopoverFieldAuto},
               {.id = "mix.fields.c", .width = kPopoverFieldWide}};
  row.hasActionButton = true;
  row.actionButton = PopoverInlineButton{.id = "mix.fields.go", .label = "Go"};
  row.hasCheckbox = true;
  row.checkbox = PopoverCheckbox{.id = "mix.fields.lock", .label = "Lock"};
  builder.Add(row)
      .Add(popover_internal::CuePresetControl("mix.group", "Cue #", "", "auto"))
      .Add(MakeTestInsetList("mix.list", 10, true))
      .Add(PopoverNotesTextArea{.id = "mix.notes", .placeholder = "Notes"});
  PopoverSwatchGrid grid{.id = "mix.swatches"};
  for (int i = 0; i < 9; ++i) {
    // The factor i + 1 keeps the colors distinct and nonzero, from 0x102030 for the first swatch
    // to 0x9121B0 for the ninth.
    grid.swatches.push_back(PopoverSwatch{.id = "mix.swatch" + std::to_string(i),
                                          .color = 0x102030u * static_cast<unsigned>(i + 1)});
  }
  builder.Add(grid);
  PopoverActionFooter footer{.id = "mix.footer"};
  // The id "cancel" has no "mix." prefix, unlike the other ids in this list, so a lookup must use
  // it bare.
  footer.buttons = {{.id = "cancel", .label = "cancel", .style = 1, .leading = true},
                    {.id = "mix.ok", .label = "Apply"}};
  footer.hasSplitButton = true;
  footer.splitButtonId = "mix.split";
  footer.splitButtonLabel = "More";
  builder.Add(footer);
  // A member of a local object is not moved implicitly on return; without std::move the whole
  // vector would be copied.
  return std::move(builder.primitives);
}

}  // namespace vlt3::testing
