/*
 * Checks the window tree through the Win32-style calls: coordinates, ids, visibility, destruction,
 * handle validation and creation failures. Windows come from the fixture's MakeTop and MakeChild,
 * and their procedure records each message before passing it to the current hook. A test therefore
 * acts from inside a message through Hook(), then reads the handles and the recorded list to see
 * what happened. The last tests ask the window system itself about its text listing and its
 * built-in main window.
 */
#include "window_test_support.h"

namespace vlt3::test {
namespace {

using WindowTreeTest = WindowTest;

TEST_F(WindowTreeTest, ChildrenMapCoordinatesAndAreFoundById) {
  HWND top = MakeTop(100, 200, 400, 300);
  CREATESTRUCT created{};
  Hook() = [&](HWND, UINT m, WPARAM, LPARAM lp, LRESULT*) {
    // The CREATESTRUCT is copied because the pointer is only good while WM_CREATE is being
    // handled. Answering false lets creation go on through DefWindowProc.
    if (m == WM_CREATE) created = *reinterpret_cast<const CREATESTRUCT*>(lp);
    return false;
  };
  HWND child = MakeChild(top, 7, 10, 20, 50, 60);
  ASSERT_TRUE(IsWindow(child));
  EXPECT_EQ(created.hwndParent, top);
  EXPECT_EQ(created.hMenu, reinterpret_cast<HMENU>(intptr_t{7}));
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetDlgItem(top, 7), child);
  EXPECT_EQ(GetDlgCtrlID(child), 7);
  EXPECT_TRUE(IsChild(top, child));
  RECT client{}, screen{};
  GetClientRect(child, &client);
  GetWindowRect(child, &screen);
  EXPECT_EQ(client.right, 50);
  EXPECT_EQ(client.bottom, 60);
  // The top window has no frame that shifts its client area: 100 + 10 gives 110 and 200 + 20 gives
  // 220. The point 5,5 then maps to 115,225 on the screen, and to 15,25 within the top window.
  EXPECT_EQ(screen.left, 110);
  EXPECT_EQ(screen.top, 220);
  POINT p{5, 5};
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 115);
  EXPECT_EQ(p.y, 225);
  ScreenToClient(top, &p);
  EXPECT_EQ(p.x, 15);
  EXPECT_EQ(p.y, 25);
}

TEST_F(WindowTreeTest, SetWindowPosHonoursItsFlags) {
  struct Case {
    UINT flags;
    RECT expected;
    bool visible;
    int sized;  // WM_SIZE messages the child gets
  };
  // Each case starts from a child at 10,20 sized 50 x 60 and asks for 5,6 and 70 x 80. SWP_NOMOVE
  // keeps 10,20 and only resizes, giving right 80 and bottom 100; SWP_NOSIZE moves it and keeps
  // the size, giving 55 and 66. The parent sits at 0,0, so screen and parent coordinates agree.
  const Case cases[] = {
      {SWP_NOZORDER | SWP_NOACTIVATE, {5, 6, 75, 86}, true, 1},
      {SWP_NOMOVE, {10, 20, 80, 100}, true, 1},
      {SWP_NOSIZE, {5, 6, 55, 66}, true, 0},
      {SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW, {10, 20, 60, 80}, true, 0},  // ignored
  };
  for (const Case& c : cases) {
    HWND top = MakeTop(0, 0, 300, 300);
    HWND child = MakeChild(top, 1, 10, 20, 50, 60);
    // Drops what creation sent, so that only messages caused by SetWindowPos are counted.
    SeenMessages().clear();
    SetWindowPos(child, nullptr, 5, 6, 70, 80, c.flags);
    EXPECT_EQ(Count(child, WM_SIZE), c.sized) << c.flags;
    RECT r{};
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, c.expected.left) << c.flags;
    EXPECT_EQ(r.top, c.expected.top) << c.flags;
    EXPECT_EQ(r.right, c.expected.right) << c.flags;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.flags;
    EXPECT_EQ(IsWindowVisible(child) != 0, c.visible) << c.flags;
    DestroyWindow(top);
  }
}

TEST_F(WindowTreeTest, VisibilityFollowsTheParent) {
  HWND top = MakeTop(0, 0, 100, 100);
  HWND child = MakeChild(top, 1, 0, 0, 10, 10);
  EXPECT_TRUE(IsWindowVisible(child));
  // Only the parent is hidden and shown again. The child keeps its own visible state throughout,
  // which is why it reappears without a call of its own.
  ShowWindow(top, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(child));
  ShowWindow(top, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(child));
}

TEST_F(WindowTreeTest, DestroyTellsTheWindowBeforeItsChildrenAndReleasesChildrenFirst) {
  HWND top = MakeTop(0, 0, 100, 100);
  HWND child = MakeChild(top, 1, 0, 0, 10, 10);
  HWND grandchild = MakeChild(child, 2, 0, 0, 5, 5);
  bool childAliveDuringParentDestroy = false;
  Hook() = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
    // Sampled inside the handler, since after DestroyWindow returns the child is gone in any case.
    if (w == top && m == WM_DESTROY) childAliveDuringParentDestroy = IsWindow(child) != 0;
    return false;
  };
  SeenMessages().clear();
  DestroyWindow(top);
  std::vector<std::pair<HWND, UINT>> order;
  for (const SeenMessage& m : SeenMessages()) {
    if (m.message == WM_DESTROY || m.message == WM_NCDESTROY)
      order.push_back({m.window, m.message});
  }
  // WM_DESTROY travels down from parent to child, WM_NCDESTROY comes back up from the innermost
  // window.
  std::vector<std::pair<HWND, UINT>> expected = {
      {top, WM_DESTROY},          {child, WM_DESTROY},   {grandchild, WM_DESTROY},
      {grandchild, WM_NCDESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  EXPECT_TRUE(childAliveDuringParentDestroy);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(grandchild));
}

TEST_F(WindowTreeTest, AProcedureMayDestroyItsOwnWindowOrItsParentWhileHandling) {
  for (bool destroyParent : {false, true}) {
    HWND top = MakeTop(0, 0, 100, 100);
    HWND child = MakeChild(top, 1, 0, 0, 10, 10);
    int afterDestroy = -1;
    Hook() = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
      if (w == child && m == WM_USER) {
        // Destroys the window whose message is still being handled, first directly and then
        // through its parent, so the caller must not rely on the window still existing when the
        // procedure returns.
        DestroyWindow(destroyParent ? top : child);
        afterDestroy = IsWindow(child);
        // Still answering after the window went must not touch it.
        SetWindowText(child, "gone");
        InvalidateRect(child, nullptr, FALSE);
        return true;
      }
      return false;
    };
    SendMessage(child, WM_USER, 0, 0);
    EXPECT_EQ(afterDestroy, 0);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(SendMessage(child, WM_USER, 0, 0), 0);
    EXPECT_EQ(IsWindow(top) != 0, !destroyParent);
    // The hook refers to locals of this loop pass, so it is removed before the pass ends. In the
    // second pass top is already dead, and destroying it again has to be harmless.
    Hook() = nullptr;
    DestroyWindow(top);
  }
}

TEST_F(WindowTreeTest, StaleAndForeignHandlesAreRefused) {
  HWND top = MakeTop(0, 0, 100, 100);
  HWND stale = MakeTop(0, 0, 10, 10);
  DestroyWindow(stale);
  HDC dc = GetDC(top);
  HMENU menu = CreatePopupMenu();
  int local = 0;
  // Null, a destroyed window, live handles of two other kinds, and two addresses that were never
  // handles. None of them may be followed as a window pointer.
  const HWND bad[] = {nullptr,
                      stale,
                      reinterpret_cast<HWND>(dc),
                      reinterpret_cast<HWND>(menu),
                      reinterpret_cast<HWND>(&local),
                      reinterpret_cast<HWND>(uintptr_t{0x1})};
  SeenMessages().clear();
  for (HWND handle : bad) {
    // Filled with non-zero values so that the emptying by GetClientRect is visible.
    RECT r{1, 2, 3, 4};
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(SendMessage(handle, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessage(handle, WM_USER, 0, 0));
    GetClientRect(handle, &r);
    EXPECT_EQ(r.right, 0);  // emptied
    EXPECT_FALSE(GetWindowRect(handle, &r));
    DestroyWindow(handle);
    if (handle) {
      EXPECT_EQ(SetTimer(handle, 1, 10, nullptr), 0u);  // null makes a thread timer
    }
    EXPECT_EQ(GetDC(handle), nullptr);
    SetFocus(handle);
    if (handle) {
      EXPECT_NE(GetFocus(), handle);
    }
  }
  EXPECT_TRUE(SeenMessages().empty());  // no procedure ran for a dead handle
  EXPECT_EQ(CallWindowProc(nullptr, top, WM_USER, 0, 0), 0);
  EXPECT_FALSE(system_.WriteScreenshot(stale, "unused.png", nullptr));
  // The reverse mix-up: a live window passed where a device context is expected.
  EXPECT_EQ(SelectObject(reinterpret_cast<HDC>(top), GetStockObject(NULL_PEN)), nullptr);
  DeleteObject(reinterpret_cast<HGDIOBJ>(menu));
  EXPECT_EQ(GetMenuItemCount(menu), 0);  // the menu was not taken for an object
  ReleaseDC(top, dc);
  DestroyMenu(menu);
}

TEST_F(WindowTreeTest, CreationFailsCleanly) {
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                           nullptr, nullptr),
            nullptr);
  // A child style without a parent is refused.
  EXPECT_EQ(CreateWindowEx(0, kRecordingClass, "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr,
                           nullptr, nullptr),
            nullptr);
  HWND refused = nullptr;
  // Answering WM_CREATE with -1 vetoes the window. The handle is kept to show that the procedure
  // did run, and that the handle is dead afterwards.
  Hook() = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT* result) {
    if (m != WM_CREATE) return false;
    refused = w;
    *result = -1;
    return true;
  };
  EXPECT_EQ(MakeTop(0, 0, 10, 10), nullptr);
  EXPECT_NE(refused, nullptr);
  EXPECT_FALSE(IsWindow(refused));
}

TEST_F(WindowTreeTest, UserDataAndProcedureAreReplaceable) {
  HWND top = MakeTop(0, 0, 10, 10);
  SetWindowLongPtr(top, GWLP_USERDATA, 1234);
  EXPECT_EQ(GetWindowLongPtr(top, GWLP_USERDATA), 1234);
  // Static, because only a lambda without captures converts to a plain WNDPROC, and such a lambda
  // can still reach a static.
  static int calls = 0;
  WNDPROC replacement = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_USER) return ++calls;
    return DefWindowProc(w, m, wp, lp);
  };
  auto old = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(replacement)));
  EXPECT_EQ(old, &RecordingProc);
  EXPECT_EQ(SendMessage(top, WM_USER, 0, 0), 1);
  EXPECT_EQ(SetWindowLongPtr(top, GWLP_WNDPROC, 0), 0);  // a null procedure is refused
  // The count going on to 2 shows that the replacement is still installed after the refused call.
  EXPECT_EQ(SendMessage(top, WM_USER, 0, 0), 2);
}

TEST_F(WindowTreeTest, TheTreeListingQuotesTextOnOneLine) {
  HWND top = MakeTop(0, 0, 10, 10);
  SetWindowText(top, "say \"hi\"\\\nnext");
  SetFocus(top);
  EXPECT_NE(
      system_.DescribeTree().find("\"say \\\"hi\\\"\\\\\\nnext\" [0,0 10x10] visible focus\n"),
      std::string::npos)
      << system_.DescribeTree();
}

TEST_F(WindowTreeTest, ReaperMainWindowHasTheArrangeViewAsChild1000) {
  HWND main = system_.MainWindow();
  ASSERT_TRUE(IsWindow(main));
  EXPECT_EQ(GetDlgItem(main, 1000), system_.ArrangeWindow());
  EXPECT_TRUE(IsWindowVisible(system_.ArrangeWindow()));
  RECT work{};
  // The final true asks for the work area instead of the whole screen; it begins 25 pixels down.
  SWELL_GetViewPort(&work, nullptr, true);
  EXPECT_EQ(work.top, 25);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
}

}  // namespace
}  // namespace vlt3::test
