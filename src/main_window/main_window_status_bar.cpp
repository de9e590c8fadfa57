// The status line every outcome of the window reaches the user through, the status bar's items,
// and the window's context menu, which ends in the same item dispatcher.
#include <cstdio>

#include "main_window/main_window.h"
#include "model/model_lookups.h"
#include "reaper/diagnostic_log.h"
#include "reaper/frame_rate.h"
#include "ui/theme_manager.h"
#include "ui/value_formats.h"

namespace vlt3 {
namespace {

// RunContextMenuCommand does arithmetic on these ids, so their values matter as much as their
// names. The five from kMenuFollowReaper to kMenuAbout must stay consecutive because their offset
// indexes a table there, and the offset from kMenuLayoutFirst is stored as the layout mode.
constexpr int kMenuShowNavigator = 2101;
constexpr int kMenuShowSidePane = 2102;
constexpr int kMenuShowStatusBar = 2103;
constexpr int kMenuFollowReaper = 2104;
constexpr int kMenuReaperFollows = 2105;
constexpr int kMenuDisplaySettings = 2106;
constexpr int kMenuProjectFps = 2107;
constexpr int kMenuAbout = 2108;
constexpr int kMenuLayoutFirst = 2110;
constexpr int kMenuLayoutLast = 2112;
// The id carries the percentage itself: 125% becomes 2200 + 125 = 2325, and the handler subtracts
// the base to get 125 back.
constexpr int kMenuScaleBase = 2200;
// The handler accepts 50 to 200 only. A value of 225 would give id 2425, which it turns down as
// unknown.
constexpr int kWindowMenuScales[] = {50, 75, 100, 125, 150, 175, 200};
// The settings popover's title, which the menu item opens.
constexpr char kSettingsMenuText[] = "Settings & Updates...";

// An inverted rectangle counts as empty too, not just one of zero size.
bool IsEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

// The right and bottom edges are outside, so a point on the border of two adjoining items belongs
// to one of them.
bool Contains(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
         point.y < rect.bottom;
}

UINT Checked(bool on) { return MF_STRING | (on ? MF_CHECKED : MF_UNCHECKED); }

}  // namespace

// Null is taken as an empty text, which clears the message. A repeat of the current text returns
// before the log and the repaint, so the log gets one entry per change.
void MainWindow::SetStatusMessage(const char* text) {
  std::string message = text ? text : "";
  if (message == statusMessage_) return;
  statusMessage_ = std::move(message);
  reaper::WriteDiagnosticLog("status", model_, statusMessage_);
  InvalidateWindow();
}

// Counts are taken afresh from the whole model at each call, and PaintPublicStatusBar calls this
// for each paint of a visible bar.
std::string MainWindow::StatusCountsText() const {
  std::size_t events = 0;
  for (const Timecode& timecode : model_.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) events += track.events.size();
  }
  std::size_t cues = 0;
  for (const Sequence& sequence : model_.sequences) cues += sequence.cues.size();
  // Four counts of 20 digits, the longest a 64-bit size takes, need 80 bytes and the fixed text
  // 44, so the line and its terminator fit.
  char buffer[160];
  std::snprintf(buffer, sizeof(buffer),
                "%zu timecodes \xC2\xB7 %zu events \xC2\xB7 %zu sequences \xC2\xB7 %zu cues",
                model_.timecodes.size(), events, model_.sequences.size(), cues);
  return buffer;
}

std::string MainWindow::DisplaySettingsStatusText() const { return "Event View"; }

// The preset lookup gets the rate and the drop-frame flag. The fallback formats the rate alone, so
// a rate without a preset reads the same with drop-frame on or off.
std::string MainWindow::ProjectFrameRateStatusText() const {
  reaper::ProjectFrameRate rate;
  rate.framesPerSecond = projectFrameRate_;
  rate.dropFrame = projectDropFrame_;
  rate.valid = true;
  if (const reaper::ProjectFrameRatePreset* preset =
          reaper::FindMatchingProjectFrameRatePreset(rate)) {
    return std::string("FPS ") + preset->label;
  }
  return "FPS " + ui::FormatFrameRateValue(projectFrameRate_);
}

// Having no active profile counts as native. The bar and the context menu both use this to leave
// out the two follow toggles.
bool MainWindow::UsesNativeEventSelection() const {
  const DisplayProfile* profile = FindActiveDisplayProfile(model_);
  return !profile || profile->projectionMode == EventProjectionMode::kMarkersAndRegions;
}

// An empty rectangle means the bar is hidden. Clearing the stored rectangles then keeps clicks
// from reaching items of the last paint and lets TryGetStatusBarItemRect use its substitute
// anchor.
void MainWindow::PaintPublicStatusBar(ui::IDrawingBackend& backend, const RECT& rect) {
  if (IsEmpty(rect)) {
    statusBarRect_ = RECT{0, 0, 0, 0};
    statusBarHitRects_.clear();
    return;
  }
  StatusBarSpec bar;
  // The third value is the id that ActivateStatusBarItem compares, so both places must spell it
  // alike.
  bar.leftItems.push_back({kStatusBarTitle, "Veltrac3", "menu.about"});
  if (!statusMessage_.empty()) {
    bar.leftItems.push_back({kStatusBarSeparator});
    bar.leftItems.push_back({kStatusBarText, statusMessage_});
  }
  if (!UsesNativeEventSelection()) {
    bar.rightItems.push_back({kStatusBarSeparator});
    bar.rightItems.push_back({kStatusBarUncappedText, "events table"});
    bar.rightItems.push_back(
        {kStatusBarToggle, "follow cursor", "toggle.followReaper", followReaper_});
    bar.rightItems.push_back(
        {kStatusBarToggle, "cursor follows", "toggle.reaperFollows", reaperFollows_});
  }
  bar.rightItems.push_back({kStatusBarSeparator});
  bar.rightItems.push_back({kStatusBarButton, DisplaySettingsStatusText(), "menu.displaySettings"});
  bar.rightItems.push_back({kStatusBarSeparator});
  bar.rightItems.push_back({kStatusBarText, StatusCountsText()});
  bar.rightItems.push_back({kStatusBarSeparator});
  bar.rightItems.push_back({kStatusBarButton, ProjectFrameRateStatusText(), "menu.projectFps"});
  bar.reserveLeftGroup = !statusMessage_.empty();
  statusBarRect_ = rect;
  // This call receives the hit rectangles' address; clicks and popover anchors are later resolved
  // from that list.
  PaintStatusBar(backend, rect, bar, ui::ThemeManager::Get().GetDpi(), &statusBarHitRects_);
}

// With the bar hidden, a 2 by 2 pixel spot at the bottom centre stands in for any item: a client
// area of 800 by 600 gives (399, 598) to (401, 600).
bool MainWindow::TryGetStatusBarItemRect(const char* id, RECT& rect) const {
  if (!id || !*id) return false;
  for (const StatusBarHitRect& hit : statusBarHitRects_) {
    if (hit.id == id && !IsEmpty(hit.rect)) {
      rect = hit.rect;
      return true;
    }
  }
  // The bar is visible but lacks the item, as with the follow toggles in native mode, so the
  // caller has to do without an anchor.
  if (!IsEmpty(statusBarRect_)) return false;
  HWND window = GetHwnd();
  if (!window) return false;
  RECT client{};
  GetClientRect(window, &client);
  int cx = (client.left + client.right) / 2;
  rect = RECT{cx - 1, client.bottom - 2, cx + 1, client.bottom};
  return true;
}

// True means the id was recognised, not that a popover opened, as the results of the Open calls
// are dropped. The toggles ignore the anchor.
bool MainWindow::ActivateStatusBarItem(const char* id, const RECT& anchor) {
  std::string item = id ? id : "";
  if (item == "toggle.followReaper") {
    followReaper_ = !followReaper_;
    SaveUiState();
    if (followReaper_) {
      ForgetFollowSelectionState();
      RunReaperFollowSelectionPass();
    }
  } else if (item == "toggle.reaperFollows") {
    reaperFollows_ = !reaperFollows_;
    SaveUiState();
    if (reaperFollows_) {
      // Switching on forgets, pushes and primes in this order; switching off only saves the flag.
      ForgetPushedSelection();
      PushSelectionToReaperIfEnabled(nullptr, true);
      PrimeSyncedMarkerRegionSelection();
    }
  } else if (item == "menu.about") {
    OpenAboutPopover(anchor);
  } else if (item == "menu.displaySettings") {
    OpenDisplaySettingsPopover(anchor);
  } else if (item == "menu.projectFps") {
    OpenProjectFrameRatePopover(anchor);
  } else {
    return false;
  }
  InvalidateWindow();
  return true;
}

bool MainWindow::HandleStatusBarClick(POINT point) {
  if (IsEmpty(statusBarRect_) || !Contains(statusBarRect_, point)) return false;
  // The loop walks a copy because an activation may rewrite statusBarHitRects_, which would leave
  // the iteration and the id and rectangle passed along dangling.
  for (const StatusBarHitRect& hit : std::vector(statusBarHitRects_)) {
    if (IsEmpty(hit.rect) || !Contains(hit.rect, point)) continue;
    if (ActivateStatusBarItem(hit.id.c_str(), hit.rect)) {
      InvalidateWindow();
      return true;
    }
  }
  return false;
}

// A positive mode shows the bar, zero hides it, and a negative one decides by shape. In automatic
// layout 400 by 900 hides it and 1200 by 800 shows it; the vertical layout hides it at either
// size. Without a window the size is zero and the bar counts as shown.
bool MainWindow::IsStatusBarShown() const {
  if (layout_.statusBarMode > 0) return true;
  if (layout_.statusBarMode == 0) return false;
  RECT client{};
  if (HWND window = GetHwnd()) GetClientRect(window, &client);
  int width = client.right - client.left;
  int height = client.bottom - client.top;
  bool portrait = width > 0 && height > 0 &&
                  (layout_.layoutMode == 2 || (layout_.layoutMode == 0 && height > width));
  return !portrait;
}

void MainWindow::AppendWindowContextMenu(HMENU menu) {
  if (!menu) return;
  AppendMenu(menu, Checked(layout_.navigatorVisible), kMenuShowNavigator, "Show navigator");
  AppendMenu(menu, Checked(layout_.sidePaneVisible), kMenuShowSidePane, "Show separate Cue table");
  AppendMenu(menu, Checked(IsStatusBarShown()), kMenuShowStatusBar, "Show status bar");

  HMENU layoutMenu = CreatePopupMenu();
  const char* layoutNames[] = {"Automatic", "Horizontal", "Vertical"};
  // The index is at once the layout mode, the name's position and the id offset, so "Vertical" is
  // mode 2 and id 2112.
  for (int i = 0; i < 3; ++i) {
    AppendMenu(layoutMenu, Checked(layout_.layoutMode == i),
               static_cast<UINT_PTR>(kMenuLayoutFirst + i), layoutNames[i]);
  }
  // Once attached, a submenu belongs to its parent and is destroyed with it, so it needs no
  // cleanup here.
  AppendMenu(menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(layoutMenu), "Layout");

  HMENU scaleMenu = CreatePopupMenu();
  int scale = ui::ThemeManager::Get().GetUserScalePercent();
  for (int value : kWindowMenuScales) {
    std::string text = std::to_string(value) + "%";
    AppendMenu(scaleMenu, Checked(value == scale), static_cast<UINT_PTR>(kMenuScaleBase + value),
               text.c_str());
  }
  AppendMenu(menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(scaleMenu), "Interface scale");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);

  if (!UsesNativeEventSelection()) {
    AppendMenu(menu, Checked(followReaper_), kMenuFollowReaper, "Events table follows cursor");
    AppendMenu(menu, Checked(reaperFollows_), kMenuReaperFollows, "Cursor follows Events table");
  }
  AppendMenu(menu, MF_STRING, kMenuDisplaySettings, "Event view settings...");
  std::string fps = "Project frame rate: " + ProjectFrameRateStatusText() + "...";
  AppendMenu(menu, MF_STRING, kMenuProjectFps, fps.c_str());
  AppendMenu(menu, MF_STRING, kMenuAbout, kSettingsMenuText);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
}

// The point must be in client coordinates. Outside the client area the answer is false even while
// an edit or popover is open.
bool MainWindow::SuppressWindowContextMenu(POINT clientPoint) const {
  HWND window = GetHwnd();
  if (!window) return false;
  RECT client{};
  GetClientRect(window, &client);
  if (!Contains(client, clientPoint)) return false;
  return popoverManager_.IsOpen() || centerContainer_.HasActiveEdit() ||
         sideContainer_.HasActiveEdit() || IsNavigatorRenameActive();
}

bool MainWindow::HandleWindowContextMenuCommand(int id) {
  return GuardEntry("context menu", false, [&] { return RunContextMenuCommand(id); });
}

bool MainWindow::RunContextMenuCommand(int id) {
  if (id == kMenuShowNavigator || id == kMenuShowSidePane) {
    bool navigator = id == kMenuShowNavigator;
    ColumnAnimationState& animation = navigator ? navigatorAnimation_ : sideAnimation_;
    bool& visible = navigator ? layout_.navigatorVisible : layout_.sidePaneVisible;
    SelectionFocusedSurface paneSurface =
        navigator ? SelectionFocusedSurface::kNavigator : SelectionFocusedSurface::kCueTable;
    // Focus moves to the main table first, so that it does not stay on a pane about to disappear.
    if (visible && model_.selection.FocusedSurface() == paneSurface) {
      model_.selection.SetFocusedSurface(SelectionFocusedSurface::kMainTable);
    }
    AdvanceColumnAnimation(animation, visible);
    // During a slide the target decides, not the visible flag, so choosing the item again reverses
    // the movement: a pane on its way out has targetShown false and is sent back in.
    bool current = animation.running ? animation.targetShown : visible;
    StartColumnAnimation(animation, !current);
    UpdateViewContainerHosts();
  } else if (id == kMenuShowStatusBar) {
    // This writes 0 or 1, so the first use ends the automatic choice by window shape.
    layout_.statusBarMode = IsStatusBarShown() ? 0 : 1;
    SaveUiState();
    OnResize();
  } else if (id >= kMenuFollowReaper && id <= kMenuAbout) {
    static const char* const kItems[] = {"toggle.followReaper", "toggle.reaperFollows",
                                         "menu.displaySettings", "menu.projectFps", "menu.about"};
    // The table follows the id order: 2107 - 2104 = 3 selects "menu.projectFps".
    const char* item = kItems[id - kMenuFollowReaper];
    RECT anchor{0, 0, 0, 0};
    if (!TryGetStatusBarItemRect(item, anchor)) anchor = RECT{0, 0, 0, 0};
    ActivateStatusBarItem(item, anchor);
  } else if (id >= kMenuLayoutFirst && id <= kMenuLayoutLast) {
    // A divider drag begun in the old layout must end before the mode changes under it.
    EndPaneDividerDrag();
    layout_.layoutMode = id - kMenuLayoutFirst;
    SaveUiState();
    OnResize();
  } else if (id >= kMenuScaleBase + 50 && id <= kMenuScaleBase + 200) {
    if (ui::ThemeManager::Get().SetUserScalePercent(id - kMenuScaleBase, true)) {
      HandleDpiChange();
    }
  } else {
    return false;
  }
  InvalidateWindow();
  return true;
}

}  // namespace vlt3
