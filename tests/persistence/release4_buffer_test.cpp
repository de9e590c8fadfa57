/*
 * Pins down the byte format for lists of rows, from single length-prefixed tokens up to whole
 * mailboxes, together with the rules that decide which rows and values are acceptable. Small
 * helpers build tokens, hex and rows by hand, so malformed buffers can be spelled without going
 * through the encoder under test. Most tests are tables that run one function over many inputs and
 * compare the exact error text or verdict, which makes those texts part of the contract. The
 * decoder also reports the row validator's refusals as its own, so a change to a validator message
 * shows up in both places.
 */
#include "persistence/release4_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vlt3 {
namespace {

// Wraps bytes as decimal length, colon, bytes: "R4B1" becomes "4:R4B1" and an empty string becomes
// "0:". Nothing is escaped, since the length alone says where the token ends.
std::string Tok(std::string_view bytes) {
  std::string out;
  AppendLengthToken(out, bytes);
  return out;
}

// Writes upper-case hex, high nibble first, because the decoder refuses lower-case digits.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (char c : bytes) {
    // Without the cast, a byte such as 0xC3 could be a negative char, and the shift below would
    // index outside kDigits.
    const auto value = static_cast<unsigned char>(c);
    hex.push_back(kDigits[value >> 4]);
    hex.push_back(kDigits[value & 0x0F]);
  }
  return hex;
}

// The count is passed as text rather than as a number so that cases can write counts like "01" or
// "x".
std::string Header(std::string_view count) { return Tok("R4B1") + Tok(count); }

// A timecode row with no presence and no cells.
std::string TimecodeRow(std::string_view identity) {
  // Tokens in row order: kind, identity, parent, presence flag, field count. Identity "tc" gives
  // "1:02:tc0:1:01:0"; the empty parent still takes its "0:" token.
  return Tok("0") + Tok(identity) + Tok("") + Tok("0") + Tok("0");
}

// Leaves presence unset and cells empty; tests add only what their case needs. An omitted parent
// is the empty string, which is what timecode and sequence rows carry here.
Release4BufferRow Row(ProductObjectKind kind, std::string identity, std::string parent = {}) {
  Release4BufferRow row;
  row.kind = kind;
  row.identity = std::move(identity);
  row.parentIdentity = std::move(parent);
  return row;
}

// The right side is a disengaged optional, meaning no right side at all, which differs from a
// right side holding an empty string.
Release4BufferCell Cell(std::string value) { return Release4BufferCell{std::move(value), {}}; }

Release4BufferCell Change(std::string left, std::string right) {
  return Release4BufferCell{std::move(left), std::move(right)};
}

// Takes raw bytes and does the hex step itself, so a failure comes from the buffer's content and
// not from its hex. Success is folded into "ok" so that one string comparison covers both
// outcomes.
std::string DecodeError(std::string_view bytes) {
  std::vector<Release4BufferRow> rows;
  std::string error;
  if (DecodeRelease4Buffer(Hex(bytes), rows, error)) return "ok";
  return error;
}

// Runs the row rules alone, without encoding, so rows that are wrong in meaning can be tested
// directly from structs.
std::string ValidateError(const std::vector<Release4BufferRow>& rows) {
  std::string error;
  if (ValidateRelease4Buffer(rows, error)) return "ok";
  return error;
}

// Nine bytes are the six of "4:R4B1" plus the three of "1:0", the row count of zero.
TEST(Release4BufferTest, EmptyMailboxIsNineBytes) {
  const std::string bytes = EncodeRelease4Buffer({});
  EXPECT_EQ(bytes, std::string("4:R4B11:0"));
  EXPECT_EQ(bytes.size(), 9u);
  std::string hex;
  AppendRelease4BufferHex(hex, {});
  EXPECT_EQ(hex, "343A52344231313A30");

  // Both outputs start out dirty: a successful decode has to replace the old rows and clear the
  // old error, not just leave them alone.
  std::vector<Release4BufferRow> rows{Row(ProductObjectKind::kSequence, "stale")};
  std::string error = "stale";
  EXPECT_TRUE(DecodeRelease4Buffer(hex, rows, error));
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(error, "");
}

// Each refusal must carry the error of the stage that found it, so the buffers are cut off or
// spoiled at successive points of the row layout.
TEST(Release4BufferTest, DecoderRefusesMalformedBytes) {
  const std::string oneTimecode = Header("1") + TimecodeRow("tc");
  // Stops right after the track's parent token, so each case goes on with the presence flag. The
  // count of 2 and the leading timecode give the track a parent that exists.
  const std::string trackPrefix =
      Header("2") + TimecodeRow("tc") + Tok("1") + Tok("tr") + Tok("tc");
  struct Case {
    const char* what;
    std::string hex;
    const char* error;
  };
  // The hex column is given literally where the hex itself is wrong and through Hex() where only
  // the bytes are. Many buffers simply end after the bad token: "row kind 5" has nothing behind
  // the kind, so the kind must be judged before the identity is read. In the last entry the bytes
  // are well formed, but a track has an empty parent, so the error comes from the row validator.
  const std::vector<Case> cases = {
      {"lower-case hex", "343a52344231313a30", "invalid buffer hex"},
      {"odd hex length", "343A5", "invalid buffer hex"},
      {"non-hex digit", "3G", "invalid buffer hex"},
      {"empty", "", "invalid buffer header"},
      {"wrong magic", Hex(Tok("R4B2") + Tok("0")), "invalid buffer header"},
      {"missing row count", Hex(Tok("R4B1")), "invalid buffer header"},
      {"row count with leading zero", Hex(Header("01")), "invalid buffer row count"},
      {"row count above a million", Hex(Header("1000001")), "invalid buffer row count"},
      {"row count not a number", Hex(Header("x")), "invalid buffer row count"},
      {"row kind 5", Hex(Header("1") + Tok("5")), "invalid buffer row kind"},
      {"row kind 04", Hex(Header("1") + Tok("04")), "invalid buffer row kind"},
      {"row kind missing", Hex(Header("1")), "invalid buffer row kind"},
      {"identity length with leading zero", Hex(Header("1") + Tok("0") + "05:hello"),
       "invalid buffer row"},
      {"identity shorter than its length", Hex(Header("1") + Tok("0") + "5:hell"),
       "invalid buffer row"},
      {"presence flag 2", Hex(Header("1") + Tok("0") + Tok("tc") + Tok("") + Tok("2")),
       "invalid buffer row"},
      {"presence value missing", Hex(Header("1") + Tok("0") + Tok("tc") + Tok("") + Tok("1")),
       "invalid buffer presence"},
      {"presence right flag 2",
       Hex(Header("1") + Tok("0") + Tok("tc") + Tok("") + Tok("1") + Tok("object") + Tok("2")),
       "invalid buffer presence"},
      {"presence right side missing",
       Hex(Header("1") + Tok("0") + Tok("tc") + Tok("") + Tok("1") + Tok("~n") + Tok("1")),
       "invalid buffer presence right side"},
      {"field count missing", Hex(Header("1") + Tok("0") + Tok("tc") + Tok("") + Tok("0")),
       "missing buffer field count"},
      {"field count 65", Hex(Header("1") + Tok("0") + Tok("tc") + Tok("") + Tok("0") + Tok("65")),
       "invalid buffer field count"},
      {"field value missing", Hex(trackPrefix + Tok("0") + Tok("1") + Tok("name")),
       "invalid buffer field"},
      {"field right flag 2",
       Hex(trackPrefix + Tok("0") + Tok("1") + Tok("name") + Tok("A") + Tok("2")),
       "invalid buffer field"},
      {"field right side missing",
       Hex(trackPrefix + Tok("0") + Tok("1") + Tok("name") + Tok("A") + Tok("1")),
       "invalid buffer field right side"},
      {"same field twice",
       Hex(trackPrefix + Tok("0") + Tok("2") + Tok("name") + Tok("A") + Tok("0") + Tok("name") +
           Tok("B") + Tok("0")),
       "duplicate buffer field"},
      {"one byte after the last row", Hex(oneTimecode + "x"), "trailing buffer bytes"},
      {"validator refusal passes through",
       Hex(Header("1") + Tok("1") + Tok("tr") + Tok("") + Tok("0") + Tok("0")),
       "invalid row parent"},
  };
  for (const Case& c : cases) {
    std::vector<Release4BufferRow> rows;
    std::string error;
    EXPECT_FALSE(DecodeRelease4Buffer(c.hex, rows, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
  // The control for the trailing-byte case: the same buffer without the extra "x" decodes, so that
  // one byte is what gets refused.
  EXPECT_EQ(DecodeError(oneTimecode), "ok");
}

// A token's length is input, so it may claim far more than the buffer holds; the check must not
// overflow while comparing it.
TEST(Release4BufferTest, LengthTokensNeverReachPastTheBuffer) {
  struct Case {
    const char* what;
    std::string buffer;
    bool ok;
    // The cursor is pinned on failure too: it stays where reading stopped and is not put back to
    // the start.
    std::size_t cursorAfter;
  };
  // "5:hell" stops at 2, past the colon but before the short body, while "05:hello" stops at 1
  // because a leading zero must be the whole number. For 2^64 - 1 the cursor is 21 after twenty
  // digits and the colon; adding the length in 64 bits would wrap to 20, which looks like it fits
  // in 24 bytes. One more, 2^64, no longer fits, so reading stops at 19, before the digit that
  // overflows.
  const std::vector<Case> cases = {
      {"exact", "5:hello", true, 7},
      {"empty token", "0:", true, 2},
      {"too few bytes", "5:hell", false, 2},
      {"leading zero", "05:hello", false, 1},
      {"no colon", "5hello", false, 1},
      {"no digit", ":x", false, 0},
      {"empty buffer", "", false, 0},
      {"length 2^64 - 1", "18446744073709551615:abc", false, 21},
      {"length 2^64 - 2", "18446744073709551614:abc", false, 21},
      {"length beyond 2^64 - 1", "18446744073709551616:abc", false, 19},
  };
  for (const Case& c : cases) {
    std::size_t cursor = 0;
    // Starts non-empty so that the check below proves a failed read clears the token.
    std::string_view token = "stale";
    EXPECT_EQ(ReadLengthToken(c.buffer, cursor, token), c.ok) << c.what;
    EXPECT_EQ(cursor, c.cursorAfter) << c.what;
    if (!c.ok) {
      EXPECT_TRUE(token.empty()) << c.what;
    }
  }
  // A cursor part-way in: the length is measured against what is left.
  std::size_t cursor = 3;
  std::string_view token;
  // After the colon the cursor is 24, the end of the buffer, so nothing is left. Cursor plus
  // length would wrap to 23 and pass a check made on the sum.
  EXPECT_FALSE(ReadLengthToken("xyz18446744073709551615:", cursor, token));
}

// Covers the five row kinds, one-sided and two-sided cells, and rows with and without presence, in
// a single buffer.
TEST(Release4BufferTest, RowsRoundTripThroughHex) {
  std::vector<Release4BufferRow> rows;
  Release4BufferRow timecode = Row(ProductObjectKind::kTimecode, "TC1");
  timecode.presence = Change("~n", "object");
  timecode.cells["name"] = Change("Show", "Show 2");
  timecode.cells["offset"] = Cell("12.25");
  timecode.cells["index"] = Cell("3");
  rows.push_back(timecode);
  Release4BufferRow track = Row(ProductObjectKind::kTrack, "TR1", "TC1");
  track.presence = Cell("object");
  track.cells["sequenceId"] = Cell("~e");
  // Holds a colon, a bar, a newline, a control byte and a two-byte character, to show that token
  // contents cannot be mistaken for structure.
  track.cells["name"] = Cell(std::string("Bytes:\xc3\xa9|\n\x01"));
  rows.push_back(track);
  Release4BufferRow event = Row(ProductObjectKind::kEvent, "EV1", "TR1");
  event.cells["position"] = Change("1.5", "-2");
  event.cells["token"] = Cell("Go");
  rows.push_back(event);
  rows.push_back(Row(ProductObjectKind::kSequence, "SQ1"));
  Release4BufferRow cue = Row(ProductObjectKind::kCue, "CU1", "SQ1");
  cue.cells["cueNumber"] = Cell("9999.999");
  cue.cells["trigger"] = Cell("2");
  rows.push_back(cue);
  Release4BufferRow paused = Row(ProductObjectKind::kTimecode, "TC2");
  paused.presence = Cell("paused");
  rows.push_back(paused);

  std::string hex;
  AppendRelease4BufferHex(hex, rows);
  std::vector<Release4BufferRow> decoded;
  std::string error;
  // Has to be fatal, as does the size check: the lines further down index decoded[0], [1] and [3].
  ASSERT_TRUE(DecodeRelease4Buffer(hex, decoded, error)) << error;
  ASSERT_EQ(decoded.size(), rows.size());
  // Compares re-encoded bytes rather than structs. Something the encoder dropped would be missing
  // from both sides, which is why a few decoded values are also checked directly below.
  EXPECT_EQ(EncodeRelease4Buffer(decoded), EncodeRelease4Buffer(rows));
  EXPECT_EQ(decoded[1].cells["name"].value, std::string("Bytes:\xc3\xa9|\n\x01"));
  EXPECT_EQ(decoded[0].cells["name"].rightSide, std::optional<std::string>("Show 2"));
  // The sequence row was built without presence, and must come back as unset rather than as an
  // empty cell.
  EXPECT_FALSE(decoded[3].presence.has_value());
}

// Most refused entries break a single rule and supply a valid parent where the kind needs one, so
// the expected text points at that rule.
TEST(Release4BufferTest, ValidatorChecksRowsAndParents) {
  const auto kTc = ProductObjectKind::kTimecode;
  const auto kTr = ProductObjectKind::kTrack;
  const auto kEv = ProductObjectKind::kEvent;
  const auto kSq = ProductObjectKind::kSequence;
  Release4BufferRow pausedTimecode = Row(kTc, "tc");
  pausedTimecode.presence = Cell("paused");
  Release4BufferRow pausedWithRight = pausedTimecode;
  pausedWithRight.presence->rightSide = "object";
  Release4BufferRow pausedWithCell = pausedTimecode;
  // A name cell is fine on a timecode by itself; it is the combination with "paused" that is
  // refused.
  pausedWithCell.cells["name"] = Cell("A");
  Release4BufferRow pausedTrack = Row(kTr, "tr", "tc");
  pausedTrack.presence = Cell("paused");
  Release4BufferRow unknownField = Row(kSq, "sq");
  // A timecode may carry "offset" but a sequence may not: the permitted fields depend on the row's
  // kind.
  unknownField.cells["offset"] = Cell("1");
  Release4BufferRow badRightSide = Row(kTc, "tc");
  // The left value 1 is a valid index and the right value 0 is not, so this fails only if the
  // right side is checked as well.
  badRightSide.cells["index"] = Change("1", "0");
  Release4BufferRow fadeEmptied = Row(ProductObjectKind::kCue, "cu", "sq");
  // Direction matters for numbers: going from "1" to "~e" is refused, while the next row goes from
  // "~e" to "1" and passes. Text has no such limit, as its name cell going to "~e" shows.
  fadeEmptied.cells["fade"] = Change("1", "~e");
  Release4BufferRow fadeAuthored = Row(ProductObjectKind::kCue, "cu", "sq");
  fadeAuthored.cells["fade"] = Change("~e", "1");
  fadeAuthored.cells["name"] = Change("A", "~e");
  Release4BufferRow objectPresenceRight = Row(kTc, "tc");
  objectPresenceRight.presence = Change("object", "paused");

  struct Case {
    const char* what;
    std::vector<Release4BufferRow> rows;
    const char* error;
  };
  // Identities are unique across the whole list, not per kind. Parents are looked up independently
  // of order, so a track may precede its timecode, but the parent must exist and be of the right
  // kind: an event under a sequence fails although that sequence is present.
  const std::vector<Case> cases = {
      {"empty identity", {Row(kTc, "")}, "duplicate or empty row identity"},
      {"identity with NUL", {Row(kTc, std::string("a\0b", 3))}, "duplicate or empty row identity"},
      {"identity not UTF-8", {Row(kTc, "a\xc3")}, "invalid row identity"},
      {"identity shared across kinds",
       {Row(kTc, "x"), Row(kSq, "x")},
       "duplicate or empty row identity"},
      {"track without parent", {Row(kTc, "tc"), Row(kTr, "tr")}, "invalid row parent"},
      {"timecode with parent", {Row(kTc, "tc", "p")}, "invalid row parent"},
      {"track with paused presence", {Row(kTc, "tc"), pausedTrack}, "invalid presence cell"},
      {"paused with right side", {pausedWithRight}, "invalid pause marker"},
      {"paused with a cell", {pausedWithCell}, "invalid pause marker"},
      {"field outside the kind's table", {unknownField}, "invalid field cell"},
      {"right side refused", {badRightSide}, "invalid field cell"},
      {"number emptied on the right", {Row(kSq, "sq"), fadeEmptied}, "invalid field cell"},
      {"number set from empty, text emptied", {Row(kSq, "sq"), fadeAuthored}, "ok"},
      {"event under a sequence",
       {Row(kSq, "sq"), Row(kEv, "ev", "sq")},
       "missing or wrong-kind parent row"},
      {"parent missing", {Row(kEv, "ev", "nowhere")}, "missing or wrong-kind parent row"},
      {"pause marker with a track",
       {pausedTimecode, Row(kTr, "tr", "tc")},
       "pause marker has descendants"},
      {"child before its parent", {Row(kTr, "tr", "tc"), Row(kTc, "tc")}, "ok"},
      {"paused timecode alone", {pausedTimecode}, "ok"},
      {"object to paused right side on a timecode", {objectPresenceRight}, "invalid presence cell"},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidateError(c.rows), c.error) << c.what;
}

// Numbers have exactly one accepted spelling, so equal values compare equal as text; text fields
// only have to be valid UTF-8 without NUL.
TEST(Release4BufferTest, FieldAtoms) {
  const auto kTc = ProductObjectKind::kTimecode;
  const auto kTr = ProductObjectKind::kTrack;
  const auto kEv = ProductObjectKind::kEvent;
  const auto kCu = ProductObjectKind::kCue;
  struct Case {
    ProductObjectKind kind;
    const char* field;
    // A std::string rather than a char pointer, so that an atom can contain a NUL; such atoms are
    // built with an explicit length.
    std::string atom;
    bool ok;
  };
  // Decimals are limited per field: cueNumber takes 1.125 but not 1.1255, and fade refuses 1.005.
  // A position of 2^53 - 1 passes, while 2^53 + 1, which a double cannot hold exactly, fails. An
  // index has at most nine digits and starts at 1. Words like "object" and "~n" are plain content
  // in a name. The broken UTF-8 strings are joined with + because a hex escape would otherwise
  // swallow the following "A" as another digit.
  const std::vector<Case> cases = {
      {kCu, "trigger", "2", true},
      {kCu, "trigger", "2.0", false},
      {kCu, "cueNumber", "1.125", true},
      {kCu, "cueNumber", "1.1250", false},
      {kCu, "cueNumber", "1.1255", false},
      {kCu, "fade", "-0.5", true},
      {kCu, "fade", "1.005", false},
      {kEv, "position", "~e", true},
      {kEv, "position", "12.25", true},
      {kEv, "position", "1e3", false},
      {kEv, "position", "+1", false},
      {kEv, "position", "00", false},
      {kEv, "position", "1.", false},
      {kEv, "position", ".5", false},
      {kEv, "position", "-.5", false},
      {kEv, "position", "-0", false},
      {kEv, "position", "-", false},
      {kEv, "position", "9007199254740991", true},
      {kEv, "position", "9007199254740993", false},
      {kEv, "token", "anything at all", true},
      {kEv, "cueId", "not-a-row", true},
      {kTc, "name", "~n", true},
      {kTc, "name", "object", true},
      {kTc, "name", "paused", true},
      {kTc, "name", "", true},
      {kCu, "notes", "~n", true},
      {kEv, "cueId", "", true},
      {kEv, "token", "", true},
      {kEv, "position", "", false},
      {kCu, "trigger", "", false},
      {kTc, "index", "", false},
      {kTc, "name", std::string("a\0b", 3), false},
      {kTc, "name", "a\xff", false},
      {kEv, "token", "\xe2\x82", false},
      {kEv, "token", std::string("\xe2\x82") + "A", false},
      {kTc, "name", std::string("\xf0\x9f\x8e") + "A", false},
      {kTc, "name", std::string("\xf0\x9f") + "A\xb5", false},
      {kTc, "name", "\xe2\x82\xac \xf0\x9f\x8e\xb5", true},
      {kTc, "index", "0", false},
      {kTc, "index", "1234567890", false},
      {kTc, "index", "123456789", true},
      {kTr, "index", "012", false},
      {kTr, "index", "~e", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValidateRelease4FieldAtom(c.kind, c.field, c.atom), c.ok)
        << static_cast<int>(c.kind) << " " << c.field << " " << c.atom;
  }
}

// The limit is inclusive, and the last argument says whether zero is acceptable.
TEST(Release4BufferTest, CanonicalUnsignedAndKeys) {
  std::uint64_t value = 0;
  EXPECT_TRUE(ParseCanonicalUnsigned("0", 5, value, true));
  EXPECT_FALSE(ParseCanonicalUnsigned("0", 5, value, false));
  EXPECT_FALSE(ParseCanonicalUnsigned("6", 5, value, true));
  EXPECT_FALSE(ParseCanonicalUnsigned("", 5, value, true));
  EXPECT_FALSE(ParseCanonicalUnsigned("01", 5, value, true));
  const auto kMax = std::numeric_limits<std::uint64_t>::max();
  // The largest 64-bit value must parse even though it equals the limit; 2^64, one higher, must be
  // refused rather than wrapped.
  EXPECT_TRUE(ParseCanonicalUnsigned("18446744073709551615", kMax, value, false));
  EXPECT_EQ(value, kMax);
  EXPECT_FALSE(ParseCanonicalUnsigned("18446744073709551616", kMax, value, false));
  EXPECT_TRUE(ParseCanonicalUnsigned("9007199254740991", kRelease4MaxAppliedCounter, value, false));
  EXPECT_FALSE(
      ParseCanonicalUnsigned("9007199254740992", kRelease4MaxAppliedCounter, value, false));

  // Exactly 22 letters and digits. The variants below are off by one thing each: the suffix or its
  // case, an underscore at the right length, one character too many, or one too few.
  const std::string base = "0123456789abcdefABCDEF";
  EXPECT_TRUE(IsRelease4PeerId(base + "-P"));
  EXPECT_FALSE(IsRelease4PeerId(base + "-G"));
  EXPECT_FALSE(IsRelease4PeerId(base + "-p"));
  EXPECT_FALSE(IsRelease4PeerId("0123456789abcdefABCDE_-P"));
  EXPECT_TRUE(IsRelease4GenerationKey(base + "-G"));
  EXPECT_FALSE(IsRelease4GenerationKey(base + "X-G"));
  EXPECT_TRUE(IsRelease4ResultKey(base));
  EXPECT_FALSE(IsRelease4ResultKey(base.substr(1)));
}

// Checks that a mailbox is refused with a specific reason before it is ever written, using the
// buffer's own wording for faults in its rows.
TEST(Release4BufferTest, MailboxVerdictNamesTheReadersReason) {
  const std::string key22 = "0123456789abcdefABCDEF";
  Release4PeerMailbox good;
  good.appliedCounter = 3;
  good.generationKey = key22 + "-G";
  good.resultKey = key22;
  good.rows.push_back(Row(ProductObjectKind::kSequence, "sq"));

  // Each variant is a copy of the good mailbox with one change, so the reason can only come from
  // that change.
  Release4PeerMailbox freshCounter = good;
  freshCounter.appliedCounter = 0;
  Release4PeerMailbox hugeCounter = good;
  hugeCounter.appliedCounter = kRelease4MaxAppliedCounter + 1;
  Release4PeerMailbox noKeys = good;
  noKeys.generationKey.clear();
  Release4PeerMailbox noResult = good;
  noResult.resultKey.clear();
  Release4PeerMailbox badKind = good;
  // The cast makes a value that no row kind uses, which ordinary code could not name.
  badKind.rows[0].kind = static_cast<ProductObjectKind>(7);
  Release4PeerMailbox manyCells = good;
  // The names f0 to f64 are distinct, so the map really holds 65 cells; the reason expected is the
  // count, not the made-up names.
  for (int i = 0; i < 65; ++i) manyCells.rows[0].cells["f" + std::to_string(i)] = Cell("x");
  Release4PeerMailbox objectName = good;
  objectName.rows[0].cells["name"] = Cell("object");
  Release4PeerMailbox withNul = good;
  withNul.rows[0].cells["name"] = Cell(std::string("a\0b", 3));

  struct Case {
    const char* what;
    std::string peer;
    const Release4PeerMailbox* mailbox;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"valid", key22 + "-P", &good, "ok"},
      {"peer id", "peer", &good, "invalid peer id"},
      {"counter 0", key22 + "-P", &freshCounter, "invalid applied counter"},
      {"counter above 2^53 - 1", key22 + "-P", &hugeCounter, "invalid applied counter"},
      {"no generation key", key22 + "-P", &noKeys, "invalid generation key"},
      {"no result key", key22 + "-P", &noResult, "invalid result key"},
      {"kind 7", key22 + "-P", &badKind, "invalid buffer row kind"},
      {"65 cells", key22 + "-P", &manyCells, "invalid buffer field count"},
      {"a name that is a presence word", key22 + "-P", &objectName, "ok"},
      {"a value the buffer cannot carry", key22 + "-P", &withNul, "invalid field cell"},
  };
  for (const Case& c : cases) {
    std::string reason;
    const bool ok = ValidateRelease4Mailbox(c.peer, *c.mailbox, reason);
    // The reason text is looked at only on refusal; on success "ok" stands in for it, whatever the
    // string holds.
    EXPECT_EQ(ok ? std::string("ok") : reason, c.reason) << c.what;
  }
}

}  // namespace
}  // namespace vlt3
