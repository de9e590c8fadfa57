/*
 * Checks popup menus, whose choice comes from a queue of prepared answers instead of a user, and
 * the clipboard with the global memory blocks that carry its text. TrackPopupMenu either returns
 * the chosen id or posts it as WM_COMMAND, depending on TPM_RETURNCMD. Clipboard text is written
 * into a block, handed over and then read back through another handle. Handles of destroyed menus
 * and freed blocks must be refused.
 */
#include <climits>
#include <cstdint>
#include <cstring>

#include "window_test_support.h"

namespace vlt3::test {
namespace {

using MenusClipboardTest = WindowTest;

// Gives five entries at the top level, the submenu counting as one. Id 3 is grayed and id 4 sits
// in the submenu, which the queued answers rely on.
HMENU MakeMenu() {
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 1, "One");
  AppendMenu(menu, MF_STRING | MF_CHECKED, 2, "Two");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING | MF_GRAYED, 3, "Three");
  HMENU sub = CreatePopupMenu();
  AppendMenu(sub, MF_STRING, 4, "Four");
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
  return menu;
}

TEST_F(MenusClipboardTest, PopupMenusAnswerFromTheQueueAndAreRecorded) {
  HWND owner = MakeTop(0, 0, 10, 10);
  struct Case {
    int queued;  // -1: nothing queued
    int answer;
  };
  // Answers 2 and 4 can be chosen, 4 through the submenu. The grayed 3, the unknown 99 and an
  // empty queue all give 0, the same as closing the menu.
  const Case cases[] = {{2, 2}, {4, 4}, {3, 0}, {99, 0}, {-1, 0}, {0, 0}};
  for (const Case& c : cases) {
    HMENU menu = MakeMenu();
    if (c.queued >= 0) system_.QueueMenuAnswer(c.queued);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, 50, 60, 0, owner, nullptr),
              c.answer)
        << c.queued;
    DestroyMenu(menu);
  }
  // The front entry is the first case, answered with 2. Its menu has been destroyed since, so the
  // record must hold its own copy of the items.
  const vlt3::windowing::ShownMenu& last = system_.ShownMenus().front();
  ASSERT_EQ(last.items.size(), 5u);
  EXPECT_EQ(last.items[1].text, "Two");
  EXPECT_TRUE(last.items[1].IsChecked());
  EXPECT_TRUE(last.items[2].IsSeparator());
  EXPECT_TRUE(last.items[3].IsGrayed());
  EXPECT_EQ(last.at.x, 50);
  EXPECT_EQ(last.answer, 2);
}

TEST_F(MenusClipboardTest, ItemStatesChangeAndAnAnswerWithoutReturnCmdIsPosted) {
  HWND owner = MakeTop(0, 0, 10, 10);
  HMENU menu = MakeMenu();
  // SWELL answers success, not the previous state.
  EXPECT_TRUE(CheckMenuItem(menu, 1, MF_CHECKED));
  EXPECT_TRUE(CheckMenuItem(menu, 2, MF_UNCHECKED));
  EXPECT_FALSE(CheckMenuItem(menu, 77, MF_CHECKED));
  EXPECT_TRUE(system_.MenuItems(menu)[0].IsChecked());
  EXPECT_FALSE(system_.MenuItems(menu)[1].IsChecked());
  // Without this the queued 3 would be turned down as grayed.
  EnableMenuItem(menu, 3, MF_ENABLED);
  EXPECT_EQ(GetMenuItemCount(menu), 5);
  system_.QueueMenuAnswer(3);
  // Without TPM_RETURNCMD the result only tells success; the command waits in the queue until Pump
  // runs.
  EXPECT_TRUE(TrackPopupMenu(menu, 0, 0, 0, 0, owner, nullptr));
  EXPECT_EQ(Count(owner, WM_COMMAND), 0);
  system_.Pump();
  ASSERT_EQ(Count(owner, WM_COMMAND), 1);
  DestroyMenu(menu);
  EXPECT_EQ(GetMenuItemCount(menu), -1);
  // Appending to a destroyed menu must not bring it back, so the count stays -1.
  AppendMenu(menu, MF_STRING, 1, "stale");
  EXPECT_EQ(GetMenuItemCount(menu), -1);
  EXPECT_FALSE(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner, nullptr));
}

TEST_F(MenusClipboardTest, ClipboardTextGoesThroughGlobalMemory) {
  const char* text = "Cue 1 → 2";
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);  // not open
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(OpenClipboard(nullptr));
  EmptyClipboard();
  // strlen counts bytes, with three for the arrow, and the extra one holds the terminator.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, static_cast<int>(std::strlen(text) + 1));
  std::memcpy(GlobalLock(memory), text, std::strlen(text) + 1);
  GlobalUnlock(memory);
  SetClipboardData(CF_TEXT, memory);
  EXPECT_EQ(GlobalLock(memory), nullptr);  // the clipboard owns it now
  CloseClipboard();
  EXPECT_EQ(system_.ClipboardText(), text);
  OpenClipboard(nullptr);
  HANDLE data = GetClipboardData(CF_TEXT);
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(data)), text);
  EXPECT_EQ(GlobalSize(data), static_cast<int>(std::strlen(text) + 1));
  CloseClipboard();
}

TEST_F(MenusClipboardTest, GlobalMemoryIsBoundedAndFreedOnce) {
  // A size past the cap or below zero is refused, not handed out short.
  for (int size : {INT_MAX, -1}) {
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, size), nullptr) << size;
  }
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 8);
  ASSERT_NE(memory, nullptr);
  // After this the handle is dead: locking gives null and the size reads 0.
  GlobalFree(memory);
  EXPECT_EQ(GlobalLock(memory), nullptr);
  EXPECT_EQ(GlobalSize(memory), 0);
  GlobalFree(memory);  // a second free changes nothing
}

}  // namespace
}  // namespace vlt3::test
