// Construction, initialisation and tear-down of the main window. The object lives from the
// extension's load to its unload; its native window is made and destroyed many times between.
#include "main_window/main_window.h"
#include "model/model_revision.h"
#include "reaper/diagnostic_log.h"
#include "reaper/host_services.h"
#include "reaper/transport.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

// Sets up and tears down the window, keeping what lasts as long as the object apart from what
// belongs to one native window. The constructor wires the providers and drawer callbacks once;
// each opening restores UI state, creates the cell editors, loads the project and starts the
// timers last. Closing aborts open edits, stops the timers and saves the UI state before the
// containers are cleared, then resets gesture state so that the next opening starts afresh. Model
// changes made through the containers pass an edit gate, which opens a product commit on demand
// and ends only a commit it opened itself.
constexpr ui::TableView kCenterViews[] = {ui::TableView::kEvents, ui::TableView::kTracks,
                                          ui::TableView::kMarkersRegions,
                                          ui::TableView::kTimecodes};
constexpr ui::TableView kSideViews[] = {ui::TableView::kCues, ui::TableView::kSequences};

// Called at construction and again at each opening, where it runs before LoadUiState so that the
// saved state is laid over these defaults.
void SetDefaultViews(ViewContainer& center, ViewContainer& side) {
  center.SetViews({std::begin(kCenterViews), std::end(kCenterViews)}, ui::TableView::kEvents);
  side.SetViews({std::begin(kSideViews), std::end(kSideViews)}, ui::TableView::kCues);
}

}  // namespace

MainWindow::MainWindow(MainWindowConfig config)
    : ui::DockWindow(config.ident, config.title, RECT{120, 120, 1520, 920}),
      section_(config.section) {
  // A starting value only: loading a project replaces it if that project's stored UI state has a
  // valid count.
  ribbonToolState_.addCount = 8;
#ifndef _WIN32
  // As SWELL builds paint: OnPaint draws the BeginPaint context, no back-buffer bitmap.
  SetPaintThroughPainter(false);
#endif
  SetDefaultViews(centerContainer_, sideContainer_);
  sideContainer_.SetFocusSurface(SelectionFocusedSurface::kCueTable);
  for (ViewContainer* container : {&centerContainer_, &sideContainer_}) {
    container->SetReaperTrackOptionsProvider([this] { return BuildReaperTrackOptions(); });
    container->SetProjectStartOffsetProvider(
        [] { return reaper::GetProjectStartOffset(false, 0.0); });
  }
  arrangeDrawer_.SetSelectionChangedCallback([this] { RefreshAfterArrangeSelectionChanged(); });
  // A move in the drawer ends in the same commit handler as an edit in a view container.
  arrangeDrawer_.SetCommitMoveCallback(
      [this](const char* label) { HandleViewContainerEditCommitted(label, nullptr, nullptr); });
  arrangeDrawer_.SetDeleteEventCallback(
      [this](const std::string&, const std::string&) { DeleteSelectedEvents(); });
  // Returning false refuses the drag. The error goes to the status line and, if the drawer passed
  // a place for it, to the drawer too. The end callback releases the edit opened here.
  arrangeDrawer_.SetBeginDragCallback([this](std::string* message) {
    std::string error;
    if (BeginShellProductEdit(error)) return true;
    SetStatusMessage(error.c_str());
    if (message) *message = error;
    return false;
  });
  arrangeDrawer_.SetEndDragCallback([this] {
    // A drag that ends without a commit puts the moved events back in place.
    MarkModelChangedForPaint();
    ReleaseShellProductEdit();
  });
}

MainWindow::~MainWindow() {
  // The native window first: its destruction runs OnDestroy while every member still exists.
  GuardEntry("window close", 0, [&] {
    Close();
    return 0;
  });
  // Comes after the close above, whose tear-down has stopped the update-check timer.
  updateCheckRunner_.WaitAndDiscard();
  ForgetModel(model_);
}

// Being noexcept, it would end the process if an exception escaped, and building the text or
// writing the log may itself throw; hence the catch-all. A null what gives, for example, "window
// open: unknown exception".
void MainWindow::ReportEntryFailure(const char* where, const char* what) noexcept {
  try {
    std::string detail = std::string(where) + ": " + (what ? what : "unknown exception");
    reaper::WriteDiagnosticLog("exception", model_, detail);
    SetStatusMessage(("Internal error in " + detail).c_str());
  } catch (...) {
  }
}

void MainWindow::OnInitDlg() {
  GuardEntry("window open", 0, [&] {
    InitialiseNativeWindow();
    return 0;
  });
}

void MainWindow::InitialiseNativeWindow() {
  HWND window = GetHwnd();
  ui::ThemeManager& theme = ui::ThemeManager::Get();
  // The theme and its DPI come first, because the editor font, the DPI and the editor height of 26
  // units, scaled by Dpi, are all read from it below.
  theme.Refresh();
  theme.InitDpi(window);
  SetDefaultViews(centerContainer_, sideContainer_);
  LoadUiState();
  SyncColumnAnimationState();
  UpdateViewContainerHosts();
  popoverManager_.Attach(window);
  reaperVersionText_ = reaper::GetAppVersionString();
  reaperVersionSupported_ = reaper::IsSupportedReaperVersion();
  // Stops here with the message showing: no cell editors, no project load and no timers. Tear-down
  // still runs in full for such a window, so its steps must cope with parts that were not set up.
  if (!reaperVersionSupported_) {
    SetStatusMessage(kUnsupportedReaperText);
    arrangeDrawer_.SetEnabled(false);
    return;
  }

  int dpi = theme.GetDpi();
  HGDIOBJ font = theme.GetNativeFont(ui::BackendFontRole::kBody);
  int editorHeight = theme.Dpi(26);
  for (ViewContainer* container : {&centerContainer_, &sideContainer_}) {
    container->CreateEditorHost(
        window, font, dpi, editorHeight,
        [this](const char* label) {
          return HandleViewContainerEditCommitted(label, nullptr, nullptr);
        },
        [this] { CloseOpenCellKeypadPopover(); },
        [this](const char* text) { SetStatusMessage(text ? text : ""); },
        [this](const std::string& id, int column, const std::string& text, double value) {
          return ApplyNativeMarkerRegionCellEdit(id, column, text, value);
        });
  }
  // This editor serves the navigator's rename. It commits when it loses the focus, so clicking
  // elsewhere keeps the typed name.
  shellEditorHost_.Create(
      window, font, dpi, editorHeight, [this] { CommitNavigatorRename(); },
      [this] { AbortNavigatorRename(); });
  shellEditorHost_.SetVisualContext(ui::ControlContext::kTableCell);
  shellEditorHost_.SetReservedKeyPolicy(ui::TableCellEditorReservedKeyPolicy::kOwnerHandles);
  shellEditorHost_.SetCommitOnFocusLoss(true);
  for (ViewContainer* container : {&centerContainer_, &sideContainer_}) {
    // The first callback lends out the context of the running commit, or opens one and notes that
    // in the flag. The second ends the commit only if the flag is set. A commit that was already
    // running when an edit began is thus left to whoever opened it.
    container->SetProductEditGate(
        [this](std::string& error) -> ModelMutationContext* {
          if (!productCommit_) {
            if (!BeginRelease4ProductCommit(error)) return nullptr;
            commitOpenedByEditGate_ = true;
          }
          return productCommit_ ? productCommit_->context.get() : nullptr;
        },
        [this] {
          if (!commitOpenedByEditGate_) return;
          if (productCommit_) {
            // Both flags are read while the commit still exists. An unchanged commit is ended with
            // false for both, so a projection change counts only along with a model change.
            bool changed = productCommit_->changed;
            EndRelease4ProductCommit(changed, changed && productCommit_->projectionChanged);
          }
          commitOpenedByEditGate_ = false;
        });
  }

  // The load is attempted before the timers exist, so no timer work can come in between, even if
  // the load shows a question that runs a message loop.
  LoadProjectModel(false, false, false);
  arrangeDrawer_.SetEnabled(true);
  arrangeDrawer_.SetModel(&model_);
  arrangeDrawer_.Invalidate();
  StartPeerMailboxServerFromSettings();
  // Intervals are in milliseconds: 50 asks for about 20 ticks a second, 250 for about 4. The ids
  // must match the list in TearDownNativeWindow.
  SetTimer(window, kSyncServerTimer, 50, nullptr);
  SetTimer(window, kReaperStatePollTimer, 250, nullptr);
  SetTimer(window, kSelectionSyncTimer, 60, nullptr);
  SetTimer(window, kUpdateCheckTimer, 1000, nullptr);
}

void MainWindow::OnDestroy() {
  GuardEntry("window close", 0, [&] {
    TearDownNativeWindow();
    return 0;
  });
}

void MainWindow::TearDownNativeWindow() {
  HWND window = GetHwnd();
  // Whatever holds the mouse (a drag, a marquee, a column or popover gesture) ends here.
  if (window && GetCapture() == window) ReleaseCapture();
  // Aborts rather than commits: text still in an open editor is dropped when the window goes.
  AbortActiveViewEdits();
  arrangeDrawer_.SetEnabled(false);
  // Takes back the pointer to model_ that the opening and each load hand to the drawer.
  arrangeDrawer_.SetModel(nullptr);
  FinalizeColumnAnimations();
  StopColumnAnimationTimer();
  StopRelease4SyncServer();
  if (window) {
    // KillTimer merely returns FALSE for a timer that was not set, so this also works after an
    // opening that stopped at the version check.
    for (UINT_PTR id :
         {kSyncServerTimer, kReaperStatePollTimer, kSelectionSyncTimer, kUpdateCheckTimer}) {
      KillTimer(window, id);
    }
  }
  // Has to come before the containers and the navigator are cleared below, and after the column
  // animations are finalised, so that no half-way state is saved.
  SaveUiState();
  popoverManager_.Detach();

  // The object outlives the window. A drag or pressed row left set here would carry over into the
  // next window, which never saw the mouse go down.
  pendingRightClick_ = false;
  pendingRightClickPoint_ = POINT{0, 0};
  columnAnimationTimerRunning_ = false;
  rowMarqueeTimerRunning_ = false;
  navigatorThumbDrag_ = centerVerticalThumbDrag_ = sideVerticalThumbDrag_ = false;
  centerHorizontalThumbDrag_ = sideHorizontalThumbDrag_ = false;
  navigatorThumbGrabOffset_ = 0;
  navigatorPressedRow_ = -1;
  navigator_.SetScrollbarThumbActive(false);
  for (ViewContainer* container : {&centerContainer_, &sideContainer_}) {
    container->Table().SetScrollbarThumbActive(false);
    container->Table().SetHScrollbarThumbActive(false);
  }
  ResetMainShellRects();
  mainRibbon_.Clear();
  sideRibbon_.Clear();
  centerContainer_.Clear();
  sideContainer_.Clear();
  navigator_.Clear();
}

// An editor still active after the close attempt means its edit was not finished, and the result
// is false. If that happens in the centre container, the side container is not touched.
bool MainWindow::CommitActiveViewEdits() {
  CommitNavigatorRename();
  centerContainer_.CloseActiveEditForFocusLoss();
  if (centerContainer_.HasActiveEdit()) return false;
  sideContainer_.CloseActiveEditForFocusLoss();
  return !sideContainer_.HasActiveEdit();
}

bool MainWindow::CommitActiveEditsForHostBoundary() { return CommitActiveViewEdits(); }

void MainWindow::AbortActiveViewEdits() {
  AbortNavigatorRename();
  centerContainer_.AbortActiveEdit();
  sideContainer_.AbortActiveEdit();
}

// The edits are aborted before the popover closes, so they are not left to its dismiss handler,
// which on a program close may keep them. Afterwards -1 and empty ids stand for no open cell
// popover.
void MainWindow::DismissStagedUiForModelChange() {
  AbortActiveViewEdits();
  if (popoverManager_.IsOpen()) popoverManager_.Close(PopoverDismissReason::kProgram);
  eventTargetSession_ = EventTargetPopoverSession{};
  openCellPopoverId_.clear();
  openCellPopoverHost_.clear();
  openCellPopoverRow_ = -1;
  openCellPopoverColumn_ = -1;
}

void MainWindow::InvalidateWindow() {
  // FALSE leaves the background unerased before the repaint. Without a native window the call does
  // nothing.
  if (HWND window = GetHwnd()) InvalidateRect(window, nullptr, FALSE);
}

bool MainWindow::HasAnyActiveEdit() const {
  return centerContainer_.HasActiveEdit() || sideContainer_.HasActiveEdit() ||
         IsNavigatorRenameActive();
}

}  // namespace vlt3
