// One tabbed table pane of the main window: a strip of tabs over one virtual table, and the
// pane's single in-place cell edit with its native editor. The container routes presses, hover,
// wheel and keys to its tabs and table, paints both, and runs an edit from its start to its
// commit or abort while the table changes under it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/product_identity_index.h"
#include "model/selection_model.h"
#include "model/show_project.h"
#include "ui/drawing_backend.h"
#include "ui/table_cell_editor_host.h"
#include "ui/theme_palette.h"
#include "views/cell_edit_commit.h"
#include "views/table_cell_edit.h"
#include "views/table_columns.h"
#include "views/virtual_table.h"

namespace vlt3 {

inline constexpr char kProductEditUnavailableText[] = "Product edit is unavailable";
inline constexpr char kNotATimecodeText[] = "Not a timecode; the cell kept its value.";
inline constexpr char kNotADurationText[] = "Not a duration; the cell kept its value.";
// Shown when a typed but uncommitted text is dropped because its cell went away.
inline constexpr char kEditDiscardedHiddenText[] = "Edit discarded: the cell is no longer shown";
inline constexpr char kEditDiscardedLockedText[] =
    "Edit discarded: the cell can no longer be edited";
inline constexpr char kEditDiscardedFrameRateText[] = "Edit discarded: the frame rate changed";
// Shown when Enter reaches an edit whose item was deleted, or whose cell now shows another cue,
// since the editor opened.
inline constexpr char kEditDiscardedGoneText[] = "Edit discarded: the edited item no longer exists";
inline constexpr char kEditDiscardedCueChangedText[] = "Edit discarded: the cell's cue changed";
// Shown when the cell is left, by a click elsewhere or the focus going away, with typed text that
// leaving does not apply.
inline constexpr char kEditDiscardedLeftText[] = "Edit discarded: the cell was left without Enter";

// The marker/region rows of a timecode's own regions are keyed by their region id; every other
// row of that view is a native REAPER marker or region.
const Timecode* FindTimecodeForMarkerRegion(const ShowProject& project, const std::string& id);
std::string GetNativeMarkerRegionCellEditText(const NativeMarkerRegion& entry, int column,
                                              double frameRate);
// Whether an events cell may start a normal edit: locked or disabled events refuse, and the cue
// columns need the cue the event plays.
bool EventCellAllowsNormalEdit(const ShowProject& project, const std::string& eventId, int column);

class ViewContainer {
 public:
  // The main window answers whether the project took the change.
  using EditCommittedHandler = std::function<bool(const char* undoLabel)>;
  using EditClosedHandler = std::function<void()>;
  using StatusMessageHandler = std::function<void(const char* text)>;
  using NativeMarkerRegionCellHandler = ui::NativeMarkerRegionCellApplier;
  using AnchorResolver = std::function<bool(RECT& anchor)>;
  using ProductEditGateBegin = std::function<ModelMutationContext*(std::string& error)>;
  using ProductEditGateEnd = std::function<void()>;

  struct CellEditSession {
    ui::TableView view = ui::TableView::kEvents;
    ui::TableCellEditDescriptor descriptor{0, 0};
    int row = -1;
    int column = -1;
    std::string entityId;
    double frameRate = 0.0;
    bool timecodeEdit = false;
    bool durationEdit = false;
    bool commitOnFocusLoss = true;
    bool fadeTargetsEvent = false;
    // Whether the events table showed absolute times when the editor opened: the typed time is
    // read the way its start text was written, whatever the table shows by the commit.
    bool absoluteTimes = false;
    AnchorResolver anchorResolver;
    // What the editor opened with, to tell whether the user changed anything.
    std::string startText;
    bool startFadeTargetsEvent = false;
    // The cue an events cue cell wrote to when it opened; empty for other cells.
    std::string startCueId;

    bool IsActive() const { return row >= 0 || !entityId.empty(); }
  };

  struct ActiveEditSnapshot {
    ui::TableView view = ui::TableView::kEvents;
    int column = -1;
    std::string entityId;
    double frameRate = 0.0;
    std::string text;
    bool fadeTargetsEvent = false;
  };

  ViewContainer() = default;
  ~ViewContainer();
  ViewContainer(const ViewContainer&) = delete;
  ViewContainer& operator=(const ViewContainer&) = delete;

  // Set-up and binding.
  void SetViews(std::vector<ui::TableView> views, ui::TableView active);
  void SetLayout(const RECT& tableRect, const RECT& tabStripRect, int dpi);
  void SyncFromProject(ShowProject& project);
  void SetProjectFrameRate(double fps);
  void SetReaperTrackOptionsProvider(VirtualTable::TrackOptionsProvider provider);
  void SetProjectStartOffsetProvider(VirtualTable::ProjectStartProvider provider);
  void SetMarkerRegionUnassignedScope(bool on);
  void SetMarkerRegionVisibility(bool markers, bool regions);
  void CreateEditorHost(HWND parent, HGDIOBJ font, int dpi, int lineHeight,
                        EditCommittedHandler onEditCommitted, EditClosedHandler onEditClosed,
                        StatusMessageHandler onStatusMessage,
                        NativeMarkerRegionCellHandler applyNativeMarkerRegionCell);
  void SetProductEditGate(ProductEditGateBegin begin, ProductEditGateEnd end);
  void DestroyEditorHost();
  void Clear();
  void SetFocusSurface(SelectionFocusedSurface surface) { focusSurface_ = surface; }

  // Pointer, keys and paint.
  int HandlePointerDown(POINT point, ShowProject& project, bool toggle, bool range, bool ignored);
  int HitTestTab(POINT point) const;
  bool UpdateHover(POINT point);
  bool ClearHover();
  bool HandleWheel(short delta, POINT point, int dpi, bool horizontal);
  bool HandleKeyDown(unsigned key, ShowProject& project, bool extend);
  bool SetActiveView(ui::TableView view);
  std::vector<std::string> SelectedTrackIdsInVisualOrder() const;
  void Paint(ui::IDrawingBackend& backend, const ui::ThemeColors& colors, int dpi);

  // Edit sessions.
  bool HasActiveEdit() const { return session_.IsActive(); }
  bool TryResolveCellEditHit(POINT point, bool requireAffordance,
                             VirtualTable::CellHitResult& hit) const;
  bool TryBeginCellEdit(POINT point, bool requireAffordance);
  bool BeginCellEdit(const VirtualTable::CellHitResult& hit, bool caretAtPoint, POINT point,
                     AnchorResolver anchorResolver);
  bool BeginEditSession(ui::TableView view, int row, int column, const std::string& entityId,
                        const RECT& cellRect, bool caretAtPoint, POINT point,
                        AnchorResolver anchorResolver);
  void AbortActiveEdit();
  bool CloseActiveEditForFocusLoss();
  bool HandleActiveEditReservedKeyFrom(HWND window, unsigned key);
  void CommitActiveEdit();
  void CommitActiveEditAndMove(bool backwards);
  void ReconcileActiveEditAfterTableRefresh(int dpi);
  void UpdateActiveEditorBounds(int dpi);

  // Keypad support for the main window's keypad popovers.
  bool ActiveEditUsesTimecodeKeypad() const;
  bool ActiveEditUsesDurationKeypad() const;
  std::string ActiveEditKeypadPopoverId(const char* prefix) const;
  bool TryGetActiveEditSnapshot(ActiveEditSnapshot& snapshot) const;
  bool TryGetActiveEditCellRect(RECT& rect) const;
  bool HandleActiveTimecodeKeypadButton(const std::string& key);
  bool HandleActiveDurationKeypadButton(const std::string& key);
  bool HandleActiveEventFadeSourceOverride(bool eventOverride);

  // Reading state.
  ShowProject* Project() const { return project_; }
  const std::vector<ui::TableView>& Views() const { return views_; }
  ui::TableView ActiveView() const { return activeView_; }
  const RECT& TableRect() const { return tableRect_; }
  const RECT& TabStripRect() const { return tabStripRect_; }
  const std::vector<RECT>& TabRects() const { return tabRects_; }
  int HoveredTab() const { return hoveredTab_; }
  SelectionFocusedSurface FocusSurface() const { return focusSurface_; }
  const CellEditSession& Session() const { return session_; }
  HWND Window() const { return window_; }
  VirtualTable& Table() { return table_; }
  const VirtualTable& Table() const { return table_; }
  ui::TableCellEditorHost& EditorHost() { return editorHost_; }
  const ui::TableCellEditorHost& EditorHost() const { return editorHost_; }

 private:
  bool IsShowingEditor() const;
  void ResetTabRects();
  void MakeFocusSurfaceCurrent(ShowProject& project) const;
  void ActivateView(ui::TableView view);
  // Ends the session without calling anyone; the commit and the abort share it.
  void CloseSessionQuietly();
  void NotifyClosedAndInvalidate();
  // A refused commit: the session and the typed text stay for the user to correct.
  void KeepEditorForCorrection();
  void ShowStatus(const char* text) const;
  // Aborts a session whose cell went away, saying so when typed text is dropped.
  void DiscardActiveEdit(bool cellStillListed);
  void DiscardActiveEditSaying(const char* typedNotice);
  RECT ComputeEditorRect(const RECT& cell, bool anchored, int* textInset) const;
  bool FindSessionCell(bool requireVisible, VirtualTable::CellHitResult& hit) const;
  // Null when the session's item still exists and its cell writes where it did when it opened;
  // else why the commit must not apply.
  const char* SessionTargetChange() const;
  // Whether the cell's own text differs from what the editor opened with: something changed it
  // underneath the editor.
  bool SessionCellChangedSinceOpen() const;
  bool HandleActiveKeypadButton(const std::string& key, int editorKind);

  ShowProject* project_ = nullptr;
  std::vector<ui::TableView> views_;
  ui::TableView activeView_ = ui::TableView::kEvents;
  RECT tableRect_{0, 0, 0, 0};
  RECT tabStripRect_{0, 0, 0, 0};
  std::vector<RECT> tabRects_;
  int hoveredTab_ = -1;
  SelectionFocusedSurface focusSurface_ = SelectionFocusedSurface::kMainTable;
  CellEditSession session_;
  ui::TableCellEditorHost editorHost_;
  EditCommittedHandler onEditCommitted_;
  EditClosedHandler onEditClosed_;
  StatusMessageHandler onStatusMessage_;
  NativeMarkerRegionCellHandler applyNativeMarkerRegionCell_;
  ProductEditGateBegin gateBegin_;
  ProductEditGateEnd gateEnd_;
  HWND window_ = nullptr;
  VirtualTable table_;
};

}  // namespace vlt3
