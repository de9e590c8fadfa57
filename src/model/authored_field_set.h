#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vlt3 {

// Names of the fields the user set explicitly: a set of texts in ascending order, as a
// std::set<std::string> would hold them. Every record carries one and the model is copied and
// stored as text on each commit, so the names the model itself uses are bits; any other name
// (a stored text may hold one) is kept as text beside them.
class AuthoredFieldSet {
 public:
  // Every name the model marks authored, ascending, so the bits in order are the names in order.
  static constexpr std::array<std::string_view, 21> kKnownNames = {
      "command",         "cueId",      "defaultToken", "delay",           "delayOut",
      "durationSeconds", "endSeconds", "fade",         "fadeOut",         "fadeOverwrite",
      "followTime",      "frameRate",  "name",         "notes",           "offsetSeconds",
      "positionSeconds", "sequenceId", "startSeconds", "staticCueNumber", "token",
      "trigger",
  };
  static constexpr std::size_t kKnownCount = kKnownNames.size();
  static_assert(kKnownCount <= 32);

  // One of the names the model uses, looked up when the program is compiled.
  class KnownField {
   public:
    consteval KnownField(const char* name) : index_(0) {  // NOLINT: implicit by design
      while (index_ < kKnownCount && kKnownNames[index_] != name) ++index_;
      if (index_ == kKnownCount) throw "not a name the model marks authored";
    }

   private:
    friend class AuthoredFieldSet;
    std::size_t index_;
  };

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string*;
    using reference = const std::string&;

    const_iterator() = default;
    reference operator*() const;
    pointer operator->() const { return &**this; }
    const_iterator& operator++();
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& other) const {
      return known_ == other.known_ && other_ == other.other_;
    }

   private:
    friend class AuthoredFieldSet;
    const_iterator(const AuthoredFieldSet* set, std::size_t known, std::size_t other)
        : set_(set), known_(known), other_(other) {}
    bool IsAtKnown() const;

    const AuthoredFieldSet* set_ = nullptr;
    std::size_t known_ = 0;  // next known name present, or the vocabulary size
    std::size_t other_ = 0;
  };
  using iterator = const_iterator;
  using value_type = std::string;
  using key_type = std::string;
  using size_type = std::size_t;
  using reference = const std::string&;
  using const_reference = const std::string&;

  AuthoredFieldSet() = default;
  AuthoredFieldSet(std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) insert(name);
  }
  template <typename InputIt>
  AuthoredFieldSet(InputIt first, InputIt last) {
    for (; first != last; ++first) insert(std::string_view(*first));
  }

  const_iterator begin() const;
  const_iterator end() const;
  std::size_t size() const;
  bool empty() const { return known_ == 0 && others_.empty(); }
  void clear() {
    known_ = 0;
    others_.clear();
  }

  bool contains(std::string_view name) const;
  // The same for a name the model uses, without looking it up.
  bool Has(KnownField field) const { return (known_ >> field.index_ & 1u) != 0; }
  std::size_t count(std::string_view name) const { return contains(name) ? 1 : 0; }
  const_iterator find(std::string_view name) const;
  std::pair<const_iterator, bool> insert(std::string_view name);
  std::pair<const_iterator, bool> emplace(std::string_view name) { return insert(name); }
  const_iterator emplace_hint(const_iterator /*hint*/, std::string_view name) {
    return insert(name).first;
  }
  std::size_t erase(std::string_view name);
  // Calls `visit` with every name in ascending order, as views; cheaper than the iterators.
  template <typename Visit>
  void ForEachName(Visit visit) const {
    std::size_t other = 0;
    for (std::uint32_t bits = known_; bits != 0; bits &= bits - 1) {
      const std::string_view name = kKnownNames[static_cast<std::size_t>(std::countr_zero(bits))];
      for (; other < others_.size() && std::string_view(others_[other]) < name; ++other) {
        visit(std::string_view(others_[other]));
      }
      visit(name);
    }
    for (; other < others_.size(); ++other) visit(std::string_view(others_[other]));
  }
  // The names the model uses as bits, one for each of `kKnownNames` in its order; with
  // `HoldsOnlyKnownNames`, enough to tell two sets apart.
  std::uint32_t KnownBits() const { return known_; }
  bool HoldsOnlyKnownNames() const { return others_.empty(); }
  // Adds a name the model uses, without looking it up.
  void Add(KnownField field) { known_ |= 1u << field.index_; }
  // Adds every name of `other`.
  void InsertAll(const AuthoredFieldSet& other) {
    known_ |= other.known_;
    for (const std::string& name : other.others_) insert(name);
  }

  bool operator==(const AuthoredFieldSet& other) const = default;

 private:
  static const std::string& KnownName(std::size_t index);
  // The vocabulary index of a name, or kKnownCount for any other name.
  static std::size_t KnownIndex(std::string_view name);
  std::size_t NextKnown(std::size_t from) const;
  const_iterator PositionOf(std::size_t known, std::string_view name) const;

  std::uint32_t known_ = 0;
  std::vector<std::string> others_;  // ascending, none of them known
};

}  // namespace vlt3
