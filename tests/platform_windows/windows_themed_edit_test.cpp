// Themed edits on real EDIT controls under Wine: adornments, UTF-16 typing, the drawn caret after
// Shift+arrows, the midpoint click and the frames read back from the window's DC.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <string>

#include "platform/winapi/winapi.h"
#include "platform/windows/windows_themed_edit.h"
#include "platform_windows/edit_test_frame.h"
#include "ui/native_controls.h"
#include "ui/theme_manager.h"
#include "ui/themed_edit_rules.h"

namespace vlt3::ui {
namespace {

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// Each test gets a fresh frame with one subclassed EDIT child. The tests send messages straight to
// the control, then look at its properties, its computed layout or the pixels it painted.
class ThemedEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEditTestTheme(MakeColor(0, 0, 0));
    frame_ = CreateEditTestFrame(L"VLT3ThemedEditTestFrame", &FrameProc, 400, 200);
    ASSERT_NE(frame_, nullptr);
    // The control is 200 by 24 pixels, so (0, 0) and (199, 23) are opposite corners in the pixel
    // checks and (150, 12) lies well inside.
    edit_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 20, 20, 200,
                            24, frame_, reinterpret_cast<HMENU>(1060), nullptr, nullptr);
    ASSERT_NE(edit_, nullptr);
    SendMessageW(
        edit_, WM_SETFONT,
        reinterpret_cast<WPARAM>(ThemeManager::Get().GetNativeFont(BackendFontRole::kBody)), 0);
    InstallThemedEditSubclass(edit_, ControlContext::kTableCell);
    Pump();
  }
  void TearDown() override {
    // Destroying the frame destroys its child as well, so edit_ needs no call of its own, even in
    // the test that destroyed it early.
    if (frame_ != nullptr) DestroyWindow(frame_);
  }
  // At most 200 messages are taken, so a window that keeps posting to itself cannot hang the test.
  static void Pump() {
    MSG message;
    for (int i = 0; i < 200 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // Changes only this thread's key table, where the high bit 0x80 means held down. The tests send
  // WM_KEYDOWN directly, so no real Shift press would set it.
  static void SetShift(bool down) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
  }
  // The pointer moved and read back, steady over three looks: Wine takes a moment to see it, and
  // the display's notice of an earlier move may still arrive.
  static bool MoveCursor(int x, int y) {
    int steady = 0;
    for (int i = 0; i < 200 && steady < 3; ++i) {
      Pump();
      POINT at{};
      if (GetCursorPos(&at) && at.x == x && at.y == y) {
        ++steady;
      } else {
        // One wrong reading starts the count of three again and repeats the move. With 10 ms
        // between looks the wait ends after about two seconds, and the caller gets false.
        steady = 0;
        SetCursorPos(x, y);
      }
      Sleep(10);
    }
    return steady == 3;
  }
  COLORREF PixelAt(int x, int y) {
    // RDW_UPDATENOW paints before the call returns, so GetPixel reads the current state and not
    // what an earlier paint left.
    RedrawWindow(edit_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
    HDC dc = GetDC(edit_);
    const COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(edit_, dc);
    return color;
  }
  ThemedEditLayout Layout() {
    ThemedEditLayout layout;
    HDC dc = GetDC(edit_);
    // Text is measured with the font selected into the DC, so the control's own font goes in
    // first. The previous one is put back before the DC is released.
    HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(edit_, WM_GETFONT, 0, 0)));
    BuildThemedEditLayout(edit_, dc, 0, &layout);
    SelectObject(dc, previous);
    ReleaseDC(edit_, dc);
    return layout;
  }

  HWND frame_ = nullptr;
  HWND edit_ = nullptr;
};

TEST_F(ThemedEdit, VisualStylesAreLookedUpOnlyWhenLoaded) {
  // A process linking comctl32 has uxtheme loaded; a module that is not loaded is never loaded.
  EXPECT_NE(FindLoadedExport(L"uxtheme.dll", "SetWindowTheme"), nullptr);
  EXPECT_EQ(FindLoadedExport(L"vlt3-not-loaded.dll", "SetWindowTheme"), nullptr);
  EXPECT_EQ(GetModuleHandleW(L"vlt3-not-loaded.dll"), nullptr);
}

TEST_F(ThemedEdit, AdornmentsAreSetReplacedAndRemoved) {
  SetThemedEditPrefixText(edit_, "$");
  void* held = GetPropW(edit_, L"VLT3ThemedEditPrefixText");
  ASSERT_NE(held, nullptr);
  SetThemedEditPrefixText(edit_, "\xE2\x82\xAC");  // replaced in place: one string
  // The property still holds the same pointer, so replacing the text reused the existing string
  // object and left no second one to free.
  EXPECT_EQ(GetPropW(edit_, L"VLT3ThemedEditPrefixText"), held);
  SetThemedEditSuffixText(edit_, "ms");
  SetWindowTextW(edit_, L"12");
  const ThemedEditLayout layout = Layout();
  EXPECT_EQ(layout.prefix, L"\u20AC");
  EXPECT_EQ(layout.suffix, L"ms");
  EXPECT_GT(layout.prefixWidth, 0);
  EXPECT_GT(layout.suffixWidth, 0);
  // An empty string and a null pointer both count as removal: the property disappears and does not
  // stay behind with empty text.
  SetThemedEditPrefixText(edit_, "");
  SetThemedEditSuffixText(edit_, nullptr);
  EXPECT_EQ(GetPropW(edit_, L"VLT3ThemedEditPrefixText"), nullptr);
  EXPECT_EQ(GetPropW(edit_, L"VLT3ThemedEditSuffixText"), nullptr);
  // Set again and left for WM_NCDESTROY to free with the window.
  SetThemedEditSuffixText(edit_, "s");
  DestroyWindow(edit_);
  edit_ = nullptr;
}

TEST_F(ThemedEdit, TypedUtf16TextAndTheCaretAfterShiftArrows) {
  SetFocus(edit_);
  Pump();
  // wchar_t is 16 bits on Windows, so the emoji is a surrogate pair and the loop sends five
  // WM_CHAR messages for four characters.
  for (const wchar_t unit : std::wstring(L"\u00E9\u20AC\u4E2D\U0001F600")) {
    SendMessageW(edit_, WM_CHAR, unit, 1);
  }
  char text[64] = {};
  // The call without the W suffix returns UTF-8 here: 2 + 3 + 3 + 4 = 12 bytes for the four
  // characters.
  GetWindowText(edit_, text, sizeof(text));
  EXPECT_STREQ(text, "\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD\xF0\x9F\x98\x80");
  EXPECT_EQ(GetWindowTextLengthW(edit_), 5);  // the emoji is two units
  // Characters for the portable code, units for the EDIT.
  int start = -1;
  int end = -1;
  // Both values start at -1, so a message that wrote nothing would show. The caret stands after
  // five units, which this call reports as four characters.
  SendMessage(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 4);

  // The selection comes back as an ordered pair that does not tell which end moves. Shift+Left
  // from 3 selects 2 to 3 with the caret at 2; Shift+Right from 1 selects 1 to 2 with the caret at
  // 2 again, now the far end.
  SendMessageW(edit_, EM_SETSEL, 3, 3);
  SetShift(true);
  SendMessageW(edit_, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(ThemedEditCaretIndex(edit_), 2);  // the selection's start
  SendMessageW(edit_, EM_SETSEL, 1, 1);
  SendMessageW(edit_, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(ThemedEditCaretIndex(edit_), 2);  // its end
  // The key table outlives the test, so a Shift left down would reach later ones.
  SetShift(false);
}

TEST_F(ThemedEdit, ClicksTakeTheNearerBoundary) {
  SetWindowTextW(edit_, L"WWWW");
  SetFocus(edit_);
  const ThemedEditLayout layout = Layout();
  // Four characters have five boundaries: one before each and one after the last.
  ASSERT_EQ(layout.offsets.size(), 5u);
  const int left = layout.textX + layout.offsets[1];
  const int right = layout.textX + layout.offsets[2];
  // The middle of the second W. One pixel to its left must give boundary 1, one pixel to its right
  // boundary 2.
  const int middle = left + (right - left) / 2;
  const int y = 10;
  SendMessageW(edit_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(middle - 1, y));
  SendMessageW(edit_, WM_LBUTTONUP, 0, MAKELPARAM(middle - 1, y));
  EXPECT_EQ(ThemedEditCaretIndex(edit_), 1);
  SendMessageW(edit_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(middle + 1, y));
  SendMessageW(edit_, WM_LBUTTONUP, 0, MAKELPARAM(middle + 1, y));
  EXPECT_EQ(ThemedEditCaretIndex(edit_), 2);
}

TEST_F(ThemedEdit, ScrollingKeepsTheCaretInsideTheField) {
  SetWindowTextW(edit_, std::wstring(60, L'W').c_str());
  SetFocus(edit_);
  struct Case {
    int caret;
    const char* where;
  };
  for (const Case& c : {Case{0, "start"}, Case{30, "middle"}, Case{60, "end"}}) {
    SendMessageW(edit_, EM_SETSEL, c.caret, c.caret);
    const ThemedEditLayout layout = Layout();
    // The text has to be wider than the field, or nothing would scroll and the positions below
    // would mean nothing.
    ASSERT_GT(layout.offsets.back(), layout.textRect.right - layout.textRect.left);
    const int caretX = layout.textX + layout.offsets[static_cast<std::size_t>(c.caret)];
    if (c.caret == 0) {
      EXPECT_EQ(layout.textX, layout.textRect.left) << c.where;
    } else if (c.caret == 60) {
      EXPECT_EQ(caretX, layout.textRect.right) << c.where;  // the end of the text wins
    } else {
      // In the middle of the text the caret stops two pixels short of the right edge, which leaves
      // room to draw it.
      EXPECT_EQ(caretX, layout.textRect.right - 2) << c.where;
    }
  }
}

TEST_F(ThemedEdit, HoverShowsItsFrameAndLeavingRemovesIt) {
  RECT rect{};
  GetWindowRect(edit_, &rect);
  // The real pointer is put over the control first, so its position agrees with the mouse message
  // sent next. Leaving is done in the same order.
  ASSERT_TRUE(MoveCursor((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2));
  SendMessageW(edit_, WM_MOUSEMOVE, 0, MAKELPARAM(100, 12));
  EXPECT_NE(GetPropW(edit_, L"VLT3ThemedEditHover"), nullptr);
  EXPECT_EQ(PixelAt(0, 0), RGB(0, 0, 255));
  ASSERT_TRUE(MoveCursor(rect.right + 100, rect.bottom + 100));
  SendMessageW(edit_, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(GetPropW(edit_, L"VLT3ThemedEditHover"), nullptr);
  EXPECT_EQ(PixelAt(0, 0), RGB(240, 240, 240));
}

TEST_F(ThemedEdit, ErrorFrameWinsOverFocusAndHover) {
  SetFocus(edit_);
  Pump();
  // The focus frame is read before the error is set, so the test can show that removing the
  // property brings back the very same colour.
  const COLORREF focusFrame = PixelAt(0, 0);
  // The mark is the property's presence; the handle value 1 serves as a non-null flag and points
  // at nothing.
  SetPropW(edit_, L"VLT3ThemedEditError", reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(PixelAt(0, 0), RGB(200, 40, 40));
  EXPECT_EQ(PixelAt(199, 23), RGB(200, 40, 40));
  RemovePropW(edit_, L"VLT3ThemedEditError");
  EXPECT_EQ(PixelAt(0, 0), focusFrame);
  EXPECT_EQ(focusFrame, RGB(0, 128, 0));
}

TEST_F(ThemedEdit, FocusTintsTheBackgroundButNotInContextOne) {
  SetFocus(edit_);
  Pump();
  // The expected colour comes from ThemedEditTint itself, so this checks that painting applies the
  // tint, not how the tint is mixed. The text is empty, so no glyph covers the sampled pixel.
  const ColorWord tint = ThemedEditTint(MakeColor(240, 240, 240), MakeColor(0, 0, 255));
  EXPECT_EQ(PixelAt(150, 12), static_cast<COLORREF>(tint));
  // Installing again replaces the context.
  InstallThemedEditSubclass(edit_, ControlContext::kRibbonPill);
  EXPECT_EQ(PixelAt(150, 12), RGB(240, 240, 240));
  EXPECT_EQ(PixelAt(0, 0), RGB(0, 128, 0));  // the focus frame still shows
}

}  // namespace
}  // namespace vlt3::ui
