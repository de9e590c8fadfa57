// A ribbon squeezed so narrow that its pills have no room for their values: a press on such a
// pill starts no in-cell edit and is not taken by the pill route.
#include <gtest/gtest.h>

#include "cell_popover_fixture.h"
#include "ui/primitive_painters.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

using ui::TableView;

class CollapsedPillTest : public test::CellPopoverTest {
 protected:
  // Sizes the window and paints it.
  void Resize(int width, int height) {
    SetWindowPos(window_->GetHwnd(), nullptr, 0, 0, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    host_->Windows().Advance(300);
    Repaint();
  }
  // The pill's value area as the in-cell editor would take it.
  bool HasValueArea(const RibbonPill& pill) {
    RECT rect{};
    if (!window_->MainRibbon().TryGetPillRect(pill.id, rect)) return false;
    const RECT value =
        PrimitivePillValueBounds(rect, ui::ThemeManager::Get().GetDpi(), pill.indicator.kind);
    return value.left < value.right && value.top < value.bottom;
  }
};

TEST_F(CollapsedPillTest, APillWithoutRoomForItsValueStartsNoEdit) {
  OpenShow();
  SelectOnly(SelectionEntityKind::kEvent, {"ev-c"});
  RECT wide{};
  ASSERT_TRUE(window_->MainRibbon().TryGetPillRect("events.time", wide));
  // At full width the same pill starts the editor over its value.
  POINT at{(wide.left + wide.right) / 2, (wide.top + wide.bottom) / 2};
  ASSERT_TRUE(window_->OpenRibbonPillRoute(window_->MainRibbon(), Center(), kCenterCellHost,
                                           RibbonHost::kMain, TableView::kEvents, at));
  ASSERT_TRUE(Center().HasActiveEdit());
  Center().AbortActiveEdit();

  Resize(900, 900);
  Resize(600, 100);
  RECT squeezed{};
  ASSERT_TRUE(window_->MainRibbon().TryGetPillRect("events.time", squeezed));
  at = POINT{(squeezed.left + squeezed.right) / 2, (squeezed.top + squeezed.bottom) / 2};
  RibbonPill pill;
  ASSERT_TRUE(window_->MainRibbon().TryGetPillAtPoint(at, pill));
  ASSERT_EQ(pill.id, "events.time");
  ASSERT_FALSE(HasValueArea(pill)) << "the ribbon is not squeezed at this size";

  const std::string stored = StoredText();
  EXPECT_FALSE(window_->OpenRibbonPillRoute(window_->MainRibbon(), Center(), kCenterCellHost,
                                            RibbonHost::kMain, TableView::kEvents, at));
  EXPECT_FALSE(Center().HasActiveEdit());
  Click(at);
  EXPECT_FALSE(Center().HasActiveEdit());
  EXPECT_FALSE(window_->Popovers().IsOpen());
  EXPECT_EQ(Model().selection.EffectivePrimaryId(SelectionEntityKind::kEvent), "ev-c");
  EXPECT_EQ(StoredText(), stored);
}

}  // namespace
}  // namespace vlt3
