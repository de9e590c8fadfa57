/*
 * Runs the native text editor that is laid over a popover's text field, from opening it to commit
 * or abort. BeginTextEdit records the field's key, kind and starting text and shows the editor;
 * each change then goes through HandleLiveTextChanged into state_ and on to the request's
 * callback. Painting calls UpdateActiveTextEditorBounds to keep the editor on its field, found by
 * key in layout_. Ending an edit has a fixed order: read what is needed from the editor and the
 * active key, clear the edit, then hide the editor.
 */
#include <algorithm>

#include "platform/winapi/winapi.h"
#include "popover/popover_item_rules.h"
#include "popover/popover_manager.h"
#include "ui/native_controls.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

using popover_internal::ScalePx;
using popover_internal::ScalePxAtLeast1;
using Part = PopoverPrimitivePart;

// Stored as the scroll offset when the last line is in view, in place of a line count times the
// step. It leaves room below the int limit for the half step BeginTextEdit adds when rounding.
constexpr int kScrolledToEnd = 1073741823;

bool IsDigit(unsigned ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

// Handlers go together with the key, so hiding the editor afterwards cannot report a text change
// for an edit that has ended. The character filter stays, which is why BeginTextEdit resets it.
void PopoverManager::ClearActiveEdit() {
  activeEditKey_.clear();
  activeEditKind_ = kPopoverTextEditNone;
  activeEditStartText_.clear();
  textEditor_.SetTextChangedHandler(nullptr);
  textEditor_.SetCharInputHandler(nullptr);
}

void PopoverManager::BeginTextEdit(const PopoverPrimitiveEditDescriptor& descriptor) {
  if (!descriptor.valid || descriptor.valueKey.empty() || host_ == nullptr || !IsWindow(host_) ||
      textEditor_.SingleLineEditor() == nullptr) {
    return;
  }
  // Ends an earlier edit first, while its key is still set, so that its scroll position is saved
  // under the right field.
  AbortTextEdit(false);
  activeEditKey_ = descriptor.valueKey;
  activeEditKind_ = descriptor.kind;
  activeEditStartText_ = descriptor.text;
  textEditor_.SetVisualContext(ui::ControlContext::kTableCell);
  // Without a submit button HandleTextEditReservedKeyFrom turns every key down, so the owner
  // policy applies; with one, Enter and Escape are handled there.
  textEditor_.SetReservedKeyPolicy(request_.submitButtonId.empty()
                                       ? ui::TableCellEditorReservedKeyPolicy::kOwnerHandles
                                       : ui::TableCellEditorReservedKeyPolicy::kEditorHandles);
  textEditor_.SetCommitOnFocusLoss(false);
  textEditor_.SetFont(ui::ThemeManager::Get().GetNativeFont(ui::BackendFontRole::kBody));
  // Drops the digit filter a previous count field may have left, then sets it again only if this
  // key has a count bound.
  textEditor_.SetCharFilter(nullptr);
  textEditor_.SetCharInputHandler(nullptr);
  if (PopoverCountFieldBound(descriptor.valueKey)) textEditor_.SetCharFilter(&IsDigit);
  showingEditor_ = true;
  if (descriptor.kind == kPopoverTextEditMultiLine) {
    const int step = std::max(1, descriptor.scrollStep);
    // Rounds the pixel offset to the nearest line: with step 16, offset 40 gives (40 + 8) / 16 = 3
    // and offset 39 gives 2.
    const int firstLine = std::max(0, (descriptor.scrollOffset + step / 2) / step);
    const int dpi = Dpi();
    // The editor has no line counts for this text yet, so the scroll range stored in the state
    // decides whether to leave room for a scrollbar.
    const auto maxIt = state_.scrollMaxOffsets.find(descriptor.valueKey);
    const bool scrollRoom = maxIt != state_.scrollMaxOffsets.end() && maxIt->second >= 1;
    const int s8 = ScalePxAtLeast1(8, dpi);
    const RECT& box = descriptor.rect;
    RECT window = box;
    if (scrollRoom) {
      // At unit scale a box from 0 to 200 gives a window ending at 191, free of the 8 px bar and 1
      // px edge. The text then ends at 200 - 6 - 12 = 182, so the right inset passed on is 9. A
      // very narrow box never puts the right edge left of the box.
      window.right = std::max(
          {box.left, box.left + ScalePxAtLeast1(1, dpi), box.right - ScalePxAtLeast1(1, dpi) - s8});
    }
    RECT text{box.left + ScalePx(6, dpi), box.top + ScalePx(4, dpi), box.right - ScalePx(6, dpi),
              box.bottom - ScalePx(4, dpi)};
    if (scrollRoom) text.right -= s8 + ScalePx(4, dpi);
    text.right = std::clamp(std::max(text.right, text.left), window.left, window.right);
    text.bottom = std::clamp(std::max(text.bottom, text.top), window.top, window.bottom);
    textEditor_.ShowMultilineEditor(
        window, descriptor.text.c_str(), std::max<int>(0, text.left - window.left),
        std::max<int>(0, text.top - window.top), std::max<int>(0, window.right - text.right),
        std::max<int>(0, window.bottom - text.bottom), firstLine, descriptor.placeCaretAtPoint,
        descriptor.caretPoint);
  } else {
    textEditor_.ShowTextEditor(descriptor.rect, descriptor.text.c_str(), descriptor.textInsetLeft,
                               descriptor.textInsetRight, false, "", "", false, POINT{});
  }
  showingEditor_ = false;
  // Set only after the editor is shown, so filling in the starting text is not taken for typing.
  textEditor_.SetTextChangedHandler(
      [this](const std::string& text) { HandleLiveTextChanged(text); });
  // Now that the editor can report real line counts, the bounds are worked out again from them.
  if (descriptor.kind == kPopoverTextEditMultiLine) UpdateActiveTextEditorBounds();
}

void PopoverManager::HandleLiveTextChanged(const std::string& typed) {
  if (!HasActiveEdit()) return;
  std::string text = typed;
  NormalizeActiveTextEditValue(text);
  const std::string key = activeEditKey_;
  if (SetPopoverPrimitiveText(state_, key, text)) {
    // The stored text may change the size of the items, so the old layout and measured sizes are
    // discarded. The next paint rebuilds layout_ before it looks for the active field.
    layout_ = PopoverPrimitiveLayout{};
    measuredWidth_ = measuredHeight_ = 0;
    ClearPopoverPrimitiveHover(state_);
    InvalidateHost();
  }
  if (request_.onTextCommitted) {
    // Key and callback are local copies because the callback may end this edit or replace the
    // request while it runs.
    auto callback = request_.onTextCommitted;
    callback(key, text, state_);
  }
}

// Applies only to keys with a count bound. If the text had to change, the editor is rewritten to
// match and the caret put at the end, since replacing the text loses its place.
void PopoverManager::NormalizeActiveTextEditValue(std::string& text) {
  const auto bound = PopoverCountFieldBound(activeEditKey_);
  if (!bound) return;
  std::string normalized = NormalizePopoverCountText(text, *bound);
  if (normalized == text) return;
  text = std::move(normalized);
  if (HWND editor = textEditor_.SingleLineEditor()) {
    ui::NativeControl(editor).SetText(text.c_str());
    const auto end = static_cast<WPARAM>(text.size());
    SendMessage(editor, EM_SETSEL, end, static_cast<LPARAM>(end));
  }
}

void PopoverManager::SyncActiveTextEditorScrollToPrimitive() {
  if (activeEditKind_ != kPopoverTextEditMultiLine || activeEditKey_.empty()) return;
  ui::TableCellMultilineScrollInfo info;
  if (!textEditor_.GetActiveMultilineScrollInfo(&info)) return;
  int step = ScalePx(16, Dpi());
  if (const auto it = state_.scrollSteps.find(activeEditKey_);
      it != state_.scrollSteps.end() && it->second >= 1) {
    step = it->second;
  }
  const int total = info.lineCount;
  const int visible = info.visibleLineCount;
  const int first = info.firstVisibleLine;
  int offset = kScrolledToEnd;
  if (total - visible < 1 || first < total - visible) {
    offset = first > 0 ? first * std::max(1, step) : 0;
  }
  state_.scrollOffsets[activeEditKey_] = offset;
}

void PopoverManager::CommitTextEdit() {
  if (!HasActiveEdit()) return;
  // With no editor showing, the state already holds every keystroke; an empty text would
  // overwrite what was typed.
  const bool editorShowing = textEditor_.ActiveKind() != ui::kEditorKindNone;
  const std::string key = activeEditKey_;
  std::string text;
  if (editorShowing) {
    text = textEditor_.CurrentText();
  } else if (const auto it = state_.textValues.find(key); it != state_.textValues.end()) {
    text = it->second;
  } else {
    text = activeEditStartText_;
  }
  NormalizeActiveTextEditValue(text);
  // A field left as it was shown holds no typed value: storing or reporting its default would
  // count as typing and deselect the field's preset chips.
  const bool typed = state_.textValues.contains(key) || text != activeEditStartText_;
  // Needs the active key and the live editor, so it must precede the two calls below.
  if (activeEditKind_ == kPopoverTextEditMultiLine) SyncActiveTextEditorScrollToPrimitive();
  ClearActiveEdit();
  textEditor_.Hide(false);
  if (typed && SetPopoverPrimitiveText(state_, key, text)) {
    layout_ = PopoverPrimitiveLayout{};
    measuredWidth_ = measuredHeight_ = 0;
  }
  if (typed && request_.onTextCommitted) {
    auto callback = request_.onTextCommitted;
    callback(key, text, state_);
  }
  InvalidateHost();
}

// Saves the scroll position but does not put the starting text back: whatever
// HandleLiveTextChanged has already stored stays in the state. UpdateActiveTextEditorBounds passes
// false because it can run inside a paint.
void PopoverManager::AbortTextEdit(bool repaint) {
  if (!HasActiveEdit() && textEditor_.ActiveKind() == ui::kEditorKindNone) return;
  SyncActiveTextEditorScrollToPrimitive();
  ClearActiveEdit();
  textEditor_.Hide(false);
  if (repaint) InvalidateHost();
}

void PopoverManager::CommitTextEditAndMaybeSubmit() {
  if (!open_) return;
  const std::uint64_t generation = generation_;
  CommitTextEdit();
  // The commit callback may have closed the popover or opened another; the button of a different
  // request must not be triggered then.
  if (!open_ || generation != generation_) return;
  const std::string buttonId = request_.submitButtonId;
  if (buttonId.empty() || !request_.onFooterButton) {
    InvalidateHost();
    return;
  }
  std::string footerId;
  for (const PopoverPrimitive& primitive : request_.primitives) {
    const auto* footer = std::get_if<PopoverActionFooter>(&primitive.value);
    if (footer == nullptr) continue;
    // Several footers may be present, so the first one in which the submit button can be activated
    // now, after the commit, is taken. If there is none, the text stays committed and nothing is
    // submitted.
    if (popover_internal::ActionFooterButtonCanActivate(request_.primitives, state_, footer->id,
                                                        buttonId)) {
      footerId = footer->id;
      break;
    }
  }
  if (footerId.empty()) {
    InvalidateHost();
    return;
  }
  auto callback = request_.onFooterButton;
  FinishCallback(generation, callback(buttonId, state_));
}

bool PopoverManager::HandleTextEditReservedKeyFrom(HWND window, int virtualKey) {
  if (!open_ || !HasActiveEdit() || request_.submitButtonId.empty() ||
      !textEditor_.OwnsEditorWindow(window)) {
    return false;
  }
  if (virtualKey == VK_ESCAPE) {
    AbortTextEdit(true);
    return true;
  }
  if (virtualKey != VK_RETURN) return false;
  // GetKeyState is negative while the key is down. Shift+Enter breaks the line in a multi-line
  // field; plain Enter commits, and so does either form in a single-line field.
  if (activeEditKind_ == kPopoverTextEditMultiLine && GetKeyState(VK_SHIFT) < 0) {
    textEditor_.InsertTextAtCaret("\r\n");
    return true;
  }
  CommitTextEditAndMaybeSubmit();
  return true;
}

bool PopoverManager::HandleNativeTextChanged(HWND window) {
  if (!open_ || !HasActiveEdit()) return false;
  return textEditor_.HandleNativeTextChanged(window);
}

// Layout items do not carry the edit key, so a hit is made up for each part, then for the whole
// item, and resolved until one yields the active key. Parts without a listed kind or id count as
// body with an empty id. It fails while layout_ is empty, that is, between a text change and the
// next paint.
bool PopoverManager::ResolveActiveTextEditDescriptor(
    PopoverPrimitiveEditDescriptor& descriptor) const {
  descriptor = PopoverPrimitiveEditDescriptor{};
  if (!HasActiveEdit()) return false;
  const int dpi = Dpi();
  for (const PopoverPrimitiveLayoutItem& item : layout_.items) {
    PopoverPrimitiveHitResult hit;
    hit.hit = true;
    hit.kind = item.kind;
    hit.primitiveId = item.id;
    for (size_t i = 0; i < item.partRects.size(); ++i) {
      hit.part = i < item.parts.size() ? item.parts[i] : Part::kBody;
      hit.partId = i < item.partIds.size() ? item.partIds[i] : std::string();
      hit.partIndex = static_cast<int>(i);
      hit.partRect = item.partRects[i];
      hit.point = POINT{hit.partRect.left, hit.partRect.top};
      PopoverPrimitiveEditDescriptor candidate;
      if (ResolvePopoverPrimitiveEditDescriptor(request_.primitives, state_, hit, dpi, candidate) &&
          candidate.valueKey == activeEditKey_) {
        descriptor = std::move(candidate);
        return true;
      }
    }
    hit.part = Part::kBody;
    hit.partId.clear();
    hit.partIndex = -1;
    hit.partRect = item.rect;
    hit.point = POINT{item.rect.left, item.rect.top};
    PopoverPrimitiveEditDescriptor candidate;
    if (ResolvePopoverPrimitiveEditDescriptor(request_.primitives, state_, hit, dpi, candidate) &&
        candidate.valueKey == activeEditKey_) {
      descriptor = std::move(candidate);
      return true;
    }
  }
  return false;
}

void PopoverManager::UpdateActiveTextEditorBounds() {
  if (!HasActiveEdit() || textEditor_.ActiveKind() == ui::kEditorKindNone) return;
  PopoverPrimitiveEditDescriptor descriptor;
  // The field may have scrolled out of view or been hidden by another choice; an editor left
  // without a field would float over unrelated items.
  if (!ResolveActiveTextEditDescriptor(descriptor)) {
    AbortTextEdit(false);
    return;
  }
  // The native editor lies above everything the panel paints: kept to the content area, it
  // never covers the footer's buttons or reaches out of a panel too short for its field.
  const RECT box = ui::IntersectRects(descriptor.rect, contentRect_);
  if (ui::IsRectEmpty(box)) {
    AbortTextEdit(false);
    return;
  }
  textEditor_.SetFont(ui::ThemeManager::Get().GetNativeFont(ui::BackendFontRole::kBody));
  if (descriptor.kind != kPopoverTextEditMultiLine) {
    textEditor_.UpdateEditorBounds(box, 0);
    return;
  }
  const int dpi = Dpi();
  ui::TableCellMultilineScrollInfo info;
  // Uses the editor's own line counts, so room for the scrollbar appears as soon as typing makes
  // the text overflow, and goes when it fits again.
  const bool scrollRoom = textEditor_.GetActiveMultilineScrollInfo(&info) &&
                          info.visibleLineCount > 0 && info.visibleLineCount < info.lineCount;
  const int s1 = ScalePxAtLeast1(1, dpi);
  const int s8 = ScalePxAtLeast1(8, dpi);
  RECT window = box;
  if (scrollRoom) window.right = std::max({box.left, box.left + s1, box.right - s1 - s8});
  RECT text{box.left + ScalePx(6, dpi), box.top + ScalePx(4, dpi), box.right - ScalePx(6, dpi),
            box.bottom - ScalePx(4, dpi)};
  if (scrollRoom) text.right -= s8 + ScalePx(4, dpi);
  text.right = std::max(text.right, text.left);
  text.bottom = std::max(text.bottom, text.top);
  // The box may be cut down to a sliver by the content area, so each text edge is held inside the
  // window and no inset exceeds it.
  text.left = std::clamp(text.left, window.left, window.right);
  text.right = std::clamp(text.right, window.left, window.right);
  text.top = std::clamp(text.top, window.top, window.bottom);
  text.bottom = std::clamp(text.bottom, window.top, window.bottom);
  textEditor_.UpdateMultilineEditorBounds(
      window, std::max<int>(0, text.left - window.left), std::max<int>(0, text.top - window.top),
      std::max<int>(0, window.right - text.right), std::max<int>(0, window.bottom - text.bottom));
}

// Acts as if the body of the first laid-out item with this id had been hit, so it finds only items
// in view. The caret is not placed by point, as there was no click. BeginTextEdit may refuse or
// end the edit at once, hence the result is read from the edit state.
bool PopoverManager::FocusTextEditorByPrimitiveId(const std::string& id) {
  if (!open_ || id.empty()) return false;
  for (const PopoverPrimitiveLayoutItem& item : layout_.items) {
    if (item.id != id) continue;
    PopoverPrimitiveHitResult hit;
    hit.hit = true;
    hit.kind = item.kind;
    hit.part = Part::kBody;
    hit.primitiveId = item.id;
    hit.partRect = item.rect;
    hit.point = POINT{item.rect.left, item.rect.top};
    PopoverPrimitiveEditDescriptor descriptor;
    if (ResolvePopoverPrimitiveEditDescriptor(request_.primitives, state_, hit, Dpi(),
                                              descriptor)) {
      descriptor.placeCaretAtPoint = false;
      BeginTextEdit(descriptor);
    }
    break;
  }
  return HasActiveEdit();
}

}  // namespace vlt3
