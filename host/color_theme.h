// REAPER's colour theme as the host serves it: the theme block that GetColorThemeStruct
// returns and the name GetLastColorThemeFile gives, set by tests and by the shell's
// "color-theme" command.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "command_shell.h"

namespace vlt3::host {

// Byte offsets of the theme block's colours that the extension reads.
inline constexpr std::size_t kColorThemeBlockSize = 1224;

struct HostColorTheme {
  std::vector<std::uint8_t> block;  // empty: GetColorThemeStruct answers null
  std::string fileName;             // what GetLastColorThemeFile answers
};

// The theme the served functions answer from (one per process, as REAPER's).
HostColorTheme& CurrentColorTheme();
// The named presets: "dark" (REAPER's default look, the start state), "light", "classic"
// (REAPER's "<classic>" theme) and "none" (no theme block).
bool TrySetColorThemePreset(const std::string& name);
// Sets a 32-bit colour word (0x00RRGGBB) at a byte offset of the block, growing it as needed.
void SetColorThemeEntry(std::size_t offset, std::uint32_t color);

// REAPER's native colour order, as ColorToNative and ColorFromNative serve it: red in bits 16-23
// as SWELL has it (the start state), or Windows' RGB with red in bits 0-7.
void SetWindowsColorOrder(bool windows);
int HostColorToNative(int r, int g, int b);
void HostColorFromNative(int color, int* r, int* g, int* b);

// The served functions, by REAPER's names.
const std::map<std::string, void*, std::less<>>& ColorThemeFunctionTable();

const std::vector<CommandHelp>& ColorThemeCommands();
bool IsColorThemeCommand(const std::string& command);
bool RunColorThemeCommand(const std::vector<std::string>& args, std::ostream& out,
                          std::string* error);

}  // namespace vlt3::host
