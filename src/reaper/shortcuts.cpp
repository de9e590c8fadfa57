/*
 * Reads the shortcuts REAPER has bound to an action in section 0, either to show them as text or
 * to look for a given letter with given modifiers. Outside Windows both uses rely on
 * ParseShortcutDescription, which splits REAPER's description into modifiers and key; on Windows
 * the description is shown unchanged. Nothing is cached, so each call asks REAPER again.
 */
#include "reaper/shortcuts.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>

#include "reaper/reaper_functions.h"

namespace vlt3::reaper {
namespace {

using detail::g_reaper;

constexpr int kShortcutTextSize = 1024;

#ifndef _WIN32
constexpr int kLetterShortcutTextSize = 256;

// The key is whatever follows the last plus, and each piece before it must be a known modifier, or
// there is no result. "Control+Shift+A" gives control, shift and key "A"; "Home" is a key alone;
// "Ctrl+A" gives nothing, since only the spelling "Control" is known.
std::optional<ParsedShortcut> ParseShortcutDescription(std::string_view description) {
  ParsedShortcut parsed;
  size_t last = description.rfind('+');
  if (last == std::string_view::npos) {
    parsed.key = std::string(description);
    return parsed;
  }
  std::string_view modifiers;
  if (last + 1 == description.size()) {
    // A trailing plus is the plus key only after another plus: "Cmd++" gives key "+" with
    // modifiers "Cmd", while "Cmd+" and a lone "+" are rejected.
    if (description.size() < 2 || description[description.size() - 2] != '+') return {};
    parsed.key = "+";
    modifiers = description.substr(0, description.size() - 2);
  } else {
    parsed.key = std::string(description.substr(last + 1));
    modifiers = description.substr(0, last);
  }
  size_t start = 0;
  while (true) {
    size_t plus = modifiers.find('+', start);
    std::string_view piece =
        modifiers.substr(start, plus == std::string_view::npos ? plus : plus - start);
    if (piece == "Control") {
      parsed.control = true;
    } else if (piece == "Opt" || piece == "Option") {
      parsed.option = true;
    } else if (piece == "Shift") {
      parsed.shift = true;
    } else if (piece == "Cmd") {
      parsed.command = true;
    } else {
      // Empty pieces end here too, as in "Control++A".
      return {};
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  return parsed;
}
#endif

std::string PresentShortcut(const std::string& description) {
#ifdef _WIN32
  return description;
#else
  return MacShortcutNotation(description);
#endif
}

}  // namespace

std::string GetActionShortcutText(const char* commandName) {
  if (!commandName || !g_reaper.SectionFromUniqueID || !g_reaper.NamedCommandLookup ||
      !g_reaper.CountActionShortcuts || !g_reaper.GetActionShortcutDesc) {
    return {};
  }
  KbdSectionInfo* section = g_reaper.SectionFromUniqueID(0);
  int command = g_reaper.NamedCommandLookup(commandName);
  // NamedCommandLookup gives 0 for a name it does not know.
  if (!section || command == 0) return {};
  std::string text;
  int count = g_reaper.CountActionShortcuts(section, command);
  for (int index = 0; index < count; ++index) {
    char buffer[kShortcutTextSize] = {};
    // Unreadable and empty descriptions are skipped before the separator is added, so no stray " /
    // " appears.
    if (!g_reaper.GetActionShortcutDesc(section, command, index, buffer, sizeof(buffer))) continue;
    std::string description(buffer, strnlen(buffer, sizeof(buffer)));
    if (description.empty()) continue;
    if (!text.empty()) text += " / ";
    text += PresentShortcut(description);
  }
  return text;
}

#ifndef _WIN32
std::string MacShortcutNotation(const std::string& description) {
  std::optional<ParsedShortcut> parsed = ParseShortcutDescription(description);
  // A description without modifiers is its own key and comes back unchanged, as does one that
  // cannot be parsed.
  if (!parsed || parsed->key == description) return description;
  std::string text;
  // The signs follow this fixed order whatever the order in the description: "Cmd+Shift+S" puts
  // the shift sign before the command sign.
  if (parsed->control) text += "\u2303";
  if (parsed->option) text += "\u2325";
  if (parsed->shift) text += "\u21E7";
  if (parsed->command) text += "\u2318";
  return text + parsed->key;
}

// The letter must be passed in upper case, because only REAPER's key is converted before the
// comparison.
bool CommandHasLetterShortcut(int commandId, char upperLetter, bool control, bool option,
                              bool shift, bool command) {
  if (commandId == 0 || !g_reaper.SectionFromUniqueID || !g_reaper.CountActionShortcuts ||
      !g_reaper.GetActionShortcutDesc) {
    return false;
  }
  KbdSectionInfo* section = g_reaper.SectionFromUniqueID(0);
  if (!section) return false;
  int count = g_reaper.CountActionShortcuts(section, commandId);
  for (int index = 0; index < count; ++index) {
    char buffer[kLetterShortcutTextSize] = {};
    if (!g_reaper.GetActionShortcutDesc(section, commandId, index, buffer, sizeof(buffer))) {
      continue;
    }
    std::optional<ParsedShortcut> parsed =
        ParseShortcutDescription(std::string_view(buffer, strnlen(buffer, sizeof(buffer))));
    // Drops named keys such as "F5", whose text is longer than one byte.
    if (!parsed || parsed->key.size() != 1) continue;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    char key = static_cast<char>(std::toupper(static_cast<unsigned char>(parsed->key[0])));
    // All four modifiers must agree exactly, so "Control+Shift+A" does not answer a query for
    // Control and A alone.
    if (key == upperLetter && parsed->control == control && parsed->option == option &&
        parsed->shift == shift && parsed->command == command) {
      return true;
    }
  }
  return false;
}
#endif

}  // namespace vlt3::reaper
