// The window's side of the navigator pane: its rows built from the show model, clicks, double
// clicks and keys on them, the in-place rename of timecodes and tracks, the navigator's edits
// committed to REAPER, and the selections resolved from the cursor that other input shares.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "main_window/main_window.h"
#include "main_window/navigator_rows.h"
#include "model/active_entities.h"
#include "model/model_lookups.h"
#include "model/property_edits.h"
#include "model/visible_events.h"
#include "reaper/shortcuts.h"
#include "reaper/state_commit.h"
#include "reaper/transport.h"
#include "ui/theme_manager.h"
#include "views/navigator_actions.h"

namespace vlt3 {

namespace {

// A track number from 1 to 9 is appended to form the action name, for example _VLT3_SelectTrack3.
constexpr char kSelectTrackCommandPrefix[] = "_VLT3_SelectTrack";
constexpr char kCreateEventCommand[] = "_VLT3_CreateEventAtCursor";
constexpr char kCommitFailedText[] = "Project model commit failed";
constexpr int kShortcutTrackCount = 9;

// The high bit means the key is down at the moment of the call; the low bit is masked out, because
// it does not tell whether the key is held.
bool IsKeyHeld(int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; }

// Left and top belong to the rectangle, right and bottom do not: with left 10 and right 20, x = 20
// is outside. An empty rectangle contains no point.
bool Contains(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
         point.y < rect.bottom;
}

std::string TrackShortcutText(int number) {
  return reaper::GetActionShortcutText(
      (std::string(kSelectTrackCommandPrefix) + std::to_string(number)).c_str());
}

double CursorOrZero() { return reaper::GetCurrentMarkPosition(0.0); }

// Rows and nodes number their kinds differently. Row kinds 0 and 1 become timecode node 2, track
// row 3 becomes node 1, marker/region row 4 becomes node 3, and the unassigned row 5 becomes node
// 4. A section header, row kind 2, leaves the node as constructed.
ui::NavigatorNode DescribeNavigatorNode(const NavigatorRow& row) {
  ui::NavigatorNode node;
  switch (row.kind) {
    case 0:
    case 1:
      node.kind = 2;
      node.timecodeId = row.timecodeId;
      break;
    case 3:
      node.kind = 1;
      node.timecodeId = row.timecodeId;
      node.trackId = row.trackId;
      break;
    case 4:
      node.kind = 3;
      node.timecodeId = row.timecodeId;
      node.regionId = row.regionId;
      node.markerRegionId = row.markerRegionId;
      break;
    case 5:
      node.kind = 4;
      break;
    default:
      break;
  }
  return node;
}

std::vector<ui::NavigatorNode> BuildVisibleNavigatorNodes(const NavigatorView& view) {
  std::vector<ui::NavigatorNode> nodes;
  for (int index = 0; index < view.RowCount(); ++index) {
    ui::NavigatorNode node = DescribeNavigatorNode(*view.RowAt(index));
    // Section headers are left out, so a Shift range that spans two sections does not take them
    // in.
    if (node.kind != 0) nodes.push_back(std::move(node));
  }
  return nodes;
}

// Finds the row that keys and rename act on: the previous index if it still names a row that is
// not a header, else the first selected row, else the first row that is not a header, else -1. It
// keeps a position and not an identity, so after a rebuild the index may name another item.
int ResolveFocusedNavigatorRowIndex(const NavigatorView& view, int previous) {
  if (const NavigatorRow* row = view.RowAt(previous); row != nullptr && row->kind != 2) {
    return previous;
  }
  for (int index = 0; index < view.RowCount(); ++index) {
    if (view.RowAt(index)->selected) return index;
  }
  for (int index = 0; index < view.RowCount(); ++index) {
    if (view.RowAt(index)->kind != 2) return index;
  }
  return -1;
}

// Callers read this before they apply the selection and hand it on afterwards, so that
// SelectActiveTimecodeAtCursor can put it back. The copy does not depend on what the selection
// does to the timecode.
std::string RememberedTrackIdOf(const ShowProject& model, const ui::NavigatorNode& node) {
  if (node.kind != 2) return "";
  const Timecode* timecode = FindTimecode(model, node.timecodeId);
  return timecode != nullptr ? timecode->rememberedTrackId : "";
}

// After a navigator selection without Ctrl or Shift: a newly picked track or timecode selects its
// event at the cursor; a new active timecode re-projects when the projection depends on it.
void FollowNavigatorSelection(MainWindow& window, const ui::NavigatorNode& node, bool plain,
                              bool trackKept, const std::string& previousTimecode,
                              const std::string& rememberedTrack) {
  // A track that the caller reports as kept does not resolve its event again, so clicking a track
  // already selected does not run the cursor lookup.
  if (plain && node.kind == 1 && !node.trackId.empty() && !trackKept) {
    window.SelectActiveTrackAtCursor(node.trackId);
  }
  const std::string activeTimecode = GetActiveTimecodeId(window.Model());
  // Both the timecode's cursor selection and the projection below depend on a change of active
  // timecode, so picking another track of the same timecode ends here.
  if (activeTimecode == previousTimecode) return;
  if (plain && node.kind == 2) window.SelectActiveTimecodeAtCursor(activeTimecode, rememberedTrack);
  const DisplayProfile* profile = FindActiveDisplayProfile(std::as_const(window.Model()));
  // The projection follows the active timecode only in the markers-and-regions mode, and there
  // only when its events are scoped to that timecode or each track has its own lane. Other
  // profiles skip the work.
  if (profile != nullptr && profile->projectionMode == EventProjectionMode::kMarkersAndRegions &&
      (profile->nativeEventScope == NativeProjectionEventScope::kActiveTimecode ||
       profile->nativeLaneMode == NativeProjectionLaneMode::kLanePerTrack)) {
    window.SyncEventNativeProjection(true, nullptr, nullptr);
  }
}

}  // namespace

// Replaces the rows wholesale from the model and the window's scope flags. Pointers from RowAt
// taken earlier must not be used after this call; handlers copy what they need into a node first.
void MainWindow::RebuildNavigatorRows() {
  NavigatorRowsOptions options;
  options.tracksExpanded = navigatorScopeTracks_;
  options.markersExpanded = navigatorScopeMarkerRegions_;
  options.unassignedScope = navigatorScopeUnassigned_;
  options.showMarkers = markersShown_;
  options.showRegions = regionsShown_;
  // The mask keeps the low three bytes of the theme colour and drops the top one.
  options.fallbackColor =
      static_cast<std::uint32_t>(ui::ThemeManager::Get().colors[ui::kFocusOutline]) & 0xFFFFFFu;
  options.cursor = [](double fallback) { return reaper::GetCursorPosition(fallback); };
  options.trackShortcut = TrackShortcutText;
  navigator_.SetRows(BuildNavigatorRows(model_, options));
  // Must follow SetRows, because the index is checked against the new rows.
  focusedNavigatorRow_ = ResolveFocusedNavigatorRowIndex(navigator_, focusedNavigatorRow_);
  SyncViewContainers();
}

// Updates shortcut texts without rebuilding the rows from the model. It edits copies and hands
// them back only if a caption differs; the result tells the caller whether a row or the create
// label changed.
bool MainWindow::RefreshActionShortcutLabels() {
  std::vector<NavigatorRow> rows;
  rows.reserve(static_cast<std::size_t>(navigator_.RowCount()));
  for (int index = 0; index < navigator_.RowCount(); ++index)
    rows.push_back(*navigator_.RowAt(index));
  bool changed = false;
  int number = 0;
  for (NavigatorRow& row : rows) {
    if (row.kind != 3) continue;
    // The number is the position among the track rows, with other rows not counted. The tenth
    // track row and those after it get an empty caption, which also removes one left from an
    // earlier position.
    ++number;
    std::string text = number <= kShortcutTrackCount ? TrackShortcutText(number) : std::string();
    if (row.caption == text) continue;
    row.caption = std::move(text);
    changed = true;
  }
  if (changed) navigator_.SetRows(std::move(rows));
  std::string createLabel = reaper::GetActionShortcutText(kCreateEventCommand);
  if (createLabel != cachedShortcutLabels_) {
    cachedShortcutLabels_ = std::move(createLabel);
    changed = true;
  }
  return changed;
}

// Saves an edit already made in model_; before must be the copy taken ahead of it. The scope is
// told the outcome on both paths, and an undo point is recorded only after the save succeeded.
void MainWindow::CommitNavigatorEdit(ProductCommitScope& scope, const char* label,
                                     const ShowProject& before, bool syncProjection) {
  std::int32_t changeCount = -1;
  std::string message;
  if (!reaper::CommitProjectStateChange(model_, label, &changeCount, &message)) {
    // The project did not take the edit: nothing of it stays in memory or in the history.
    model_ = before;
    FinishGuardedInPlaceProductChange(scope, false);
    SetStatusMessage(message.empty() ? kCommitFailedText : message.c_str());
    RefreshAfterRolledBackEdit();
    return;
  }
  FinishGuardedInPlaceProductChange(scope, true);
  if (changeCount >= 0) lastChangeCount_ = changeCount;
  RecordVeltracUndoPoint(label, std::nullopt, std::nullopt, nullptr, 0, false);
  // Runs after the save and gets the copy from before the edit along with the changed model.
  // Creations pass false here, lock and disable toggles pass true.
  if (syncProjection) SyncEventNativeProjection(true, nullptr, &before);
  RebuildNavigatorRows();
  InvalidateArrangeOverlay();
  InvalidateWindow();
}

// Opens the scope, copies the model and lets the callback make the item. A false result skips the
// commit without restoring the copy, so a callback must return false only when it left nothing to
// save.
void MainWindow::CommitNavigatorCreation(const char* label,
                                         const std::function<bool(ModelMutationContext&)>& create) {
  ProductCommitScope scope(*this);
  if (!scope.Ok() || scope.Context() == nullptr) {
    SetStatusMessage(scope.Error().c_str());
    InvalidateWindow();
    return;
  }
  const ShowProject before = model_;
  if (create(*scope.Context())) CommitNavigatorEdit(scope, label, before, false);
}

// Tests the footer, the section buttons, the row buttons and last the row itself. The order
// matters because the buttons lie on rows: a row test made earlier would turn a button click into
// a selection. True means the click was used.
bool MainWindow::HandleNavigatorClick(POINT point) {
  HWND window = GetHwnd();
  // Shared by the button branches. Besides the window focus it marks the navigator as the focused
  // surface, which HandleNavigatorKeyDown requires before it takes a key.
  const auto focus = [&] {
    if (window) SetFocus(window);
    model_.selection.SetFocusedSurface(SelectionFocusedSurface::kNavigator);
  };

  if (navigator_.HitTestFooterAction(point)) {
    focus();
    navigatorScopeUnassigned_ = false;
    CommitNavigatorCreation("VLT3: Add timecode", [&](ModelMutationContext& context) {
      const ui::NavigatorCreateResult created =
          ui::CreateNavigatorTimecode(model_, context, model_.selection);
      if (!created.message.empty()) SetStatusMessage(created.message.c_str());
      return created.created;
    });
    return true;
  }

  const int addRow = navigator_.HitTestSectionAddButton(point);
  if (const NavigatorRow* row = navigator_.RowAt(addRow)) {
    focus();
    navigatorScopeUnassigned_ = false;
    std::string target = GetActiveTimecodeId(model_);
    // The new track goes to the active timecode, or to the first one when none is active.
    if (target.empty() && !model_.timecodes.empty()) target = model_.timecodes.front().id;
    if (row->section != 1) return false;
    CommitNavigatorCreation("VLT3: Add track", [&](ModelMutationContext& context) {
      const bool created =
          ui::CreateNavigatorTrack(model_, context, model_.selection, target).created;
      // Expands the track section so that the new row shows. It is set inside the callback because
      // the commit that follows rebuilds the rows from this flag.
      if (created) navigatorScopeTracks_ = true;
      return created;
    });
    return true;
  }

  const int collapseRow = navigator_.HitTestSectionCollapseButton(point);
  if (const NavigatorRow* row = navigator_.RowAt(collapseRow); row != nullptr && row->kind == 2) {
    focus();
    // Expansion is window state and not part of the model, so this branch needs no scope, commit
    // or undo point.
    if (row->section == 2) navigatorScopeMarkerRegions_ = !navigatorScopeMarkerRegions_;
    if (row->section == 1) navigatorScopeTracks_ = !navigatorScopeTracks_;
    RebuildNavigatorRows();
    InvalidateWindow();
    return true;
  }

  const NavigatorRowActionHit action = navigator_.HitTestRowAction(point);
  // Part 0 means that no button was hit. Part 1 toggles the lock and part 2 the disabled state.
  if (action.row >= 0 && action.part != 0) {
    const NavigatorRow* row = navigator_.RowAt(action.row);
    if (row == nullptr) return false;
    // Copied out of the row now, because a successful commit below replaces the rows that the
    // pointer refers to.
    const ui::NavigatorNode node = DescribeNavigatorNode(*row);
    ProductCommitScope scope(*this);
    if (!scope.Ok()) {
      SetStatusMessage(scope.Error().c_str());
      InvalidateWindow();
      return true;
    }
    const ShowProject before = model_;
    const ui::NavigatorActionResult toggled = ui::ApplyNavigatorRowStateAction(
        model_, node,
        action.part == 1 ? ui::NavigatorRowStateAction::kToggleLocked
                         : ui::NavigatorRowStateAction::kToggleDisabled);
    focus();
    if (!toggled.message.empty()) SetStatusMessage(toggled.message.c_str());
    if (toggled.changed) {
      CommitNavigatorEdit(
          scope,
          action.part == 2 ? "VLT3: Toggle navigator disable" : "VLT3: Toggle navigator lock",
          before, true);
    }
    return true;
  }

  const int index = navigator_.HitTestRow(point);
  const NavigatorRow* row = navigator_.RowAt(index);
  if (row == nullptr) return false;
  if (window) SetFocus(window);
  // A header click opens the matching table and changes no item selection: section 1 shows the
  // tracks, section 2 the markers and regions. Focus goes to the table, so the arrow keys do not
  // move in the navigator afterwards.
  if (row->kind == 2) {
    model_.selection.SetFocusedSurface(SelectionFocusedSurface::kMainTable);
    if (row->section == 1) {
      centerContainer_.SetActiveView(ui::TableView::kTracks);
    } else if (row->section == 2) {
      navigatorScopeUnassigned_ = false;
      centerContainer_.SetActiveView(ui::TableView::kMarkersRegions);
    } else {
      return true;
    }
    SyncViewContainers();
    InvalidateWindow();
    return true;
  }

  focusedNavigatorRow_ = index;
  ui::NavigatorSelectionRequest request;
  request.node = DescribeNavigatorNode(*row);
  request.toggle = IsKeyHeld(VK_CONTROL);
  request.range = IsKeyHeld(VK_SHIFT);
  // A Shift range needs the order of the rows as shown, which the model alone does not give.
  request.visibleNodes = BuildVisibleNavigatorNodes(navigator_);
  request.currentView = centerContainer_.ActiveView();
  const ui::NavigatorNode& node = request.node;
  // Saved for a double click, whose first click passes through here. The selection is copied
  // before this click changes it; on a row without a track the id is empty, and nothing is
  // restored later.
  lastClickedTrackId_ = node.trackId;
  navigatorClickSelection_ = model_.selection;
  navigatorScopeUnassigned_ = row->kind == 5;
  const ShowProject before = model_;
  model_.selection.SetFocusedSurface(SelectionFocusedSurface::kNavigator);
  // The active timecode and the remembered track must be read before the request is applied, since
  // the follow-up compares the old timecode with the new one.
  const std::string previousTimecode = GetActiveTimecodeId(model_);
  const std::string rememberedTrack = RememberedTrackIdOf(model_, node);
  const ui::NavigatorSelectionResult selected =
      ui::ApplyNavigatorSelectionRequest(model_, model_.selection, request);
  // Uses the selection in the copy, because the clicked track is normally in the live one by now.
  FollowNavigatorSelection(*this, node, !request.toggle && !request.range,
                           before.selection.Contains(SelectionEntityKind::kTrack, node.trackId),
                           previousTimecode, rememberedTrack);
  centerContainer_.SetActiveView(selected.view);
  CommitEventSelectionGesture(before);
  RebuildNavigatorRows();
  InvalidateWindow();
  return true;
}

// A double click on the name starts a rename, and elsewhere on a track row it selects the track's
// events. On a marker/region row it selects the events for that region; other rows are left
// unhandled.
bool MainWindow::HandleNavigatorDoubleClick(POINT point) {
  const int index = navigator_.HitTestRow(point);
  const NavigatorRow* row = navigator_.RowAt(index);
  if (row == nullptr) return false;
  const NavigatorRowActionHit action = navigator_.HitTestRowAction(point);
  // A button that overlaps the name area keeps its double click; the rename starts only if no
  // button part was hit.
  if (Contains(navigator_.NameEditRect(index), point) && (action.part == 0 || action.row < 0)) {
    return BeginNavigatorRename(index);
  }
  const ui::NavigatorNode node = DescribeNavigatorNode(*row);
  if (node.kind != 1 && node.kind != 3) return false;
  if (HWND window = GetHwnd()) SetFocus(window);
  focusedNavigatorRow_ = index;
  // The first click of the double click selected on its own; its selection is undone.
  if (node.kind == 1 && !lastClickedTrackId_.empty() && node.trackId == lastClickedTrackId_) {
    // Without this, double clicking one of three selected tracks would act on one track, as the
    // plain first click had already reduced the selection. With it, the three are back and the
    // branch for several tracks applies.
    model_.selection = navigatorClickSelection_;
  }
  // Cleared so that a later double click cannot restore this older selection.
  lastClickedTrackId_.clear();
  model_.selection.SetFocusedSurface(SelectionFocusedSurface::kNavigator);

  if (node.kind == 3) {
    if (node.markerRegionId.empty()) return false;
    SelectEventsOnlyForNativeRegions(std::set<std::string>{node.markerRegionId}, false);
    // Set again after the events are selected, so that the navigator has the focus whatever that
    // call did to it.
    model_.selection.SetFocusedSurface(SelectionFocusedSurface::kNavigator);
    RebuildNavigatorRows();
    InvalidateArrangeOverlay();
    InvalidateWindow();
    return true;
  }

  // Taken after the restore above, so it holds the events selected before the first click. The
  // toggle below compares with these.
  const SelectionIdSet kept = model_.selection.SelectedIds(SelectionEntityKind::kEvent);
  const ShowProject before = model_;
  const SelectionIdSet& selectedTracks = model_.selection.SelectedIds(SelectionEntityKind::kTrack);
  SelectionIdSet tracks;
  // A double click within a selection of two or more tracks collects the events of all of them. On
  // a track outside it, or the only one selected, that track becomes active and stands alone.
  if (selectedTracks.contains(node.trackId) && selectedTracks.size() >= 2) {
    tracks = selectedTracks;
  } else {
    SetActiveTrack(model_, model_.selection, node.trackId);
    // Built from the node's id: selectedTracks refers to the live selection, which SetActiveTrack
    // may just have changed.
    tracks = SelectionIdSet{node.trackId};
  }
  std::string primary;
  const std::vector<EventSelectionEntry> entries =
      VisibleEventsOfTracks(model_, tracks, node.trackId, &primary);
  const TimecodeTrack* track = FindTrack(model_, node.trackId);
  // An empty result from a track that is not visible would look like a click without effect, so
  // the status line says why.
  if (entries.empty() && track != nullptr && !IsTrackVisible(model_, *track)) {
    SetStatusMessage(
        ("Track '" + track->name + "' is disabled; enable it to select its events").c_str());
  }
  // The views point into the strings of entries, which must stay unchanged until the id set is
  // made.
  std::vector<std::string_view> ids;
  ids.reserve(entries.size());
  for (const EventSelectionEntry& entry : entries) ids.push_back(entry.eventId);
  const SelectionIdSet found = MakeSelectionIdSet(ids);
  // Double clicking again clears: if the track's events e1 and e2 are exactly the ones already
  // selected, they are deselected. The test for an empty set stops a track without events from
  // matching an empty selection.
  if (!found.empty() && found == kept) {
    ClearSelectedEvents(model_);
  } else if (!entries.empty()) {
    SelectEventsFromEntries(model_, entries, primary);
  }
  CommitEventSelectionGesture(before);
  RebuildNavigatorRows();
  InvalidateArrangeOverlay();
  InvalidateWindow();
  return true;
}

// Acts only while the navigator has the focus, and moves through a list of rows without headers.
// Up from the first row of a section therefore lands on the last item of the section above. Keys
// not handled return false before anything has changed.
bool MainWindow::HandleNavigatorKeyDown(unsigned key) {
  if (model_.selection.FocusedSurface() != SelectionFocusedSurface::kNavigator) return false;
  std::vector<int> selectable;
  for (int index = 0; index < navigator_.RowCount(); ++index) {
    if (navigator_.RowAt(index)->kind != 2) selectable.push_back(index);
  }
  if (selectable.empty()) return false;
  const int focused = ResolveFocusedNavigatorRowIndex(navigator_, focusedNavigatorRow_);
  const auto found = std::find(selectable.begin(), selectable.end(), focused);
  const int current = found == selectable.end() ? 0 : static_cast<int>(found - selectable.begin());
  const int last = static_cast<int>(selectable.size()) - 1;
  const RECT bounds = navigator_.Viewport();
  int height = bounds.bottom - bounds.top;
  // The two lower limits keep the division valid when the pane has no height or the scaled row
  // height is tiny.
  if (height < 2) height = 1;
  int rowHeight = ui::ThemeManager::Get().Dpi(26);
  if (rowHeight < 2) rowHeight = 1;
  // A viewport of 260 pixels with rows of 26 gives a page of 10. One lower than a row would give
  // 0, so at least one row is moved.
  const int page = std::max(1, height / rowHeight);
  int target = 0;
  switch (key) {
    case VK_HOME:
      target = 0;
      break;
    case VK_END:
      target = last;
      break;
    case VK_UP:
      // Movement stops at both ends and does not wrap.
      target = std::max(current - 1, 0);
      break;
    case VK_DOWN:
      target = std::min(current + 1, last);
      break;
    case VK_PRIOR:
      target = std::max(current - page, 0);
      break;
    case VK_NEXT:
      target = std::min(current + page, last);
      break;
    default:
      return false;
  }
  const NavigatorRow* row = navigator_.RowAt(selectable[static_cast<std::size_t>(target)]);
  if (row == nullptr) return false;
  focusedNavigatorRow_ = selectable[static_cast<std::size_t>(target)];

  ui::NavigatorSelectionRequest request;
  request.node = DescribeNavigatorNode(*row);
  request.toggle = IsKeyHeld(VK_CONTROL);
  request.range = IsKeyHeld(VK_SHIFT);
  request.visibleNodes = BuildVisibleNavigatorNodes(navigator_);
  // Keys ask for the events table, whereas a click passes the view that is open.
  request.currentView = ui::TableView::kEvents;
  const ui::NavigatorNode& node = request.node;
  model_.selection.SetFocusedSurface(SelectionFocusedSurface::kNavigator);
  const std::string previousTimecode = GetActiveTimecodeId(model_);
  const std::string rememberedTrack = RememberedTrackIdOf(model_, node);
  const SelectionIdSet& tracks = model_.selection.SelectedIds(SelectionEntityKind::kTrack);
  // Worked out before the selection is applied, since tracks refers to the live set. It is
  // stricter than the click's test: leaving a selection of several tracks for one of them resolves
  // its event at the cursor anew.
  const bool onlyThisTrack = tracks.size() == 1 && tracks.contains(node.trackId);
  const bool plain = !request.toggle && !request.range;
  // A plain move goes straight to the single-node selection. With Ctrl or Shift held, the full
  // request is used, with its toggle, range and visible nodes.
  if (plain) {
    ui::ApplyNavigatorSelection(model_, model_.selection, node, ui::TableView::kEvents);
  } else {
    ui::ApplyNavigatorSelectionRequest(model_, model_.selection, request);
  }
  FollowNavigatorSelection(*this, node, plain, onlyThisTrack, previousTimecode, rememberedTrack);
  RebuildNavigatorRows();
  InvalidateWindow();
  return true;
}

// Opens the text editor over a row's name and stores the id of the item being renamed. That id is
// the mark of a running rename, and CommitNavigatorRename later uses it to find the target.
bool MainWindow::BeginNavigatorRename(int rowIndex) {
  const NavigatorRow* row = navigator_.RowAt(rowIndex);
  if (row == nullptr) return false;
  RECT rect = navigator_.NameEditRect(rowIndex);
  // A row without a name area gives an empty rectangle and cannot be renamed.
  if (rect.right <= rect.left || rect.bottom <= rect.top) return false;
  // Copied because committing the edits open in the active view may rebuild the rows, and the
  // pointer would then dangle. If that commit does not succeed, no rename starts.
  const NavigatorRow copy = *row;
  if (!CommitActiveViewEdits()) return false;
  if (popoverManager_.IsOpen()) popoverManager_.Close(PopoverDismissReason::kProgram);
  std::string text;
  if (copy.kind == 0 || copy.kind == 1) {
    const Timecode* timecode = FindTimecode(model_, copy.timecodeId);
    if (timecode == nullptr) return false;
    // The id is stored rather than the pointer, since the model may be reloaded or replaced while
    // the user types.
    pendingRenameTimecodeId_ = timecode->id;
    text = timecode->name;
  } else if (copy.kind == 3) {
    const TimecodeTrack* track = FindTrack(model_, copy.trackId);
    if (track == nullptr) return false;
    pendingRenameTrackId_ = track->id;
    text = track->name;
  } else {
    return false;
  }
  ui::ThemeManager& theme = ui::ThemeManager::Get();
  const int lineHeight = theme.Dpi(26);
  // Centres a single line in a taller row: at a height of 40 with a line of 26, the top moves down
  // by 7 and the bottom is set 26 below it.
  if (rect.bottom - rect.top > lineHeight) {
    rect.top += (rect.bottom - rect.top - lineHeight) / 2;
    rect.bottom = rect.top + lineHeight;
  }
  shellEditorHost_.SetFont(theme.GetNativeFont(ui::BackendFontRole::kBody));
  shellEditorHost_.ShowTextEditor(rect, text.c_str(), theme.Dpi(4), theme.Dpi(4), false, nullptr,
                                  nullptr, false, POINT{0, 0});
  InvalidateWindow();
  return true;
}

bool MainWindow::BeginFocusedNavigatorRename() {
  if (model_.selection.FocusedSurface() != SelectionFocusedSurface::kNavigator) return false;
  return BeginNavigatorRename(ResolveFocusedNavigatorRowIndex(navigator_, focusedNavigatorRow_));
}

bool MainWindow::IsNavigatorRenameActive() const {
  return !pendingRenameTrackId_.empty() || !pendingRenameTimecodeId_.empty();
}

// Takes the pending id and the typed text, closes the editor and then applies the name. Without a
// pending rename it does nothing, so it may be called at any time.
void MainWindow::CommitNavigatorRename() {
  // Both ids are emptied before the editor is hidden. If hiding leads back into this method, that
  // second call finds no rename and returns, and the name is applied once.
  const std::string trackId = std::exchange(pendingRenameTrackId_, std::string());
  const std::string timecodeId = std::exchange(pendingRenameTimecodeId_, std::string());
  if (trackId.empty() && timecodeId.empty()) return;
  // Read before Hide, so that the text does not depend on what hiding does to the editor.
  const std::string text = shellEditorHost_.CurrentText();
  shellEditorHost_.Hide(false);
  std::string error;
  // A granted context must be given back by ReleaseShellProductEdit below, so do not add a return
  // between the two. A null context is left without a release.
  ModelMutationContext* context = BeginShellProductEdit(error);
  if (context == nullptr) {
    SetStatusMessage(error.empty() ? "Product edit is unavailable" : error.c_str());
    InvalidateWindow();
    return;
  }
  const ModelMutationResult renamed = !trackId.empty()
                                          ? SetTrackName(model_, *context, trackId, text)
                                          : SetTimecodeName(model_, *context, timecodeId, text);
  if (!renamed.error.empty()) SetStatusMessage(renamed.error.c_str());
  // A refused or unchanged name is not committed and leaves no undo point from here. The rows are
  // still rebuilt afterwards and show the name that the model holds.
  if (renamed.changed) {
    HandleViewContainerEditCommitted(
        !trackId.empty() ? "VLT3: Rename track" : "VLT3: Rename timecode", nullptr, nullptr);
  }
  ReleaseShellProductEdit();
  SyncViewContainers();
  RebuildNavigatorRows();
  InvalidateWindow();
}

void MainWindow::AbortNavigatorRename() {
  if (!IsNavigatorRenameActive()) return;
  // Cleared before hiding for the same reason as in the commit: a commit set off by Hide would
  // then find nothing to apply.
  pendingRenameTrackId_.clear();
  pendingRenameTimecodeId_.clear();
  shellEditorHost_.Hide(false);
  InvalidateWindow();
}

void MainWindow::SelectActiveTrackAtCursor(const std::string& trackId) {
  SetActiveTrack(model_, model_.selection, trackId, CursorOrZero());
  skipNextCursorMove_ = true;
}

void MainWindow::SelectActiveTimecodeAtCursor(const std::string& timecodeId,
                                              const std::string& rememberedTrackId) {
  // Puts back the remembered track that the caller read before its selection, so that it is in
  // place when the timecode is resolved at the cursor. A missing timecode skips this step.
  if (Timecode* timecode = FindTimecode(model_, timecodeId)) {
    timecode->rememberedTrackId = rememberedTrackId;
  }
  // The skip flag is raised only if something was resolved, unlike for tracks, where it is raised
  // after each call.
  if (ResolveActiveTimecodeAtCursor(model_, model_.selection, timecodeId, CursorOrZero())) {
    skipNextCursorMove_ = true;
  }
}

// For callers that changed the selection themselves and kept the earlier active track. It resolves
// an event only when exactly one track is selected and the active track is a different one than
// before.
void MainWindow::ReResolveActiveTrackEventFromCursor(const std::string& previousTrackId) {
  const std::string active = GetActiveTrackId(model_);
  if (model_.selection.SelectedIds(SelectionEntityKind::kTrack).size() != 1 || active.empty() ||
      active == previousTrackId) {
    return;
  }
  SetActiveTrack(model_, model_.selection, active, CursorOrZero());
  skipNextCursorMove_ = true;
}

void MainWindow::ReResolveActiveSequenceCueFromCursor() {
  const std::string sequence = GetActiveSequenceId(model_);
  if (sequence.empty()) return;
  // Setting the active sequence also touches the sequence selection, so the bucket is copied first
  // and put back with its ids, primary and anchor. A selection of several sequences thus survives
  // the update from the cursor.
  const SelectionBucket kept = model_.selection.Bucket(SelectionEntityKind::kSequence);
  SetActiveSequence(model_, model_.selection, sequence, reaper::GetCursorPosition(0.0));
  model_.selection.SetSelection(SelectionEntityKind::kSequence, kept.ids, kept.primaryId,
                                kept.anchorId);
}

void MainWindow::SelectEventsOfSelectedTracks() {
  LoadProjectModel(false, false, false);
  // A copy, because selecting the events below may change the live selection while the ids are
  // still in use.
  const SelectionIdSet tracks = model_.selection.SelectedIds(SelectionEntityKind::kTrack);
  if (tracks.empty()) {
    SetStatusMessage("Select a track first");
    return;
  }
  const std::string active = GetActiveTrackId(model_);
  // The active track is preferred only if it is among the selected ones; otherwise the first id in
  // the set's order is used. The set is not empty here, so reading its first element is valid.
  const std::string preferred = tracks.contains(active) ? active : *tracks.begin();
  std::string primary;
  const std::vector<EventSelectionEntry> entries =
      VisibleEventsOfTracks(model_, tracks, preferred, &primary);
  if (!entries.empty()) {
    SelectEventsFromEntries(model_, entries, primary);
    model_.selection.SetFocusedSurface(SelectionFocusedSurface::kMainTable);
    RebuildNavigatorRows();
    InvalidateArrangeOverlay();
    InvalidateWindow();
    const std::size_t count = entries.size();
    SetStatusMessage(
        ("Selected " + std::to_string(count) + (count == 1 ? " event" : " events")).c_str());
    return;
  }
  // Tells two empty results apart. One visible track among the selected is enough for "no events";
  // the disabled text appears only if none is visible, and an id without a track counts as not
  // visible.
  bool anyVisible = false;
  for (const std::string& id : tracks) {
    const TimecodeTrack* track = FindTrack(model_, id);
    if (track != nullptr && IsTrackVisible(model_, *track)) anyVisible = true;
  }
  const bool one = tracks.size() == 1;
  if (anyVisible) {
    SetStatusMessage(one ? "The selected track has no events"
                         : "The selected tracks have no events");
  } else {
    SetStatusMessage(one ? "The selected track is disabled" : "The selected tracks are disabled");
  }
}

}  // namespace vlt3
