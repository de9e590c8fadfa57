/*
 * Draws with GDI-style calls and reads single pixels back to check shapes, clipping, blits, text,
 * child windows and the handling of deleted objects. Most tests draw through PaintWith, which runs
 * their code inside a WM_PAINT; the clip stack and deleted object tests also draw on a context
 * from GetDC. Pixels are read from the top-level window after the drawing, so they show the
 * composed result, children included.
 */
#include <climits>

#include "window_test_support.h"

namespace vlt3::test {
namespace {

using DrawingTest = WindowTest;

// Also the colour of a window nothing has drawn on. Pixels read back as 0xRRGGBB, so RGB(255, 0,
// 0) is compared with 0xFF0000.
constexpr unsigned kWhite = 0xFFFFFF;

// Paints through the hook on the next paint pass.
void PaintWith(vlt3::windowing::WindowSystem& system, HWND window,
               const std::function<void(HDC)>& draw) {
  // The lambda holds references to this call's arguments, so the paint pass has to run before the
  // function returns and the hook has to be cleared after it. Messages other than this window's
  // WM_PAINT get false and stay unhandled.
  Hook() = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (w != window || m != WM_PAINT) return false;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(w, &paint);
    draw(dc);
    EndPaint(w, &paint);
    return true;
  };
  InvalidateRect(window, nullptr, FALSE);
  system.PaintInvalidWindows();
  Hook() = nullptr;
}

TEST_F(DrawingTest, ShapesLandWhereGdiPutsThem) {
  HWND top = MakeTop(0, 0, 200, 100);
  PaintWith(system_, top, [](HDC dc) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT r{10, 10, 30, 30};
    FillRect(dc, &r, red);
    RECT under{50, 60, 90, 95};
    FillRect(dc, &under, red);
    Rectangle(dc, 50, 60, 90, 95);  // a new context draws with a black pen and a white brush
    HPEN green = CreatePen(PS_SOLID, 2, RGB(0, 255, 0));
    HGDIOBJ oldPen = SelectObject(dc, green);
    HGDIOBJ oldBrush = SelectObject(dc, red);
    // The 2 px pen lies wholly inside the rectangle: columns 40 and 41 are green and the fill
    // starts at 42. The right edge 80 is excluded, so the last green column is 79.
    Rectangle(dc, 40, 10, 80, 50);
    SelectObject(dc, GetStockObject(NULL_PEN));
    Ellipse(dc, 100, 10, 140, 50);
    SelectObject(dc, green);
    MoveToEx(dc, 150, 5, nullptr);
    // The pen changes between MoveToEx and LineTo: the start point belongs to the context, and the
    // line takes the pen selected when it is drawn, so it comes out blue, from 150 to 189.
    SelectObject(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 255)));
    LineTo(dc, 190, 5);
    POINT triangle[] = {{150, 60}, {190, 60}, {170, 95}};
    SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, triangle, 3);
    SetPixel(dc, 5, 90, RGB(1, 2, 3));
    // The first brush and pen go back in before red and green are deleted, so the context is not
    // left holding deleted objects.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(red);
    DeleteObject(green);
  });
  struct Probe {
    int x, y;
    unsigned color;
  };
  const Probe probes[] = {
      {10, 10, 0xFF0000},  {29, 29, 0xFF0000}, {30, 30, kWhite},    // fill, right/bottom excluded
      {40, 10, 0x00FF00},  {41, 30, 0x00FF00}, {42, 30, 0xFF0000},  // 2 px pen inside the rect
      {79, 49, 0x00FF00},  {80, 30, kWhite},                        //
      {120, 30, 0xFF0000}, {100, 10, kWhite},                       // ellipse centre, not corner
      {150, 5, 0x0000FF},  {189, 5, 0x0000FF}, {190, 5, kWhite},    // line without its end point
      {170, 70, 0xFF0000}, {150, 94, kWhite},                       // polygon
      {5, 90, 0x010203},                                            //
      {50, 60, 0x000000},  {70, 77, kWhite}};                       // the context's defaults
  for (const Probe& p : probes) {
    EXPECT_EQ(PixelAt(top, p.x, p.y), p.color) << p.x << "," << p.y;
  }
}

TEST_F(DrawingTest, EmptyAndHugeRectanglesAreSafe) {
  HWND top = MakeTop(0, 0, 50, 50);
  PaintWith(system_, top, [](HDC dc) {
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    // Zero width, reversed edges, and edges so far apart that right minus left does not fit an
    // int.
    const RECT empty[] = {{10, 10, 10, 20}, {10, 10, 5, 20}, {INT_MAX, 0, INT_MIN, 5}};
    for (const RECT& r : empty) FillRect(dc, &r, black);
    Rectangle(dc, 30, 30, 20, 20);
    Ellipse(dc, 5, 5, 5, 5);
    RoundRect(dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 10, 10);
    // The line runs along x == y with the default black pen, so it passes through (25, 25) but not
    // (30, 10), the two points probed below.
    MoveToEx(dc, INT_MIN, INT_MIN, nullptr);
    LineTo(dc, INT_MAX, INT_MAX);
    DeleteObject(black);
  });
  // The round rect filled the window with the default white brush; the line crossed it.
  EXPECT_EQ(PixelAt(top, 30, 10), kWhite);
  EXPECT_EQ(PixelAt(top, 25, 25), 0u);
  PaintWith(system_, top, [](HDC dc) {
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    RECT huge{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    FillRect(dc, &huge, black);
    DeleteObject(black);
  });
  EXPECT_EQ(PixelAt(top, 0, 0), 0u);
  EXPECT_EQ(PixelAt(top, 49, 49), 0u);
}

TEST_F(DrawingTest, PaintingClipsToTheInvalidAreaAndTheClipStack) {
  HWND top = MakeTop(0, 0, 100, 100);
  // Uses up the area left invalid by creating the window; otherwise the paint below would cover
  // more than part and rcPaint.right would not be 50.
  system_.PaintInvalidWindows();
  RECT part{0, 0, 50, 50};
  Hook() = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (w != top || m != WM_PAINT) return false;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(w, &paint);
    EXPECT_EQ(paint.rcPaint.right, 50);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT all{0, 0, 100, 100};
    FillRect(dc, &all, blue);
    DeleteObject(blue);
    EndPaint(w, &paint);
    return true;
  };
  InvalidateRect(top, &part, FALSE);
  system_.PaintInvalidWindows();
  Hook() = nullptr;
  EXPECT_EQ(PixelAt(top, 10, 10), 0x0000FFu);
  EXPECT_EQ(PixelAt(top, 60, 60), kWhite);

  // A context from GetDC is not held to an invalid area: the drawing below reaches (75, 75), which
  // lies outside part.
  HDC dc = GetDC(top);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 100, 100};
  SWELL_PushClipRegion(dc);
  RECT outer{60, 60, 90, 90};
  SWELL_SetClipRegion(dc, &outer);
  SWELL_PushClipRegion(dc);
  // Reaches past outer on purpose: 70..200 cut with 60..90 leaves 70..90, so (75, 75) turns red
  // while (65, 65) and (92, 92) stay white.
  RECT inner{70, 70, 200, 200};
  SWELL_SetClipRegion(dc, &inner);  // nested clips intersect
  FillRect(dc, &all, red);
  SWELL_PopClipRegion(dc);
  SWELL_PopClipRegion(dc);
  SWELL_PopClipRegion(dc);  // one pop too many changes nothing
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  RECT corner{95, 95, 100, 100};
  FillRect(dc, &corner, green);
  ReleaseDC(top, dc);
  DeleteObject(red);
  DeleteObject(green);
  EXPECT_EQ(PixelAt(top, 65, 65), kWhite);
  EXPECT_EQ(PixelAt(top, 75, 75), 0xFF0000u);
  EXPECT_EQ(PixelAt(top, 92, 92), kWhite);
  EXPECT_EQ(PixelAt(top, 97, 97), 0x00FF00u);  // the clip before the pushes came back
}

TEST_F(DrawingTest, BlitsCopyWithOrWithoutTheAlphaChannel) {
  HWND top = MakeTop(0, 0, 40, 20);
  PaintWith(system_, top, [](HDC dc) {
    HDC bitmap = SWELL_CreateMemContext(dc, 4, 4);
    auto* bits = static_cast<unsigned*>(SWELL_GetCtxFrameBuffer(bitmap));
    // Pixels are 0xAARRGGBB. Columns 0 and 1 are fully transparent black and 2 and 3 opaque green,
    // so the plain copy puts black at (0, 0) and the alpha copy leaves (10, 0) white.
    for (int i = 0; i < 16; ++i) bits[i] = (i % 4) < 2 ? 0x00000000u : 0xFF00FF00u;
    BitBlt(dc, 0, 0, 4, 4, bitmap, 0, 0, SRCCOPY);
    BitBlt(dc, 10, 0, 4, 4, bitmap, 0, 0, SRCCOPY_USEALPHACHAN);
    // Takes only the green 2 by 2 block at column 2 and enlarges it four times, so its last pixel
    // lands on (27, 7).
    StretchBlt(dc, 20, 0, 8, 8, bitmap, 2, 0, 2, 2, SRCCOPY);
    SWELL_DeleteGfxContext(bitmap);
    BitBlt(dc, 30, 10, 4, 4, bitmap, 0, 0, SRCCOPY);  // a deleted context draws nothing
  });
  EXPECT_EQ(PixelAt(top, 0, 0), 0x000000u);
  EXPECT_EQ(PixelAt(top, 3, 0), 0x00FF00u);
  EXPECT_EQ(PixelAt(top, 10, 0), kWhite);  // transparent source kept the background
  EXPECT_EQ(PixelAt(top, 13, 0), 0x00FF00u);
  EXPECT_EQ(PixelAt(top, 27, 7), 0x00FF00u);
}

TEST_F(DrawingTest, TextIsDrawnInsideItsRectangleAndMeasured) {
  HWND top = MakeTop(0, 0, 200, 40);
  SIZE extent{}, regular{};
  RECT calc{0, 0, 0, 0};
  PaintWith(system_, top, [&](HDC dc) {
    // A negative height asks for a character height of 16 rather than a cell height. This regular
    // face is only measured, as the yardstick for the bold one.
    HFONT thin = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
    HGDIOBJ before = SelectObject(dc, thin);
    GetTextExtentPoint32(dc, "Wide", 4, &regular);
    SelectObject(dc, before);
    DeleteObject(thin);
    HFONT font = CreateFont(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    RECT r{10, 5, 190, 35};
    DrawText(dc, "Wide", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    GetTextExtentPoint32(dc, "Wide", 4, &extent);
    // DT_CALCRECT stores the measured size in calc and draws nothing. As calc starts at left 0,
    // its right edge equals the text width.
    DrawText(dc, "Wide", 4, &calc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
  });
  ASSERT_GT(extent.cx, 10);
  EXPECT_GT(extent.cx, regular.cx);  // the bold face is the wider one
  EXPECT_GE(extent.cy, 16);
  EXPECT_EQ(calc.right, extent.cx);
  // The bounds start crossed, so the first inked pixel sets both. With no ink at all the first two
  // checks would still pass, but the last would fail, as the difference stays at -1001.
  int inkLeft = 1000, inkRight = -1;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (PixelAt(top, x, y) != kWhite) {
        inkLeft = std::min(inkLeft, x);
        inkRight = std::max(inkRight, x);
      }
    }
  }
  EXPECT_GE(inkLeft, 10);
  EXPECT_LE(inkRight, 10 + extent.cx);
  EXPECT_GT(inkRight - inkLeft, extent.cx / 2);
}

TEST_F(DrawingTest, ChildrenAreComposedOverTheirParent) {
  HWND top = MakeTop(0, 0, 100, 100);
  HWND child = MakeChild(top, 1, 20, 20, 10, 10);
  // The child draws in its own coordinates from (0, 0), which is (20, 20) in the parent.
  PaintWith(system_, child, [](HDC dc) {
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT all{0, 0, 10, 10};
    FillRect(dc, &all, blue);
    DeleteObject(blue);
  });
  EXPECT_EQ(PixelAt(top, 25, 25), 0x0000FFu);
  EXPECT_EQ(PixelAt(top, 35, 25), kWhite);
  // Hiding the child uncovers the parent's own pixels; no new paint pass is run before the check.
  ShowWindow(child, SW_HIDE);
  EXPECT_EQ(PixelAt(top, 25, 25), kWhite);
}

// SWELL has no RedrawWindow: InvalidateRect waits for the next paint pass, UpdateWindow paints
// what waits at once, each window on its own.
TEST_F(DrawingTest, UpdateWindowPaintsWhatWaitsAtOnce) {
  struct Case {
    const char* name;
    bool update;
    int topPainted, childPainted;
  };
  const Case cases[] = {{"invalidate", false, 0, 0}, {"invalidate and update", true, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND top = MakeTop(0, 0, 100, 100);
    HWND child = MakeChild(top, 1, 20, 20, 10, 10);
    // Settles the paints due from creating the windows, and the clear below keeps them out of the
    // counts. The child's count then stays 0 even after the update, because invalidating the
    // parent does not reach it.
    system_.PaintInvalidWindows();
    SeenMessages().clear();
    InvalidateRect(top, nullptr, FALSE);
    if (c.update) UpdateWindow(top);
    EXPECT_EQ(Count(top, WM_PAINT), c.topPainted);
    EXPECT_EQ(Count(child, WM_PAINT), c.childPainted);
    DestroyWindow(top);
  }
}

// Text drawn in a transparent mode (SWELL's 0, and how a new context starts) leaves the pixels
// behind it; the opaque mode (SWELL's 1) fills its box.
TEST_F(DrawingTest, TransparentTextLeavesThePixelsBehindIt) {
  struct Case {
    const char* name;
    int mode;  // -1: as the context starts
    bool boxFilled;
  };
  const Case cases[] = {
      {"new context", -1, false}, {"transparent", TRANSPARENT, false}, {"opaque", OPAQUE, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND top = MakeTop(0, 0, 120, 40);
    PaintWith(system_, top, [&](HDC dc) {
      HBRUSH green = CreateSolidBrush(RGB(0, 128, 0));
      RECT all{0, 0, 120, 40};
      FillRect(dc, &all, green);
      DeleteObject(green);
      HFONT font = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
      HGDIOBJ old = SelectObject(dc, font);
      SetTextColor(dc, RGB(255, 255, 255));
      SetBkColor(dc, RGB(255, 0, 0));
      if (c.mode >= 0) SetBkMode(dc, c.mode);
      RECT r{0, 0, 120, 40};
      DrawText(dc, "i i", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(dc, old);
      DeleteObject(font);
    });
    // Between the two letters, inside the text's box.
    int background = 0;
    // Only exact background red counts, so white glyphs and their blended edges do not. The probe
    // at (110, 30) stays green in each mode: the opaque fill covers the text's box, not the whole
    // rectangle passed to DrawText.
    for (int x = 0; x < 30; ++x) background += PixelAt(top, x, 8) == 0xFF0000u;
    EXPECT_EQ(background > 0, c.boxFilled);
    EXPECT_EQ(PixelAt(top, 110, 30), 0x008000u);
    DestroyWindow(top);
  }
}

TEST_F(DrawingTest, DeletedObjectsAndContextsDrawNothing) {
  HWND top = MakeTop(0, 0, 20, 20);
  HDC dc = GetDC(top);
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  // The brush is deleted while still selected, the case under test. The outline still comes from
  // the default black pen, which is why (0, 0) ends up black.
  SelectObject(dc, brush);
  DeleteObject(brush);
  Rectangle(dc, 0, 0, 20, 20);  // the selected brush is gone: outline only
  // A deleted pen or font draws and measures nothing.
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  SelectObject(dc, pen);
  DeleteObject(pen);
  MoveToEx(dc, 2, 2, nullptr);
  // With a live pen this diagonal would colour (10, 10), the pixel checked at the end.
  LineTo(dc, 18, 18);
  Ellipse(dc, 2, 2, 18, 18);
  POINT triangle[] = {{2, 2}, {18, 2}, {10, 18}};
  Polygon(dc, triangle, 3);
  HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
  SelectObject(dc, font);
  DeleteObject(font);
  // Starts at 1 so that the 0 checked below shows the failed call cleared it.
  SIZE extent{1, 1};
  EXPECT_FALSE(GetTextExtentPoint32(dc, "Cue", 3, &extent));
  EXPECT_EQ(extent.cx, 0);
  RECT all{0, 0, 20, 20};
  FillRect(dc, &all, brush);
  ReleaseDC(top, dc);
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  // The context has been released by now, so even a live brush must leave no mark: a fill that
  // worked would turn (10, 10) black.
  FillRect(dc, &all, black);
  DeleteObject(black);
  SetTextColor(dc, RGB(1, 2, 3));
  SetBkColor(dc, RGB(1, 2, 3));
  EXPECT_EQ(PixelAt(top, 10, 10), kWhite);
  EXPECT_EQ(PixelAt(top, 0, 0), 0u);
}

}  // namespace
}  // namespace vlt3::test
