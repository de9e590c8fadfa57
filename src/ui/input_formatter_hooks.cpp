// The character hooks of the in-cell editors, over the editor's window.
#include <algorithm>
#include <string>

#include "platform/winapi/winapi.h"
#include "ui/input_formatters.h"

namespace vlt3::ui {
namespace {

// GetWindowText writes a closing zero, so the buffer has one char more than the length; the resize
// then cuts it, and whatever was not copied, off again.
std::string ReadWindowText(HWND window) {
  const int length = GetWindowTextLength(window);
  if (length <= 0) return std::string();
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const int copied = GetWindowText(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(0, copied)));
  return text;
}

}  // namespace

bool DurationInputFormatter::HandleEditChar(HWND editor, unsigned int ch) {
  if (editor == nullptr) return false;
  const std::optional<char> replacement = DurationHookReplacement(ch);
  if (!replacement) return false;
  const char text[2] = {*replacement, '\0'};
  // TRUE lets the user undo the replacement like a typed letter; a selection is overwritten, and
  // with none the letter goes in at the caret.
  SendMessage(editor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
  return true;
}

bool TimecodeInputFormatter::HandleEditChar(HWND editor, unsigned int ch, double /*fps*/) {
  if (editor == nullptr) return false;
  const std::string text = ReadWindowText(editor);
  DWORD start = 0;
  DWORD end = 0;
  // Only Backspace and digits use the selection; for other characters the zeros go in unread.
  const bool editsText = ch == 8 || (ch >= '0' && ch <= '9');
  if (editsText) {
    SendMessage(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                reinterpret_cast<LPARAM>(&end));
  }
  const KeypadKeystroke result =
      ApplyTimecodeKeypad(text, static_cast<int>(start), static_cast<int>(end), ch);
  // An empty string still counts as a new text and clears the editor.
  if (result.newText) {
    SetWindowText(editor, result.newText->c_str());
    const auto caret = static_cast<WPARAM>(result.newText->size());
    SendMessage(editor, EM_SETSEL, caret, static_cast<LPARAM>(caret));
    InvalidateRect(editor, nullptr, FALSE);
  }
  return result.consumed;
}

}  // namespace vlt3::ui
