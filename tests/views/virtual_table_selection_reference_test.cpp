/*
 * Checks the selection rules of VirtualTable against a small second implementation on random
 * tables. For each of 150 seeds MakeShow builds a show, one view of it is painted, and Reference
 * starts from the same selection as the table. Sixty presses, keys and marquees then go to both,
 * and after each one the ids, primary and anchor must agree and the rows must keep their order.
 * The table is synced and painted again before the next step, since that step takes its pointer
 * positions from the painted rows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/active_entities.h"
#include "support/fixed_metrics_backend.h"
#include "views/virtual_table.h"

namespace vlt3 {
namespace {

using ui::TableView;

// The event bucket as the press, key and marquee rules leave it, worked out from the visible ids
// alone, without the table.
struct Bucket {
  std::set<std::string> ids;
  std::string primary;
  std::string anchor;

  // The id that keys start from. Without a selected primary it is the smallest id in byte order,
  // not the first in row order: of e10 and e2 with an empty primary it gives e10.
  std::string Effective() const {
    if (!primary.empty() && ids.count(primary) != 0) return primary;
    return ids.empty() ? std::string() : *ids.begin();
  }
};

// Holds the ids in row order for a whole seed, so its row numbers are good only while the table's
// order stays the same. The bucket is public: the test fills it with the starting selection and
// reads it after each step.
class Reference {
 public:
  Reference(std::vector<std::string> visible, int page, TableView view)
      : visible_(std::move(visible)), page_(page), view_(view) {}
  Bucket bucket;

  void Press(int row, bool toggle, bool range) {
    const std::string& id = visible_[static_cast<std::size_t>(row)];
    if (!toggle && !range) {
      // A plain press inside a multiple selection keeps all of it, with primary and anchor as they
      // were.
      if (bucket.ids.size() > 1 && bucket.ids.count(id) != 0) return;
      SelectSingle(id);
      return;
    }
    std::set<std::string> set = bucket.ids;
    std::string preferred = id;
    std::string anchor = id;
    // Range is tested before toggle, so with both flags the range replaces the set and nothing is
    // toggled. An anchor that is empty or has no row gives way to the pressed row, and the range
    // is then that row alone.
    if (range) {
      anchor = IsVisible(bucket.anchor) ? bucket.anchor : id;
      set = Range(anchor, id);
    } else if (set.count(id) != 0) {
      if (set.size() < 2) {
        bucket = {};
        return;
      }
      set.erase(id);
      // Taking the primary out moves it to the nearest selected row above, else to the first
      // selected row. With rows 2, 5 and 8 selected, removing primary 8 picks 5, and removing
      // primary 2 picks 5 as well, as nothing is selected above it.
      preferred.clear();
      if (set.count(bucket.primary) != 0) {
        preferred = bucket.primary;
      } else {
        for (int r = RowOf(id) - 1; r >= 0 && preferred.empty(); --r) {
          if (set.count(visible_[static_cast<std::size_t>(r)]) != 0) preferred = visible_[r];
        }
        if (preferred.empty()) preferred = FirstVisibleIn(set);
      }
      // The anchor outlasts the toggle if it is still selected; a row that joins takes over both
      // primary and anchor instead.
      anchor = !bucket.anchor.empty() && set.count(bucket.anchor) != 0 ? bucket.anchor : preferred;
    } else {
      set.insert(id);
    }
    MultiSelect(set, preferred, anchor);
  }

  // The codes are the Windows virtual keys 0x21 to 0x28: Page Up, Page Down, End, Home, Left, Up,
  // Right, Down. Left acts as Up and Right as Down, and no move wraps round at either end.
  void Key(unsigned key, bool extend) {
    const int rows = static_cast<int>(visible_.size());
    const int current = RowOf(bucket.Effective());
    // Only an empty bucket stops here. A selected cue that has no row also gives -1, but goes on
    // to pick the first or last row.
    if (current < 0 && view_ == TableView::kCues && bucket.ids.empty()) return;
    int target = 0;
    if (current < 0) {
      target = key == 0x23 ? rows - 1 : 0;
    } else if (key == 0x21) {
      target = std::max(0, current - page_);
    } else if (key == 0x22) {
      target = std::min(rows - 1, current + page_);
    } else if (key == 0x23) {
      target = rows - 1;
    } else if (key == 0x24) {
      target = 0;
    } else if (key == 0x25 || key == 0x26) {
      target = std::max(0, current - 1);
    } else {
      target = std::min(rows - 1, current + 1);
    }
    const std::string& targetId = visible_[static_cast<std::size_t>(target)];
    if (!extend) {
      SelectSingle(targetId);
      return;
    }
    const std::string anchor =
        IsVisible(bucket.anchor) ? bucket.anchor : visible_[current < 0 ? 0 : current];
    MultiSelect(Range(anchor, targetId), targetId, anchor);
  }

  void Marquee(int startRow, int endRow, bool additive) {
    std::set<std::string> set;
    for (int r = std::min(startRow, endRow); r <= std::max(startRow, endRow); ++r) {
      set.insert(visible_[static_cast<std::size_t>(r)]);
    }
    if (additive) set.insert(bucket.ids.begin(), bucket.ids.end());
    const std::string& primary = visible_[static_cast<std::size_t>(startRow)];
    // All three must match for nothing to happen: dragging from row 1 to 3 after 3 to 1 gives the
    // same ids but moves primary and anchor to row 1.
    if (set == bucket.ids && primary == bucket.primary && primary == bucket.anchor) return;
    MultiSelect(set, primary, primary);
  }

 private:
  int RowOf(const std::string& id) const {
    const auto at = std::find(visible_.begin(), visible_.end(), id);
    return at == visible_.end() ? -1 : static_cast<int>(at - visible_.begin());
  }
  bool IsVisible(const std::string& id) const { return !id.empty() && RowOf(id) >= 0; }
  std::string FirstVisibleIn(const std::set<std::string>& set) const {
    for (const std::string& id : visible_) {
      if (set.count(id) != 0) return id;
    }
    return {};
  }
  // Both ends count, in either order: from row 8 to row 3 gives the six rows 3 to 8. The + 1 is
  // there because the end iterator is exclusive.
  std::set<std::string> Range(const std::string& from, const std::string& to) const {
    const int a = RowOf(from), b = RowOf(to);
    if (a < 0 || b < 0) return {to};
    return std::set<std::string>(visible_.begin() + std::min(a, b),
                                 visible_.begin() + std::max(a, b) + 1);
  }
  void SelectSingle(const std::string& id) {
    // The tracks view leaves a track that is already the only one selected as it is.
    if (view_ == TableView::kTracks && bucket.ids == std::set<std::string>{id}) return;
    bucket = {{id}, id, id};
  }
  // Only visible events can be selected from the events view; the primary is the preferred id
  // when it is one of them, else the first of them in row order. Other views take the set whole.
  void MultiSelect(const std::set<std::string>& set, const std::string& preferred,
                   const std::string& anchor) {
    std::string primary = set.count(preferred) != 0 ? preferred : FirstVisibleIn(set);
    if (view_ != TableView::kEvents) {
      // Ids without a row stay in the set here, and an anchor outside the set becomes empty rather
      // than falling back to the primary.
      bucket = {set, primary, set.count(anchor) != 0 ? anchor : std::string()};
      return;
    }
    Bucket next;
    for (const std::string& id : visible_) {
      if (set.count(id) != 0) next.ids.insert(id);
    }
    // The preferred id may have been dropped just above: if "gone" is all that a toggle leaves,
    // ids, primary and anchor all end up empty.
    if (next.ids.count(primary) == 0) primary = FirstVisibleIn(next.ids);
    next.primary = next.anchor = primary;
    if (next.ids.count(anchor) != 0) next.anchor = anchor;
    bucket = next;
  }

  std::vector<std::string> visible_;
  int page_;
  TableView view_;
};

// Twelve timecodes and twelve sequences; the first timecode has twelve tracks of two events each,
// all on the first sequence, which has twenty cues. Ids are made in shuffled order, so neither
// their byte order nor the times follow the rows.
ShowProject MakeShow(std::mt19937& random) {
  ShowProject show;
  std::vector<int> numbers(24);
  for (int i = 0; i < 24; ++i) numbers[static_cast<std::size_t>(i)] = i + 1;
  // A permutation of 1 to 24, so ids with the same prefix never repeat; the highest index used
  // below is 19, for the last cue.
  std::shuffle(numbers.begin(), numbers.end(), random);
  std::uniform_int_distribution<int> position(0, 400);
  std::uniform_int_distribution<int> state(0, 5);
  const auto pick = [&] {
    const int s = state(random);
    return s == 0 ? EntityState::kDisabled : (s == 1 ? EntityState::kLocked : EntityState::kNormal);
  };
  for (int s = 0; s < 12; ++s) {
    Sequence& sequence = show.sequences.emplace_back();
    sequence.id = "s" + std::to_string(numbers[static_cast<std::size_t>(s)]);
  }
  std::swap(show.sequences.front().id, show.sequences[5].id);
  for (int c = 0; c < 20; ++c) {
    Cue& cue = show.sequences.front().cues.emplace_back();
    cue.id = "c" + std::to_string(numbers[static_cast<std::size_t>(c)]);
    cue.number = c + 1;
  }
  int nextEvent = 1;
  for (int t = 0; t < 12; ++t) {
    Timecode& timecode = show.timecodes.emplace_back();
    timecode.id = "tc" + std::to_string(numbers[static_cast<std::size_t>(t + 5)]);
    timecode.endSeconds = 500.0;
    timecode.state = t == 0 ? EntityState::kNormal : pick();
    const int tracks = t == 0 ? 12 : 1;
    for (int k = 0; k < tracks; ++k) {
      TimecodeTrack& track = timecode.tracks.emplace_back();
      // The first timecode's tracks have a prefix of their own because the numbers come from the
      // same slots as the others': slot 1 gives a t id and an x id with the same number.
      track.id =
          (t == 0 ? "t" : "x") + std::to_string(numbers[static_cast<std::size_t>(t == 0 ? k : t)]);
      track.name = "Track " + track.id;
      track.sequenceId = t == 0 ? show.sequences.front().id : std::string();
      track.state = pick();
      for (int e = 0; e < (t == 0 ? 2 : 1); ++e) {
        Event event;
        event.id = "e" + std::to_string(nextEvent++);
        event.positionSeconds = position(random);
        event.token = "Goto";
        event.state = pick();
        track.events.push_back(event);
      }
      // Positions are whole seconds, so two events can share one; the stable sort then keeps them
      // in the order they were made.
      std::stable_sort(
          track.events.begin(), track.events.end(),
          [](const Event& a, const Event& b) { return a.positionSeconds < b.positionSeconds; });
    }
  }
  return show;
}

std::string Describe(const Bucket& b) {
  std::string text = "{";
  for (const std::string& id : b.ids) text += id + " ";
  return text + "} primary " + b.primary + " anchor " + b.anchor;
}

TEST(TableSelectionReferenceTest, PressesKeysAndMarqueesFollowTheRulesOnRandomTables) {
  const std::pair<TableView, SelectionEntityKind> views[] = {
      {TableView::kEvents, SelectionEntityKind::kEvent},
      {TableView::kTracks, SelectionEntityKind::kTrack},
      {TableView::kTimecodes, SelectionEntityKind::kTimecode},
      {TableView::kSequences, SelectionEntityKind::kSequence},
      {TableView::kCues, SelectionEntityKind::kCue}};
  for (unsigned seed = 1; seed <= 150; ++seed) {
    std::mt19937 random(seed);
    ShowProject show = MakeShow(random);
    const auto [view, kind] = views[seed % std::size(views)];
    const std::string timecodeId = show.timecodes.front().id;
    SetActiveTimecode(show, timecodeId);
    SetActiveSequence(show, show.sequences.front().id);
    // Gives Key's empty cues case a start, as with seed 4; a seed that is also a multiple of 3,
    // such as 24, gets the foreign selection below instead.
    if (view == TableView::kCues && seed % 2 == 0) show.selection.Clear(kind);
    VirtualTable table;
    testing::FixedMetricsDrawingBackend backend;
    ui::ThemeColors colors;
    table.SyncFromProject(show);
    table.SetView(view);
    table.RestoreEventSortMode(TableView::kEvents, seed % 4 < 2 ? ui::EventSortMode::kTrackName
                                                                : ui::EventSortMode::kBuildOrder);
    table.SetBounds(RECT{0, 0, 1400, 282});
    table.Paint(backend, colors, 96);
    std::vector<std::string> visible;
    for (int r = 0; r < table.RowCount(); ++r) {
      visible.push_back(ui::GetTableRowEntityId(view, r, table.RowCache()));
    }
    ASSERT_GE(visible.size(), 12u);
    const RECT body = table.BodyRect();
    // A page is one row less than fits, but at least one: a 260 px body with 26 px rows gives 9.
    const int page = std::max(1, (body.bottom - body.top) / table.RowHeightPx() - 1);
    Reference reference(visible, page, view);
    // A selection the table did not make: a deleted record and the last row's.
    if (seed % 3 == 0) {
      show.selection.SetSelection(kind, {"gone", visible.back()}, "gone", visible.back());
    }
    const SelectionBucket& start = show.selection.Bucket(kind);
    reference.bucket = {{start.ids.begin(), start.ids.end()}, start.primaryId, start.anchorId};
    std::uniform_int_distribution<int> op(0, 2);
    std::uniform_int_distribution<int> coin(0, 1);
    std::uniform_int_distribution<unsigned> key(0x21, 0x28);
    for (int step = 0; step < 60; ++step) {
      std::string what;
      // Rows the pointer can reach: those painted wholly inside the body.
      std::vector<int> reachable;
      // A row cut off at the edge is left out, since a point a few pixels below its top could fall
      // outside the body.
      for (int r = table.FirstPaintedRow(); r < table.EndPaintedRow(); ++r) {
        const RECT rr = table.RowRect(r);
        if (rr.top >= body.top && rr.bottom <= body.bottom) reachable.push_back(r);
      }
      ASSERT_FALSE(reachable.empty());
      const auto reach = [&] {
        return reachable[std::uniform_int_distribution<std::size_t>(0,
                                                                    reachable.size() - 1)(random)];
      };
      const int row = reach();
      const int o = op(random);
      if (o == 0) {
        const bool toggle = coin(random) == 1, range = coin(random) == 1;
        what = "press " + std::to_string(row) + (toggle ? " toggle" : "") + (range ? " range" : "");
        const RECT rr = table.RowRect(row);
        table.HandlePointerDown(POINT{rr.left + 300, rr.top + 5}, show, toggle, range, false);
        reference.Press(row, toggle, range);
      } else if (o == 1) {
        const unsigned k = key(random);
        const bool extend = coin(random) == 1;
        what = "key " + std::to_string(k) + (extend ? " extend" : "");
        EXPECT_TRUE(table.HandleKeyDown(k, show, extend));
        reference.Key(k, extend);
      } else {
        const int end = reach();
        const bool additive = coin(random) == 1;
        what = "marquee " + std::to_string(row) + "-" + std::to_string(end) +
               (additive ? " additive" : "");
        table.BeginRowMarquee(POINT{500, table.RowRect(row).top + 7});
        table.UpdateRowMarquee(POINT{520, table.RowRect(end).top + 11});
        table.ApplyRowMarqueeSelection(show, additive);
        table.EndRowMarquee();
        reference.Marquee(row, end, additive);
      }
      table.SyncFromProject(show);
      table.Paint(backend, colors, 96);
      const SelectionBucket& actual = show.selection.Bucket(kind);
      const Bucket got{{actual.ids.begin(), actual.ids.end()}, actual.primaryId, actual.anchorId};
      // Stopping at the first difference matters, because later steps would start from two unlike
      // selections.
      ASSERT_EQ(Describe(got), Describe(reference.bucket))
          << "seed " << seed << " view " << static_cast<int>(view) << " step " << step << ": "
          << what;
      std::vector<std::string> now;
      for (int r = 0; r < table.RowCount(); ++r) {
        now.push_back(ui::GetTableRowEntityId(view, r, table.RowCache()));
      }
      // Reference works with the row numbers taken before the first step, so a changed order would
      // make its answers meaningless.
      ASSERT_EQ(now, visible) << "seed " << seed << " step " << step << ": " << what;
    }
  }
}

}  // namespace
}  // namespace vlt3
