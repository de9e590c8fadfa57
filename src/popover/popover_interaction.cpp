/*
 * Turns pointer, wheel and key input on a popover into changes of a shared PopoverPrimitiveState,
 * and runs the callbacks of the primitives concerned. A point is first resolved by
 * HitTestPopoverPrimitives against the layout; the resulting hit then feeds hover, focus,
 * scrolling and activation. Choices, toggles, texts and scroll offsets live in maps of the state
 * under string keys, while the primitives supply defaults and callbacks.
 * UpdatePopoverPrimitiveScrollRanges has to run before a notes area can scroll, because the wheel
 * and scrollbar code reads its measured range from the state. Where a callback runs, it comes
 * after the state writes, as it may replace the primitives.
 */
#include "popover/popover_interaction.h"

#include <algorithm>
#include <functional>

#include "popover/popover_item_rules.h"
#include "popover/popover_measure.h"
#include "ui/owner_draw_scrollbar.h"

namespace vlt3 {

using popover_internal::ClampAndSnapScrollOffset;
using popover_internal::FindPrimitiveById;
using popover_internal::ScalePx;
using popover_internal::ScalePxAtLeast1;

namespace {

// These flags have the values of the Win32 DrawText formats DT_WORDBREAK, DT_SINGLELINE and
// DT_NOPREFIX. The last one makes an ampersand in the user's notes count as a plain character when
// the text is measured.
constexpr unsigned int kDtWordBreak = 0x0010;
constexpr unsigned int kDtSingleLine = 0x0020;
constexpr unsigned int kDtNoPrefix = 0x0800;

// An inverted rectangle counts as having no area, just like a zero-sized one. The hit test uses
// this to tell whether an item has a clip rectangle at all.
bool RectHasArea(const RECT& rect) { return rect.right > rect.left && rect.bottom > rect.top; }

// The right and bottom edges lie outside, so two rectangles that share an edge never both contain
// a point on it: with 0..10 and 10..20, x = 10 belongs to the second.
bool RectContains(const RECT& rect, POINT point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
         point.y < rect.bottom;
}

int PartValue(PopoverPrimitivePart part) { return static_cast<int>(part); }

// Stores the record and tells whether it differed.
bool StoreRecord(std::string& id, std::string& partId, int& part, int& partIndex,
                 const std::string& newId, const std::string& newPartId, int newPart,
                 int newIndex) {
  if (id == newId && partId == newPartId && part == newPart && partIndex == newIndex) {
    return false;
  }
  id = newId;
  partId = newPartId;
  part = newPart;
  partIndex = newIndex;
  return true;
}

// Looks the key up without inserting it, so a read leaves no entry behind and works on a const
// state.
int MapValueOr(const std::unordered_map<std::string, int>& map, const std::string& key,
               int fallback) {
  const auto found = map.find(key);
  return found != map.end() ? found->second : fallback;
}

// Notes area geometry, from the layout item's rect.
RECT NotesBox(const RECT& rect, int dpi) {
  // The right and bottom edges are held at or beyond left and top, so an item too small for both
  // insets gives an empty box instead of an inverted one. The inset list's scrollbar uses this box
  // too.
  const int s6 = ScalePx(6, dpi);
  const int left = rect.left + s6;
  const int top = rect.top + s6;
  return RECT{left, top, std::max<int>(left, rect.right - s6),
              std::max<int>(top, rect.bottom - s6)};
}

// The track hugs the right edge of the box, one scaled pixel in from it. With sizes unscaled and
// an item spanning x = 0..200, the box is 6..194 and the track 185..193. In a narrow box the left
// edge stops just inside the box instead of passing it.
RECT NotesScrollbarTrackRect(const RECT& rect, int dpi) {
  const RECT box = NotesBox(rect, dpi);
  const int w = ScalePxAtLeast1(8, dpi);
  const int p = ScalePx(1, dpi);
  const int top = box.top + p;
  return RECT{std::max(box.left + p, box.right - p - w), top, box.right - p,
              std::max<int>(top, box.bottom - p)};
}

// With a scrollbar the text gives up the bar's width plus a gap. With sizes unscaled and an item
// spanning x = 0..200, the text runs 12..188 without the bar and 12..176 with it, clear of the
// track that starts at 185. Top and bottom are the same in both cases, so the flag affects
// wrapping but not the visible height.
RECT NotesTextContentRect(const RECT& rect, int dpi, bool withScrollbar) {
  const RECT box = NotesBox(rect, dpi);
  const int left = box.left + ScalePx(6, dpi);
  const int top = box.top + ScalePx(4, dpi);
  int right = std::max<int>(left, box.right - ScalePx(6, dpi));
  if (withScrollbar) right = std::max(left, right - ScalePx(4, dpi) - ScalePxAtLeast1(8, dpi));
  return RECT{left, top, right, std::max<int>(top, box.bottom - ScalePx(4, dpi))};
}

// Measures a sample with both a tall letter and a descender, so the result covers a full line. A
// measurement of zero or less is replaced by a scaled default, because the height later serves as
// the scroll step and a divisor.
int NotesLineHeight(ui::IDrawingBackend& backend, int dpi) {
  const int height = backend.MeasureTextHeightUtf8(
      "Ag", ScalePx(110, dpi), kDtSingleLine | kDtNoPrefix, ui::BackendFontRole::kBody);
  return height > 0 ? height : ScalePxAtLeast1(16, dpi);
}

// Computes how far the notes text overflows its box at the width that goes with withScrollbar. An
// overflowing text gets one extra bottom padding: a text 130 high in 100 visible with a padding of
// 4 gives 130 + 4 - 100 = 34. A text exactly 100 high gives 0, with no padding added.
int NotesScrollMaxOffset(ui::IDrawingBackend& backend, const PopoverNotesTextArea& area,
                         const RECT& rect, const PopoverPrimitiveState& state, int dpi,
                         bool withScrollbar) {
  const auto found = state.textValues.find(area.id);
  // A stored text wins even when it is empty. Notes that the user has cleared are therefore
  // measured by the placeholder, not by the area's initial text.
  const std::string& text = found != state.textValues.end() ? found->second : area.text;
  const std::string& shown = text.empty() ? area.placeholder : text;
  const RECT box = NotesBox(rect, dpi);
  const RECT content = NotesTextContentRect(rect, dpi, withScrollbar);
  int height =
      backend.MeasureTextHeightUtf8(shown.c_str(), content.right - content.left,
                                    kDtWordBreak | kDtNoPrefix, ui::BackendFontRole::kBody);
  height = std::max({height, ScalePx(16, dpi), 1});
  const int s4 = ScalePx(4, dpi);
  // Both edges are held at or below the padded top, so a box smaller than its paddings counts as
  // zero visible height, never a negative one.
  const int visible = std::max(box.bottom - s4, box.top + s4) - (box.top + s4);
  const int result = height + (visible < height ? s4 : 0) - visible;
  return result < 1 ? 0 : result;
}

// Measures twice because the scrollbar itself changes the wrapping: the first pass, at full width,
// decides whether a bar is needed, and the second gives the range at the narrower width. The
// result is rounded up to whole lines so that the end of the text stays reachable at a line step:
// 34 with lines of 16 becomes (34 + 15) / 16 * 16 = 48.
int NotesLargestOffset(ui::IDrawingBackend& backend, const PopoverNotesTextArea& area,
                       const RECT& rect, const PopoverPrimitiveState& state, int dpi,
                       int lineHeight) {
  if (NotesScrollMaxOffset(backend, area, rect, state, dpi, false) < 1) return 0;
  const int narrowed = NotesScrollMaxOffset(backend, area, rect, state, dpi, true);
  if (narrowed < 1) return 0;
  if (lineHeight < 2) return narrowed;
  return (narrowed + lineHeight - 1) / lineHeight * lineHeight;
}

// Returns the first item with this id, or null. The pointer refers into the layout's own vector
// and is valid only as long as that vector is unchanged.
const PopoverPrimitiveLayoutItem* FindLayoutItem(const PopoverPrimitiveLayout& layout,
                                                 const std::string& id) {
  for (const PopoverPrimitiveLayoutItem& item : layout.items) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

// Works from the rows visible under the present state, so the range is current at the moment of
// the call. Nothing has to be stored beforehand, unlike for a notes area.
int InsetListMaxOffset(const PopoverInsetList& list, const PopoverPrimitiveState& state, int dpi) {
  return popover_internal::InsetListScrollMaxOffsetPx(
      popover_internal::CountVisibleInsetListRows(list, state), dpi);
}

// Falls back to a scaled default until UpdatePopoverPrimitiveScrollRanges has stored a line
// height, so callers do not step by zero.
int NotesStep(const PopoverPrimitiveState& state, const std::string& id, int dpi) {
  const int step = MapValueOr(state.scrollSteps, id, 0);
  return step >= 1 ? step : ScalePxAtLeast1(16, dpi);
}

// The first flip starts from the default, later ones from the stored value. With a default of true
// and no entry, the map receives false and false is returned.
bool FlipBool(std::unordered_map<std::string, bool>& map, const std::string& id, bool fallback) {
  const auto found = map.find(id);
  const bool value = !(found != map.end() ? found->second : fallback);
  map[id] = value;
  return value;
}

// Returns the first element with this id, or null. The pointer refers into the given vector, so it
// must not be used once a callback may have replaced the primitives.
template <typename T>
const T* FindById(const std::vector<T>& list, const std::string& id) {
  for (const T& element : list) {
    if (element.id == id) return &element;
  }
  return nullptr;
}

// A disabled flag of the named element; a name that matches none counts as disabled.
template <typename T>
bool ElementDisabled(const std::vector<T>& list, const std::string& id) {
  const T* element = FindById(list, id);
  return element == nullptr || element->disabled;
}

// A footer button counts as disabled while its predicate says so, as it is then drawn.
bool FooterButtonRuledDisabled(const PopoverPrimitive& primitive,
                               const PopoverPrimitiveHitResult& hit,
                               const PopoverPrimitiveState& state) {
  const auto* footer = std::get_if<PopoverActionFooter>(&primitive.value);
  if (footer == nullptr || hit.part != PopoverPrimitivePart::kButton || hit.partId.empty()) {
    return false;
  }
  const PopoverFooterButton* button = FindById(footer->buttons, hit.partId);
  // An id that matches no button gives false here, yet still ends the activation, since
  // PopoverHitTargetsDisabledControl reports unknown button ids as disabled.
  return button != nullptr && popover_internal::FooterButtonDisabled(*button, state);
}

// The deferred item callback: a copy of the function with its arguments, so a callback that
// replaces the items (by opening, updating or closing the popover) runs on no freed item.
using DeferredCall = std::function<void()>;

// An empty callback yields an empty call, so one test by the caller covers both "nothing was
// activated" and "nobody listens". The arguments are taken by value: ids passed from a primitive
// or a hit are copied into the closure, not referred to.
template <typename Callback, typename... Args>
DeferredCall Defer(const Callback& callback, Args... args) {
  if (!callback) return {};
  return [callback, args...] { callback(args...); };
}

}  // namespace

// The first item in layout order that contains the point wins, and later ones are not examined.
// Within it the first matching part rectangle wins, so where parts overlap their order decides.
// With no match the result is returned as constructed, with hit unset.
PopoverPrimitiveHitResult HitTestPopoverPrimitives(const PopoverPrimitiveLayout& layout,
                                                   POINT point) {
  PopoverPrimitiveHitResult result;
  for (const PopoverPrimitiveLayoutItem& item : layout.items) {
    // A clip rectangle with area replaces the item's rectangle rather than being combined with it,
    // so the parts of an item that are clipped away take no input.
    const RECT& test = RectHasArea(item.clipRect) ? item.clipRect : item.rect;
    if (!RectContains(test, point)) continue;
    result.hit = true;
    result.kind = item.kind;
    result.primitiveId = item.id;
    result.point = point;
    for (std::size_t i = 0; i < item.partRects.size(); ++i) {
      if (!RectContains(item.partRects[i], point)) continue;
      // The kinds and ids run parallel to the part rectangles but may be shorter. A rectangle
      // without a kind counts as body, and one without an id gets an empty id, which most
      // activation branches ignore.
      result.part = i < item.parts.size() ? item.parts[i] : PopoverPrimitivePart::kBody;
      result.partId = i < item.partIds.size() ? item.partIds[i] : std::string();
      result.partIndex = static_cast<int>(i);
      result.partRect = item.partRects[i];
      return result;
    }
    // Outside all parts the hit still belongs to the item. The part id stays empty, and the part
    // rectangle is the whole item, even when the point is on the disclosure.
    result.part = RectContains(item.disclosureRect, point) ? PopoverPrimitivePart::kDisclosure
                                                           : PopoverPrimitivePart::kBody;
    result.partRect = item.rect;
    return result;
  }
  return result;
}

// A point that hits nothing is stored as well, with the empty ids of a default hit, so moving off
// an item replaces the old hover record. The result is true only if the record changed, and can
// thus decide whether a redraw is needed.
bool UpdatePopoverPrimitiveHover(const PopoverPrimitiveLayout& layout, POINT point,
                                 PopoverPrimitiveState& state) {
  const PopoverPrimitiveHitResult hit = HitTestPopoverPrimitives(layout, point);
  return StoreRecord(state.hoverPrimitiveId, state.hoverPartId, state.hoverPart,
                     state.hoverPartIndex, hit.primitiveId, hit.partId, PartValue(hit.part),
                     hit.partIndex);
}

bool ClearPopoverPrimitiveHover(PopoverPrimitiveState& state) {
  // Part 0 with empty ids and a negative index is the cleared record. Testing for it first makes a
  // second clear in a row return false.
  if (state.hoverPrimitiveId.empty() && state.hoverPartId.empty() && state.hoverPart == 0 &&
      state.hoverPartIndex < 0) {
    return false;
  }
  StoreRecord(state.hoverPrimitiveId, state.hoverPartId, state.hoverPart, state.hoverPartIndex, "",
              "", 0, -1);
  return true;
}

// Stores the hit as given, without checking that the target exists or is enabled.
// ActivatePopoverPrimitive makes those checks before it calls this.
bool FocusPopoverPrimitive(const PopoverPrimitiveHitResult& hit, PopoverPrimitiveState& state) {
  return StoreRecord(state.focusPrimitiveId, state.focusPartId, state.focusPart,
                     state.focusPartIndex, hit.primitiveId, hit.partId, PartValue(hit.part),
                     hit.partIndex);
}

// Stores range, step and offset for the scrollable items of the layout. Run it again when the
// layout, the notes text, the list's visible rows or the dpi changes: a shrunken range pulls the
// old offset back within bounds, and the wheel and scrollbar code reads the notes range from here.
// Without a stored range a notes area does not scroll.
void UpdatePopoverPrimitiveScrollRanges(ui::IDrawingBackend& backend,
                                        const std::vector<PopoverPrimitive>& primitives,
                                        const PopoverPrimitiveLayout& layout,
                                        PopoverPrimitiveState& state, int dpi) {
  for (const PopoverPrimitiveLayoutItem& item : layout.items) {
    const PopoverPrimitive* primitive = FindPrimitiveById(primitives, item.id);
    // The layout may have been built from an earlier set of primitives. An item whose id is gone
    // or now names another kind is skipped, and its stored scroll values stay as they are.
    if (primitive == nullptr || PopoverPrimitiveKindOf(*primitive) != item.kind) continue;
    if (const auto* list = std::get_if<PopoverInsetList>(&primitive->value)) {
      const int rowHeight = popover_internal::InsetListRowHeightPx(dpi);
      const int maxOffset = InsetListMaxOffset(*list, state, dpi);
      state.scrollMaxOffsets[item.id] = maxOffset;
      state.scrollSteps[item.id] = rowHeight;
      state.scrollOffsets[item.id] = ClampAndSnapScrollOffset(
          popover_internal::StoredScrollOffset(state, item.id), maxOffset, std::max(1, rowHeight));
    } else if (const auto* notes = std::get_if<PopoverNotesTextArea>(&primitive->value)) {
      const int lineHeight = NotesLineHeight(backend, dpi);
      const int maxOffset = NotesLargestOffset(backend, *notes, item.rect, state, dpi, lineHeight);
      state.scrollMaxOffsets[item.id] = maxOffset;
      state.scrollSteps[item.id] = lineHeight;
      state.scrollOffsets[item.id] = ClampAndSnapScrollOffset(
          popover_internal::StoredScrollOffset(state, item.id), maxOffset, lineHeight);
    }
  }
}

// Moves the list or notes area under the point by three steps per call; only the sign of the wheel
// delta counts, not its size. With a step of 20 and an offset of 40, scrolling down aims at 100
// and scrolling up at -20, which the clamp brings into range. True means that the content can
// scroll, even if it already stands at its end.
bool ScrollPopoverPrimitiveContentAtPoint(const std::vector<PopoverPrimitive>& primitives,
                                          const PopoverPrimitiveLayout& layout,
                                          PopoverPrimitiveState& state, POINT point,
                                          short wheelDelta, int dpi) {
  const PopoverPrimitiveHitResult hit = HitTestPopoverPrimitives(layout, point);
  if (!hit.hit) return false;
  const PopoverPrimitive* primitive = FindPrimitiveById(primitives, hit.primitiveId);
  if (primitive == nullptr) return false;
  int maxOffset = 0;
  int step = 0;
  if (const auto* list = std::get_if<PopoverInsetList>(&primitive->value)) {
    maxOffset = InsetListMaxOffset(*list, state, dpi);
    step = popover_internal::InsetListRowHeightPx(dpi);
  } else if (std::holds_alternative<PopoverNotesTextArea>(primitive->value)) {
    // The notes range depends on measured text and no drawing backend is available here, so the
    // stored values are used. The list's range follows from its row count and is worked out
    // afresh.
    maxOffset = MapValueOr(state.scrollMaxOffsets, hit.primitiveId, 0);
    step = NotesStep(state, hit.primitiveId, dpi);
  } else {
    return false;
  }
  if (maxOffset < 1) return false;
  const int current = ClampAndSnapScrollOffset(
      popover_internal::StoredScrollOffset(state, hit.primitiveId), maxOffset, step);
  const int moved = wheelDelta < 0 ? current + 3 * step : current - 3 * step;
  state.scrollOffsets[hit.primitiveId] = ClampAndSnapScrollOffset(moved, maxOffset, step);
  return true;
}

// Succeeds only when the point lies on the track of a scrollable list or notes area. The
// descriptor is reset first, so after a false return it holds no values from an earlier call.
// SetPopoverPrimitiveScrollFraction takes the filled descriptor to turn a position along the track
// into an offset.
bool ResolvePopoverPrimitiveScrollbarDescriptor(const std::vector<PopoverPrimitive>& primitives,
                                                const PopoverPrimitiveLayout& layout,
                                                const PopoverPrimitiveState& state, POINT point,
                                                int dpi,
                                                PopoverPrimitiveScrollbarDescriptor& descriptor) {
  descriptor = PopoverPrimitiveScrollbarDescriptor{};
  const PopoverPrimitiveHitResult hit = HitTestPopoverPrimitives(layout, point);
  if (!hit.hit) return false;
  const PopoverPrimitive* primitive = FindPrimitiveById(primitives, hit.primitiveId);
  const PopoverPrimitiveLayoutItem* item = FindLayoutItem(layout, hit.primitiveId);
  if (primitive == nullptr || item == nullptr) return false;

  const int w = ScalePxAtLeast1(8, dpi);
  const int p = ScalePx(1, dpi);
  RECT track{};
  int maxOffset = 0;
  int step = 1;
  int visibleHeight = 0;
  if (const auto* list = std::get_if<PopoverInsetList>(&primitive->value)) {
    maxOffset = InsetListMaxOffset(*list, state, dpi);
    if (maxOffset < 1) return false;
    const RECT box = NotesBox(item->rect, dpi);
    // The filter field takes a strip at the top of the box, and the track starts below it. If the
    // box is shorter than that strip, the list area has zero height.
    const int listTop = box.top + (list->hasFilter ? ScalePx(24, dpi) : 0);
    const int listBottom = std::max<int>(box.bottom, listTop);
    track = RECT{std::max(box.left + p, box.right - p - w), listTop + p, box.right - p,
                 std::max(listTop + p, listBottom - p)};
    step = popover_internal::InsetListRowHeightPx(dpi);
    visibleHeight = listBottom - listTop;
  } else if (std::holds_alternative<PopoverNotesTextArea>(primitive->value)) {
    maxOffset = MapValueOr(state.scrollMaxOffsets, hit.primitiveId, 0);
    if (maxOffset < 1) return false;
    track = NotesScrollbarTrackRect(item->rect, dpi);
    step = NotesStep(state, hit.primitiveId, dpi);
    const RECT content = NotesTextContentRect(item->rect, dpi, true);
    visibleHeight = content.bottom - content.top;
  } else {
    return false;
  }
  if (!RectContains(track, point)) return false;
  const int offset = ClampAndSnapScrollOffset(
      popover_internal::StoredScrollOffset(state, hit.primitiveId), maxOffset, step);
  // The content height is the visible height plus the range. With 100 visible and a range of 300,
  // the fraction is 100 / 400 = 0.25, and an offset of 150 puts the position at 150 / 300 = 0.5.
  // The range is at least 1 at this point, as both branches return early otherwise, so the
  // position never divides by zero.
  const int total = visibleHeight + maxOffset;
  const double visibleFraction = total == 0 ? 1.0 : static_cast<double>(visibleHeight) / total;
  const ui::OwnerDrawScrollbarLayout bar =
      ui::LayoutOwnerDrawScrollbar(track, ui::OwnerDrawScrollbarOrientation::kVertical,
                                   visibleFraction, static_cast<double>(offset) / maxOffset, dpi);
  descriptor.valid = true;
  descriptor.primitiveId = hit.primitiveId;
  descriptor.trackRect = bar.track;
  descriptor.thumbRect = bar.thumb;
  descriptor.maxOffset = maxOffset;
  descriptor.offset = offset;
  descriptor.step = step;
  return true;
}

// Limits the fraction to 0..1, scales it to the range and rounds: 0.33 of a range of 100 gives
// 33.5, cut to 33, which is then snapped to the descriptor's step. False means either an unusable
// descriptor or an offset that stayed the same.
bool SetPopoverPrimitiveScrollFraction(PopoverPrimitiveState& state,
                                       const PopoverPrimitiveScrollbarDescriptor& descriptor,
                                       double fraction) {
  if (!descriptor.valid || descriptor.primitiveId.empty() || descriptor.maxOffset <= 0) {
    return false;
  }
  const double x = std::clamp(fraction, 0.0, 1.0);
  const int v = static_cast<int>(descriptor.maxOffset * x + 0.5);
  const int offset = ClampAndSnapScrollOffset(v, descriptor.maxOffset, descriptor.step);
  // Read before the write below, since the comparison needs the offset from before this call.
  const int previous = popover_internal::StoredScrollOffset(state, descriptor.primitiveId);
  state.scrollOffsets[descriptor.primitiveId] = offset;
  return offset != previous;
}

// Moves the choice in the focused list by delta visible rows, then updates focus, scrolling and
// the callback to match. False means that the key was not for a list: no delta, no focused list,
// or focus on a part that takes no row movement. Once the list accepts the key the result is true,
// even when no row changes, so the caller can treat the key as handled.
bool MoveFocusedPopoverInsetListSelection(std::vector<PopoverPrimitive>& primitives,
                                          PopoverPrimitiveState& state, int delta, int dpi) {
  if (delta == 0 || state.focusPrimitiveId.empty()) return false;
  PopoverPrimitive* primitive = FindPrimitiveById(primitives, state.focusPrimitiveId);
  if (primitive == nullptr) return false;
  auto* list = std::get_if<PopoverInsetList>(&primitive->value);
  if (list == nullptr) return false;
  const auto focusPart = static_cast<PopoverPrimitivePart>(state.focusPart);
  if (focusPart != PopoverPrimitivePart::kBody && focusPart != PopoverPrimitivePart::kFilterField &&
      focusPart != PopoverPrimitivePart::kFilterClear &&
      focusPart != PopoverPrimitivePart::kListRow) {
    return false;
  }

  const std::string listId = list->id;
  // Positions below count only the rows visible under the present state, not all rows of the list,
  // so hidden rows are never landed on.
  const std::vector<const PopoverInsetListRow*> rows =
      popover_internal::VisibleInsetListRows(*list, state);
  const int rowHeight = popover_internal::InsetListRowHeightPx(dpi);
  const int count = static_cast<int>(rows.size());
  // With no visible row there is nothing to choose: the old choice is dropped and scrolling starts
  // from zero. The selection callback does not run in this case.
  if (count == 0) {
    state.selectedChoices.erase(listId);
    state.scrollMaxOffsets[listId] = 0;
    state.scrollSteps[listId] = rowHeight;
    state.scrollOffsets[listId] = 0;
    return true;
  }

  const auto selected = state.selectedChoices.find(listId);
  // Remembered for two uses: as a starting position, and at the end to tell whether the choice
  // really changed.
  const std::string previous = selected != state.selectedChoices.end() ? selected->second : "";
  auto positionOf = [&](const std::string& id) {
    if (id.empty()) return -1;
    for (int i = 0; i < count; ++i) {
      if (rows[i]->id == id) return i;
    }
    return -1;
  };
  // The start is the focused row, else the stored choice, else the first row marked as selected by
  // default. An id that the filter hides gives -1 and falls through to the next source.
  int position = focusPart == PopoverPrimitivePart::kListRow ? positionOf(state.focusPartId) : -1;
  if (position < 0) position = positionOf(previous);
  if (position < 0) {
    for (int i = 0; i < count && position < 0; ++i) {
      if (rows[i]->selectedByDefault) position = i;
    }
  }

  // A disabled row cannot be chosen, by click or by key: walk on to the nearest enabled row in
  // the key's direction; with none there, the key changes nothing.
  const int direction = delta > 0 ? 1 : -1;
  int target = -1;
  // Without a start, a downward key begins at the first row and an upward key at the last, however
  // large delta is.
  if (position < 0) {
    for (int i = direction > 0 ? 0 : count - 1; i >= 0 && i < count && target < 0; i += direction) {
      if (!rows[i]->disabled) target = i;
    }
  } else {
    // A jump past either end stops at the end: from row 8 of 10, a delta of 5 starts at row 9. The
    // walk goes onward from there and not back. From row 2 with a delta of 3, if rows 5 and 6 are
    // disabled, row 7 is chosen and rows 3 and 4 are not considered.
    const int start = std::clamp(position + delta, 0, count - 1);
    if (start == position) {
      // At the end of the list the row is chosen again rather than skipped. This turns a row that
      // was merely selected by default into a stored choice, and the callback then runs because no
      // choice was stored before.
      if (!rows[position]->disabled) target = position;
    } else {
      for (int i = start; i >= 0 && i < count && target < 0; i += direction) {
        if (!rows[i]->disabled) target = i;
      }
    }
  }
  if (target < 0) return true;

  const std::string rowId = rows[target]->id;
  state.selectedChoices[listId] = rowId;
  state.focusPrimitiveId = listId;
  state.focusPartId = rowId;
  state.focusPart = PartValue(PopoverPrimitivePart::kListRow);
  state.focusPartIndex = target;

  const int maxOffset = popover_internal::InsetListScrollMaxOffsetPx(count, dpi);
  const int viewport = popover_internal::InsetListViewportHeightPx(count, dpi);
  const int current = ClampAndSnapScrollOffset(popover_internal::StoredScrollOffset(state, listId),
                                               maxOffset, rowHeight);
  // Row positions are measured from the top of the content, in the same units as the offset. The
  // view moves only when the row sticks out above or below it. Rows of 20 in a viewport of 95 at
  // offset 0: row 6 ends at 140, so 45 is needed and (45 + 19) / 20 * 20 = 60 is taken, while 40
  // would show content only down to 135.
  const int rowTop = target * rowHeight;
  const int rowBottom = rowTop + rowHeight;
  int wanted = current;
  if (rowTop < current) {
    wanted = rowTop;
  } else if (rowBottom > current + viewport) {
    // Up to a whole row: snapping to the nearest row would leave the chosen row's bottom cut.
    const int step = std::max(1, rowHeight);
    wanted = (rowBottom - viewport + step - 1) / step * step;
  }
  state.scrollMaxOffsets[listId] = maxOffset;
  state.scrollSteps[listId] = rowHeight;
  state.scrollOffsets[listId] =
      maxOffset < 1 ? 0 : ClampAndSnapScrollOffset(wanted, maxOffset, rowHeight);

  // Runs only for a real change, and after all state writes, so the callback sees the new choice,
  // focus and offset. It runs through a copy, because it may replace the primitives that own the
  // list and its callback.
  if (rowId != previous) {
    const DeferredCall call = Defer(list->onRowSelected, rowId);
    if (call) call();
  }
  return true;
}

// Judges by the flags of the primitive alone, without the state; the footer's predicate is checked
// separately by FooterButtonRuledDisabled. A hit reported here ends the activation before focus
// moves. Kinds that fall to the default, such as checkboxes and option rows, have their disabled
// flag checked in ActivatePopoverPrimitive instead, after focus has moved.
bool PopoverHitTargetsDisabledControl(const PopoverPrimitive& primitive,
                                      const PopoverPrimitiveHitResult& hit) {
  const std::string& partId = hit.partId;
  const PopoverPrimitivePart part = hit.part;
  const bool chipNamed = part == PopoverPrimitivePart::kChip && !partId.empty();
  switch (PopoverPrimitiveKindOf(primitive)) {
    case PopoverPrimitiveKind::kFieldRow: {
      const auto& row = std::get<PopoverFieldRow>(primitive.value);
      return part == PopoverPrimitivePart::kButton && row.hasActionButton &&
             row.actionButton.id == partId && row.actionButton.disabled;
    }
    case PopoverPrimitiveKind::kControlGroup: {
      if (!chipNamed) return false;
      const auto& group = std::get<PopoverControlGroup>(primitive.value);
      // Searches the primary presets before the secondary ones, as ActivatePopoverPrimitive does,
      // so both judge the same chip if an id occurs in both lists.
      const PopoverChip* chip = FindById(group.presets, partId);
      if (chip == nullptr) chip = FindById(group.secondaryPresets, partId);
      return chip == nullptr || chip->disabled;
    }
    case PopoverPrimitiveKind::kPresetChipRow:
      return chipNamed &&
             ElementDisabled(std::get<PopoverPresetChipRow>(primitive.value).chips, partId);
    case PopoverPrimitiveKind::kTokenChipRow:
      return chipNamed &&
             ElementDisabled(std::get<PopoverTokenChipRow>(primitive.value).chips, partId);
    case PopoverPrimitiveKind::kToggleButton: {
      if (part != PopoverPrimitivePart::kToggle) return false;
      const auto& toggle = std::get<PopoverToggleButton>(primitive.value);
      // An empty part id stands for the button itself, just as its own id does. Another id is not
      // about this button, so it is not reported as disabled.
      if (!partId.empty() && partId != toggle.id) return false;
      return toggle.disabled;
    }
    case PopoverPrimitiveKind::kToggleRow:
      return part == PopoverPrimitivePart::kToggle && !partId.empty() &&
             ElementDisabled(std::get<PopoverToggleRow>(primitive.value).buttons, partId);
    case PopoverPrimitiveKind::kInsetList:
      return part == PopoverPrimitivePart::kListRow && !partId.empty() &&
             ElementDisabled(std::get<PopoverInsetList>(primitive.value).rows, partId);
    case PopoverPrimitiveKind::kSwatchGrid:
      return part == PopoverPrimitivePart::kSwatch && !partId.empty() &&
             ElementDisabled(std::get<PopoverSwatchGrid>(primitive.value).swatches, partId);
    case PopoverPrimitiveKind::kActionFooter: {
      const auto& footer = std::get<PopoverActionFooter>(primitive.value);
      if (part == PopoverPrimitivePart::kButton) {
        return !partId.empty() && ElementDisabled(footer.buttons, partId);
      }
      // A split part whose id does not match the footer's split button counts as disabled, in line
      // with the rule for unknown names in ElementDisabled.
      if (part == PopoverPrimitivePart::kSplitMain || part == PopoverPrimitivePart::kSplitMenu) {
        if (footer.hasSplitButton && footer.splitButtonId == partId) {
          return footer.splitButtonDisabled;
        }
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

// Handles a click or key on a hit: rejects disabled targets, moves focus, updates the state, and
// last runs the callback prepared on the way. True means that the hit belongs to a known
// primitive, even if it was disabled or nothing changed, so it does not tell whether a callback
// ran. False is returned only for a miss or an id that no primitive has.
bool ActivatePopoverPrimitive(std::vector<PopoverPrimitive>& primitives,
                              PopoverPrimitiveState& state, const PopoverPrimitiveHitResult& hit) {
  if (!hit.hit) return false;
  PopoverPrimitive* primitive = FindPrimitiveById(primitives, hit.primitiveId);
  if (primitive == nullptr) return false;
  if (PopoverHitTargetsDisabledControl(*primitive, hit) ||
      FooterButtonRuledDisabled(*primitive, hit, state)) {
    return true;
  }
  FocusPopoverPrimitive(hit, state);

  const std::string& partId = hit.partId;
  const PopoverPrimitivePart part = hit.part;
  // Stays empty unless a branch below fills it. A branch that breaks early therefore still leaves
  // focus moved, but runs no callback.
  DeferredCall call;
  switch (PopoverPrimitiveKindOf(*primitive)) {
    case PopoverPrimitiveKind::kSectionHeader: {
      const auto& header = std::get<PopoverSectionHeader>(primitive->value);
      if (!header.collapsible || header.toggleDisabled) break;
      const bool expanded = FlipBool(state.sectionExpanded, header.id, header.expandedByDefault);
      // Opening a header closes the others of its group, while closing one opens none. An empty
      // group name means no grouping. The callback runs for the activated header alone, not for
      // those closed along with it.
      if (expanded && !header.accordionGroup.empty()) {
        for (const PopoverPrimitive& other : primitives) {
          const auto* sibling = std::get_if<PopoverSectionHeader>(&other.value);
          if (sibling != nullptr && sibling->id != header.id &&
              sibling->accordionGroup == header.accordionGroup) {
            // Stored as false rather than erased, since a header without an entry falls back to
            // its default and could show as expanded again.
            state.sectionExpanded[sibling->id] = false;
          }
        }
      }
      call = Defer(header.onToggled, header.id, expanded);
      break;
    }
    case PopoverPrimitiveKind::kOptionRow: {
      const auto& row = std::get<PopoverOptionRow>(primitive->value);
      // A click in the row's field does not choose the option. Otherwise the id is stored under
      // the group's key, where it replaces the earlier choice of that group.
      if (part == PopoverPrimitivePart::kField || row.disabled) break;
      state.selectedOptions[popover_internal::OptionGroupKey(row)] = row.id;
      call = Defer(row.onSelected, row.id);
      break;
    }
    case PopoverPrimitiveKind::kFieldRow: {
      const auto& row = std::get<PopoverFieldRow>(primitive->value);
      if (part == PopoverPrimitivePart::kButton) {
        if (row.hasActionButton && !row.actionButton.disabled) {
          call = Defer(row.actionButton.onActivated, row.actionButton.id);
        }
      } else if (part == PopoverPrimitivePart::kCheckbox) {
        if (row.hasCheckbox && !row.checkbox.disabled) {
          // The value is kept under the checkbox's own id, not the row's. Field rows, single
          // checkboxes and inline settings rows share this map, so two checkboxes with the same id
          // would share one value.
          const bool checked =
              FlipBool(state.checkboxValues, row.checkbox.id, row.checkbox.checkedByDefault);
          call = Defer(row.checkbox.onToggled, row.checkbox.id, checked);
        }
      } else if (part == PopoverPrimitivePart::kField && !partId.empty()) {
        call = Defer(row.onCellActivated, partId);
      }
      break;
    }
    case PopoverPrimitiveKind::kControlGroup: {
      const auto& group = std::get<PopoverControlGroup>(primitive->value);
      if (part == PopoverPrimitivePart::kField) {
        if (!group.fieldDisabled) call = Defer(group.onFieldActivated, group.fieldId);
        break;
      }
      if (part != PopoverPrimitivePart::kChip || partId.empty()) break;
      const PopoverChip* chip = FindById(group.presets, partId);
      const bool primary = chip != nullptr;
      if (chip == nullptr) chip = FindById(group.secondaryPresets, partId);
      if (chip == nullptr || chip->disabled) break;
      // Everything still needed from the group is copied or worked out before the predicate runs,
      // and the selection callback is packed as well. Nothing after the predicate call reads the
      // primitive.
      const std::string chipId = chip->id;
      const std::string fieldId = group.fieldId;
      const std::string fieldText = group.fieldText;
      const PopoverChipPredicate keeps = group.presetKeepsFieldText;
      call = Defer(primary ? group.onPresetSelected : group.onSecondaryPresetSelected, chipId);
      const std::string primaryKey = popover_internal::ControlGroupPrimaryKey(group);
      const std::string secondaryKey = popover_internal::ControlGroupSecondaryKey(group);
      // The primary and secondary presets exclude each other: storing a choice in one removes the
      // choice in the other. The erase follows the store, so the two keys must differ or the new
      // choice would be lost.
      state.selectedChoices[primary ? primaryKey : secondaryKey] = chipId;
      state.selectedChoices.erase(primary ? secondaryKey : primaryKey);
      // If the predicate keeps the text, an existing entry stays untouched and the group's field
      // text is filled in only where none is stored. Otherwise the entry is removed, so the field
      // no longer holds what was typed.
      if (keeps && keeps(chipId)) {
        state.textValues.try_emplace(fieldId, fieldText);
      } else {
        state.textValues.erase(fieldId);
      }
      break;
    }
    case PopoverPrimitiveKind::kPresetChipRow:
    case PopoverPrimitiveKind::kTokenChipRow: {
      if (part != PopoverPrimitivePart::kChip || partId.empty()) break;
      // Exactly one of the two pointers is set, as only these two kinds reach this branch. That is
      // why testing the first is enough to pick between them.
      const auto* preset = std::get_if<PopoverPresetChipRow>(&primitive->value);
      const auto* token = std::get_if<PopoverTokenChipRow>(&primitive->value);
      const std::vector<PopoverChip>& chips = preset ? preset->chips : token->chips;
      const PopoverChip* chip = FindById(chips, partId);
      if (chip == nullptr || chip->disabled) break;
      const std::string& key =
          preset ? popover_internal::ChipRowSelectionKey(preset->id, preset->selectionKey)
                 : popover_internal::ChipRowSelectionKey(token->id, token->selectionKey);
      // Choosing the chip that is already chosen does not clear it: the same id is stored again
      // and the callback runs again.
      state.selectedChoices[key] = chip->id;
      call = Defer(preset ? preset->onChipSelected : token->onChipSelected, chip->id);
      break;
    }
    case PopoverPrimitiveKind::kToggleButton: {
      const auto& toggle = std::get<PopoverToggleButton>(primitive->value);
      if (toggle.disabled) break;
      // No part is checked, so a hit anywhere on the item flips it. The value shares its map with
      // the buttons of toggle rows, so ids must be distinct across both kinds.
      const bool on = FlipBool(state.toggleValues, toggle.id, toggle.onByDefault);
      call = Defer(toggle.onToggled, toggle.id, on);
      break;
    }
    case PopoverPrimitiveKind::kToggleRow: {
      if (part != PopoverPrimitivePart::kToggle || partId.empty()) break;
      const PopoverToggleButton* toggle =
          FindById(std::get<PopoverToggleRow>(primitive->value).buttons, partId);
      if (toggle == nullptr || toggle->disabled) break;
      const bool on = FlipBool(state.toggleValues, toggle->id, toggle->onByDefault);
      call = Defer(toggle->onToggled, toggle->id, on);
      break;
    }
    case PopoverPrimitiveKind::kInsetList: {
      if (part != PopoverPrimitivePart::kListRow || partId.empty()) break;
      const auto& list = std::get<PopoverInsetList>(primitive->value);
      const PopoverInsetListRow* row = FindById(list.rows, partId);
      // An id that matches no row has already been turned away by the disabled check at the top,
      // so the id stored below names a row of this list. Unlike the key movement, a click on the
      // chosen row runs the callback again.
      if (row != nullptr && row->disabled) break;
      state.selectedChoices[list.id] = partId;
      call = Defer(list.onRowSelected, partId);
      break;
    }
    case PopoverPrimitiveKind::kSwatchGrid: {
      if (part != PopoverPrimitivePart::kSwatch || partId.empty()) break;
      const auto& grid = std::get<PopoverSwatchGrid>(primitive->value);
      const PopoverSwatch* swatch = FindById(grid.swatches, partId);
      if (swatch == nullptr || swatch->disabled) break;
      state.selectedChoices[popover_internal::ChipRowSelectionKey(grid.id, grid.selectionKey)] =
          swatch->id;
      // The colour travels with the id as a copy, so the callback need not look the swatch up in a
      // grid that may be gone by then.
      call = Defer(grid.onSwatchSelected, swatch->id, swatch->color);
      break;
    }
    case PopoverPrimitiveKind::kActionFooter: {
      const auto& footer = std::get<PopoverActionFooter>(primitive->value);
      if (part == PopoverPrimitivePart::kButton && !partId.empty()) {
        const PopoverFooterButton* button = FindById(footer.buttons, partId);
        // Tests the fixed flag only; a button ruled out by its predicate has already ended the
        // activation above. The footer stores no choice, so its callback is the sole effect
        // besides focus.
        if (button != nullptr && !button->disabled) call = Defer(footer.onButton, button->id);
      } else if (part == PopoverPrimitivePart::kSplitMain ||
                 part == PopoverPrimitivePart::kSplitMenu) {
        if (footer.hasSplitButton && footer.splitButtonId == partId &&
            !footer.splitButtonDisabled) {
          // Both halves share one id and one callback; the flag is true for the main half and
          // false for the menu half.
          call = Defer(footer.onSplitButton, footer.splitButtonId,
                       part == PopoverPrimitivePart::kSplitMain);
        }
      }
      break;
    }
    case PopoverPrimitiveKind::kCheckbox: {
      const auto& checkbox = std::get<PopoverCheckbox>(primitive->value);
      if (checkbox.disabled) break;
      const bool checked = FlipBool(state.checkboxValues, checkbox.id, checkbox.checkedByDefault);
      call = Defer(checkbox.onToggled, checkbox.id, checked);
      break;
    }
    case PopoverPrimitiveKind::kInlineButton: {
      const auto& button = std::get<PopoverInlineButton>(primitive->value);
      // The button keeps no value in the state, and a hit on any part of it counts.
      if (!button.disabled) call = Defer(button.onActivated, button.id);
      break;
    }
    case PopoverPrimitiveKind::kInlineSettingsRow: {
      const auto& row = std::get<PopoverInlineSettingsRow>(primitive->value);
      if (part == PopoverPrimitivePart::kCheckbox) {
        if (row.hasCheckbox && !row.checkbox.disabled) {
          const bool checked =
              FlipBool(state.checkboxValues, row.checkbox.id, row.checkbox.checkedByDefault);
          call = Defer(row.checkbox.onToggled, row.checkbox.id, checked);
        }
      } else if (part == PopoverPrimitivePart::kButton && !row.button.disabled) {
        // A hit on the row's body matches neither branch, so it moves focus without flipping the
        // checkbox or pressing the button.
        call = Defer(row.button.onActivated, row.button.id);
      }
      break;
    }
    default:
      break;
  }
  // Last step: the callback may replace the items this function was reading.
  if (call) call();
  return true;
}

}  // namespace vlt3
