// Shortcut texts of REAPER actions. The macOS notation and the letter-shortcut test are plain
// logic and are built everywhere except Windows, whose descriptions are shown as REAPER gives
// them.
#pragma once

#include <string>

namespace vlt3::reaper {

// The command's shortcut descriptions joined by " / "; empty when it has none.
std::string GetActionShortcutText(const char* commandName);

#ifndef _WIN32
struct ParsedShortcut {
  std::string key;
  bool control = false;
  bool option = false;
  bool shift = false;
  bool command = false;
};

// "Cmd+Shift+K" -> "⇧⌘K"; a description that does not parse comes back unchanged.
std::string MacShortcutNotation(const std::string& description);
// True when one of the command's shortcuts is the letter with exactly these modifiers.
bool CommandHasLetterShortcut(int commandId, char upperLetter, bool control, bool option,
                              bool shift, bool command);
#endif

}  // namespace vlt3::reaper
