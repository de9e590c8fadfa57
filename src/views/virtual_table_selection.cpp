/*
 * Turns pointer presses, keys and marquee drags into changes of the model's selection, and keeps
 * the table's selected cell in step with it. The input methods work out a set of entity ids with a
 * primary and an anchor. SelectSingleRow handles the case of one row, and MultiSelect runs it
 * first and then puts the full set on top through ApplySet. Ids, not row numbers, are stored in
 * the selection, so rows are looked up again when needed. The marquee works in content coordinates
 * and needs Begin before updates, and Apply before End.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "model/active_entities.h"
#include "model/visible_events.h"
#include "ui/owner_draw_scrollbar.h"
#include "views/virtual_table.h"

namespace vlt3 {

using ui::TableView;

// Decides which bucket of the selection the current view reads and writes. A view without a case
// of its own is treated as events, so a new view needs its case here and in SelectSingleRow.
SelectionEntityKind VirtualTable::Kind() const {
  switch (view_) {
    case TableView::kTracks:
      return SelectionEntityKind::kTrack;
    case TableView::kMarkersRegions:
      return SelectionEntityKind::kNativeMarkerRegion;
    case TableView::kTimecodes:
      return SelectionEntityKind::kTimecode;
    case TableView::kSequences:
      return SelectionEntityKind::kSequence;
    case TableView::kCues:
      return SelectionEntityKind::kCue;
    default:
      return SelectionEntityKind::kEvent;
  }
}

// A row with an empty id never counts as selected. The row bounds are tested before the cache is
// read.
bool VirtualTable::IsRowSelected(int row) const {
  if (model_ == nullptr || row < 0 || row >= RowCount()) return false;
  const std::string id = ui::GetTableRowEntityId(view_, row, cache_);
  return !id.empty() && model_->selection.Contains(Kind(), id);
}

// Events use the cache's own lookup, and the other views are searched from the top, so the first
// of several equal ids wins there. An empty or absent id gives -1.
int VirtualTable::RowOfId(const std::string& id) const {
  if (id.empty()) return -1;
  if (view_ == TableView::kEvents) return ui::FindEventRowById(cache_, id);
  const int rows = RowCount();
  for (int r = 0; r < rows; ++r) {
    if (ui::GetTableRowEntityId(view_, r, cache_) == id) return r;
  }
  return -1;
}

// Ids in table order, which range selection relies on. Rows without an id are left out in the
// markers and regions view only; elsewhere they stay, so a position in the list equals the row.
std::vector<std::string> VirtualTable::VisibleIds() const {
  std::vector<std::string> ids;
  const int rows = RowCount();
  ids.reserve(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    std::string id = ui::GetTableRowEntityId(view_, r, cache_);
    if (id.empty() && view_ == TableView::kMarkersRegions) continue;
    ids.push_back(std::move(id));
  }
  return ids;
}

// True means something changed: the same cell again gives false. A negative row or column, or a
// row without an id, clears the cell instead, and the result then says whether there was one.
bool VirtualTable::SetSelectedCell(int row, int columnId) {
  const std::string id =
      row >= 0 && columnId >= 0 ? ui::GetTableRowEntityId(view_, row, cache_) : std::string();
  if (!id.empty()) {
    if (selectedCellColumn_ == columnId && selectedCellEntity_ == id) return false;
    selectedCellColumn_ = columnId;
    selectedCellEntity_ = id;
    return true;
  }
  return ClearSelectedCell();
}

bool VirtualTable::ClearSelectedCell() {
  const bool was = selectedCellColumn_ >= 0 || !selectedCellEntity_.empty();
  selectedCellColumn_ = -1;
  selectedCellEntity_.clear();
  return was;
}

// Returns true only when it dropped the cell. The cell survives while its entity still has a row
// and is still selected, so selection changes call this afterwards; toggling a row off, for
// instance, also removes its cell.
bool VirtualTable::ValidateSelectedCell() {
  if (selectedCellColumn_ < 0 && selectedCellEntity_.empty()) return false;
  const bool keep = model_ != nullptr && !selectedCellEntity_.empty() &&
                    RowOfId(selectedCellEntity_) >= 0 &&
                    model_->selection.Contains(Kind(), selectedCellEntity_);
  if (keep) return false;
  ClearSelectedCell();
  return true;
}

// Does what making one row current means in each view, often through helpers that change more than
// one bucket. True says the row was valid, not that the selection is different from before.
bool VirtualTable::SelectSingleRow(ShowProject& model, int row) {
  if (row < 0 || row >= RowCount()) return false;
  const std::string id = ui::GetTableRowEntityId(view_, row, cache_);
  SelectionModel& selection = model.selection;
  switch (view_) {
    case TableView::kEvents: {
      const ui::EventTableRow& entry = cache_.events[static_cast<std::size_t>(row)];
      SelectSingleEvent(model, {entry.trackId, entry.eventId});
      break;
    }
    case TableView::kTracks: {
      // A track that is already the only one selected is left alone, so pressing it again does not
      // run SetActiveTrack a second time.
      const SelectionIdSet& ids = selection.SelectedIds(SelectionEntityKind::kTrack);
      if (!(ids.size() == 1 && *ids.begin() == id)) SetActiveTrack(model, selection, id);
      break;
    }
    case TableView::kMarkersRegions:
      // Marker and region selection excludes events and the active time range, so both are cleared
      // here and again in ApplySet.
      selection.SetSingle(SelectionEntityKind::kNativeMarkerRegion, id);
      ClearSelectedEvents(selection);
      ClearActiveTimeRange(selection);
      break;
    case TableView::kTimecodes:
      SetActiveTimecode(model, selection, id);
      break;
    case TableView::kSequences:
      SetActiveSequence(model, selection, id);
      break;
    default:
      SetActiveCue(model, selection, id);
      break;
  }
  return true;
}

// Replaces the selection of the view's kind with the whole set. It goes through a different call
// per kind because cues, markers and regions, and events each need extra steps.
void VirtualTable::ApplySet(ShowProject& model, const SelectionIdSet& ids,
                            const std::string& primary, const std::string& anchor) {
  SelectionModel& selection = model.selection;
  switch (Kind()) {
    case SelectionEntityKind::kTimecode:
      selection.SelectTimecodes(ids, primary, anchor);
      break;
    case SelectionEntityKind::kTrack:
      selection.SelectTracks(ids, primary, anchor);
      break;
    case SelectionEntityKind::kRegion:
      selection.SelectRegions(ids, primary, anchor);
      break;
    case SelectionEntityKind::kSequence:
      selection.SetSelection(SelectionEntityKind::kSequence, ids, primary, anchor);
      break;
    case SelectionEntityKind::kCue:
      selection.SetSelection(SelectionEntityKind::kCue, ids, primary, anchor);
      RememberSelectedCueForActiveSequence(model, selection);
      break;
    case SelectionEntityKind::kNativeMarkerRegion:
      selection.SelectMarkerRegions(ids, primary, anchor);
      ClearSelectedEvents(selection);
      ClearActiveTimeRange(selection);
      break;
    case SelectionEntityKind::kEvent: {
      std::vector<EventSelectionEntry> entries;
      // Event entries also need a track id, which the set does not hold, so they are collected
      // from the cached rows. They come out in table order, and ids without a row are dropped.
      for (const ui::EventTableRow& row : cache_.events) {
        if (ids.count(row.eventId) != 0) entries.push_back({row.trackId, row.eventId});
      }
      SelectEventsFromEntries(model, entries, primary);
      // The anchor is set only when its event was really selected, so it cannot point outside the
      // selection.
      if (!anchor.empty() && selection.Contains(SelectionEntityKind::kEvent, anchor)) {
        selection.SetAnchor(SelectionEntityKind::kEvent, anchor);
      }
      break;
    }
  }
}

// Selects one row first and then applies the full set. The order matters: SelectSingleRow runs the
// view's activation but narrows the selection to one, so running it last would lose the other
// rows. The set and ids passed in must be copies and not references into the selection, which
// changes between the two steps.
bool VirtualTable::MultiSelect(ShowProject& model, const SelectionIdSet& set,
                               const std::string& preferred, const std::string& anchor,
                               int fallbackRow) {
  std::string primary;
  if (!preferred.empty() && set.count(preferred) != 0) {
    primary = preferred;
  } else {
    // When the preferred id is empty or not in the set, the topmost selected row becomes primary:
    // with rows A to E and the set C and E, that is C.
    for (const std::string& id : VisibleIds()) {
      if (set.count(id) != 0) {
        primary = id;
        break;
      }
    }
  }
  int row = RowOfId(primary);
  if (row < 0) row = fallbackRow;
  if (!SelectSingleRow(model, row)) return false;
  ApplySet(model, set, primary, anchor);
  // Judged after ApplySet, on the selection as it now stands: several timecodes together leave no
  // active track, event selection or time range.
  if (view_ == TableView::kTimecodes &&
      model.selection.SelectedIds(SelectionEntityKind::kTimecode).size() > 1) {
    ClearActiveTrack(model.selection);
    ClearSelectedEvents(model.selection);
    ClearActiveTimeRange(model.selection);
  }
  ValidateSelectedCell();
  return true;
}

namespace {

// Both ends are included and may come in either order: with rows A, B, C, D, going from D to B
// gives B, C and D. If either end is not visible the result is just the target id, or nothing when
// that is empty.
SelectionIdSet RangeOfIds(const std::vector<std::string>& visible, const std::string& from,
                          const std::string& to) {
  SelectionIdSet out;
  const auto a = std::find(visible.begin(), visible.end(), from);
  const auto b = std::find(visible.begin(), visible.end(), to);
  if (a == visible.end() || b == visible.end()) {
    if (!to.empty()) out.insert(to);
    return out;
  }
  auto lo = std::min(a, b), hi = std::max(a, b);
  // In one go: the rows are in table order, and adding ids one by one would move the set's tail
  // for each of them.
  return SelectionIdSet(lo, hi + 1);
}

bool IsVisible(const std::vector<std::string>& visible, const std::string& id) {
  return std::find(visible.begin(), visible.end(), id) != visible.end();
}

}  // namespace

// A press goes to the header first, then to the cell, then to the rows. It returns true only when
// the row selection was handled, so resizing, sorting and clearing the cell all return false.
bool VirtualTable::HandlePointerDown(POINT p, ShowProject& model, bool toggle, bool range, bool) {
  if (HeaderContains(p)) {
    const HeaderHit hit = HitTestHeader(p);
    if (hit.onEdge && hit.index >= 0 && static_cast<std::size_t>(hit.index) < layouts_.size()) {
      std::vector<int>& stored = StoredFor(view_);
      // The stored list is a reference, so this fills the view's saved widths before the drag. If
      // the lengths still differ afterwards, widths cannot be matched to columns and no resize
      // starts.
      if (stored.size() != layouts_.size()) stored = currentWidths_;
      if (stored.size() == layouts_.size()) {
        resizeColumn_ = hit.index;
        resizeNextColumn_ =
            static_cast<std::size_t>(hit.index) + 1 < layouts_.size() ? hit.index + 1 : -1;
        resizeStartX_ = p.x;
        resizeStartWidths_ = stored;
        hoveredHeaderColumn_ = -1;
        resizeHoverColumn_ = hit.index;
      }
    } else if (hit.index >= 0 && view_ == TableView::kEvents) {
      // The hit gives a position in layouts_, and the sort wants the column's id, so it is
      // translated here.
      ApplyHeaderSort(layouts_[static_cast<std::size_t>(hit.index)].columnId);
    }
    return false;
  }
  const int row = Contains(p) ? HitTestRow(p) : -1;
  if (row < 0) {
    // A press outside the rows drops only the selected cell; the row selection stays as it was.
    ClearSelectedCell();
    return false;
  }
  CellHitResult hit;
  if (TryHitTestCell(p, hit)) {
    // Set before the row selection changes; the ValidateSelectedCell calls on the paths below then
    // decide whether it may stay.
    SetSelectedCell(hit.row, hit.columnId);
  } else {
    ClearSelectedCell();
  }
  const SelectionEntityKind kind = Kind();
  const SelectionBucket& bucket = model.selection.Bucket(kind);
  const std::string id = ui::GetTableRowEntityId(view_, row, cache_);
  // A plain press on a row inside a multiple selection keeps the whole selection and only moves
  // the selected cell.
  if (!toggle && !range && !id.empty() && bucket.ids.size() > 1 && bucket.ids.count(id) != 0) {
    ValidateSelectedCell();
    return false;
  }
  const std::vector<std::string> visible =
      (toggle || range) && !id.empty() ? VisibleIds() : std::vector<std::string>();
  if ((!toggle && !range) || id.empty() || visible.empty()) {
    const bool done = SelectSingleRow(model, row);
    ValidateSelectedCell();
    return done;
  }
  // Copied on purpose: bucket refers to the live selection, which MultiSelect changes while it
  // still reads this set.
  SelectionIdSet set = bucket.ids;
  std::string preferred = id;
  std::string anchor = id;
  if (range) {
    // The anchor stays fixed and the range replaces the set. With the anchor on B, reaching to E
    // selects B to E, and reaching to A next selects A and B. Range wins when toggle is given too.
    anchor = bucket.anchorId;
    if (anchor.empty() || !IsVisible(visible, anchor)) anchor = id;
    set = RangeOfIds(visible, anchor, id);
  } else if (set.count(id) != 0) {
    // Toggling off the only selected row leaves nothing to make primary, so the kind is cleared
    // directly instead of going through MultiSelect.
    if (set.size() < 2) {
      if (kind == SelectionEntityKind::kEvent) {
        ClearSelectedEvents(model);
      } else {
        model.selection.Clear(kind);
      }
      ValidateSelectedCell();
      return true;
    }
    set.erase(id);
    const std::string bucketPrimary = bucket.primaryId;
    const std::string bucketAnchor = bucket.anchorId;
    preferred.clear();
    if (set.count(bucketPrimary) != 0) {
      preferred = bucketPrimary;
    } else {
      const auto at = std::find(visible.begin(), visible.end(), id);
      // Looks upwards from the removed row for the nearest one still selected, then from the top
      // of the table. With rows A to D and A, C, D selected, removing the primary C makes A
      // primary.
      for (auto it = at; it != visible.begin();) {
        --it;
        if (set.count(*it) != 0) {
          preferred = *it;
          break;
        }
      }
      if (preferred.empty()) {
        for (const std::string& v : visible) {
          if (set.count(v) != 0) {
            preferred = v;
            break;
          }
        }
      }
    }
    // Keeps the old anchor while it is still selected, so a later range starts from the same row;
    // otherwise the new primary takes over.
    anchor = !bucketAnchor.empty() && set.count(bucketAnchor) != 0 ? bucketAnchor : preferred;
  } else {
    set.insert(id);
  }
  return MultiSelect(model, set, preferred, anchor, row);
}

// Moves from the primary row to a target row and selects it, or the range up to it when extend is
// set. True means the key was used, even if the target is the row it started from.
bool VirtualTable::HandleKeyDown(unsigned key, ShowProject& model, bool extend) {
  const int rows = RowCount();
  if (rows <= 0) return false;
  if (key < 0x21 || key > 0x28) return false;
  const SelectionEntityKind kind = Kind();
  const std::string primary = model.selection.EffectivePrimaryId(kind);
  const int current = RowOfId(primary);
  const int rh = S(26);
  const int bodyHeight = bodyRect_.bottom - bodyRect_.top;
  // One row less than fits, so a row of the old page stays in view: 260 pixels of body with rows
  // of 26 give 9. Before the first paint the height is 0 and the step is 1.
  const int page = bodyHeight > 0 && rh > 0 ? std::max(1, bodyHeight / rh - 1) : 1;
  int target = 0;
  if (current < 0) {
    // With no current row, 0x23 starts at the last row and the other keys at the first.
    target = key == 0x23 ? rows - 1 : 0;
  } else {
    switch (key) {
      case 0x21:
        target = std::max(0, current - page);
        break;
      case 0x22:
        target = std::min(rows - 1, current + page);
        break;
      case 0x23:
        target = rows - 1;
        break;
      case 0x24:
        target = 0;
        break;
      case 0x25:
      case 0x26:
        target = std::max(0, current - 1);
        break;
      default:
        // Reached by 0x27 and 0x28, the only codes left after the range test above.
        target = std::min(rows - 1, current + 1);
        break;
    }
  }
  // With no cue selected, the key only scrolls to the target and selects nothing, yet it still
  // counts as handled.
  if (current < 0 && view_ == TableView::kCues &&
      model.selection.SelectedIds(SelectionEntityKind::kCue).empty()) {
    ScrollRowIntoView(target);
    ClearSelectedCell();
    return true;
  }
  bool done = false;
  if (!extend) {
    done = SelectSingleRow(model, target);
  } else {
    // Without a primary row the range starts at the first row. A usable stored anchor takes
    // precedence, so repeated extending grows or shrinks the range around the same row.
    const int from = current < 0 ? 0 : current;
    const std::string fromId = ui::GetTableRowEntityId(view_, from, cache_);
    const std::string targetId = ui::GetTableRowEntityId(view_, target, cache_);
    const std::vector<std::string> visible =
        fromId.empty() || targetId.empty() ? std::vector<std::string>() : VisibleIds();
    if (fromId.empty() || targetId.empty() || visible.empty()) {
      done = SelectSingleRow(model, target);
    } else {
      std::string anchor = model.selection.AnchorId(kind);
      if (anchor.empty() || !IsVisible(visible, anchor)) anchor = fromId;
      done = MultiSelect(model, RangeOfIds(visible, anchor, targetId), targetId, anchor, target);
    }
  }
  if (!done) return false;
  ScrollRowIntoView(target);
  ClearSelectedCell();
  return true;
}

void VirtualTable::BeginRowMarquee(POINT p) {
  marqueeStart_ = marqueeCurrent_ = p;
  // Adds the scroll offset to the height within the body. A press at y 150 with the body at 100
  // and 260 scrolled gives 310; after scrolling to 300, MarqueeRect puts the start at 310 + 100 -
  // 300 = 110.
  marqueeStartContentY_ = p.y - bodyRect_.top + VerticalScrollOffsetPx();
  marqueeActive_ = true;
}

bool VirtualTable::UpdateRowMarquee(POINT p) {
  if (!marqueeActive_ || (p.x == marqueeCurrent_.x && p.y == marqueeCurrent_.y)) return false;
  marqueeCurrent_ = p;
  return true;
}

// The start moves with the content while the current point stays with the pointer, so the
// rectangle grows as the table scrolls. It is at least one pixel each way, so a press without
// movement still touches a row.
RECT VirtualTable::MarqueeRect() const {
  if (!marqueeActive_) return RECT{0, 0, 0, 0};
  const int y0 = marqueeStartContentY_ + bodyRect_.top - VerticalScrollOffsetPx();
  RECT r{std::min(marqueeStart_.x, marqueeCurrent_.x), std::min<int>(y0, marqueeCurrent_.y),
         std::max(marqueeStart_.x, marqueeCurrent_.x), std::max<int>(y0, marqueeCurrent_.y)};
  if (r.right == r.left) r.right = r.left + 1;
  if (r.bottom == r.top) r.bottom = r.top + 1;
  return r;
}

bool VirtualTable::AutoScrollRowMarquee() {
  if (!marqueeActive_ || ui::IsRectEmpty(bodyRect_)) return false;
  int d = 0;
  if (marqueeCurrent_.y < bodyRect_.top) {
    d = marqueeCurrent_.y - bodyRect_.top;
  } else if (marqueeCurrent_.y >= bodyRect_.bottom) {
    // The bottom edge lies outside the body, so the extra 1 makes a pointer exactly on it count as
    // one pixel beyond.
    d = marqueeCurrent_.y + 1 - bodyRect_.bottom;
  }
  const int overflow = Overflow();
  if (d == 0 || overflow <= 0) return false;
  const int rh = std::max(1, S(26));
  // Scrolls faster the further the pointer is outside: 20 pixels beyond with rows of 26 gives 8 +
  // 10 = 18, and the step never exceeds four rows.
  int step = std::min(rh / 3 + std::abs(d) / 2, 4 * rh);
  if (d < 0) step = -step;
  const std::int64_t offset = std::clamp<std::int64_t>(
      static_cast<std::int64_t>(VerticalScrollOffsetPx()) + step, 0, overflow);
  return ApplyScrollFraction(
      ui::OwnerDrawScrollbarFractionFromOffset(static_cast<int>(offset), overflow));
}

// Can be called repeatedly during a drag, as an unchanged result returns false without touching
// the model. It reads the marquee's state, so it has to run before EndRowMarquee.
bool VirtualTable::ApplyRowMarqueeSelection(ShowProject& model, bool additive) {
  if (!marqueeActive_) return false;
  const int rows = RowCount();
  const int rh = std::max(1, S(26));
  const RECT m = MarqueeRect();
  const int offset = VerticalScrollOffsetPx();
  const int first = std::max<int>(0, (m.top + offset - bodyRect_.top) / rh);
  // The rectangle's bottom is exclusive, hence the 1 taken off. With rows of 26, content from 30
  // to 52 touches row 1 only; without it row 2 would be included.
  const int last = std::min<int>((m.bottom + offset - bodyRect_.top - 1) / rh, rows - 1);
  if (last < first) return false;
  const int anchorRow = std::clamp(marqueeStartContentY_ / rh, 0, std::max(0, rows - 1));
  std::vector<std::string> collected;
  int firstCollectedRow = -1;
  for (int r = first; r <= last; ++r) {
    std::string id = ui::GetTableRowEntityId(view_, r, cache_);
    if (id.empty() || std::find(collected.begin(), collected.end(), id) != collected.end()) {
      continue;
    }
    if (firstCollectedRow < 0) firstCollectedRow = r;
    collected.push_back(std::move(id));
  }
  if (collected.empty()) return false;
  const SelectionEntityKind kind = Kind();
  const SelectionBucket& bucket = model.selection.Bucket(kind);
  SelectionIdSet set(collected.begin(), collected.end());
  if (additive) set.insert(bucket.ids.begin(), bucket.ids.end());
  const std::string anchorId = ui::GetTableRowEntityId(view_, anchorRow, cache_);
  // The row where the drag began becomes primary and anchor when it is in the set, in whichever
  // direction the drag went; otherwise the topmost collected row does.
  const std::string primary = set.count(anchorId) != 0 ? anchorId : collected.front();
  if (set == bucket.ids && primary == bucket.primaryId && primary == bucket.anchorId) return false;
  return MultiSelect(model, set, primary, primary, firstCollectedRow);
}

// Returns whether a drag was active, so calling it twice does no harm and the second call gives
// false.
bool VirtualTable::EndRowMarquee() {
  const bool was = marqueeActive_;
  marqueeActive_ = false;
  marqueeStart_ = marqueeCurrent_ = POINT{0, 0};
  marqueeStartContentY_ = 0;
  return was;
}

}  // namespace vlt3
