// The main window's paint, through the host's screenshots: pixels probed at points the shell
// geometry computes, in both arrangements, with and without icons, and on a REAPER too old to run.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "host/host_test_support.h"
#include "host/reaper_host.h"
#include "host/windowing/window_system.h"
#include "main_window/extension_entry.h"
#include "main_window/main_window.h"
#include "main_window/shell_layout.h"
#include "main_window/swell_attached_entry.h"
#include "platform/gfx/bitmap.h"
#include "platform/winapi/winapi.h"
#include "ui/icon_cache.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

using ui::ColorWord;

ColorWord Colour(int index) { return ui::ThemeManager::Get().colors[index]; }

// The paint's channel mix, for colours the test expects.
ColorWord Mix(ColorWord a, ColorWord b, float t) {
  ColorWord out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const float value = static_cast<float>((a >> shift) & 0xFF) * (1.0f - t) +
                        static_cast<float>((b >> shift) & 0xFF) * t;
    out |= static_cast<ColorWord>(std::clamp(static_cast<int>(value), 0, 255)) << shift;
  }
  return out;
}

class ShellPaintTest : public testing::Test {
 protected:
  void TearDown() override {
    if (host_) ExtensionEntry(nullptr, nullptr);
    host_.reset();
    ui::ThemeManager::Get().ResetForTesting();
    winapi::BindWinApi(nullptr);
  }

  void Start(const char* version, const char* project) {
    host_ = std::make_unique<host::Host>(host::HostOptions{scratch_.Path().string(), version, 5});
    QuietMaServer(*host_);
    ASSERT_EQ(EnterWithSwell(host_->Info()), 1);
    if (project) {
      std::string error;
      ASSERT_TRUE(host_->OpenProjectTemplate(project, &error)) << error;
    }
    host_->Windows().Advance(300);
    window_ = ExistingMainWindow();
    ASSERT_NE(window_, nullptr);
  }

  // Resizes the floating window and answers its client rect.
  RECT Resize(int width, int height) {
    SetWindowPos(window_->GetHwnd(), nullptr, 0, 0, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    host_->Windows().Advance(300);
    RECT client{};
    GetClientRect(window_->GetHwnd(), &client);
    return client;
  }

  void Shoot() {
    InvalidateRect(window_->GetHwnd(), nullptr, FALSE);
    host_->Windows().PaintInvalidWindows();
    ASSERT_TRUE(host_->Windows().TryCapture(window_->GetHwnd(), &shot_));
  }
  ColorWord At(int x, int y) {
    if (x < 0 || y < 0 || x >= shot_.getWidth() || y >= shot_.getHeight()) return 0xFFFFFFFFu;
    return shot_.getBits()[y * shot_.getRowSpan() + x] & 0xFFFFFFu;
  }
  // Pixels in a rect that are none of the given colours.
  int InkIn(const RECT& rect, ColorWord a, ColorWord b) {
    int ink = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) {
        const ColorWord pixel = At(x, y);
        ink += pixel != a && pixel != b;
      }
    }
    return ink;
  }

  ShellRects Rects(const RECT& client) const {
    const int dpi = ui::ThemeManager::Get().GetDpi();
    const int row = ScaleShellLength(kShellRibbonRowHeight, dpi);
    return BuildShellRects(client, window_->LayoutPrefs(), 1.0f, 1.0f, dpi, row, row);
  }

  test::ScratchFolder scratch_;
  std::unique_ptr<host::Host> host_;
  MainWindow* window_ = nullptr;
  LICE_MemBitmap shot_;
};

TEST_F(ShellPaintTest, LandscapeAtFullScreenPaintsEveryRegionWhereTheGeometrySaysSo) {
  Start(host::kDefaultAppVersion, VLT3_DEMO_PROJECT);
  const RECT client = Resize(1920, 1080);
  ASSERT_EQ(client.right, 1920);
  ASSERT_EQ(client.bottom, 1080);
  Shoot();
  const ShellRects r = Rects(client);
  ASSERT_FALSE(r.portrait);
  ASSERT_TRUE(IsRectNonEmpty(r.statusBar));

  EXPECT_EQ(At(1, 1), Colour(ui::kWindowBackground));
  // The gaps between the panes show the window's background.
  const int midY = (r.content.top + r.content.bottom) / 2;
  EXPECT_EQ(At((r.navigator.right + r.mainArea.left) / 2, midY), Colour(ui::kWindowBackground));
  EXPECT_EQ(At((r.mainArea.right + r.sidePane.left) / 2, midY), Colour(ui::kWindowBackground));
  // The main column and the side pane are outlined where no ribbon paints.
  EXPECT_EQ(At(r.mainArea.left, r.mainArea.top + 10), Colour(ui::kStrongSeam));
  EXPECT_EQ(At(r.sidePane.right - 1, r.sidePane.top + 20), Colour(ui::kStrongSeam));
  // The status bar: its top line, then its own fill.
  EXPECT_EQ(At(r.statusBar.left + 2, r.statusBar.top), Colour(ui::kStrongSeam));
  EXPECT_EQ(At(r.statusBar.left + 2, r.statusBar.top + 3), Colour(ui::kRaisedSurface));
  EXPECT_EQ(At(r.statusBar.right - 2, r.statusBar.top), Colour(ui::kStrongSeam));
  EXPECT_EQ(window_->StatusBarRect().top, r.statusBar.top);
  // The side collapse button sits at the side ribbon's right end, filled as the surface.
  const RECT collapse = window_->SideCollapseButtonRect();
  EXPECT_EQ(collapse.right, r.sidePane.right - 1);
  EXPECT_EQ(At(collapse.left + 3, collapse.top + 3), Colour(ui::kSurface));
  EXPECT_EQ(At(collapse.left, collapse.top + 3), Colour(ui::kSeam));
  EXPECT_GT(InkIn(collapse, Colour(ui::kSurface), Colour(ui::kSeam)), 0);
}

TEST_F(ShellPaintTest, AMissingChevronIconFallsBackToItsGlyph) {
  Start(host::kDefaultAppVersion, nullptr);
  Resize(1400, 800);
  Shoot();
  const RECT button = window_->SideCollapseButtonRect();
  ASSERT_TRUE(IsRectNonEmpty(button));
  LICE_MemBitmap withIcon;
  ASSERT_TRUE(host_->Windows().TryCapture(window_->GetHwnd(), &withIcon));

  // Without the icon cache no icon can be drawn: the "❯" glyph takes its place.
  ui::IconCache::Get().Shutdown();
  Shoot();
  const ColorWord fill = Colour(ui::kSurface);
  EXPECT_GT(InkIn(button, fill, Colour(ui::kSeam)), 0);
  int differing = 0;
  for (int y = button.top; y < button.bottom; ++y) {
    for (int x = button.left; x < button.right; ++x) {
      differing += (withIcon.getBits()[y * withIcon.getRowSpan() + x] & 0xFFFFFFu) != At(x, y);
    }
  }
  EXPECT_GT(differing, 0);
  // The glyph is drawn in the secondary text colour, somewhere at full strength.
  bool glyphColour = false;
  for (int y = button.top; y < button.bottom && !glyphColour; ++y) {
    for (int x = button.left; x < button.right && !glyphColour; ++x) {
      glyphColour = At(x, y) == Colour(ui::kSecondaryText);
    }
  }
  EXPECT_TRUE(glyphColour);
}

TEST_F(ShellPaintTest, PortraitStacksTheMainBlockOverTheNavigatorAndTheCueTable) {
  Start(host::kDefaultAppVersion, nullptr);
  const RECT client = Resize(900, 1000);
  Shoot();
  const ShellRects r = Rects(client);
  ASSERT_TRUE(r.portrait);
  EXPECT_FALSE(IsRectNonEmpty(r.statusBar));
  EXPECT_FALSE(IsRectNonEmpty(window_->StatusBarRect()));
  // Between the main block and the lower row, and below the content: the background.
  EXPECT_EQ(At(client.right / 2, (r.mainTabStrip.bottom + r.navigator.top) / 2),
            Colour(ui::kWindowBackground));
  EXPECT_EQ(At(client.right / 2, client.bottom - 2), Colour(ui::kWindowBackground));
  EXPECT_EQ(At(r.sidePane.left, r.sidePane.top + 20), Colour(ui::kStrongSeam));
  EXPECT_EQ(At(r.mainArea.left, r.mainArea.top + 10), Colour(ui::kStrongSeam));
}

TEST_F(ShellPaintTest, AnEmptyNavigatorShowsItsCard) {
  Start(host::kDefaultAppVersion, nullptr);
  // A loaded project always has a timecode; the card is for a model left without one.
  window_->Model().timecodes.clear();
  window_->RebuildNavigatorRows();
  const RECT client = Resize(1400, 800);
  Shoot();
  const ShellRects r = Rects(client);
  const int inset = ScaleShellLength(12, ui::ThemeManager::Get().GetDpi());
  const RECT card{r.navigator.left + inset, r.navigator.top + inset, r.navigator.right - inset,
                  r.navigator.bottom - inset};
  const ColorWord fill = Mix(Colour(ui::kWindowBackground),
                             Mix(Colour(ui::kSurface), Colour(ui::kRaisedSurface), 0.35f), 1.0f);
  EXPECT_EQ(At(card.left, card.top + 40), Colour(ui::kSeam));
  EXPECT_EQ(At(card.left + 3, card.bottom - 3), fill);
  EXPECT_EQ(At(card.right - 3, (card.top + card.bottom) / 2), fill);
  EXPECT_EQ(At(card.left - 3, card.top + 40), Colour(ui::kWindowBackground));
  // Its title and text are drawn near the top.
  const int textInset = ScaleShellLength(16, ui::ThemeManager::Get().GetDpi());
  const RECT title{card.left + textInset, card.top + textInset, card.right - textInset,
                   card.top + textInset + ScaleShellLength(22, 96)};
  EXPECT_GT(InkIn(title, fill, fill), 0);
}

TEST_F(ShellPaintTest, AnOldReaperGetsOnlyTheTwoCentredLines) {
  Start("7.70/linux-x86_64", nullptr);
  ASSERT_FALSE(window_->IsReaperVersionSupported());
  const RECT client = Resize(1000, 700);
  Shoot();
  const ColorWord background = Colour(ui::kWindowBackground);
  const int midY = (client.top + client.bottom) / 2;
  const RECT first{0, midY - 34, client.right, midY - 8};
  const RECT second{0, midY + 8, client.right, midY + 34};
  EXPECT_GT(InkIn(first, background, background), 0);
  EXPECT_GT(InkIn(second, background, background), 0);
  // Nothing else: no panes, no ribbons, no status bar.
  EXPECT_EQ(InkIn(RECT{0, 0, client.right, midY - 34}, background, background), 0);
  EXPECT_EQ(InkIn(RECT{0, midY - 8, client.right, midY + 8}, background, background), 0);
  EXPECT_EQ(InkIn(RECT{0, midY + 34, client.right, client.bottom}, background, background), 0);
  // The first line is the wider one, centred.
  auto extent = [&](const RECT& band) {
    int left = client.right, right = 0;
    for (int y = band.top; y < band.bottom; ++y) {
      for (int x = 0; x < client.right; ++x) {
        if (At(x, y) == background) continue;
        left = std::min(left, x);
        right = std::max(right, x + 1);
      }
    }
    return std::pair{left, right};
  };
  auto [left, right] = extent(first);
  EXPECT_NEAR((left + right) / 2, client.right / 2, 3);
  EXPECT_LT(left, client.right / 2 - 100);
}

// Scrolled sideways by half a column, that column keeps its whole caption inside what is left of
// it, inset as its cells' texts are, instead of a caption cut at the table's edge.
TEST_F(ShellPaintTest, AColumnScrolledHalfOutOfViewCaptionsItselfAsItsCellsDo) {
  Start(host::kDefaultAppVersion, VLT3_DEMO_PROJECT);
  Resize(1000, 700);
  Shoot();
  VirtualTable& table = window_->CenterContainer().Table();
  ASSERT_EQ(window_->CenterContainer().ActiveView(), ui::TableView::kEvents);
  const int range = table.HScrollRangePx();
  ASSERT_GT(range, 0);
  const int bodyLeft = table.BodyRect().left;
  const int pad = ScaleShellLength(8, ui::ThemeManager::Get().GetDpi());
  int column = -1;
  int offset = 0;
  for (std::size_t i = 0; i < table.Layouts().size(); ++i) {
    const VirtualTable::ColumnLayout& layout = table.Layouts()[i];
    const int width = layout.rect.right - layout.rect.left;
    offset = layout.rect.left - bodyLeft + width / 2;
    if (layout.def && width >= 80 && offset <= range &&
        !table.HeaderDisplayText(*layout.def).empty() &&
        !table.CellDisplayText(0, layout).empty()) {
      column = static_cast<int>(i);
      break;
    }
  }
  ASSERT_GE(column, 0);
  ASSERT_TRUE(table.SetHScrollFraction(static_cast<double>(offset) / range));
  Shoot();
  const VirtualTable::ColumnLayout& layout = table.Layouts()[static_cast<std::size_t>(column)];
  ASSERT_LT(layout.rect.left, bodyLeft);
  ASSERT_GT(layout.rect.right, bodyLeft + 4 * pad);
  const ColorWord surface = Colour(ui::kSurface);
  const RECT header = table.HeaderRect();
  const RECT row = table.RowRect(0);
  auto firstInk = [&](int top, int bottom, ColorWord background) {
    for (int x = bodyLeft; x < layout.rect.right; ++x) {
      for (int y = top; y < bottom; ++y) {
        if (At(x, y) != background) return x;
      }
    }
    return -1;
  };
  const int captionInk = firstInk(header.top, header.bottom - 1, surface);
  const int cellInk = firstInk(row.top + 2, row.bottom - 2, At(layout.rect.right - 2, row.top + 2));
  EXPECT_GE(captionInk, bodyLeft + pad - 1);
  EXPECT_GE(cellInk, bodyLeft + pad - 1);
  EXPECT_LT(captionInk, layout.rect.right - pad);
  EXPECT_LT(cellInk, layout.rect.right - pad);
}

}  // namespace
}  // namespace vlt3
