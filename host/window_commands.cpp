/*
 * Turns one line of shell words into calls on the host's WindowSystem and writes the outcome as
 * text. RunWindowCommand picks a branch by args[0]; click, wheel and drag first resolve their
 * point through ReadPoint, which always hands back screen coordinates, and the words left over go
 * to ReadModifiers or ParseInt. After the call the branch prints the window that took the input. A
 * failure returns false with the reason in error, so the caller has one place to report from. The
 * usage table also decides which names count as window commands.
 */
#include "window_commands.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <ostream>

#include "windowing/window_system.h"

namespace vlt3::host {
namespace {

using windowing::Modifiers;
using windowing::MouseButton;
using windowing::WindowSystem;

// Exactly six hex digits, red first.
bool ParseHexColor(const std::string& text, std::uint32_t* value) {
  // The length is checked first because from_chars would also take a shorter number: "FFF" would
  // read as 0x000FFF. "FF8000" gives 0xFF8000, with red in the top byte.
  if (text.size() != 6) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value, 16);
  // Parsing stops at the first character that is not a hex digit, so the end must be the end of
  // the text.
  return ec == std::errc() && end == text.data() + text.size();
}

// Takes the whole text or fails: "12px" stops at the p, "+5" has a sign from_chars does not
// accept, and an empty or overflowing number returns an error. "12px" has already stored 12 by
// then, so value must not be used after false.
bool ParseInt(const std::string& text, int* value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

// Tells by its form whether a word names a window, so that "-5" or "40" is left to be read as a
// coordinate. Only the first character after w or # is checked, and whether the window exists is
// for FindWindow to say.
bool IsWindowReference(const std::string& text) {
  return text == "main" || text == "arrange" || text == "docker" || text == "focus" ||
         (text.size() > 1 && (text[0] == 'w' || text[0] == '#') &&
          std::isdigit(static_cast<unsigned char>(text[1])));
}

std::string Describe(const WindowSystem& windows, HWND window);

// Reads "[WINDOW] X Y" from args at index; the point comes back on the screen.
bool ReadPoint(const WindowSystem& windows, const std::vector<std::string>& args, size_t* index,
               POINT* point, std::string* error) {
  // Stays null when no window is named; the coordinates then count as screen coordinates already.
  HWND window = nullptr;
  if (*index < args.size() && IsWindowReference(args[*index])) {
    window = windows.FindWindow(args[*index]);
    if (!window) {
      *error = args[0] + ": no window '" + args[*index] + "' (see 'windows')";
      return false;
    }
    // Input is sent to a screen point and not to this window, so a hidden window is refused here.
    if (!windows.IsVisibleOnScreen(window)) {
      *error = args[0] + ": window " + Describe(windows, window) +
               " is hidden; the input would reach the window beneath it";
      return false;
    }
    ++*index;
  }
  // Both words must exist before either is read; the test adds to the index because size() is
  // unsigned and subtracting from it could wrap.
  if (*index + 1 >= args.size() || !ParseInt(args[*index], &point->x) ||
      !ParseInt(args[*index + 1], &point->y)) {
    *error = args[0] + ": expected whole-number coordinates X Y (see 'help')";
    return false;
  }
  *index += 2;
  // The numbers were relative to the window's client area, so they are moved to the screen only
  // once both have been read.
  if (window) windows.ClientToScreen(window, point);
  return true;
}

// Reads every word from index to the end, in any order, so it must come last in a command. A null
// button or doubleClick switches that word off: drag passes null for both, and "right" then ends
// as an unknown word.
bool ReadModifiers(const std::vector<std::string>& args, size_t index, Modifiers* modifiers,
                   MouseButton* button, bool* doubleClick, std::string* error) {
  for (; index < args.size(); ++index) {
    const std::string& word = args[index];
    if (word == "shift") {
      modifiers->shift = true;
    } else if (word == "ctrl") {
      modifiers->control = true;
    } else if (word == "alt") {
      modifiers->alt = true;
    } else if (button && word == "right") {
      *button = MouseButton::kRight;
    } else if (doubleClick && word == "double") {
      *doubleClick = true;
    } else {
      *error = args[0] + ": unknown word '" + word + "' (see 'help')";
      return false;
    }
  }
  return true;
}

// Gives for example "w12 CLASS #1000"; a control id of 0 is left out.
std::string Describe(const WindowSystem& windows, HWND window) {
  std::string text = "w" + std::to_string(windows.Serial(window)) + " " + windows.ClassName(window);
  if (int id = windows.GetDlgCtrlID(window)) text += " #" + std::to_string(id);
  return text;
}

}  // namespace

// The first word of each usage is the name IsWindowCommand matches, so a new command needs an
// entry here as well as a branch in RunWindowCommand.
const std::vector<CommandHelp>& WindowCommands() {
  static const std::vector<CommandHelp> kCommands = {
      {"windows", "list the windows: serial, class, id, text, screen rect, visibility, focus"},
      {"click [WINDOW] X Y [right|double] [shift|ctrl|alt]...",
       "click at a screen point, or at a point of WINDOW (w12, #1000, main, arrange, docker)"},
      {"drag [WINDOW] X1 Y1 X2 Y2 [shift|ctrl|alt]...", "drag with the left button"},
      {"wheel [WINDOW] X Y DELTA", "turn the mouse wheel (120 a notch, up is positive)"},
      {"key NAME [shift|ctrl|alt]...", "press a key (Enter, Escape, Tab, Left, F5, A, 7...)"},
      {"type TEXT", "type text into the focused window"},
      {"menu-answer ID", "queue the answer of the next popup menu (0 dismisses it)"},
      {"menus", "list the popup menus shown so far with what they answered"},
      {"color-answer RRGGBB|cancel", "queue the answer of the next colour chooser (hex red first)"},
      {"screenshot WINDOW PATH.png", "write a window's pixels, children composed, as PNG"},
      {"screenset save|load SLOT", "save or load a screenset of the registered windows"},
  };
  return kCommands;
}

bool IsWindowCommand(const std::string& command) {
  for (const CommandHelp& help : WindowCommands()) {
    std::string usage = help.usage;
    // "click [WINDOW] X Y" is cut at the first blank to "click". A usage without a blank, such as
    // "windows", stays whole because find gives npos.
    if (usage.substr(0, usage.find(' ')) == command) return true;
  }
  return false;
}

// args must hold at least the command name, which is read without a check, and error must not be
// null.
bool RunWindowCommand(Host& host, const std::vector<std::string>& args, std::ostream& out,
                      std::string* error) {
  WindowSystem& windows = host.Windows();
  const std::string& command = args[0];
  if (command == "windows") {
    out << windows.DescribeTree();
    return true;
  }
  if (command == "click" || command == "wheel") {
    // Starts behind the command name and is moved on by ReadPoint. For "click arrange 10 20 right"
    // it goes from 1 to 2 to 4, where "right" stands.
    size_t index = 1;
    POINT point{};
    if (!ReadPoint(windows, args, &index, &point, error)) return false;
    windowing::InputResult result;
    if (command == "wheel") {
      int delta = 0;
      // Exactly one word may be left after the point, so both a missing delta and extra words
      // fail.
      if (index + 1 != args.size() || !ParseInt(args[index], &delta)) {
        *error = "wheel: expected the delta as a whole number after the point";
        return false;
      }
      result = windows.Wheel(point, delta);
    } else {
      Modifiers modifiers;
      MouseButton button = MouseButton::kLeft;
      bool doubleClick = false;
      if (!ReadModifiers(args, index, &modifiers, &button, &doubleClick, error)) return false;
      result = windows.Click(point, button, doubleClick, modifiers);
    }
    // The message carries the resolved screen point, which differs from the typed numbers when a
    // window was named.
    if (!result.ok) {
      *error = command + ": " + result.error + " (" + std::to_string(point.x) + "," +
               std::to_string(point.y) + ")";
      return false;
    }
    out << command << " at " << point.x << "," << point.y << " on "
        << Describe(windows, result.target) << "\n";
    return true;
  }
  if (command == "drag") {
    size_t index = 1;
    POINT from{}, to{};
    if (!ReadPoint(windows, args, &index, &from, error)) return false;
    // The end point is in the same coordinates as the start.
    std::vector<std::string> rest = {args[0]};
    // The start used up two words, or three with a window, so index is 3 or 4 here. "drag arrange
    // 1 2 30 40" gives 4 and rest becomes "drag arrange 30 40"; "drag 1 2 30 40" gives 3 and "drag
    // 30 40".
    if (index == 4) rest.push_back(args[1]);
    rest.insert(rest.end(), args.begin() + static_cast<long>(index), args.end());
    size_t restIndex = 1;
    if (!ReadPoint(windows, rest, &restIndex, &to, error)) return false;
    // The end point was read from rest, so index has to step over its two numbers in args to reach
    // the modifiers.
    index += 2;
    Modifiers modifiers;
    if (!ReadModifiers(args, index, &modifiers, nullptr, nullptr, error)) return false;
    windowing::InputResult result = windows.Drag(from, to, modifiers);
    if (!result.ok) {
      *error = "drag: " + result.error;
      return false;
    }
    out << "drag " << from.x << "," << from.y << " to " << to.x << "," << to.y << " on "
        << Describe(windows, result.target) << "\n";
    return true;
  }
  if (command == "key") {
    if (args.size() < 2) {
      *error = "key: the key name is missing (see 'help')";
      return false;
    }
    int key = WindowSystem::VirtualKeyFromName(args[1]);
    if (!key) {
      *error = "key: unknown key '" + args[1] + "'";
      return false;
    }
    Modifiers modifiers;
    if (!ReadModifiers(args, 2, &modifiers, nullptr, nullptr, error)) return false;
    windowing::InputResult result = windows.Key(key, modifiers);
    out << "key " << args[1] << " to " << Describe(windows, result.target) << "\n";
    return true;
  }
  if (command == "type") {
    if (args.size() != 2) {
      *error = "type: expected one text (quote it when it has blanks)";
      return false;
    }
    windowing::InputResult result = windows.Type(args[1]);
    if (!result.ok) {
      *error = "type: " + result.error;
      return false;
    }
    out << "typed into " << Describe(windows, result.target) << "\n";
    return true;
  }
  if (command == "menu-answer") {
    int id = 0;
    if (args.size() != 2 || !ParseInt(args[1], &id)) {
      *error = "menu-answer: expected one whole-number item id";
      return false;
    }
    windows.QueueMenuAnswer(id);
    out << "next popup menu answers " << id << "\n";
    return true;
  }
  if (command == "color-answer") {
    std::uint32_t color = 0;
    const bool cancel = args.size() == 2 && args[1] == "cancel";
    // "cancel" also has six letters but is not valid hex, so the word and a colour cannot be
    // confused.
    if (!cancel && (args.size() != 2 || !ParseHexColor(args[1], &color))) {
      *error = "color-answer: expected six hex digits RRGGBB or cancel";
      return false;
    }
    if (cancel) {
      // An empty optional stands for cancelling, since 0 is a real answer: black.
      windows.QueueColorAnswer(std::nullopt);
      out << "next colour chooser is cancelled\n";
    } else {
      windows.QueueColorAnswer(color);
      out << "next colour chooser answers " << args[1] << "\n";
    }
    return true;
  }
  if (command == "menus") {
    int number = 0;
    for (const windowing::ShownMenu& menu : windows.ShownMenus()) {
      out << "menu " << number++ << " at " << menu.at.x << "," << menu.at.y << " answered "
          << menu.answer << "\n";
      for (const windowing::MenuItem& item : menu.items) {
        // A separator has no id or text worth listing, so it prints as a rule.
        if (item.IsSeparator()) {
          out << "  ----\n";
          continue;
        }
        out << "  " << item.id << " " << item.text << (item.IsChecked() ? " [checked]" : "")
            << (item.IsGrayed() ? " [grayed]" : "") << "\n";
      }
    }
    return true;
  }
  if (command == "screenshot") {
    if (args.size() != 3) {
      *error = "screenshot: expected WINDOW PATH.png";
      return false;
    }
    HWND window = windows.FindWindow(args[1]);
    if (!window) {
      *error = "screenshot: no window '" + args[1] + "' (see 'windows')";
      return false;
    }
    std::string why;
    if (!windows.WriteScreenshot(window, args[2], &why)) {
      *error = "screenshot: " + why;
      return false;
    }
    out << "screenshot of " << Describe(windows, window) << " written to " << args[2] << "\n";
    return true;
  }
  if (command == "screenset") {
    int slot = 0;
    if (args.size() != 3 || (args[1] != "save" && args[1] != "load") || !ParseInt(args[2], &slot)) {
      *error = "screenset: expected save|load SLOT";
      return false;
    }
    if (args[1] == "save") {
      out << "screenset " << slot << " saved " << windows.SaveScreenset(slot) << " window(s)\n";
      return true;
    }
    int loaded = windows.LoadScreenset(slot);
    // Only a negative count means the slot is missing; 0 windows loaded is still a success.
    if (loaded < 0) {
      *error = "screenset: slot " + args[2] + " was never saved";
      return false;
    }
    out << "screenset " << slot << " loaded " << loaded << " window(s)\n";
    return true;
  }
  *error = "unknown window command '" + command + "'";
  return false;
}

}  // namespace vlt3::host
