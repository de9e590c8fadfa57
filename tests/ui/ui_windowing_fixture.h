#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "host/windowing/window_system.h"
#include "platform/gfx/bitmap.h"
#include "platform/winapi/winapi.h"
#include "ui/icon_cache.h"
#include "ui/theme_manager.h"

namespace vlt3::test {

// The window system bound as the interface, the theme's fonts made at a DPI and the icon cache
// running, as the extension has them once its window is initialised.
class UiWindowingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SWELL_dllMain(nullptr, winapi::kSwellAttach, reinterpret_cast<void*>(&windowing::SwellLookup));
    ASSERT_TRUE(winapi::IsBound() && winapi::LastBind().missing.empty());
    ui::ThemeManager::Get().ResetForTesting();
    ui::IconCache::Get().Init(nullptr, nullptr);
  }
  void TearDown() override {
    ui::IconCache::Get().Shutdown();
    ui::ThemeManager::Get().ResetForTesting();
    SWELL_dllMain(nullptr, winapi::kSwellDetach, nullptr);
  }

  void UseDpi(int dpi) {
    ui::ThemeManager::Get().SetUserScalePercent(dpi * 100 / 96, false);
    ui::ThemeManager::Get().InitDpi(nullptr);
    ASSERT_TRUE(ui::ThemeManager::Get().AreFontsValid());
  }

  // A visible top-level window whose WM_PAINT runs `paint` on the BeginPaint device context.
  HWND MakePaintedWindow(int width, int height, std::function<void(HDC)> paint);
  // Repaints the window and reads its pixels back as a screenshot would.
  void CaptureWindow(HWND window, LICE_MemBitmap* out);

  windowing::WindowSystem system_;

 public:
  // What the test window's WM_PAINT runs.
  std::function<void(HDC)> paint_;
};

// 0x00RRGGBB of a pixel.
inline unsigned RgbAt(const LICE_IBitmap& bitmap, int x, int y) {
  return bitmap.getBits()[y * bitmap.getRowSpan() + x] & 0xFFFFFFu;
}

}  // namespace vlt3::test
