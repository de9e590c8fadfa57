/*
 * Draws an open popover, and the one beneath it while an overlay is active, measuring and placing
 * it again on each paint. PaintOpenPopover settles the anchor and panel rectangle, measures the
 * items, clamps the scroll offset and rebuilds layout_, then paints from that layout. The footer
 * stays in a band at the bottom while the other items scroll above it. Text editor work comes near
 * the end because it looks its field up in the fresh layout_. Callbacks can change the manager
 * during a paint, so generation_ is compared after the anchor callback.
 */
#include <algorithm>
#include <variant>

#include "popover/popover_item_rules.h"
#include "popover/popover_manager.h"
#include "popover/popover_paint.h"
#include "ui/owner_draw_scrollbar.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

using popover_internal::ScalePx;
using popover_internal::ScalePxAtLeast1;

// Insets by the 1 px outline. The max calls keep a tiny panel from turning inside out: a 1 px wide
// panel at left 0 gives left 1 and right 1, which is empty but not inverted.
RECT InnerRect(const RECT& p) {
  return RECT{p.left + 1, p.top + 1, std::max(p.left + 1, p.right - 1),
              std::max(p.top + 1, p.bottom - 1)};
}

void PaintVerticalScrollbar(ui::IDrawingBackend& backend, const RECT& track, double visible,
                            double position, int dpi) {
  const auto layout = ui::LayoutOwnerDrawScrollbar(
      track, ui::OwnerDrawScrollbarOrientation::kVertical, visible, position, dpi);
  ui::PaintOwnerDrawScrollbar(backend, layout, ui::OwnerDrawScrollbarPaintSpec{});
}

}  // namespace

void PopoverManager::Paint(ui::IDrawingBackend& backend) {
  if (!open_ || !backend.IsValid()) return;
  if (overlayActive_) {
    // PaintOpenPopover works on the manager's own members, so the popover beneath is swapped in,
    // painted and captured again with its refreshed layout before the overlay returns. Passing
    // false skips the anchor step, so its Close cannot run while the states are swapped.
    PopoverSnapshot overlay = CaptureOpenPopoverState();
    RestoreOpenPopoverState(std::move(underlay_));
    PaintOpenPopover(backend, false);
    underlay_ = CaptureOpenPopoverState();
    RestoreOpenPopoverState(std::move(overlay));
  }
  PaintOpenPopover(backend, true);
}

void PopoverManager::PaintOpenPopover(ui::IDrawingBackend& backend, bool isTop) {
  if (!open_ || !backend.IsValid()) return;
  const int dpi = Dpi();
  const ui::ThemeColors& colors = ui::ThemeManager::Get().colors;
  if (isTop && anchorResolver_) {
    // The resolver is copied before the call so that it survives a callback that replaces or
    // clears anchorResolver_. A changed generation_ means the popover this paint began with is
    // gone, so nothing more of it is touched.
    const std::uint64_t generation = generation_;
    AnchorResolver resolve = anchorResolver_;
    RECT anchor{};
    const bool found = resolve(anchor);
    if (generation != generation_) return;
    // Sorts swapped edges, so left 40 and right 10 become 10 to 40; after that, only a truly empty
    // anchor counts as lost.
    anchorRect_ = RECT{std::min(anchor.left, anchor.right), std::min(anchor.top, anchor.bottom),
                       std::max(anchor.left, anchor.right), std::max(anchor.top, anchor.bottom)};
    if (!found || anchorRect_.left >= anchorRect_.right || anchorRect_.top >= anchorRect_.bottom) {
      Close(PopoverDismissReason::kAnchorLost);
      return;
    }
    if (!keepTopLeft_) RecomputePanelRect();
  }
  if (ui::IsRectEmpty(panelRect_)) return;

  const std::vector<PopoverPrimitive>& items = request_.primitives;
  // The first footer whose links name selected options, else the first footer anyway.
  const PopoverPrimitive* footer = nullptr;
  const PopoverPrimitive* firstFooter = nullptr;
  for (const PopoverPrimitive& primitive : items) {
    if (!std::holds_alternative<PopoverActionFooter>(primitive.value)) continue;
    if (firstFooter == nullptr) firstFooter = &primitive;
    auto linkHolds = [&](const std::string& optionId) {
      return optionId.empty() ||
             popover_internal::PrimitiveOptionIdSelected(optionId, items, state_);
    };
    if (linkHolds(primitive.visibleWhenOptionId) && linkHolds(primitive.nestedUnderOptionId)) {
      footer = &primitive;
      break;
    }
  }
  if (footer == nullptr) footer = firstFooter;

  std::vector<PopoverPrimitive> body;
  body.reserve(items.size());
  for (const PopoverPrimitive& primitive : items) {
    if (!std::holds_alternative<PopoverActionFooter>(primitive.value)) body.push_back(primitive);
  }
  if (!body.empty()) {
    // A fixed header in first place is left out of the body, but the width measurement below still
    // takes the full item list.
    const auto* header = std::get_if<PopoverSectionHeader>(&body.front().value);
    if (header != nullptr && !header->collapsible) body.erase(body.begin());
  }

  const int band = ScalePx(26, dpi) + 2 * ScalePx(6, dpi);
  RECT inner{};
  RECT content{};
  RECT footerRect{};
  auto computeRects = [&] {
    inner = InnerRect(panelRect_);
    content = inner;
    if (footer != nullptr) content.bottom = std::max(inner.top, inner.bottom - band);
    footerRect =
        RECT{inner.left, std::max(inner.top, inner.bottom - band), inner.right, inner.bottom};
  };
  auto replace = [&] {
    if (keepTopLeft_) {
      ResizePanelRectPreservingTopLeft();
    } else {
      RecomputePanelRect();
    }
    computeRects();
  };
  computeRects();

  // The 2 added here and to the height make room for the 1 px border on both sides. They also keep
  // both sums at 2 or more, so a measured size reset to 0 by the text edit code always differs and
  // forces a new placement.
  const int width =
      std::max(MeasurePopoverPrimitivesContentWidth(backend, items, state_, dpi), 0) + 2;
  if (width != measuredWidth_) {
    measuredWidth_ = width;
    replace();
  }
  int h = MeasurePopoverPrimitives(backend, body, content.right - content.left, state_, dpi);
  const int height = std::max(h, 0) + (footer != nullptr ? band : 0) + 2;
  if (height != measuredHeight_) {
    measuredHeight_ = height;
    replace();
    // Placing the panel again can change the content width, and with it the body height, so the
    // earlier h may be stale.
    h = MeasurePopoverPrimitives(backend, body, content.right - content.left, state_, dpi);
  }
  if (ui::IsRectEmpty(panelRect_)) return;

  backend.FillRectSolid(panelRect_, colors[ui::kRaisedSurface]);
  contentRect_ = content;
  contentHeight_ = h;
  const int viewport = content.bottom - content.top;
  // With h 500 and a viewport of 200 the offset stays within 0 to 300; content that fits forces it
  // to 0.
  scrollOffset_ = std::clamp(scrollOffset_, 0, std::max(0, h - viewport));

  PopoverPrimitiveLayout laid =
      LayoutPopoverPrimitives(backend, body,
                              RECT{content.left, content.top - scrollOffset_, content.right,
                                   content.top - scrollOffset_ + h},
                              state_, dpi);
  PopoverPrimitiveLayout visible;
  visible.contentHeight = laid.contentHeight;
  // Items keep their full rectangle and get the visible part as clipRect. Those scrolled wholly
  // out of view are dropped, so an editor whose field is among them loses its descriptor and
  // UpdateActiveTextEditorBounds ends the edit.
  for (PopoverPrimitiveLayoutItem& item : laid.items) {
    const RECT clip = ui::IntersectRects(item.rect, content);
    if (ui::IsRectEmpty(clip)) continue;
    item.clipRect = clip;
    visible.items.push_back(std::move(item));
  }
  layout_ = std::move(visible);

  if (footer != nullptr) {
    // The footer is laid out alone, without the options its links name, so the links are cleared
    // on a copy.
    PopoverPrimitive alone = *footer;
    alone.visibleWhenOptionId.clear();
    alone.nestedUnderOptionId.clear();
    PopoverPrimitiveLayout footerLayout =
        LayoutPopoverPrimitives(backend, {alone}, footerRect, state_, dpi);
    if (h > 0 && !layout_.items.empty()) {
      PopoverPrimitiveLayoutItem& last = layout_.items.back();
      // Exactly one of the two neighbours gives up its seam: a section header ending right at the
      // footer keeps its own and the footer drops its top one, otherwise the reverse.
      const bool meets =
          last.kind == PopoverPrimitiveKind::kSectionHeader && last.rect.bottom == footerRect.top &&
          last.clipRect.bottom == footerRect.top && last.clipRect.left < last.clipRect.right &&
          last.clipRect.top < footerRect.top;
      last.noBottomSeam = !meets;
      for (auto& item : footerLayout.items) item.noTopSeam = meets;
    } else if (h > 0) {
      for (auto& item : footerLayout.items) item.noTopSeam = false;
    }
    // A panel shorter than the footer band cuts the footer: nothing of it is drawn or hit
    // outside the panel.
    for (auto& item : footerLayout.items) {
      item.clipRect = ui::IntersectRects(item.rect, footerRect);
      if (ui::IsRectEmpty(item.clipRect)) continue;
      layout_.items.push_back(std::move(item));
    }
  }

  UpdatePopoverPrimitiveScrollRanges(backend, items, layout_, state_, dpi);
  PaintPopoverPrimitives(backend, items, layout_, state_, dpi);

  // The test also keeps both divisors above zero. With h 500, viewport 200 and offset 150, the
  // visible share is 0.4 and the position 0.5.
  if (viewport > 0 && h - viewport > 0) {
    const int bar = ScalePxAtLeast1(8, dpi);
    PaintVerticalScrollbar(backend,
                           RECT{content.right - bar, content.top, content.right, content.bottom},
                           static_cast<double>(viewport) / h,
                           static_cast<double>(scrollOffset_) / (h - viewport), dpi);
  }

  // The deferred focus and the editor belong to the popover the user works in; run for the one
  // beneath an overlay they would spend the overlay's focus on the wrong layout and abort its
  // edit at every paint.
  if (isTop) {
    if (!pendingTextFocusId_.empty()) {
      // Cleared before use, so a focus request is tried once even if it fails.
      const std::string id = std::move(pendingTextFocusId_);
      pendingTextFocusId_.clear();
      FocusTextEditorByPrimitiveId(id);
    }
    UpdateActiveTextEditorBounds();
    PaintActiveTextEditorScrollbar(backend);
  }
  backend.DrawRectOutline(panelRect_, colors[ui::kStrongSeam], 1);
}

void PopoverManager::PaintActiveTextEditorScrollbar(ui::IDrawingBackend& backend) {
  if (!HasActiveEdit() || textEditor_.ActiveKind() == ui::kEditorKindNone) return;
  PopoverPrimitiveEditDescriptor descriptor;
  if (!ResolveActiveTextEditDescriptor(descriptor) ||
      descriptor.kind != kPopoverTextEditMultiLine) {
    return;
  }
  ui::TableCellMultilineScrollInfo info;
  if (!textEditor_.GetActiveMultilineScrollInfo(&info)) return;
  if (!(info.lineCount > info.visibleLineCount && info.visibleLineCount > 0)) return;
  const int dpi = Dpi();
  const int a = ScalePxAtLeast1(1, dpi);
  const int b = ScalePxAtLeast1(8, dpi);
  const RECT& e = descriptor.rect;
  // At unit scale a field from 0 to 200 gets a track from 191 to 199, the strip the multi-line
  // editor window leaves free.
  const RECT track{std::max(e.left + a, e.right - a - b), e.top + a, e.right - a,
                   std::max(e.top + a, e.bottom - a)};
  PaintVerticalScrollbar(backend, track,
                         static_cast<double>(info.visibleLineCount) / std::max(info.lineCount, 1),
                         static_cast<double>(info.firstVisibleLine) /
                             std::max(info.lineCount - info.visibleLineCount, 1),
                         dpi);
}

}  // namespace vlt3
