/*
 * Holds the selected ids of each entity kind, with a primary, an anchor and an event-derived flag,
 * and calls observers after changes. The ids of a kind form one sorted array without repeats,
 * which lookups search by halving and insertions must keep in order. The model's setters finish
 * writing a bucket before they notify, so a callback, which gets no arguments, can read the new
 * state through the getters. SetEventDerived and assignment notify no one.
 */
#include "model/selection_model.h"

#include <algorithm>
#include <functional>
#include <iterator>

#include "model/prefixed_id.h"
#include "model/sorted_runs.h"

namespace vlt3 {

namespace {

bool IdLess(const std::string& a, std::string_view b) { return std::string_view(a) < b; }

}  // namespace

// The lower bound is the first id not less than the one asked for, so it still has to be compared
// for equality.
SelectionIdSet::const_iterator SelectionIdSet::find(std::string_view id) const {
  const const_iterator found = lower_bound(id);
  return found != end() && *found == id ? found : end();
}

SelectionIdSet::const_iterator SelectionIdSet::lower_bound(std::string_view id) const {
  return std::lower_bound(ids_.begin(), ids_.end(), id, IdLess);
}

// std::upper_bound passes the searched value first and the element second, the reverse of
// std::lower_bound, so IdLess does not fit here.
SelectionIdSet::const_iterator SelectionIdSet::upper_bound(std::string_view id) const {
  return std::upper_bound(ids_.begin(), ids_.end(), id,
                          [](std::string_view a, const std::string& b) { return a < b; });
}

// One search gives both the duplicate and the place to insert: in {a, c}, looking for b ends at c,
// and b goes in before it. An insertion invalidates iterators obtained earlier.
std::pair<SelectionIdSet::const_iterator, bool> SelectionIdSet::insert(std::string id) {
  const const_iterator at = lower_bound(id);
  if (at != end() && *at == id) {
    return {at, false};
  }
  return {ids_.insert(at, std::move(id)), true};
}

// The hint is used only if the id lies strictly between its neighbours. In {a, c} with the hint at
// c, b goes straight in; a is not greater than its predecessor, so the searching insert takes over
// and finds the existing a.
SelectionIdSet::const_iterator SelectionIdSet::insert(const_iterator hint, std::string id) {
  // The checks for end() and begin() come first because there is no id to read at the hint or
  // before it.
  const bool beforeHint = hint == end() || id < *hint;
  const bool afterPrevious = hint == begin() || *std::prev(hint) < id;
  if (beforeHint && afterPrevious) {
    return ids_.insert(hint, std::move(id));
  }
  return insert(std::move(id)).first;
}

SelectionIdSet::size_type SelectionIdSet::erase(std::string_view id) {
  const const_iterator found = find(id);
  if (found == end()) {
    return 0;
  }
  ids_.erase(found);
  return 1;
}

// The ids before `unsorted` must already be in order. With b, d kept and d, a appended, the tail
// becomes a, d, the merge gives a, b, d, d, and the last step leaves a, b, d.
void SelectionIdSet::SortAndDeduplicate(std::vector<std::string>::iterator unsorted) {
  std::sort(unsorted, ids_.end());
  std::inplace_merge(ids_.begin(), unsorted, ids_.end());
  // std::unique drops only neighbouring repeats, so it has to follow the merge, which puts an id
  // from both parts side by side.
  ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
}

// The order is not checked: ids out of order or repeated would make later searches miss entries.
SelectionIdSet SelectionIdSet::FromSortedUnique(std::vector<std::string> ids) {
  SelectionIdSet set;
  set.ids_ = std::move(ids);
  return set;
}

// The viewed text must stay alive during the call. The sort has to yield the set's byte order,
// since the result is taken over without another sort.
SelectionIdSet MakeSelectionIdSet(const std::vector<std::string_view>& ids) {
  std::vector<PrefixedId> sorted(ids.begin(), ids.end());
  StableSortByRuns(sorted, std::less<>());
  std::vector<std::string> unique;
  unique.reserve(sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    // Sorted, so a repeat follows its first; the numbers tell most ids apart.
    if (i == 0 || sorted[i - 1] < sorted[i]) {
      // A string is made only here, for the first of equal ids, so repeats cost no copy.
      unique.emplace_back(sorted[i].id);
    }
  }
  return SelectionIdSet::FromSortedUnique(std::move(unique));
}

void SelectionBucket::Clear() {
  ids.clear();
  primaryId.clear();
  anchorId.clear();
  eventDerived = false;
}

// An empty primary or anchor means none and is left alone. With ids {a}, primary b and anchor a,
// the primary is emptied, the anchor stays and the result is true; no replacement is chosen.
bool SelectionBucket::Normalize() {
  bool changed = false;
  if (!primaryId.empty() && !ids.contains(primaryId)) {
    primaryId.clear();
    changed = true;
  }
  if (!anchorId.empty() && !ids.contains(anchorId)) {
    anchorId.clear();
    changed = true;
  }
  return changed;
}

// The new model starts without observers, with its own id counter and a notification depth of
// zero.
SelectionModel::SelectionModel(const SelectionModel& other)
    : buckets_(other.buckets_), focusedSurface_(other.focusedSurface_) {}

SelectionModel::SelectionModel(SelectionModel&& other) noexcept
    : buckets_(std::move(other.buckets_)), focusedSurface_(other.focusedSurface_) {}

SelectionModel& SelectionModel::operator=(const SelectionModel& other) {
  // Assigning a model to itself must keep its observers, which the copy below would clear.
  if (this != &other) {
    TakeSelectionFrom(other);
  }
  return *this;
}

SelectionModel& SelectionModel::operator=(SelectionModel&& other) noexcept {
  if (this != &other) {
    buckets_ = std::move(other.buckets_);
    focusedSurface_ = other.focusedSurface_;
    // The id counter stays: an id handed out by this model is never handed out again.
    observers_.clear();
  }
  return *this;
}

// Drops the target's observers without telling them. The notification depth is left alone, because
// an assignment made inside a callback still has to unwind to the depth it started from.
void SelectionModel::TakeSelectionFrom(const SelectionModel& other) {
  buckets_ = other.buckets_;
  focusedSurface_ = other.focusedSurface_;
  observers_.clear();
}

// The enumerator value is the array index, unchecked: a new kind also needs
// kSelectionEntityKindCount raised.
std::size_t SelectionModel::Index(SelectionEntityKind kind) {
  return static_cast<std::size_t>(kind);
}

const SelectionBucket& SelectionModel::Bucket(SelectionEntityKind kind) const {
  return buckets_[Index(kind)];
}

SelectionBucket& SelectionModel::BucketRef(SelectionEntityKind kind) {
  return buckets_[Index(kind)];
}

const SelectionIdSet& SelectionModel::SelectedIds(SelectionEntityKind kind) const {
  return Bucket(kind).ids;
}

const std::string& SelectionModel::PrimaryId(SelectionEntityKind kind) const {
  return Bucket(kind).primaryId;
}

const std::string& SelectionModel::AnchorId(SelectionEntityKind kind) const {
  return Bucket(kind).anchorId;
}

// Falls back to the first id in byte order, so for {t10, t2} without a valid primary the answer is
// t10. The stored primary is not changed.
std::string SelectionModel::EffectivePrimaryId(SelectionEntityKind kind) const {
  const SelectionBucket& bucket = Bucket(kind);
  if (!bucket.primaryId.empty() && bucket.ids.contains(bucket.primaryId)) {
    return bucket.primaryId;
  }
  if (!bucket.ids.empty()) {
    return *bucket.ids.begin();
  }
  return {};
}

bool SelectionModel::Contains(SelectionEntityKind kind, std::string_view id) const {
  if (id.empty()) {
    return false;
  }
  return Bucket(kind).ids.contains(id);
}

bool SelectionModel::IsEventDerived(SelectionEntityKind kind) const {
  return Bucket(kind).eventDerived;
}

// Set the flag after the selection, since SetSingle and SetSelection reset it.
void SelectionModel::SetEventDerived(SelectionEntityKind kind, bool eventDerived) {
  BucketRef(kind).eventDerived = eventDerived;
}

SelectionFocusedSurface SelectionModel::FocusedSurface() const { return focusedSurface_; }

// Replaces the whole selection of this kind and notifies even if the id was already the only one;
// an empty id clears instead.
void SelectionModel::SetSingle(SelectionEntityKind kind, const std::string& id) {
  if (id.empty()) {
    Clear(kind);
    return;
  }
  SelectionBucket& bucket = BucketRef(kind);
  bucket.ids.clear();
  bucket.ids.insert(id);
  bucket.primaryId = id;
  bucket.anchorId = id;
  bucket.eventDerived = false;
  NotifyObservers();
}

void SelectionModel::SelectTimecode(const std::string& id) {
  SetSingle(SelectionEntityKind::kTimecode, id);
}

void SelectionModel::SelectTrack(const std::string& id) {
  SetSingle(SelectionEntityKind::kTrack, id);
}

void SelectionModel::SelectRegion(const std::string& id) {
  SetSingle(SelectionEntityKind::kRegion, id);
}

void SelectionModel::SelectMarkerRegion(const std::string& id) {
  SetSingle(SelectionEntityKind::kNativeMarkerRegion, id);
}

void SelectionModel::SetSelection(SelectionEntityKind kind, SelectionIdSet ids, std::string primary,
                                  std::string anchor) {
  SelectionBucket& bucket = BucketRef(kind);
  bucket.ids = std::move(ids);
  bucket.primaryId = std::move(primary);
  bucket.anchorId = std::move(anchor);
  bucket.eventDerived = false;
  // Must follow the assignments above: the primary and anchor are checked against the new ids and
  // emptied if not among them.
  bucket.Normalize();
  NotifyObservers();
}

void SelectionModel::SelectTimecodes(SelectionIdSet ids, std::string primary, std::string anchor) {
  SetSelection(SelectionEntityKind::kTimecode, std::move(ids), std::move(primary),
               std::move(anchor));
}

void SelectionModel::SelectTracks(SelectionIdSet ids, std::string primary, std::string anchor) {
  SetSelection(SelectionEntityKind::kTrack, std::move(ids), std::move(primary), std::move(anchor));
}

void SelectionModel::SelectRegions(SelectionIdSet ids, std::string primary, std::string anchor) {
  SetSelection(SelectionEntityKind::kRegion, std::move(ids), std::move(primary), std::move(anchor));
}

void SelectionModel::SelectMarkerRegions(SelectionIdSet ids, std::string primary,
                                         std::string anchor) {
  SetSelection(SelectionEntityKind::kNativeMarkerRegion, std::move(ids), std::move(primary),
               std::move(anchor));
}

void SelectionModel::Clear(SelectionEntityKind kind) {
  SelectionBucket& bucket = BucketRef(kind);
  // An empty bucket is left as it is, flag included, and observers are not called.
  if (bucket.ids.empty() && bucket.primaryId.empty() && bucket.anchorId.empty()) {
    return;
  }
  bucket.Clear();
  NotifyObservers();
}

// Gathers up to four changes into one notification; adding an id that is already selected can
// still move the primary or the anchor.
void SelectionModel::Add(SelectionEntityKind kind, const std::string& id, bool makePrimary,
                         bool makeAnchor) {
  if (id.empty()) {
    return;
  }
  SelectionBucket& bucket = BucketRef(kind);
  bool changed = bucket.ids.insert(id).second;
  // An id added directly ends the event-derived state, which counts as a change even if the id was
  // present.
  if (bucket.eventDerived) {
    bucket.eventDerived = false;
    changed = true;
  }
  // The id is in the set by now, so the primary and the anchor cannot point outside it.
  if (makePrimary && bucket.primaryId != id) {
    bucket.primaryId = id;
    changed = true;
  }
  if (makeAnchor && bucket.anchorId != id) {
    bucket.anchorId = id;
    changed = true;
  }
  if (changed) {
    NotifyObservers();
  }
}

// An id that is not selected changes nothing, the flag included. Removing a from {a, b} with
// primary a leaves the primary empty, and EffectivePrimaryId then answers b.
void SelectionModel::Remove(SelectionEntityKind kind, const std::string& id) {
  if (id.empty()) {
    return;
  }
  SelectionBucket& bucket = BucketRef(kind);
  if (bucket.ids.erase(id) == 0) {
    return;
  }
  bucket.eventDerived = false;
  bucket.Normalize();
  NotifyObservers();
}

// An empty id removes the primary; an id that is not selected is ignored, which keeps the primary
// within the set.
void SelectionModel::SetPrimary(SelectionEntityKind kind, const std::string& id) {
  SelectionBucket& bucket = BucketRef(kind);
  if (!id.empty() && !bucket.ids.contains(id)) {
    return;
  }
  if (bucket.primaryId == id) {
    return;
  }
  bucket.primaryId = id;
  NotifyObservers();
}

// Follows the rule of SetPrimary for the anchor and leaves the primary alone.
void SelectionModel::SetAnchor(SelectionEntityKind kind, const std::string& id) {
  SelectionBucket& bucket = BucketRef(kind);
  if (!id.empty() && !bucket.ids.contains(id)) {
    return;
  }
  if (bucket.anchorId == id) {
    return;
  }
  bucket.anchorId = id;
  NotifyObservers();
}

// Notifies only if a primary or anchor was dropped; after changing ids through BucketRef, call
// NotifyObservers for the change itself.
void SelectionModel::Normalize(SelectionEntityKind kind) {
  if (BucketRef(kind).Normalize()) {
    NotifyObservers();
  }
}

void SelectionModel::SetFocusedSurface(SelectionFocusedSurface surface) {
  if (focusedSurface_ == surface) {
    return;
  }
  focusedSurface_ = surface;
  NotifyObservers();
}

std::uint64_t SelectionModel::Subscribe(SelectionObserver observer) {
  if (!observer) {
    return 0;
  }
  // The counter starts at 1, so 0 stays free to mean no subscription.
  const std::uint64_t id = nextObserverId_++;
  observers_.emplace_back(id, std::move(observer));
  return id;
}

void SelectionModel::Unsubscribe(std::uint64_t observerId) {
  if (observerId == 0) {
    return;
  }
  std::erase_if(observers_, [observerId](const auto& entry) { return entry.first == observerId; });
}

bool SelectionModel::HasObserver(std::uint64_t observerId) const {
  for (const auto& entry : observers_) {
    if (entry.first == observerId) {
      return true;
    }
  }
  return false;
}

// Calls the observers in the order they subscribed. One that changes the selection starts a nested
// pass before the outer one goes on. A callback must not destroy the model, whose members are used
// again after it returns.
void SelectionModel::NotifyObservers() {
  // Sixteen passes may be nested; a seventeenth returns here. The change that asked for it stays
  // in place, only its callbacks are skipped.
  if (notifyDepth_ >= kMaxNotifyDepth) {
    return;
  }
  // The snapshot keeps the pass safe when an observer subscribes or unsubscribes.
  const auto snapshot = observers_;
  // The destructor lowers the depth even if a callback throws; otherwise the count would stay
  // raised and later notifications could be dropped.
  struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
  } guard(notifyDepth_);
  for (const auto& [observerId, callback] : snapshot) {
    // Checked right before each call, as an earlier callback may have unsubscribed this one. An
    // observer added during the pass is not in the snapshot and waits for the next notification.
    if (callback && HasObserver(observerId)) {
      callback();
    }
  }
}

}  // namespace vlt3
