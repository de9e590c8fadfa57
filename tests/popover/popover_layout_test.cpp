/*
 * Checks the pixel geometry of popover layouts against fixed text metrics, so the expected
 * rectangles can be written as plain numbers. The tests build a list of primitives, lay it out in
 * a given rectangle at a given dpi, and compare the items, part rectangles and part ids that come
 * back. Several also hold the layout against the separate measuring calls or against hit testing,
 * because these have to agree on the same geometry. Scroll offsets, filter text and collapsed
 * sections reach the layout through a state object, which some tests change between two layouts.
 */
#include "popover/popover_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "popover/popover_interaction.h"
#include "popover/popover_item_rules.h"
#include "popover/popover_measure.h"
#include "popover_test_lists.h"
#include "support/fixed_metrics_backend.h"

namespace vlt3 {
namespace {

using testing::FixedMetricsDrawingBackend;
using testing::MakeMixedTestList;

// RECT has no equality operator, so rectangles are compared through this copy. The defaulted
// operator== compares the four edges and needs C++20.
struct Box {
  int left, top, right, bottom;
  bool operator==(const Box&) const = default;
};
Box AsBox(const RECT& r) { return Box{r.left, r.top, r.right, r.bottom}; }
// googletest finds this operator by argument-dependent lookup, so it must stay in the same
// namespace as Box. Without it a failed comparison would print raw bytes instead of the four
// edges.
std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "(" << b.left << ", " << b.top << ", " << b.right << ", " << b.bottom << ")";
}

// Returns the first item with this id, in layout order. A missing id is recorded as a failure, but
// ADD_FAILURE does not leave the function, so there still has to be something to return.
const PopoverPrimitiveLayoutItem& ItemById(const PopoverPrimitiveLayout& layout,
                                           const std::string& id) {
  for (const PopoverPrimitiveLayoutItem& item : layout.items) {
    if (item.id == id) return item;
  }
  ADD_FAILURE() << "no layout item " << id;
  // Static, because the caller gets a reference that must outlive this call.
  static const PopoverPrimitiveLayoutItem kNone;
  return kNone;
}

int Height(const PopoverPrimitiveLayoutItem& item) { return item.rect.bottom - item.rect.top; }

std::vector<std::string> Ids(const PopoverPrimitiveLayout& layout) {
  std::vector<std::string> ids;
  for (const auto& item : layout.items) ids.push_back(item.id);
  return ids;
}

// googletest builds a new fixture for each test, so state_ starts out default-constructed and what
// one test stores in it does not reach the next.
class MixedLayoutTest : public ::testing::Test {
 protected:
  // Wide enough that the field row's cells share exactly 300 px at 96 dpi.
  int PanelWidth96() {
    // Adds up the field row from left to right: 6 px margin, 300 px of cells, a 6 px gap, the
    // button, another 6 px gap, then the checkbox with its 13 px box, its label and 12 px for a
    // gap and the right margin. The button and the label are measured rather than written as
    // numbers, so the cells keep their 300 px if the metrics change.
    const int button =
        popover_internal::InlineButtonWidth(backend_, PopoverInlineButton{.label = "Go"}, "Go", 96);
    const int lock = backend_.MeasureTextWidthUtf8("Lock", ui::BackendFontRole::kBody);
    return 6 + 300 + 6 + button + 6 + 13 + 12 + lock;
  }
  // The 4000 px of height are well over the 657 px that the mixed list takes at panel width and 96
  // dpi.
  PopoverPrimitiveLayout Layout(int left, int top, int width, int dpi) {
    return LayoutPopoverPrimitives(backend_, items_, RECT{left, top, left + width, top + 4000},
                                   state_, dpi);
  }

  FixedMetricsDrawingBackend backend_;
  std::vector<PopoverPrimitive> items_ = MakeMixedTestList();
  PopoverPrimitiveState state_;
};

TEST_F(MixedLayoutTest, HeightsAndContentHeightAt96And144Dpi) {
  const int width = PanelWidth96();
  const PopoverPrimitiveLayout layout = Layout(10, 20, width, 96);
  // Listed in layout order. The first item covers y 20 to 40, the second 40 to 74, and so on down
  // to 677.
  const std::vector<std::pair<std::string, int>> heights96 = {
      {"mix.head", 20},     {"mix.c1", 34},    {"mix.s1", 34},    {"mix.p1", 24},
      {"mix.fields", 36},   {"mix.group", 75}, {"mix.list", 192}, {"mix.notes", 108},
      {"mix.swatches", 96}, {"mix.footer", 38}};
  ASSERT_EQ(layout.items.size(), heights96.size());
  // y is the bottom edge of the item before and starts at the rectangle's top, while total adds up
  // heights alone. The 20 px above the list are therefore not part of contentHeight, which is 657
  // here.
  int y = 20;
  int total = 0;
  for (std::size_t i = 0; i < heights96.size(); ++i) {
    const auto& item = layout.items[i];
    EXPECT_EQ(item.id, heights96[i].first);
    EXPECT_EQ(Height(item), heights96[i].second) << item.id;
    EXPECT_EQ(item.rect.top, y) << item.id;  // no gaps between items
    EXPECT_EQ(AsBox(item.clipRect), AsBox(item.rect));
    // The part vectors run in parallel: one index gives the kind, the rectangle and the id of the
    // same part, so their sizes must match.
    EXPECT_EQ(item.partRects.size(), item.parts.size());
    EXPECT_EQ(item.partIds.size(), item.parts.size());
    y = item.rect.bottom;
    total += heights96[i].second;
  }
  EXPECT_EQ(layout.contentHeight, total);
  // Measuring gets a width but no rectangle, and must still arrive at the height the layout really
  // uses.
  EXPECT_EQ(MeasurePopoverPrimitives(backend_, items_, width, state_, 96), total);

  // Text measuring takes no dpi argument, so the 144 dpi layout needs a backend with metrics of
  // its own. The panel width is scaled by the same 3 / 2 as the dpi.
  FixedMetricsDrawingBackend backend144({8, 11, 12, 11}, 24);
  const PopoverPrimitiveLayout layout144 =
      LayoutPopoverPrimitives(backend144, items_, RECT{0, 0, width * 3 / 2, 6000}, state_, 144);
  EXPECT_EQ(Height(ItemById(layout144, "mix.fields")), 54);
  EXPECT_EQ(Height(ItemById(layout144, "mix.footer")), 57);
  EXPECT_EQ(Height(ItemById(layout144, "mix.head")), 30);
  // Both sums are 1.5 times those at 96 dpi. The list's 12 + 24 + 156 = 192 becomes 18 + 36 + 234
  // = 288, and the swatches' 3 * 24 + 4 * 6 = 96 becomes 108 + 36 = 144.
  EXPECT_EQ(Height(ItemById(layout144, "mix.list")), 2 * 9 + 234 + 36);
  EXPECT_EQ(Height(ItemById(layout144, "mix.swatches")), 3 * 36 + 4 * 9);
  EXPECT_EQ(layout144.contentHeight,
            MeasurePopoverPrimitives(backend144, items_, width * 3 / 2, state_, 144));
}

TEST_F(MixedLayoutTest, FieldRowSharesCellRoomAndPlacesButtonAndCheckbox) {
  const int width = PanelWidth96();
  const PopoverPrimitiveLayout layout = Layout(10, 20, width, 96);
  const auto& row = ItemById(layout, "mix.fields");
  ASSERT_EQ(row.parts.size(), 5u);
  const int x = 10 + 6;
  const int top = row.rect.top + (36 - 24) / 2;
  // Cells of 89, 89 and 110 px with two 6 px gaps fill the 300 px exactly, which is why this test
  // depends on the width from PanelWidth96.
  EXPECT_EQ(AsBox(row.partRects[0]), (Box{x, top, x + 89, top + 24}));
  EXPECT_EQ(AsBox(row.partRects[1]), (Box{x + 95, top, x + 184, top + 24}));
  EXPECT_EQ(AsBox(row.partRects[2]), (Box{x + 190, top, x + 300, top + 24}));
  EXPECT_EQ(row.partIds[2], "mix.fields.c");
  EXPECT_EQ(row.parts[3], PopoverPrimitivePart::kButton);
  EXPECT_EQ(row.partRects[3].left, x + 306);
  EXPECT_EQ(row.partRects[3].bottom - row.partRects[3].top, 26);
  EXPECT_EQ(row.parts[4], PopoverPrimitivePart::kCheckbox);
  // Counted back from the right edge: 6 px margin, 13 px box, 6 px gap and 28 px for the label
  // "Lock". The part takes the full height of the row, unlike the fields, which are 24 px high and
  // centred.
  EXPECT_EQ(AsBox(row.partRects[4]),
            (Box{10 + width - 6 - 13 - 6 - 28, row.rect.top, 10 + width - 6, row.rect.bottom}));
}

TEST_F(MixedLayoutTest, NarrowRoomKeepsSharedCellsAtTheirMinimumAndCutsThem) {
  PopoverFieldRow row{.id = "narrow"};
  row.cells = {{.id = "a"}, {.id = "b"}, {.id = "odd", .width = 7}, {.id = "c"}};
  std::vector<PopoverPrimitive> items = {MakePopoverPrimitive(row)};
  // 12 px of margins and 130 px of cell room.
  const PopoverPrimitiveLayout layout =
      LayoutPopoverPrimitives(backend_, items, RECT{0, 0, 142, 100}, state_, 96);
  const auto& parts = layout.items[0];
  ASSERT_EQ(parts.partIds, (std::vector<std::string>{"a", "b"}));
  // The cells' room runs from x 6 to 136. The first cell takes its 70 px, 6 to 76. The second
  // starts one gap later at 82 and would end at 152, so the cut leaves it 54 px.
  EXPECT_EQ(AsBox(parts.partRects[0]).right - parts.partRects[0].left, 70);
  // The second shared cell is cut at the cells' end; the odd width class is no part, and the
  // last cell is left with no room.
  EXPECT_EQ(parts.partRects[1].left, 6 + 76);
  EXPECT_EQ(parts.partRects[1].right, 136);
}

// A row label takes a fixed column before the cells, so the first field never covers it; with
// cell captions the row label takes no room and the fields sit below the captions.
TEST(PopoverFieldRowLayoutTest, RowLabelColumnOrCaptionsPlaceTheFirstCell) {
  FixedMetricsDrawingBackend backend;
  // The 70 px field starts at the 6 px margin and ends at 76. A row label moves it right by 76 px,
  // to 82..152, although the text "Port" is much narrower than that. With captions the same row
  // label no longer shifts it, and the top goes from 10 + 6 = 16 to 10 + 16 = 26.
  struct Case {
    const char* name;
    std::string rowLabel;
    std::string caption;
    Box cell;
  };
  // Rows start at y 10: 36 px high with the field centred, or 44 px with the field 16 px down.
  const std::vector<Case> cases = {
      {"plain", "", "", {6, 16, 76, 40}},
      {"row label", "Port", "", {82, 16, 152, 40}},
      {"captions", "Port", "Cue", {6, 26, 76, 50}},
  };
  const PopoverPrimitiveState state;
  for (const Case& c : cases) {
    PopoverFieldRow row{.id = "r", .label = c.rowLabel};
    row.cells = {{.id = "r.a", .label = c.caption, .width = kPopoverFieldNarrow}};
    const std::vector<PopoverPrimitive> items = {MakePopoverPrimitive(row)};
    const PopoverPrimitiveLayout layout =
        LayoutPopoverPrimitives(backend, items, RECT{0, 10, 300, 500}, state, 96);
    ASSERT_EQ(layout.items.size(), 1u) << c.name;
    ASSERT_EQ(layout.items[0].partRects.size(), 1u) << c.name;
    EXPECT_EQ(AsBox(layout.items[0].partRects[0]), c.cell) << c.name;
  }
}

TEST_F(MixedLayoutTest, InsetListViewportAndStoredOffsets) {
  const PopoverPrimitiveLayout layout = Layout(0, 0, PanelWidth96(), 96);
  const auto& list = ItemById(layout, "mix.list");
  EXPECT_TRUE(list.insetList);
  ASSERT_GE(list.parts.size(), 2u);
  // No filter text: only the field, no clear button.
  EXPECT_EQ(list.parts[0], PopoverPrimitivePart::kFilterField);
  EXPECT_NE(list.parts[1], PopoverPrimitivePart::kFilterClear);
  // The margins take 12 px and the filter field 24 px of the list's 192 px. The 156 px that remain
  // are the viewport for the rows.
  EXPECT_EQ(Height(list) - 12 - 24, 156);

  struct Case {
    int stored, offset;
  };
  // An offset is rounded down to a whole 28 px row: 41 becomes 28 and 120 becomes 4 * 28 = 112.
  // The maximum of 124 is the exception. It is no multiple of 28 but is kept, as otherwise the end
  // of the last row could not be scrolled into view. 200 is limited to 124.
  for (const Case c : {Case{41, 28}, Case{120, 112}, Case{124, 124}, Case{200, 124}}) {
    state_.scrollOffsets["mix.list"] = c.stored;
    // This layout still sees the raw stored offset, so it has to snap the offset for itself when
    // it places the rows. The update after it writes the snapped value, the maximum and the step
    // back into state_.
    const PopoverPrimitiveLayout scrolled = Layout(0, 0, PanelWidth96(), 96);
    UpdatePopoverPrimitiveScrollRanges(backend_, items_, scrolled, state_, 96);
    EXPECT_EQ(state_.scrollOffsets.at("mix.list"), c.offset) << c.stored;
    EXPECT_EQ(state_.scrollMaxOffsets.at("mix.list"), 124);
    EXPECT_EQ(state_.scrollSteps.at("mix.list"), 28);
    // The rows are placed by the snapped offset, and only those in the viewport are parts.
    const auto& rows = ItemById(scrolled, "mix.list");
    const int rowsTop = rows.rect.top + 6 + 24;
    // Integer division finds the row that covers the top of the viewport. For offset 124 that is
    // row 4, which begins at 112, so its top is expected 12 px above rowsTop and the row shows in
    // part.
    const int firstRow = c.offset / 28;
    ASSERT_GT(rows.parts.size(), 1u);
    EXPECT_EQ(rows.partIds[1], "mix.list.row" + std::to_string(firstRow));
    EXPECT_EQ(rows.partRects[1].top, rowsTop - c.offset + firstRow * 28);
    // A row whose top is at or below the viewport's end must not become a part, while one that
    // begins inside it may reach past the end.
    EXPECT_LT(rows.partRects.back().top, rowsTop + 156);
    // The scrollbar's track stays free of rows.
    EXPECT_EQ(rows.partRects[1].right, rows.rect.right - 6 - 4 - 8);
  }

  // A typed filter adds the clear button first; two matching rows still take 104 px.
  state_.textValues["mix.list"] = "CUE 1";
  const PopoverPrimitiveLayout filtered = Layout(0, 0, PanelWidth96(), 96);
  // The loop left an offset of 124 in state_, yet both matching rows are expected as parts, so the
  // layout has to fit the offset to the shorter filtered list. The ids row0 and row9 show that
  // rows keep their own ids and are not renumbered by the filter.
  const auto& few = ItemById(filtered, "mix.list");
  EXPECT_EQ(few.parts[0], PopoverPrimitivePart::kFilterClear);
  EXPECT_EQ(few.parts[1], PopoverPrimitivePart::kFilterField);
  EXPECT_EQ(few.partIds,
            (std::vector<std::string>{"mix.list", "mix.list", "mix.list.row0", "mix.list.row9"}));
  EXPECT_EQ(Height(few), 12 + 24 + 104);
}

TEST_F(MixedLayoutTest, SwatchGridUsesFourColumnsAndFooterPlacesBothEdges) {
  const int width = PanelWidth96();
  const PopoverPrimitiveLayout layout = Layout(0, 0, width, 96);
  const auto& grid = ItemById(layout, "mix.swatches");
  ASSERT_EQ(grid.parts.size(), 9u);
  // Four columns leave three 6 px gaps between the 6 px margins, and each 34 px swatch is centred
  // in its cell. Counting from 0, part 5 is in row 1, column 1, and part 8 in row 2, column 0. Row
  // tops are 30 px apart.
  const int cell = (width - 12 - 3 * 6) / 4;
  EXPECT_EQ(AsBox(grid.partRects[0]).left, 6 + (cell - 34) / 2);
  EXPECT_EQ(grid.partRects[5].left, 6 + (cell - 34) / 2 + (cell + 6));
  EXPECT_EQ(grid.partRects[5].top, grid.rect.top + 6 + 30);
  EXPECT_EQ(grid.partRects[8].top, grid.rect.top + 6 + 60);

  const auto& footer = ItemById(layout, "mix.footer");
  // Parts follow the order of placing, not the order on screen. The split button ends at the right
  // margin with its 22 px menu part outermost, and "mix.ok" comes after it in the list although it
  // sits 4 px to its left.
  ASSERT_EQ(footer.partIds,
            (std::vector<std::string>{"cancel", "mix.split", "mix.split", "mix.ok"}));
  EXPECT_EQ(footer.parts[1], PopoverPrimitivePart::kSplitMain);
  EXPECT_EQ(footer.parts[2], PopoverPrimitivePart::kSplitMenu);
  EXPECT_EQ(footer.partRects[0].left, 6);
  EXPECT_EQ(footer.partRects[2].right, width - 6);
  EXPECT_EQ(footer.partRects[2].right - footer.partRects[2].left, 22);
  EXPECT_EQ(footer.partRects[3].right, footer.partRects[1].left - 4);
}

TEST_F(MixedLayoutTest, CollapsedHeaderHidesThreeEntriesUpToTheNextHeader) {
  state_.sectionExpanded["mix.head"] = false;
  EXPECT_EQ(Ids(Layout(0, 0, 300, 96)),
            (std::vector<std::string>{"mix.head", "mix.fields", "mix.group", "mix.list",
                                      "mix.notes", "mix.swatches", "mix.footer"}));
  const PopoverPrimitiveLayoutItem header = Layout(0, 0, 300, 96).items[0];
  // The disclosure area is a square as high as the 20 px header, at its left end.
  EXPECT_EQ(AsBox(header.disclosureRect), (Box{0, 0, 20, 20}));

  PopoverPrimitiveListBuilder builder;
  builder.Add(PopoverSectionHeader{.id = "h1", .collapsible = true, .collapsedItemCount = 3})
      .Add(PopoverCheckbox{.id = "x1"})
      .Add(PopoverSectionHeader{.id = "h2", .collapsible = true, .collapsedItemCount = 0})
      .Add(PopoverCheckbox{.id = "x2"})
      .Add(PopoverCheckbox{.id = "x3"});
  // Nothing is stored for h1 or h2 in this state, and both count as collapsed.
  PopoverPrimitiveState state;
  const PopoverPrimitiveLayout layout =
      LayoutPopoverPrimitives(backend_, builder.primitives, RECT{0, 0, 200, 500}, state, 96);
  // h1 may hide three entries but stops at the next header, so just x1 goes. h2 has a count of 0
  // and still hides one entry, x2, while x3 stays.
  EXPECT_EQ(Ids(layout), (std::vector<std::string>{"h1", "h2", "x3"}));
  EXPECT_TRUE(LayoutPopoverPrimitives(backend_, {}, RECT{0, 0, 200, 500}, state, 96).items.empty());
  EXPECT_EQ(MeasurePopoverPrimitivesContentWidth(backend_, {}, state, 96), 0);
}

// Neighbours are settled after hidden items are dropped: eleven primitives go in and ten rows come
// out, because "hidden" needs option "two" while "one" is selected by default. A rule that looked
// at the raw list would take "hidden" for the neighbour of "one".
TEST(PopoverSeamTest, SeamsSettleBetweenVisibleNeighbours) {
  FixedMetricsDrawingBackend backend;
  PopoverPrimitiveListBuilder builder;
  builder.Add(PopoverSectionHeader{.id = "head"})
      .Add(PopoverInlineSettingsRow{.id = "settings"})
      .Add(PopoverOptionRow{.id = "one", .groupId = "g", .selectedByDefault = true})
      .AddWhenOptionSelected(PopoverCheckbox{.id = "hidden"}, "two")
      .Add(PopoverOptionRow{.id = "two", .groupId = "g"})
      .Add(PopoverStatusRow{.id = "status"})
      .Add(PopoverSectionHeader{.id = "h2"})
      .Add(PopoverSectionHeader{.id = "h3"})
      .Add(PopoverInlineSettingsRow{.id = "settings2"})
      .Add(PopoverStatusRow{.id = "status2"})
      .Add(PopoverActionFooter{.id = "footer"});
  PopoverPrimitiveState state;
  const PopoverPrimitiveLayout layout =
      LayoutPopoverPrimitives(backend, builder.primitives, RECT{0, 0, 240, 900}, state, 96);
  // A true flag means that the item leaves the seam on that edge to its neighbour or, at the top
  // of the list, that there is none to draw.
  struct Seams {
    std::string id;
    bool noTop, noBottom;
  };
  const std::vector<Seams> expected = {
      {"head", true, false},        // first item; draws towards the settings row
      {"settings", false, true},    // the option row below draws
      {"one", false, false},        // the hidden item is skipped: "two" is its neighbour
      {"two", false, false},        // lower option row draws against a plain item
      {"status", false, false},     //
      {"h2", false, false},         // lower header draws against a plain item
      {"h3", true, false},          // the upper header draws between two headers
      {"settings2", false, false},  // upper header draws
      {"status2", false, false},    // the settings row draws its own plain seam
      {"footer", false, false},     // lower footer draws
  };
  ASSERT_EQ(layout.items.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(layout.items[i].id, expected[i].id);
    EXPECT_EQ(layout.items[i].noTopSeam, expected[i].noTop) << expected[i].id;
    EXPECT_EQ(layout.items[i].noBottomSeam, expected[i].noBottom) << expected[i].id;
  }
}

TEST(PopoverContentWidthTest, WidestItemDecides) {
  FixedMetricsDrawingBackend backend;
  PopoverPrimitiveState state;
  PopoverActionFooter footer{
      .id = "f",
      .buttons = {{.id = "a", .label = "Aa", .leading = true}, {.id = "b", .label = "Bbb"}}};
  const int a = popover_internal::FooterButtonWidth(backend, footer.buttons[0], 96);
  const int b = popover_internal::FooterButtonWidth(backend, footer.buttons[1], 96);
  std::vector<PopoverPrimitive> items = {MakePopoverPrimitive(footer)};
  // Two 6 px margins and a 4 px gap come on top of the button widths. The gap is needed here too,
  // where one button belongs to the leading edge and the other to the trailing one.
  EXPECT_EQ(MeasurePopoverPrimitivesContentWidth(backend, items, state, 96), 12 + a + b + 4);

  PopoverOptionRow option{.id = "o",
                          .label = "Label",
                          .trailingText = "tt",
                          .iconId = 3,
                          .inlineFieldId = "o.f",
                          .inlineFieldWidth = kPopoverFieldWide};
  items.push_back(MakePopoverPrimitive(option));
  // The option row needs 189 px in total, with 35 px for the five letters of "Label" and 80 px for
  // the wide field. Widths of different items are never added up; the larger one wins.
  EXPECT_EQ(MeasurePopoverPrimitivesContentWidth(backend, items, state, 96),
            std::max(12 + a + b + 4, 36 + 18 + 35 + 4 + 10 + 6 + 80));

  PopoverToggleButton toggle{.id = "t", .label = "on", .prefix = "Mode", .iconId = 2};
  EXPECT_EQ(popover_internal::ToggleDisplayText(toggle), "Mode ON");
  // "Mode ON" has seven characters of 7 px, so 49 px of text. The icon accounts for the last 14 +
  // 6, and the whole button is 89 px wide.
  EXPECT_EQ(popover_internal::MeasureToggleButtonWidth(backend, toggle, 96), 49 + 20 + 14 + 6);
  EXPECT_EQ(popover_internal::ToggleDisplayText({.label = "off"}), "OFF");
  // Only a-z change case: digits, signs, spaces and UTF-8 bytes stay as they are.
  EXPECT_EQ(popover_internal::ToggleDisplayText({.label = "cue #2 \u00fcber"}), "CUE #2 \u00fcBER");
  // Without a label the prefix stands alone, with no space after it.
  EXPECT_EQ(popover_internal::ToggleDisplayText({.prefix = "P"}), "P");
  // One letter would need 7 + 20 = 27 px, so this is the minimum width of 34 px.
  EXPECT_EQ(popover_internal::MeasureToggleButtonWidth(backend, {.label = "x"}, 96), 34);
}

// An option row's inline field is its only part, at the right edge; without one the whole row
// is its body, so a click anywhere on it selects the option.
TEST(PopoverOptionRowLayoutTest, InlineFieldIsThePartOnlyWhenTheRowHasOne) {
  FixedMetricsDrawingBackend backend;
  // The right edge is 300 - 10 = 290, so the wide field starts at 210 and the narrow one at 226.
  // The width 7 is neither class and gives a 70 px field from 220, whereas in a field row the same
  // value yields no part at all.
  struct Case {
    std::string fieldId;
    int fieldWidth;
    std::vector<Box> parts;
  };
  // A 300 px row at y 10 is 30 px high; the 24 px field is centred and ends 10 px from the right.
  const std::vector<Case> cases = {
      {"", kPopoverFieldWide, {}},
      {"o.f", kPopoverFieldWide, {{210, 13, 290, 37}}},
      {"o.f", kPopoverFieldNarrow, {{226, 13, 290, 37}}},
      {"o.f", 7, {{220, 13, 290, 37}}},
  };
  const PopoverPrimitiveState state;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fieldId + " " + std::to_string(c.fieldWidth));
    const std::vector<PopoverPrimitive> items = {
        MakePopoverPrimitive(PopoverOptionRow{.id = "o",
                                              .label = "Option",
                                              .inlineFieldId = c.fieldId,
                                              .inlineFieldWidth = c.fieldWidth})};
    const PopoverPrimitiveLayout layout =
        LayoutPopoverPrimitives(backend, items, RECT{0, 10, 300, 500}, state, 96);
    ASSERT_EQ(layout.items.size(), 1u);
    const PopoverPrimitiveLayoutItem& row = layout.items[0];
    std::vector<Box> boxes;
    for (const RECT& r : row.partRects) boxes.push_back(AsBox(r));
    EXPECT_EQ(boxes, c.parts);
    // For the row without a field the count is 0, so both expected vectors are empty.
    EXPECT_EQ(row.partIds, std::vector<std::string>(c.parts.size(), c.fieldId));
    EXPECT_EQ(row.parts,
              std::vector<PopoverPrimitivePart>(c.parts.size(), PopoverPrimitivePart::kField));
    // The point (280, 25) lies inside the field in the three cases that have one, and inside the
    // row's body in the first case. The primitive hit is the row itself either way.
    const PopoverPrimitiveHitResult hit = HitTestPopoverPrimitives(layout, POINT{280, 25});
    EXPECT_EQ(hit.primitiveId, "o");
    EXPECT_EQ(hit.part,
              c.parts.empty() ? PopoverPrimitivePart::kBody : PopoverPrimitivePart::kField);
  }
}

// An inline settings row's checkbox sits at its own edge and the button keeps clear of it, so
// each stays reachable; the button part comes first.
TEST(PopoverInlineSettingsRowLayoutTest, CheckboxSitsAtItsEdgeAndTheButtonKeepsClear) {
  FixedMetricsDrawingBackend backend;
  const PopoverInlineButton button{.id = "s.go", .label = "Go", .compact = true};
  const int bw = popover_internal::InlineButtonWidth(backend, button, "Go", 96);
  // The box, an 8 px gap and the label: 13 + 8 + 28 = 49 px.
  const int cw = 13 + 8 + backend.MeasureTextWidthUtf8("Auto", ui::BackendFontRole::kBody);
  const PopoverPrimitiveState state;
  for (const bool leading : {true, false}) {
    SCOPED_TRACE(leading);
    const std::vector<PopoverPrimitive> items = {MakePopoverPrimitive(
        PopoverInlineSettingsRow{.id = "s",
                                 .button = button,
                                 .buttonAtTrailingEdge = true,
                                 .hasCheckbox = true,
                                 .checkboxLeading = leading,
                                 .checkbox = {.id = "s.auto", .label = "Auto"}})};
    const PopoverPrimitiveLayout layout =
        LayoutPopoverPrimitives(backend, items, RECT{0, 10, 300, 500}, state, 96);
    ASSERT_EQ(layout.items.size(), 1u);
    const PopoverPrimitiveLayoutItem& row = layout.items[0];
    EXPECT_EQ(row.partIds, (std::vector<std::string>{"s.go", "s.auto"}));
    EXPECT_EQ(row.parts, (std::vector<PopoverPrimitivePart>{PopoverPrimitivePart::kButton,
                                                            PopoverPrimitivePart::kCheckbox}));
    ASSERT_EQ(row.partRects.size(), 2u);
    // The row spans 10..290 inside its 10 px margins; the 22 px button is centred in 34 px.
    const Box checkbox = leading ? Box{10, 10, 10 + cw, 44} : Box{290 - cw, 10, 290, 44};
    // With the checkbox at the left, from 10 to 59, the button can use the edge at 290. With the
    // checkbox at the right, from 241 to 290, the button has to end 8 px before it, at 233.
    const int buttonRight = leading ? 290 : 290 - cw - 8;
    EXPECT_EQ(AsBox(row.partRects[1]), checkbox);
    EXPECT_EQ(AsBox(row.partRects[0]), (Box{buttonRight - bw, 16, buttonRight, 38}));
  }
}

// A toggle row that does not fit goes on in further lines, so that every toggle can be reached;
// measuring, the layout and hit testing agree on the lines, and a row that fits keeps its one
// line exactly.
TEST(PopoverToggleRowTest, WrapsTogglesThatDoNotFitOntoFurtherLines) {
  FixedMetricsDrawingBackend backend;
  PopoverToggleRow row{.id = "row"};
  for (const char* label : {"one", "two", "three", "four"}) {
    row.buttons.push_back(PopoverToggleButton{.id = std::string("row.") + label, .label = label});
  }
  const std::vector<PopoverPrimitive> items = {
      MakePopoverPrimitive(row), MakePopoverPrimitive(PopoverStatusRow{.id = "after"})};
  const std::vector<std::string> ids = {"row.one", "row.two", "row.three", "row.four"};
  // Toggles are 41, 41, 55 and 48 px wide at 96 dpi; the natural width is 215.
  struct Case {
    int width;
    std::vector<Box> toggles;
    int height;
  };
  // Toggles may reach to 6 px before the row's right edge. At width 150 that is 144, so the third
  // toggle, which would end at 155, starts a new line. At 100 the limit is 94, which the second
  // toggle just meets. Each further line adds 24 px and a 6 px gap, so the heights go 36, 66, 96,
  // 126.
  const std::vector<Case> cases = {
      {215, {{6, 16, 47, 40}, {53, 16, 94, 40}, {100, 16, 155, 40}, {161, 16, 209, 40}}, 36},
      {150, {{6, 16, 47, 40}, {53, 16, 94, 40}, {6, 46, 61, 70}, {67, 46, 115, 70}}, 66},
      {100, {{6, 16, 47, 40}, {53, 16, 94, 40}, {6, 46, 61, 70}, {6, 76, 54, 100}}, 96},
      // Narrower than any toggle: each stands alone, cut at the edge.
      {50, {{6, 16, 44, 40}, {6, 46, 44, 70}, {6, 76, 44, 100}, {6, 106, 44, 130}}, 126},
  };
  const PopoverPrimitiveState state;
  // Margins of 12 px, 41 + 41 + 55 + 48 = 185 px of toggles and three 6 px gaps. The natural width
  // assumes a single line, so a panel of this width does not wrap the row.
  EXPECT_EQ(MeasurePopoverPrimitivesContentWidth(backend, items, state, 96), 215);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const PopoverPrimitiveLayout layout =
        LayoutPopoverPrimitives(backend, items, RECT{0, 10, c.width, 4000}, state, 96);
    const PopoverPrimitiveLayoutItem& item = ItemById(layout, "row");
    std::vector<Box> boxes;
    for (const RECT& r : item.partRects) boxes.push_back(AsBox(r));
    EXPECT_EQ(boxes, c.toggles);
    EXPECT_EQ(item.partIds, ids);
    EXPECT_EQ(item.parts, std::vector<PopoverPrimitivePart>(4, PopoverPrimitivePart::kToggle));
    EXPECT_EQ(Height(item), c.height);
    // The status row below adds 34 px. If measuring counted fewer lines than the layout, the panel
    // would be too short for the rows that follow.
    EXPECT_EQ(MeasurePopoverPrimitives(backend, items, c.width, state, 96), c.height + 34);
    EXPECT_EQ(ItemById(layout, "after").rect.top, item.rect.bottom);
    // Hitting the middle of each rectangle shows that toggles on further lines can be reached and
    // that partIndex goes on counting across lines.
    for (std::size_t i = 0; i < item.partRects.size(); ++i) {
      const RECT& r = item.partRects[i];
      const PopoverPrimitiveHitResult hit =
          HitTestPopoverPrimitives(layout, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
      EXPECT_EQ(hit.partId, ids[i]);
      EXPECT_EQ(hit.partIndex, static_cast<int>(i));
    }
  }
}

}  // namespace
}  // namespace vlt3
