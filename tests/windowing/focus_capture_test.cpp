/*
 * Checks which window gets focus changes, mouse input and keys when windows are nested,
 * overlapping or hidden. The tests build small window trees, drive them through SetFocus,
 * SetCapture and the input calls of system_, then read the message log for who was told what and
 * in which order. A hook lets a test act in the middle of a message, as a real window procedure
 * would. The log keeps growing during a test, so it is cleared before a step whose messages are
 * counted or indexed.
 */
#include "window_test_support.h"

namespace vlt3::test {
namespace {

using FocusCaptureTest = WindowTest;

TEST_F(FocusCaptureTest, FocusMovesWithKillAndSetMessages) {
  HWND top = MakeTop(0, 0, 100, 100);
  HWND a = MakeChild(top, 1, 0, 0, 10, 10);
  HWND b = MakeChild(top, 2, 20, 0, 10, 10);
  SetFocus(a);
  EXPECT_EQ(GetFocus(), a);
  // Drops the messages of creation and of the first SetFocus, so that entries 0 and 1 belong to
  // the move from a to b.
  SeenMessages().clear();
  SetFocus(b);
  EXPECT_EQ(GetFocus(), b);
  ASSERT_EQ(SeenMessages().size(), 2u);
  EXPECT_EQ(SeenMessages()[0].message, WM_KILLFOCUS);
  // Each message names the other side: the loser is told who gains the focus, the gainer who had
  // it.
  EXPECT_EQ(SeenMessages()[0].wParam, reinterpret_cast<WPARAM>(b));
  EXPECT_EQ(SeenMessages()[1].message, WM_SETFOCUS);
  EXPECT_EQ(SeenMessages()[1].wParam, reinterpret_cast<WPARAM>(a));
  DestroyWindow(b);
  EXPECT_EQ(GetFocus(), nullptr);

  // A window that hands the focus on while losing it has the last word: the window it was
  // taken for is not told it has the focus.
  HWND c = MakeChild(top, 3, 40, 0, 10, 10);
  HWND d = MakeChild(top, 4, 60, 0, 10, 10);
  SetFocus(a);
  Hook() = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
    // Runs while SetFocus(c) is still under way, so that outer call must notice that the focus has
    // since gone to d.
    if (w == a && m == WM_KILLFOCUS) SetFocus(d);
    return false;
  };
  SeenMessages().clear();
  SetFocus(c);
  EXPECT_EQ(GetFocus(), d);
  EXPECT_EQ(Count(c, WM_SETFOCUS), 0);
  EXPECT_EQ(Count(d, WM_SETFOCUS), 1);
}

TEST_F(FocusCaptureTest, HidingTheFocusOrAnAncestorMovesTheFocusToTheHiddenWindowsParent) {
  // Both numbers are indexes into the windows array built for each case.
  struct Case {
    const char* name;
    int hidden;  // 0 top, 1 middle, 2 leaf, 3 the leaf's sibling
    int focus;   // -1 none
  };
  // The parent of the hidden window counts, not that of the focus window: hiding middle moves the
  // focus from leaf to top. A hidden top has no parent, so no window keeps the focus, and hiding
  // the sibling leaves it on leaf.
  const Case cases[] = {
      {"the focus window", 2, 1},
      {"an ancestor", 1, 0},
      {"a top-level ancestor", 0, -1},
      {"a sibling", 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND top = MakeTop(0, 0, 100, 100);
    HWND middle = MakeChild(top, 1, 0, 0, 50, 50);
    HWND leaf = MakeChild(middle, 2, 0, 0, 10, 10);
    HWND sibling = MakeChild(middle, 3, 20, 0, 10, 10);
    const HWND windows[] = {top, middle, leaf, sibling};
    SetFocus(leaf);
    SeenMessages().clear();
    ShowWindow(windows[c.hidden], SW_HIDE);
    const HWND expected = c.focus < 0 ? nullptr : windows[c.focus];
    EXPECT_EQ(GetFocus(), expected);
    // The leaf is told once when it loses the focus and not at all when it keeps it.
    EXPECT_EQ(Count(leaf, WM_KILLFOCUS), expected == leaf ? 0 : 1);
    if (expected != nullptr && expected != leaf) {
      EXPECT_EQ(Count(expected, WM_SETFOCUS), 1);
    }
    DestroyWindow(top);
  }
}

TEST_F(FocusCaptureTest, CaptureTakesTheMouseAndItsLossIsAnnounced) {
  HWND top = MakeTop(0, 0, 200, 200);
  HWND a = MakeChild(top, 1, 0, 0, 50, 50);
  HWND b = MakeChild(top, 2, 100, 100, 50, 50);
  Hook() = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (w == a && m == WM_LBUTTONDOWN) SetCapture(a);
    if (w == a && m == WM_LBUTTONUP) ReleaseCapture();
    return false;
  };
  // The press falls in a and the release at 120,120 falls in b, which covers 100 to 150. Because a
  // took the capture on the press, the moves and the release still go to a.
  vlt3::windowing::InputResult drag = system_.Drag(POINT{10, 10}, POINT{120, 120});
  ASSERT_TRUE(drag.ok);
  EXPECT_EQ(Count(a, WM_LBUTTONUP), 1);
  EXPECT_EQ(Count(b, WM_LBUTTONUP), 0);
  EXPECT_EQ(Count(b, WM_MOUSEMOVE), 0);
  // Comes from the ReleaseCapture in the hook's button-up branch.
  EXPECT_EQ(Count(a, WM_CAPTURECHANGED), 1);
  EXPECT_EQ(GetCapture(), nullptr);
  SetCapture(b);
  SeenMessages().clear();
  DestroyWindow(b);
  EXPECT_EQ(GetCapture(), nullptr);
  // The window hears of the lost capture before any other message of its destruction.
  EXPECT_EQ(MessagesTo(b).front(), WM_CAPTURECHANGED);
}

TEST_F(FocusCaptureTest, ClicksReachTheDeepestVisibleChildWithClientPointsAndKeyState) {
  HWND top = MakeTop(100, 100, 300, 300);
  HWND panel = MakeChild(top, 1, 10, 10, 200, 200);
  HWND button = MakeChild(panel, 2, 50, 50, 40, 20);
  // This window covers the button exactly and the next covers the whole top window. Both are
  // invisible, so neither may take the click.
  HWND hidden = MakeChild(panel, 3, 50, 50, 40, 20, 0);
  HWND hiddenAbove = MakeTop(100, 100, 300, 300, 0);
  short leftDown = 0, shiftDown = 0;
  Hook() = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (w == button && m == WM_LBUTTONDOWN) {
      // The states are read inside the handler because they hold only during the click; both are
      // back to 0 once it returns.
      leftDown = GetAsyncKeyState(VK_LBUTTON);
      shiftDown = GetKeyState(VK_SHIFT);
    }
    return false;
  };
  vlt3::windowing::Modifiers shift;
  shift.shift = true;
  // 165 is 100 for top, 10 for panel, 50 for button and 5 inside it, hence the client point 5,5.
  auto result = system_.Click(POINT{165, 165}, vlt3::windowing::MouseButton::kLeft, false, shift);
  EXPECT_EQ(result.target, button);
  EXPECT_EQ(Count(hidden, WM_LBUTTONDOWN), 0);
  EXPECT_EQ(Count(hiddenAbove, WM_LBUTTONDOWN), 0);
  for (const SeenMessage& m : SeenMessages()) {
    if (m.window == button && m.message == WM_LBUTTONDOWN) {
      EXPECT_EQ(GET_X_LPARAM(m.lParam), 5);
      EXPECT_EQ(GET_Y_LPARAM(m.lParam), 5);
      EXPECT_EQ(m.wParam, 0u);  // SWELL sets no MK_ flags
    }
  }
  EXPECT_NE(leftDown, 0);
  EXPECT_NE(shiftDown, 0);
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
  // The point lies right of top, which ends at 400, so the arrange window takes it. At y = 10 the
  // menu bar is hit, and both clicks and moves are refused.
  auto arrange = system_.Click(POINT{1900, 30}, vlt3::windowing::MouseButton::kLeft, false);
  EXPECT_EQ(arrange.target, system_.ArrangeWindow());
  auto menuBar = system_.Click(POINT{1900, 10}, vlt3::windowing::MouseButton::kLeft, false);
  EXPECT_FALSE(menuBar.ok);
  EXPECT_FALSE(system_.MoveMouse(POINT{1900, 10}).ok);
}

TEST_F(FocusCaptureTest, RightClickAndWheelTravelUpToTheParent) {
  HWND top = MakeTop(0, 0, 300, 300);
  HWND child = MakeChild(top, 1, 10, 10, 100, 100);
  // The child sees the message first and its parent gets it next, with the point still in screen
  // coordinates.
  system_.Click(POINT{20, 30}, vlt3::windowing::MouseButton::kRight, false);
  EXPECT_EQ(Count(child, WM_CONTEXTMENU), 1);
  EXPECT_EQ(Count(top, WM_CONTEXTMENU), 1);
  for (const SeenMessage& m : SeenMessages()) {
    if (m.window == top && m.message == WM_CONTEXTMENU) {
      EXPECT_EQ(GET_X_LPARAM(m.lParam), 20);  // screen point
      EXPECT_EQ(GET_Y_LPARAM(m.lParam), 30);
    }
  }
  system_.Wheel(POINT{20, 30}, -120);
  for (const SeenMessage& m : SeenMessages()) {
    if (m.window == top && m.message == WM_MOUSEWHEEL) {
      // The delta is signed and reaches the parent unchanged.
      EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(m.wParam), -120);
    }
  }
  EXPECT_EQ(Count(top, WM_MOUSEWHEEL), 1);
}

TEST_F(FocusCaptureTest, KeysGoToTheFocusWindowWithTheirCharacters) {
  HWND top = MakeTop(0, 0, 100, 100);
  SetFocus(top);
  SeenMessages().clear();
  vlt3::windowing::Modifiers shift;
  shift.shift = true;
  system_.Key('A', shift);
  system_.Key(VK_LEFT);  // no character
  system_.Key(VK_RETURN);
  // 0 and 256 are refused as key codes and send nothing, so the counts below stay at the three
  // accepted keys.
  EXPECT_FALSE(system_.Key(0).ok);
  EXPECT_FALSE(system_.Key(256).ok);
  std::vector<WPARAM> chars;
  for (const SeenMessage& m : SeenMessages()) {
    if (m.window == top && m.message == WM_CHAR) chars.push_back(m.wParam);
  }
  EXPECT_EQ(chars, (std::vector<WPARAM>{'A', '\r'}));
  EXPECT_EQ(Count(top, WM_KEYDOWN), 3);
  EXPECT_EQ(Count(top, WM_KEYUP), 3);
  EXPECT_EQ(vlt3::windowing::WindowSystem::VirtualKeyFromName("pagedown"), VK_NEXT);
  EXPECT_EQ(vlt3::windowing::WindowSystem::VirtualKeyFromName("F5"), VK_F1 + 4);
  EXPECT_EQ(vlt3::windowing::WindowSystem::VirtualKeyFromName("nokey"), 0);
}

}  // namespace
}  // namespace vlt3::test
