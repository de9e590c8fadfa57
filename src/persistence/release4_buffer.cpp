/*
 * Packs rows of synced objects into a flat run of length-prefixed tokens, writes that run as hex,
 * and reads it back under strict rules. Encoding appends the header, the row count and then the
 * rows; decoding undoes the hex, takes the tokens in the same order through one shared cursor, and
 * accepts the result after ValidateRelease4Buffer has checked identities, parents, presence and
 * fields across the whole set. The same row checks serve ValidateRelease4Mailbox, which adds the
 * kind and count limits that decoding enforces while parsing. Encoding itself checks nothing, so
 * rows must be validated before they are written.
 */
#include "persistence/release4_buffer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "model/validation_policies.h"
#include "sync/pause_presence.h"

namespace vlt3 {
namespace {

namespace pause = reaper::compat::pause;

// First token of an encoded buffer; DecodeRelease4Buffer refuses bytes that open with anything
// else.
constexpr std::string_view kBufferMagic = "R4B1";
// "~n" and "object" have a special meaning in presence cells, "~e" in field cells.
// ValidateRelease4Cell tells the two sorts apart by whether it is given a field name.
constexpr std::string_view kNullAtom = "~n";
constexpr std::string_view kObjectAtom = "object";
constexpr std::string_view kEmptyAtom = "~e";
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsAlphanumeric(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAlphanumericRun(std::string_view text) {
  for (char c : text) {
    if (!IsAlphanumeric(c)) return false;
  }
  return true;
}

// 22 alphanumerics, a hyphen and the given capital.
bool IsKeyWithSuffix(std::string_view text, char suffix) {
  // The size test comes first because substr and the indexes 22 and 23 rely on it.
  return text.size() == 24 && IsAlphanumericRun(text.substr(0, 22)) && text[22] == '-' &&
         text[23] == suffix;
}

// Lowercase digits give -1 as well, matching kHexDigits, so a byte has exactly one accepted hex
// spelling.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendFlagToken(std::string& buffer, bool flag) {
  AppendLengthToken(buffer, flag ? "1" : "0");
}

// The number is itself wrapped as a token: 12 becomes "2:12". The largest 64-bit value has 20
// digits, so 24 characters are enough, and since to_chars writes no terminator the length comes
// from result.ptr.
void AppendCountToken(std::string& buffer, std::uint64_t count) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, count);
  AppendLengthToken(buffer,
                    std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

// Written as value, flag, then the right side when the flag is "1". The flag keeps an absent right
// side distinct from an empty one. DecodeRow reads the parts in this same order, so the two must
// change together.
void AppendCell(std::string& buffer, const Release4BufferCell& cell) {
  AppendLengthToken(buffer, cell.value);
  AppendFlagToken(buffer, cell.rightSide.has_value());
  if (cell.rightSide) AppendLengthToken(buffer, *cell.rightSide);
}

// Reads a "0" or "1" token.
bool ReadFlagToken(std::string_view bytes, std::size_t& cursor, bool& flag) {
  std::string_view token;
  if (!ReadLengthToken(bytes, cursor, token)) return false;
  if (token != "0" && token != "1") return false;
  flag = token == "1";
  return true;
}

bool IsPresenceAtom(ProductObjectKind kind, std::string_view text) {
  return text == kNullAtom || text == kObjectAtom || pause::StoredPresenceAccepts(kind, text);
}

// One to nine digits without a leading zero, so 1 to 999999999; the length cap keeps the number
// within 32 bits.
bool IsIndexAtom(std::string_view text) {
  return !text.empty() && text.size() <= 9 && text[0] != '0' &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The transparent std::less<> lets IsRelease4NumberField look up a string_view without building a
// std::string. A name missing from numberDecimals is not a decimal number field; the mapped value
// is the most digits allowed after the point.
struct KindFieldTable {
  std::set<std::string, std::less<>> names;
  std::map<std::string, int, std::less<>> numberDecimals;
};

// Indexed by the numeric value of ProductObjectKind, so the entries must stay in the enum's order.
// A new kind needs an entry here as well as a higher limit in IsKnownKind and in DecodeRow, which
// both stop at 4.
const std::vector<KindFieldTable>& FieldTables() {
  static const std::vector<KindFieldTable> tables = {
      {{"name", "offset", "index"}, {{"offset", 2}}},
      {{"name", "sequenceId", "index"}, {}},
      {{"position", "token", "cueId", "fadeOverwrite"}, {{"position", 2}, {"fadeOverwrite", 2}}},
      {{"name"}, {}},
      {{"cueNumber", "name", "fade", "fadeOut", "delay", "delayOut", "trigger", "followTime",
        "command", "notes"},
       {{"cueNumber", 3},
        {"trigger", 0},
        {"fade", 2},
        {"fadeOut", 2},
        {"delay", 2},
        {"delayOut", 2},
        {"followTime", 2}}},
  };
  return tables;
}

// Guards the indexing into FieldTables. Casting to unsigned turns a negative value into a large
// one, so a single comparison covers both ends.
bool IsKnownKind(ProductObjectKind kind) { return static_cast<unsigned>(kind) <= 4; }

// Returns false and leaves parentKind untouched for kinds that stand at the top. The links climb
// from event to track to timecode and from cue to sequence, so valid rows cannot form a parent
// cycle.
bool HasParentKind(ProductObjectKind kind, ProductObjectKind& parentKind) {
  switch (kind) {
    case ProductObjectKind::kTrack:
      parentKind = ProductObjectKind::kTimecode;
      return true;
    case ProductObjectKind::kEvent:
      parentKind = ProductObjectKind::kTrack;
      return true;
    case ProductObjectKind::kCue:
      parentKind = ProductObjectKind::kSequence;
      return true;
    default:
      return false;
  }
}

// On failure bytes may already be resized and partly filled, so its content counts only when the
// result is true.
bool DecodeHex(std::string_view hex, std::string& bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes.resize(hex.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = HexValue(hex[2 * i]);
    const int low = HexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i] = static_cast<char>((high << 4) | low);
  }
  return true;
}

// Reads one row's tokens; on failure `error` holds the refusal text.
bool DecodeRow(std::string_view bytes, std::size_t& cursor, Release4BufferRow& row,
               std::string& error) {
  std::string_view token;
  std::uint64_t number = 0;
  // The limit of 4 is what makes the cast below yield a kind that FieldTables can be indexed with.
  if (!ReadLengthToken(bytes, cursor, token) || !ParseCanonicalUnsigned(token, 4, number, true)) {
    error = "invalid buffer row kind";
    return false;
  }
  row.kind = static_cast<ProductObjectKind>(number);

  std::string_view identity;
  std::string_view parent;
  bool hasPresence = false;
  if (!ReadLengthToken(bytes, cursor, identity) || !ReadLengthToken(bytes, cursor, parent) ||
      !ReadFlagToken(bytes, cursor, hasPresence)) {
    error = "invalid buffer row";
    return false;
  }
  // The tokens are views into the caller's byte string, which DecodeRelease4Buffer drops on
  // return, so the row has to take copies.
  row.identity.assign(identity);
  row.parentIdentity.assign(parent);

  if (hasPresence) {
    std::string_view value;
    bool hasRightSide = false;
    if (!ReadLengthToken(bytes, cursor, value) || !ReadFlagToken(bytes, cursor, hasRightSide)) {
      error = "invalid buffer presence";
      return false;
    }
    Release4BufferCell& presence = row.presence.emplace();
    presence.value.assign(value);
    if (hasRightSide) {
      std::string_view right;
      if (!ReadLengthToken(bytes, cursor, right)) {
        error = "invalid buffer presence right side";
        return false;
      }
      presence.rightSide.emplace(right);
    }
  }

  if (!ReadLengthToken(bytes, cursor, token)) {
    error = "missing buffer field count";
    return false;
  }
  std::uint64_t fieldCount = 0;
  if (!ParseCanonicalUnsigned(token, kRelease4MaxFieldCount, fieldCount, true)) {
    error = "invalid buffer field count";
    return false;
  }
  for (std::uint64_t i = 0; i < fieldCount; ++i) {
    std::string_view name;
    std::string_view value;
    bool hasRightSide = false;
    if (!ReadLengthToken(bytes, cursor, name) || !ReadLengthToken(bytes, cursor, value) ||
        !ReadFlagToken(bytes, cursor, hasRightSide)) {
      error = "invalid buffer field";
      return false;
    }
    Release4BufferCell cell;
    cell.value.assign(value);
    if (hasRightSide) {
      std::string_view right;
      if (!ReadLengthToken(bytes, cursor, right)) {
        error = "invalid buffer field right side";
        return false;
      }
      cell.rightSide.emplace(right);
    }
    // Without this check a repeated name would be dropped silently, as emplace keeps the first
    // cell. Fields may arrive in any order; whether a name suits the row's kind is checked later,
    // in ValidateRelease4Buffer.
    if (!row.cells.emplace(std::string(name), std::move(cell)).second) {
      error = "duplicate buffer field";
      return false;
    }
  }
  return true;
}

}  // namespace

// Refuses zero bytes too, although they are valid UTF-8. An empty text passes.
bool IsWellFormedUtf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Plain ASCII, most of any body, eight bytes at a time while none is high or zero.
    while (text.size() - pos >= 8) {
      std::uint64_t word = 0;
      // memcpy avoids an unaligned read. Byte order does not matter, since the test only asks
      // whether some byte matches.
      std::memcpy(&word, text.data() + pos, 8);
      constexpr std::uint64_t kLow = 0x0101010101010101ULL;
      constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
      // A high bit in word marks a non-ASCII byte. Subtracting 1 from each byte and masking with
      // ~word raises a high bit when some byte is zero: 0x00 borrows and becomes 0xFF, while 0x41
      // becomes 0x40 and stays low.
      if (((word | ((word - kLow) & ~word)) & kHigh) != 0) break;
      pos += 8;
    }
    if (pos == text.size()) break;
    // Reached with fewer than eight bytes left, or with a zero or non-ASCII byte among the next
    // eight. One character is taken here, then the outer loop tries whole words again. On the
    // multi-byte branch progress depends on DecodeUtf8 moving pos.
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte == 0) return false;
    if (byte < 0x80) {
      ++pos;
    } else if (!DecodeUtf8(text, pos)) {
      return false;
    }
  }
  return true;
}

// Writes the decimal byte count, a colon and the raw bytes: "name" becomes "4:name" and an empty
// text "0:". Because the length comes first, the bytes may hold colons or digits without any
// escaping.
void AppendLengthToken(std::string& buffer, std::string_view bytes) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, bytes.size());
  buffer.append(digits, result.ptr);
  buffer.push_back(':');
  buffer.append(bytes);
}

// Takes one token and leaves cursor just past it. On failure token is empty but cursor may have
// moved, so a caller has to give up rather than retry from there. The token is a view into buffer
// and is valid only as long as those bytes are.
bool ReadLengthToken(std::string_view buffer, std::size_t& cursor, std::string_view& token) {
  token = {};
  if (cursor >= buffer.size() || !IsDigit(buffer[cursor])) return false;
  const bool leadingZero = buffer[cursor] == '0';
  std::uint64_t length = 0;
  std::size_t digits = 0;
  while (cursor < buffer.size() && IsDigit(buffer[cursor])) {
    // "0:" is a valid empty token, but "05:" is refused at its second digit, so a length has one
    // spelling.
    if (digits == 1 && leadingZero) return false;
    const auto digit = static_cast<std::uint64_t>(buffer[cursor] - '0');
    // Tests whether length * 10 + digit would pass the 64-bit maximum before computing it, as the
    // wrapped result could look like a small, plausible length.
    if (length > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
    length = length * 10 + digit;
    ++digits;
    ++cursor;
  }
  if (cursor >= buffer.size() || buffer[cursor] != ':') return false;
  ++cursor;
  // Compared against what is left, never as cursor + length, which a hostile length wraps.
  if (length > buffer.size() - cursor) return false;
  token = buffer.substr(cursor, static_cast<std::size_t>(length));
  cursor += static_cast<std::size_t>(length);
  return true;
}

// A kind 3 row "s1" with no parent, no presence and the field name "A" gives the tokens 1:3, 2:s1,
// 0:, 1:0, 1:1, 4:name, 1:A, 1:0, set end to end without separators. With no rows the whole buffer
// is "4:R4B11:0".
std::string EncodeRelease4Buffer(const std::vector<Release4BufferRow>& rows) {
  std::string buffer;
  AppendLengthToken(buffer, kBufferMagic);
  AppendCountToken(buffer, rows.size());
  for (const Release4BufferRow& row : rows) {
    AppendCountToken(buffer, static_cast<unsigned>(row.kind));
    AppendLengthToken(buffer, row.identity);
    AppendLengthToken(buffer, row.parentIdentity);
    AppendFlagToken(buffer, row.presence.has_value());
    if (row.presence) AppendCell(buffer, *row.presence);
    AppendCountToken(buffer, row.cells.size());
    for (const auto& [name, cell] : row.cells) {
      AppendLengthToken(buffer, name);
      AppendCell(buffer, cell);
    }
  }
  return buffer;
}

// Appends after whatever out already holds. Growing the string once and writing through a pointer
// avoids a size check for each digit.
void AppendRelease4BufferHex(std::string& out, const std::vector<Release4BufferRow>& rows) {
  const std::string bytes = EncodeRelease4Buffer(rows);
  const std::size_t start = out.size();
  out.resize(start + bytes.size() * 2);
  char* hex = out.data() + start;
  for (const char byte : bytes) {
    // Where plain char is signed, a byte from 0x80 up would be negative and index outside
    // kHexDigits without this cast.
    const auto value = static_cast<unsigned char>(byte);
    *hex++ = kHexDigits[value >> 4];
    *hex++ = kHexDigits[value & 0x0F];
  }
}

// Replaces the content of rows. On failure error holds the reason, while rows may keep what was
// decoded before the fault, so callers must go by the return value.
bool DecodeRelease4Buffer(std::string_view hex, std::vector<Release4BufferRow>& rows,
                          std::string& error) {
  rows.clear();
  std::string bytes;
  if (!DecodeHex(hex, bytes)) {
    error = "invalid buffer hex";
    return false;
  }
  std::size_t cursor = 0;
  std::string_view magic;
  std::string_view countToken;
  if (!ReadLengthToken(bytes, cursor, magic) || magic != kBufferMagic ||
      !ReadLengthToken(bytes, cursor, countToken)) {
    error = "invalid buffer header";
    return false;
  }
  std::uint64_t rowCount = 0;
  if (!ParseCanonicalUnsigned(countToken, kRelease4MaxRowCount, rowCount, true)) {
    error = "invalid buffer row count";
    return false;
  }
  // A row takes at least 13 bytes, so a hostile count cannot make us reserve much.
  rows.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(rowCount, bytes.size() / 13)));
  for (std::uint64_t i = 0; i < rowCount; ++i) {
    Release4BufferRow row;
    if (!DecodeRow(bytes, cursor, row, error)) return false;
    rows.push_back(std::move(row));
  }
  // The row count alone decides where reading stops, so leftover bytes mean that the count and the
  // content disagree.
  if (cursor != bytes.size()) {
    error = "trailing buffer bytes";
    return false;
  }
  if (!ValidateRelease4Buffer(rows, error)) return false;
  error.clear();
  return true;
}

// Works in two passes because a parent may come after its child: the first checks each row alone
// and collects identities, the second resolves parents. The lookup tables hold views into the
// rows' own strings, so rows must not change meanwhile. Kind range and row or field counts are
// left to the callers.
bool ValidateRelease4Buffer(const std::vector<Release4BufferRow>& rows, std::string& error) {
  std::unordered_map<std::string_view, std::size_t> rowByIdentity;
  rowByIdentity.reserve(rows.size());
  std::unordered_set<std::string_view> pauseMarkers;
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const Release4BufferRow& row = rows[index];
    // The emplace both tests for a duplicate and records the row's index for the second pass.
    if (row.identity.empty() || row.identity.find('\0') != std::string::npos ||
        !rowByIdentity.emplace(row.identity, index).second) {
      error = "duplicate or empty row identity";
      return false;
    }
    // Every stored text goes back to the peer, and the wire carries UTF-8 only.
    if (!IsWellFormedUtf8(row.identity)) {
      error = "invalid row identity";
      return false;
    }
    ProductObjectKind parentKind{};
    // Fails when the two sides agree: a kind that needs a parent but names none, or a top-level
    // kind that names one.
    if (HasParentKind(row.kind, parentKind) == row.parentIdentity.empty()) {
      error = "invalid row parent";
      return false;
    }
    if (row.presence && !ValidateRelease4Cell(*row.presence, row.kind, nullptr)) {
      error = "invalid presence cell";
      return false;
    }
    bool paused = false;
    if (!pause::ValidateStoredRow(row, paused, error)) return false;
    if (paused) pauseMarkers.insert(row.identity);
    for (const auto& [name, cell] : row.cells) {
      // The name must be checked before the value, because ValidateRelease4FieldAtom treats an
      // unknown field as free text. An unknown kind has an empty field set, so any cell on it is
      // refused.
      if (Release4FieldsForKind(row.kind).count(name) == 0 ||
          !ValidateRelease4Cell(cell, row.kind, &name)) {
        error = "invalid field cell";
        return false;
      }
    }
  }
  for (const Release4BufferRow& row : rows) {
    ProductObjectKind parentKind{};
    if (!HasParentKind(row.kind, parentKind)) continue;
    const auto parent = rowByIdentity.find(row.parentIdentity);
    if (parent == rowByIdentity.end() || rows[parent->second].kind != parentKind) {
      error = "missing or wrong-kind parent row";
      return false;
    }
    // Can be asked only now that the first pass has seen all rows, since a marker may follow the
    // rows that name it as parent.
    if (pauseMarkers.count(row.parentIdentity) != 0) {
      error = "pause marker has descendants";
      return false;
    }
  }
  error.clear();
  return true;
}

// A null fieldName means a presence cell. A right side equal to the value is refused there, as
// "object" to "object" would be no change.
bool ValidateRelease4Cell(const Release4BufferCell& cell, ProductObjectKind kind,
                          const std::string* fieldName) {
  if (fieldName == nullptr) {
    // Stored rows go back to the peer as an answer: "paused" only stands alone there, and a
    // change runs between "~n" and "object".
    const auto isChangeSide = [](std::string_view text) {
      return text == kNullAtom || text == kObjectAtom;
    };
    return IsPresenceAtom(kind, cell.value) &&
           (!cell.rightSide || (isChangeSide(*cell.rightSide) && *cell.rightSide != cell.value));
  }
  // A number the model emptied cannot be said on the right of an answer cell; answers leave
  // such cells out, so only damaged rows hold one.
  int mostDecimals = 0;
  // For a number field, "12.5" with "~e" on the right is refused, while "~e" with "12.5" on the
  // right passes. Only the yes or no matters here; mostDecimals is just a place for the output.
  if (cell.rightSide && *cell.rightSide == kEmptyAtom && cell.value != kEmptyAtom &&
      IsRelease4NumberField(kind, *fieldName, mostDecimals)) {
    return false;
  }
  return ValidateRelease4FieldAtom(kind, *fieldName, cell.value) &&
         (!cell.rightSide || ValidateRelease4FieldAtom(kind, *fieldName, *cell.rightSide));
}

// Expects fieldName to belong to the kind already. The order matters: "~e" must be accepted before
// the index and number checks, which would both refuse it.
bool ValidateRelease4FieldAtom(ProductObjectKind kind, std::string_view fieldName,
                               std::string_view atom) {
  // In a field cell only "~e" is special: "~n", "object" and "paused" are plain values there.
  if (!IsWellFormedUtf8(atom)) return false;
  if (atom == kEmptyAtom) return true;
  const bool isIndex = fieldName == "index" &&
                       (kind == ProductObjectKind::kTimecode || kind == ProductObjectKind::kTrack);
  int mostDecimals = 0;
  const bool isNumber = IsRelease4NumberField(kind, fieldName, mostDecimals);
  // The empty text stores a value that is itself "~e"; only text fields can hold one.
  if (atom.empty()) return !isIndex && !isNumber;
  if (isIndex) return IsIndexAtom(atom);
  if (isNumber) return IsCanonicalNumber(atom, mostDecimals);
  return true;
}

// Returns references to static sets, so the result stays valid after the call, for an unknown kind
// too.
const std::set<std::string, std::less<>>& Release4FieldsForKind(ProductObjectKind kind) {
  static const std::set<std::string, std::less<>> kNone;
  if (!IsKnownKind(kind)) return kNone;
  return FieldTables()[static_cast<std::size_t>(kind)].names;
}

// mostDecimals is set only when the result is true. A limit of 0, as for trigger, still means a
// number field, but one restricted to whole numbers. The index fields are not included; they have
// their own check.
bool IsRelease4NumberField(ProductObjectKind kind, std::string_view fieldName, int& mostDecimals) {
  if (!IsKnownKind(kind)) return false;
  const auto& decimals = FieldTables()[static_cast<std::size_t>(kind)].numberDecimals;
  const auto found = decimals.find(fieldName);
  if (found == decimals.end()) return false;
  mostDecimals = found->second;
  return true;
}

// Allows one spelling per value, so equal numbers are equal as text. With two decimals "12.25" and
// "-0.5" pass, while "12.250", "1.50", "01", ".5", "5." and "-0" are refused.
bool IsCanonicalNumber(std::string_view text, int mostDecimals) {
  if (text.empty() || text.front() == '+' || text.find_first_of("eE") != std::string_view::npos) {
    return false;
  }
  std::string_view body = text;
  if (body.front() == '-') {
    body.remove_prefix(1);
    if (body.empty() || text == "-0") return false;
  }
  const std::size_t point = body.find('.');
  // Without a point, find gives npos and substr takes the whole body.
  const std::string_view integer = body.substr(0, point);
  if (integer.empty() || integer.find_first_not_of("0123456789") != std::string_view::npos ||
      (integer.size() > 1 && integer.front() == '0')) {
    return false;
  }
  if (point != std::string_view::npos) {
    const std::string_view fraction = body.substr(point + 1);
    // Testing for less than 1 first also keeps a negative limit from turning into a huge size in
    // the cast that follows.
    if (mostDecimals < 1 || fraction.empty() ||
        fraction.size() > static_cast<std::size_t>(mostDecimals) ||
        fraction.find_first_not_of("0123456789") != std::string_view::npos ||
        fraction.back() == '0') {
      return false;
    }
  }
  double value = 0.0;
  // The spelling is already settled; parsing serves the magnitude limit, and a digit run too long
  // for a double fails here through result.ec.
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
  return std::fabs(value) <= static_cast<double>(kRelease4MaxAppliedCounter);
}

// Accepts plain digits without a leading zero, up to and including maximum. On failure value may
// hold a partial number, so it counts only when the result is true.
bool ParseCanonicalUnsigned(std::string_view text, std::uint64_t maximum, std::uint64_t& value,
                            bool zeroAllowed) {
  value = 0;
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
  for (const char c : text) {
    if (!IsDigit(c)) return false;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checks the limit before multiplying. With maximum 15, "12" passes as 1 is not above (15 - 2)
    // / 10 = 1, but "16" fails as 1 is above (15 - 6) / 10 = 0. Testing digit > maximum first
    // keeps the unsigned subtraction from wrapping.
    if (digit > maximum || value > (maximum - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return zeroAllowed || value != 0;
}

bool IsRelease4PeerId(std::string_view text) { return IsKeyWithSuffix(text, 'P'); }

bool IsRelease4GenerationKey(std::string_view text) { return IsKeyWithSuffix(text, 'G'); }

bool IsRelease4ResultKey(std::string_view text) {
  return text.size() == 22 && IsAlphanumericRun(text);
}

// Meant to run before a mailbox is written, since encoding accepts any rows. The first problem
// found ends the check and is named in reason; on success ValidateRelease4Buffer leaves reason
// empty.
bool ValidateRelease4Mailbox(std::string_view peerId, const Release4PeerMailbox& mailbox,
                             std::string& reason) {
  if (!IsRelease4PeerId(peerId)) {
    reason = "invalid peer id";
    return false;
  }
  // Zero is refused, so a stored mailbox stands for at least one applied change.
  if (mailbox.appliedCounter == 0 || mailbox.appliedCounter > kRelease4MaxAppliedCounter) {
    reason = "invalid applied counter";
    return false;
  }
  if (!IsRelease4GenerationKey(mailbox.generationKey)) {
    reason = "invalid generation key";
    return false;
  }
  if (!IsRelease4ResultKey(mailbox.resultKey)) {
    reason = "invalid result key";
    return false;
  }
  // What the decoder would refuse in the bytes the writer makes of these rows.
  if (mailbox.rows.size() > kRelease4MaxRowCount) {
    reason = "invalid buffer row count";
    return false;
  }
  for (const Release4BufferRow& row : mailbox.rows) {
    // ValidateRelease4Buffer alone would let an unknown kind through if the row had no parent and
    // no cells, and DecodeRow would then refuse the stored bytes.
    if (!IsKnownKind(row.kind)) {
      reason = "invalid buffer row kind";
      return false;
    }
    if (row.cells.size() > kRelease4MaxFieldCount) {
      reason = "invalid buffer field count";
      return false;
    }
  }
  return ValidateRelease4Buffer(mailbox.rows, reason);
}

}  // namespace vlt3
