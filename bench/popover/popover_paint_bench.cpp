// Whole popover paints through the manager at 144 dpi on the bitmap backend: a filtered
// 5,000-row cue list, a 34-chip token row, and a pointer move with its repaint. A memset of the
// back buffer is timed beside them as the machine's yardstick; a 60 Hz frame is 16.7 ms.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/windowing/window_system.h"
#include "platform/gfx/bitmap.h"
#include "platform/winapi/winapi.h"
#include "popover/popover_list_builder.h"
#include "popover/popover_manager.h"
#include "ui/icon_cache.h"
#include "ui/lice_drawing_backend.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

// Shared by the bitmap, the host window and the memset yardstick, so the yardstick fills a buffer
// of the very size the paints draw into.
constexpr int kWidth = 1200;
constexpr int kHeight = 900;

// Each benchmark makes its own Stage outside the timed loop. The constructor binds the window
// functions and starts the icon cache for the whole process and the destructor undoes both, so two
// stages must not live at once.
struct Stage {
  windowing::WindowSystem system;
  HWND host = nullptr;
  LICE_MemBitmap bitmap{kWidth, kHeight};
  PopoverManager manager;

  Stage() {
    winapi::BindWinApi(&windowing::SwellLookup);
    ui::ThemeManager::Get().SetUserScalePercent(150, false);
    ui::ThemeManager::Get().InitDpi(nullptr);
    ui::IconCache::Get().Init(nullptr, nullptr);
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
      return DefWindowProc(window, message, wParam, lParam);
    };
    windowClass.lpszClassName = "Vlt3PopoverBenchHost";
    RegisterClass(&windowClass);
    host = CreateWindowEx(0, "Vlt3PopoverBenchHost", "host", WS_VISIBLE, 0, 0, kWidth, kHeight,
                          nullptr, nullptr, nullptr, nullptr);
    manager.Attach(host);
  }
  // The manager is detached while its window still exists, and the window functions are unbound
  // only after DestroyWindow has used them.
  ~Stage() {
    manager.Detach();
    DestroyWindow(host);
    ui::IconCache::Get().Shutdown();
    winapi::BindWinApi(nullptr);
  }
  void Paint() {
    ui::LiceDrawingBackend backend(&bitmap);
    manager.Paint(backend);
  }
};

// The filter text is set in the request, so the list opens with a filter in force. Of the labels
// Cue 1 to Cue 5000, 2,084 contain a 1.
PopoverOpenRequest CueListRequest(int rows) {
  PopoverPrimitiveListBuilder builder;
  builder.Add(PopoverSectionHeader{.id = "cues.title", .title = "Cues"});
  PopoverInsetList list{.id = "cues.list", .filterText = "1", .filterPlaceholder = "Filter"};
  list.rows.reserve(rows);
  for (int i = 0; i < rows; ++i) {
    list.rows.push_back(PopoverInsetListRow{.id = "cue." + std::to_string(i),
                                            .label = "Cue " + std::to_string(i + 1),
                                            .detail = i % 3 == 0 ? "Intro" : "Verse"});
  }
  builder.Add(std::move(list));
  builder.Add(PopoverActionFooter{
      .id = "cues.footer", .buttons = {{.id = "cancel", .label = "cancel", .leading = true}}});
  PopoverOpenRequest request;
  request.id = "cues";
  request.anchor = RECT{100, 100, 180, 124};
  request.primitives = std::move(builder.primitives);
  return request;
}

PopoverOpenRequest TokenRowRequest(int chips) {
  PopoverTokenChipRow row{.id = "tokens.row"};
  for (int i = 0; i < chips; ++i) {
    row.chips.push_back(PopoverChip{.id = "token." + std::to_string(i),
                                    .label = "Token" + std::to_string(i),
                                    .selectedByDefault = i == 3});
  }
  PopoverOpenRequest request;
  request.id = "tokens";
  request.anchor = RECT{100, 100, 180, 124};
  request.maxWidth = 520;
  request.primitives = {
      MakePopoverPrimitive(PopoverSectionHeader{.id = "tokens.title", .title = "Tokens"}),
      MakePopoverPrimitive(std::move(row))};
  return request;
}

void BM_PaintFilteredCueList(benchmark::State& state) {
  Stage stage;
  stage.manager.Open(CueListRequest(5000));
  // An untimed first paint, so the loop measures repaints of an open popover and not its first
  // showing.
  stage.Paint();
  for (auto _ : state) stage.Paint();
}
BENCHMARK(BM_PaintFilteredCueList)->Unit(benchmark::kMicrosecond);

void BM_PaintTokenRow(benchmark::State& state) {
  Stage stage;
  stage.manager.Open(TokenRowRequest(34));
  stage.Paint();
  for (auto _ : state) stage.Paint();
}
BENCHMARK(BM_PaintTokenRow)->Unit(benchmark::kMicrosecond);

void BM_HoverMoveAndRepaint(benchmark::State& state) {
  Stage stage;
  stage.manager.Open(TokenRowRequest(34));
  stage.Paint();
  const RECT panel = stage.manager.PanelRect();
  int step = 0;
  for (auto _ : state) {
    // The pointer moves 8 pixels right per step, from left + 20 to left + 332, and jumps back
    // after 40 steps, so no two successive moves hit the same point.
    const POINT point{panel.left + 20 + (step++ % 40) * 8, panel.top + 60};
    stage.manager.HandlePointerMove(point);
    stage.Paint();
  }
}
BENCHMARK(BM_HoverMoveAndRepaint)->Unit(benchmark::kMicrosecond);

void BM_MemsetBackBuffer(benchmark::State& state) {
  LICE_MemBitmap bitmap(kWidth, kHeight);
  int value = 0;
  for (auto _ : state) {
    // The length uses the row span, which may exceed the 1200 visible pixels, times height and
    // pixel size. The low byte of value changes each time, so every pass writes different content.
    std::memset(bitmap.getBits(), ++value & 0xFF,
                sizeof(*bitmap.getBits()) * bitmap.getRowSpan() * kHeight);
    // Tells the compiler that memory may be read here, so it cannot drop the memset as unused.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemsetBackBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vlt3
