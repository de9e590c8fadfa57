/*
 * Gives UI tests a window to paint into and to read back. MakePaintedWindow keeps the paint
 * function in the fixture and points g_current at it, which is how PaintProc finds it;
 * CaptureWindow invalidates the window, has the window system paint it and copies the pixels.
 */
#include "ui_windowing_fixture.h"

namespace vlt3::test {
namespace {

UiWindowingTest* g_current = nullptr;

LRESULT PaintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT && g_current != nullptr && g_current->paint_) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window, &ps);
    g_current->paint_(dc);
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

HWND UiWindowingTest::MakePaintedWindow(int width, int height, std::function<void(HDC)> paint) {
  // Set before the window exists, so that a WM_PAINT sent during creation finds its painter. There
  // is one slot, so a second window replaces the first one's painter.
  g_current = this;
  paint_ = std::move(paint);
  WNDCLASS windowClass{};
  windowClass.lpfnWndProc = &PaintProc;
  windowClass.lpszClassName = "Vlt3UiTestSurface";
  RegisterClass(&windowClass);
  return CreateWindowEx(0, "Vlt3UiTestSurface", "surface", WS_VISIBLE, 0, 0, width, height, nullptr,
                        nullptr, nullptr, nullptr);
}

void UiWindowingTest::CaptureWindow(HWND window, LICE_MemBitmap* out) {
  InvalidateRect(window, nullptr, FALSE);
  system_.PaintInvalidWindows();
  ASSERT_TRUE(system_.TryCapture(window, out));
}

}  // namespace vlt3::test
