/*
 * Holds one theme for the whole process and answers the extension's colour functions from it. The
 * theme is built as the "dark" preset on first use. The shell command replaces it as a whole and
 * SetColorThemeEntry patches single colours, and the functions handed out through the name table
 * read it at each call, so a change shows at the next one. The order of red and blue in native
 * colours is a separate switch that presets leave alone.
 */
#include "color_theme.h"

#include <cstring>
#include <ostream>

namespace vlt3::host {
namespace {

// Builds the theme from scratch, so switching presets drops colours set one by one. An unknown
// name would end in the last branch with the dark colours, which is why TrySetColorThemePreset
// checks names first.
HostColorTheme MakePreset(const std::string& name) {
  HostColorTheme theme;
  if (name == "none") {
    theme.fileName = "Default_7.0.ReaperThemeZip";
    return theme;
  }
  theme.block.assign(kColorThemeBlockSize, 0);
  const auto set = [&theme](std::size_t offset, std::uint32_t color) {
    // Writes in the machine's byte order without a bounds check. The highest offset used here,
    // 1192, ends at 1196, within the 1224 bytes.
    std::memcpy(theme.block.data() + offset, &color, 4);
  };
  if (name == "light") {
    theme.fileName = "Light.ReaperThemeZip";
    set(1104, 0xDCDCDC);  // window background
    set(432, 0xF5F5F5);   // list background
    set(1192, 0x202020);  // text
    set(1112, 0x3070C0);  // selection
    set(940, 0x30A050);   // highlight
  } else {
    // "classic" and "dark" share their colours and differ in the file name alone.
    theme.fileName = name == "classic" ? "<classic>" : "Default_7.0.ReaperThemeZip";
    set(1104, 0x333333);
    set(432, 0x2A2A2A);
    set(1192, 0xD0D0D0);
    set(1112, 0x4A78B0);
    set(940, 0x3AA060);
  }
  return theme;
}

void* GetColorThemeStruct(int* size) {
  HostColorTheme& theme = CurrentColorTheme();
  if (size != nullptr) *size = static_cast<int>(theme.block.size());
  // The pointer leads into the live block, so a preset change or a growing entry can leave it
  // dangling.
  return theme.block.empty() ? nullptr : theme.block.data();
}

const char* GetLastColorThemeFile() { return CurrentColorTheme().fileName.c_str(); }

bool& WindowsColorOrder() {
  static bool windows = false;
  return windows;
}

int ColorToNative(int r, int g, int b) { return HostColorToNative(r, g, b); }
void ColorFromNative(int color, int* r, int* g, int* b) { HostColorFromNative(color, r, g, b); }

}  // namespace

HostColorTheme& CurrentColorTheme() {
  static HostColorTheme theme = MakePreset("dark");
  return theme;
}

bool TrySetColorThemePreset(const std::string& name) {
  if (name != "dark" && name != "light" && name != "classic" && name != "none") return false;
  CurrentColorTheme() = MakePreset(name);
  return true;
}

void SetColorThemeEntry(std::size_t offset, std::uint32_t color) {
  std::vector<std::uint8_t>& block = CurrentColorTheme().block;
  // After "none", an entry at 1104 makes a block of 1108 bytes, and GetColorThemeStruct stops
  // answering null.
  if (block.size() < offset + 4) block.resize(offset + 4, 0);
  std::memcpy(block.data() + offset, &color, 4);
}

void SetWindowsColorOrder(bool windows) { WindowsColorOrder() = windows; }

// Parts wrap instead of clamping: 256 becomes 0. For 0x12, 0x34, 0x56 the result is 0x123456, or
// 0x563412 in Windows order.
int HostColorToNative(int r, int g, int b) {
  r &= 0xFF;
  g &= 0xFF;
  b &= 0xFF;
  return WindowsColorOrder() ? r | (g << 8) | (b << 16) : (r << 16) | (g << 8) | b;
}

void HostColorFromNative(int color, int* r, int* g, int* b) {
  const int low = (color >> 0) & 0xFF;
  const int high = (color >> 16) & 0xFF;
  if (r) *r = WindowsColorOrder() ? low : high;
  if (g) *g = (color >> 8) & 0xFF;
  if (b) *b = WindowsColorOrder() ? high : low;
}

const std::map<std::string, void*, std::less<>>& ColorThemeFunctionTable() {
  // The pointers have lost their types, so a caller must cast each back to its exact signature.
  static const std::map<std::string, void*, std::less<>> kTable = {
      {"GetColorThemeStruct", reinterpret_cast<void*>(&GetColorThemeStruct)},
      {"GetLastColorThemeFile", reinterpret_cast<void*>(&GetLastColorThemeFile)},
      {"ColorToNative", reinterpret_cast<void*>(&ColorToNative)},
      {"ColorFromNative", reinterpret_cast<void*>(&ColorFromNative)},
  };
  return kTable;
}

const std::vector<CommandHelp>& ColorThemeCommands() {
  static const std::vector<CommandHelp> kCommands = {
      {"color-theme [dark|light|classic|none]",
       "print or choose REAPER's colour theme as the extension reads it"},
  };
  return kCommands;
}

bool IsColorThemeCommand(const std::string& command) { return command == "color-theme"; }

bool RunColorThemeCommand(const std::vector<std::string>& args, std::ostream& out,
                          std::string* error) {
  if (args.size() > 2) {
    *error = "color-theme takes at most one preset";
    return false;
  }
  if (args.size() == 2 && !TrySetColorThemePreset(args[1])) {
    *error = "unknown colour theme '" + args[1] + "' (dark, light, classic or none)";
    return false;
  }
  const HostColorTheme& theme = CurrentColorTheme();
  out << "color-theme " << theme.fileName << " (" << theme.block.size() << " bytes)\n";
  return true;
}

}  // namespace vlt3::host
