/*
 * Opens, sizes, places, stacks and closes the popover whose working state lives in the manager's
 * own fields. An opening has to pass CanOpen; OpenCurrent then fills the fields, resolves the
 * anchor and calls for a size, which PlacePanel turns into a position, a content area and a scroll
 * limit. An overlay moves the fields of the popover beneath into a snapshot, and Close brings them
 * back, so the other methods work on the top popover alone. Attach has to come first, because an
 * opening without a live host window is refused. Nothing is drawn here: changes end in a repaint
 * request to the host.
 */
#include "popover/popover_manager.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "platform/winapi/winapi.h"
#include "popover/popover_item_rules.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

using popover_internal::ScalePx;

// Orders the edges, so an anchor given from right to left still counts as an area: left 50, right
// 20 becomes left 20, right 50. Without this, IsEmpty would reject it.
RECT Normalized(const RECT& r) {
  return RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)};
}

// Zero width or zero height is enough to be empty, so an anchor collapsed to a line is refused
// too.
bool IsEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// The footer that decides the band: the first visible one, else any.
const PopoverActionFooter* FooterOf(const PopoverOpenRequest& request,
                                    const PopoverPrimitiveState& state) {
  // Kept as the fallback while the search for a visible footer goes on: with A hidden and B
  // visible the result is B, with both hidden it is A. Null means the request has no footer at
  // all.
  const PopoverActionFooter* first = nullptr;
  for (const PopoverPrimitive& primitive : request.primitives) {
    const auto* footer = std::get_if<PopoverActionFooter>(&primitive.value);
    if (footer == nullptr) continue;
    if (first == nullptr) first = footer;
    if (popover_internal::PrimitiveVisible(primitive, request.primitives, state)) return footer;
  }
  return first;
}

}  // namespace

PopoverManager::PopoverManager() = default;

PopoverManager::~PopoverManager() = default;

int PopoverManager::Dpi() const { return ui::ThemeManager::Get().GetDpi(); }

// Key and kind must both be set; one without the other does not count as an edit.
bool PopoverManager::HasActiveEdit() const {
  return !activeEditKey_.empty() && activeEditKind_ != kPopoverTextEditNone;
}

// Gives an all-zero rectangle when the window is gone, which SizeAndPlacePanel takes as having no
// room for a panel.
RECT PopoverManager::HostClientRect() const {
  RECT client{};
  if (host_ == nullptr || !IsWindow(host_)) return client;
  GetClientRect(host_, &client);
  return client;
}

// Measures nothing: it hands back the height already stored, or 0 without a host, which leaves no
// scroll range.
int PopoverManager::ComputeContentHeight() const { return host_ != nullptr ? contentHeight_ : 0; }

// Only queues a paint of the whole client area, without erasing the background first, so several
// calls in one handler can end in a single paint.
void PopoverManager::InvalidateHost() const {
  if (host_ != nullptr && IsWindow(host_)) InvalidateRect(host_, nullptr, FALSE);
}

bool PopoverManager::CanOpen(const PopoverOpenRequest& request) const {
  return host_ != nullptr && IsWindow(host_) && !request.primitives.empty();
}

// The handle is stored even when it is no live window; the editor is then not created and CanOpen
// keeps refusing.
void PopoverManager::Attach(HWND host) {
  host_ = host;
  if (host == nullptr || !IsWindow(host)) return;
  const int dpi = Dpi();
  // Both callbacks capture this. The editor is a member, so it does not outlive the manager they
  // point to.
  textEditor_.Create(
      host, ui::ThemeManager::Get().GetNativeFont(ui::BackendFontRole::kBody), 0, ScalePx(24, dpi),
      [this] { CommitTextEditAndMaybeSubmit(); }, [this] { AbortTextEdit(true); });
  textEditor_.SetVisualContext(ui::ControlContext::kTableCell);
  textEditor_.SetReservedKeyPolicy(ui::TableCellEditorReservedKeyPolicy::kOwnerHandles);
  // Losing focus must not commit by itself: HandleHostFocusLoss decides, and it aborts the edit.
  textEditor_.SetCommitOnFocusLoss(false);
}

// The order matters: the edit ends while its editor still exists, and the host is cleared last
// because closing still requests repaints from it.
void PopoverManager::Detach() {
  EndActiveScrollbarDrag();
  AbortTextEdit(false);
  textEditor_.Destroy();
  // A detached manager shows nothing.
  CloseEverything();
  // Drops whatever a dismiss callback opened after the last closing round, before the host goes
  // away.
  ResetOpenPopoverState();
  host_ = nullptr;
  anchorResolver_ = nullptr;
}

bool PopoverManager::Open(PopoverOpenRequest request, AnchorResolver resolver) {
  // Checked before anything is closed, so a request refused here leaves the present popover alone.
  // An anchor that fails later, in OpenCurrent, leaves nothing open.
  if (!CanOpen(request)) return false;
  AbortTextEdit(false);
  CloseEverything();
  return OpenCurrent(std::move(request), std::move(resolver));
}

void PopoverManager::CloseEverything() {
  // Each Close removes one level. With an overlay up, the first round closes it and restores the
  // popover beneath, the second closes that one, and the third is left for one opened by a
  // callback.
  for (int round = 0; open_ && round < 3; ++round) Close(PopoverDismissReason::kProgram);
  // Cleared even if a popover is still open after the rounds; otherwise a later Close would bring
  // back an outdated snapshot.
  overlayActive_ = false;
  underlay_ = PopoverSnapshot{};
}

// Overwrites the fields without telling anyone, so the caller must have closed or captured the
// earlier popover before.
bool PopoverManager::OpenCurrent(PopoverOpenRequest request, AnchorResolver resolver) {
  if (!CanOpen(request)) return false;
  request_ = std::move(request);
  pendingTextFocusId_ = request_.initialFocusId;
  anchorResolver_ = std::move(resolver);
  anchorRect_ = Normalized(request_.anchor);
  state_ = SeedPopoverPrimitiveState(request_.initialValues);
  layout_ = PopoverPrimitiveLayout{};
  keepTopLeft_ = false;
  contentRect_ = RECT{};
  measuredWidth_ = measuredHeight_ = scrollOffset_ = contentHeight_ = 0;
  RECT anchor = request_.anchor;
  if (anchorResolver_) {
    // Called through a copy, because the resolver may close the popover, and the reset would then
    // destroy the function while it runs.
    AnchorResolver resolve = anchorResolver_;
    // Starts empty, so a resolver that returns true without filling the rectangle fails the check
    // below instead of reusing the request's anchor.
    anchor = RECT{};
    if (!resolve(anchor)) {
      ResetOpenPopoverState();
      return false;
    }
  }
  anchorRect_ = Normalized(anchor);
  if (IsEmpty(anchorRect_)) {
    ResetOpenPopoverState();
    return false;
  }
  // Set only once the anchor is known, so a failed opening never shows up as open.
  open_ = true;
  // Incremented before use: the first opening gets 1, and 0 stays reserved for closed.
  generation_ = ++nextGeneration_;
  RecomputePanelRect();
  InvalidateHost();
  return true;
}

// The result is whether a popover was opened, so false stands for both a toggle off and a failed
// opening. Only the top popover's id is compared, and an empty id never matches.
bool PopoverManager::Toggle(PopoverOpenRequest request, AnchorResolver resolver) {
  if (open_ && !request.id.empty() && request.id == request_.id) {
    Close(PopoverDismissReason::kToggled);
    return false;
  }
  return Open(std::move(request), std::move(resolver));
}

bool PopoverManager::OpenOverlay(PopoverOpenRequest request, AnchorResolver resolver) {
  if (!CanOpen(request)) return false;
  // Stacking stops at two levels: with nothing open, or an overlay already up, this becomes a
  // plain Open that closes what is there.
  if (!open_ || overlayActive_) return Open(std::move(request), std::move(resolver));
  // The edit and the drag are not part of the snapshot, so they have to end before the popover
  // they belong to is put aside.
  AbortTextEdit(false);
  EndActiveScrollbarDrag();
  underlay_ = CaptureOpenPopoverState();
  overlayActive_ = true;
  if (!OpenCurrent(std::move(request), std::move(resolver))) {
    // The failed opening has already reset the fields. Restoring also brings back the old
    // generation, so callbacks still running for that popover recognise it.
    RestoreOpenPopoverState(std::move(underlay_));
    underlay_ = PopoverSnapshot{};
    overlayActive_ = false;
    InvalidateHost();
    return false;
  }
  return true;
}

void PopoverManager::Close(PopoverDismissReason reason) {
  if (!open_) return;
  AbortTextEdit(false);
  // Copied out because the reset below replaces the request that holds it.
  auto onDismiss = request_.onDismiss;
  const bool hadOverlay = overlayActive_;
  PopoverSnapshot beneath;
  if (hadOverlay) beneath = underlay_;
  EndActiveScrollbarDrag();
  ResetOpenPopoverState();
  if (hadOverlay) {
    RestoreOpenPopoverState(std::move(beneath));
    underlay_ = PopoverSnapshot{};
    overlayActive_ = false;
  }
  InvalidateHost();
  // Runs last, when the fields are settled and any popover beneath is back, so the callback may
  // open another one without this method overwriting it.
  if (onDismiss) onDismiss(reason);
}

// A new field that belongs to one popover has to be added to PopoverSnapshot, here, to the restore
// and to the reset; otherwise it leaks between overlay and underlay.
PopoverManager::PopoverSnapshot PopoverManager::CaptureOpenPopoverState() const {
  PopoverSnapshot s;
  s.request = request_;
  s.anchorRect = anchorRect_;
  s.panelRect = panelRect_;
  s.contentRect = contentRect_;
  s.placedAbove = placedAbove_;
  s.anchorResolver = anchorResolver_;
  s.state = state_;
  s.layout = layout_;
  s.keepTopLeft = keepTopLeft_;
  s.measuredWidth = measuredWidth_;
  s.measuredHeight = measuredHeight_;
  s.scrollOffset = scrollOffset_;
  s.contentHeight = contentHeight_;
  s.generation = generation_;
  return s;
}

void PopoverManager::RestoreOpenPopoverState(PopoverSnapshot s) {
  open_ = true;
  request_ = std::move(s.request);
  anchorRect_ = s.anchorRect;
  panelRect_ = s.panelRect;
  contentRect_ = s.contentRect;
  placedAbove_ = s.placedAbove;
  anchorResolver_ = std::move(s.anchorResolver);
  state_ = std::move(s.state);
  layout_ = std::move(s.layout);
  keepTopLeft_ = s.keepTopLeft;
  measuredWidth_ = s.measuredWidth;
  measuredHeight_ = s.measuredHeight;
  scrollOffset_ = s.scrollOffset;
  contentHeight_ = s.contentHeight;
  generation_ = s.generation;
}

// Leaves overlayActive_ and underlay_ to the callers. nextGeneration_ also stays, since starting
// it again would let an old callback match a new popover.
void PopoverManager::ResetOpenPopoverState() {
  open_ = false;
  request_ = PopoverOpenRequest{};
  anchorRect_ = panelRect_ = contentRect_ = RECT{};
  placedAbove_ = 0;
  anchorResolver_ = nullptr;
  state_ = PopoverPrimitiveState{};
  layout_ = PopoverPrimitiveLayout{};
  keepTopLeft_ = false;
  measuredWidth_ = measuredHeight_ = scrollOffset_ = contentHeight_ = 0;
  pendingTextFocusId_.clear();
  generation_ = 0;
}

bool PopoverManager::UpdateOpenRequest(PopoverOpenRequest request) {
  if (!open_ || request.primitives.empty()) return false;
  // The same id means a refresh that keeps state and generation; another id is treated as a new
  // popover in the same place.
  const bool same = request.id == request_.id;
  if (same) {
    const bool keep = request.keepTextEditOnUpdate && HasActiveEdit() &&
                      textEditor_.ActiveKind() != ui::kEditorKindNone;
    if (!keep) AbortTextEdit(false);
  } else {
    AbortTextEdit(false);
    // A new number makes callbacks still running for the earlier content stop when they compare.
    generation_ = ++nextGeneration_;
  }
  request_ = std::move(request);
  if (request_.resetScrollOnUpdate || !same) scrollOffset_ = 0;
  layout_ = PopoverPrimitiveLayout{};
  // The content height stays until the next paint measures the new items: placing the panel
  // clamps the scroll offset to it, and without it every refresh would scroll to the top.
  measuredWidth_ = measuredHeight_ = 0;
  keepTopLeft_ = false;
  if (same) {
    MergePopoverPrimitiveStateForUpdate(state_, request_.primitives, request_.initialValues);
  } else {
    state_ = SeedPopoverPrimitiveState(request_.initialValues);
  }
  RECT anchor = request_.anchor;
  if (anchorResolver_) {
    AnchorResolver resolve = anchorResolver_;
    anchor = RECT{};
    if (!resolve(anchor)) {
      // The request has been replaced by now, so a lost anchor is reported to the new request's
      // onDismiss.
      Close(PopoverDismissReason::kAnchorLost);
      return false;
    }
  }
  anchorRect_ = Normalized(anchor);
  if (IsEmpty(anchorRect_)) {
    Close(PopoverDismissReason::kAnchorLost);
    return false;
  }
  RecomputePanelRect();
  InvalidateHost();
  return true;
}

// Updates the anchor only: the panel neither moves nor closes. When the resolver fails, the
// previous rectangle stays.
bool PopoverManager::RefreshAnchorRect() {
  RECT anchor = request_.anchor;
  if (anchorResolver_) {
    AnchorResolver resolve = anchorResolver_;
    anchor = RECT{};
    if (!resolve(anchor)) return false;
  }
  anchorRect_ = Normalized(anchor);
  return !IsEmpty(anchorRect_);
}

void PopoverManager::PlacePanel(int width, int height, bool keepTopLeft) {
  const RECT client = HostClientRect();
  const int dpi = Dpi();
  int x = panelRect_.left;
  int y = panelRect_.top;
  if (keepTopLeft) {
    // The corner is fixed, so the size gives way: with x at 700 and the client ending at 800, a
    // width of 200 becomes 100.
    width = std::min(width, std::max<int>(1, client.right - x));
    height = std::min(height, std::max<int>(1, client.bottom - y));
  } else {
    const int gap = ScalePx(std::max(0, request_.anchorGap), dpi);
    const int spaceBelow = client.bottom - (anchorRect_.bottom + gap);
    const int spaceAbove = (anchorRect_.top - gap) - client.top;
    bool below;
    if (request_.preferAbove) {
      // Goes below only if the panel does not fit above but fits whole below. At height 200, room
      // of 150 above and 250 below gives below; 150 and 180 gives above.
      below = spaceAbove < height && spaceBelow >= height;
    } else {
      // Below wins when it fits or has at least as much room: at height 200, 150 below and 120
      // above still gives below.
      below = spaceBelow >= height || spaceBelow >= spaceAbove;
    }
    placedAbove_ = below ? 0 : 1;
    // The inner max keeps the upper bound from dropping under the lower one, which std::clamp
    // requires, when the panel is wider than the client.
    x = std::clamp(anchorRect_.left, client.left, std::max(client.left, client.right - width));
    y = below ? anchorRect_.bottom + gap : anchorRect_.top - gap - height;
    y = std::clamp<int>(y, client.top, std::max(client.top, client.bottom - height));
  }
  panelRect_ = RECT{x, y, x + width, y + height};
  // Leaves one unscaled pixel on each side: x 10 and width 200 give a content area from 11 to 209.
  RECT content{x + 1, y + 1, width < 2 ? x + 1 : x + width - 1,
               height < 2 ? y + 1 : y + height - 1};
  if (FooterOf(request_, state_) != nullptr) {
    // The footer takes 26 plus 6 above and 6 below, 38 before scaling, and does so even when only
    // hidden footers exist.
    const int band = ScalePx(26, dpi) + 2 * ScalePx(6, dpi);
    content.bottom = std::max<int>(y + 1, content.bottom - band);
  }
  if (content.bottom <= content.top) content.bottom = y + 1;
  contentRect_ = content;
  contentHeight_ = ComputeContentHeight();
  const int overflow = std::max<int>(0, contentHeight_ - (contentRect_.bottom - contentRect_.top));
  // With content of 500 in an area of 300 the largest offset is 200, so an offset of 250 comes
  // back to 200.
  scrollOffset_ = std::clamp(scrollOffset_, 0, overflow);
  // The old item rectangles belong to the old position, so lookups find nothing until the layout
  // is filled again.
  layout_ = PopoverPrimitiveLayout{};
}

void PopoverManager::RecomputePanelRect() { SizeAndPlacePanel(false); }

void PopoverManager::ResizePanelRectPreservingTopLeft() { SizeAndPlacePanel(true); }

void PopoverManager::SizeAndPlacePanel(bool keepTopLeft) {
  const RECT client = HostClientRect();
  if (IsEmpty(client) || (keepTopLeft && IsEmpty(panelRect_))) {
    // An empty panel makes HitTest fail, so no point counts as inside it.
    panelRect_ = RECT{};
    return;
  }
  const int dpi = Dpi();
  const int minWidth = ScalePx(180, dpi);
  const int minHeight = ScalePx(72, dpi);
  // Width goes through several steps: a preferred 150 is raised to the minimum 180, a measured 320
  // raises it further, and a maximum of 300 cuts it back. Measured sizes are used unscaled.
  int width = std::max(ScalePx(std::max(0, request_.preferredWidth), dpi), minWidth);
  const bool hasItems = !request_.primitives.empty();
  if (hasItems && measuredWidth_ > 0) width = std::max(width, measuredWidth_);
  if (request_.maxWidth > 0)
    width = std::min(width, std::max(ScalePx(request_.maxWidth, dpi), minWidth));
  int height = std::max(ScalePx(std::max(0, request_.preferredHeight), dpi), minHeight);
  // Unlike the width, a measured height replaces the preferred one and may fall below the minimum.
  if (hasItems && measuredHeight_ > 0) height = measuredHeight_;
  width = width <= 0 ? 1 : std::min(width, std::max<int>(1, client.right - client.left));
  height = height <= 0 ? 1 : std::min(height, std::max<int>(1, client.bottom - client.top));
  PlacePanel(width, height, keepTopLeft);
}

void PopoverManager::OverrideControlGroupPreset(const std::string& groupId,
                                                const std::string& presetId, bool keepFieldText,
                                                bool secondary) {
  if (!open_ || groupId.empty()) return;
  if (!keepFieldText) state_.textValues.erase(groupId + ".field");
  state_.selectedChoices.erase(groupId + ".presets");
  state_.selectedChoices.erase(groupId + ".secondary-presets");
  // With the text kept, both entries stay present but name no preset, instead of being absent.
  if (keepFieldText) {
    state_.selectedChoices[groupId + ".presets"] = "";
    state_.selectedChoices[groupId + ".secondary-presets"] = "";
  }
  if (!presetId.empty()) {
    // Group "size" and preset "a4" store "size.preset.a4" under "size.presets". No repaint is
    // requested here.
    state_.selectedChoices[groupId + (secondary ? ".secondary-presets" : ".presets")] =
        groupId + ".preset." + presetId;
  }
}

// True means the button was found, even if it already had that state; only a real change repaints.
bool PopoverManager::SetActionFooterButtonDisabled(const std::string& footerId,
                                                   const std::string& buttonId, bool disabled) {
  if (!open_ || footerId.empty() || buttonId.empty()) return false;
  for (PopoverPrimitive& primitive : request_.primitives) {
    auto* footer = std::get_if<PopoverActionFooter>(&primitive.value);
    if (footer == nullptr || footer->id != footerId) continue;
    for (PopoverFooterButton& button : footer->buttons) {
      if (button.id != buttonId) continue;
      if (button.disabled != disabled) {
        button.disabled = disabled;
        InvalidateHost();
      }
      return true;
    }
    // The first footer with this id decides; a later one with the same id is not searched.
    return false;
  }
  return false;
}

bool PopoverManager::TryGetPrimitivePartRect(const std::string& itemId, PopoverPrimitivePart part,
                                             const std::string& partId, RECT& out) const {
  if (!open_ || layout_.items.empty()) return false;
  for (const PopoverPrimitiveLayoutItem& item : layout_.items) {
    if (item.id != itemId) continue;
    for (size_t i = 0; i < item.partRects.size() && i < item.parts.size(); ++i) {
      // An empty partId accepts the first part of the wanted kind. On failure out is left
      // untouched.
      if (item.parts[i] == part && (partId.empty() || item.partIds[i] == partId)) {
        out = item.partRects[i];
        return true;
      }
    }
  }
  return false;
}

bool PopoverManager::CancelPointerCapture() {
  if (scrollbarDrag_.kind == 0) return false;
  EndActiveScrollbarDrag();
  return true;
}

}  // namespace vlt3
