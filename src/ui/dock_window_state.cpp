/*
 * Converts a window's placement and flags between memory and two stored forms, a line of
 * comma-separated text and a little-endian byte block, and fits a placement to a monitor's work
 * area. Parsing is all or nothing, so a caller never gets a half-read state. The text reader also
 * checks the extents, while the block reader checks only the length and can return any rectangle.
 * The functions share no state.
 */
#include "ui/dock_window_state.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vlt3::ui {
namespace {

// The whole field must be one number: from_chars takes no leading space or plus sign, and the ptr
// test refuses trailing characters, so "+5" and "12 " both fail. Out-of-range numbers fail too,
// and value is then left untouched.
bool TryReadInt(std::string_view field, int* value) {
  if (field.empty()) return false;
  const char* begin = field.data();
  const char* end = begin + field.size();
  std::int32_t parsed = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, parsed);
  if (ec != std::errc() || ptr != end) return false;
  *value = parsed;
  return true;
}

std::int32_t ReadLe32(const unsigned char* bytes) {
  // Each byte is widened to unsigned before shifting, so a high top byte never shifts into a sign
  // bit. FF FF FF FF reads as -1.
  const std::uint32_t value =
      static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
      (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
  return static_cast<std::int32_t>(value);
}

void WriteLe32(std::int32_t value, unsigned char* bytes) {
  const std::uint32_t bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xFFu);
}

}  // namespace

bool IsAcceptableDockPlacement(const RECT& placement) {
  // Stored edges can be far apart, such as -2000000000 and 2000000000, whose difference overflows
  // 32 bits. An inverted rectangle gives a negative extent and fails the minimum.
  const long long width = static_cast<long long>(placement.right) - placement.left;
  const long long height = static_cast<long long>(placement.bottom) - placement.top;
  return width >= kDockMinStoredWidth && width <= kDockMaxStoredExtent &&
         height >= kDockMinStoredHeight && height <= kDockMaxStoredExtent;
}

std::optional<DockStoredState> ParseDockWindowState(std::string_view text) {
  int values[5] = {};
  size_t start = 0;
  for (int i = 0; i < 5; ++i) {
    const size_t comma = text.find(',', start);
    const bool last = i == 4;
    // The first four fields need a comma after them and the fifth must have none, so four fields
    // and six fields are both refused.
    if (last != (comma == std::string_view::npos)) return std::nullopt;
    const size_t end = last ? text.size() : comma;
    if (!TryReadInt(text.substr(start, end - start), &values[i])) return std::nullopt;
    start = end + 1;
  }
  if (values[4] != 0 && values[4] != 1) return std::nullopt;
  DockStoredState state;
  state.placement = RECT{values[0], values[1], values[2], values[3]};
  state.docked = values[4] == 1;
  if (!IsAcceptableDockPlacement(state.placement)) return std::nullopt;
  return state;
}

// RECT{10, 20, 410, 320}, docked, becomes "10,20,410,320,1". The text parses back only if the
// placement passes IsAcceptableDockPlacement.
std::string FormatDockWindowState(const DockStoredState& state) {
  const RECT& r = state.placement;
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom) + "," + (state.docked ? "1" : "0");
}

std::optional<DockScreensetBlock> ReadDockScreensetBlock(const void* data, std::size_t size) {
  if (data == nullptr || size < static_cast<std::size_t>(kDockScreensetBlockSize)) {
    return std::nullopt;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  DockScreensetBlock block;
  block.placement =
      RECT{ReadLe32(bytes), ReadLe32(bytes + 4), ReadLe32(bytes + 8), ReadLe32(bytes + 12)};
  block.flags = ReadLe32(bytes + 16);
  block.extra = ReadLe32(bytes + 20);
  return block;
}

void WriteDockScreensetBlock(const DockScreensetBlock& block, unsigned char out[24]) {
  WriteLe32(block.placement.left, out);
  WriteLe32(block.placement.top, out + 4);
  WriteLe32(block.placement.right, out + 8);
  WriteLe32(block.placement.bottom, out + 12);
  WriteLe32(block.flags, out + 16);
  WriteLe32(block.extra, out + 20);
}

bool FitDockPlacementIntoWorkArea(const RECT& workArea, double scale, RECT* placement) {
  const long long areaWidth = static_cast<long long>(workArea.right) - workArea.left;
  const long long areaHeight = static_cast<long long>(workArea.bottom) - workArea.top;
  if (placement == nullptr || areaWidth < 400 || areaHeight < 300) return false;
  // The negated comparison also catches NaN, so a bad scale or one below 1 counts as 1.
  if (!(scale >= 1.0) || !std::isfinite(scale)) scale = 1.0;
  const long long wantedWidth = std::llround(
      static_cast<double>(static_cast<long long>(placement->right) - placement->left) * scale);
  const long long wantedHeight = std::llround(
      static_cast<double>(static_cast<long long>(placement->bottom) - placement->top) * scale);
  // In a 1920 by 1040 area, 800 by 700 at scale 1.5 wants 1200 by 1050; the height is capped at
  // 936, and the result starts at 360, 52. The lower bound turns an inverted size into an empty
  // one.
  const long long width = std::clamp<long long>(wantedWidth, 0, areaWidth * 9 / 10);
  const long long height = std::clamp<long long>(wantedHeight, 0, areaHeight * 9 / 10);
  const long long left = workArea.left + (areaWidth - width) / 2;
  const long long top = workArea.top + (areaHeight - height) / 2;
  *placement = RECT{static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + width),
                    static_cast<int>(top + height)};
  return true;
}

}  // namespace vlt3::ui
