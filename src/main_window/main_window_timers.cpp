// The window's periodic work on its timers, the eased showing and hiding of the side panes, the
// raw message filter, and the keys the window keeps before REAPER sees them.
#include <algorithm>
#include <cmath>

#include "main_window/main_window.h"
#include "model/active_entities.h"
#include "ui/drawing_backend.h"
#include "ui/lice_drawing_backend.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

// The fade finishes 40 ms before the width. AdvanceColumnAnimation ends the run only when both are
// done, so the longer duration decides.
constexpr int kWidthAnimationMs = 220;
constexpr int kFadeAnimationMs = 180;

// Slow at both ends and fastest in the middle. For p = 0.25 the first branch gives 0.0625; for p =
// 0.75, q is 0.5 and the result 0.9375. Both formulas give 0.5 at p = 0.5, so there is no jump
// where they meet.
float EaseInOutCubic(float p) {
  if (p < 0.5f) return 4.0f * p * p * p;
  float q = 2.0f - 2.0f * p;
  return 1.0f - q * q * q / 2.0f;
}

// Relies on the contiguous Win32 key codes for Page Up, Page Down, End, Home and the four arrows.
bool IsNavigationKey(unsigned key) { return key >= VK_PRIOR && key <= VK_DOWN; }

// The high bit tells whether the key is down now; the low bit is masked out because it does not
// describe the current state.
bool IsKeyDown(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

bool IsMouseMessage(UINT message) {
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      return true;
    default:
      return false;
  }
}

// The macros keep the sign, so a position left of or above the window during a captured drag stays
// negative instead of becoming a large number.
POINT PointOf(LPARAM lParam) { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

}  // namespace

namespace {

// Shared by the whole process rather than held per window. Null selects steady_clock.
MainWindow::PreciseClock g_animationClock = nullptr;

// REAPER's precise clock when it was handed over, so that the animations run on its time.
std::chrono::steady_clock::time_point AnimationNow() {
  if (!g_animationClock) return std::chrono::steady_clock::now();
  auto seconds = std::chrono::duration<double>(g_animationClock());
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(seconds));
}

}  // namespace

// Set the clock before an animation starts. A start time taken from one clock cannot be subtracted
// from a reading of another, so a switch in mid-run would give a meaningless elapsed time.
void MainWindow::SetAnimationClock(PreciseClock clock) { g_animationClock = clock; }

void MainWindow::OnTimer(UINT_PTR id) {
  GuardEntry("timer", 0, [&] {
    DispatchTimer(id);
    return 0;
  });
}

void MainWindow::DispatchTimer(UINT_PTR id) {
  // The id doubles as an index into timerTicks_, so the timer ids in this range must stay
  // contiguous and the array must cover them. A tick is counted here even if it is then deferred.
  if (id >= kColumnAnimationTimer && id <= kPendingCueNameEditTimer) {
    ++timerTicks_[id - kColumnAnimationTimer];
  }
  // The periodic work waits while a question is open (main_window_poll.cpp).
  if (DeferTimerWhileAsking(id)) return;
  switch (id) {
    case kColumnAnimationTimer: {
      // The old state is kept because the last step can clear the running flag and flip visibility
      // while moving the fractions by less than 0.001, which the advanced flag alone would miss.
      bool wasNavigatorRunning = navigatorAnimation_.running;
      bool wasSideRunning = sideAnimation_.running;
      bool wasNavigatorVisible = layout_.navigatorVisible;
      bool wasSideVisible = layout_.sidePaneVisible;
      bool advanced = AdvanceColumnAnimation(navigatorAnimation_, layout_.navigatorVisible);
      // The call must stay on the left of the or. On the right it would be skipped whenever the
      // navigator had moved, and the side pane would stand still.
      advanced = AdvanceColumnAnimation(sideAnimation_, layout_.sidePaneVisible) || advanced;
      bool changed = wasNavigatorRunning != navigatorAnimation_.running ||
                     wasSideRunning != sideAnimation_.running ||
                     wasNavigatorVisible != layout_.navigatorVisible ||
                     wasSideVisible != layout_.sidePaneVisible || advanced;
      UpdateViewContainerHosts();
      // Both panes share one timer, so it stops only when neither is running.
      if (!navigatorAnimation_.running && !sideAnimation_.running) StopColumnAnimationTimer();
      if (changed) {
        popoverManager_.HandleHostLayoutChanged();
        InvalidateWindow();
      }
      break;
    }
    case kReaperStatePollTimer:
      PollReaperState();
      break;
    case kSelectionSyncTimer:
      RefreshCursorDependentRibbonState();
      PushSelectionToReaperIfEnabled(nullptr, true);
      PushMarkerRegionSelectionToReaperIfEnabled();
      RunReaperFollowSelectionPass();
      break;
    case kSyncServerTimer:
      PollRelease4SyncServer();
      break;
    case kUpdateCheckTimer:
      PollUpdateCheck();
      break;
    case kRowMarqueeTimer:
      TickRowMarqueeAutoScroll();
      break;
    case kPendingCueNameEditTimer:
      TickPendingCueNameEdit();
      break;
    default:
      break;
  }
}

void MainWindow::OnResize() {
  GuardEntry("resize", 0, [&] {
    AbortActiveViewEdits();
    popoverManager_.HandleHostLayoutChanged();
    return 0;
  });
}

// Starts from the current fractions, so a reversal continues from where the pane stands: hidden
// again at width 0.4, it runs from 0.4 to 0 over the full duration. The layout flag is not touched
// until AdvanceColumnAnimation finishes.
void MainWindow::StartColumnAnimation(ColumnAnimationState& state, bool show) {
  float target = show ? 1.0f : 0.0f;
  // Only an idle pane already at its target is skipped. A running one is restarted even for the
  // same target.
  if (!state.running && std::fabs(state.widthFraction - target) <= 0.001f &&
      std::fabs(state.fadeFraction - target) <= 0.001f) {
    return;
  }
  state.widthStart = state.widthFraction;
  state.fadeStart = state.fadeFraction;
  state.widthTarget = state.fadeTarget = target;
  state.targetShown = show;
  state.running = true;
  state.startTime = AnimationNow();
  EnsureColumnAnimationTimer();
  InvalidateWindow();
}

// Computes the position from elapsed time rather than by adding steps, so late or lost ticks do
// not slow the animation. The result tells whether something moved visibly, not whether the run
// continues.
bool MainWindow::AdvanceColumnAnimation(ColumnAnimationState& state, bool& shown) {
  if (!state.running) return false;
  auto elapsed =
      std::chrono::duration_cast<std::chrono::nanoseconds>(AnimationNow() - state.startTime);
  long long ms = elapsed.count() / 1000000;
  // Opening from 0 to 1 with 110 ms elapsed, the width progress is 0.5 and the eased width 0.5,
  // while the fade progress is about 0.61 and the eased fade about 0.76. The clamp holds a tick
  // past the end at exactly 1.
  float widthProgress = std::clamp(static_cast<float>(ms) / kWidthAnimationMs, 0.0f, 1.0f);
  float fadeProgress = std::clamp(static_cast<float>(ms) / kFadeAnimationMs, 0.0f, 1.0f);
  float width =
      state.widthStart + (state.widthTarget - state.widthStart) * EaseInOutCubic(widthProgress);
  float fade =
      state.fadeStart + (state.fadeTarget - state.fadeStart) * EaseInOutCubic(fadeProgress);
  // Has to be compared before the stored fractions are overwritten below.
  bool changed = std::fabs(width - state.widthFraction) >= 0.001f ||
                 std::fabs(fade - state.fadeFraction) >= 0.001f;
  state.widthFraction = width;
  state.fadeFraction = fade;
  // The fractions are set to the exact target, so no rounding remains for the next start. The
  // layout flag changes only here, which keeps a closing pane marked visible until it has fully
  // closed.
  if (widthProgress >= 1.0f && fadeProgress >= 1.0f) {
    shown = state.targetShown;
    state.widthFraction = state.widthStart = state.widthTarget;
    state.fadeFraction = state.fadeStart = state.fadeTarget;
    state.running = false;
  }
  return changed;
}

// Safe to call on each start, as the flag keeps a running timer from being set again. Without a
// window no timer is set and the flag stays false, so a later call can still do it.
void MainWindow::EnsureColumnAnimationTimer() {
  HWND window = GetHwnd();
  if (!window || columnAnimationTimerRunning_) return;
  SetTimer(window, kColumnAnimationTimer, 16, nullptr);
  columnAnimationTimerRunning_ = true;
}

// The flag is cleared even if the window is already gone; otherwise a new window would never get
// its timer.
void MainWindow::StopColumnAnimationTimer() {
  if (!columnAnimationTimerRunning_) return;
  if (HWND window = GetHwnd()) KillTimer(window, kColumnAnimationTimer);
  columnAnimationTimerRunning_ = false;
}

// Takes the layout flags as the truth and snaps both panes to them, dropping any animation under
// way. FinalizeColumnAnimations goes the other way and writes the animation's target into the
// layout.
void MainWindow::SyncColumnAnimationState() {
  for (auto [state, shown] : {std::pair{&navigatorAnimation_, layout_.navigatorVisible},
                              std::pair{&sideAnimation_, layout_.sidePaneVisible}}) {
    float value = shown ? 1.0f : 0.0f;
    state->widthFraction = state->fadeFraction = value;
    state->widthStart = state->widthTarget = value;
    state->fadeStart = state->fadeTarget = value;
    state->running = false;
    state->targetShown = shown;
    state->startTime = {};
  }
}

// Jumps running animations to their end. The timer is left alone; its next handled tick finds both
// panes idle and stops it.
void MainWindow::FinalizeColumnAnimations() {
  for (auto [state, shown] : {std::pair{&navigatorAnimation_, &layout_.navigatorVisible},
                              std::pair{&sideAnimation_, &layout_.sidePaneVisible}}) {
    // An idle pane is skipped so that an old target cannot overwrite its current layout flag.
    if (!state->running) continue;
    *shown = state->targetShown;
    float value = state->targetShown ? 1.0f : 0.0f;
    state->widthFraction = state->fadeFraction = value;
    state->widthStart = state->widthTarget = value;
    state->fadeStart = state->fadeTarget = value;
    state->running = false;
  }
}

void MainWindow::StartRowMarqueeAutoScroll() {
  HWND window = GetHwnd();
  if (!window || rowMarqueeTimerRunning_) return;
  SetTimer(window, kRowMarqueeTimer, 30, nullptr);
  rowMarqueeTimerRunning_ = true;
}

void MainWindow::StopRowMarqueeAutoScroll() {
  if (HWND window = GetHwnd(); window && rowMarqueeTimerRunning_) {
    KillTimer(window, kRowMarqueeTimer);
  }
  rowMarqueeTimerRunning_ = false;
}

// The timer ends itself here once the marquee is over or has lost its container, so a missed stop
// costs one more tick at most.
void MainWindow::TickRowMarqueeAutoScroll() {
  if (!marqueeActive_ || !marqueeContainer_) {
    StopRowMarqueeAutoScroll();
    return;
  }
  VirtualTable& table = marqueeContainer_->Table();
  // Nothing scrolled means the marquee covers the same rows, so the selection needs no update.
  if (!table.AutoScrollRowMarquee()) return;
  popoverManager_.HandleHostScroll();
  if (table.ApplyRowMarqueeSelection(model_, marqueeAdditive_)) RebuildNavigatorRows();
  InvalidateWindow();
}

// Windows also sends WM_CAPTURECHANGED when the window releases the capture itself, so this runs
// after ordinary drags too and each step must do nothing when its drag is not active.
void MainWindow::CaptureLossCleanUp() {
  CancelMainShellRowMarquee();
  InvalidateWindow();
  if (EndPaneDividerDrag()) InvalidateWindow();
  if (popoverManager_.CancelPointerCapture()) InvalidateWindow();
  // Both containers are asked, without stopping at the first that cancels. The UI state is saved
  // only if a table really had a capture to give up.
  for (ViewContainer* container : {&centerContainer_, &sideContainer_}) {
    if (container->Table().CancelPointerCapture()) {
      SaveUiState();
      InvalidateWindow();
    }
  }
  bool any = false;
  // Pointers to the flags are listed so that the loop can clear the members themselves; the last
  // element picks which scrollbar is released.
  for (auto [flag, container, vertical] :
       {std::tuple{&centerVerticalThumbDrag_, &centerContainer_, true},
        std::tuple{&sideVerticalThumbDrag_, &sideContainer_, true},
        std::tuple{&centerHorizontalThumbDrag_, &centerContainer_, false},
        std::tuple{&sideHorizontalThumbDrag_, &sideContainer_, false}}) {
    if (!*flag) continue;
    *flag = false;
    any = true;
    if (vertical) {
      container->Table().SetScrollbarThumbActive(false);
    } else {
      container->Table().SetHScrollbarThumbActive(false);
    }
  }
  if (navigatorThumbDrag_) {
    navigatorThumbDrag_ = false;
    navigatorThumbGrabOffset_ = 0;
    navigator_.SetScrollbarThumbActive(false);
    any = true;
  }
  if (any) InvalidateWindow();
}

bool MainWindow::HandleRawWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                        LRESULT* result) {
  return GuardEntry("window message", false,
                    [&] { return FilterWindowMessage(window, message, wParam, lParam, result); });
}

// Returns true when the message was consumed. In the cases below, a handler that returns false
// short-circuits the consumed call, so result is left untouched for messages that go on to further
// handling.
bool MainWindow::FilterWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                     LRESULT* result) {
  auto consumed = [result] {
    if (result) *result = 0;
    return true;
  };
  switch (message) {
    // Focus and capture changes are acted on but reported as not consumed, so normal handling
    // still follows. They stand before the version check because popovers and drags need this
    // clean-up in either mode.
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) popoverManager_.HandleHostFocusLoss(nullptr);
      return false;
    case WM_KILLFOCUS:
      // For WM_KILLFOCUS, wParam is the window that gains the focus and may be null.
      popoverManager_.HandleHostFocusLoss(reinterpret_cast<HWND>(wParam));
      return false;
    case WM_SETCURSOR:
      return HandleMainShellSetCursor() && consumed();
    case WM_COMMAND:
      if (HIWORD(wParam) == EN_CHANGE &&
          popoverManager_.HandleNativeTextChanged(reinterpret_cast<HWND>(lParam))) {
        return consumed();
      }
      return false;
    case WM_CAPTURECHANGED:
      CaptureLossCleanUp();
      return false;
    default:
      break;
  }
  if (!reaperVersionSupported_) {
    // The inert window of an unsupported REAPER swallows input and does nothing with it.
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_CONTEXTMENU ||
        IsMouseMessage(message)) {
      return consumed();
    }
    return false;
  }
  switch (message) {
    case WM_KEYDOWN: {
      unsigned key = static_cast<unsigned>(wParam);
      // A focused edit gets Tab, Return and Escape first, so Escape ends the edit before it can
      // close a popover.
      if (HandleFocusedEditReservedKeyFrom(window, key)) return consumed();
      if (key == VK_ESCAPE) return popoverManager_.HandleEscapeKey() && consumed();
      if (key == 'Z') {
        // With a popover or an edit open, Ctrl+Z is left alone so that it can reach the text field
        // instead of undoing in the project.
        if (IsKeyDown(VK_CONTROL) && !IsKeyDown(VK_SHIFT) && !popoverManager_.IsOpen() &&
            !HasAnyActiveEdit() && TryHandleReaperUndoCommand()) {
          return consumed();
        }
        return false;
      }
      if (IsNavigationKey(key)) {
        if (popoverManager_.HandleNavigationKey(static_cast<int>(key))) return consumed();
        if (CanHandleNavigationKeyFrom(window)) {
          // The key counts as consumed whatever the dispatch returns, so an arrow pressed at the
          // end of a list does not travel further.
          DispatchMainShellNavigationKey(key);
          return consumed();
        }
      }
      return false;
    }
    case WM_MOUSEMOVE:
      return HandleMainShellMouseMove(PointOf(lParam)) && consumed();
    case WM_LBUTTONDOWN:
      return HandleMainShellLeftButtonDown(PointOf(lParam)) && consumed();
    case WM_LBUTTONUP:
      return HandleMainShellLeftButtonUp(PointOf(lParam)) && consumed();
    case WM_LBUTTONDBLCLK:
      return HandleMainShellLeftButtonDblClk(PointOf(lParam)) && consumed();
    case WM_RBUTTONUP:
      return HandleMainShellRightButtonUp(PointOf(lParam)) && consumed();
    // Win32 gives wheel positions in screen coordinates, unlike the client coordinates of the
    // button messages, and they are passed on unconverted. The wheel handlers must expect that.
    case WM_MOUSEWHEEL:
      return HandleMainShellMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam), PointOf(lParam)) &&
             consumed();
    case WM_MOUSEHWHEEL:
      return HandleMainShellMouseHWheel(GET_WHEEL_DELTA_WPARAM(wParam), PointOf(lParam)) &&
             consumed();
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      POINT point = PointOf(lParam);
      // A press inside a popover belongs to it alone. A press outside an open one is still
      // reported to it, after which a right click also reaches the shell while a middle click goes
      // no further here.
      if (popoverManager_.HitTest(point)) {
        popoverManager_.HandlePointerDown(point);
        return consumed();
      }
      if (popoverManager_.IsOpen()) popoverManager_.HandlePointerDown(point);
      if (message == WM_MBUTTONDOWN) return false;
      return HandleMainShellRightButtonDown(point) && consumed();
    }
    default:
      return false;
  }
}

// Asks whether the shell may take a navigation key: the window is visible, no popover or edit is
// open, and the selection's focused surface is the navigator or one of the two tables.
bool MainWindow::CanHandleNavigationKeyFrom(HWND window) const {
  HWND main = GetHwnd();
  if (!IsVisible() || popoverManager_.IsOpen() || HasAnyActiveEdit()) return false;
  SelectionFocusedSurface surface = model_.selection.FocusedSurface();
  if (surface != SelectionFocusedSurface::kNavigator &&
      surface != SelectionFocusedSurface::kMainTable &&
      surface != SelectionFocusedSurface::kCueTable) {
    return false;
  }
  HWND focus = GetFocus();
  // The real keyboard focus is checked first. If it lies elsewhere or is null, the window the
  // message was sent to decides.
  if (focus && (focus == main || IsChild(main, focus))) return true;
  return window && (window == main || IsChild(main, window));
}

// Offers the key to the table that has the focused surface, and to the navigator if there is no
// such table or it declines. Returns false only when the navigator declines as well.
bool MainWindow::DispatchMainShellNavigationKey(unsigned key) {
  // Copied before any handler changes the selection, because the gesture commit needs the earlier
  // state.
  ShowProject before = model_;
  bool shift = IsKeyDown(VK_SHIFT);
  SelectionFocusedSurface surface = model_.selection.FocusedSurface();
  ViewContainer* container = surface == SelectionFocusedSurface::kCueTable    ? &sideContainer_
                             : surface == SelectionFocusedSurface::kMainTable ? &centerContainer_
                                                                              : nullptr;
  if (!container || !container->HandleKeyDown(key, model_, shift)) {
    if (!HandleNavigatorKeyDown(key)) return false;
    CommitEventSelectionGesture(before);
    return true;
  }
  // The active cue or event is resolved again after the row moved and before the gesture is
  // committed, so the commit sees the final selection. The track case also passes the track that
  // was active before the key.
  if (container->ActiveView() == ui::TableView::kSequences) {
    ReResolveActiveSequenceCueFromCursor();
  } else if (container->ActiveView() == ui::TableView::kTracks) {
    ReResolveActiveTrackEventFromCursor(GetActiveTrackId(before));
  }
  CommitEventSelectionGesture(before);
  RebuildNavigatorRows();
  InvalidateWindow();
  return true;
}

// Applies the same order of precedence as the WM_KEYDOWN case of FilterWindowMessage, and also
// takes system key presses and the rename key. True means the key was used here; keep both paths
// in step when changing a shortcut.
bool MainWindow::HandleNavigationAccelerator(MSG* message) {
  if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) {
    return false;
  }
  unsigned key = static_cast<unsigned>(message->wParam);
  if (HandleFocusedEditReservedKeyFrom(message->hwnd, key)) return true;
  if (key == VK_ESCAPE && popoverManager_.HandleEscapeKey()) return true;
  if (key == 'Z' && IsKeyDown(VK_CONTROL) && !IsKeyDown(VK_SHIFT) && !popoverManager_.IsOpen() &&
      !HasAnyActiveEdit()) {
    // The result is returned directly, so an undo that was not handled leaves the key to go on.
    return TryHandleReaperUndoCommand();
  }
  // VK_F1 + 1 is the code of F2. If no rename can begin, the key falls through to the end and is
  // not kept.
  if (key == VK_F1 + 1 && !popoverManager_.IsOpen() && CanHandleNavigationKeyFrom(message->hwnd) &&
      BeginFocusedNavigatorRename()) {
    return true;
  }
  if (IsNavigationKey(key)) {
    if (popoverManager_.HandleNavigationKey(static_cast<int>(key))) return true;
    if (!CanHandleNavigationKeyFrom(message->hwnd)) return false;
    DispatchMainShellNavigationKey(key);
    return true;
  }
  return false;
}

// Lets an open editor finish on Tab, Return or Escape. Both the message's window and the focused
// window are tried, since the key may be addressed to a different window than the editor.
bool MainWindow::HandleFocusedEditReservedKeyFrom(HWND window, unsigned key) {
  if (key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE) return false;
  HWND focus = GetFocus();
  // If both are the same window, the second entry becomes null and is skipped, so the handlers are
  // not asked twice.
  for (HWND candidate : {window, focus == window ? nullptr : focus}) {
    if (!candidate) continue;
    if (IsNavigatorRenameActive() && shellEditorHost_.OwnsEditorWindow(candidate)) {
      // Escape drops the rename; Tab and Return both commit it.
      if (key == VK_ESCAPE) {
        AbortNavigatorRename();
      } else {
        CommitNavigatorRename();
      }
      return true;
    }
    // The first handler to accept the key ends the chain, so the later ones must not rely on being
    // called.
    if (popoverManager_.HandleTextEditReservedKeyFrom(candidate, static_cast<int>(key)) ||
        centerContainer_.HandleActiveEditReservedKeyFrom(candidate, key) ||
        sideContainer_.HandleActiveEditReservedKeyFrom(candidate, key)) {
      return true;
    }
  }
  return false;
}

// True only for a key sent to the main window itself, not to a child, while it is undocked and
// visible with no popover or edit open. A docked window or a null message gives false.
bool MainWindow::ShouldPassKeyToReaper(const MSG* message) const {
  if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) {
    return false;
  }
  return message->hwnd && message->hwnd == GetHwnd() && !IsDocked() && IsVisible() &&
         !popoverManager_.IsOpen() && !HasAnyActiveEdit();
}

}  // namespace vlt3
