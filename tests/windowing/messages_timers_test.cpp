/*
 * Checks posted messages, timers and painting on a clock that moves only when a test calls
 * Advance, so the due times are exact. Pump delivers what was posted, while Advance fires the
 * timers that come due in its span and then paints. The tests tell events apart by wParam, a
 * number of their own for WM_USER and the timer id for WM_TIMER. Hooks act during delivery to
 * check re-entry.
 */
#include "window_test_support.h"

namespace vlt3::test {
namespace {

using MessagesTimersTest = WindowTest;

std::vector<WPARAM> UserMessages(HWND window) {
  std::vector<WPARAM> list;
  for (const SeenMessage& m : SeenMessages()) {
    if (m.window == window && m.message == WM_USER) list.push_back(m.wParam);
  }
  return list;
}

TEST_F(MessagesTimersTest, PostedMessagesArriveInOrderWhenThePumpRuns) {
  HWND top = MakeTop(0, 0, 10, 10);
  HWND gone = MakeTop(0, 0, 10, 10);
  Hook() = [&](HWND w, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    // Posted while Pump is running: 3 lines up behind 2 and is still delivered by the same Pump.
    if (w == top && m == WM_USER && wp == 1) PostMessage(top, WM_USER, 3, 0);
    return false;
  };
  PostMessage(top, WM_USER, 1, 0);
  PostMessage(gone, WM_USER, 9, 0);
  PostMessage(top, WM_USER, 2, 0);
  DestroyWindow(gone);
  EXPECT_TRUE(UserMessages(top).empty());
  // Counts 1, 2 and 3; the 9 was dropped along with its window.
  EXPECT_EQ(system_.Pump(), 3);
  EXPECT_EQ(UserMessages(top), (std::vector<WPARAM>{1, 2, 3}));
}

TEST_F(MessagesTimersTest, TimersFireOnTheVirtualClockInDueOrder) {
  HWND top = MakeTop(0, 0, 10, 10);
  SetTimer(top, 1, 250, nullptr);
  SetTimer(top, 2, 100, nullptr);
  // Reads the whole log, so each expected list includes the earlier firings.
  auto fired = [&] {
    std::vector<WPARAM> ids;
    for (const SeenMessage& m : SeenMessages()) {
      if (m.window == top && m.message == WM_TIMER) ids.push_back(m.wParam);
    }
    return ids;
  };
  system_.Advance(99);
  EXPECT_TRUE(fired().empty());
  system_.Advance(1);
  EXPECT_EQ(fired(), (std::vector<WPARAM>{2}));
  system_.Advance(150);  // 200: timer 2, 250: timer 1
  EXPECT_EQ(fired(), (std::vector<WPARAM>{2, 2, 1}));
  EXPECT_EQ(system_.NowMs(), 250u);
  KillTimer(top, 2);
  // Moves the clock from 250 to 500, where timer 1 fires again. Timer 2 would have been due at
  // 300, 400 and 500.
  system_.Advance(250);
  EXPECT_EQ(fired(), (std::vector<WPARAM>{2, 2, 1, 1}));
}

TEST_F(MessagesTimersTest, ATimerThatKillsOrReArmsItselfOrAdvancesDoesNotUpsetThePump) {
  HWND top = MakeTop(0, 0, 10, 10);
  int oneShot = 0, reArmed = 0, nested = 0;
  bool nestedAdvance = true;
  Hook() = [&](HWND w, UINT m, WPARAM id, LPARAM, LRESULT*) {
    if (m != WM_TIMER) return false;
    if (id == 1) {
      ++oneShot;
      KillTimer(w, 1);
    } else if (id == 2) {
      ++reArmed;
      // Setting the same id again restarts the timer from the moment it fired: 100, then 600, with
      // 1100 beyond this Advance.
      SetTimer(w, 2, 500, nullptr);
    } else if (id == 3) {
      ++nested;
      // An Advance inside a timer is refused and leaves the clock alone, which is why it reads
      // 1000 + 100 at the end.
      nestedAdvance = system_.Advance(1000);
      HMENU menu = CreatePopupMenu();
      AppendMenu(menu, MF_STRING, 5, "Item");
      TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, w, nullptr);
      DestroyMenu(menu);
      DestroyWindow(w);
    }
    return true;
  };
  SetTimer(top, 1, 10, nullptr);
  SetTimer(top, 2, 100, nullptr);
  system_.Advance(1000);
  EXPECT_EQ(oneShot, 1);
  EXPECT_EQ(reArmed, 2);  // 100, then every 500 ms: 600
  HWND other = MakeTop(0, 0, 10, 10);
  SetTimer(other, 3, 10, nullptr);
  system_.Advance(100);
  EXPECT_EQ(nested, 1);
  EXPECT_FALSE(nestedAdvance);
  EXPECT_FALSE(IsWindow(other));
  EXPECT_EQ(system_.NowMs(), 1100u);
}

TEST_F(MessagesTimersTest, TimerProceduresAndThreadTimersAreCalled) {
  // A TIMERPROC is a plain function pointer, so the lambda cannot capture and needs statics to
  // report back.
  static int calls = 0;
  static HWND seen = nullptr;
  calls = 0;
  TIMERPROC proc = [](HWND w, UINT, UINT_PTR, DWORD) {
    ++calls;
    seen = w;
  };
  HWND top = MakeTop(0, 0, 10, 10);
  HWND other = MakeTop(0, 0, 10, 10);
  SetTimer(top, 4, 30, proc);
  SetTimer(other, 4, 50, nullptr);
  UINT_PTR thread = SetTimer(nullptr, 0, 50, proc);
  EXPECT_NE(thread, 0u);
  // The timer of top calls at 30 and the thread timer at 50, the latter with a null window.
  system_.Advance(50);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(Count(top, WM_TIMER), 0);
  DestroyWindow(top);  // its timers go with it, and only its own
  // At 100 only the thread timer adds a call; the timer of top, next due at 60, is gone.
  system_.Advance(50);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(Count(other, WM_TIMER), 2);
  KillTimer(nullptr, thread);
  system_.Advance(1000);
  EXPECT_EQ(calls, 3);
}

TEST_F(MessagesTimersTest, AdvancePaintsInvalidWindowsAfterTheTimers) {
  HWND top = MakeTop(0, 0, 10, 10);
  // Lets the first paint happen now, so it does not show up in the list below.
  system_.Advance(0);
  SeenMessages().clear();
  Hook() = [&](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_TIMER) InvalidateRect(w, nullptr, FALSE);
    return false;
  };
  SetTimer(top, 1, 16, nullptr);
  // The timer fires at 16 and 32, and the two invalidations are merged into one paint after both.
  system_.Advance(40);
  EXPECT_EQ(MessagesTo(top), (std::vector<UINT>{WM_TIMER, WM_TIMER, WM_PAINT}));
}

}  // namespace
}  // namespace vlt3::test
