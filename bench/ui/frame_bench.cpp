// One 1920 x 1080 frame through the bitmap backend: a table of 40 x 13 text cells, 20 pills,
// 10 buttons and 100 icons, beside a memset of the same pixels as the machine's yardstick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/windowing/window_system.h"
#include "platform/winapi/winapi.h"
#include "ui/icon_cache.h"
#include "ui/lice_drawing_backend.h"
#include "ui/primitive_painters.h"
#include "ui/system_bitmap.h"
#include "ui/theme_manager.h"

namespace {

using namespace vlt3;
using namespace vlt3::ui;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Frame {
  windowing::WindowSystem system;
  SystemBitmap bitmap;
  std::vector<std::string> cells;

  Frame() {
    winapi::BindWinApi(&windowing::SwellLookup);
    ThemeManager::Get().InitDpi(nullptr);
    IconCache::Get().Init(nullptr, nullptr);
    bitmap.resize(kWidth, kHeight);
    for (int i = 0; i < 40 * 13; ++i) {
      cells.push_back(i % 13 == 0 ? "00:0" + std::to_string(i % 10) + ":12.05"
                                  : "Cue " + std::to_string(i) + " Flash On");
    }
  }
};

Frame& TheFrame() {
  static Frame frame;
  return frame;
}

void PaintFrame(Frame& frame) {
  LiceDrawingBackend backend(&frame.bitmap);
  const ThemeColors& c = ThemeManager::Get().colors;
  // Each pixel is filled once, as a window paints: the ribbon, the rows, the space below.
  backend.FillRectSolid(RECT{0, 0, kWidth, 80}, c[kWindowBackground]);
  backend.FillRectSolid(RECT{0, 80 + 40 * 24, kWidth, kHeight}, c[kWindowBackground]);
  // 20 pills and 10 buttons in the ribbon.
  for (int i = 0; i < 20; ++i) {
    PrimitivePillSpec pill;
    pill.label = "Fade in";
    pill.value = "2.5s";
    pill.indicator = {PrimitiveIndicatorKind::kDot, 0x20C040};
    pill.hovered = i == 3;
    pill.interactive = true;
    PaintPrimitivePill(backend, RECT{i * 96, 0, i * 96 + 92, 40}, pill, 96);
  }
  for (int i = 0; i < 10; ++i) {
    PrimitiveButtonSpec button;
    button.label = "Add events";
    button.iconId = 3001;
    button.style = i % 3;
    PaintPrimitiveButton(backend, RECT{i * 130, 44, i * 130 + 126, 70}, button, 96);
  }
  // The table: 40 rows of 13 cells, each clipped to its cell and ellipsized.
  const int columnWidth = kWidth / 13;
  for (int row = 0; row < 40; ++row) {
    const int top = 80 + row * 24;
    backend.FillRectSolid(RECT{0, top, kWidth, top + 24},
                          row % 2 == 1 ? c[kSurface] : c[kWindowBackground]);
    for (int column = 0; column < 13; ++column) {
      const RECT cell{column * columnWidth, top, (column + 1) * columnWidth, top + 24};
      backend.DrawTextUtf8Clipped(frame.cells[row * 13 + column].c_str(),
                                  RECT{cell.left + 6, cell.top, cell.right - 6, cell.bottom}, cell,
                                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS,
                                  c[kText], BackendFontRole::kBody, true);
    }
  }
  // 100 icons down the table's edge.
  for (int i = 0; i < 100; ++i) {
    backend.DrawIcon(10 + (i % 50) * 20, 1050 + (i / 50) * 16, 14, i % 35, c[kSecondaryText]);
  }
}

void BM_Frame(benchmark::State& state) {
  Frame& frame = TheFrame();
  PaintFrame(frame);  // warm the glyph and icon caches
  for (auto _ : state) {
    PaintFrame(frame);
    benchmark::DoNotOptimize(frame.bitmap.getBits());
  }
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

void BM_MemsetSamePixels(benchmark::State& state) {
  Frame& frame = TheFrame();
  for (auto _ : state) {
    std::memset(frame.bitmap.getBits(), 0x20, sizeof(LICE_pixel) * kWidth * kHeight);
    benchmark::DoNotOptimize(frame.bitmap.getBits());
  }
}
BENCHMARK(BM_MemsetSamePixels)->Unit(benchmark::kMillisecond);

}  // namespace
