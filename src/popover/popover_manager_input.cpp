/*
 * Turns pointer, wheel, key, focus and host movement events into changes of the open popover. A
 * press is tried against the scrollbars, the area outside, a filter's clear mark and the text
 * fields, and what is left goes to RouteActivation, which runs the matching request callback or
 * falls back to GenericActivation. Callbacks can close or replace the popover in the middle of a
 * handler, so code that goes on afterwards first compares generation_ with the number it saved. A
 * scrollbar drag begins with a press, holds the mouse capture and ends in EndActiveScrollbarDrag.
 */
#include <algorithm>
#include <variant>

#include "platform/winapi/winapi.h"
#include "popover/popover_item_rules.h"
#include "popover/popover_manager.h"
#include "ui/owner_draw_scrollbar.h"

namespace vlt3 {
namespace {

using popover_internal::ScalePx;
using popover_internal::ScalePxAtLeast1;
using Part = PopoverPrimitivePart;
using Kind = PopoverPrimitiveKind;

// Right and bottom are exclusive: a rectangle from 10 to 20 holds 10 but not 20, so two that touch
// never both claim a point.
bool Contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The inline button of a field row or settings row is drawn disabled and must do nothing.
bool RowButtonDisabled(const std::vector<PopoverPrimitive>& items, const std::string& itemId,
                       const std::string& buttonId) {
  const PopoverPrimitive* primitive = popover_internal::FindPrimitiveById(items, itemId);
  // An unknown id, like a primitive of another kind, counts as not disabled, so the press goes on.
  if (primitive == nullptr) return false;
  if (const auto* row = std::get_if<PopoverFieldRow>(&primitive->value)) {
    return row->hasActionButton && row->actionButton.id == buttonId && row->actionButton.disabled;
  }
  if (const auto* row = std::get_if<PopoverInlineSettingsRow>(&primitive->value)) {
    return row->button.id == buttonId && row->button.disabled;
  }
  return false;
}

}  // namespace

bool PopoverManager::HitTest(POINT point) const {
  return open_ && !ui::IsRectEmpty(panelRect_) && Contains(panelRect_, point);
}

void PopoverManager::EndActiveScrollbarDrag() {
  if (scrollbarDrag_.kind == 0) return;
  // Cleared before the capture is released, because ReleaseCapture notifies the window at once; a
  // host that answers with CancelPointerCapture then finds no drag left to end.
  scrollbarDrag_ = ScrollbarDrag{};
  // Released only if the host holds it, so a capture taken by another window is not dropped.
  if (host_ != nullptr && GetCapture() == host_) ReleaseCapture();
  InvalidateHost();
}

// The lower bound of 0 for the overflow covers content shorter than its area, where the offset can
// only be 0.
void PopoverManager::ClampScrollOffset() {
  const int overflow = std::max<int>(0, contentHeight_ - (contentRect_.bottom - contentRect_.top));
  scrollOffset_ = std::clamp(scrollOffset_, 0, overflow);
}

bool PopoverManager::ClearHover() { return ClearPopoverPrimitiveHover(state_); }

void PopoverManager::FinishCallback(std::uint64_t generation, bool done) {
  // The number is the one saved before the callback ran. A mismatch means the callback moved on to
  // another popover, which must be neither closed nor repainted on its behalf.
  if (!open_ || generation != generation_) return;
  if (done) {
    Close(PopoverDismissReason::kProgram);
  } else {
    InvalidateHost();
  }
}

bool PopoverManager::HandlePointerDown(POINT point) {
  if (!open_) return false;
  // Scrollbars come first because they lie over fields and lists that would otherwise take the
  // press.
  if (BeginTextEditorScrollbarDrag(point)) return true;
  if (BeginPrimitiveScrollbarDrag(point)) return true;
  if (ui::IsRectEmpty(panelRect_) || !Contains(panelRect_, point)) {
    // A press outside discards the edit and is reported as handled even though it closes the
    // popover. With an overlay up, only the overlay closes.
    AbortTextEdit(false);
    Close(PopoverDismissReason::kOutsideOrCancel);
    return true;
  }
  const PopoverPrimitiveHitResult hit = HitTestPopoverPrimitives(layout_, point);
  // A press inside the panel that meets no item is swallowed, and a running edit stays open.
  if (!hit.hit) return true;
  if (ClearFilterText(hit)) return true;
  PopoverPrimitiveEditDescriptor descriptor;
  if (ResolvePopoverPrimitiveEditDescriptor(request_.primitives, state_, hit, Dpi(), descriptor)) {
    BeginTextEdit(descriptor);
    FocusPopoverPrimitive(hit, state_);
    InvalidateHost();
    return true;
  }
  // Cancel discards the field being edited: committing it first would report the text as
  // entered just before the popover closes unapplied.
  if (!IsFooterCancel(hit)) {
    // Saved before the commit, since comparing afterwards is the only way to notice a replacement
    // that is itself open.
    const std::uint64_t generation = generation_;
    CommitTextEdit();
    // A text commit callback may have replaced or closed the popover.
    if (!open_ || generation != generation_) return true;
  }
  RouteActivation(hit);
  return true;
}

// A disabled cancel button gives false: the press then commits the edit, and RouteActivation does
// nothing more with it.
bool PopoverManager::IsFooterCancel(const PopoverPrimitiveHitResult& hit) const {
  return hit.kind == Kind::kActionFooter && hit.part == Part::kButton && hit.partId == "cancel" &&
         popover_internal::ActionFooterButtonCanActivate(request_.primitives, state_,
                                                         hit.primitiveId, "cancel");
}

void PopoverManager::GenericActivation(const PopoverPrimitiveHitResult& hit) {
  const std::uint64_t generation = generation_;
  const bool activated = ActivatePopoverPrimitive(request_.primitives, state_, hit);
  // The saved generation guards the steps below, so they do not resize a popover other than the
  // one pressed.
  if (!activated || !open_ || generation != generation_) return;
  if (hit.kind == Kind::kSectionHeader) {
    // For a section header only the flag is set and the panel is not placed anew, so it does not
    // jump while the header is under the pointer. Other items are placed against the anchor at
    // once.
    keepTopLeft_ = true;
  } else {
    keepTopLeft_ = false;
    RecomputePanelRect();
  }
  InvalidateHost();
}

// Every request callback is called through a copy, with ids copied out of the items first: the
// callback may replace the request (and the items with it) or close the popover while it runs.
void PopoverManager::RouteActivation(const PopoverPrimitiveHitResult& hit) {
  // A reference into the live request: a pointer to one of its items must not be used after a
  // callback has run, as the items may have been replaced.
  const std::vector<PopoverPrimitive>& items = request_.primitives;
  const std::string itemId = hit.primitiveId;
  const std::string partId = hit.partId;
  const std::uint64_t generation = generation_;

  if ((hit.kind == Kind::kFieldRow || hit.kind == Kind::kInlineSettingsRow) &&
      hit.part == Part::kButton && !partId.empty() && request_.onFieldAction) {
    if (RowButtonDisabled(items, itemId, partId)) return;
    auto callback = request_.onFieldAction;
    // True means the callback dealt with the press. On false, and with the same popover still
    // open, the press goes on to GenericActivation.
    if (callback(itemId, partId, state_)) return;
    if (!open_ || generation != generation_) return;
  }
  // Tested before the general footer button, so onFooterButton is never told of a cancel. The
  // return covers the disabled case too.
  if (hit.kind == Kind::kActionFooter && hit.part == Part::kButton && partId == "cancel") {
    if (IsFooterCancel(hit)) {
      AbortTextEdit(false);
      Close(PopoverDismissReason::kOutsideOrCancel);
    }
    return;
  }
  if (hit.kind == Kind::kActionFooter && hit.part == Part::kButton && !partId.empty() &&
      request_.onFooterButton) {
    if (!popover_internal::ActionFooterButtonCanActivate(items, state_, itemId, partId)) return;
    auto callback = request_.onFooterButton;
    // The callback runs while the arguments are evaluated, so FinishCallback compares against
    // whatever the callback left behind.
    FinishCallback(generation, callback(partId, state_));
    return;
  }
  if (hit.kind == Kind::kActionFooter &&
      (hit.part == Part::kSplitMain || hit.part == Part::kSplitMenu) && request_.onFooterSplit) {
    if (!popover_internal::ActionFooterSplitCanActivate(items, state_, itemId, partId)) return;
    auto callback = request_.onFooterSplit;
    // The second argument tells the callback which half was pressed: true for the main part, false
    // for the menu part.
    FinishCallback(generation, callback(partId, hit.part == Part::kSplitMain, state_));
    return;
  }
  if (hit.kind == Kind::kTokenChipRow && hit.part == Part::kChip && !partId.empty() &&
      request_.onTokenChip) {
    const PopoverChip* chip = popover_internal::FindTokenChipById(items, partId);
    if (chip == nullptr || chip->disabled) return;
    // Copied before the activation and the callback, because the chip lives inside the request
    // they may change.
    const std::string label = chip->label;
    auto callback = request_.onTokenChip;
    // Activated before the callback, so the state handed over already includes this press.
    // Options, toggles and list rows follow the same order.
    ActivatePopoverPrimitive(request_.primitives, state_, hit);
    if (!open_ || generation != generation_) return;
    FinishCallback(generation, callback(partId, label, state_));
    return;
  }
  if (hit.kind == Kind::kOptionRow && hit.part == Part::kBody && !itemId.empty() &&
      request_.onOptionSelected) {
    const PopoverOptionRow* row = popover_internal::FindPrimitiveOptionRow(items, itemId);
    // A missing or disabled option is not dropped here but falls through to GenericActivation,
    // unlike chips and list rows, which return.
    if (row != nullptr && !row->disabled) {
      const std::string optionId = row->id;
      // An option without a group is its own group: id "a" with no groupId reports "a" twice.
      const std::string groupKey = row->groupId.empty() ? row->id : row->groupId;
      auto callback = request_.onOptionSelected;
      ActivatePopoverPrimitive(request_.primitives, state_, hit);
      if (!open_ || generation != generation_) return;
      FinishCallback(generation, callback(optionId, groupKey, state_));
      return;
    }
  }
  if ((hit.kind == Kind::kToggleButton || hit.kind == Kind::kToggleRow) &&
      hit.part == Part::kToggle && request_.onToggle) {
    if (!popover_internal::ToggleButtonCanActivate(items, itemId, partId)) return;
    // The part names the toggle where there is one; otherwise the item itself is the toggle.
    const std::string toggleId = partId.empty() ? itemId : partId;
    auto callback = request_.onToggle;
    ActivatePopoverPrimitive(request_.primitives, state_, hit);
    if (!open_ || generation != generation_) return;
    FinishCallback(generation, callback(toggleId, state_));
    return;
  }
  if (hit.kind == Kind::kInsetList && hit.part == Part::kListRow && !itemId.empty() &&
      !partId.empty() && request_.onInsetListRow) {
    const PopoverInsetListRow* row =
        popover_internal::FindPrimitiveInsetListRow(items, itemId, partId);
    if (row == nullptr || row->disabled) return;
    auto callback = request_.onInsetListRow;
    ActivatePopoverPrimitive(request_.primitives, state_, hit);
    if (!open_ || generation != generation_) return;
    FinishCallback(generation, callback(itemId, partId, state_));
    return;
  }
  // Also reached by the kinds above when the request has no callback for them, so they still
  // change state.
  GenericActivation(hit);
}

bool PopoverManager::ClearFilterText(const PopoverPrimitiveHitResult& hit) {
  if (hit.part != Part::kFilterClear || hit.partId.empty()) return false;
  // For this part the id is the key of the filter's text, which is also what activeEditKey_ is
  // compared with.
  const std::string key = hit.partId;
  // Only an edit of this very filter is ended, before its text is emptied; an edit of another
  // field stays open.
  if (HasActiveEdit() && activeEditKey_ == key) AbortTextEdit(false);
  SetPopoverPrimitiveText(state_, key, "");
  ClearPopoverPrimitiveHover(state_);
  // Other rows may match the emptied filter, so the old rectangles and measured sizes no longer
  // hold.
  layout_ = PopoverPrimitiveLayout{};
  // The content height stays for the next paint to measure anew: placing the panel clamps the
  // scroll offset to it, and without it the panel would jump to its top under the pointer.
  measuredWidth_ = measuredHeight_ = 0;
  RecomputePanelRect();
  InvalidateHost();
  return true;
}

bool PopoverManager::HandlePointerMove(POINT point) {
  if (!open_) return false;
  // A drag takes every move, also outside the panel, and keeps hover from changing meanwhile.
  if (scrollbarDrag_.kind != 0) return UpdateActiveScrollbarDrag(point);
  if (!ui::IsRectEmpty(panelRect_) && Contains(panelRect_, point)) {
    return UpdatePopoverPrimitiveHover(layout_, point, state_);
  }
  return ClearPopoverPrimitiveHover(state_);
}

// The position does not matter: a release only ends a drag, and without one it is left to the
// caller.
bool PopoverManager::HandlePointerUp(POINT /*point*/) {
  if (scrollbarDrag_.kind == 0) return false;
  EndActiveScrollbarDrag();
  return true;
}

void PopoverManager::StartDrag(ScrollbarDrag drag, POINT point, bool onThumb) {
  const int thumbHeight = drag.thumbRect.bottom - drag.thumbRect.top;
  scrollbarDrag_ = std::move(drag);
  if (onThumb) {
    // Remembers where the thumb was gripped so it does not jump: thumb top 100 and a press at 112
    // give an offset of 12.
    scrollbarDrag_.grabOffset =
        std::clamp<int>(point.y - scrollbarDrag_.thumbRect.top, 0, thumbHeight);
  } else {
    // A press on the bare track grips the thumb by its middle, 20 for a height of 40, and moves it
    // at once. The drag must already be stored, because the update reads it.
    scrollbarDrag_.grabOffset = thumbHeight / 2;
    UpdateActiveScrollbarDrag(point);
  }
  // With the capture held, moves and the release still arrive when the pointer leaves the window.
  if (host_ != nullptr) SetCapture(host_);
  InvalidateHost();
}

bool PopoverManager::BeginPrimitiveScrollbarDrag(POINT point) {
  PopoverPrimitiveScrollbarDescriptor descriptor;
  if (!ResolvePopoverPrimitiveScrollbarDescriptor(request_.primitives, layout_, state_, point,
                                                  Dpi(), descriptor) ||
      !descriptor.valid) {
    return false;
  }
  // The drag keeps its own copy of the geometry, so it goes on unchanged when layout_ is emptied
  // or rebuilt by a repaint.
  ScrollbarDrag drag;
  drag.kind = 2;
  drag.primitiveId = descriptor.primitiveId;
  drag.trackRect = descriptor.trackRect;
  drag.thumbRect = descriptor.thumbRect;
  drag.largestValue = descriptor.maxOffset;
  drag.step = descriptor.step;
  StartDrag(std::move(drag), point, Contains(descriptor.thumbRect, point));
  return true;
}

bool PopoverManager::BeginTextEditorScrollbarDrag(POINT point) {
  if (activeEditKind_ != kPopoverTextEditMultiLine) return false;
  PopoverPrimitiveEditDescriptor descriptor;
  ui::TableCellMultilineScrollInfo info;
  if (!ResolveActiveTextEditDescriptor(descriptor) ||
      !textEditor_.GetActiveMultilineScrollInfo(&info)) {
    return false;
  }
  // A bar exists only when lines are hidden. This also keeps the line difference above 0, which
  // the division below relies on.
  if (!(info.visibleLineCount > 0 && info.visibleLineCount < info.lineCount)) return false;
  const int dpi = Dpi();
  const int p = ScalePxAtLeast1(1, dpi);
  const int w = ScalePxAtLeast1(8, dpi);
  const RECT& r = descriptor.rect;
  // The bar sits at the right edge of the field: with right at 300, margin 1 and width 8 it spans
  // 291 to 299.
  const RECT track{std::max(r.left + p, r.right - p - w), r.top + p, r.right - p,
                   std::max(r.top + p, r.bottom - p)};
  const auto layout = ui::LayoutOwnerDrawScrollbar(
      track, ui::OwnerDrawScrollbarOrientation::kVertical,
      static_cast<double>(info.visibleLineCount) / std::max(1, info.lineCount),
      static_cast<double>(info.firstVisibleLine) / (info.lineCount - info.visibleLineCount), dpi);
  // A press elsewhere in the field is no drag and goes on to the next test.
  if (!Contains(layout.track, point)) return false;
  ScrollbarDrag drag;
  drag.kind = 1;
  drag.trackRect = layout.track;
  drag.thumbRect = layout.thumb;
  drag.largestValue = std::max(0, info.lineCount - info.visibleLineCount);
  drag.step = 1;
  StartDrag(std::move(drag), point, Contains(layout.thumb, point));
  return true;
}

bool PopoverManager::UpdateActiveScrollbarDrag(POINT point) {
  if (scrollbarDrag_.kind == 0) return false;
  const double fraction = ui::OwnerDrawScrollbarFractionFromPointer(
      scrollbarDrag_.trackRect, scrollbarDrag_.thumbRect,
      ui::OwnerDrawScrollbarOrientation::kVertical, point, scrollbarDrag_.grabOffset);
  if (scrollbarDrag_.kind == 1) {
    const int line = std::clamp(static_cast<int>(fraction * scrollbarDrag_.largestValue + 0.5), 0,
                                scrollbarDrag_.largestValue);
    textEditor_.SetActiveMultilineFirstVisibleLine(line);
  } else {
    // Rebuilt from the values saved at the press rather than looked up again, since the pointer
    // may have left the scrollbar by now.
    PopoverPrimitiveScrollbarDescriptor descriptor;
    descriptor.valid = true;
    descriptor.primitiveId = scrollbarDrag_.primitiveId;
    descriptor.trackRect = scrollbarDrag_.trackRect;
    descriptor.thumbRect = scrollbarDrag_.thumbRect;
    descriptor.maxOffset = scrollbarDrag_.largestValue;
    descriptor.step = scrollbarDrag_.step;
    SetPopoverPrimitiveScrollFraction(state_, descriptor, fraction);
    // The rows shift under the pointer, so the earlier hover would mark the wrong one.
    ClearPopoverPrimitiveHover(state_);
  }
  InvalidateHost();
  return true;
}

// The innermost scroller wins: the multi-line editor under the pointer, then a primitive's own
// content, then the whole panel. While a popover is open the result is true even if nothing moves,
// so the host sees the event as used.
bool PopoverManager::HandleMouseWheel(short wheelDelta, POINT point) {
  if (!open_) return false;
  const int dpi = Dpi();
  if (activeEditKind_ == kPopoverTextEditMultiLine) {
    PopoverPrimitiveEditDescriptor descriptor;
    ui::TableCellMultilineScrollInfo info;
    if (ResolveActiveTextEditDescriptor(descriptor) && Contains(descriptor.rect, point) &&
        textEditor_.GetActiveMultilineScrollInfo(&info) && info.visibleLineCount > 0 &&
        info.visibleLineCount < info.lineCount) {
      // Three lines for each event, whatever the size of the delta; only its sign is read.
      textEditor_.ScrollActiveMultiline(wheelDelta < 0 ? 3 : -3);
      InvalidateHost();
      return true;
    }
  }
  if (ScrollPopoverPrimitiveContentAtPoint(request_.primitives, layout_, state_, point, wheelDelta,
                                           dpi)) {
    InvalidateHost();
    return true;
  }
  const int overflow = contentHeight_ - (contentRect_.bottom - contentRect_.top);
  // The overflow may be negative for short content, hence the max; std::clamp needs its bounds in
  // order.
  scrollOffset_ = std::clamp(scrollOffset_, 0, std::max(0, overflow));
  if (overflow < 1) return true;
  const int step = ScalePx(40, dpi);
  // With an overflow of 200 and a step of 40, an offset of 180 goes to 200 and stops there.
  const int next = std::clamp(scrollOffset_ + (wheelDelta < 0 ? step : -step), 0, overflow);
  // At either end nothing moves, so a running edit is not given up for an event without effect.
  if (next == scrollOffset_) return true;
  // The native editor sits at a fixed place over its field, so the edit ends before the field
  // scrolls away.
  AbortTextEdit(false);
  scrollOffset_ = next;
  ClearPopoverPrimitiveHover(state_);
  InvalidateHost();
  return true;
}

bool PopoverManager::HandleEscapeKey() {
  if (!open_) return false;
  // Escape works in stages: the first press gives up the edit, the next closes the popover, and
  // after an overlay the one beneath needs a press of its own.
  if (HasActiveEdit() && textEditor_.ActiveKind() != ui::kEditorKindNone) {
    AbortTextEdit(true);
    return true;
  }
  EndActiveScrollbarDrag();
  Close(PopoverDismissReason::kEscape);
  return true;
}

bool PopoverManager::HandleNavigationKey(int virtualKey) {
  if (!open_ || (virtualKey != VK_UP && virtualKey != VK_DOWN)) return false;
  // During an edit the arrows belong to the editor, so false hands the key back to the caller.
  if (activeEditKind_ == kPopoverTextEditMultiLine) return false;
  if (!activeEditKey_.empty() && activeEditKind_ == kPopoverTextEditSingleLine) return false;
  if (!MoveFocusedPopoverInsetListSelection(request_.primitives, state_,
                                            virtualKey == VK_UP ? -1 : 1, Dpi())) {
    return false;
  }
  InvalidateHost();
  return true;
}

void PopoverManager::HandleHostFocusLoss(HWND newFocus) {
  // Focus changes while the editor is being shown are not a departure from the popover and must
  // not close it.
  if (showingEditor_) return;
  // Without a window named in the event, the present focus is asked for instead.
  HWND target = newFocus != nullptr ? newFocus : GetFocus();
  // Focus in the popover's own native editor counts as still being inside.
  if (target != nullptr && textEditor_.OwnsEditorWindow(target)) return;
  EndActiveScrollbarDrag();
  AbortTextEdit(false);
  if (open_) Close(PopoverDismissReason::kFocusLost);
}

void PopoverManager::HandleHostMoved() {
  if (!open_) return;
  EndActiveScrollbarDrag();
  AbortTextEdit(false);
  // The anchor may have moved, so a corner kept for a section header no longer applies and the
  // panel is placed afresh.
  keepTopLeft_ = false;
  RECT anchor = request_.anchor;
  if (anchorResolver_) {
    const std::uint64_t generation = generation_;
    AnchorResolver resolve = anchorResolver_;
    anchor = RECT{};
    const bool found = resolve(anchor);
    // The resolver is outside code and may close or replace the popover; its answer then belongs
    // to one that is gone.
    if (!open_ || generation != generation_) return;
    if (!found) {
      Close(PopoverDismissReason::kAnchorLost);
      return;
    }
  }
  anchorRect_ = RECT{std::min(anchor.left, anchor.right), std::min(anchor.top, anchor.bottom),
                     std::max(anchor.left, anchor.right), std::max(anchor.top, anchor.bottom)};
  // An anchor without area, such as one scrolled out until nothing is left, is treated as lost.
  if (ui::IsRectEmpty(anchorRect_)) {
    Close(PopoverDismissReason::kAnchorLost);
    return;
  }
  RecomputePanelRect();
  InvalidateHost();
}

void PopoverManager::HandleHostScroll() { HandleHostMoved(); }

void PopoverManager::HandleHostLayoutChanged() { HandleHostMoved(); }

}  // namespace vlt3
