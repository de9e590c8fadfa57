// A dock window's stored state text (REAPER's ext-state ini) and its screenset block (REAPER's
// screenset file): any bytes, any size. The first byte picks which one is read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/dock_window_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vlt3::ui;
  if (size == 0) return 0;
  const std::vector<std::uint8_t> rest(data + 1, data + size);
  if ((data[0] & 1) == 0) {
    const std::string text(rest.begin(), rest.end());
    const auto state = ParseDockWindowState(text);
    if (!state) return 0;
    if (!IsAcceptableDockPlacement(state->placement)) std::abort();
    // What is accepted writes back to the same state.
    const auto again = ParseDockWindowState(FormatDockWindowState(*state));
    if (!again || again->placement.left != state->placement.left ||
        again->placement.bottom != state->placement.bottom || again->docked != state->docked) {
      std::abort();
    }
    return 0;
  }
  const auto block = ReadDockScreensetBlock(rest.empty() ? nullptr : rest.data(), rest.size());
  if (!block) {
    if (rest.size() >= static_cast<std::size_t>(kDockScreensetBlockSize)) std::abort();
    return 0;
  }
  unsigned char written[kDockScreensetBlockSize];
  WriteDockScreensetBlock(*block, written);
  for (int i = 0; i < kDockScreensetBlockSize; ++i) {
    if (written[i] != rest[static_cast<std::size_t>(i)]) std::abort();
  }
  RECT placement = block->placement;
  if (IsAcceptableDockPlacement(placement)) {
    FitDockPlacementIntoWorkArea(RECT{0, 25, 1920, 1080}, 1.0, &placement);
  }
  return 0;
}
