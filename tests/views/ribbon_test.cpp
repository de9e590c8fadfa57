#include "views/ribbon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/gfx/png_io.h"
#include "ui/lice_drawing_backend.h"
#include "ui/system_bitmap.h"
#include "ui/ui_windowing_fixture.h"

namespace vlt3 {
namespace {

int S(int n, int dpi) { return (n * dpi + 48) / 96; }

bool HasArea(const RECT& r) { return r.right > r.left && r.bottom > r.top; }
POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

RibbonPill Pill(std::string id, std::string label, std::string value, int hint, bool collapsible,
                int group) {
  RibbonPill pill;
  pill.id = std::move(id);
  pill.label = std::move(label);
  pill.value = std::move(value);
  pill.widthHint = hint;
  pill.collapsible = collapsible;
  pill.group = group;
  return pill;
}

RibbonAction Action(std::string name, int kind, bool collapsible, int group) {
  RibbonAction a;
  a.id = "ribbon.main.events." + name;
  a.label = name;
  a.kind = kind;
  a.collapsible = collapsible;
  a.group = group;
  return a;
}

RibbonAction Separator(int group) { return Action("sep", 2, false, group); }

class RibbonTest : public test::UiWindowingTest {
 protected:
  void SetUp() override {
    test::UiWindowingTest::SetUp();
    UseDpi(96);
    RibbonPresentation p;
    p.pills = {Pill("name", "Event", "Intro hit", 0, false, 0),
               Pill("cue", "Cue", "12.5", 4, true, 2), Pill("fade", "Fade", "2s", 5, true, 1),
               Pill("", "Track", "Lights", 0, true, 1),
               Pill("locked", "State", "Locked", 6, false, 0)};
    p.pills[4].disabled = true;
    p.pillButton = RibbonPillButton{0, "Clear", PrimitiveButtonStyle::kRaised, true, false, 0};
    p.rowTrailingActions = {Action("find", 0, false, 0)};
    RibbonAction split = Action("split", 1, true, 2);
    split.secondaryText = "S";
    RibbonAction disabled = Action("renumber", 0, false, 0);
    disabled.disabled = true;
    p.actions = {Separator(0), Action("add", 0, false, 0),
                 Separator(0), Action("delete", 0, true, 1),
                 Separator(0), split,
                 Separator(0), Action("move", 0, true, 1),
                 disabled};
    RibbonAction settings = Action("settings", 0, false, 0);
    settings.iconOnly = true;
    settings.glyph = "*";
    p.actionTrailingActions = {settings};
    presentation_ = p;
    Fill(ribbon_);
  }

  void Fill(Ribbon& r) {
    r.SetPills(presentation_.pills);
    r.SetPillButton(presentation_.pillButton);
    r.SetRowTrailingActions(presentation_.rowTrailingActions);
    r.SetActions(presentation_.actions);
    r.SetActionTrailingActions(presentation_.actionTrailingActions);
  }

  // Paints at a width into a bitmap, optionally written as a PNG.
  void PaintAt(int width, const char* png = nullptr) {
    const int height = S(200, 96);
    ui::SystemBitmap sheet(width, height);
    ASSERT_NE(sheet.getBits(), nullptr);
    ui::LiceDrawingBackend backend(&sheet);
    backend.FillRectSolid(RECT{0, 0, width, height}, ui::ThemeManager::Get().colors[0]);
    ribbon_.SetBounds(RECT{0, 0, width, height});
    ribbon_.Paint(backend, 96);
    measured_ = ribbon_.MeasureHeight(backend, width, 96);
    if (png != nullptr) {
      const std::string path =
          std::string(VLT3_VIEWS_OUTPUT_DIR) + "/ribbon_" + std::to_string(width) + ".png";
      ASSERT_TRUE(gfx::WritePngFile(path, sheet).ok) << path;
    }
  }

  RECT PillRect(const std::string& id) {
    RECT r;
    ribbon_.TryGetPillRect(id, r);
    return r;
  }
  RECT ActionRect(const std::string& name) {
    RECT r;
    ribbon_.TryGetActionRect("ribbon.main.events." + name, r);
    return r;
  }

  RibbonPresentation presentation_;
  Ribbon ribbon_;
  int measured_ = 0;
};

TEST_F(RibbonTest, FitsPillsAndActionsToTheWidth) {
  for (int width : {1400, 900, 620, 420, 260}) {
    SCOPED_TRACE(width);
    PaintAt(width, "png");
    EXPECT_EQ(measured_, ribbon_.LastPaintedHeight());
    // Pill groups hide in ascending order: a hidden group-2 pill means group 1 is hidden too.
    if (!HasArea(PillRect("cue"))) {
      EXPECT_FALSE(HasArea(PillRect("fade")));
    }
    // Action groups hide in ascending order, and only then do actions wrap.
    if (!HasArea(ActionRect("split"))) {
      EXPECT_FALSE(HasArea(ActionRect("delete")));
    }
    const RECT add = ActionRect("add");
    const RECT renumber = ActionRect("renumber");
    if (renumber.top != add.top) {
      EXPECT_FALSE(HasArea(ActionRect("delete")));
      EXPECT_FALSE(HasArea(ActionRect("split")));
    }
  }
}

TEST_F(RibbonTest, HidesPillGroupsBeforeShrinking) {
  ui::SystemBitmap probe(8, 8);
  ui::LiceDrawingBackend backend(&probe);
  const int minimum = ribbon_.MeasurePillRowMinWidth(backend, 96);
  // Exactly the minimum: every pill shows at its row minimum.
  PaintAt(minimum);
  for (const char* id : {"name", "cue", "fade", "locked"}) EXPECT_TRUE(HasArea(PillRect(id))) << id;
  EXPECT_EQ(PillRect("name").right - PillRect("name").left, S(132, 96));
  // One pixel less: group 1 goes rather than any pill shrinking below its row minimum.
  PaintAt(minimum - 1);
  EXPECT_FALSE(HasArea(PillRect("fade")));
  EXPECT_TRUE(HasArea(PillRect("cue")));
  EXPECT_GE(PillRect("name").right - PillRect("name").left, S(132, 96));
  // Wide: pills grow to their maximum, a hint-5 pill never above 96.
  PaintAt(2400);
  EXPECT_LE(PillRect("fade").right - PillRect("fade").left, 96);
  EXPECT_EQ(PillRect("name").right - PillRect("name").left, S(210, 96));
  // Very narrow: the pills that cannot hide shrink to fit.
  PaintAt(200);
  EXPECT_FALSE(HasArea(PillRect("cue")));
  EXPECT_TRUE(HasArea(PillRect("name")));
}

// Narrowed to a few pixels, the pills that cannot hide share the strip in their order, one pixel
// each at the least.
TEST_F(RibbonTest, PillsOnAStripOfAFewPixelsStayInOrder) {
  ribbon_.Clear();
  ribbon_.SetPills(presentation_.pills);
  for (int width = 1; width <= 40; ++width) {
    SCOPED_TRACE(width);
    PaintAt(width);
    const RECT name = PillRect("name");
    const RECT locked = PillRect("locked");
    ASSERT_TRUE(HasArea(name) && HasArea(locked));
    EXPECT_EQ(name.left, 0);
    EXPECT_EQ(locked.left, name.right);
    EXPECT_EQ(locked.right, std::max(width, 2));
    EXPECT_FALSE(HasArea(PillRect("cue")));
  }
}

TEST_F(RibbonTest, CleansSeparatorsOnceAGroupIsHidden) {
  // Wide: nothing hidden, leading and doubled separators stay.
  PaintAt(2400);
  RECT sep;
  ASSERT_TRUE(ribbon_.TryGetActionRect("ribbon.main.events.sep", sep));
  EXPECT_LT(sep.left, ActionRect("add").left);
  // Narrow enough to hide group 1: no separator leads, doubles or trails.
  for (int width = 2400; width > 200; width -= 20) {
    PaintAt(width);
    if (HasArea(ActionRect("delete"))) continue;
    RECT first;
    ASSERT_TRUE(ribbon_.TryGetActionRect("ribbon.main.events.sep", first));
    EXPECT_GT(first.left, ActionRect("add").left);
    return;
  }
  FAIL() << "no width hid a group";
}

TEST_F(RibbonTest, LookupsAnswerFromTheLastPaint) {
  PaintAt(2400);
  RibbonPill pill;
  EXPECT_TRUE(ribbon_.TryGetPillAtPoint(Centre(PillRect("name")), pill));
  EXPECT_EQ(pill.id, "name");
  // Pills without an id or disabled are not clickable but still found by id.
  RECT locked;
  ASSERT_TRUE(ribbon_.TryGetPillRect("locked", locked));
  EXPECT_FALSE(ribbon_.TryGetPillAtPoint(Centre(locked), pill));
  EXPECT_FALSE(ribbon_.TryGetPillRect("", locked));
  EXPECT_EQ(locked.right, 0);
  EXPECT_FALSE(ribbon_.TryGetPillRect("missing", locked));
  const RECT noId{PillRect("fade").right, 0, PillRect("fade").right + 4, 10};
  EXPECT_FALSE(ribbon_.TryGetPillAtPoint(Centre(noId), pill));

  RibbonAction action;
  bool drop = true;
  RECT sep;
  ASSERT_TRUE(ribbon_.TryGetActionRect("ribbon.main.events.sep", sep));
  EXPECT_FALSE(ribbon_.TryGetActionAtPoint(Centre(sep), action, &drop));
  EXPECT_FALSE(drop);
  EXPECT_TRUE(ribbon_.TryGetActionAtPoint(Centre(ActionRect("renumber")), action, nullptr));
  EXPECT_TRUE(action.disabled);
  RECT splitDrop;
  ASSERT_TRUE(ribbon_.TryGetActionDropRect("ribbon.main.events.split", splitDrop));
  EXPECT_TRUE(ribbon_.TryGetActionAtPoint(Centre(splitDrop), action, &drop));
  EXPECT_TRUE(drop);
  EXPECT_EQ(action.id, "ribbon.main.events.split");
  EXPECT_TRUE(ribbon_.TryGetActionAtPoint(Centre(ActionRect("find")), action, &drop));
  EXPECT_FALSE(drop);
  EXPECT_TRUE(ribbon_.TryGetActionAtPoint(Centre(ActionRect("settings")), action, &drop));

  RibbonPillButton button;
  const POINT onButton{ActionRect("find").right + S(14, 96), Centre(ActionRect("find")).y};
  EXPECT_TRUE(ribbon_.TryGetPillButtonAtPoint(onButton, button));
  EXPECT_EQ(button.label, "Clear");
  // A click elsewhere on the strip is not one on the button.
  for (const POINT off : {Centre(PillRect("name")), Centre(ActionRect("find")), POINT{2, 2}}) {
    EXPECT_FALSE(ribbon_.TryGetPillButtonAtPoint(off, button)) << off.x << "," << off.y;
  }

  // Hover reports changes only and tells the drop part apart.
  EXPECT_TRUE(ribbon_.UpdateHover(Centre(splitDrop)));
  EXPECT_FALSE(ribbon_.UpdateHover(Centre(splitDrop)));
  // A disabled pill is not hovered; the split button no longer is either.
  EXPECT_TRUE(ribbon_.UpdateHover(Centre(PillRect("locked"))));
  EXPECT_FALSE(ribbon_.ClearHover());
  EXPECT_TRUE(ribbon_.UpdateHover(Centre(PillRect("name"))));
  EXPECT_TRUE(ribbon_.ClearHover());
  EXPECT_FALSE(ribbon_.ClearHover());

  // Replacing the content drops the old rectangles.
  Fill(ribbon_);
  EXPECT_FALSE(ribbon_.TryGetActionAtPoint(Centre(ActionRect("renumber")), action, nullptr));
}

TEST_F(RibbonTest, RowTrailingActionsNeverLeaveANarrowStrip) {
  for (int width : {30, 60, 100}) {
    SCOPED_TRACE(width);
    PaintAt(width);
    const RECT find = ActionRect("find");
    if (HasArea(find)) {
      EXPECT_GE(find.left, 0);
      EXPECT_LE(find.right, width);
    }
    // Nothing of the strip answers left of it.
    RibbonAction action;
    for (int x : {-5, -25, -45, -90}) {
      EXPECT_FALSE(ribbon_.TryGetActionAtPoint(POINT{x, S(19, 96)}, action, nullptr)) << x;
    }
  }
  // With room for it the action still shows at the right end of the pill row.
  PaintAt(200);
  EXPECT_TRUE(HasArea(ActionRect("find")));
}

TEST_F(RibbonTest, EmptyStripPaintsNothingAndMeasuresOneRow) {
  Ribbon empty;
  ui::SystemBitmap probe(8, 8);
  ui::LiceDrawingBackend backend(&probe);
  EXPECT_EQ(empty.MeasureHeight(backend, 500, 96), S(38, 96));
  EXPECT_EQ(empty.MeasureHeight(backend, 500, 192), S(38, 192));
  empty.SetBounds(RECT{0, 0, 500, 100});
  empty.Paint(backend, 96);
  EXPECT_EQ(empty.LastPaintedHeight(), 0);
  EXPECT_EQ(empty.MeasurePillRowMinWidth(backend, 96), 0);
  // Actions only: no pill row.
  Ribbon actions;
  actions.SetActions(presentation_.actions);
  actions.SetBounds(RECT{0, 0, 2400, 200});
  actions.Paint(backend, 96);
  EXPECT_EQ(actions.MeasureHeight(backend, 2400, 96), actions.LastPaintedHeight());
  RECT add;
  ASSERT_TRUE(actions.TryGetActionRect("ribbon.main.events.add", add));
  EXPECT_EQ(add.top, S(6, 96));
}

}  // namespace
}  // namespace vlt3
