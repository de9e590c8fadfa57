/*
 * Checks how a selection model stores ids, primary, anchor and flags for each entity kind, when it
 * tells its observers about a change, and how its id set orders and finds strings. A table of
 * cases drives the notification rules: each prepares a fresh model, subscribes a counter, performs
 * one action, then compares the counter and the track bucket with the expected values. Separate
 * tests cover observer ids, copying and moving, and observers that subscribe, unsubscribe or write
 * while a notification is running. The id set is tested by doing the same work on a std::set and
 * requiring equal answers.
 */
#include "model/selection_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vlt3 {
namespace {

constexpr SelectionEntityKind kTrack = SelectionEntityKind::kTrack;
constexpr SelectionEntityKind kEvent = SelectionEntityKind::kEvent;

// One row of the table: a starting state, one action, and the track bucket expected afterwards.
// Rows are built with positional initialisers, so changing the field order means changing every
// row.
struct NotifyCase {
  const char* name;
  // Runs before the counter is subscribed, so notifications caused by the preparation are not
  // counted.
  std::function<void(SelectionModel&)> arrange;
  std::function<void(SelectionModel&)> act;
  // True demands exactly one notification, false demands none; an action that notified twice would
  // fail as well.
  bool notifies;
  // Listed in the bucket's iteration order, because the test compares it as a vector and not as a
  // set.
  std::vector<std::string> ids;
  std::string primary;
  std::string anchor;
  bool eventDerived;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages; it has no readable form of its own for a struct holding std::function members.
void PrintTo(const NotifyCase& c, std::ostream* os) { *os << c.name; }

class SelectionNotifyTest : public ::testing::TestWithParam<NotifyCase> {};

TEST_P(SelectionNotifyTest, ChangesAndNotifiesByItsRule) {
  const NotifyCase& c = GetParam();
  SelectionModel model;
  c.arrange(model);
  int calls = 0;
  // Subscribing between arrange and act is what limits the count to the action under test.
  model.Subscribe([&calls] { ++calls; });
  c.act(model);
  EXPECT_EQ(calls, c.notifies ? 1 : 0);
  // Only the track bucket is inspected, so a row that acted on another kind would need its own
  // check.
  const SelectionBucket& bucket = model.Bucket(kTrack);
  EXPECT_EQ(std::vector<std::string>(bucket.ids.begin(), bucket.ids.end()), c.ids);
  EXPECT_EQ(bucket.primaryId, c.primary);
  EXPECT_EQ(bucket.anchorId, c.anchor);
  EXPECT_EQ(bucket.eventDerived, c.eventDerived);
}

void Nothing(SelectionModel&) {}
void SelectA(SelectionModel& m) { m.SetSingle(kTrack, "a"); }
void SelectAB(SelectionModel& m) { m.SetSelection(kTrack, {"a", "b"}, "a", "a"); }
// Starts from a non-empty bucket with the flag set, so that a row expecting false shows the action
// itself cleared it.
void SelectAEventDerived(SelectionModel& m) {
  m.SetSingle(kTrack, "a");
  m.SetEventDerived(kTrack, true);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionNotifyTest,
    ::testing::Values(NotifyCase{"SetSingleSameIdStillNotifies",
                                 SelectA,
                                 [](SelectionModel& m) { m.SetSingle(kTrack, "a"); },
                                 true,
                                 {"a"},
                                 "a",
                                 "a",
                                 false},
                      NotifyCase{"SetSingleEmptyClears",
                                 SelectA,
                                 [](SelectionModel& m) { m.SetSingle(kTrack, ""); },
                                 true,
                                 {},
                                 "",
                                 "",
                                 false},
                      NotifyCase{"SetSelectionDropsForeignPrimary",
                                 Nothing,
                                 [](SelectionModel& m) {
                                   // "x" is not among the ids, so the primary ends up empty rather
                                   // than falling back to "b"; the anchor "c" is a member and
                                   // survives.
                                   m.SetSelection(kTrack, {"b", "c"}, "x", "c");
                                 },
                                 true,
                                 {"b", "c"},
                                 "",
                                 "c",
                                 false},
                      NotifyCase{"SetSelectionAlwaysNotifies",
                                 SelectAB,
                                 [](SelectionModel& m) {
                                   // Exactly the selection SelectAB left behind: nothing changes,
                                   // yet one notification is still expected.
                                   m.SetSelection(kTrack, {"a", "b"}, "a", "a");
                                 },
                                 true,
                                 {"a", "b"},
                                 "a",
                                 "a",
                                 false},
                      NotifyCase{"ClearEmptyKeepsEventDerived",
                                 [](SelectionModel& m) { m.SetEventDerived(kTrack, true); },
                                 [](SelectionModel& m) { m.Clear(kTrack); },
                                 false,
                                 {},
                                 "",
                                 "",
                                 true},
                      NotifyCase{"ClearNonEmpty",
                                 SelectAEventDerived,
                                 [](SelectionModel& m) { m.Clear(kTrack); },
                                 true,
                                 {},
                                 "",
                                 "",
                                 false},
                      NotifyCase{"AddSelectedClearsEventDerived",
                                 SelectAEventDerived,
                                 [](SelectionModel& m) { m.Add(kTrack, "a", false, false); },
                                 true,
                                 {"a"},
                                 "a",
                                 "a",
                                 false},
                      NotifyCase{"AddSelectedWithoutChange",
                                 SelectA,
                                 [](SelectionModel& m) { m.Add(kTrack, "a", false, false); },
                                 false,
                                 {"a"},
                                 "a",
                                 "a",
                                 false},
                      NotifyCase{"AddNewPrimary",
                                 SelectA,
                                 [](SelectionModel& m) { m.Add(kTrack, "b", true, false); },
                                 true,
                                 {"a", "b"},
                                 "b",
                                 "a",
                                 false},
                      NotifyCase{"AddEmptyIgnored",
                                 SelectA,
                                 [](SelectionModel& m) { m.Add(kTrack, "", true, true); },
                                 false,
                                 {"a"},
                                 "a",
                                 "a",
                                 false},
                      NotifyCase{"RemovePrimaryClearsIt",
                                 SelectAB,
                                 [](SelectionModel& m) { m.Remove(kTrack, "a"); },
                                 true,
                                 {"b"},
                                 "",
                                 "",
                                 false},
                      NotifyCase{"RemoveUnselected",
                                 SelectAB,
                                 [](SelectionModel& m) { m.Remove(kTrack, "z"); },
                                 false,
                                 {"a", "b"},
                                 "a",
                                 "a",
                                 false},
                      NotifyCase{"SetPrimaryUnselectedIgnored",
                                 SelectAB,
                                 [](SelectionModel& m) { m.SetPrimary(kTrack, "z"); },
                                 false,
                                 {"a", "b"},
                                 "a",
                                 "a",
                                 false},
                      NotifyCase{"SetPrimarySelected",
                                 SelectAB,
                                 [](SelectionModel& m) { m.SetPrimary(kTrack, "b"); },
                                 true,
                                 {"a", "b"},
                                 "b",
                                 "a",
                                 false},
                      NotifyCase{"SetPrimaryEmptyOnEmpty",
                                 Nothing,
                                 [](SelectionModel& m) { m.SetPrimary(kTrack, ""); },
                                 false,
                                 {},
                                 "",
                                 "",
                                 false},
                      NotifyCase{"SetAnchorEmptyClears",
                                 SelectAB,
                                 [](SelectionModel& m) { m.SetAnchor(kTrack, ""); },
                                 true,
                                 {"a", "b"},
                                 "a",
                                 "",
                                 false},
                      NotifyCase{"NormalizeAfterBucketWrite",
                                 SelectAB,
                                 [](SelectionModel& m) {
                                   // Erasing straight from the id set leaves primary and anchor
                                   // both naming "a", which is no longer selected. Code that edits
                                   // a bucket this way has to call Normalize afterwards.
                                   m.BucketRef(kTrack).ids.erase("a");
                                   // Clears both stale references. The direct edit and this call
                                   // together must produce one notification, not one per cleared
                                   // field.
                                   m.Normalize(kTrack);
                                 },
                                 true,
                                 {"b"},
                                 "",
                                 "",
                                 false},
                      NotifyCase{"NormalizeNothingStale",
                                 SelectAB,
                                 [](SelectionModel& m) { m.Normalize(kTrack); },
                                 false,
                                 {"a", "b"},
                                 "a",
                                 "a",
                                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SelectionModelTest, EffectivePrimaryFallsBackToSmallestId) {
  SelectionModel model;
  EXPECT_EQ(model.EffectivePrimaryId(kEvent), "");
  // "missing" is not in the set, so no primary is stored and the effective one falls back to the
  // first id. "evt-10" precedes "evt-9" because their fifth bytes are '1' and '9'; numeric order
  // would give the other answer.
  model.SetSelection(kEvent, {"evt-9", "evt-10"}, "missing", "");
  EXPECT_EQ(model.PrimaryId(kEvent), "");
  EXPECT_EQ(model.EffectivePrimaryId(kEvent), "evt-10");  // byte-wise order
  // A stored primary takes precedence over the fallback, even though "evt-10" still sorts first.
  model.SetPrimary(kEvent, "evt-9");
  EXPECT_EQ(model.EffectivePrimaryId(kEvent), "evt-9");
  EXPECT_TRUE(model.Contains(kEvent, "evt-9"));
  EXPECT_FALSE(model.Contains(kEvent, ""));
  // Each kind has its own bucket: selecting events has left the track selection empty.
  EXPECT_TRUE(model.SelectedIds(kTrack).empty());
}

TEST(SelectionModelTest, FocusedSurfaceNotifiesOnlyOnChange) {
  SelectionModel model;
  int calls = 0;
  model.Subscribe([&calls] { ++calls; });
  // A new model already has kNone, so this call changes nothing. Of the three calls only the first
  // kCueTable one counts, which gives the expected total of 1.
  model.SetFocusedSurface(SelectionFocusedSurface::kNone);
  model.SetFocusedSurface(SelectionFocusedSurface::kCueTable);
  model.SetFocusedSurface(SelectionFocusedSurface::kCueTable);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(model.FocusedSurface(), SelectionFocusedSurface::kCueTable);
}

TEST(SelectionModelTest, ObserverIdsAreNeverReused) {
  SelectionModel model;
  // A null callback is refused with 0 and uses up no id: the first real subscription below still
  // gets 1.
  EXPECT_EQ(model.Subscribe(nullptr), 0u);
  EXPECT_EQ(model.Subscribe([] {}), 1u);
  EXPECT_EQ(model.Subscribe([] {}), 2u);

  // Assignment drops the observers but not the id counter, so a stale id held by a former
  // subscriber cannot unsubscribe a newcomer.
  model = SelectionModel();
  EXPECT_EQ(model.ObserverCount(), 0u);
  int calls = 0;
  EXPECT_EQ(model.Subscribe([&calls] { ++calls; }), 3u);
  // Id 1 belonged to an observer dropped by the assignment. Had the counter restarted, the
  // newcomer would hold id 1 and this call would silence it, leaving calls at 0.
  model.Unsubscribe(1);
  model.SelectTrack("t");
  EXPECT_EQ(calls, 1);

  // The source has handed out one id itself. If assignment copied its counter, the next id would
  // be 2; the target continues its own count and returns 4.
  SelectionModel source;
  source.Subscribe([] {});
  model = source;
  EXPECT_EQ(model.Subscribe([] {}), 4u);

  const SelectionModel copy(model);
  SelectionModel fresh(copy);
  EXPECT_EQ(fresh.Subscribe([] {}), 1u);  // a new model starts its own count
}

TEST(SelectionModelTest, CopiesTakeBucketsAndSurfaceOnly) {
  SelectionModel model;
  int calls = 0;
  model.Subscribe([&calls] { ++calls; });
  model.SetSelection(kTrack, {"a", "b"}, "b", "a");
  model.SetEventDerived(kTrack, true);
  model.SetFocusedSurface(SelectionFocusedSurface::kRibbon);
  // Forgets the notifications from the setup, so the final check on calls proves that copying,
  // assigning and moving did not notify this observer.
  calls = 0;

  SelectionModel copy(model);
  EXPECT_EQ(copy.PrimaryId(kTrack), "b");
  EXPECT_EQ(copy.AnchorId(kTrack), "a");
  EXPECT_TRUE(copy.IsEventDerived(kTrack));
  EXPECT_EQ(copy.FocusedSurface(), SelectionFocusedSurface::kRibbon);
  EXPECT_EQ(copy.ObserverCount(), 0u);

  // Assigning a committed copy over a live model replaces its selection and drops its observers.
  SelectionModel assigned;
  int assignedCalls = 0;
  assigned.Subscribe([&assignedCalls] { ++assignedCalls; });
  assigned.SetSingle(kTrack, "z");
  // Discards the notification from selecting "z". The count must stay 0 after the assignment: the
  // observers are dropped without being told that the selection was replaced.
  assignedCalls = 0;
  assigned = copy;
  EXPECT_EQ(assigned.SelectedIds(kTrack), copy.SelectedIds(kTrack));
  EXPECT_EQ(assigned.PrimaryId(kTrack), "b");
  EXPECT_EQ(assigned.AnchorId(kTrack), "a");
  EXPECT_TRUE(assigned.IsEventDerived(kTrack));
  EXPECT_EQ(assigned.FocusedSurface(), SelectionFocusedSurface::kRibbon);
  EXPECT_EQ(assigned.ObserverCount(), 0u);
  EXPECT_EQ(assignedCalls, 0);

  // Observers stay with the object they subscribed to, so the new model starts with none. The
  // source is read again below on purpose, to count the observer it kept.
  SelectionModel moved(std::move(model));
  EXPECT_EQ(moved.ObserverCount(), 0u);
  EXPECT_EQ(model.ObserverCount(), 1u);  // a moved-from model keeps its observers
  EXPECT_EQ(calls, 0);
}

TEST(SelectionModelTest, UnsubscribeDuringNotification) {
  SelectionModel model;
  std::vector<std::string> calls;
  // The callbacks capture these ids by reference, because an id is known only once Subscribe has
  // returned. They are filled in before the first notification reads them.
  std::uint64_t second = 0;
  std::uint64_t self = 0;
  self = model.Subscribe([&] {
    calls.push_back("self");
    model.Unsubscribe(self);
  });
  // Removes an observer that comes later in the same round. It must be skipped at once, so
  // "second" never appears in the list.
  model.Subscribe([&] {
    calls.push_back("first");
    model.Unsubscribe(second);
  });
  second = model.Subscribe([&] { calls.push_back("second"); });
  // An observer added during a round waits for the next one. Each round adds another: the one
  // added by "t1" runs on "t2", while the one added by "t2" is not called in this test.
  model.Subscribe([&] {
    calls.push_back("late");
    model.Subscribe([&] { calls.push_back("new"); });
  });

  model.SelectTrack("t1");
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "first", "late"}));
  calls.clear();
  model.SelectTrack("t2");
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "late", "new"}));
}

TEST(SelectionModelTest, ObserverWritingBackDoesNotRecurseWithoutBound) {
  SelectionModel model;
  int calls = 0;
  // SetSingle always notifies, so writing the same selection back would recurse forever.
  model.Subscribe([&] {
    ++calls;
    model.SetSingle(kTrack, "t");
  });
  model.SetSingle(kTrack, "t");
  // With a single observer, every call is one level deeper than the last, so the number of calls
  // equals the depth at which notifying stops.
  EXPECT_EQ(calls, SelectionModel::kMaxNotifyDepth);
  EXPECT_EQ(model.PrimaryId(kTrack), "t");

  // The guard unwinds fully: the next write notifies again.
  calls = 0;
  // Writes "u", after which the observer puts "t" back and nests up to the bound again. A depth
  // counter left raised by the first run would give fewer calls here.
  model.SetSingle(kTrack, "u");
  EXPECT_EQ(calls, SelectionModel::kMaxNotifyDepth);
}

TEST(SelectionModelTest, NestedNotificationWithinTheBoundReachesEveryone) {
  SelectionModel model;
  std::vector<std::string> seen;
  model.Subscribe([&] {
    if (model.PrimaryId(kTrack) == "t1") {
      model.SetSingle(kTrack, "t2");
    }
  });
  model.Subscribe([&] { seen.push_back(model.PrimaryId(kTrack)); });
  // The first observer sees "t1" and writes "t2", which starts a nested round where the second
  // observer records "t2". The outer round then resumes and the second observer reads the model
  // again, recording "t2" once more. Observers therefore see the current state, not the one that
  // triggered their call.
  model.SetSingle(kTrack, "t1");
  EXPECT_EQ(seen, (std::vector<std::string>{"t2", "t2"}));
}

TEST(SelectionBucketTest, ClearAndNormalizeDoNotNeedObservers) {
  // The anchor "z" is not among the ids while the primary "a" is, so only the anchor is stale.
  SelectionBucket bucket{{"a"}, "a", "z", true};
  // The result tells whether anything was changed: true when the anchor is cleared, false on the
  // second call, when nothing is left to repair.
  EXPECT_TRUE(bucket.Normalize());
  EXPECT_EQ(bucket.anchorId, "");
  EXPECT_FALSE(bucket.Normalize());
  bucket.Clear();
  EXPECT_TRUE(bucket.ids.empty());
  EXPECT_EQ(bucket.primaryId, "");
  EXPECT_FALSE(bucket.eventDerived);
}

// The flat id set must answer exactly as a std::set<std::string> of the same ids: same order
// (bytes compared unsigned, a shorter id before its extensions), one entry per id, whichever way
// it was built. The ids share long prefixes, hold bytes above 0x7f and a NUL, and run past the
// sixteen bytes the builder compares as numbers.
std::vector<std::vector<std::string>> IdLists() {
  // The explicit length keeps the NUL as a third byte; built from the bare literal, the string
  // would stop at "ab" and duplicate its neighbour.
  const std::string nul("ab\0", 3);
  return {
      {},
      {"evt-10", "evt-9", "evt-100", "evt-9", "evt-1", "evt-10"},
      {"b", "a", "", "B", "ab", "a", "\xc3\xa9", "z"},
      {"ab", nul, "ab", std::string("ab\0\0", 4)},
      {"product-event-0000000002", "product-event-0000000001", "product-event-00000000010",
       "product-event-0000000001", "product-event-000000000"},
  };
}

// A template so that the std::set and the set under test are listed by the same code, in their own
// iteration order.
template <typename Set>
std::vector<std::string> Listed(const Set& set) {
  return std::vector<std::string>(set.begin(), set.end());
}

TEST(SelectionIdSetTest, OrdersAndDeduplicatesLikeAStdSetHoweverBuilt) {
  for (const std::vector<std::string>& ids : IdLists()) {
    const std::set<std::string> expected(ids.begin(), ids.end());
    const std::vector<std::string> order = Listed(expected);
    // The views point into strings owned by the list being looped over, which lives until the loop
    // ends.
    const std::vector<std::string_view> views(ids.begin(), ids.end());
    SelectionIdSet inserted;
    SelectionIdSet hinted;
    // Builds from the first half, then inserts the rest as a range. For the six "evt-" ids that is
    // three and three, and the second half repeats "evt-9" and "evt-10", so merging has to drop
    // duplicates across the halves.
    SelectionIdSet merged(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(ids.size() / 2));
    merged.insert(ids.begin() + static_cast<std::ptrdiff_t>(ids.size() / 2), ids.end());
    for (const std::string& id : ids) {
      // Must be read before the insert, which would make it false for every id.
      const bool isNew = !inserted.contains(id);
      EXPECT_EQ(inserted.insert(id).second, isNew) << id;
      // The end is often the wrong place: "evt-100" arrives after "evt-9" but sorts before it. A
      // wrong hint must not affect order or uniqueness.
      hinted.insert(hinted.end(), id);
    }
    EXPECT_EQ(Listed(SelectionIdSet(ids.begin(), ids.end())), order);
    EXPECT_EQ(Listed(MakeSelectionIdSet(views)), order);
    EXPECT_EQ(Listed(inserted), order);
    EXPECT_EQ(Listed(hinted), order);
    EXPECT_EQ(Listed(merged), order);
    EXPECT_EQ(inserted, MakeSelectionIdSet(views));
  }
}

TEST(SelectionIdSetTest, LooksUpAndErasesLikeAStdSet) {
  for (const std::vector<std::string>& ids : IdLists()) {
    std::set<std::string> expected(ids.begin(), ids.end());
    SelectionIdSet set(ids.begin(), ids.end());
    std::vector<std::string> probes = ids;
    // Adds ids that are absent from some or all lists, so the bounds are also tested before,
    // between and after the stored ids.
    probes.insert(probes.end(), {"", "a", "evt-", "evt-99", "zz", "product-event-00000000015"});
    for (const std::string& probe : probes) {
      // Iterators of two different containers cannot be compared, so each is turned into its
      // distance from the beginning.
      const auto position = [](const auto& container, auto it) {
        return std::distance(container.begin(), it);
      };
      EXPECT_EQ(set.contains(probe), expected.contains(probe)) << probe;
      EXPECT_EQ(position(set, set.lower_bound(probe)),
                position(expected, expected.lower_bound(probe)))
          << probe;
      EXPECT_EQ(position(set, set.upper_bound(probe)),
                position(expected, expected.upper_bound(probe)))
          << probe;
    }
    // Erasing waits for a second loop so that all lookups above ran on the full set. Ids repeated
    // in the list are erased twice, and the second attempt must return 0.
    for (const std::string& probe : probes) {
      EXPECT_EQ(set.erase(probe), expected.erase(probe)) << probe;
      EXPECT_EQ(Listed(set), Listed(expected)) << probe;
    }
    // The probes include every id of the list, so nothing can remain.
    EXPECT_TRUE(set.empty());
  }
}

TEST(SelectionIdSetTest, EqualityComparesTheIds) {
  SelectionIdSet set{"b", "a"};
  EXPECT_EQ(set, (SelectionIdSet{"a", "b", "a"}));
  EXPECT_NE(set, (SelectionIdSet{"a"}));
  // Same size and same first id as the set, so the comparison has to reach the last element to
  // tell them apart.
  EXPECT_NE(set, (SelectionIdSet{"a", "c"}));
  set.insert("c");
  // Removes "a" and "b" from the three ids and returns how many went, not how many are left.
  EXPECT_EQ(erase_if(set, [](const std::string& id) { return id != "c"; }), 2u);
  EXPECT_EQ(set, SelectionIdSet{"c"});
}

}  // namespace
}  // namespace vlt3
