/*
 * Types into a real EDIT control whose window procedure is replaced by a hook that offers typed
 * characters to an input formatter first. MakeEditor picks the formatter, installs the hook and
 * sets the focus; the tests then send keys and read back text and selection. The chosen formatter
 * and the control's own procedure are globals, so only one editor can be in use at a time.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/input_formatters.h"
#include "ui_windowing_fixture.h"

namespace vlt3::ui {
namespace {

// The editor's character handling as the in-cell editor host installs it: the hook sees every
// typed character first; what it leaves goes to the EDIT control itself.
enum class Hook { kTimecode, kDuration };
// Global because a window procedure has a fixed signature and cannot be handed the choice.
Hook g_hook = Hook::kTimecode;
WNDPROC g_editProc = nullptr;

LRESULT HookedEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAR) {
    const auto ch = static_cast<unsigned int>(wParam);
    const bool consumed = g_hook == Hook::kTimecode
                              ? TimecodeInputFormatter::HandleEditChar(window, ch, 25.0)
                              : DurationInputFormatter::HandleEditChar(window, ch);
    // Returning here keeps the character from the EDIT control, which would otherwise insert it a
    // second time.
    if (consumed) return 0;
  }
  return CallWindowProc(g_editProc, window, message, wParam, lParam);
}

class InputFormatterHooksTest : public test::UiWindowingTest {
 protected:
  HWND MakeEditor(Hook hook) {
    g_hook = hook;
    HWND parent = MakePaintedWindow(300, 40, nullptr);
    HWND edit =
        CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 200, 24, parent,
                       reinterpret_cast<HMENU>(static_cast<intptr_t>(7)), nullptr, nullptr);
    g_editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HookedEditProc)));
    // Type and Key name no window, so the editor needs the focus to receive them.
    SetFocus(edit);
    return edit;
  }
};

TEST_F(InputFormatterHooksTest, TimecodeKeypadInARealEditor) {
  HWND edit = MakeEditor(Hook::kTimecode);
  ASSERT_TRUE(system_.Type("123456789").ok);
  // Digits enter from the right and only the last eight stay, so the 1 drops out. The 67 is kept
  // as typed, without a carry.
  EXPECT_EQ(system_.Text(edit), "23:45:67.89");
  int start = -1, end = -1;
  ASSERT_TRUE(system_.TryGetEditSelection(edit, &start, &end));
  EXPECT_EQ(start, 11);
  EXPECT_EQ(end, 11);
  ASSERT_TRUE(system_.Key(VK_BACK).ok);
  // Removing the 9 leaves seven digits, padded with a zero in front; the lost 1 does not return.
  EXPECT_EQ(system_.Text(edit), "02:34:56.78");
  system_.Type(":.");
  EXPECT_EQ(system_.Text(edit), "02:34:56.78");
  SendMessage(edit, EM_SETSEL, 0, -1);
  system_.Type("5");
  EXPECT_EQ(system_.Text(edit), "00:00:00.05");
  SendMessage(edit, EM_SETSEL, 0, -1);
  system_.Key(VK_BACK);
  EXPECT_EQ(system_.Text(edit), "");
  // A free-form text (a unit letter or a blank) types as usual.
  SetWindowText(edit, "1 s");
  SendMessage(edit, EM_SETSEL, 3, 3);
  system_.Type(":2.5");
  system_.Key(VK_BACK);
  EXPECT_EQ(system_.Text(edit), "1 s:2.");
  EXPECT_FALSE(TimecodeInputFormatter::HandleEditChar(nullptr, '5', 25.0));
}

TEST_F(InputFormatterHooksTest, DurationEditorLowersUnitLetters) {
  HWND edit = MakeEditor(Hook::kDuration);
  system_.Type("1M30S/2F");
  EXPECT_EQ(system_.Text(edit), "1m30s/2f");
  // Committing goes further than typing: it separates the units with a blank and turns 2f into 2s.
  EXPECT_EQ(DurationInputFormatter::NormalizeCommitText(system_.Text(edit)), "1m 30s/2s");
  EXPECT_FALSE(DurationInputFormatter::HandleEditChar(nullptr, 'M'));
}

}  // namespace
}  // namespace vlt3::ui
