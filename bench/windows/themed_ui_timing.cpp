// The themed edit's layout of a 1,000-character text and 100 icon draws at 24 px, each against
// the plain way in the same run: one extent measurement per character prefix, and a DIB made,
// tinted and freed for every draw. Each figure is the median of interleaved runs; together the
// two must fit an eighth of a 60 Hz frame (2 ms). The icons come from the built extension DLL.
// clang-format off
#include <windows.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/winapi/winapi.h"
#include "platform/windows/windows_themed_edit.h"
#include "ui/icon_cache.h"
#include "ui/native_controls.h"
#include "ui/theme_manager.h"

namespace vlt3::ui {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTextLength = 1000;
constexpr int kDraws = 100;
constexpr int kIconSize = 24;
constexpr int kRuns = 21;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double Milliseconds(const std::function<void()>& work) {
  const Clock::time_point start = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The same layout with its offsets measured one character prefix at a time.
int PlainLayout(HWND edit, HDC dc) {
  ThemedEditLayout layout;
  BuildThemedEditLayout(edit, dc, 0, &layout);
  const std::wstring& text = layout.text;
  for (std::size_t i = 1; i <= text.size(); ++i) {
    SIZE size{};
    layout.offsets[i] = GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(i), &size)
                            ? static_cast<int>(size.cx)
                            : layout.offsets[i - 1];
  }
  return layout.offsets.back();
}

// One draw as the cache's own description has it: a DIB tinted from the mask, blended, freed.
bool PlainDraw(HDC dc, int x, int y, int size, int iconId, ColorWord color) {
  const IconEntry* entry = IconCache::Get().FindOrRender(iconId, size);
  if (entry == nullptr || entry->coverage.empty()) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dib == nullptr) return false;
  const unsigned red = color & 0xFF;
  const unsigned green = (color >> 8) & 0xFF;
  const unsigned blue = (color >> 16) & 0xFF;
  auto* pixels = static_cast<std::uint32_t*>(bits);
  for (std::size_t i = 0; i < entry->coverage.size(); ++i) {
    const unsigned c = entry->coverage[i];
    pixels[i] = (c << 24) | ((c * red / 255) << 16) | ((c * green / 255) << 8) | (c * blue / 255);
  }
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ previous = SelectObject(memory, dib);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  const BOOL drawn =
      AlphaBlend(dc, x - size / 2, y - size / 2, size, size, memory, 0, 0, size, size, blend);
  SelectObject(memory, previous);
  DeleteDC(memory);
  DeleteObject(dib);
  return drawn != FALSE;
}

// 100 draws over every icon in two colours, in rows across the canvas.
bool DrawHundred(HDC dc, bool plain) {
  bool all = true;
  for (int i = 0; i < kDraws; ++i) {
    const int id = i % kIconCount;
    const ColorWord color = i % 2 == 0 ? MakeColor(230, 230, 230) : MakeColor(255, 160, 0);
    const int x = 16 + (i % 10) * 28;
    const int y = 16 + (i / 10) * 28;
    all &= plain ? PlainDraw(dc, x, y, kIconSize, id, color)
                 : IconCache::Get().DrawIcon(dc, x, y, kIconSize, id, color);
  }
  return all;
}

int Run(const wchar_t* modulePath) {
  ThemeManager::Get().InitDpi(nullptr);
  HMODULE module = LoadLibraryExW(modulePath, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) {
    std::fprintf(stderr, "cannot map %ls\n", modulePath);
    return 2;
  }
  IconCache::Get().Init(module, nullptr);
  HWND edit =
      CreateWindowExW(0, L"EDIT", std::wstring(kTextLength, L'W').c_str(),
                      WS_POPUP | ES_AUTOHSCROLL, 0, 0, 300, 24, nullptr, nullptr, nullptr, nullptr);
  HFONT font = ThemeManager::Get().GetNativeFont(BackendFontRole::kBody);
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  InstallThemedEditSubclass(edit, ControlContext::kTableCell);
  HDC editDc = GetDC(edit);
  HGDIOBJ previousFont = SelectObject(editDc, font);
  HDC canvas = SWELL_CreateMemContext(nullptr, 300, 300);
  if (edit == nullptr || editDc == nullptr || canvas == nullptr) {
    std::fprintf(stderr, "cannot make the edit or the canvas\n");
    return 2;
  }

  // Both ways must agree before either is timed; the cache is warm, as after a first paint.
  ThemedEditLayout layout;
  if (!BuildThemedEditLayout(edit, editDc, 0, &layout) ||
      layout.offsets.size() != static_cast<std::size_t>(kTextLength) + 1 ||
      layout.offsets.back() != PlainLayout(edit, editDc) || !DrawHundred(canvas, false) ||
      !DrawHundred(canvas, true)) {
    std::fprintf(stderr, "the layout or the icons failed\n");
    return 2;
  }

  std::vector<double> layoutPlain;
  std::vector<double> layoutMended;
  std::vector<double> iconsPlain;
  std::vector<double> iconsMended;
  for (int run = 0; run < kRuns; ++run) {
    // Interleaved, in an order that alternates, so drift of a loaded machine falls on both.
    const bool plainFirst = run % 2 == 0;
    for (int pass = 0; pass < 2; ++pass) {
      if ((pass == 0) == plainFirst) {
        layoutPlain.push_back(Milliseconds([&] { PlainLayout(edit, editDc); }));
        iconsPlain.push_back(Milliseconds([&] { DrawHundred(canvas, true); }));
      } else {
        layoutMended.push_back(Milliseconds([&] {
          ThemedEditLayout timed;
          BuildThemedEditLayout(edit, editDc, 0, &timed);
        }));
        iconsMended.push_back(Milliseconds([&] { DrawHundred(canvas, false); }));
      }
    }
  }

  const double lp = Median(layoutPlain);
  const double lm = Median(layoutMended);
  const double ip = Median(iconsPlain);
  const double im = Median(iconsMended);
  const bool layoutMet = lp >= 20 * lm;
  const bool iconsMet = ip >= 20 * im;
  const bool frameMet = lm + im <= 2.0;
  std::printf(
      "themed-edit layout, %d characters: per prefix %.3f ms, whole text %.3f ms, %.0fx%s\n",
      kTextLength, lp, lm, lp / lm, layoutMet ? "" : " (below 20x)");
  std::printf("icon draws, %d at %d px: a DIB each %.3f ms, cached %.3f ms, %.0fx%s\n", kDraws,
              kIconSize, ip, im, ip / im, iconsMet ? "" : " (below 20x)");
  std::printf("together %.3f ms of a 2 ms budget%s\n", lm + im, frameMet ? "" : " (over)");

  SWELL_DeleteGfxContext(canvas);
  SelectObject(editDc, previousFont);
  ReleaseDC(edit, editDc);
  DestroyWindow(edit);
  IconCache::Get().Shutdown();
  FreeLibrary(module);
  return layoutMet && iconsMet && frameMet ? 0 : 1;
}

}  // namespace
}  // namespace vlt3::ui

int main() { return vlt3::ui::Run(L"" VLT3_EXTENSION_DLL_W); }
