/*
 * Reads and writes the tab-separated tree sections of the wire, with the kind tables, number texts
 * and id rules that both directions share. Parsing first measures the rows, then builds nodes from
 * each row's leading spaces, and at the end checks sibling order, repeated ids and, for change and
 * answer sections, presence and pause rules. Writing sorts siblings by the same comparison the
 * parser demands. A refused section returns false after its reason went to Refuse, and the node
 * list may then be half built, so callers must not use it.
 */
#include "sync/sync_tree.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "sync/pause_presence.h"
#include "sync/wire_text.h"

namespace vlt3::reaper {
namespace {

namespace pause = compat::pause;

bool IsAlphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAlphanumericRun(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsAlphanumeric);
}

bool IsDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// An unknown kind falls back to entry 0, the timecode's, which keeps the table lookups below
// inside their arrays.
std::size_t KindIndex(SyncNodeKind kind) {
  return IsKnownNodeKind(kind) ? static_cast<std::size_t>(kind) : 0;
}

// The decimals a field may carry: seconds take \"1.25\" but not \"1.255\", a cue number takes
// \"1.125\". Triggers fall to the default and are whole numbers.
int DecimalsOf(FieldType type) {
  switch (type) {
    case FieldType::kSeconds:
    case FieldType::kTiming:
      return 2;
    case FieldType::kCueNumber:
      return 3;
    default:
      return 0;
  }
}

bool FieldAccepts(FieldType type, const std::string& text) {
  switch (type) {
    case FieldType::kText:
    case FieldType::kToken:
      return true;
    case FieldType::kSeconds:
    case FieldType::kTiming:
    case FieldType::kCueNumber:
    case FieldType::kTrigger:
      return IsCanonicalNumber(text, DecimalsOf(type));
    case FieldType::kReference:
      return IsProductId(text);
    case FieldType::kIndex:
      // A positive whole number of at most nine digits, which fits a 32-bit integer: \"999999999\"
      // passes, while \"0\", \"-1\" and \"1000000000\" do not.
      return IsCanonicalNumber(text, 0) && text != "0" && text.size() <= 9 && text[0] != '-';
    default:
      return false;
  }
}

// In a change or answer section: one bar, not first; the sides must differ except ~e|~e in a
// creation row.
bool ParseSlot(std::string_view cell, FieldType type, TreeMode mode, bool creationRow,
               SyncSlot& slot) {
  slot = SyncSlot{};
  // An empty cell means \"not stated\" in a change or answer section. A full section must state
  // every field, with presence as the one cell that may stay empty.
  if (cell.empty()) return mode != TreeMode::kFull || type == FieldType::kPresence;
  if (mode == TreeMode::kFull) {
    if (cell.find('|') != std::string_view::npos) return false;
    slot.kind = SyncSlotKind::kPlain;
    return ParseAtom(cell, type, SlotPosition::kWhole, slot.atom);
  }
  const std::size_t bar = cell.find('|');
  if (bar == std::string_view::npos || bar == 0 ||
      cell.find('|', bar + 1) != std::string_view::npos) {
    return false;
  }
  slot.kind = SyncSlotKind::kChange;
  if (!ParseAtom(cell.substr(0, bar), type, SlotPosition::kLeft, slot.atom)) return false;
  const std::string_view right = cell.substr(bar + 1);
  // A bar with nothing after it is legal: \"5|\" keeps the left atom and leaves second unset,
  // which differs from \"5|~e\", where the right side is stated as empty.
  if (right.empty()) return true;
  SyncAtom second;
  if (!ParseAtom(right, type, SlotPosition::kRight, second)) return false;
  // \"5|5\" is refused because it changes nothing. \"~e|~e\" passes in a creation row, for the
  // field types that take an empty right side.
  if (second == slot.atom && !(creationRow && slot.atom.kind == SyncAtomKind::kEmpty)) {
    return false;
  }
  slot.second = std::move(second);
  return true;
}

// Matches the cell \"~n|object\": the node did not exist before and does afterwards.
bool IsCreationPresence(const SyncSlot& slot) {
  return slot.IsChange() && slot.atom.kind == SyncAtomKind::kNull && slot.second &&
         slot.second->kind == SyncAtomKind::kObject;
}

std::string_view RowName(std::string_view line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  const std::size_t tab = line.find('\t', start);
  return line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
}

// The parent of a row at depth d is path[d - 1]. A row at depth 2 straight after one at depth 0
// finds a path of length 1 and gets null, which the parser refuses.
SyncTreeNode* FindPathNode(const std::vector<SyncTreeNode*>& path, std::size_t depth) {
  if (path.size() < depth) return nullptr;
  return path[depth - 1];
}

bool HoldsOrLeads(const SyncTreeNode& node) {
  return !node.children.empty() || std::any_of(node.slots.begin(), node.slots.end(),
                                               [](const SyncSlot& s) { return s.IsStated(); });
}

// In a sparse section the deepest open node is a leaf once a row at its depth or above follows
// it, or the section ends. Holding nothing, it is refused there and then: a section of empty
// rows would otherwise pile up nodes by the million before the shape check says no.
bool RefuseEmptyLeaf(const std::vector<SyncTreeNode*>& path, std::size_t nextDepth, TreeMode mode) {
  // A path no longer than nextDepth means that the coming row goes below the deepest node, which
  // thereby leads to something. The same test covers the empty path before the first row, so
  // back() is not called on it.
  if (mode == TreeMode::kFull || path.size() <= nextDepth || HoldsOrLeads(*path.back())) {
    return false;
  }
  Refuse(NodeName(*path.back()) + " holds nothing and leads to nothing");
  return true;
}

// Timecodes and sequences fall to the default: they are roots and go under nothing. Depth alone
// would not catch a cue below a timecode, since tracks and cues both sit at depth 1.
bool IsParentKind(SyncNodeKind parent, SyncNodeKind child) {
  switch (child) {
    case SyncNodeKind::kTrack:
      return parent == SyncNodeKind::kTimecode;
    case SyncNodeKind::kEvent:
      return parent == SyncNodeKind::kTrack;
    case SyncNodeKind::kCue:
      return parent == SyncNodeKind::kSequence;
    default:
      return false;
  }
}

// Compares neighbours strictly, so two siblings with the same name are refused as well as two in
// the wrong order.
bool ValidateCanonicalOrder(const std::vector<SyncTreeNode>& nodes) {
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    if (!NodeNameLess(nodes[i - 1], nodes[i])) {
      Refuse(NodeName(nodes[i]) + " is out of canonical order");
      return false;
    }
  }
  for (const SyncTreeNode& node : nodes) {
    if (!ValidateCanonicalOrder(node.children)) return false;
  }
  return true;
}

// Walks the escaped form of a text byte by byte without building it.
class EscapedBytes {
 public:
  explicit EscapedBytes(std::string_view text) : text_(text) {}

  // The next byte, or -1 at the end.
  int Next() {
    if (pending_ != nullptr) {
      const int byte = static_cast<unsigned char>(pending_[pendingAt_++]);
      if (pending_[pendingAt_] == '\0') pending_ = nullptr;
      return byte;
    }
    if (at_ >= text_.size()) return -1;
    const char c = text_[at_++];
    const char* escape = nullptr;
    switch (c) {
      case '\t':
        escape = "%09";
        break;
      case '\n':
        escape = "%0A";
        break;
      case '\r':
        escape = "%0D";
        break;
      case '%':
        escape = "%25";
        break;
      case '@':
        escape = "%40";
        break;
      case '|':
        escape = "%7C";
        break;
      case '~':
        escape = "%7E";
        break;
      default:
        return static_cast<unsigned char>(c);
    }
    pending_ = escape + 1;
    pendingAt_ = 0;
    return '%';
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  const char* pending_ = nullptr;
  std::size_t pendingAt_ = 0;
};

// Runs on the finished tree, because whether a node leads to something is known only once its
// children are in place.
bool ValidateSparseShape(const SyncTreeNode& node, pause::Role role) {
  if (!HoldsOrLeads(node)) {
    Refuse(NodeName(node) + " holds nothing and leads to nothing");
    return false;
  }
  bool paused = false;
  std::string error;
  if (!pause::ValidatePresence(node, role, paused, error)) {
    Refuse(NodeName(node) + " " + error);
    return false;
  }
  if (!node.slots.empty()) {
    const SyncSlot& presence = node.slots.front();
    const auto nullOrObject = [](const SyncAtom& atom) {
      return atom.kind == SyncAtomKind::kNull || atom.kind == SyncAtomKind::kObject;
    };
    // Unless the pause check recognised the node as paused, each stated side of its presence must
    // be null or object. The right side may be missing.
    if (!paused && presence.IsChange() &&
        (!nullOrObject(presence.atom) || (presence.second && !nullOrObject(*presence.second)))) {
      Refuse(NodeName(node) + " states a presence this role does not take");
      return false;
    }
  }
  for (const SyncTreeNode& child : node.children) {
    if (!ValidateSparseShape(child, role)) return false;
  }
  return true;
}

// Only values are escaped. The markers go out raw, so a name whose text is \"~e\" is written
// \"%7Ee\" and cannot be read back as the empty marker.
void AppendAtom(std::string& out, const SyncAtom& atom) {
  switch (atom.kind) {
    case SyncAtomKind::kValue:
      AppendEscaped(out, atom.text);
      break;
    case SyncAtomKind::kEmpty:
      out.append("~e");
      break;
    case SyncAtomKind::kNull:
      out.append("~n");
      break;
    case SyncAtomKind::kObject:
      out.append("object");
      break;
    case SyncAtomKind::kPaused:
      out.append(pause::EncodePresenceAtom(atom));
      break;
  }
}

// Sorts pointers, so the caller's nodes are neither moved nor copied; the pointers hold as long as
// that list is unchanged. A list already in order costs one linear pass.
std::vector<const SyncTreeNode*> SortedNodes(const std::vector<SyncTreeNode>& nodes) {
  std::vector<const SyncTreeNode*> sorted;
  sorted.reserve(nodes.size());
  for (const SyncTreeNode& node : nodes) sorted.push_back(&node);
  const auto less = [](const SyncTreeNode* a, const SyncTreeNode* b) {
    return NodeNameLess(*a, *b);
  };
  if (!std::is_sorted(sorted.begin(), sorted.end(), less)) {
    std::sort(sorted.begin(), sorted.end(), less);
  }
  return sorted;
}

}  // namespace

// The unsigned cast turns a negative value into a large one, so one comparison covers both ends.
// It relies on the kinds counting up from 0 with the cue as the last.
bool IsKnownNodeKind(SyncNodeKind kind) {
  return static_cast<std::uint32_t>(kind) <= static_cast<std::uint32_t>(SyncNodeKind::kCue);
}

// Indexed by the kind's number, like the tables of depths, names and types below. A new kind needs
// an entry at the same position in each of them.
std::string_view RowCode(SyncNodeKind kind) {
  static constexpr std::string_view kCodes[] = {"TC", "TR", "EV", "SQ", "CU"};
  return IsKnownNodeKind(kind) ? kCodes[static_cast<std::size_t>(kind)] : "??";
}

int KindDepth(SyncNodeKind kind) {
  static constexpr int kDepths[] = {0, 1, 2, 0, 1};
  return kDepths[KindIndex(kind)];
}

// Presence has no name, so name i belongs to slot i + 1 and each list is one shorter than its list
// of types.
const std::vector<std::string>& FieldNames(SyncNodeKind kind) {
  static const std::vector<std::string> kNames[] = {
      {"name", "offset", "index"},
      {"name", "sequenceId", "index"},
      {"position", "token", "cueId", "fadeOverwrite"},
      {"name"},
      {"cueNumber", "name", "fade", "fadeOut", "delay", "delayOut", "trigger", "followTime",
       "command", "notes"},
  };
  return kNames[KindIndex(kind)];
}

// The order is the order of cells on the wire, with presence first. The parser demands exactly
// this many cells, so adding or moving an entry changes which sections can be read.
const std::vector<FieldType>& FieldTypes(SyncNodeKind kind) {
  using T = FieldType;
  static const std::vector<FieldType> kTypes[] = {
      {T::kPresence, T::kText, T::kSeconds, T::kIndex},
      {T::kPresence, T::kText, T::kReference, T::kIndex},
      {T::kPresence, T::kSeconds, T::kToken, T::kReference, T::kSeconds},
      {T::kPresence, T::kText},
      {T::kPresence, T::kCueNumber, T::kText, T::kTiming, T::kTiming, T::kTiming, T::kTiming,
       T::kTrigger, T::kSeconds, T::kText, T::kText},
  };
  return kTypes[KindIndex(kind)];
}

std::size_t SlotCount(SyncNodeKind kind) { return FieldTypes(kind).size(); }

// Slot 0 is presence, so 0 is free to mean \"no such field\" and callers must test for it before
// indexing. For a timecode \"index\" is the third name and gives slot 3.
std::size_t FieldSlot(SyncNodeKind kind, std::string_view fieldName) {
  const std::vector<std::string>& names = FieldNames(kind);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == fieldName) return i + 1;
  }
  return 0;
}

std::string NodeName(const SyncTreeNode& node) {
  std::string name(RowCode(node.kind));
  AppendEscaped(name, node.identity);
  return name;
}

bool NodeNameLess(const SyncTreeNode& a, const SyncTreeNode& b) {
  // Row codes all have two bytes, so they decide first.
  const std::string_view codeA = RowCode(a.kind);
  const std::string_view codeB = RowCode(b.kind);
  // By their letters the codes sort CU, EV, SQ, TC, TR, so in a section's top level all sequences
  // come before all timecodes.
  if (codeA != codeB) return codeA < codeB;
  return EscapedLess(a.identity, b.identity);
}

bool EscapedLess(std::string_view a, std::string_view b) {
  // Equal bytes escape alike, so the first differing byte decides: an escape starts with "%",
  // and the escapes' codes sort as the bytes they stand for.
  const auto [left, right] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  // When one text is a prefix of the other, the shorter comes first; equal texts are not less.
  if (left == a.end()) return right != b.end();
  if (right == b.end()) return false;
  const auto x = static_cast<unsigned char>(*left);
  const auto y = static_cast<unsigned char>(*right);
  // Compares what would be written: \"|\" goes out as \"%7C\", so it sorts before \"a\" although
  // its own byte is larger. If both bytes are escaped, the leads tie and the raw bytes decide.
  const unsigned char leadX = IsEscapedByte(static_cast<char>(x)) ? '%' : x;
  const unsigned char leadY = IsEscapedByte(static_cast<char>(y)) ? '%' : y;
  if (leadX != leadY) return leadX < leadY;
  return x < y;
}

namespace {

// Writes FixedNumberText's digits into `buffer`; returns their length, or 0 on failure.
std::size_t WriteFixedNumber(double value, int decimals, char (&buffer)[512]) {
  static constexpr double kHalfUnits[] = {0.5,   0.05,  0.005, 5e-4,  5e-5,  5e-6,
                                          5e-7,  5e-8,  5e-9,  5e-10, 5e-11, 5e-12,
                                          5e-13, 5e-14, 5e-15, 5e-16, 5e-17, 5e-18};
  // A value that would round to zero becomes plain zero here, which also removes its sign. The
  // table has 18 entries, so decimals must lie between 0 and 17.
  if (std::fabs(value) < kHalfUnits[decimals]) value = 0.0;
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (written.ec != std::errc()) return 0;
  std::size_t size = static_cast<std::size_t>(written.ptr - buffer);
  // Zeros are cut only behind a point: \"1.50\" becomes \"1.5\" and \"2.00\" becomes \"2\", while
  // \"100\" stays whole.
  if (std::string_view(buffer, size).find('.') != std::string_view::npos) {
    while (size > 0 && buffer[size - 1] == '0') --size;
    if (size > 0 && buffer[size - 1] == '.') --size;
  }
  // Still reachable after the half-unit test: -0.5 with no decimals is not below 0.5, and rounding
  // to even writes it as \"-0\", which the reader refuses.
  if (std::string_view(buffer, size) == "-0") {
    buffer[0] = '0';
    size = 1;
  }
  return size;
}

std::string FixedNumberText(double value, int decimals) {
  char buffer[512];
  return std::string(buffer, WriteFixedNumber(value, decimals, buffer));
}

// Below this many units of the last decimal, fixed notation is canonical as written.
constexpr double kSurelyCanonicalUnits = 4.0e15;

std::string GeneralCanonicalNumber(double value, int decimals) {
  std::string text = FixedNumberText(value, decimals);
  if (!std::isfinite(value) || IsCanonicalNumber(text, decimals)) return text;
  // Past 2^53 - 1 units of the last decimal a finite value is written as the farthest number
  // that still reads, so one far time cannot keep a whole body from being sent.
  double farthest = std::copysign(
      static_cast<double>(kSyncMaxCanonicalUnsigned) / std::pow(10.0, decimals), value);
  // The division by a power of ten may round to just past the limit, so each further try moves one
  // representable double towards zero until the text reads. The count of 64 bounds the search.
  for (int step = 0; step < 64 && !IsCanonicalNumber(text, decimals); ++step) {
    text = FixedNumberText(farthest, decimals);
    farthest = std::nextafter(farthest, 0.0);
  }
  return text;
}

// Writes `units` of 10^-decimals with no trailing zero in the fraction.
template <typename Scale>
char* WriteUnits(char* at, std::uint64_t units, Scale scale, int decimals) {
  // With scale 100, 1250 units give the whole part 12 and the fraction 50. The zero is cut, one
  // place is left, and the text is \"12.5\".
  at = std::to_chars(at, at + 24, units / scale).ptr;
  std::uint64_t fraction = units % scale;
  if (fraction == 0) return at;
  int places = decimals;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --places;
  }
  *at++ = '.';
  // Filled from the back so that leading zeros appear by themselves: 1205 units leave the fraction
  // 5 with two places, giving \"12.05\".
  for (int i = places - 1; i >= 0; --i, fraction /= 10) {
    at[i] = static_cast<char>('0' + fraction % 10);
  }
  return at + places;
}

}  // namespace

std::string CanonicalNumber(double value, int decimals) {
  std::string text;
  AppendCanonicalNumber(text, value, decimals);
  return text;
}

void AppendCanonicalNumber(std::string& out, double value, int decimals) {
  // Keeps the index inside kScales here and inside the half-unit table of WriteFixedNumber.
  decimals = std::clamp(decimals, 0, 17);
  static constexpr double kScales[] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                       1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};
  const double scaled = value * kScales[decimals];
  const double units = std::floor(scaled);
  // Below 2^40 units the product is off by less than 2^-13 units, so a product that lies farther
  // than that from a half unit rounds as the exact decimal value does, and the units are written
  // as integers. Ties and far values take the general road.
  if (std::fabs(scaled) < 0x1p40 && std::fabs(scaled - units - 0.5) > 1e-3) {
    // 1.256 at two decimals is 125.6 units, whose floor 125 lies 0.6 below, so it becomes 126 and
    // \"1.26\". A value of -0.4 units has the floor -1, also 0.6 below, and becomes 0, so no
    // \"-0\" arises.
    auto rounded = static_cast<std::int64_t>(scaled - units < 0.5 ? units : units + 1);
    char text[48];
    char* at = text;
    if (rounded < 0) {
      *at++ = '-';
      rounded = -rounded;
    }
    const auto magnitude = static_cast<std::uint64_t>(rounded);
    // Cue numbers and times: divisions by a constant.
    switch (decimals) {
      case 2:
        at = WriteUnits(at, magnitude, std::integral_constant<std::uint64_t, 100>{}, 2);
        break;
      case 3:
        at = WriteUnits(at, magnitude, std::integral_constant<std::uint64_t, 1000>{}, 3);
        break;
      default:
        at = WriteUnits(at, magnitude, static_cast<std::uint64_t>(kScales[decimals]), decimals);
        break;
    }
    out.append(text, at);
    return;
  }
  // Here come near-ties and products from 2^40 units up. to_chars rounds the exact value of the
  // double, and below this bound the result cannot pass the limit that IsCanonicalNumber sets.
  if (std::fabs(scaled) < kSurelyCanonicalUnits) {
    char buffer[512];
    out.append(buffer, WriteFixedNumber(value, decimals, buffer));
    return;
  }
  out.append(GeneralCanonicalNumber(value, decimals));
}

// Admits one spelling for each value, so texts can be compared instead of numbers: \"1.5\" and
// \"-0.5\" pass, while \"1.50\", \"01\", \"+1\", \".5\", \"1.\" and \"-0\" do not.
bool IsCanonicalNumber(std::string_view text, int decimals) {
  if (text.empty() || text.front() == '+' || text == "-0") return false;
  std::string_view body = text;
  if (body.front() == '-') {
    body.remove_prefix(1);
    if (body.empty()) return false;
  }
  const std::size_t point = body.find('.');
  const std::string_view integer = body.substr(0, point);
  if (!IsDigits(integer) || (integer.size() > 1 && integer.front() == '0')) return false;
  std::string_view fraction;
  if (point != std::string_view::npos) {
    fraction = body.substr(point + 1);
    if (decimals < 1 || fraction.empty() || fraction.size() > static_cast<std::size_t>(decimals) ||
        !IsDigits(fraction) || fraction.back() == '0') {
      return false;
    }
  }
  std::uint64_t whole = 0;
  if (!ParseCanonicalUnsigned(integer, kSyncMaxCanonicalUnsigned, whole)) return false;
  std::uint64_t scaledFraction = 0;
  for (int i = 0; i < decimals; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    // Pads the fraction to the full number of decimals: the \"5\" of \"12.5\" counts as 50 when
    // two are allowed.
    scaledFraction = scaledFraction * 10 + (k < fraction.size() ? fraction[k] - '0' : 0);
  }
  std::uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // Asks whether whole * scale + scaledFraction stays within the limit, rearranged so that the
  // product cannot overflow. \"12.5\" at two decimals stands for 1250 units.
  return whole <= (kSyncMaxCanonicalUnsigned - scaledFraction) / scale;
}

// Leaves value untouched when the text is refused. from_chars ignores the locale, so the point is
// the decimal sign everywhere.
bool ReadCanonicalNumber(std::string_view text, int decimals, double& value) {
  if (!IsCanonicalNumber(text, decimals)) return false;
  double parsed = 0.0;
  const auto read =
      std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::fixed);
  if (read.ec != std::errc() || read.ptr != text.data() + text.size()) return false;
  value = parsed;
  return true;
}

// Takes any non-empty valid UTF-8 except near misses of one shape: 22 alphanumerics, optionally
// followed by \"-\" and a number. A run of 21 or 23 alphanumerics is refused, and after the 22 and
// a dash the rest must be a canonical number from 1 to kSyncMaxBodyBytes, so \"-1\" passes and
// \"-0\" does not.
bool IsProductId(std::string_view text) {
  if (text.empty() || !IsWellFormedUtf8(text)) return false;
  if ((text.size() == 21 || text.size() == 23) && IsAlphanumericRun(text)) return false;
  if (text.size() >= 24 && IsAlphanumericRun(text.substr(0, 22)) && text[22] == '-') {
    std::uint64_t suffix = 0;
    if (!ParseCanonicalUnsigned(text.substr(23), kSyncMaxCanonicalUnsigned, suffix) || suffix < 1 ||
        suffix > kSyncMaxBodyBytes) {
      return false;
    }
  }
  return true;
}

// Tells where \"~e\" may stand. A timing may be empty but cannot be changed to empty. The types in
// the default case may be empty only as the left side of a change, so a full section has to give
// them a value.
bool AcceptsEmptyAtom(FieldType type, SlotPosition position) {
  switch (type) {
    case FieldType::kPresence:
      return false;
    case FieldType::kText:
    case FieldType::kReference:
    case FieldType::kIndex:
      return true;
    case FieldType::kTiming:
      return position != SlotPosition::kRight;
    default:
      return position == SlotPosition::kLeft;
  }
}

// Markers are compared with the raw cell before it is unescaped, so \"%7Ee\" in a name is the text
// \"~e\". Outside the presence cell the word \"object\" is an ordinary value.
bool ParseAtom(std::string_view text, FieldType type, SlotPosition position, SyncAtom& atom) {
  const bool presence = type == FieldType::kPresence;
  if (text == "object" && presence) {
    atom = SyncAtom::Of(SyncAtomKind::kObject);
    return true;
  }
  if (text == "~e") {
    if (!AcceptsEmptyAtom(type, position)) return false;
    atom = SyncAtom::Of(SyncAtomKind::kEmpty);
    return true;
  }
  if (text == "~n") {
    if (!presence) return false;
    atom = SyncAtom::Of(SyncAtomKind::kNull);
    return true;
  }
  if (presence) return pause::DecodePresenceAtom(text, atom);
  std::string value;
  // An empty text has its own marker, so a value that decodes to nothing is refused and each
  // content keeps a single spelling.
  if (!DecodeEscaped(text, value) || value.empty() || !FieldAccepts(type, value)) return false;
  atom = SyncAtom::Value(std::move(value));
  return true;
}

namespace {

// How many rows each row leads to and how many rows sit at the top, so that no list of nodes grows
// past its final size: by doubling alone, the lists of a large section would hold up to three
// times their nodes while they move.
struct SectionShape {
  std::size_t roots = 0;
  std::vector<std::uint32_t> children;  // per row, in row order
};

// Runs before the rows are checked, so it has to cope with broken ones and its counts serve as
// sizes to reserve. Rows at depths 0, 1, 2, 2, 1 give one root and the child counts 2, 2, 0, 0, 0.
SectionShape MeasureSection(std::string_view text) {
  SectionShape shape;
  shape.children.reserve(CountByte(text, '\n'));
  std::size_t lastAtDepth[3] = {0, 0, 0};
  bool seenAtDepth[3] = {false, false, false};
  for (std::size_t lineStart = 0; lineStart < text.size();) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    // A row without any non-space character yields npos, which the minimum turns into depth 2, so
    // the arrays of three are not overrun.
    const std::size_t depth = std::min<std::size_t>(line.find_first_not_of(' '), 2);
    const std::size_t row = shape.children.size();
    shape.children.push_back(0);
    if (depth == 0) {
      ++shape.roots;
    } else if (seenAtDepth[depth - 1]) {
      ++shape.children[lastAtDepth[depth - 1]];
    }
    lastAtDepth[depth] = row;
    seenAtDepth[depth] = true;
    // A new row closes the deeper branches, so a later row at depth 2 is not counted for a parent
    // of an earlier branch.
    for (std::size_t deeper = depth + 1; deeper < 3; ++deeper) seenAtDepth[deeper] = false;
  }
  return shape;
}

// A repeated identity, found by sorting views of them all: a hash set would cost several times
// the section's own bytes for a section of short rows.
bool HasRepeatedIdentity(const std::vector<SyncTreeNode>& nodes, std::size_t count) {
  std::vector<std::string_view> identities;
  identities.reserve(count);
  const auto collect = [&](const auto& self, const std::vector<SyncTreeNode>& level) -> void {
    for (const SyncTreeNode& node : level) {
      identities.push_back(node.identity);
      self(self, node.children);
    }
  };
  collect(collect, nodes);
  std::sort(identities.begin(), identities.end());
  return std::adjacent_find(identities.begin(), identities.end()) != identities.end();
}

bool ParseSection(std::string_view text, TreeMode mode, std::vector<SyncTreeNode>& nodes,
                  IdentityFacts* facts);

// Grows by doubling up to the expected size, so a section refused early has made little room.
SyncTreeNode& Append(std::vector<SyncTreeNode>& level, SyncTreeNode node, std::size_t expected) {
  if (level.size() == level.capacity()) {
    // With 10 nodes expected the capacity goes 4, 8, 10. If more arrive than were expected, it
    // grows by one at a time.
    const std::size_t doubled = std::max<std::size_t>(2 * level.capacity(), 4);
    level.reserve(std::max(level.size() + 1, std::min(expected, doubled)));
  }
  level.push_back(std::move(node));
  return level.back();
}

}  // namespace

bool ParseTree(std::string_view text, TreeMode mode, std::vector<SyncTreeNode>& nodes) {
  return ParseSection(text, mode, nodes, nullptr);
}

bool ParseTree(std::string_view text, TreeMode mode, std::vector<SyncTreeNode>& nodes,
               IdentityFacts& facts) {
  // Cleared before parsing, so a section refused early leaves no facts of a former one behind.
  facts.clear();
  return ParseSection(text, mode, nodes, &facts);
}

namespace {

bool ParseSection(std::string_view text, TreeMode mode, std::vector<SyncTreeNode>& nodes,
                  IdentityFacts* facts) {
  nodes.clear();
  if (text.empty()) return true;
  // The closing newline also guarantees that the search for a line end in the loop below succeeds.
  if (text.back() != '\n') {
    Refuse("the section does not end in a newline");
    return false;
  }
  if (!IsWellFormedUtf8(text)) {
    Refuse("the section is not valid UTF-8");
    return false;
  }
  const SectionShape shape = MeasureSection(text);
  std::vector<SyncTreeNode*> path;
  std::size_t expected[3] = {0, 0, 0};  // the rows each node on the path leads to
  std::size_t lineStart = 0;
  std::size_t row = 0;
  std::string identity;
  while (lineStart < text.size()) {
    const std::size_t lineEnd = text.find('\n', lineStart);
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    if (line.empty()) {
      Refuse("the section holds an empty row");
      return false;
    }
    const std::string rowName(RowName(line));
    // A row made of spaces alone gets its own length as depth, so it is refused below instead of
    // being cut at npos.
    const std::size_t depth = std::min(line.find_first_not_of(' '), line.size());
    if (depth > 2 || line.size() < depth + 2) {
      Refuse(rowName + " sits at depth " + std::to_string(depth));
      return false;
    }
    const std::string_view code = line.substr(depth, 2);
    SyncNodeKind kind = SyncNodeKind::kTimecode;
    bool known = false;
    for (int k = 0; k <= static_cast<int>(SyncNodeKind::kCue); ++k) {
      if (code == RowCode(static_cast<SyncNodeKind>(k))) {
        kind = static_cast<SyncNodeKind>(k);
        known = true;
      }
    }
    if (!known) {
      Refuse(rowName + " is not a kind this build knows");
      return false;
    }
    if (static_cast<std::size_t>(KindDepth(kind)) != depth) {
      Refuse(rowName + " cannot sit at depth " + std::to_string(depth));
      return false;
    }
    // Cells are counted before the row is cut, so a row of millions of TABs costs no part for
    // each.
    const std::string_view cells = line.substr(depth + 2);
    const std::size_t cellCount = CountByte(cells, '\t');
    const std::vector<FieldType>& types = FieldTypes(kind);
    // Each slot is preceded by one TAB, so TABs and slots must match. Split then gives one part
    // more, the id at 0, and slot k is parts[k + 1].
    if (cellCount != types.size()) {
      Refuse(rowName + " carries " + std::to_string(cellCount) + " fields, not " +
             std::to_string(types.size()));
      return false;
    }
    const std::vector<std::string_view> parts = Split(cells, '\t');
    // An \"@\" that belongs to an id travels as \"%40\", so a raw one can only mark a handle.
    if (parts[0].find('@') != std::string_view::npos) {
      Refuse(rowName + " carries a handle the wire does not take");
      return false;
    }
    if (!DecodeEscaped(parts[0], identity) || !IsProductId(identity)) {
      Refuse(rowName + " has an id this build will not read");
      return false;
    }
    SyncTreeNode node;
    node.kind = kind;
    node.identity = identity;
    node.slots.resize(types.size());
    // MeasureSection made one entry per line, so row has to advance once per line to stay in step
    // with it.
    const std::size_t leads = shape.children[row++];
    if (!ParseSlot(parts[1], FieldType::kPresence, mode, false, node.slots[0])) {
      Refuse(rowName + " presence=" + std::string(parts[1]));
      return false;
    }
    // Presence is parsed before the other cells because a creation row lets them say \"~e|~e\".
    const bool creationRow = IsCreationPresence(node.slots[0]);
    for (std::size_t k = 1; k < types.size(); ++k) {
      if (!ParseSlot(parts[k + 1], types[k], mode, creationRow, node.slots[k])) {
        Refuse(rowName + " field " + std::to_string(k) + "=" + std::string(parts[k + 1]));
        return false;
      }
    }
    // ParseSlot accepts an \"object\" here, so a full section's demand for an empty presence cell
    // is enforced separately.
    if (mode == TreeMode::kFull && node.slots[0].IsStated()) {
      Refuse(rowName + " carries a presence a full section does not take");
      return false;
    }
    if (depth == 0) {
      if (RefuseEmptyLeaf(path, depth, mode)) return false;
      path.assign(1, &Append(nodes, std::move(node), shape.roots));
      expected[0] = leads;
      continue;
    }
    SyncTreeNode* parent = FindPathNode(path, depth);
    if (parent == nullptr) {
      Refuse(rowName + " sits under nothing");
      return false;
    }
    if (!IsParentKind(parent->kind, kind)) {
      Refuse(rowName + " cannot sit under its parent");
      return false;
    }
    // Has to run before the path is cut, as it judges the deepest node of the branch that this row
    // closes.
    if (RefuseEmptyLeaf(path, depth, mode)) return false;
    // Path entries point into node lists that may move when they grow. Appending at this depth can
    // move only siblings, whose entry has just been dropped; the ancestors stay where they are.
    path.resize(depth);
    path.push_back(&Append(parent->children, std::move(node), expected[depth - 1]));
    expected[depth] = leads;
  }
  // Depth 0 stands for the end of the section, so the last open leaf is judged too.
  if (RefuseEmptyLeaf(path, 0, mode)) return false;
  if (!ValidateCanonicalOrder(nodes)) return false;
  bool repeated = false;
  // Filling the facts finds a repeated id by itself, so the sorted check is needed only when the
  // caller wants no facts.
  if (facts != nullptr) {
    facts->reserve(shape.children.size());
    repeated = !AddIdentityFacts(nodes, std::string_view(), *facts);
  } else {
    repeated = HasRepeatedIdentity(nodes, shape.children.size());
  }
  if (repeated) {
    Refuse("one id appears twice in the section");
    return false;
  }
  if (mode != TreeMode::kFull) {
    const pause::Role role =
        mode == TreeMode::kChange ? pause::Role::kChange : pause::Role::kAnswer;
    for (const SyncTreeNode& root : nodes) {
      if (!ValidateSparseShape(root, role)) return false;
    }
  }
  return true;
}

}  // namespace

// Meant to run on unchecked text, before any node is built. A row of 20 bytes with a timecode's
// code adds kPerRow, four slots and 42 bytes of text; a row of unknown kind is charged as a cue,
// the widest.
std::size_t EstimateParsedBytes(std::string_view text, std::size_t& rows) {
  // Per row: the node (twice while its list moves), its cells, the allocator's header on each of
  // its blocks, the row's texts
  // copied at most twice (identity and values, with their own headers), and the parse's own
  // bookkeeping (shape and the sorted identities).
  constexpr std::size_t kPerRow =
      2 * sizeof(SyncTreeNode) + 4 * 16 + sizeof(std::uint32_t) + sizeof(std::string_view);
  std::size_t bytes = 0;
  rows = 0;
  for (std::size_t lineStart = 0; lineStart < text.size();) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    // The bound keeps depth within the line, since substr throws when it starts past the end.
    const std::size_t depth = std::min(line.find_first_not_of(' '), line.size());
    std::size_t slots = SlotCount(SyncNodeKind::kCue);  // the most any kind has
    for (int k = 0; k <= static_cast<int>(SyncNodeKind::kCue); ++k) {
      if (line.substr(depth, 2) == RowCode(static_cast<SyncNodeKind>(k))) {
        slots = SlotCount(static_cast<SyncNodeKind>(k));
      }
    }
    bytes += kPerRow + slots * sizeof(SyncSlot) + 2 * (line.size() + 1);
    ++rows;
  }
  return bytes;
}

// Records each node under the id of its parent, with an empty parent for roots. It stops at the
// first id already present, in these nodes or from earlier calls, and leaves the facts partly
// filled.
bool AddIdentityFacts(const std::vector<SyncTreeNode>& nodes, std::string_view parent,
                      IdentityFacts& facts) {
  for (const SyncTreeNode& node : nodes) {
    if (!facts.emplace(node.identity, IdentityFact{node.kind, parent, node.handle}).second) {
      return false;
    }
    if (!AddIdentityFacts(node.children, node.identity, facts)) return false;
  }
  return true;
}

// Walks the smaller map and looks up in the larger. An id found in one section only is no
// conflict; one found in both must have the same kind and parent. Handles count only where both
// sides have one.
bool CrossSectionFactsAgree(const IdentityFacts& first, const IdentityFacts& second,
                            bool compareHandles) {
  const bool secondSmaller = second.size() <= first.size();
  const IdentityFacts& small = secondSmaller ? second : first;
  const IdentityFacts& large = secondSmaller ? first : second;
  for (const auto& [identity, fact] : small) {
    const auto other = large.find(identity);
    if (other == large.end()) continue;
    if (other->second.kind != fact.kind || other->second.parentIdentity != fact.parentIdentity) {
      return false;
    }
    if (compareHandles && fact.handle && other->second.handle &&
        *fact.handle != *other->second.handle) {
      return false;
    }
  }
  return true;
}

// An id repeated inside either section already makes the pair invalid, before the two are
// compared.
bool CrossSectionValid(const std::vector<SyncTreeNode>& first,
                       const std::vector<SyncTreeNode>& second, bool compareHandles) {
  IdentityFacts firstFacts;
  IdentityFacts secondFacts;
  if (!AddIdentityFacts(first, std::string_view(), firstFacts) ||
      !AddIdentityFacts(second, std::string_view(), secondFacts)) {
    return false;
  }
  return CrossSectionFactsAgree(firstFacts, secondFacts, compareHandles);
}

void SerializeTreeNodes(const std::vector<SyncTreeNode>& nodes, int depth, bool /*writeHandles*/,
                        std::string& out) {
  for (const SyncTreeNode* node : SortedNodes(nodes)) {
    out.append(static_cast<std::size_t>(std::max(depth, 0)), ' ');
    out.append(RowCode(node->kind));
    AppendEscaped(out, node->identity);
    for (const SyncSlot& slot : node->slots) {
      out.push_back('\t');
      // The TAB is written even for an absent slot, so the row keeps the number of cells that the
      // parser counts.
      if (slot.kind == SyncSlotKind::kAbsent) continue;
      AppendAtom(out, slot.atom);
      if (slot.kind != SyncSlotKind::kChange) continue;
      out.push_back('|');
      // A change without a right side keeps its bar, giving \"5|\", which ParseSlot reads back as
      // a left atom with second unset.
      if (slot.second) AppendAtom(out, *slot.second);
    }
    out.push_back('\n');
    SerializeTreeNodes(node->children, depth + 1, false, out);
  }
}

}  // namespace vlt3::reaper
