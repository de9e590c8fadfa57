/*
 * Keeps a set of field names in ascending order, split in two: one bit of known_ for each name in
 * kKnownNames, and a sorted vector, others_, for the rest. KnownIndex decides which half a text
 * belongs to, so lookups, inserts and erases go through it first. Reading merges the halves again:
 * an iterator holds one cursor into each and yields the smaller name. That works only while the
 * known list is ascending and others_ is sorted and holds no known name.
 */
#include "model/authored_field_set.h"

#include <algorithm>
#include <array>
#include <bit>

namespace vlt3 {
namespace {

constexpr auto& kKnownNames = AuthoredFieldSet::kKnownNames;
// Bit order stands for name order in NextKnown and the iterators, so a name added out of order
// would break the merge; here it stops the build.
static_assert(std::is_sorted(kKnownNames.begin(), kKnownNames.end()));

// The known names grouped by length: a lookup compares the text with a few names of its length
// (every record's set is built and written on each commit, so this is a hot path).
constexpr std::size_t kLongestKnownName = 15;
struct NamesByLength {
  // Entry n is where the names of length n begin in `index`, and entry n + 1 is where they end.
  // The two extra entries let length 15 read its end as well as length 0 its start.
  std::array<std::uint8_t, kLongestKnownName + 2> start{};
  std::array<std::uint8_t, kKnownNames.size()> index{};
};

constexpr NamesByLength kNamesByLength = [] {
  NamesByLength table;
  // A counting sort. Counts go one entry up, so the running sum below turns them into starts: two
  // names have four letters and four have five, giving start[5] = 2 and start[6] = 6, and
  // index[2..5] holds 1, 3, 13 and 19 (cueId, delay, notes, token).
  for (const std::string_view name : kKnownNames) ++table.start[name.size() + 1];
  for (std::size_t length = 1; length < table.start.size(); ++length) {
    table.start[length] = static_cast<std::uint8_t>(table.start[length] + table.start[length - 1]);
  }
  // The fill moves its own copy of the starts forward, since `start` must keep the group bounds
  // for lookups.
  std::array<std::uint8_t, kLongestKnownName + 1> next{};
  for (std::size_t length = 0; length <= kLongestKnownName; ++length)
    next[length] = table.start[length];
  for (std::size_t i = 0; i < kKnownNames.size(); ++i) {
    table.index[next[kKnownNames[i].size()]++] = static_cast<std::uint8_t>(i);
  }
  return table;
}();

// KnownIndex turns away longer texts unread, so the limit must grow together with the longest
// name.
static_assert(std::all_of(kKnownNames.begin(), kKnownNames.end(),
                          [](std::string_view name) { return name.size() <= kLongestKnownName; }));

}  // namespace

// The iterators hand out references to std::string, which the table of views cannot give, so the
// texts are made once on the first call and live until the program ends. The index must be below
// kKnownCount.
const std::string& AuthoredFieldSet::KnownName(std::size_t index) {
  static const std::array<std::string, kKnownCount> names = [] {
    std::array<std::string, kKnownCount> texts;
    for (std::size_t i = 0; i < kKnownCount; ++i) texts[i] = std::string(kKnownNames[i]);
    return texts;
  }();
  return names[index];
}

std::size_t AuthoredFieldSet::KnownIndex(std::string_view name) {
  static_assert(kKnownNames.size() == kKnownCount);
  // Must come before the table is read: a longer text would index past `start`. An empty text
  // passes, finds an empty group and counts as not known.
  if (name.size() > kLongestKnownName) return kKnownCount;
  for (std::size_t i = kNamesByLength.start[name.size()]; i < kNamesByLength.start[name.size() + 1];
       ++i) {
    const std::size_t index = kNamesByLength.index[i];
    // The lengths agree; a plain loop over at most fifteen bytes beats a call to memcmp.
    const std::string_view known = kKnownNames[index];
    std::size_t same = 0;
    while (same < name.size() && known[same] == name[same]) ++same;
    if (same == name.size()) return index;
  }
  return kKnownCount;
}

// The first set bit at or after `from`, or kKnownCount. With bits 1 and 3 set, NextKnown(2) shifts
// 1010 to 10, counts one zero and returns 3. The check on `from` also keeps the shift below the 32
// bits of the word.
std::size_t AuthoredFieldSet::NextKnown(std::size_t from) const {
  if (from >= kKnownCount) return kKnownCount;
  const std::uint32_t rest = known_ >> from;
  if (rest == 0) return kKnownCount;
  return from + static_cast<std::size_t>(std::countr_zero(rest));
}

// Whether the known cursor holds the smaller of the two next names. The names are never equal, as
// others_ holds no known one. At end() this is false and there is no other name to read, so end()
// must not be dereferenced or advanced.
bool AuthoredFieldSet::const_iterator::IsAtKnown() const {
  if (known_ == kKnownCount) return false;
  return other_ == set_->others_.size() ||
         kKnownNames[known_] < std::string_view(set_->others_[other_]);
}

AuthoredFieldSet::const_iterator::reference AuthoredFieldSet::const_iterator::operator*() const {
  return IsAtKnown() ? KnownName(known_) : set_->others_[other_];
}

AuthoredFieldSet::const_iterator& AuthoredFieldSet::const_iterator::operator++() {
  // Only the cursor whose name was just given moves; the other still waits for its turn.
  if (IsAtKnown()) {
    known_ = set_->NextKnown(known_ + 1);
  } else {
    ++other_;
  }
  return *this;
}

AuthoredFieldSet::const_iterator AuthoredFieldSet::begin() const {
  return const_iterator(this, NextKnown(0), 0);
}

AuthoredFieldSet::const_iterator AuthoredFieldSet::end() const {
  return const_iterator(this, kKnownCount, others_.size());
}

std::size_t AuthoredFieldSet::size() const {
  return static_cast<std::size_t>(std::popcount(known_)) + others_.size();
}

bool AuthoredFieldSet::contains(std::string_view name) const {
  const std::size_t known = KnownIndex(name);
  if (known != kKnownCount) return (known_ >> known & 1u) != 0;
  return std::binary_search(others_.begin(), others_.end(), name, std::less<>());
}

// Both cursors must stand where a walk from begin() would have them, because iterators compare
// both. With "abc" and "zeta" as other names, "delay" gives known 3 and other 1.
AuthoredFieldSet::const_iterator AuthoredFieldSet::PositionOf(std::size_t known,
                                                              std::string_view name) const {
  // The position of a present name: known names before it, other names before it.
  const auto otherAt = std::lower_bound(others_.begin(), others_.end(), name, std::less<>());
  const auto other = static_cast<std::size_t>(otherAt - others_.begin());
  if (known != kKnownCount) return const_iterator(this, known, other);
  std::size_t nextKnown = NextKnown(0);
  while (nextKnown != kKnownCount && kKnownNames[nextKnown] < name) {
    nextKnown = NextKnown(nextKnown + 1);
  }
  return const_iterator(this, nextKnown, other);
}

AuthoredFieldSet::const_iterator AuthoredFieldSet::find(std::string_view name) const {
  // PositionOf yields a place for an absent name too, so presence is settled first.
  if (!contains(name)) return end();
  return PositionOf(KnownIndex(name), name);
}

// The position is worked out after the change, when the cursors count the new name. Iterators
// store indices, so ones taken before an insert or erase may stand at a different name afterwards.
std::pair<AuthoredFieldSet::const_iterator, bool> AuthoredFieldSet::insert(std::string_view name) {
  const std::size_t known = KnownIndex(name);
  bool added = false;
  if (known != kKnownCount) {
    added = (known_ >> known & 1u) == 0;
    known_ |= 1u << known;
  } else {
    // Inserting at the lower bound keeps others_ sorted and free of repeats, which the binary
    // searches and the default equality depend on.
    const auto at = std::lower_bound(others_.begin(), others_.end(), name, std::less<>());
    added = at == others_.end() || *at != name;
    if (added) others_.emplace(at, name);
  }
  return {PositionOf(known, name), added};
}

std::size_t AuthoredFieldSet::erase(std::string_view name) {
  const std::size_t known = KnownIndex(name);
  if (known != kKnownCount) {
    const bool present = (known_ >> known & 1u) != 0;
    known_ &= ~(1u << known);
    return present ? 1 : 0;
  }
  const auto at = std::lower_bound(others_.begin(), others_.end(), name, std::less<>());
  if (at == others_.end() || *at != name) return 0;
  others_.erase(at);
  return 1;
}

}  // namespace vlt3
