#pragma once

// The one open popover of the main window, plus at most one overlay stacked on it: opening,
// placing, painting, input routing, text editing in a native editor, and dismissal. Runs on
// the user-interface thread inside the host window's message handling and paint.

#include <cstdint>
#include <functional>
#include <string>

#include "popover/popover_interaction.h"
#include "popover/popover_layout.h"
#include "popover/popover_request.h"
#include "popover/popover_state.h"
#include "popover/popover_text_edit.h"
#include "ui/drawing_backend.h"
#include "ui/table_cell_editor_host.h"
#include "ui/ui_win_types.h"

namespace vlt3 {

class PopoverManager {
 public:
  // Fills the anchor's current rectangle in host client coordinates; false when it is gone.
  using AnchorResolver = std::function<bool(RECT& anchor)>;

  // Everything that describes one open popover, so it can lie beneath an overlay.
  struct PopoverSnapshot {
    PopoverOpenRequest request;
    RECT anchorRect{};
    RECT panelRect{};
    RECT contentRect{};
    int placedAbove = 0;
    AnchorResolver anchorResolver;
    PopoverPrimitiveState state;
    PopoverPrimitiveLayout layout;
    bool keepTopLeft = false;
    int measuredWidth = 0;
    int measuredHeight = 0;
    int scrollOffset = 0;
    int contentHeight = 0;
    std::uint64_t generation = 0;
  };

  // 0 none, 1 the multi-line editor's scrollbar, 2 an inset list's or notes area's scrollbar.
  struct ScrollbarDrag {
    int kind = 0;
    std::string primitiveId;
    int grabOffset = 0;
    RECT trackRect{};
    RECT thumbRect{};
    int largestValue = 0;
    int step = 1;
  };

  PopoverManager();
  ~PopoverManager();
  PopoverManager(const PopoverManager&) = delete;
  PopoverManager& operator=(const PopoverManager&) = delete;

  // Lifetime.
  void Attach(HWND host);
  void Detach();
  bool Open(PopoverOpenRequest request, AnchorResolver resolver = {});
  bool Toggle(PopoverOpenRequest request, AnchorResolver resolver = {});
  bool OpenOverlay(PopoverOpenRequest request, AnchorResolver resolver = {});
  void Close(PopoverDismissReason reason);
  bool UpdateOpenRequest(PopoverOpenRequest request);
  bool RefreshAnchorRect();
  void RecomputePanelRect();
  void ResizePanelRectPreservingTopLeft();
  void SizeAndPlacePanel(bool keepTopLeft);
  void OverrideControlGroupPreset(const std::string& groupId, const std::string& presetId,
                                  bool keepFieldText, bool secondary);
  bool SetActionFooterButtonDisabled(const std::string& footerId, const std::string& buttonId,
                                     bool disabled);
  bool TryGetPrimitivePartRect(const std::string& itemId, PopoverPrimitivePart part,
                               const std::string& partId, RECT& out) const;
  bool CancelPointerCapture();

  // Painting, last in every host paint.
  void Paint(ui::IDrawingBackend& backend);

  // Input routed by the host window (points in host client coordinates).
  bool HitTest(POINT point) const;
  bool HandlePointerDown(POINT point);
  bool HandlePointerMove(POINT point);
  bool HandlePointerUp(POINT point);
  bool HandleMouseWheel(short wheelDelta, POINT point);
  bool HandleEscapeKey();
  bool HandleNavigationKey(int virtualKey);
  void HandleHostFocusLoss(HWND newFocus);
  void HandleHostScroll();
  void HandleHostLayoutChanged();
  bool ClearHover();
  void EndActiveScrollbarDrag();
  void ClampScrollOffset();

  // Text fields.
  void BeginTextEdit(const PopoverPrimitiveEditDescriptor& descriptor);
  void CommitTextEdit();
  void AbortTextEdit(bool repaint);
  void CommitTextEditAndMaybeSubmit();
  bool HandleTextEditReservedKeyFrom(HWND window, int virtualKey);
  bool HandleNativeTextChanged(HWND window);
  bool ResolveActiveTextEditDescriptor(PopoverPrimitiveEditDescriptor& descriptor) const;
  void UpdateActiveTextEditorBounds();
  bool FocusTextEditorByPrimitiveId(const std::string& id);

  // Reading.
  HWND Host() const { return host_; }
  bool IsOpen() const { return open_; }
  bool IsOverlayActive() const { return overlayActive_; }
  const PopoverOpenRequest& Request() const { return request_; }
  const PopoverPrimitiveState& State() const { return state_; }
  const PopoverPrimitiveLayout& Layout() const { return layout_; }
  const RECT& AnchorRect() const { return anchorRect_; }
  const RECT& PanelRect() const { return panelRect_; }
  const RECT& ContentRect() const { return contentRect_; }
  int PlacedAbove() const { return placedAbove_; }
  int ScrollOffset() const { return scrollOffset_; }
  int ContentHeight() const { return contentHeight_; }
  int MeasuredWidth() const { return measuredWidth_; }
  int MeasuredHeight() const { return measuredHeight_; }
  bool KeepsTopLeft() const { return keepTopLeft_; }
  const std::string& ActiveEditKey() const { return activeEditKey_; }
  int ActiveEditKind() const { return activeEditKind_; }
  const ScrollbarDrag& ActiveScrollbarDrag() const { return scrollbarDrag_; }
  const PopoverSnapshot& Underlay() const { return underlay_; }
  const ui::TableCellEditorHost& TextEditor() const { return textEditor_; }

 private:
  bool CanOpen(const PopoverOpenRequest& request) const;
  bool OpenCurrent(PopoverOpenRequest request, AnchorResolver resolver);
  // Closes the overlay and the popover beneath, each told so; what a dismiss callback opens
  // meanwhile is closed again for a few rounds, then dropped unannounced rather than looped on.
  void CloseEverything();
  PopoverSnapshot CaptureOpenPopoverState() const;
  void RestoreOpenPopoverState(PopoverSnapshot snapshot);
  void ResetOpenPopoverState();
  RECT HostClientRect() const;
  int ComputeContentHeight() const;
  void InvalidateHost() const;
  bool HasActiveEdit() const;
  int Dpi() const;
  void PlacePanel(int width, int height, bool keepTopLeft);

  void PaintOpenPopover(ui::IDrawingBackend& backend, bool isTop);
  void PaintActiveTextEditorScrollbar(ui::IDrawingBackend& backend);

  bool BeginTextEditorScrollbarDrag(POINT point);
  bool BeginPrimitiveScrollbarDrag(POINT point);
  bool UpdateActiveScrollbarDrag(POINT point);
  void StartDrag(ScrollbarDrag drag, POINT point, bool onThumb);
  bool ClearFilterText(const PopoverPrimitiveHitResult& hit);
  void RouteActivation(const PopoverPrimitiveHitResult& hit);
  // A press on an enabled footer "cancel" button, which closes the popover unapplied.
  bool IsFooterCancel(const PopoverPrimitiveHitResult& hit) const;
  // Closes with reason 0 on true, else repaints; nothing when the callback replaced or closed
  // the popover it belonged to.
  void FinishCallback(std::uint64_t generation, bool done);
  void GenericActivation(const PopoverPrimitiveHitResult& hit);
  void HandleHostMoved();

  void NormalizeActiveTextEditValue(std::string& text);
  void SyncActiveTextEditorScrollToPrimitive();
  void HandleLiveTextChanged(const std::string& text);
  void ClearActiveEdit();

  HWND host_ = nullptr;
  bool open_ = false;
  PopoverOpenRequest request_;
  RECT anchorRect_{};
  RECT panelRect_{};
  RECT contentRect_{};
  int placedAbove_ = 0;
  AnchorResolver anchorResolver_;
  PopoverPrimitiveState state_;
  PopoverPrimitiveLayout layout_;
  ui::TableCellEditorHost textEditor_;
  std::string activeEditKey_;
  int activeEditKind_ = kPopoverTextEditNone;
  // What the field showed when the edit began: a commit of it untouched is no typed value.
  std::string activeEditStartText_;
  bool showingEditor_ = false;
  std::string pendingTextFocusId_;
  bool keepTopLeft_ = false;
  ScrollbarDrag scrollbarDrag_;
  int measuredWidth_ = 0;
  int measuredHeight_ = 0;
  int scrollOffset_ = 0;
  int contentHeight_ = 0;
  bool overlayActive_ = false;
  PopoverSnapshot underlay_;
  // Which popover is open: a fresh number at every opening, 0 while closed. A callback compares
  // it before and after, so it never closes or repaints a popover it did not belong to.
  std::uint64_t generation_ = 0;
  std::uint64_t nextGeneration_ = 0;
};

}  // namespace vlt3
