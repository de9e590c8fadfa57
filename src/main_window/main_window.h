// The extension's one window: a dockable window that owns the edited show model and every piece
// of user interface the extension draws. One class; its methods live in files by concern
// (main_window_lifecycle.cpp, main_window_timers.cpp, main_window_ui_state.cpp,
// main_window_status_bar.cpp, main_window_load.cpp, main_window_poll.cpp, main_window_undo.cpp,
// main_window_sync_server.cpp, main_window_product_commit.cpp, main_window_edit_commit.cpp, ...).
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "main_window/multi_time_plan.h"
#include "main_window/question_gate.h"
#include "main_window/reaper_state_poll_memo.h"
#include "main_window/shell_layout.h"
#include "main_window/ui_state_text.h"
#include "model/cue_clipboard.h"
#include "model/event_target_popup.h"
#include "model/product_identity_index.h"
#include "model/selection_model.h"
#include "model/show_project.h"
#include "model/track_order.h"
#include "persistence/project_state_store.h"
#include "platform/winapi/winapi.h"
#include "popover/cue_target_popovers.h"
#include "popover/popover_manager.h"
#include "reaper/action_transactions.h"
#include "reaper/native_markers.h"
#include "reaper/sdk/reaper_plugin.h"
#include "ribbon_model/ribbon_model_records.h"
#include "sync/sync_hooks.h"
#include "sync/sync_server.h"
#include "ui/arrange_drawer.h"
#include "ui/dock_window.h"
#include "ui/status_bar.h"
#include "ui/table_cell_editor_host.h"
#include "updates/update_check.h"
#include "updates/update_check_runner.h"
#include "views/navigator_view.h"
#include "views/ribbon.h"
#include "views/table_cell_edit.h"
#include "views/table_columns.h"
#include "views/table_row_cache.h"
#include "views/view_container.h"

namespace vlt3 {

inline constexpr char kMainWindowIdent[] = "TC_MAIN_WND";
inline constexpr char kMainWindowTitle[] = "Veltrac3";
inline constexpr char kMainWindowSection[] = "Veltrac3";
inline constexpr char kUnsupportedReaperText[] = "Veltrac3 requires REAPER 7.71 or newer";

// Window timers of the main window's native window.
inline constexpr UINT_PTR kColumnAnimationTimer = 56513;
inline constexpr UINT_PTR kReaperStatePollTimer = 56514;
inline constexpr UINT_PTR kSelectionSyncTimer = 56515;
inline constexpr UINT_PTR kSyncServerTimer = 56516;
inline constexpr UINT_PTR kUpdateCheckTimer = 56517;
inline constexpr UINT_PTR kRowMarqueeTimer = 56518;
inline constexpr UINT_PTR kPendingCueNameEditTimer = 56519;

class CachedEventIndex;

struct MainWindowConfig {
  const char* ident = kMainWindowIdent;
  const char* title = kMainWindowTitle;
  const char* section = kMainWindowSection;
};

// A native marker or region the window created and that is not settled yet.
struct PendingNativeMarkerRegionCreation {
  std::string guid;
  std::string undoLabel;  // "VLT3: Add native marker" or "VLT3: Add native region"
};

struct ProjectFrameRateSnapshot {
  double framesPerSecond = 30.0;
  bool dropFrame = false;
};

// Both absent, or both present with rates within 0.01 and the same drop flag.
bool ProjectFrameRateSnapshotsEqual(const std::optional<ProjectFrameRateSnapshot>& a,
                                    const std::optional<ProjectFrameRateSnapshot>& b);

// One entry of the extension's undo or redo stack.
struct VeltracUndoSnapshot {
  std::string label;
  ShowProject before;
  ShowProject after;
  std::optional<ProjectFrameRateSnapshot> frameRateBefore;
  std::optional<ProjectFrameRateSnapshot> frameRateAfter;
  bool selectionOnly = false;
  std::uint64_t selectionStepBefore = 0;
  std::uint64_t selectionStepAfter = 0;
};

// The model with its map of peer mailboxes emptied; everything else, the selection included, kept.
ShowProject ProductOnlyUndoProject(ShowProject model);
void MergeCurrentRelease4AuthorityForUndoRestore(ShowProject& candidate, const ShowProject& live);

class MainWindow : public ui::DockWindow {
 public:
  struct ColumnAnimationState {
    float widthFraction = 1.0f;
    float fadeFraction = 1.0f;
    float widthStart = 1.0f;
    float widthTarget = 1.0f;
    float fadeStart = 1.0f;
    float fadeTarget = 1.0f;
    bool running = false;
    bool targetShown = true;
    std::chrono::steady_clock::time_point startTime{};
  };

  // The one open product commit.
  struct Release4ProductCommit {
    ReaProject* project = nullptr;
    reaper::SyncServerProductGuard guard;
    std::shared_ptr<ModelMutationContext> context;
    ShowProject before;
    std::optional<std::string> confirmationText;
    bool changed = false;
    bool projectionChanged = false;
    // A restore reached the project without reaching the peer mailbox: ending this commit drops
    // the peer's session whatever the edit did.
    bool dropPeerSession = false;

    Release4ProductCommit() = default;
    Release4ProductCommit(Release4ProductCommit&&) = default;
    Release4ProductCommit& operator=(Release4ProductCommit&&) = default;
    Release4ProductCommit(const Release4ProductCommit&) = delete;
    Release4ProductCommit& operator=(const Release4ProductCommit&) = delete;
  };

  // Opens or joins the window's product commit for one edit; ends it when it opened it.
  class ProductCommitScope {
   public:
    explicit ProductCommitScope(MainWindow& window);
    ~ProductCommitScope();
    ProductCommitScope(const ProductCommitScope&) = delete;
    ProductCommitScope& operator=(const ProductCommitScope&) = delete;

    bool Ok() const { return ok_; }
    bool Owns() const { return owns_; }
    const std::string& Error() const { return error_; }
    ModelMutationContext* Context() const;
    const ShowProject* BeforeProduct() const;
    void Release();

   private:
    MainWindow& window_;
    bool ok_ = false;
    bool owns_ = false;
    std::string error_;
  };

  // Held for the cell popovers and the clipboards; filled in by their commands.
  // The open event-target popover: which cell opened it and for which event.
  struct EventTargetPopoverSession {
    std::string popoverId;
    std::string trackId;
    std::string eventId;
    ViewContainer* container = nullptr;
    int row = -1;
    int column = -1;
    // The cue-number text worked with: typed, or as the last popup rebuild normalised it.
    std::string numberText;
    EventTargetPopupState popup;
    bool numberTyped = false;
    bool notFoundShown = false;
  };
  // One copied event, placed relative to the copy anchor and the anchor track.
  struct EventClipboardItem {
    double offsetSeconds = 0.0;
    std::int32_t laneOffset = 0;
    std::string token;
    std::optional<std::string> cueNumberText;  // the number of the cue the event named
    std::optional<double> fadeOverride;        // only a finite override of at least 0
  };
  // One copied region of a timecode, or REAPER marker or region.
  struct RegionClipboardItem {
    double offsetSeconds = 0.0;
    double durationSeconds = 0.0;
    std::string name;
    int color = 0;
    int laneNumber = -1;
    bool native = false;
    NativeMarkerRegionKind kind = NativeMarkerRegionKind::kRegion;
    bool hidden = false;
    EntityState state = EntityState::kNormal;
  };
  struct RegionClipboardPayload {
    std::vector<RegionClipboardItem> regions;
    std::vector<EventClipboardItem> events;  // every lane offset 0

    bool Empty() const { return regions.empty() && events.empty(); }
  };

  explicit MainWindow(MainWindowConfig config);
  ~MainWindow() override;

  // Construction, initialisation and tear-down (main_window_lifecycle.cpp).
  bool CommitActiveViewEdits();
  bool CommitActiveEditsForHostBoundary();
  void AbortActiveViewEdits();
  void DismissStagedUiForModelChange();

  // Timers, message routing and keyboard navigation (main_window_timers.cpp,
  // main_window_keys.cpp).
  // REAPER's time_precise; null: the steady clock.
  using PreciseClock = double (*)();
  static void SetAnimationClock(PreciseClock clock);
  void StartColumnAnimation(ColumnAnimationState& state, bool show);
  bool AdvanceColumnAnimation(ColumnAnimationState& state, bool& shown);
  void EnsureColumnAnimationTimer();
  void StopColumnAnimationTimer();
  void SyncColumnAnimationState();
  void FinalizeColumnAnimations();
  void StartRowMarqueeAutoScroll();
  void StopRowMarqueeAutoScroll();
  void TickRowMarqueeAutoScroll();
  bool CanHandleNavigationKeyFrom(HWND window) const;
  bool DispatchMainShellNavigationKey(unsigned key);
  bool HandleNavigationAccelerator(MSG* message);
  bool HandleFocusedEditReservedKeyFrom(HWND window, unsigned key);
  bool ShouldPassKeyToReaper(const MSG* message) const;

  // UI-state persistence and pane layout (main_window_ui_state.cpp).
  void LoadUiState();
  bool SaveUiState() const;
  void ResetWindowLayoutToDefaults();
  int ShellClientWidthInLayoutUnits() const;
  bool SetNavigatorPaneWidth(int width);
  bool SetSidePaneWidth(int width);
  void ResetMainShellRects();
  void UpdateViewContainerHosts();
  // The per-project add-events settings as stored with the project, and their reader.
  std::string BuildProjectUiState() const;
  void ApplyProjectUiState(std::string_view text);

  // Status bar and window context menu (main_window_status_bar.cpp).
  void SetStatusMessage(const char* text);
  void PaintPublicStatusBar(ui::IDrawingBackend& backend, const RECT& rect);
  bool TryGetStatusBarItemRect(const char* id, RECT& rect) const;
  bool ActivateStatusBarItem(const char* id, const RECT& anchor);
  bool HandleStatusBarClick(POINT point);
  bool IsStatusBarShown() const;
  std::string StatusCountsText() const;
  std::string DisplaySettingsStatusText() const;
  std::string ProjectFrameRateStatusText() const;

  // Project model load (main_window_load.cpp).
  void LoadProjectModel(bool reloadAfterReaperUndoRedo, bool stateReset, bool skipMarkerAdoption);
  void ReloadProjectModelFromHost(bool skipMarkerAdoption);
  bool ProjectionTargetsLoadedProject() const;
  void AdoptMarkerEditsMadeWithoutExtension(ReaProject* project);
  void SyncEventNativeProjection(bool againstPrevious, const char* undoLabel,
                                 const ShowProject* previous);
  void SyncViewContainers();
  bool RefreshProjectFrameRateFromReaper(bool* changed);
  void InvalidateArrangeOverlay();

  // Extension undo and redo (main_window_undo.cpp).
  void RecordVeltracUndoPoint(const char* label,
                              const std::optional<ProjectFrameRateSnapshot>& frameRateBefore,
                              const std::optional<ProjectFrameRateSnapshot>& frameRateAfter,
                              const ShowProject* before, std::uint64_t selectionStepBefore,
                              bool selectionStep);
  void CaptureVeltracUndoRedoSnapshot();
  bool TryHandleReaperUndoCommand();
  bool TryHandleReaperRedoCommand();
  bool TryHandleVeltracUndoRedoCommand(bool redo);
  bool RestoreVeltracUndoRedoSnapshot(bool redo, const std::string& label);
  bool TryRestoreVeltracUndoRedoSnapshotForHostState();
  bool VeltracUndoRedoStackChanged();
  void RestoreRuntimeStateFromUndoSnapshot(const ShowProject& source);

  // REAPER state poll (main_window_poll.cpp).
  void PollReaperState();
  void ReloadProjectModelAfterReaperUndoRedo();
  bool RestoreMissingProjectStateFromCurrentModel();
  bool CleanupUndonePendingNativeMarkerRegionCreations();
  // Dismisses staged UI, loads, hands the model to the overlay, closes a popover it cannot
  // rebuild and repaints.
  void RunReloadSequence(bool reloadAfterReaperUndoRedo, bool stateReset, bool skipMarkerAdoption);
  // True when the periodic work of this timer must wait for the open question's answer.
  bool DeferTimerWhileAsking(UINT_PTR id);
  bool IsAskingQuestion() const { return questionGate_.IsOpen(); }
  bool HasDeferredQuestionWork() const { return questionGate_.HasDeferredWork(); }
  // Timer jobs that waited for a question's answer and ran after it.
  int DeferredTimerRunCount() const { return deferredTimerRuns_; }
  const std::vector<VeltracUndoSnapshot>& UndoStack() const { return undoStack_; }
  const std::vector<VeltracUndoSnapshot>& RedoStack() const { return redoStack_; }
  const std::string& LoadedProjectIdentity() const { return loadedProjectIdentity_; }
  const ShowProject& Baseline() const { return baseline_; }
  int LoadCount() const { return loadCount_; }

  // MA update server hosting (main_window_sync_server.cpp).
  void StartPeerMailboxServerFromSettings();
  void StopRelease4SyncServer();
  void PollRelease4SyncServer();
  // The status texts of one service pass: the connected peer, then the pass's outcome.
  void ShowSyncServerEvent(const reaper::SyncServerEvent& event);
  bool SetPeerMailboxServerEnabled(bool enabled);
  bool SetPeerMailboxServerPortFromText(const std::string& text);
  std::string PeerMailboxServerStatusText() const;
  reaper::SyncServerHooks BuildRelease4SyncServerHooks();
  bool Release4ProjectHandleMatches(ReaProject* project) const;
  // Tests bind the listener to loopback; the product listens on all IPv4 interfaces.
  void SetPeerMailboxServerBindAddress(reaper::SyncBindAddress address);
  reaper::SyncServer* SyncServerObject() { return server_.get(); }
  const std::optional<Release4ProductCommit>& OpenProductCommit() const { return productCommit_; }
  // Makes every fold into the peer mailbox fail, as a refusing server would.
  void SetProductFoldFailureForTesting(bool fail) { failProductFoldsForTesting_ = fail; }
  // Makes every product id publication of the product commits opened from now on fail.
  void SetProductIdPublicationFailureForTesting(bool fail) {
    failProductIdPublicationsForTesting_ = fail;
  }

  // Product commits (main_window_product_commit.cpp).
  bool BeginRelease4ProductCommit(std::string& error);
  void EndRelease4ProductCommit(bool committed, bool changed);
  void ReleaseRelease4ProductCommit();
  std::optional<ShowProject> FoldRelease4ProductCandidate(const ShowProject& edited,
                                                          bool& projectionChanged,
                                                          std::string& error);
  bool FinishGuardedInPlaceProductChange(ProductCommitScope& scope, bool changed);
  ModelMutationContext* BeginShellProductEdit(std::string& error);
  void ReleaseShellProductEdit();
  ReaProject* CurrentRelease4ProjectHandle() const;

  // Shell layout and painting (main_window_shell_paint.cpp).
  bool IsNavigatorCollapsed() const;
  bool IsSidePaneCollapsed() const;
  // The shell's regions in the current client rect with these ribbon heights.
  ShellRects CurrentShellRects(int mainRibbonHeight, int sideRibbonHeight) const;
  // Measured with a backend and cached; hit tests pass none and get the cached width.
  int MeasureNavigatorExpandIdentityWidth(ui::IDrawingBackend* backend);
  int MeasureSideExpandPillWidth(ui::IDrawingBackend* backend);
  void ResolveCurrentMainShellAffordanceRects(RECT& navigatorCollapse, RECT& sideCollapse,
                                              RECT& navigatorExpand, RECT& sideExpand,
                                              ui::IDrawingBackend* backend);
  void ResolveCurrentPaneDividerRects(RECT& navigator, RECT& side) const;
  void ResolveCurrentPortraitDividerRects(RECT& row, RECT& column, int* rowExtent,
                                          int* columnExtent) const;
  // REAPER's track options, read again only when the project or its change count moved.
  const std::vector<ui::ReaperTrackOption>& CachedReaperTrackOptions();
  // The revision a paint reads the model at (see ModelReadScope): a new one once the model was
  // replaced (undo, reload, a commit or a rollback assigns it whole), a commit moved REAPER's
  // project or change count, an in-place writer noted a change, or MarkModelChangedForPaint ran.
  std::uint64_t ModelRevisionForPaint();
  void MarkModelChangedForPaint() { paintRevision_ = 0; }
  // One paint's ribbon work: the runtime state, then each ribbon's presentation (the last one
  // again while everything it reads stands) handed to its strip.
  void UpdateRibbonPresentations();
  // How many ribbon presentations were built anew rather than reused.
  int RibbonPresentationBuildCount() const { return ribbonPresentationBuilds_; }
  int ShellPaintCount() const { return shellPaintCount_; }
  // The stored affordance rects of the last paint, as hit testing reads them.
  const RECT& NavigatorExpandRect() const { return navigatorExpand_; }
  const RECT& SideExpandRect() const { return sideExpand_; }
  const RECT& SideCollapseButtonRect() const { return sideCollapseButton_; }
  const RECT& NavigatorCollapseButtonRect() const { return navigatorCollapseButton_; }
  bool IsNavigatorExpandCompact() const { return navigatorExpandCompact_ != 0; }

  // Main shell mouse input (main_window_shell_input.cpp); the handlers themselves are declared
  // with the routes above.
  int HitTestPaneDivider(POINT point) const;
  bool BeginPaneDividerDrag(POINT point);
  bool UpdatePaneDividerDrag(POINT point);
  bool UpdateMainShellHoverState(POINT point);
  bool ClearMainShellHoverState();
  bool HandleMainShellClick(POINT point);
  int DraggedDivider() const { return dragDivider_; }
  bool IsRowMarqueeActive() const { return marqueeActive_; }
  // How many selection gestures the shell's presses and marquees have committed.
  int SelectionGestureCommitCount() const { return selectionGestureCommits_; }

  // Ribbon runtime state, action dispatcher and ribbon popovers (main_window_ribbon_runtime.cpp,
  // main_window_ribbon_dispatch.cpp, main_window_ribbon_popovers.cpp).
  RibbonRuntimeState BuildRibbonRuntimeState() const;
  bool HandleRibbonActionClick(POINT point);
  void OpenEventColumnsPopoverAt(POINT point);

  // Cell popover router, pill routes, list, state, colour and token popovers (called by the
  // shell and the ribbon).
  bool TryOpenCellPopoverForViewContainer(ViewContainer& container, const char* host, POINT point,
                                          bool singleClick);
  bool CloseOpenPopoverIfSameToggleAnchor(POINT point);
  bool OpenRibbonPillRoute(Ribbon& ribbon, ViewContainer& container, const char* host,
                           RibbonHost ribbonHost, ui::TableView view, POINT point);
  bool ApplyStateSelection(ui::TableView view, const std::string& entityId,
                           const std::string& toggleId);
  bool OpenTableCellPopover(ViewContainer& container, const VirtualTable::CellHitResult& hit,
                            PopoverOpenRequest request);

  // Cell popovers: router and pill routes (cell_popover_router.cpp, ribbon_pill_routes.cpp), list
  // popovers (table_cell_list_popovers.cpp), state popovers (state_popovers.cpp), colour and
  // token popovers (colour_token_popovers.cpp).
  bool SelectTableRowForCellOpen(ViewContainer& container, POINT point);
  bool TryResolveTableCellPopoverAnchor(ViewContainer& container,
                                        const VirtualTable::CellHitResult& hit, RECT& anchor) const;
  bool TryResolveRibbonPillRoute(const Ribbon& ribbon, ViewContainer& container, const char* host,
                                 ui::TableView view, POINT point, RibbonPill* pill,
                                 VirtualTable::CellHitResult* hit, std::string* toggleId) const;
  bool OpenStatePopoverForResolvedCell(ViewContainer& container, const char* host,
                                       const VirtualTable::CellHitResult& hit);
  bool OpenMarkerRegionVisibilityPopoverForResolvedCell(ViewContainer& container, const char* host,
                                                        const VirtualTable::CellHitResult& hit);
  bool OpenColorPopoverForResolvedCell(ViewContainer& container, const char* host,
                                       const VirtualTable::CellHitResult& hit);
  bool OpenSequencePopoverForResolvedCell(ViewContainer& container, const char* host,
                                          const VirtualTable::CellHitResult& hit);
  bool OpenEventTrackPopoverForResolvedCell(ViewContainer& container, const char* host,
                                            const VirtualTable::CellHitResult& hit);
  bool OpenReaperTrackPopoverForResolvedCell(ViewContainer& container, const char* host,
                                             const VirtualTable::CellHitResult& hit);
  bool OpenTrackOverlayExtendPopoverForResolvedCell(ViewContainer& container, const char* host,
                                                    const VirtualTable::CellHitResult& hit);
  bool OpenTokenPopoverForResolvedCell(ViewContainer& container, const char* host,
                                       const VirtualTable::CellHitResult& hit);
  // The opener of the hit's popover route; false for the in-cell edit and the target cell.
  bool OpenCellPopoverRoute(ViewContainer& container, const char* host,
                            const VirtualTable::CellHitResult& hit);
  // Closes the open popover, fills the event-target session for the hit and opens its popover;
  // the session is left empty when that fails.
  bool OpenEventTargetPopoverForCell(ViewContainer& container, const char* host,
                                     const VirtualTable::CellHitResult& hit);
  Ribbon& MainRibbon() { return mainRibbon_; }
  Ribbon& SideRibbon() { return sideRibbon_; }

  // Event-target popover (main_window_event_target_popover.cpp).
  bool BuildEventTargetPopoverRequest(PopoverOpenRequest& request);
  bool RefreshOpenEventTargetPopover(const std::string& popoverId);

  // Event-target popover: its session, the callbacks of its layouts and their apply actions
  // (main_window_event_target_popover.cpp, main_window_event_target_apply.cpp).
  EventTargetPopoverSession& EventTargetSession() { return eventTargetSession_; }
  const EventTargetPopoverSession& EventTargetSession() const { return eventTargetSession_; }
  void ResetEventTargetSession();
  // The one-event layouts: apply a list row, a footer button or the popup's primary action.
  bool ApplySingleEventTarget(const std::string& popoverId, bool useValue, std::string value,
                              const PopoverPrimitiveState& state);
  bool HandleEventTargetListRow(const std::string& popoverId, const std::string& listId,
                                const std::string& rowId, const PopoverPrimitiveState& state);
  bool HandleEventTargetSingleFooter(const std::string& popoverId, const std::string& buttonId,
                                     const PopoverPrimitiveState& state);
  void HandleEventTargetNumberCommitted(const std::string& popoverId, const std::string& fieldId,
                                        const std::string& text);
  // The several-event layouts: clear, or apply the chosen mode to the events selected at build.
  bool HandleEventTargetMultiFooter(const std::string& popoverId, const SelectionIdSet& eventIds,
                                    const std::string& prefix,
                                    const CueTargetPopoverContext& context,
                                    const std::string& buttonId,
                                    const PopoverPrimitiveState& state);
  void HandleEventTargetStartPreset(const std::string& popoverId, const SelectionIdSet& eventIds,
                                    const std::string& prefix, const std::string& groupId,
                                    const std::string& chipId);

  // Keypads, cue follow, notes, assign-cues and cue renumber popovers (main_window_keypads.cpp,
  // main_window_cue_popovers.cpp, main_window_cue_renumber.cpp).
  bool OpenCellKeypadForViewContainer(ViewContainer& container, const char* host);
  void CloseOpenCellKeypadPopover();
  bool OpenCueRenumberPopoverForResolvedCell(ViewContainer& container, const char* host,
                                             const VirtualTable::CellHitResult& hit);
  bool OpenCueFollowPopoverForResolvedCell(ViewContainer& container, const char* host,
                                           const VirtualTable::CellHitResult& hit);
  bool OpenNotesPopoverForResolvedCell(ViewContainer& container, const char* host,
                                       const VirtualTable::CellHitResult& hit);
  bool OpenAssignCuesPopoverForResolvedCell(ViewContainer& container, const char* host,
                                            const VirtualTable::CellHitResult& hit);
  bool OpenCueRenumberPopoverAtAnchor(const RECT& anchor, const std::string& popoverId,
                                      std::function<bool(RECT&)> resolveAnchor);

  // Keypads and the cue popovers: the keypad openers, the multi-event time apply and the cue
  // follow and notes applies (main_window_keypads.cpp, main_window_cue_popovers.cpp).
  bool OpenTimecodeKeypadForViewContainer(ViewContainer& container, const char* host);
  bool OpenDurationKeypadForViewContainer(ViewContainer& container, const char* host);
  // The multi-event time popover's "set"; true closes the popover.
  bool ApplyMultiEventTimePlan(const MultiTimeContext& context,
                               const reaper::ActionTransactionAnchor& anchor,
                               const std::string& key, bool& applied, const std::string& button,
                               const PopoverPrimitiveState& state);
  // What a cue follow or notes popover edits, captured when it opens.
  struct CuePopoverTargets {
    bool cueRow = false;
    bool multiCue = false;
    bool multiEvent = false;
    std::string cueId;
    std::string sequenceId;  // the active one
    SelectionIdSet eventIds;
    SelectionIdSet selectedCues;
  };
  void ApplyCueFollowFromPopover(const CuePopoverTargets& targets, CueTrigger trigger,
                                 const std::string& timeText, const PopoverPrimitiveState& state);
  void ApplyCueNotesFromPopover(const CuePopoverTargets& targets, const std::string& notes);

  // Clipboards, nudge, move to cursor, region deletion and the enablement predicates
  // (main_window_*_clipboard.cpp, main_window_nudge_commands.cpp, main_window_region_commands.cpp,
  // main_window_command_predicates.cpp).
  bool CopySelectedEventsToClipboard();
  bool PasteEventsFromClipboard();
  bool CopySelectedRegionsToClipboard(bool withContainedEvents);
  bool PasteRegionsFromClipboard();
  bool TryResolveCueClipboardSequenceId(std::string& sequenceId) const;
  bool CopySelectedCuesToClipboard();
  bool PasteCuesFromClipboard();
  bool TryGetNudgeStepSeconds(double& seconds) const;
  bool NudgeSelectedEvents(int direction);
  bool MoveSelectedEventsToCursor();
  bool DeleteSelectedRegions();
  bool SelectEventsOnlyForNativeRegions(const std::set<std::string>& ids, bool switchView);
  bool SelectEventsOnlyForSelectedNativeRegions(bool switchView);
  bool HasEventClipboard() const;
  bool HasRegionClipboard() const;
  bool HasCueClipboard() const;
  bool CanCopySelectedEvents() const;
  bool CanCopySelectedRegions() const;
  bool CanPasteEvents() const;
  bool CanPasteRegions() const;
  bool CanNudgeSelectedEvents() const;
  bool CanMoveSelectedEventsToCursor() const;
  bool CanDeleteSelectedEvents() const;
  bool CanDeleteSelectedRegions() const;
  bool CanMoveSelectedTracks(TrackMoveDirection direction) const;
  bool CanDuplicateSelectedTracks() const;
  bool CanDeleteSelectedTracks() const;

  // Clipboards, nudge, move to cursor, region deletion and the enablement predicates.
  struct EventPasteTarget {
    std::string trackId;
    std::string timecodeId;
    std::string sequenceId;
    double timecodeOffsetSeconds = 0.0;
  };
  struct RegionPasteTarget {
    std::string timecodeId;
    double timecodeOffsetSeconds = 0.0;
  };
  bool TryResolveEventPasteTarget(EventPasteTarget& target) const;
  bool TryResolveRegionPasteTarget(RegionPasteTarget& target) const;
  const std::vector<EventClipboardItem>& EventClipboard() const { return eventClipboard_; }
  const RegionClipboardPayload& RegionClipboard() const { return regionClipboard_; }
  const CueClipboardPayload& CueClipboard() const { return cueClipboard_; }

  // Edit-commit routing (main_window_edit_commit.cpp). True when the project took the change.
  bool HandleViewContainerEditCommitted(
      const char* label, const ShowProject* before,
      const std::vector<reaper::NativeMarkerRegionProperties>* nativeBatch);

  // Event and cue creation and deletion commands (main_window_event_commands.cpp,
  // main_window_quick_add_commands.cpp). The creating ones return the new event's id, empty when
  // nothing was created.
  std::string CreateEventAtPosition(double position);
  std::string CreateEventOnTrack(const std::string& trackId, double position);
  void CreateEventAtPositionAndEditCueName(double position);
  void TickPendingCueNameEdit();
  bool HasActiveTextEntry() const;
  void CreateEventOnTrackAtPositionInActiveTimecode(int trackNumber, double position);
  void SelectTrackAtPositionInActiveTimecode(int trackNumber);
  void DeleteSelectedEvents();
  std::vector<std::string> ResolveSelectedTrackIdsInVisualOrder() const;
  void QuickAddEventAtCursor();
  void QuickAddCueAtCursor();
  void AddEventsAtSelectedMarkers();
  bool CanConvertVeltrac2Markers() const;
  void ConvertVeltrac2MarkersToEvents();
  const std::string& PendingCueNameEventId() const { return pendingCueNameEventId_; }
  // The reload from the project's stored state each command starts with, skipped while nothing
  // that could change that state moved.
  void LoadProjectModelForCommand();

  // REAPER marker and region adds and table edits (main_window_native_marker_commands.cpp).
  bool AddNativeMarkerRegionFromCurrentTimeContext(NativeMarkerRegionKind kind,
                                                   SelectionFocusedSurface surface);
  using NativeMarkerRegionEdit = std::function<bool(NativeMarkerRegion&, std::string&)>;
  ui::TableCellApplyResult CommitNativeMarkerRegionModelEdit(const std::string& id,
                                                             const NativeMarkerRegionEdit& edit,
                                                             const char* label,
                                                             const char* successText);
  ui::TableCellApplyResult ApplyNativeMarkerRegionCellEdit(const std::string& rowId, int column,
                                                           const std::string& text,
                                                           double frameRate);
  ui::TableCellApplyResult ApplyNativeMarkerRegionColorEdit(const std::string& id, unsigned color);
  bool ApplyNativeMarkerRegionStateSelection(const std::string& rowId, const std::string& optionId);
  const std::vector<PendingNativeMarkerRegionCreation>& PendingNativeCreations() const {
    return pendingCreations_;
  }

  // Routed to by the entry and the shell.
  std::vector<ui::ReaperTrackOption> BuildReaperTrackOptions() const;
  // Selection sync, navigator and shell input; inert until they land.
  void SetTimeSelectionToSelectedEvents();
  void SelectEventsOfSelectedTracks();
  void RefreshAfterArrangeSelectionChanged();
  void RefreshCursorDependentRibbonState();
  void PushSelectionToReaperIfEnabled(const char* undoLabel, bool force);
  void PushMarkerRegionSelectionToReaperIfEnabled();
  void RunReaperFollowSelectionPass();
  void PrimeSyncedMarkerRegionSelection();
  void ForgetFollowSelectionState();
  void ForgetPushedSelection();
  bool UsesNativeEventSelection() const;
  void CommitEventSelectionGesture(const ShowProject& before);
  void RebuildNavigatorRows();
  bool HandleNavigatorKeyDown(unsigned key);
  bool BeginFocusedNavigatorRename();
  void CommitNavigatorRename();
  void AbortNavigatorRename();
  bool IsNavigatorRenameActive() const;
  void ReResolveActiveSequenceCueFromCursor();
  void ReResolveActiveTrackEventFromCursor(const std::string& trackId);
  // Selection sync with REAPER (main_window_selection_sync.cpp).
  void RunNativePlaybackSelectionPass();
  // Marks the live event selection as pushed, as a load does, so it is not pushed back.
  void PrimeSyncedEventSelection();
  // Navigator controller (main_window_navigator.cpp).
  bool HandleNavigatorClick(POINT point);
  bool HandleNavigatorDoubleClick(POINT point);
  bool RefreshActionShortcutLabels();
  bool BeginNavigatorRename(int rowIndex);
  void SelectActiveTrackAtCursor(const std::string& trackId);
  void SelectActiveTimecodeAtCursor(const std::string& timecodeId,
                                    const std::string& rememberedTrackId);
  NavigatorView& Navigator() { return navigator_; }
  int FocusedNavigatorRow() const { return focusedNavigatorRow_; }
  bool HandleMainShellSetCursor();
  bool HandleMainShellMouseMove(POINT point);
  bool HandleMainShellLeftButtonDown(POINT point);
  bool HandleMainShellLeftButtonUp(POINT point);
  bool HandleMainShellLeftButtonDblClk(POINT point);
  bool HandleMainShellRightButtonDown(POINT point);
  bool HandleMainShellRightButtonUp(POINT point);
  bool HandleMainShellMouseWheel(short delta, POINT point);
  bool HandleMainShellMouseHWheel(short delta, POINT point);
  void CancelMainShellRowMarquee();
  bool EndPaneDividerDrag();

  // Update-check scheduling and the status bar's popovers (main_window_update_check.cpp,
  // main_window_status_popovers.cpp, main_window_peer_sync_popover.cpp).
  // What tests replace; an absent or empty member keeps the product's own.
  struct UpdateCheckSeams {
    // The check's work; an empty function cannot be launched, as when no worker can start.
    std::optional<updates::UpdateCheckJob> job;
    std::function<std::int64_t()> clock;  // seconds since the Unix epoch
    // The release server whose bundle addresses "Download update" may open.
    std::optional<std::string> downloadHost;
    std::function<bool(const std::string& url)> openUrl;
  };
  void SetUpdateCheckSeams(UpdateCheckSeams seams);
  void StartUpdateCheck(bool manual);
  void PollUpdateCheck();
  bool IsUpdateCheckRunning() const { return updateCheckRunner_.IsRunning(); }
  const std::optional<updates::UpdateCheckResult>& LastUpdateCheckResult() const {
    return lastUpdateCheckResult_;
  }
  bool BuildAboutPopoverRequestForCurrentState(const RECT& anchor, PopoverOpenRequest& request);
  bool OpenAboutPopover(const RECT& anchor);
  void RefreshOpenAboutPopover();
  void OpenPeerSyncStatePopover();
  void OpenPeerSyncStateResetConfirmation(const std::string& peerId);
  void ResetPeerSyncStateConfirmed(const std::string& peerId, const Release4PeerMailbox& snapshot);
  bool OpenDisplaySettingsPopover(const RECT& anchor);
  void ConfigureDisplaySettingsPopoverRequest(PopoverOpenRequest& request, const RECT& anchor);
  bool ApplyDisplaySettingsPopoverState(const PopoverPrimitiveState& state, const char* text);
  bool ApplyDisplaySettingsProfile(const DisplayProfile& profile, const char* text);
  bool RefreshOpenDisplaySettingsPopover(const RECT& anchor, bool resetScroll);
  bool OpenProjectFrameRatePopover(const RECT& anchor);
  bool ApplyProjectFrameRatePreset(const std::string& presetId);

  // Reading state (tests and the other parts of the window).
  ShowProject& Model() { return model_; }
  const ShowProject& Model() const { return model_; }
  const std::string& StatusMessage() const { return statusMessage_; }
  const MainWindowLayoutPrefs& LayoutPrefs() const { return layout_; }
  MainWindowLayoutPrefs& LayoutPrefs() { return layout_; }
  const ColumnAnimationState& NavigatorAnimation() const { return navigatorAnimation_; }
  const ColumnAnimationState& SideAnimation() const { return sideAnimation_; }
  const std::vector<StatusBarHitRect>& StatusBarHitRects() const { return statusBarHitRects_; }
  const RECT& StatusBarRect() const { return statusBarRect_; }
  ViewContainer& CenterContainer() { return centerContainer_; }
  ViewContainer& SideContainer() { return sideContainer_; }
  PopoverManager& Popovers() { return popoverManager_; }
  ui::RibbonToolState& RibbonTools() { return ribbonToolState_; }
  const ui::RibbonToolState& RibbonTools() const { return ribbonToolState_; }
  bool IsReaperVersionSupported() const { return reaperVersionSupported_; }
  bool FollowReaper() const { return followReaper_; }
  bool ReaperFollows() const { return reaperFollows_; }
  bool CheckUpdatesAutomatically() const { return checkUpdatesAutomatically_; }
  std::int64_t LastUpdateCheckEpoch() const { return lastUpdateCheckEpoch_; }
  bool ServerEnabled() const { return serverEnabled_; }
  std::uint16_t ServerPort() const { return serverPort_; }
  bool SideViewsHostedInCenter() const { return sideViewsHostedInCenter_; }
  bool ColumnAnimationTimerRunning() const { return columnAnimationTimerRunning_; }
  // How often a window timer of the window's own (56513 to 56519) has fired.
  int TimerTickCount(UINT_PTR id) const {
    return id >= kColumnAnimationTimer && id <= kPendingCueNameEditTimer
               ? timerTicks_[id - kColumnAnimationTimer]
               : 0;
  }

 protected:
  void OnInitDlg() override;
  void OnDestroy() override;
  void OnPaint(LICE_IBitmap* bitmap, const RECT* area) override;
  void OnResize() override;
  void OnTimer(UINT_PTR id) override;
  void AppendWindowContextMenu(HMENU menu) override;
  bool HandleWindowContextMenuCommand(int id) override;
  bool SuppressWindowContextMenu(POINT clientPoint) const override;
  bool HandleRawWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT* result) override;

 private:
  friend class ProductCommitScope;

 public:
  // Runs one entry from REAPER or the window system: an exception is logged, shown in the status
  // bar and answered with the fallback ("not handled"), never passed on.
  template <typename R, typename F>
  R GuardEntry(const char* where, R fallback, F&& body) noexcept {
    try {
      return body();
    } catch (const std::exception& e) {
      ReportEntryFailure(where, e.what());
    } catch (...) {
      ReportEntryFailure(where, nullptr);
    }
    return fallback;
  }
  void ReportEntryFailure(const char* where, const char* what) noexcept;

 private:
  void InvalidateWindow();

  // MA update server hosting (main_window_sync_server.cpp).
  // Null when the project check passes, else why not: `changedText` for another project or a
  // pending load, the stored model's refusal while nothing was read from the project.
  std::optional<std::string> Release4ProjectRefusal(ReaProject* project,
                                                    const char* changedText) const;
  std::string ModelNotLoadedText(ReaProject* project) const;
  // A model was read from REAPER's current project by its last load.
  bool ModelLoadedFromCurrentProject() const;
  reaper::SyncProjectIdentityResult ProvideProjectSyncIdentity(ReaProject* project);
  reaper::SyncCandidateCommitResult CommitPeerCandidate(ReaProject* project, ShowProject candidate,
                                                        bool productChanged);
  bool ApplyRestoredProjectModel(ReaProject* project, bool isUndo, ShowProject restored,
                                 const ProjectConfigStatePersist& persist);
  // Product commits (main_window_product_commit.cpp).
  reaper::SyncServerProductFoldResult FoldThroughServer(const reaper::SyncServerProductGuard& guard,
                                                        const ShowProject& reference,
                                                        const ShowProject& base,
                                                        const ShowProject& edited);
  void EndOpenProductCommitWithItsFlags();
  // Edit-commit routing (main_window_edit_commit.cpp).
  ShowProject BeforeStateWithCurrentSelection() const;
  void RefreshAfterRolledBackEdit();
  void DispatchTimer(UINT_PTR id);
  void InitialiseNativeWindow();
  bool RunContextMenuCommand(int id);
  void PaintShell(LICE_IBitmap* bitmap);
  void TearDownNativeWindow();
  bool FilterWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                           LRESULT* result);
  void CaptureLossCleanUp();
  bool HasAnyActiveEdit() const;

  // Members in declaration order; their defaults are the window's state after construction.
  const char* section_;
  ShowProject model_;
  std::unique_ptr<reaper::SyncServer> server_;
  std::optional<Release4ProductCommit> productCommit_;
  bool commitOpenedByEditGate_ = false;
  bool serverEnabled_ = true;
  std::uint16_t serverPort_ = 48003;
  std::string loadedProjectIdentity_;
  bool statePendingAtLoad_ = false;
  int lastChangeCount_ = -1;
  std::uint64_t lastRestoreRevision_ = 0;
  std::string lastMarkerSignature_;
  std::string cachedUndoText_;
  std::string cachedRedoText_;
  bool reloadAfterUndoPending_ = false;
  ShowProject baseline_;
  std::vector<VeltracUndoSnapshot> undoStack_;
  std::vector<VeltracUndoSnapshot> redoStack_;
  MainWindowLayoutPrefs layout_;
  ColumnAnimationState navigatorAnimation_;
  ColumnAnimationState sideAnimation_;
  NavigatorView navigator_;
  std::vector<RECT> dividerHitRects_;
  int hoveredNavigatorRow_ = -1;
  ViewContainer centerContainer_;
  ViewContainer sideContainer_;
  ui::ArrangeDrawer arrangeDrawer_;
  EventTargetPopoverSession eventTargetSession_;
  std::string openCellPopoverId_;
  std::string openCellPopoverHost_;
  int openCellPopoverRow_ = -1;
  int openCellPopoverColumn_ = -1;
  ui::RibbonToolState ribbonToolState_;
  std::vector<EventClipboardItem> eventClipboard_;
  RegionClipboardPayload regionClipboard_;
  CueClipboardPayload cueClipboard_;
  std::string statusMessage_;
  bool checkUpdatesAutomatically_ = true;
  std::int64_t lastUpdateCheckEpoch_ = 0;
  bool updateCheckManual_ = false;
  bool updateCheckPending_ = false;
  updates::UpdateCheckRunner updateCheckRunner_;
  std::optional<updates::UpdateCheckResult> lastUpdateCheckResult_;
  double projectFrameRate_ = 30.0;
  bool projectDropFrame_ = false;
  bool projectFrameRateValid_ = false;
  ui::TableView lastCenterView_ = ui::TableView::kEvents;
  bool sideViewsHostedInCenter_ = false;
  int navigatorExpandWidth_ = 0;
  int navigatorExpandFullWidth_ = 0;
  int navigatorExpandCompact_ = 0;
  int sideExpandWidth_ = 0;
  ui::TableCellEditorHost shellEditorHost_;
  std::string navigatorRenameId_;
  std::string navigatorRenameText_;
  int pendingRenameRow_ = -1;
  bool navigatorScopeTracks_ = true;
  bool navigatorScopeMarkerRegions_ = true;
  bool navigatorScopeUnassigned_ = false;
  bool markersShown_ = true;
  bool regionsShown_ = true;
  std::set<std::string> pendingCreationGuids_;
  std::vector<PendingNativeMarkerRegionCreation> pendingCreations_;
  bool undoForcedCleanup_ = false;
  bool reaperVersionSupported_ = true;
  std::string reaperVersionText_;
  bool selectionSyncBusy_ = false;
  bool followReaper_ = true;
  bool reaperFollows_ = true;
  bool followPassPrimed_ = false;
  std::set<std::string> lastPushedEventIds_;
  std::set<std::string> lastPushedMarkerRegionIds_;
  std::string lastFollowedCursorText_;
  int navigatorPressedRow_ = -1;
  std::string navigatorPressedId_;
  SelectionModel navigatorPressSelection_;
  std::string cachedShortcutLabels_;
  // Selection sync with REAPER (main_window_selection_sync.cpp).
  void StorePushedEventSelection();
  void PrimeFollowSignatureAt(double position);
  bool RestoredStateAwaitsReload() const;
  double ribbonCursor_ = 0.0;
  bool ribbonCursorValid_ = false;
  std::string pushedPrimaryEventId_;
  bool pushedEventsValid_ = false;
  bool skipNextCursorMove_ = false;
  double pushedBoundsStart_ = 0.0;
  double pushedBoundsEnd_ = 0.0;
  bool pushedHasBounds_ = false;
  bool pushedMarkersValid_ = false;
  double followPosition_ = 0.0;
  bool followHasTimeSelection_ = false;
  double followSelectionStart_ = 0.0;
  double followSelectionEnd_ = 0.0;
  reaper::NativeMarkerRegionGuidSet reaperMarkerSelection_;
  bool reaperMarkerSelectionValid_ = false;
  bool playbackWasPlaying_ = false;
  double playbackPosition_ = 0.0;
  // Navigator controller (main_window_navigator.cpp).
  void CommitNavigatorEdit(ProductCommitScope& scope, const char* label, const ShowProject& before,
                           bool syncProjection);
  // Opens the product edit, runs the creation on the live model and commits it when it created.
  void CommitNavigatorCreation(const char* label,
                               const std::function<bool(ModelMutationContext&)>& create);
  int focusedNavigatorRow_ = -1;
  std::string lastClickedTrackId_;
  SelectionModel navigatorClickSelection_;
  std::string pendingRenameTrackId_;
  std::string pendingRenameTimecodeId_;
  PopoverManager popoverManager_;
  Ribbon mainRibbon_;
  Ribbon sideRibbon_;
  bool pendingRightClick_ = false;
  POINT pendingRightClickPoint_{0, 0};
  bool marqueeCandidate_ = false;
  std::optional<ShowProject> marqueeBaseline_;
  bool rowMarqueeTimerRunning_ = false;
  std::uint64_t lastFileLoadRevision_ = 0;
  std::string pendingCueNameEventId_;
  int pendingCueNameTicks_ = 0;
  int pendingCueNameAttempts_ = 0;
  // Event creation commands: the events table's paint count when the cue-name edit was armed.
  int pendingCueNamePaintCount_ = 0;
  // Event creation commands: one event (and its cue) added and routed inside a product commit;
  // the new id, empty when nothing was created.
  std::string AddSingleEventAndCommit(const std::string& trackId, double relative,
                                      const std::string& token, std::optional<double> cueNumber,
                                      const char* undoLabel, bool noteMissingCueNumber);
  // REAPER marker and region table edits: the undo snapshot and refresh after a commit.
  void FinishNativeMarkerRegionEdit(const char* label, std::int32_t changeCount);
  bool marqueeActive_ = false;
  bool marqueeAdditive_ = false;
  POINT marqueeAnchor_{0, 0};
  ViewContainer* marqueeContainer_ = nullptr;
  bool columnAnimationTimerRunning_ = false;
  bool navigatorThumbDrag_ = false;
  bool centerVerticalThumbDrag_ = false;
  bool sideVerticalThumbDrag_ = false;
  bool centerHorizontalThumbDrag_ = false;
  bool sideHorizontalThumbDrag_ = false;
  int navigatorThumbGrabOffset_ = 0;
  std::uint8_t hoverState_ = 0;
  int hoveredDivider_ = 0;
  int dragDivider_ = 0;
  int dragStartCoordinate_ = 0;
  int dragStartValue_ = 0;
  int dragExtent_ = 0;
  RECT navigatorCollapseButton_{0, 0, 0, 0};
  RECT sideCollapseButton_{0, 0, 0, 0};
  RECT navigatorExpand_{0, 0, 0, 0};
  RECT sideExpand_{0, 0, 0, 0};
  RECT statusBarRect_{0, 0, 0, 0};
  std::vector<StatusBarHitRect> statusBarHitRects_;
  // Shell layout and painting (main_window_shell_paint.cpp): hover bits of hoverState_, the
  // painters, and the track options cache.
  static constexpr std::uint8_t kSideCollapseHover = 1;
  static constexpr std::uint8_t kNavigatorExpandHover = 2;
  static constexpr std::uint8_t kSideExpandHover = 4;
  void PaintShellInto(ui::IDrawingBackend& backend, const RECT& client);
  void PaintUnsupportedReaperScreen(ui::IDrawingBackend& backend, const RECT& client);
  void PaintEmptyNavigatorCard(ui::IDrawingBackend& backend, const RECT& pane);
  void PaintNavigatorExpandAffordance(ui::IDrawingBackend& backend,
                                      const MainRibbonShellLayout& layout);
  void PaintSideExpandAffordance(ui::IDrawingBackend& backend, const RECT& pill);
  std::string NavigatorIdentityTimeText() const;
  std::vector<ui::ReaperTrackOption> trackOptions_;
  ReaProject* trackOptionsProject_ = nullptr;
  int trackOptionsChangeCount_ = 0;
  bool trackOptionsCached_ = false;
  int shellPaintCount_ = 0;
  // Everything a ribbon presentation reads; the same inputs build the same presentation.
  struct RibbonPresentationInputs {
    std::uint64_t modelRevision = 0;
    std::vector<SelectionBucket> selection;
    SelectionFocusedSurface focus = SelectionFocusedSurface::kNone;
    ui::RibbonToolState tools;
    RibbonRuntimeState runtime;
    ui::TableView view = ui::TableView::kEvents;
    std::vector<ui::ColorWord> colors;
    std::uint8_t hoverLevel = 0;
    std::string openPopover;
    double markPosition = 0.0;
    std::string addShortcut;
  };
  struct PaintedRibbon {
    bool built = false;
    RibbonPresentationInputs inputs;
    RibbonPresentation presentation;
  };
  const RibbonPresentation& PaintedRibbonPresentation(
      PaintedRibbon& painted, RibbonPresentationInputs& inputs, RibbonHost host,
      const std::vector<ui::ReaperTrackOption>& tracks);
  std::uint64_t paintRevision_ = 0;  // 0: take a new one at the next paint
  ReaProject* paintedProject_ = nullptr;
  int paintedChangeCount_ = 0;
  std::uint64_t paintedNotes_ = 0;
  // The model's own event index as the last paint left it, kept alive: an assignment of the model
  // empties its index, so a different one means the model was replaced or its events changed.
  std::shared_ptr<CachedEventIndex> paintedIndex_;
  PaintedRibbon paintedRibbons_[2];  // main, side
  int ribbonPresentationBuilds_ = 0;
  // Main shell mouse input (main_window_shell_input.cpp).
  bool TryPressTableScrollbars(POINT point);
  bool TryOpenCellAt(POINT point, bool singleClick);
  bool PressTableContainer(ViewContainer& container, POINT point, bool control, bool shift,
                           bool logClick);
  void ResetRowMarqueeState();
  void CommitSelectionGesture(const ShowProject& before);
  int centerVerticalThumbGrab_ = 0;
  int sideVerticalThumbGrab_ = 0;
  int centerHorizontalThumbGrab_ = 0;
  int sideHorizontalThumbGrab_ = 0;
  int selectionGestureCommits_ = 0;
  // Not in the member table: set while the shell-edit gate opened the current commit.
  bool shellEditOpenedCommit_ = false;
  // Not in the member table: the MA update server's listener address and a test's refusals of
  // folds and of id publications.
  reaper::SyncBindAddress serverBindAddress_ = reaper::SyncBindAddress::kAny;
  bool failProductFoldsForTesting_ = false;
  bool failProductIdPublicationsForTesting_ = false;
  int timerTicks_[kPendingCueNameEditTimer - kColumnAnimationTimer + 1] = {};
  // Not in the member table: the question asked during a load, the poll's memo, and whether the
  // last load failed (main_window_load.cpp, main_window_poll.cpp).
  QuestionGate questionGate_;
  ReaperStatePollMemo pollMemo_;
  bool lastLoadFailed_ = false;
  int loadCount_ = 0;
  int deferredTimerRuns_ = 0;
  void RunDeferredQuestionWork();

  // Update-check scheduling and the status bar's popovers.
  std::int64_t UpdateCheckNow() const;
  UpdateCheckSeams updateCheckSeams_;

  // Clipboards, nudge, move to cursor, region deletion and the enablement predicates.
  struct RegionPasteSpot {
    RegionPasteTarget region;
    std::optional<EventPasteTarget> events;
    double position = 0.0;  // absolute seconds
  };
  bool PasteRegionsIntoTimecode(const RegionPasteSpot& spot);
  bool PasteRegionsIntoReaper(const RegionPasteSpot& spot);
  bool DeleteSelectedNativeMarkerRegions();
  bool DeleteSelectedTimeRanges();
  // Moves the selected events inside a product commit and sets the status text; the undo label
  // when the model changed, null to put it back.
  using SelectedEventsMove = std::function<const char*(
      ModelMutationContext&, const SelectionIdSet& selected, std::string& status)>;
  // Reload, product commit and the selected event ids (none: `emptyText`), then `move` and its
  // commit.
  bool MoveSelectedEvents(const char* emptyText, const SelectedEventsMove& move);

 public:
  // Ribbon dispatcher, ribbon popovers and add footers (main_window_ribbon_*.cpp and footers).
  bool HandleAddEventsPopoverFooter(const std::string& buttonId,
                                    const PopoverPrimitiveState& state);
  bool HandleAddCuesPopoverFooter(const std::string& buttonId, const PopoverPrimitiveState& state);
  bool BuildRibbonPopoverRequest(const std::string& actionId, RibbonHost host, ui::TableView view,
                                 const RECT& anchor, PopoverOpenRequest& request);
  bool RefreshOpenRibbonPopover(const std::string& actionId);
  bool MarkersShown() const { return markersShown_; }
  bool RegionsShown() const { return regionsShown_; }

 private:
  bool AddSingleEventFromFooter(const std::string& trackId, double position,
                                const PopoverPrimitiveState& state);
  bool AddEventSeriesFromFooter(const std::string& trackId, double position,
                                const PopoverPrimitiveState& state);
  bool TryRunRibbonPillButton(Ribbon& ribbon, ui::TableView view, POINT point);
  bool TryRunRibbonAction(Ribbon& ribbon, ui::TableView view, POINT point);
  bool TryRunRibbonPopoverAction(Ribbon& ribbon, RibbonHost host, ui::TableView view, POINT point);
  void ClearRibbonViewSelection(ui::TableView view);
  // A ribbon edit on the live model inside a product commit; `edit` returns whether it changed
  // the model and sets its status text.
  using RibbonModelEdit = std::function<bool(ModelMutationContext&, std::string& status)>;
  void RunRibbonGuardedEdit(const char* label, SelectionFocusedSurface focusOnSuccess,
                            const RibbonModelEdit& edit);
  // Focus for a ribbon press: the surface, the window's keyboard focus, no open popover.
  void PrepareRibbonPress(SelectionFocusedSurface surface);
  bool NothingSelected(SelectionEntityKind kind) const;
  // A ribbon row's model command: the press, a reload when asked, `check` (false ends the row,
  // having said why), then `command(context)` as a guarded edit reporting its result's status
  // text and changed flag.
  template <typename Command, typename Check = bool (*)()>
  void RunRibbonModelCommand(
      SelectionFocusedSurface pressFocus, bool reload, const char* label,
      SelectionFocusedSurface focusOnSuccess, Command command, Check check = [] { return true; });
  using RibbonTrackEdit = std::function<bool(const std::vector<std::string>& trackIds,
                                             ModelMutationContext&, std::string& status)>;
  void RunRibbonTrackEdit(const char* label, const char* emptyText, const char* unchangedText,
                          const RibbonTrackEdit& edit);
  void NavigateRibbonEvent(int direction);
  void ApplyNudgeStepText(const std::string& text);
  void ApplyEventColumnToggles(const PopoverPrimitiveState& state);
  bool HandleAddPopoverModeSelected(const std::string& actionId, const std::string& optionId,
                                    const std::string& groupId);
  void HandleAddPopoverTextCommitted(const std::string& actionId, const std::string& fieldId,
                                     const std::string& text);
  void HandleAddPopoverChip(const std::string& actionId, const std::string& groupId,
                            const std::string& chipId, bool eventsCueGroup, bool cuesCueGroup);
};

}  // namespace vlt3
