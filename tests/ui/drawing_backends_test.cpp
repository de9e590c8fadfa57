/*
 * Draws through the LICE bitmap backend and the GDI device-context backend, then checks pixels,
 * text measurements and handle counts. One shared script runs on both: the bitmap is sampled
 * directly, while the device context's output is painted in a window and captured first. Other
 * tests take one backend at a time through clipping, rounded shapes, ellipsis, missing targets and
 * object restoring, and a few cover the system bitmap, font scaling and captions. Fonts come from
 * the ThemeManager singleton and follow the current scale, so the fixture sets the DPI before a
 * test body runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "platform/gfx/cached_font.h"
#include "platform/gfx/draw.h"
#include "ui/caption_text.h"
#include "ui/gdi_drawing_backend.h"
#include "ui/lice_drawing_backend.h"
#include "ui/system_bitmap.h"
#include "ui_windowing_fixture.h"

namespace vlt3::ui {
namespace {

using test::RgbAt;

constexpr int kWidth = 160;
constexpr int kHeight = 100;
constexpr ColorWord kBackground = 0x101010;
constexpr ColorWord kRed = 0xC02020;
constexpr ColorWord kGreen = 0x20C020;
constexpr ColorWord kBlue = 0x2020C0;
constexpr ColorWord kGrey = 0x404040;
constexpr ColorWord kBorder = 0xE0E0E0;
constexpr ColorWord kInside = 0x804000;

// One drawing script for both backends.
void DrawScript(IDrawingBackend& backend) {
  backend.FillRectSolid(RECT{0, 0, kWidth, kHeight}, kBackground);
  backend.FillRectSolid(RECT{10, 10, 40, 30}, kRed);
  // The two-pixel frame lies inside the rectangle: columns 50, 51 and 88, 89, rows 10, 11 and 38,
  // 39. The samples at (49, 9) and (52, 12) sit just outside and just inside it.
  backend.DrawRectOutline(RECT{50, 10, 90, 40}, kGreen, 2);
  {
    DrawingClipScope outer(backend, RECT{100, 10, 150, 60});
    // Nested clips intersect rather than replace each other, leaving {120, 30, 150, 60}. The blue
    // fill below covers the whole canvas, so only this overlap may turn blue: (149, 59) is its
    // last pixel, and (155, 35) lies in the inner clip alone.
    DrawingClipScope inner(backend, RECT{120, 30, 170, 90});
    backend.FillRectSolid(RECT{0, 0, kWidth, kHeight}, kBlue);
  }
  backend.FillRectSolid(RECT{10, 50, 40, 80}, kGrey);
  backend.ApplyHoverWash(RECT{10, 50, 40, 80}, 0xFFFFFF, 0.5f);
  // A wash of zero or negative opacity must leave the first wash as it is, otherwise the values
  // read at (20, 60) would no longer match a single wash of one half.
  backend.ApplyHoverWash(RECT{10, 50, 40, 80}, 0xFFFFFF, 0.0f);
  backend.ApplyHoverWash(RECT{10, 50, 40, 80}, 0xFFFFFF, -1.0f);
  backend.DrawRoundedRectOutline(RECT{50, 50, 90, 90}, kBorder, kInside, 6, 2);
  backend.FillRoundedRect(RECT{10, 34, 40, 46}, kBlue, 3);
  backend.FillCircle(105, 80, 10, kGreen);
  // An outline of no thickness draws nothing.
  backend.DrawRoundedRectOutline(RECT{10, 34, 40, 46}, kRed, kRed, 3, 0);
  // Nothing of this shows: the inner clip does not meet the outer one.
  {
    DrawingClipScope outer(backend, RECT{0, 0, 60, 45});
    DrawingClipScope inner(backend, RECT{100, 60, 160, 100});
    // An empty intersection must hide everything and not count as having no clip. If it did, this
    // fill would turn the canvas red and spoil the samples taken from the earlier shapes.
    backend.FillRectSolid(RECT{0, 0, kWidth, kHeight}, kRed);
    backend.DrawLine(0, 95, 160, 95, kRed, 3);
    backend.FillCircle(130, 80, 20, kRed);
    backend.DrawTextUtf8("Hidden", RECT{100, 60, 160, 100}, DT_SINGLELINE, kRed,
                         BackendFontRole::kBody, false);
    backend.FillRoundedRect(RECT{100, 60, 160, 100}, kRed, 4);
  }
  // Drawn after both scopes have closed. The spot lies outside the outer clip of the block above,
  // so the icon appears only if that clip was really popped.
  backend.DrawIcon(140, 85, 20, 3001, 0xFFFFFF);
}

int Channel(unsigned rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

// Pins the scale to 96 DPI for every test, so that a size left by an earlier test does not change
// the fonts. A test that needs other scales sets them itself.
class DrawingBackendsTest : public test::UiWindowingTest {
 protected:
  void SetUp() override {
    UiWindowingTest::SetUp();
    UseDpi(96);
  }
};

TEST_F(DrawingBackendsTest, OneScriptThroughBothBackends) {
  SystemBitmap bitmap(kWidth, kHeight);
  LiceDrawingBackend lice(&bitmap);
  DrawScript(lice);
  RECT clip{};
  // With every scope closed no clip may be left on the stack; the script's pushes and pops must
  // balance.
  EXPECT_FALSE(lice.TryGetClipRect(clip));

  // The backend is built inside the paint callback because that is where the device context is
  // handed over. The script therefore runs while the window paints, and its result is read back
  // from the capture.
  HWND window = MakePaintedWindow(kWidth, kHeight, [](HDC dc) {
    GdiDrawingBackend gdi(dc);
    DrawScript(gdi);
  });
  ASSERT_NE(window, nullptr);
  LICE_MemBitmap screen;
  CaptureWindow(window, &screen);
  // The samples use the same coordinates in both images, so a capture of another width ends the
  // test before any pixel is compared.
  ASSERT_EQ(screen.getWidth(), kWidth);

  // They agree on fills, outlines and the intersection of nested clips.
  const struct {
    int x, y;
    unsigned rgb;
  } agree[] = {
      {5, 5, kBackground},    {20, 20, kRed},         {50, 10, kGreen},
      {51, 11, kGreen},       {89, 39, kGreen},       {88, 38, kGreen},
      {52, 12, kBackground},  {49, 9, kBackground},   {125, 35, kBlue},
      {149, 59, kBlue},       {110, 20, kBackground}, {130, 70, kBackground},
      {155, 35, kBackground}, {70, 50, kBorder},      {70, 89, kBorder},
      {20, 95, kBackground},  {130, 80, kBackground}, {25, 40, kBlue},
      {10, 40, kBlue},        {25, 34, kBlue},        {105, 80, kGreen},
      {105, 92, kBackground},
  };
  for (const auto& p : agree) {
    EXPECT_EQ(RgbAt(bitmap, p.x, p.y), p.rgb) << "bitmap at " << p.x << "," << p.y;
    EXPECT_EQ(RgbAt(screen, p.x, p.y), p.rgb) << "screen at " << p.x << "," << p.y;
  }
  // They differ where they should: an additive wash against a blend toward white...
  const int added = Channel(RgbAt(bitmap, 20, 60), 8);
  const int blended = Channel(RgbAt(screen, 20, 60), 8);
  // Opacity 0.5 becomes 127 of 255. Adding white at that strength gives 64 + 127 = 191; the
  // tolerance of 1 leaves room for rounding.
  EXPECT_NEAR(added, 0x40 + 127, 1);
  // Blending moves only part of the way to white: 64 + 191 * 127 / 255 = 159, well below the 191
  // of the additive wash.
  EXPECT_NEAR(blended, 0x40 + (255 - 0x40) * 127 / 255, 1);
  // ...and the rounded outline's inside, filled by the bitmap backend only.
  EXPECT_EQ(RgbAt(bitmap, 70, 70), kInside);
  // The device-context backend leaves the interior alone, so the background from the first fill
  // still shows there.
  EXPECT_EQ(RgbAt(screen, 70, 70), kBackground);
  // The icon reaches both through the cache: white in the plus's centre.
  EXPECT_EQ(RgbAt(bitmap, 140, 85), 0xFFFFFFu);
  EXPECT_EQ(RgbAt(screen, 140, 85), 0xFFFFFFu);
}

TEST_F(DrawingBackendsTest, BitmapBackendEdgeCases) {
  LICE_MemBitmap bitmap(40, 40);
  LiceDrawingBackend lice(&bitmap);
  // Thickness 3 on a rectangle 4 wide fills it.
  lice.DrawRectOutline(RECT{2, 2, 6, 12}, kRed, 3);
  for (int x = 2; x < 6; ++x) {
    for (int y = 2; y < 12; ++y) EXPECT_EQ(RgbAt(bitmap, x, y), kRed) << x << "," << y;
  }
  // Radius 8 on 10 x 10 is radius 5; radius 0 is the plain rectangle.
  LICE_MemBitmap a(10, 10), b(10, 10), c(10, 10);
  // A radius above half the shorter side is cut to that half, here 10 / 2 = 5. The corner pixel
  // then stays outside the curve, while the radius of 0 further down fills it.
  LiceDrawingBackend(&a).FillRoundedRect(RECT{0, 0, 10, 10}, kGreen, 8);
  LiceDrawingBackend(&b).FillRoundedRect(RECT{0, 0, 10, 10}, kGreen, 5);
  LiceDrawingBackend(&c).FillRoundedRect(RECT{0, 0, 10, 10}, kGreen, 0);
  EXPECT_EQ(std::memcmp(a.getBits(), b.getBits(), 400), 0);
  EXPECT_EQ(RgbAt(a, 0, 0), 0u);
  EXPECT_EQ(RgbAt(a, 5, 5), kGreen);
  EXPECT_EQ(RgbAt(c, 0, 0), kGreen);
  // The rounded outline is a ring in the border colour around an inset fill of radius - 2.
  LICE_MemBitmap ring(30, 30), manual(30, 30);
  LiceDrawingBackend(&ring).DrawRoundedRectOutline(RECT{2, 2, 28, 28}, kBorder, kInside, 6, 2);
  LiceDrawingBackend expected(&manual);
  expected.FillRoundedRect(RECT{2, 2, 28, 28}, kBorder, 6);
  // The second fill must follow the first, since it covers the middle and leaves the ring.
  // Thickness 2 moves each edge in by 2, from 2 to 4 and from 28 to 26, and shrinks the radius
  // from 6 to 4.
  expected.FillRoundedRect(RECT{4, 4, 26, 26}, kInside, 4);
  EXPECT_EQ(std::memcmp(ring.getBits(), manual.getBits(), 30 * 30 * 4), 0);
  // Thickness 2 grows downward: rows 5 and 6.
  LICE_MemBitmap line(12, 10);
  LiceDrawingBackend(&line).DrawLine(0, 5, 10, 5, kBlue, 2);
  EXPECT_EQ(RgbAt(line, 4, 5), kBlue);
  EXPECT_EQ(RgbAt(line, 4, 6), kBlue);
  EXPECT_EQ(RgbAt(line, 4, 4), 0u);
  EXPECT_EQ(RgbAt(line, 4, 7), 0u);
  // A clipped line is shifted into the clip, not cut off at the wrong place.
  LICE_MemBitmap clipped(12, 10);
  LiceDrawingBackend clippedBackend(&clipped);
  // Columns 3 to 7 stay open. The horizontal line runs past both ends and must stop at them. The
  // vertical line must stay in column 5: shifted by the clip's left edge it would land in column 8
  // and vanish.
  clippedBackend.PushClipRect(RECT{3, 0, 8, 10});
  clippedBackend.DrawLine(0, 5, 11, 5, kBlue, 1);
  clippedBackend.DrawLine(5, 0, 5, 3, kGreen, 1);
  clippedBackend.PopClipRect();
  clippedBackend.PopClipRect();  // an extra pop does nothing
  EXPECT_EQ(RgbAt(clipped, 2, 5), 0u);
  EXPECT_EQ(RgbAt(clipped, 3, 5), kBlue);
  EXPECT_EQ(RgbAt(clipped, 7, 5), kBlue);
  EXPECT_EQ(RgbAt(clipped, 8, 5), 0u);
  EXPECT_EQ(RgbAt(clipped, 5, 2), kGreen);
  EXPECT_EQ(RgbAt(clipped, 7, 2), 0u);
}

TEST_F(DrawingBackendsTest, FittedTextAndEllipsisRules) {
  LICE_MemBitmap bitmap(200, 30);
  LiceDrawingBackend lice(&bitmap);
  LICE_CachedFont* font = ThemeManager::Get().GetCachedFont(BackendFontRole::kBody);
  ASSERT_NE(font, nullptr);
  // The width of the bare ellipsis is the smallest width at which shortened text can show at all.
  // It must be positive, or the rectangle of dots - 1 below would be inverted.
  const int dots = MeasureLiceTextWidth(font, "...");
  ASSERT_GT(dots, 0);
  // Looks at the colour bits only, so a pixel whose alpha alone changed still counts as blank.
  const auto blank = [&] {
    for (int i = 0; i < 200 * 30; ++i) {
      if ((bitmap.getBits()[i] & 0xFFFFFF) != 0) return false;
    }
    return true;
  };
  // One pixel too narrow for the three dots: the text is dropped as a whole instead of leaving a
  // piece of a letter or of the ellipsis.
  lice.DrawTextUtf8("Sequence", RECT{0, 0, dots - 1, 30},
                    DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, 0xFFFFFF, BackendFontRole::kBody,
                    true);
  EXPECT_TRUE(blank());
  // Without DT_END_ELLIPSIS fit changes nothing.
  LICE_MemBitmap plain(200, 30), fitted(200, 30);
  LiceDrawingBackend(&plain).DrawTextUtf8("Sequence", RECT{0, 0, 30, 30}, DT_SINGLELINE, 0xFFFFFF,
                                          BackendFontRole::kBody, false);
  LiceDrawingBackend(&fitted).DrawTextUtf8("Sequence", RECT{0, 0, 30, 30}, DT_SINGLELINE, 0xFFFFFF,
                                           BackendFontRole::kBody, true);
  EXPECT_EQ(std::memcmp(plain.getBits(), fitted.getBits(), 200 * 30 * 4), 0);
  // Fitted text draws exactly the text the ellipsis rule leaves, at every width: on one line
  // through the font's own ellipsis, otherwise through the rule itself.
  for (const unsigned int flags :
       {DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER, unsigned{DT_SINGLELINE | DT_VCENTER}}) {
    // Runs from no room at all, through the widths that need an ellipsis, to the exact fit and one
    // pixel more, so an off-by-one at either end shows up.
    for (int width = 0; width <= MeasureLiceTextWidth(font, "Sequence") + 1; ++width) {
      LICE_MemBitmap byFont(120, 30), byRule(120, 30);
      LiceDrawingBackend(&byFont).DrawTextUtf8("Sequence", RECT{2, 0, 2 + width, 30},
                                               flags | DT_END_ELLIPSIS, 0xFFFFFF,
                                               BackendFontRole::kBody, true);
      // The expected image is made in two steps: the rule cuts the string, then the result is
      // drawn with neither DT_END_ELLIPSIS nor fit, so it cannot be shortened a second time.
      const std::string cut = EllipsizeLiceTextToWidth(font, &byRule, "Sequence", width);
      LiceDrawingBackend(&byRule).DrawTextUtf8(cut.c_str(), RECT{2, 0, 2 + width, 30}, flags,
                                               0xFFFFFF, BackendFontRole::kBody, false);
      EXPECT_EQ(std::memcmp(byFont.getBits(), byRule.getBits(), 120 * 30 * 4), 0)
          << flags << " " << width;
    }
  }
  // Text under a clip shows inside it and nowhere else.
  LICE_MemBitmap clipped(120, 30);
  LiceDrawingBackend clippedBackend(&clipped);
  const int half = 2 + MeasureLiceTextWidth(font, "Sequence") / 2;
  // The text rectangle reaches to column 120, so the separate clip rectangle alone is what stops
  // the letters at half their width.
  clippedBackend.DrawTextUtf8Clipped("Sequence", RECT{2, 0, 120, 30}, RECT{0, 0, half, 30},
                                     DT_SINGLELINE | DT_VCENTER, 0xFFFFFF, BackendFontRole::kBody,
                                     false);
  int inside = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 120; ++x) {
      if (RgbAt(clipped, x, y) == 0) continue;
      ASSERT_LT(x, half) << x << "," << y;
      ++inside;
    }
  }
  // Without this count a backend that drew nothing would pass the loop above.
  EXPECT_GT(inside, 0);
  // Neither ellipsis rule splits a character.
  const std::string text = "\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x96\xB8\xC3\xA4\xC3\xB6\xC3\xBC";
  const int full = MeasureLiceTextWidth(font, text.c_str());
  HWND window = MakePaintedWindow(40, 40, nullptr);
  HDC dc = GetDC(window);
  // FitNativeTextUtf8 is given no font, so the body font is selected into the device context
  // before the loop.
  SelectObject(dc, ThemeManager::Get().GetNativeFont(BackendFontRole::kBody));
  for (int width = 0; width <= full + 2; ++width) {
    for (const std::string& cut : {EllipsizeLiceTextToWidth(font, &bitmap, text.c_str(), width),
                                   FitNativeTextUtf8(dc, text.c_str(), width)}) {
      // An empty result means not even the dots fit, and the full text means nothing had to go.
      // Only results in between carry an ellipsis to check.
      if (cut.empty() || cut == text) continue;
      // Must hold before the next lines, because size() - 3 is unsigned and would wrap around for
      // a shorter string.
      ASSERT_GE(cut.size(), 3u);
      EXPECT_EQ(cut.substr(cut.size() - 3), "...");
      const std::string kept = cut.substr(0, cut.size() - 3);
      EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
      // The first byte dropped must not be a continuation byte, which has the top bits 10. Keeping
      // 1 byte would leave 0xA4 next, and 0xA4 & 0xC0 is 0x80, a split; keeping 2 leaves 0xC3, the
      // start of a character.
      EXPECT_TRUE(kept.size() == text.size() ||
                  (static_cast<unsigned char>(text[kept.size()]) & 0xC0) != 0x80)
          << width;
      // Native cuts are held to the cached font's widths as well, so the two body fonts have to
      // measure alike.
      EXPECT_LE(MeasureLiceTextWidth(font, cut.c_str()), width);
    }
  }
  ReleaseDC(window, dc);
  // Measuring: a text's width, wrapped height, and 0 for roles without a font.
  EXPECT_EQ(lice.MeasureTextWidthUtf8("Sequence", BackendFontRole::kBody),
            MeasureLiceTextWidth(font, "Sequence"));
  EXPECT_EQ(lice.MeasureTextWidthUtf8("Sequence", static_cast<BackendFontRole>(7)), 0);
  // The four words need more lines than one word at a width of 30, so the wrapped height has to
  // grow.
  EXPECT_GT(
      lice.MeasureTextHeightUtf8("one two three four", 30, DT_WORDBREAK, BackendFontRole::kBody),
      lice.MeasureTextHeightUtf8("one", 30, DT_WORDBREAK, BackendFontRole::kBody));
}

TEST_F(DrawingBackendsTest, DeviceContextBackendMeasuresWithTheNativeFonts) {
  HWND window = MakePaintedWindow(40, 40, nullptr);
  HDC dc = GetDC(window);
  GdiDrawingBackend gdi(dc);
  const int width = gdi.MeasureTextWidthUtf8("Sequence", BackendFontRole::kBody);
  EXPECT_GT(width, 0);
  EXPECT_GT(gdi.MeasureTextWidthUtf8("Sequence", BackendFontRole::kEmphasis), 0);
  EXPECT_EQ(gdi.MeasureTextWidthUtf8("", BackendFontRole::kBody), 0);
  EXPECT_EQ(gdi.MeasureTextWidthUtf8(nullptr, BackendFontRole::kBody), 0);
  // Null text must be accepted with and without fitting. There is nothing to compare; getting past
  // the calls is the check.
  for (const bool fit : {false, true}) {
    gdi.DrawTextUtf8Clipped(nullptr, RECT{0, 0, 40, 40}, RECT{0, 0, 40, 40}, DT_SINGLELINE, kRed,
                            BackendFontRole::kBody, fit);
  }
  EXPECT_EQ(gdi.MeasureTextWidthUtf8("Sequence", static_cast<BackendFontRole>(-1)), 0);
  // The limit is inclusive: a width equal to the text's own needs no ellipsis.
  EXPECT_EQ(FitNativeTextUtf8(dc, "Sequence", width), "Sequence");
  ReleaseDC(window, dc);
  // A backend without a device context reports itself invalid, yet callers may still push, draw
  // and pop; only the icon call has a result to report.
  GdiDrawingBackend none(nullptr);
  EXPECT_FALSE(none.IsValid());
  none.PushClipRect(RECT{0, 0, 1, 1});
  none.FillRectSolid(RECT{0, 0, 1, 1}, kRed);
  none.PopClipRect();
  EXPECT_FALSE(none.DrawIcon(5, 5, 10, 3001, kRed));
}

TEST_F(DrawingBackendsTest, DeviceContextBackendFitsTextByTheNativeRule) {
  // Fitted text on a device context shows what the native ellipsis rule leaves of it.
  const char* text = "Sequence number";
  const RECT rect{2, 0, 42, 30};
  // Renders the same text in two ways: with fit the backend shortens it, without fit the string is
  // cut beforehand and drawn as it is. The image goes out through a pointer because ASSERT macros
  // need a function that returns void.
  const auto capture = [&](bool fit, LICE_MemBitmap* out) {
    HWND window = MakePaintedWindow(120, 30, [&](HDC dc) {
      GdiDrawingBackend gdi(dc);
      gdi.FillRectSolid(RECT{0, 0, 120, 30}, kBackground);
      std::string shown = text;
      if (!fit) {
        // Measuring needs the body font in the device context; the previous font goes back before
        // the backend draws.
        HGDIOBJ old = SelectObject(dc, ThemeManager::Get().GetNativeFont(BackendFontRole::kBody));
        shown = FitNativeTextUtf8(dc, text, rect.right - rect.left);
        SelectObject(dc, old);
        // Makes sure 40 pixels are too few for the text, since two uncut strings would say nothing
        // about fitting.
        EXPECT_EQ(shown.substr(shown.size() - 3), "...");
      }
      // The flags hold no DT_END_ELLIPSIS, yet fit shortens the text here. In the bitmap backend
      // fit has no effect without that flag.
      gdi.DrawTextUtf8(shown.c_str(), rect, DT_SINGLELINE | DT_VCENTER, 0xFFFFFF,
                       BackendFontRole::kBody, fit);
    });
    ASSERT_NE(window, nullptr);
    CaptureWindow(window, out);
    DestroyWindow(window);
  };
  LICE_MemBitmap fitted, byRule;
  capture(true, &fitted);
  capture(false, &byRule);
  // An ASSERT failing inside the lambda leaves only the lambda, so the sizes are checked again
  // here before the pixels are read.
  ASSERT_EQ(fitted.getWidth(), 120);
  ASSERT_EQ(byRule.getWidth(), 120);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 120; ++x) {
      ASSERT_EQ(RgbAt(fitted, x, y), RgbAt(byRule, x, y)) << x << "," << y;
    }
  }
}

TEST_F(DrawingBackendsTest, DeviceContextBackendGivesBackWhatItSelects) {
  HWND window = MakePaintedWindow(40, 40, nullptr);
  HDC dc = GetDC(window);
  // The small font differs in role from the body font used by the text calls below, so a selection
  // that is not undone can be noticed.
  HGDIOBJ font = ThemeManager::Get().GetNativeFont(BackendFontRole::kSmall);
  HGDIOBJ pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ brush = GetStockObject(NULL_BRUSH);
  SelectObject(dc, font);
  SelectObject(dc, pen);
  SelectObject(dc, brush);
  // Counted after the test's own pen exists, so the pen is in both totals and any difference comes
  // from the drawing calls.
  const std::size_t handles = system_.LiveHandleCount();
  GdiDrawingBackend gdi(dc);
  gdi.FillRectSolid(RECT{0, 0, 10, 10}, kRed);
  gdi.ApplyHoverWash(RECT{0, 0, 10, 10}, 0xFFFFFF, 0.5f);
  gdi.DrawRectOutline(RECT{0, 0, 10, 10}, kRed, 1);
  gdi.DrawLine(0, 0, 9, 9, kRed, 2);
  gdi.FillRoundedRect(RECT{0, 0, 20, 20}, kRed, 4);
  gdi.FillRoundedRectClipped(RECT{0, 0, 20, 20}, RECT{0, 0, 10, 10}, kRed, 4);
  gdi.FillCircle(10, 10, 8, kRed);
  gdi.DrawRoundedRectOutline(RECT{0, 0, 20, 20}, kRed, kBlue, 4, 1);
  gdi.DrawTextUtf8("Sequence", RECT{0, 0, 20, 20}, DT_SINGLELINE, kRed, BackendFontRole::kBody,
                   true);
  gdi.DrawTextUtf8Clipped("Sequence", RECT{0, 0, 40, 20}, RECT{0, 0, 20, 20}, DT_SINGLELINE, kRed,
                          BackendFontRole::kBody, false);
  EXPECT_GT(gdi.MeasureTextWidthUtf8("Sequence", BackendFontRole::kBody), 0);
  EXPECT_GT(gdi.MeasureTextHeightUtf8("one two", 20, DT_WORDBREAK, BackendFontRole::kBody), 0);
  // No object is left behind and the caller's font, pen and brush are selected again.
  EXPECT_EQ(system_.LiveHandleCount(), handles);
  // SelectObject returns the object it replaces. Getting the same handle back proves it was still
  // the selected one.
  EXPECT_EQ(SelectObject(dc, font), font);
  EXPECT_EQ(SelectObject(dc, pen), pen);
  EXPECT_EQ(SelectObject(dc, brush), brush);
  ReleaseDC(window, dc);
  // The pen goes only after the device context is released, since a selected object should not be
  // deleted. The font belongs to ThemeManager and the brush is a stock object, so neither is
  // deleted here.
  DeleteObject(pen);
}

TEST_F(DrawingBackendsTest, BitmapBackendWithoutABitmapDrawsNothing) {
  LiceDrawingBackend none(nullptr);
  EXPECT_FALSE(none.IsValid());
  // Lines and text are tried while a clip is pushed and again after the pop, so both the clipped
  // and the unclipped path meet the missing bitmap.
  none.PushClipRect(RECT{0, 0, 10, 10});
  none.FillRectSolid(RECT{0, 0, 10, 10}, kRed);
  none.DrawLine(0, 0, 9, 9, kRed, 1);
  none.DrawTextUtf8("Sequence", RECT{0, 0, 40, 20}, DT_SINGLELINE, kRed, BackendFontRole::kBody,
                    false);
  none.PopClipRect();
  none.DrawLine(0, 0, 9, 9, kRed, 1);
  none.DrawRectOutline(RECT{0, 0, 10, 10}, kRed, 1);
  none.FillCircle(5, 5, 4, kRed);
  none.FillRoundedRect(RECT{0, 0, 10, 10}, kRed, 3);
  none.DrawTextUtf8Clipped("Sequence", RECT{0, 0, 40, 20}, RECT{0, 0, 20, 20}, DT_SINGLELINE, kRed,
                           BackendFontRole::kBody, false);
  EXPECT_EQ(none.MeasureTextWidthUtf8("Sequence", BackendFontRole::kBody), 0);
  EXPECT_FALSE(none.DrawIcon(5, 5, 10, 3001, kRed));
}

TEST_F(DrawingBackendsTest, SystemBitmapOfNoAreaHoldsNoPixels) {
  // A size with no area leaves the bitmap empty, in both dimensions, and is no failure.
  for (const auto& [width, height] : {std::pair{0, 8}, std::pair{8, 0}, std::pair{-3, 8}}) {
    // Starts with real pixels so that the resize has something to give up. For -3 x 8 both
    // dimensions must read 0, not the numbers asked for.
    SystemBitmap bitmap(8, 8);
    ASSERT_NE(bitmap.getBits(), nullptr);
    EXPECT_TRUE(bitmap.resize(width, height)) << width << "x" << height;
    EXPECT_EQ(bitmap.getWidth(), 0);
    EXPECT_EQ(bitmap.getHeight(), 0);
    EXPECT_EQ(bitmap.getBits(), nullptr);
    EXPECT_EQ(bitmap.getDC(), nullptr);
  }
}

TEST_F(DrawingBackendsTest, ScaleChangesRebindTheBitmapFonts) {
  // Rounded to nearest at each scale, and back again when the scale returns.
  const std::pair<int, int> cases[] = {{100, 13}, {125, 16}, {150, 20}, {200, 26}, {100, 13}};
  for (const auto& [percent, body] : cases) {
    ThemeManager::Get().SetUserScalePercent(percent, false);
    ThemeManager::Get().InitDpi(nullptr);
    ASSERT_TRUE(ThemeManager::Get().AreFontsValid()) << percent;
    // Fetched again for each scale, after InitDpi, instead of reusing the pointer from the
    // previous one.
    const LICE_CachedFont* font = ThemeManager::Get().GetCachedFont(BackendFontRole::kBody);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetRequest().pixel_height, body) << percent;
  }
}

TEST_F(DrawingBackendsTest, CaptionInkStaysInsideItsRectangle) {
  // Multi-byte letters and an ellipsis at every width and scale: no pixel outside the rectangle.
  const char* text = "\xC3\x84nderung cue \xE2\x96\xB8 w\xC3\xA4hlen";
  for (const int dpi : {96, 120, 144, 192}) {
    UseDpi(dpi);
    for (int right = 12; right < 120; ++right) {
      // A fresh bitmap for each width, so ink from a wider or narrower caption cannot be mistaken
      // for this one's.
      LICE_MemBitmap bitmap(200, 30);
      LiceDrawingBackend lice(&bitmap);
      DrawCaptionTextUtf8(lice, text, RECT{10, 0, right, 30}, DT_END_ELLIPSIS | DT_VCENTER,
                          0xFFFFFF, dpi, false);
      for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 200; ++x) {
          // The right edge is exclusive: column right itself must already be empty.
          if (x >= 10 && x < right) continue;
          ASSERT_EQ(RgbAt(bitmap, x, y), 0u) << dpi << " " << right << " " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vlt3::ui
