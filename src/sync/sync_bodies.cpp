/*
 * Turns the bodies BOOTSTRAP, REPLY and TABLE from text into structs, and the first two back into
 * text. A body is one header line of TAB-separated fields, a line feed and then tree rows;
 * BOOTSTRAP carries two row sections with an empty line between them. Decoding checks size,
 * encoding and header before it parses rows, and sets the tag only once everything has passed.
 * Encoding builds the text and then runs it through the decoder in Checked, so both directions
 * follow one set of rules. Reasons for a refusal go to the wire refusal slot, which each decode
 * empties first.
 */
#include "sync/sync_bodies.h"

#include <algorithm>
#include <charconv>

#include "persistence/release4_buffer.h"
#include "sync/sync_tree.h"

namespace vlt3::reaper {
namespace {

// Written where a head has no peer or key. An absent counter is written as "0" instead.
constexpr std::string_view kNull = "~n";
// A TABLE header has the most fields of any body.
constexpr std::size_t kMaxHeaderFields = 7;

// The counter decides what the keys may be: 0 demands "~n" for both, anything higher demands two
// well-formed keys. On false, head may already hold the peer and counter, so callers parse into a
// local and move it out only on success.
bool ParseAppliedHead(std::string_view peer, std::string_view counter, std::string_view generation,
                      std::string_view result, SyncAppliedHead& head) {
  if (!IsPeerId(peer)) return false;
  std::uint64_t value = 0;
  if (!ParseCanonicalUnsigned(counter, kSyncMaxCanonicalUnsigned, value)) return false;
  head = SyncAppliedHead{std::string(peer), value, std::nullopt, std::nullopt};
  if (value == 0) return generation == kNull && result == kNull;
  if (!IsGenerationKey(generation) || !IsResultKey(result)) return false;
  head.generationKey.emplace(generation);
  head.resultKey.emplace(result);
  return true;
}

// The return value tells whether the fields are valid, not whether a head is present: "~n", "0",
// "~n", "~n" returns true and leaves head empty. A mix, such as "~n" with counter 1, is refused.
bool ParseOptionalServerHead(std::string_view peer, std::string_view counter,
                             std::string_view generation, std::string_view result,
                             std::optional<SyncAppliedHead>& head) {
  head.reset();
  if (peer == kNull) return counter == "0" && generation == kNull && result == kNull;
  SyncAppliedHead parsed;
  if (!ParseAppliedHead(peer, counter, generation, result, parsed)) return false;
  head = std::move(parsed);
  return true;
}

// Cuts at the first empty line, and the first section keeps the line feed of its last row:
// "a\n\nb\n" gives "a\n" and "b\n". A leading line feed means the first section is empty, so "\n"
// alone gives two empty sections, while empty text lacks the separator and fails.
bool ExtractTwoSections(std::string_view text, std::string_view& first, std::string_view& second) {
  if (text.empty()) return false;
  if (text.front() == '\n') {
    first = {};
    second = text.substr(1);
    return true;
  }
  const std::size_t pair = text.find("\n\n");
  if (pair == std::string_view::npos) return false;
  first = text.substr(0, pair + 1);
  second = text.substr(pair + 2);
  return true;
}

void AppendDecimal(std::string& out, std::uint64_t value) {
  // The largest 64-bit value has 20 digits, so the conversion cannot run out of room and its error
  // code needs no test.
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, written.ptr);
}

// Writes the four fields in the order ParseAppliedHead reads them. It does not test that keys and
// counter fit together; that comes out when Checked decodes the header.
void AppendHead(std::string& out, const SyncAppliedHead& head) {
  out.append(head.peerId);
  out.push_back('\t');
  AppendDecimal(out, head.appliedCounter);
  out.push_back('\t');
  out.append(head.generationKey ? std::string_view(*head.generationKey) : kNull);
  out.push_back('\t');
  out.append(head.resultKey ? std::string_view(*head.resultKey) : kNull);
}

// The writer only writes trees the parser reads, so release builds check what costs no more than
// writing: the header, read back with empty sections, the length and the encoding. Debug builds,
// the tests and the fuzz targets decode the whole body again.
SyncEncodeResult Checked(std::string text, std::size_t headerEnd, SyncWireTag expected) {
  SyncEncodeResult result;
  result.status = 2;
#ifdef NDEBUG
  // headerEnd is the index of the header's line feed, so one more byte takes that line feed along.
  std::string header = text.substr(0, headerEnd + 1);
  // Even with both sections empty, a BOOTSTRAP needs its separator, or ExtractTwoSections refuses
  // the payload.
  if (expected == SyncWireTag::bootstrap) header.push_back('\n');
  if (DecodeSyncWire(SyncSender::kServer, header).tag != expected) return result;
  if (text.size() > kSyncMaxBodyBytes) {
    Refuse("the body is " + std::to_string(text.size()) + " bytes");
    return result;
  }
  // The decode above saw only the header, so the encoding of the rows still has to be checked
  // here.
  if (!IsWellFormedUtf8(text)) {
    Refuse("the body is not valid UTF-8");
    return result;
  }
#else
  (void)headerEnd;
  if (DecodeSyncWire(SyncSender::kServer, text).tag != expected) return result;
#endif
  result.status = 0;
  result.text = std::move(text);
  return result;
}

}  // namespace

bool IsPeerId(std::string_view text) { return IsRelease4PeerId(text); }
bool IsGenerationKey(std::string_view text) { return IsRelease4GenerationKey(text); }
bool IsResultKey(std::string_view text) { return IsRelease4ResultKey(text); }
bool IsNonce(std::string_view text) { return IsRelease4ResultKey(text); }

SyncWireResult DecodeSyncWire(SyncSender sender, std::string_view body) {
  WireRefusalSlot().clear();
  // Stays at its defaults and is what each refusal returns, so sections already parsed into result
  // do not reach the caller.
  const SyncWireResult malformed;
  if (body.empty() || body.size() > kSyncMaxBodyBytes) {
    Refuse("the body is " + std::to_string(body.size()) + " bytes");
    return malformed;
  }
  if (!IsWellFormedUtf8(body)) {
    Refuse("the body is not valid UTF-8");
    return malformed;
  }
  const std::size_t lineFeed = body.find('\n');
  if (lineFeed == std::string_view::npos) {
    Refuse("the body carries no header line");
    return malformed;
  }
  // The fields are counted before the header is cut, so a header of millions of TABs is refused
  // without a part for each.
  const std::string_view header = body.substr(0, lineFeed);
  // The count is one more than the TABs, so an empty header still has one, empty, field.
  const std::size_t fieldCount = CountByte(header, '\t') + 1;
  // Past seven fields only the role is cut out, yet fieldCount keeps the true number. The branches
  // below must test fieldCount before they index fields, because the vector may hold a single
  // entry.
  const std::vector<std::string_view> fields =
      fieldCount <= kMaxHeaderFields
          ? Split(header, '\t')
          : std::vector<std::string_view>{header.substr(0, header.find('\t'))};
  const std::string_view payload = body.substr(lineFeed + 1);
  const std::string_view role = fields.front();
  SyncWireResult result;

  if (role == "TABLE") {
    if (sender != SyncSender::kPeer || fieldCount != 7) {
      Refuse("the TABLE header carries " + std::to_string(fieldCount) + " atoms");
      return malformed;
    }
    SyncAppliedHead parent;
    if (!ParseAppliedHead(fields[1], fields[2], fields[3], fields[4], parent)) {
      Refuse("the TABLE parent head is unreadable");
      return malformed;
    }
    std::uint64_t counter = 0;
    // A request is exactly one ahead of its parent: parent counter 4 accepts only 5, and a fresh
    // parent at 0 accepts only 1. The parent is held below the maximum before 1 is added, so the
    // sum stays in range.
    if (!ParseCanonicalUnsigned(fields[5], kSyncMaxCanonicalUnsigned, counter) ||
        parent.appliedCounter >= kSyncMaxCanonicalUnsigned ||
        counter != parent.appliedCounter + 1 || !IsGenerationKey(fields[6])) {
      Refuse("the TABLE request does not follow its parent head");
      return malformed;
    }
    std::size_t rows = 0;
    // Runs before ParseTree because it has to stop an oversized table before its nodes take up
    // memory. It also fills rows for the message.
    if (EstimateParsedBytes(payload, rows) > kSyncMaxTableTreeBytes) {
      Refuse("the TABLE's " + std::to_string(rows) + " rows would take more than " +
             std::to_string(kSyncMaxTableTreeBytes >> 20) + " MiB to read");
      return malformed;
    }
    if (!ParseTree(payload, TreeMode::kChange, result.changeSection)) return malformed;
    result.tag = SyncWireTag::table;
    // Copies the peer id out of parent, so it must come before the move on the next line.
    result.tableRequest = SyncRequest{parent.peerId, counter, std::string(fields[6])};
    result.tableParentHead = std::move(parent);
    return result;
  }

  if (role == "REPLY") {
    if (sender != SyncSender::kServer || fieldCount != 6 || !IsNonce(fields[5])) {
      return malformed;
    }
    SyncAppliedHead head;
    // ParseAppliedHead accepts counter 0, but a reply answers an applied request, so its head must
    // be at 1 or higher.
    if (!ParseAppliedHead(fields[1], fields[2], fields[3], fields[4], head) ||
        head.appliedCounter == 0) {
      return malformed;
    }
    if (!ParseTree(payload, TreeMode::kAnswer, result.answerSection)) return malformed;
    result.tag = SyncWireTag::reply;
    result.replyHead = std::move(head);
    result.nonce.assign(fields[5]);
    return result;
  }

  if (role == "BOOTSTRAP") {
    if (sender != SyncSender::kServer || fieldCount != 6 || !IsNonce(fields[5])) {
      return malformed;
    }
    // Unlike in REPLY, the head may be absent here; the answer section must then be empty.
    std::optional<SyncAppliedHead> head;
    if (!ParseOptionalServerHead(fields[1], fields[2], fields[3], fields[4], head)) {
      return malformed;
    }
    std::string_view first;
    std::string_view second;
    if (!ExtractTwoSections(payload, first, second)) return malformed;
    IdentityFacts fullFacts;
    IdentityFacts answerFacts;
    if (!ParseTree(first, TreeMode::kFull, result.fullSection, fullFacts) ||
        !ParseTree(second, TreeMode::kAnswer, result.answerSection, answerFacts)) {
      return malformed;
    }
    // Each parse already refused a repeated identity, so comparing the facts is the check.
    if (!CrossSectionFactsAgree(fullFacts, answerFacts, false) ||
        (!head && !result.answerSection.empty())) {
      return malformed;
    }
    result.tag = SyncWireTag::bootstrap;
    result.bootstrapHead = std::move(head);
    result.nonce.assign(fields[5]);
    return result;
  }

  Refuse("the body carries the role " + std::string(role) + " this sender cannot send");
  return malformed;
}

SyncEncodeResult EncodeSyncBootstrap(const std::optional<SyncAppliedHead>& head,
                                     std::string_view nonce, const std::vector<SyncTreeNode>& full,
                                     const std::vector<SyncTreeNode>& answer) {
  std::string rows;
  SerializeTreeNodes(full, 0, false, rows);
  return EncodeSyncBootstrapSection(head, nonce, rows, answer);
}

SyncEncodeResult EncodeSyncBootstrapSection(const std::optional<SyncAppliedHead>& head,
                                            std::string_view nonce, std::string_view fullRows,
                                            const std::vector<SyncTreeNode>& answer) {
  std::string text = "BOOTSTRAP\t";
  if (head) {
    AppendHead(text, *head);
  } else {
    // Spells the absent head in the one form ParseOptionalServerHead accepts.
    text.append("~n\t0\t~n\t~n");
  }
  text.push_back('\t');
  text.append(nonce);
  const std::size_t headerEnd = text.size();
  text.push_back('\n');
  // Only a peer with a mailbox has an answer to read.
  if (!head && !answer.empty()) {
    // This path returns before Checked, whose decode would have emptied the slot, so older text is
    // dropped here. The test cannot be left to Checked either: its release form decodes the header
    // with empty sections and would not see the answer.
    WireRefusalSlot().clear();
    Refuse("a BOOTSTRAP without a head carries an answer");
    return SyncEncodeResult{2, {}};
  }
  text.reserve(text.size() + fullRows.size() + 1);
  text.append(fullRows);
  // Makes the empty line between the sections. Non-empty fullRows must therefore end in a line
  // feed: "a\n" becomes "a\n\n", which ExtractTwoSections can find.
  text.push_back('\n');
  SerializeTreeNodes(answer, 0, false, text);
  return Checked(std::move(text), headerEnd, SyncWireTag::bootstrap);
}

// A head with counter 0 comes back with status 2, since the decoder that Checked calls refuses it
// for this role.
SyncEncodeResult EncodeSyncReply(const SyncAppliedHead& head, std::string_view nonce,
                                 const std::vector<SyncTreeNode>& answer) {
  std::string text = "REPLY\t";
  AppendHead(text, head);
  text.push_back('\t');
  text.append(nonce);
  const std::size_t headerEnd = text.size();
  text.push_back('\n');
  SerializeTreeNodes(answer, 0, false, text);
  return Checked(std::move(text), headerEnd, SyncWireTag::reply);
}

}  // namespace vlt3::reaper
