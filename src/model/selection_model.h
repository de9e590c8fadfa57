#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vlt3 {

// Used as an index into the selection buckets.
enum class SelectionEntityKind : std::uint8_t {
  kTimecode = 0,
  kTrack = 1,
  kRegion = 2,
  kNativeMarkerRegion = 3,
  kSequence = 4,
  kCue = 5,
  kEvent = 6,
};

inline constexpr std::size_t kSelectionEntityKindCount = 7;

enum class SelectionFocusedSurface : std::uint8_t {
  kNone = 0,
  kNavigator = 1,
  kMainTable = 2,
  kCueTable = 3,
  kRibbon = 4,
  kArrangeView = 5,
};

// The distinct ids of one selection bucket in ascending byte order (the order of
// std::set<std::string>), held in one sorted array. Selections of tens of thousands of events are
// built, copied, compared and walked far more often than one id is added, and one heap node per
// id dominated those. Adding or removing one id moves the ids after it: build large sets in one
// go (from a range, or MakeSelectionIdSet).
class SelectionIdSet {
 public:
  using key_type = std::string;
  using value_type = std::string;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = const std::string&;
  using const_reference = const std::string&;
  using const_iterator = std::vector<std::string>::const_iterator;
  using iterator = const_iterator;
  using const_reverse_iterator = std::vector<std::string>::const_reverse_iterator;
  using reverse_iterator = const_reverse_iterator;

  SelectionIdSet() = default;
  SelectionIdSet(std::initializer_list<std::string> ids) : SelectionIdSet(ids.begin(), ids.end()) {}
  template <typename InputIt>
  SelectionIdSet(InputIt first, InputIt last) : ids_(first, last) {
    SortAndDeduplicate(ids_.begin());
  }

  const_iterator begin() const { return ids_.begin(); }
  const_iterator end() const { return ids_.end(); }
  const_iterator cbegin() const { return ids_.cbegin(); }
  const_iterator cend() const { return ids_.cend(); }
  const_reverse_iterator rbegin() const { return ids_.rbegin(); }
  const_reverse_iterator rend() const { return ids_.rend(); }
  bool empty() const { return ids_.empty(); }
  size_type size() const { return ids_.size(); }

  const_iterator find(std::string_view id) const;
  size_type count(std::string_view id) const { return contains(id) ? 1 : 0; }
  bool contains(std::string_view id) const { return find(id) != end(); }
  const_iterator lower_bound(std::string_view id) const;
  const_iterator upper_bound(std::string_view id) const;

  void clear() { ids_.clear(); }
  // The position of the id and whether it was added.
  std::pair<const_iterator, bool> insert(std::string id);
  // The hint spares the search when the id belongs right before it, e.g. at end() for ids that
  // come in ascending order.
  const_iterator insert(const_iterator hint, std::string id);
  template <typename InputIt>
  void insert(InputIt first, InputIt last) {
    const std::size_t kept = ids_.size();
    ids_.insert(ids_.end(), first, last);
    SortAndDeduplicate(ids_.begin() + static_cast<difference_type>(kept));
  }
  void insert(std::initializer_list<std::string> ids) { insert(ids.begin(), ids.end()); }
  template <typename... Args>
  std::pair<const_iterator, bool> emplace(Args&&... args) {
    return insert(std::string(std::forward<Args>(args)...));
  }
  template <typename... Args>
  const_iterator emplace_hint(const_iterator hint, Args&&... args) {
    return insert(hint, std::string(std::forward<Args>(args)...));
  }
  size_type erase(std::string_view id);
  const_iterator erase(const_iterator position) { return ids_.erase(position); }
  const_iterator erase(const_iterator first, const_iterator last) {
    return ids_.erase(first, last);
  }
  void swap(SelectionIdSet& other) noexcept { ids_.swap(other.ids_); }

  // Takes over ids that are already ascending and distinct, without sorting them again.
  static SelectionIdSet FromSortedUnique(std::vector<std::string> ids);

  template <typename Predicate>
  friend size_type erase_if(SelectionIdSet& set, Predicate predicate) {
    return std::erase_if(set.ids_, predicate);
  }
  friend bool operator==(const SelectionIdSet& a, const SelectionIdSet& b) = default;

 private:
  // Sorts the ids from `unsorted` on and merges them into the sorted ids before it.
  void SortAndDeduplicate(std::vector<std::string>::iterator unsorted);

  std::vector<std::string> ids_;
};

// The set of the ids, from one sort of views instead of one search per id.
SelectionIdSet MakeSelectionIdSet(const std::vector<std::string_view>& ids);

struct SelectionBucket {
  SelectionIdSet ids;
  std::string primaryId;
  std::string anchorId;
  bool eventDerived = false;

  void Clear();
  // Drops a primary or anchor that is no longer selected; returns whether one changed.
  bool Normalize();
};

struct EventSelectionEntry {
  std::string trackId;
  std::string eventId;
};

using SelectionObserver = std::function<void()>;

// Observers belong to one model object: copies, moves and assignments never carry them.
class SelectionModel {
 public:
  // Nested notifications deeper than this are dropped, so an observer that writes the selection
  // back cannot recurse without bound.
  static constexpr int kMaxNotifyDepth = 16;

  SelectionModel() = default;
  SelectionModel(const SelectionModel& other);
  SelectionModel(SelectionModel&& other) noexcept;
  SelectionModel& operator=(const SelectionModel& other);
  SelectionModel& operator=(SelectionModel&& other) noexcept;
  ~SelectionModel() = default;

  static std::size_t Index(SelectionEntityKind kind);

  const SelectionBucket& Bucket(SelectionEntityKind kind) const;
  // Writers through this reference normalise and notify themselves.
  SelectionBucket& BucketRef(SelectionEntityKind kind);

  const SelectionIdSet& SelectedIds(SelectionEntityKind kind) const;
  const std::string& PrimaryId(SelectionEntityKind kind) const;
  const std::string& AnchorId(SelectionEntityKind kind) const;
  std::string EffectivePrimaryId(SelectionEntityKind kind) const;
  bool Contains(SelectionEntityKind kind, std::string_view id) const;
  bool IsEventDerived(SelectionEntityKind kind) const;
  void SetEventDerived(SelectionEntityKind kind, bool eventDerived);
  SelectionFocusedSurface FocusedSurface() const;

  void SetSingle(SelectionEntityKind kind, const std::string& id);
  void SelectTimecode(const std::string& id);
  void SelectTrack(const std::string& id);
  void SelectRegion(const std::string& id);
  void SelectMarkerRegion(const std::string& id);

  void SetSelection(SelectionEntityKind kind, SelectionIdSet ids, std::string primary,
                    std::string anchor);
  void SelectTimecodes(SelectionIdSet ids, std::string primary, std::string anchor);
  void SelectTracks(SelectionIdSet ids, std::string primary, std::string anchor);
  void SelectRegions(SelectionIdSet ids, std::string primary, std::string anchor);
  void SelectMarkerRegions(SelectionIdSet ids, std::string primary, std::string anchor);

  void Clear(SelectionEntityKind kind);
  void Add(SelectionEntityKind kind, const std::string& id, bool makePrimary, bool makeAnchor);
  void Remove(SelectionEntityKind kind, const std::string& id);
  void SetPrimary(SelectionEntityKind kind, const std::string& id);
  void SetAnchor(SelectionEntityKind kind, const std::string& id);
  void Normalize(SelectionEntityKind kind);
  void SetFocusedSurface(SelectionFocusedSurface surface);

  // Returns 0 and registers nothing for an empty callback.
  std::uint64_t Subscribe(SelectionObserver observer);
  void Unsubscribe(std::uint64_t observerId);
  void NotifyObservers();
  std::size_t ObserverCount() const { return observers_.size(); }

 private:
  void TakeSelectionFrom(const SelectionModel& other);
  bool HasObserver(std::uint64_t observerId) const;

  std::array<SelectionBucket, kSelectionEntityKindCount> buckets_{};
  SelectionFocusedSurface focusedSurface_ = SelectionFocusedSurface::kNone;
  std::vector<std::pair<std::uint64_t, SelectionObserver>> observers_;
  std::uint64_t nextObserverId_ = 1;
  int notifyDepth_ = 0;
};

}  // namespace vlt3
