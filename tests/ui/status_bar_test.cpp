/*
 * Paints a status bar into an off-screen bitmap and checks both results of the call: the pixels
 * and the list of clickable rectangles. The tests build a spec with a left and a right group of
 * items, paint it at several bar widths and see which items survive, where they land and how far
 * apart they stay. Each test in the suite runs once per DPI value, and UseDpi must come before
 * painting because the expected sizes and colours are taken for that DPI. Two tests also write the
 * bitmap as a PNG.
 */
#include "ui/status_bar.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gfx/png_io.h"
#include "ui/lice_drawing_backend.h"
#include "ui/system_bitmap.h"
#include "ui_windowing_fixture.h"

namespace vlt3 {
namespace {

using test::RgbAt;

// Scales a length given at 96 DPI and rounds to the nearest pixel, as adding 48 before dividing by
// 96 does: 5 at 192 is (960 + 48) / 96 = 10. The expected positions below rest on it, so it has to
// round as the painter does.
int S(int n, int dpi) { return (n * dpi + 48) / 96; }

// Four of these items carry a command id on the right or left besides the "on" toggle, which makes
// five clickable ones; the separator and the two texts have empty ids.
StatusBarSpec MainWindowSpec(std::string message) {
  StatusBarSpec look;
  look.leftItems = {{kStatusBarTitle, "Veltrac3", "menu.about", false},
                    {kStatusBarSeparator, "", "", false},
                    {kStatusBarText, std::move(message), "", false}};
  look.rightItems = {{kStatusBarToggle, "follow cursor", "toggle.followReaper", true},
                     {kStatusBarToggle, "cursor follows", "toggle.reaperFollows", false},
                     {kStatusBarButton, "Display", "menu.displaySettings", false},
                     {kStatusBarText, "3 TC / 12 EV", "", false},
                     {kStatusBarButton, "30 fps", "menu.projectFps", false}};
  return look;
}

// The result points into the caller's vector, so it holds only while that vector is alive and
// unchanged. Null means that the item was not painted as a clickable one, which the tests use to
// see that it was dropped.
const StatusBarHitRect* FindHit(const std::vector<StatusBarHitRect>& hits, const std::string& id) {
  for (const StatusBarHitRect& hit : hits) {
    if (hit.id == id) return &hit;
  }
  return nullptr;
}

class StatusBarTest : public test::UiWindowingTest, public ::testing::WithParamInterface<int> {
 protected:
  // Fills the whole bitmap with the window background first, so a test can tell untouched pixels
  // from painted ones by comparing them with that colour.
  std::vector<StatusBarHitRect> Paint(ui::SystemBitmap& bitmap, const StatusBarSpec& look) {
    ui::LiceDrawingBackend backend(&bitmap);
    const ui::ThemeColors& c = ui::ThemeManager::Get().colors;
    const RECT bar{0, 0, bitmap.getWidth(), bitmap.getHeight()};
    backend.FillRectSolid(bar, c[ui::kWindowBackground]);
    // The stale entry shows that painting replaces the list: if it were appended to, the entry
    // would shift every index and count below.
    std::vector<StatusBarHitRect> hits{{"stale", RECT{}}};
    PaintStatusBar(backend, bar, look, GetParam(), &hits);
    return hits;
  }
};

TEST_P(StatusBarTest, WideBarPlacesBothGroupsAndWritesPng) {
  const int d = GetParam();
  UseDpi(d);
  const ui::ThemeColors& c = ui::ThemeManager::Get().colors;
  ui::SystemBitmap bitmap(S(1100, d), S(30, d));
  const auto hits = Paint(bitmap, MainWindowSpec("Ready"));
  // Left first, then the right group left to right; texts and separators give none.
  ASSERT_EQ(hits.size(), 5u);
  EXPECT_EQ(hits[0].id, "menu.about");
  EXPECT_EQ(hits[1].id, "toggle.followReaper");
  EXPECT_EQ(hits[4].id, "menu.projectFps");
  // The outer items sit 5 scaled pixels in from the bar's ends.
  EXPECT_EQ(hits[0].rect.left, S(5, d));
  EXPECT_EQ(hits[4].rect.right, bitmap.getWidth() - S(5, d));
  for (size_t i = 2; i < hits.size(); ++i) EXPECT_GT(hits[i].rect.left, hits[i - 1].rect.right);

  // The "on" toggle is outlined in the selection colour, the "off" one in the strong seam.
  const RECT on = hits[1].rect;
  const RECT off = hits[2].rect;
  // The toggles are 24 high and centred in the bar: at 96 DPI the outline's top row is (30 - 24) /
  // 2 = 3. Sampling at the middle of that row keeps clear of the corners.
  const int pillTop = (bitmap.getHeight() - S(24, d)) / 2;
  EXPECT_EQ(RgbAt(bitmap, (on.left + on.right) / 2, pillTop), c[ui::kSelectionOutline]);
  EXPECT_EQ(RgbAt(bitmap, (off.left + off.right) / 2, pillTop), c[ui::kStrongSeam]);
  // The separator: one pixel of strong seam after the title and the gap.
  const int separatorX = hits[0].rect.right + S(12, d);
  EXPECT_EQ(RgbAt(bitmap, separatorX, bitmap.getHeight() / 2), c[ui::kStrongSeam]);
  EXPECT_EQ(RgbAt(bitmap, separatorX + 1, bitmap.getHeight() / 2), c[ui::kWindowBackground]);

  const std::string path =
      std::string(VLT3_UI_OUTPUT_DIR) + "/status_bar_" + std::to_string(d) + ".png";
  EXPECT_TRUE(gfx::WritePngFile(path, bitmap).ok) << path;
}

TEST_P(StatusBarTest, LongStatusTextStopsBeforeTheRightGroup) {
  const int d = GetParam();
  UseDpi(d);
  const ui::ThemeColors& c = ui::ThemeManager::Get().colors;
  ui::SystemBitmap bitmap(S(700, d), S(30, d));
  const auto hits = Paint(bitmap, MainWindowSpec(std::string(400, 'W')));
  // The title gives the first hit and the status text gives none, so index 1 is the leftmost item
  // of the right group.
  const StatusBarHitRect* leftmostRight = &hits[1];
  // Two gaps of background stay between the cut text and the leftmost right item.
  for (int x = leftmostRight->rect.left - 2 * S(12, d); x < leftmostRight->rect.left; ++x) {
    for (int y = 0; y < bitmap.getHeight(); ++y) {
      ASSERT_EQ(RgbAt(bitmap, x, y), c[ui::kWindowBackground]) << x << "," << y;
    }
  }
  const std::string path =
      std::string(VLT3_UI_OUTPUT_DIR) + "/status_bar_cut_" + std::to_string(d) + ".png";
  EXPECT_TRUE(gfx::WritePngFile(path, bitmap).ok);
}

TEST_P(StatusBarTest, NarrowBarShowsOnlyTheLeftGroup) {
  const int d = GetParam();
  UseDpi(d);
  ui::SystemBitmap bitmap(S(110, d), S(30, d));
  const auto hits = Paint(bitmap, MainWindowSpec("Ready"));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].id, "menu.about");
}

// Narrowing the window drops right items before it cuts into the title: whatever the width, a
// title painted beside a right item is painted whole, and the two never come closer than the
// left group's two gaps.
TEST_P(StatusBarTest, TitleStaysWholeBesideRightItemsAtEveryWidth) {
  const int d = GetParam();
  UseDpi(d);
  StatusBarSpec look;
  look.leftItems = {{kStatusBarTitle, "Veltrac3", "menu.about", false}};
  look.rightItems = {{kStatusBarButton, "30 fps", "menu.projectFps", false}};
  ui::SystemBitmap bitmap(S(400, d), S(30, d));
  ui::LiceDrawingBackend backend(&bitmap);
  const int title = MeasureStatusBarItemWidth(backend, look.leftItems[0], d);
  const int button = MeasureStatusBarItemWidth(backend, look.rightItems[0], d);
  ASSERT_GT(title, 0);
  // Counts the widths that showed both items, since the gap check is skipped when the button is
  // missing and the loop could otherwise pass without testing it.
  int widthsWithBoth = 0;
  // The narrowest bar that holds the whole title between its two end margins. The loop runs up to
  // the button's width plus four gaps beyond it, two more than both items need, so it crosses the
  // point where the button appears.
  const int first = 2 * S(5, d) + title;
  for (int width = first; width <= first + button + 4 * S(12, d); ++width) {
    SCOPED_TRACE(width);
    std::vector<StatusBarHitRect> hits;
    PaintStatusBar(backend, RECT{0, 0, width, bitmap.getHeight()}, look, d, &hits);
    const StatusBarHitRect* about = FindHit(hits, "menu.about");
    const StatusBarHitRect* fps = FindHit(hits, "menu.projectFps");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->rect.right - about->rect.left, title);
    if (fps == nullptr) continue;
    ++widthsWithBoth;
    EXPECT_GE(fps->rect.left - about->rect.right, 2 * S(12, d));
  }
  EXPECT_GT(widthsWithBoth, 0);
}

TEST_P(StatusBarTest, ReservedLeftGroupDropsRightItemsFromTheLeft) {
  const int d = GetParam();
  UseDpi(d);
  ui::SystemBitmap bitmap(S(560, d), S(30, d));
  StatusBarSpec look = MainWindowSpec("Status with a few words");
  look.reserveLeftGroup = true;
  const auto reserved = Paint(bitmap, look);
  look.reserveLeftGroup = false;
  const auto open = Paint(bitmap, look);
  // With the same width and items, reserving room for the status text leaves less for the right
  // group.
  EXPECT_LT(reserved.size(), open.size());
  // The rightmost items survive.
  ASSERT_NE(FindHit(reserved, "menu.projectFps"), nullptr);
  EXPECT_EQ(FindHit(reserved, "toggle.followReaper"), nullptr);
}

TEST_P(StatusBarTest, EmptyBarClearsHitsAndIdlessItemsGiveNone) {
  const int d = GetParam();
  UseDpi(d);
  ui::SystemBitmap bitmap(S(600, d), S(30, d));
  ui::LiceDrawingBackend backend(&bitmap);
  std::vector<StatusBarHitRect> hits{{"stale", RECT{}}};
  // Left equals right here, so the bar has no width and nothing can be hit, yet the old entry must
  // still go.
  PaintStatusBar(backend, RECT{10, 10, 10, 30}, MainWindowSpec("x"), d, &hits);
  EXPECT_TRUE(hits.empty());
  StatusBarSpec look;
  // A title and a button without an id give no hit, and a text or separator gives none even when
  // it has one.
  look.leftItems = {{kStatusBarTitle, "Title", "", false},
                    {kStatusBarButton, "No id", "", false},
                    {kStatusBarText, "Text", "text.id", false},
                    {kStatusBarSeparator, "", "sep.id", false}};
  PaintStatusBar(backend, RECT{0, 0, bitmap.getWidth(), bitmap.getHeight()}, look, d, &hits);
  EXPECT_TRUE(hits.empty());
}

// Without reserving, only a leading title keeps right items away; a long status text is cut
// instead, and a reserved one counts with at most half the free width. The hit list is optional.
TEST_P(StatusBarTest, RightItemsStayUnlessTheLeftGroupClaimsTheRoom) {
  const int d = GetParam();
  UseDpi(d);
  ui::SystemBitmap bitmap(S(600, d), S(30, d));
  ui::LiceDrawingBackend backend(&bitmap);
  const RECT bar{0, 0, bitmap.getWidth(), bitmap.getHeight()};
  const StatusBarItem title{kStatusBarTitle, "Veltrac3", "menu.about", false};
  const StatusBarItem longText{kStatusBarText, std::string(200, 'W'), "", false};
  struct Case {
    const char* name;
    bool reserve;
    std::vector<StatusBarItem> left;
    // The expected ids in painting order, left group first.
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {"no left items", false, {}, {"menu.projectFps"}},
      {"long text first", false, {longText}, {"menu.projectFps"}},
      {"empty text before the title",
       false,
       {{kStatusBarText, "", "", false}, title},
       {"menu.about", "menu.projectFps"}},
      {"reserved long text",
       true,
       {title, {kStatusBarSeparator, "", "", false}, longText},
       {"menu.about", "menu.projectFps"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatusBarSpec look;
    look.leftItems = c.left;
    look.rightItems = {{kStatusBarButton, "30 fps", "menu.projectFps", false}};
    look.reserveLeftGroup = c.reserve;
    std::vector<StatusBarHitRect> hits;
    PaintStatusBar(backend, bar, look, d, &hits);
    std::vector<std::string> ids;
    for (const StatusBarHitRect& hit : hits) ids.push_back(hit.id);
    EXPECT_EQ(ids, c.ids);
    ASSERT_FALSE(hits.empty());
    // The button stays at the right margin whatever the left group holds.
    EXPECT_EQ(hits.back().rect.right, bar.right - S(5, d));
    PaintStatusBar(backend, bar, look, d, nullptr);
  }
}

// 96 covers the unscaled layout and 192 the doubled one.
INSTANTIATE_TEST_SUITE_P(Dpi, StatusBarTest, ::testing::Values(96, 192));

}  // namespace
}  // namespace vlt3
