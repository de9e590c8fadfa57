// The window's UI state in REAPER's global ext-state and the per-project add-events settings;
// pane widths and which container hosts the cue and sequence views.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "main_window/main_window.h"
#include "persistence/project_state_store.h"
#include "reaper/reaper_api.h"
#include "reaper/state_commit.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

// Carries the window's layout, switches, column widths and add-events settings between member
// fields and storage. LoadUiState seeds missing keys, then fills the fields and both tables;
// SaveUiState writes the layout, the two follow switches and the column text, and adds the
// project's settings when the loaded project is current. The pane width setters limit a requested
// width by what the client width leaves over. UpdateViewContainerHosts moves the cue and sequence
// views between the containers, and sideViewsHostedInCenter_ tells SaveUiState which table holds
// their widths.
constexpr char kLayoutKey[] = "vlt3_shell_layout_v2";
constexpr char kColumnsKey[] = "vlt3_shell_columns";
constexpr char kFollowReaperKey[] = "vlt3_follow_reaper";
constexpr char kReaperFollowsKey[] = "vlt3_reaper_follows";
constexpr char kCheckUpdatesKey[] = "vlt3_check_updates_automatically";
constexpr char kLastCheckKey[] = "vlt3_update_last_check_epoch";
constexpr char kServerEnabledKey[] = "vlt3_ma_server_enabled";
constexpr char kServerPortKey[] = "vlt3_ma_server_port";

// This order is used both for the saved column text and for the view list given to the center
// container.
constexpr ui::TableView kCenterColumnViews[] = {ui::TableView::kEvents, ui::TableView::kTracks,
                                                ui::TableView::kMarkersRegions,
                                                ui::TableView::kTimecodes};
constexpr ui::TableView kSideColumnViews[] = {ui::TableView::kCues, ui::TableView::kSequences};

// In layout units, which are pixels at 96 DPI, so compare it with ShellClientWidthInLayoutUnits
// and not with raw client pixels.
constexpr int kCenterMinWidth = 492;
constexpr int kDividerWidth = 10;

// Just the exact text "0" means off; an empty or unexpected value reads as on.
bool ReadSwitch(const std::string& value) { return value != "0"; }

// {80, 120, 64} becomes "80,120,64". An empty list gives an empty string, which SaveUiState avoids
// by skipping such views.
std::string JoinWidths(const std::vector<int>& widths) {
  std::string text;
  for (int width : widths) {
    if (!text.empty()) text += ',';
    text += std::to_string(width);
  }
  return text;
}

void CopyHostedViewWidths(const VirtualTable& from, VirtualTable& to, int dpi) {
  for (ui::TableView view : {ui::TableView::kCues, ui::TableView::kSequences}) {
    // A view with no stored widths is skipped, so the target table keeps what it has.
    std::vector<int> widths = from.StoredColumnWidths(view);
    if (!widths.empty()) to.RestoreColumnWidths(view, widths, dpi);
  }
}

bool IsSideView(ui::TableView view) {
  return view == ui::TableView::kSequences || view == ui::TableView::kCues;
}

}  // namespace

void MainWindow::LoadUiState() {
  // Paired with keys by position: "v3" seeds the columns key and "0" the last check time. The loop
  // runs over keys, so an entry added to one array needs its partner at the same place in the
  // other.
  const std::string defaults[] = {
      SerializeLayoutPrefs(layout_),       "v3", "1", "1", "1", "0", "1",
      std::to_string(kDefaultListenerPort)};
  const char* keys[] = {kLayoutKey,       kColumnsKey,   kFollowReaperKey,  kReaperFollowsKey,
                        kCheckUpdatesKey, kLastCheckKey, kServerEnabledKey, kServerPortKey};
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    // Only missing keys are written, so values the user already has survive; the final true makes
    // REAPER keep them across sessions.
    if (!reaper::HasExtState(section_, keys[i])) {
      reaper::SetExtState(section_, keys[i], defaults[i].c_str(), true);
    }
  }
  followReaper_ = ReadSwitch(reaper::GetExtState(section_, kFollowReaperKey));
  reaperFollows_ = ReadSwitch(reaper::GetExtState(section_, kReaperFollowsKey));
  checkUpdatesAutomatically_ = ReadSwitch(reaper::GetExtState(section_, kCheckUpdatesKey));
  std::int64_t epoch = 0;
  // Text that isn't a whole number and negative values both end up as 0; "-5" parses but fails the
  // second test.
  lastUpdateCheckEpoch_ =
      TryParseWholeInt64(reaper::GetExtState(section_, kLastCheckKey), epoch) && epoch >= 0 ? epoch
                                                                                            : 0;
  serverEnabled_ = ReadSwitch(reaper::GetExtState(section_, kServerEnabledKey));
  if (!TryParseListenerPort(reaper::GetExtState(section_, kServerPortKey), serverPort_)) {
    serverPort_ = kDefaultListenerPort;
  }
  layout_ = ParseLayoutPrefs(reaper::GetExtState(section_, kLayoutKey));

  std::string columns = reaper::GetExtState(section_, kColumnsKey);
  // Column text that isn't recognised leaves visibility, widths and sort modes as they are. The
  // switches, port and layout are already loaded by now, so this return must stay behind them.
  if (!IsColumnStateText(columns)) return;
  ui::EventTableColumnVisibility visibility;
  if (TryReadSerializedEventColumns(columns, visibility)) {
    centerContainer_.Table().SetEventColumnVisibility(visibility);
  }
  int dpi = ui::ThemeManager::Get().GetDpi();
  // The "side." widths go to the side table even if the pane is hidden; UpdateViewContainerHosts
  // copies them to the center table when it changes hosts.
  for (auto [prefix, container] :
       {std::pair{"center.", &centerContainer_}, std::pair{"side.", &sideContainer_}}) {
    for (const SerializedColumnWidths& entry : ReadSerializedColumnWidths(columns, prefix)) {
      container->Table().RestoreColumnWidths(entry.view, entry.widths, dpi);
    }
  }
  for (auto [prefix, container] :
       {std::pair{"center.", &centerContainer_}, std::pair{"side.", &sideContainer_}}) {
    for (const SerializedSortMode& entry : ReadSerializedEventSortModes(columns, prefix)) {
      container->Table().RestoreEventSortMode(entry.view, entry.byTrack
                                                              ? ui::EventSortMode::kTrackName
                                                              : ui::EventSortMode::kBuildOrder);
    }
  }
}

// The result speaks for the project part alone: true when that part is skipped, otherwise whatever
// the project store reports. The global ext-state writes come first and happen in either case.
bool MainWindow::SaveUiState() const {
  reaper::SetExtState(section_, kLayoutKey, SerializeLayoutPrefs(layout_).c_str(), true);
  reaper::SetExtState(section_, kFollowReaperKey, followReaper_ ? "1" : "0", true);
  reaper::SetExtState(section_, kReaperFollowsKey, reaperFollows_ ? "1" : "0", true);

  const VirtualTable& center = centerContainer_.Table();
  std::string columns = "v3";
  for (ui::TableView view : kCenterColumnViews) {
    std::vector<int> widths = center.StoredColumnWidths(view);
    // A view without stored widths gets no entry, so the next load restores nothing for it.
    if (widths.empty()) continue;
    columns += std::string(";center.") + ColumnViewToken(view) + "=" + JoinWidths(widths);
  }
  columns += center.StoredEventSortMode(ui::TableView::kEvents) == ui::EventSortMode::kTrackName
                 ? ";center.events.sort=track"
                 : ";center.events.sort=time";
  columns += ";center.events.cuecols=" + EventColumnListText(center.EventColumnVisibility());
  // The cue and sequence widths are current in the table that hosts them now; the other table may
  // hold older ones. They are saved under "side." either way, so loading doesn't depend on where
  // they were hosted.
  const VirtualTable& sideHost =
      sideViewsHostedInCenter_ ? centerContainer_.Table() : sideContainer_.Table();
  for (ui::TableView view : kSideColumnViews) {
    std::vector<int> widths = sideHost.StoredColumnWidths(view);
    if (widths.empty()) continue;
    columns += std::string(";side.") + ColumnViewToken(view) + "=" + JoinWidths(widths);
  }
  reaper::SetExtState(section_, kColumnsKey, columns.c_str(), true);

  // Only into the project the model was loaded from: another current project, or none loaded
  // (an unsupported REAPER), keeps its own settings.
  if (loadedProjectIdentity_.empty() ||
      reaper::GetCurrentProjectIdentity() != loadedProjectIdentity_) {
    return true;
  }
  std::string status;
  return ProjectStateStore::SaveProjectUiState(reaper::GetCurrentProjectHandle(),
                                               BuildProjectUiState(), status);
}

std::string MainWindow::BuildProjectUiState() const {
  ProjectUiSettings settings;
  settings.addEventsMultiMode = ribbonToolState_.addEventsMultiMode;
  settings.addEventsIntervalText = ribbonToolState_.addEventsIntervalText;
  settings.addCount = ribbonToolState_.addCount;
  return BuildProjectUiStateText(settings);
}

void MainWindow::ApplyProjectUiState(std::string_view text) {
  ProjectUiSettings settings;
  // Starts from the current values, so a setting that the text doesn't change comes back out as it
  // was.
  settings.addEventsMultiMode = ribbonToolState_.addEventsMultiMode;
  settings.addEventsIntervalText = ribbonToolState_.addEventsIntervalText;
  settings.addCount = ribbonToolState_.addCount;
  ApplyProjectUiStateText(text, settings);
  ribbonToolState_.addEventsMultiMode = settings.addEventsMultiMode;
  ribbonToolState_.addEventsIntervalText = settings.addEventsIntervalText;
  ribbonToolState_.addCount = settings.addCount;
}

void MainWindow::ResetWindowLayoutToDefaults() {
  // Edits and pointer captures end before the scale and columns change, so none of them goes on
  // against the old geometry.
  AbortActiveViewEdits();
  centerContainer_.Table().CancelPointerCapture();
  sideContainer_.Table().CancelPointerCapture();
  if (ui::ThemeManager::Get().SetUserScalePercent(100, true)) HandleDpiChange();
  // Read after the scale reset, because that can change the DPI the column widths are restored
  // for.
  int dpi = ui::ThemeManager::Get().GetDpi();
  const ui::EventTableColumnVisibility defaults;
  const ui::TableView centerOrder[] = {ui::TableView::kEvents,         ui::TableView::kTracks,
                                       ui::TableView::kMarkersRegions, ui::TableView::kTimecodes,
                                       ui::TableView::kCues,           ui::TableView::kSequences};
  const ui::TableView sideOrder[] = {ui::TableView::kCues,           ui::TableView::kSequences,
                                     ui::TableView::kEvents,         ui::TableView::kTracks,
                                     ui::TableView::kMarkersRegions, ui::TableView::kTimecodes};
  for (auto [container, order] :
       {std::pair{&centerContainer_, centerOrder}, std::pair{&sideContainer_, sideOrder}}) {
    VirtualTable& table = container->Table();
    table.SetEventColumnVisibility(defaults);
    // Inside the pair the array has become a plain pointer without a length, so the 6 must match
    // the number of views in both order arrays.
    for (int i = 0; i < 6; ++i) table.RestoreColumnWidths(order[i], {}, dpi);
    table.SetHScrollFraction(0.0);
  }
  // The visibility flags of the navigator and side pane aren't assigned here, so resetting the
  // widths doesn't reopen a hidden pane.
  layout_.navigatorWidth = 340;
  layout_.sidePaneWidth = 320;
  layout_.layoutMode = 0;
  layout_.portraitPaneSplit = 500;
  layout_.portraitColumnSplit = 500;
  layout_.statusBarMode = -1;
  SaveUiState();
  InvalidateWindow();
}

// Converts the client width to 96-DPI units: 1440 pixels at 144 DPI give 960. The result is 0
// without a window or with an empty client area, and the width setters then apply just their fixed
// limits.
int MainWindow::ShellClientWidthInLayoutUnits() const {
  HWND window = GetHwnd();
  if (!window) return 0;
  RECT client{};
  GetClientRect(window, &client);
  int width = client.right - client.left;
  if (width <= 0) return 0;
  int dpi = ui::ThemeManager::Get().GetDpi();
  return dpi <= 0 ? width : ui::MulDiv(width, 96, dpi);
}

// Returns true only when the stored width changes. The limit is what the side pane and the
// center's minimum leave over, held within the navigator's own range.
bool MainWindow::SetNavigatorPaneWidth(int requested) {
  int maximum = kNavigatorMaxWidth;
  int w = ShellClientWidthInLayoutUnits();
  if (w > 0) {
    int navigatorCost = layout_.navigatorVisible ? std::max(layout_.navigatorWidth, 0) + 10 : 0;
    int sideInEffect =
        std::clamp(w - navigatorCost - kCenterMinWidth, kSidePaneMinWidth, kSidePaneMaxWidth);
    // The side pane counts with the width it can really have now, which may be less than the
    // stored one. With 1200 units, a navigator of 340 and a side pane of 320, 1200 - 350 - 492
    // leaves 358, so 320 stands; the navigator may then grow to 1200 - 330 - 492 = 378, if the
    // fixed limits allow it.
    sideInEffect = std::max(std::min(sideInEffect, layout_.sidePaneWidth), 0);
    int sideCost = !layout_.sidePaneVisible                    ? 0
                   : layout_.sidePaneWidth < kSidePaneMinWidth ? kSidePaneMinWidth + kDividerWidth
                                                               : sideInEffect + kDividerWidth;
    maximum = std::clamp(w - sideCost - kCenterMinWidth, kNavigatorMinWidth, kNavigatorMaxWidth);
  }
  // The maximum is never below the minimum, so in a window too narrow for everything the pane
  // minimum wins over the center's.
  int width = requested < kNavigatorMinWidth ? kNavigatorMinWidth : std::min(requested, maximum);
  if (width == layout_.navigatorWidth) return false;
  layout_.navigatorWidth = width;
  return true;
}

// Works like SetNavigatorPaneWidth with one more round: it finds the side pane's effective width,
// from that the navigator's, and from that the side pane's limit.
bool MainWindow::SetSidePaneWidth(int requested) {
  int maximum = kSidePaneMaxWidth;
  int w = ShellClientWidthInLayoutUnits();
  if (w > 0) {
    int navigatorCost =
        layout_.navigatorVisible ? std::max(layout_.navigatorWidth, 0) + kDividerWidth : 0;
    int sideInEffect =
        std::clamp(w - navigatorCost - kCenterMinWidth, kSidePaneMinWidth, kSidePaneMaxWidth);
    sideInEffect = std::max(std::min(sideInEffect, layout_.sidePaneWidth), 0);
    int sideCost = !layout_.sidePaneVisible                    ? 0
                   : layout_.sidePaneWidth < kSidePaneMinWidth ? kSidePaneMinWidth + kDividerWidth
                                                               : sideInEffect + kDividerWidth;
    int navigatorInEffect =
        std::clamp(w - sideCost - kCenterMinWidth, kNavigatorMinWidth, kNavigatorMaxWidth);
    navigatorInEffect = std::max(std::min(navigatorInEffect, layout_.navigatorWidth), 0);
    // A visible navigator stored below its minimum is charged at the minimum. With 1200 units, a
    // navigator of 340 and a side pane of 320, the cost is 350 and the side limit 1200 - 350 - 492
    // = 358, if the fixed limits allow it.
    int navigatorCostForSide = !layout_.navigatorVisible ? 0
                               : layout_.navigatorWidth < kNavigatorMinWidth
                                   ? kNavigatorMinWidth + kDividerWidth
                                   : navigatorInEffect + kDividerWidth;
    maximum = std::clamp(w - navigatorCostForSide - kCenterMinWidth, kSidePaneMinWidth,
                         kSidePaneMaxWidth);
  }
  int width = requested < kSidePaneMinWidth ? kSidePaneMinWidth : std::min(requested, maximum);
  if (width == layout_.sidePaneWidth) return false;
  layout_.sidePaneWidth = width;
  return true;
}

void MainWindow::ResetMainShellRects() {
  navigatorCollapseButton_ = RECT{0, 0, 0, 0};
  sideCollapseButton_ = RECT{0, 0, 0, 0};
  navigatorExpand_ = RECT{0, 0, 0, 0};
  sideExpand_ = RECT{0, 0, 0, 0};
}

void MainWindow::UpdateViewContainerHosts() {
  // The side pane counts as collapsed only once its animation has stopped near zero width, so its
  // views stay there while it slides shut.
  bool collapsed = !layout_.sidePaneVisible && !sideAnimation_.running &&
                   std::abs(sideAnimation_.widthFraction) <= 0.001f;
  ui::TableView centerActive = centerContainer_.ActiveView();
  // Remembers the last view that belongs to the center, to return to when a cue or sequence view
  // moves back to the side pane.
  if (!IsSideView(centerActive)) lastCenterView_ = centerActive;
  ui::TableView sideActive = sideContainer_.ActiveView();
  // Widths are copied just when the host changes, from the table that held the views until now.
  // Copying on each call could overwrite newer widths.
  if (collapsed != sideViewsHostedInCenter_) {
    int dpi = ui::ThemeManager::Get().GetDpi();
    if (collapsed) {
      CopyHostedViewWidths(sideContainer_.Table(), centerContainer_.Table(), dpi);
    } else {
      CopyHostedViewWidths(centerContainer_.Table(), sideContainer_.Table(), dpi);
    }
    sideViewsHostedInCenter_ = collapsed;
  }
  std::vector<ui::TableView> center(std::begin(kCenterColumnViews), std::end(kCenterColumnViews));
  std::vector<ui::TableView> side(std::begin(kSideColumnViews), std::end(kSideColumnViews));
  if (collapsed) {
    // The cue table's own pane is gone, so focus passes to the main table, which now shows the
    // cues.
    if (model_.selection.FocusedSurface() == SelectionFocusedSurface::kCueTable) {
      model_.selection.SetFocusedSurface(SelectionFocusedSurface::kMainTable);
    }
    center.insert(center.end(), side.begin(), side.end());
    centerContainer_.SetViews(center, centerActive);
    sideContainer_.SetViews(side, sideActive);
    return;
  }
  // If the center was showing cues when the pane came back, cues become active in the side pane
  // and the center returns to lastCenterView_.
  if (IsSideView(centerActive)) {
    sideActive = centerActive;
    centerActive = lastCenterView_;
  }
  centerContainer_.SetViews(center, centerActive);
  sideContainer_.SetViews(side, sideActive);
}

}  // namespace vlt3
