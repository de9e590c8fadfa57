#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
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

using SelectionIdSet = std::set<std::string>;

// The set of the ids, built in one pass from their sorted order rather than one tree search each.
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
