/*
 * Checks popover painting at two levels. The first tests call PaintPopoverPrimitives directly with
 * a layout made by hand or by LayoutPopoverPrimitives, and read the draw calls back from a
 * RecordingBackend. The fixture tests open a panel through the manager, then sample the fixture's
 * bitmap or record a second paint. Hover and layout changes reach the bitmap at the next Paint(),
 * so a test must paint again before it samples a pixel.
 */
#include "popover/popover_paint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/png_io.h"
#include "popover/popover_list_builder.h"
#include "popover_manager_fixture.h"
#include "support/recording_backend.h"

namespace vlt3::testing {
namespace {

using Op = test::RecordingBackend::Op;
using Part = PopoverPrimitivePart;

// The row span is counted in pixels and can exceed the visible width, so it, not the width, steps
// from row to row. The mask drops the top byte, which lets results compare with plain 0xRRGGBB
// values. There is no bounds check: the point must lie in the bitmap.
unsigned PixelAt(const LICE_IBitmap& bitmap, int x, int y) {
  return bitmap.getBits()[y * bitmap.getRowSpan() + x] & 0xFFFFFFu;
}
// An unweighted channel sum from 0 to 765, good for telling lighter from darker: 0x4A4D50 gives 74
// + 77 + 80 = 231.
int Brightness(unsigned rgb) { return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF); }

// Shared edges count as inside, so a rectangle is within itself.
bool Within(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

TEST(PopoverPaintTest, EmptyLayoutOrUnknownFirstIdPaintsNothing) {
  test::RecordingBackend backend;
  const std::vector<PopoverPrimitive> items = {
      MakePopoverPrimitive(PopoverStatusRow{.id = "a", .value = "A"})};
  // The item list has an entry but the layout has none, and painting follows the layout.
  PaintPopoverPrimitives(backend, items, PopoverPrimitiveLayout{}, PopoverPrimitiveState{}, 96);
  PopoverPrimitiveLayout layout;
  // The rectangle and clip are not empty, so the unmatched id is what keeps this item from being
  // drawn.
  layout.items.push_back(PopoverPrimitiveLayoutItem{.kind = PopoverPrimitiveKind::kStatusRow,
                                                    .id = "missing",
                                                    .rect = {0, 0, 100, 20},
                                                    .clipRect = {0, 0, 100, 20}});
  PaintPopoverPrimitives(backend, items, layout, PopoverPrimitiveState{}, 96);
  // Both paints went to the same backend, so one check covers them.
  EXPECT_TRUE(backend.calls.empty());
}

// In a narrow row the layout drops the second cell; its text must not land in the button's box.
TEST(PopoverPaintTest, NarrowFieldRowPaintsEachPartInItsOwnBox) {
  PopoverFieldRow row{.id = "row"};
  row.cells = {{.id = "row.a", .text = "AAA", .width = kPopoverFieldWide},
               {.id = "row.b", .text = "BBB", .width = kPopoverFieldWide}};
  row.hasActionButton = true;
  row.actionButton = PopoverInlineButton{.id = "row.go", .label = "Go"};
  const std::vector<PopoverPrimitive> items = {MakePopoverPrimitive(row)};
  test::RecordingBackend backend;
  PopoverPrimitiveState state;
  PopoverPrimitiveLayout layout =
      LayoutPopoverPrimitives(backend, items, RECT{0, 0, 160, 400}, state, 96);
  ASSERT_EQ(layout.items.size(), 1u);
  PopoverPrimitiveLayoutItem& item = layout.items[0];
  // The clip is opened to the full row so that clipping plays no part in the result.
  item.clipRect = item.rect;
  // The dropped cell leaves no gap: the button moves up to index 1, which in row.cells is still
  // the index of "BBB". Code that uses a part index to look up a cell would pick the wrong one
  // here.
  ASSERT_EQ(item.parts, (std::vector<Part>{Part::kField, Part::kButton}));
  // Hover the button at its own index.
  state.hoverPrimitiveId = "row";
  state.hoverPart = static_cast<int>(Part::kButton);
  // The index counts laid-out parts, not the cells of the request.
  state.hoverPartIndex = 1;
  PaintPopoverPrimitives(backend, items, layout, state, 96);
  EXPECT_TRUE(backend.Texts("BBB").empty());
  // An ASSERT, because the next line reads element 0 and must not run on an empty list.
  ASSERT_EQ(backend.Texts("AAA").size(), 1u);
  EXPECT_TRUE(Within(backend.Texts("AAA")[0].rect, item.partRects[0]));
  ASSERT_FALSE(backend.Texts("Go").empty());
  EXPECT_TRUE(Within(backend.Texts("Go")[0].rect, item.partRects[1]));
  // No field box is filled over the button.
  for (const auto& call : backend.Of(Op::kOutline)) {
    // A call fails the test when it has both the button's left and right edges and the field hover
    // colour. Outlines of the button in other colours are allowed.
    EXPECT_FALSE(call.rect.left == item.partRects[1].left &&
                 call.rect.right == item.partRects[1].right &&
                 call.color == ui::ThemeManager::Get().colors[ui::kHoverOutline]);
  }
}

TEST(PopoverPaintTest, MissingChevronIconFallsBackToGlyphs) {
  for (const bool expanded : {true, false}) {
    // The state passed below is empty, so expandedByDefault alone decides whether the section is
    // open.
    const std::vector<PopoverPrimitive> items = {MakePopoverPrimitive(PopoverSectionHeader{
        .id = "head", .title = "Head", .collapsible = true, .expandedByDefault = expanded})};
    test::RecordingBackend backend;
    backend.iconsDrawable = false;
    PopoverPrimitiveLayout layout =
        LayoutPopoverPrimitives(backend, items, RECT{0, 0, 200, 400}, PopoverPrimitiveState{}, 96);
    layout.items[0].clipRect = layout.items[0].rect;
    PaintPopoverPrimitives(backend, items, layout, PopoverPrimitiveState{}, 96);
    // An open section must give one "v" and no ">", a closed one the reverse. The title contains
    // neither character.
    EXPECT_EQ(backend.Texts(expanded ? "v" : ">").size(), 1u);
    EXPECT_TRUE(backend.Texts(expanded ? ">" : "v").empty());
  }
}

class PopoverPanelPaintTest : public PopoverHostTest {
 protected:
  // Puts the cases the tests compare into one panel: a selected chip beside an idle one, a
  // disabled row, and a status row directly above the footer.
  PopoverOpenRequest ChipRequest() {
    PopoverOpenRequest request = Request("chips");
    PopoverPrimitiveListBuilder builder;
    builder
        .Add(PopoverSectionHeader{
            .id = "chips.head", .title = "Options", .collapsible = true, .expandedByDefault = true})
        .Add(PopoverPresetChipRow{
            .id = "chips.row",
            .chips = {{.id = "chips.a", .label = "A", .selectedByDefault = true},
                      {.id = "chips.b", .label = "B"}}})
        .Add(PopoverOptionRow{.id = "chips.off", .label = "Disabled", .disabled = true})
        .Add(PopoverStatusRow{.id = "chips.status", .label = "Peer", .value = "online"});
    PopoverActionFooter footer{.id = "chips.footer"};
    footer.buttons = {{.id = "cancel", .label = "cancel", .style = 1, .leading = true},
                      {.id = "chips.ok", .label = "Apply"}};
    builder.Add(footer);
    // The move empties the builder's list, so it has to follow the last Add.
    request.primitives = std::move(builder.primitives);
    return request;
  }
};

TEST_F(PopoverPanelPaintTest, PixelsAtComputedPoints) {
  ASSERT_TRUE(manager_.Open(ChipRequest()));
  Paint();
  const RECT panel = manager_.PanelRect();
  EXPECT_EQ(PixelAt(bitmap_, panel.left, panel.top + 10), 0x4A4D50u);
  // Part names two things here. The call finds the fixture's method, while before :: the compiler
  // looks past functions and finds the enum alias at the top of the file.
  const RECT a = Part("chips.row", Part::kChip, "chips.a");
  const RECT b = Part("chips.row", Part::kChip, "chips.b");
  // The left edge at half height hits the chip's outline away from its corners. The selected chip
  // must show a lighter outline than the idle one.
  EXPECT_EQ(PixelAt(bitmap_, a.left, (a.top + a.bottom) / 2), 0x9DA1A4u);
  EXPECT_EQ(PixelAt(bitmap_, b.left, (b.top + b.bottom) / 2), 0x4A4D50u);
  // Hover brightens the idle chip.
  const unsigned idle = PixelAt(bitmap_, b.left + 3, b.top + 3);
  // Three pixels in from the corner lies past the outline, so the samples compare the chip's fill.
  EXPECT_TRUE(manager_.HandlePointerMove(POINT{b.left + 3, b.top + 3}));
  Paint();
  EXPECT_GT(Brightness(PixelAt(bitmap_, b.left + 3, b.top + 3)), Brightness(idle));
  // A disabled row is never washed.
  const RECT off = Laid("chips.off")->rect;
  const POINT inRow{off.right - 8, (off.top + off.bottom) / 2};
  // Sampled before the pointer enters the row, as the reference for the repaint below.
  const unsigned calm = PixelAt(bitmap_, inRow.x, inRow.y);
  manager_.HandlePointerMove(inRow);
  // The disabled row still becomes the hover target. It is the painting that has to ignore it.
  EXPECT_EQ(manager_.State().hoverPrimitiveId, "chips.off");
  Paint();
  EXPECT_EQ(PixelAt(bitmap_, inRow.x, inRow.y), calm);
  // The footer's top line sits in the pixel row above it.
  const RECT footer = Laid("chips.footer")->rect;
  EXPECT_EQ(PixelAt(bitmap_, footer.left + 4, footer.top - 1), 0x4A4D50u);

  // The image is written last and so shows the pointer over the disabled row. The test checks that
  // writing succeeds, not what the image contains.
  const std::string path = std::string(VLT3_POPOVER_OUTPUT_DIR) + "/popover_panel.png";
  EXPECT_TRUE(gfx::WritePngFile(path, bitmap_).ok) << path;
}

TEST_F(PopoverPanelPaintTest, OneClipPerItemAndSeamsOnlyWhereAsked) {
  ASSERT_TRUE(manager_.Open(ChipRequest()));
  Paint();
  test::RecordingBackend backend;
  manager_.Paint(backend);
  const auto& items = manager_.Layout().items;
  const auto clips = backend.Of(Op::kPushClip);
  // The loop pairs clips with items by index, which needs equal counts and painting in layout
  // order.
  ASSERT_EQ(clips.size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    RECT expected = items[i].clipRect;
    // The footer's seam is drawn one pixel above its rectangle, so its clip must start one pixel
    // higher: a clip top of 200 becomes 199. Without that the line would be cut off.
    if (items[i].kind == PopoverPrimitiveKind::kActionFooter && !items[i].noTopSeam) {
      expected.top -= 1;
    }
    EXPECT_EQ(clips[i].rect.top, expected.top) << items[i].id;
    EXPECT_EQ(clips[i].rect.bottom, expected.bottom) << items[i].id;
  }
  // The last body item does not meet the footer as a header: the footer draws its line and the
  // status row none.
  const PopoverPrimitiveLayoutItem* status = Laid("chips.status");
  const PopoverPrimitiveLayoutItem* footer = Laid("chips.footer");
  ASSERT_NE(status, nullptr);
  ASSERT_NE(footer, nullptr);
  EXPECT_TRUE(status->noBottomSeam);
  EXPECT_FALSE(footer->noTopSeam);
  const ui::ColorWord border = ui::ThemeManager::Get().colors[ui::kStrongSeam];
  int linesAboveFooter = 0;
  for (const auto& call : backend.Of(Op::kFillRect)) {
    // Matches fills exactly one pixel high that end where the footer begins. Two matches would
    // mean that both neighbours drew the seam, none that neither did.
    if (call.color == border && call.rect.top == footer->rect.top - 1 &&
        call.rect.bottom == footer->rect.top) {
      ++linesAboveFooter;
    }
  }
  EXPECT_EQ(linesAboveFooter, 1);
}

}  // namespace
}  // namespace vlt3::testing
