/*
 * Reads and writes the one-line control messages: HELLO and OPEN from the peer, PROJECT from the
 * server. The decoder checks the body as a whole, then the role with its sender and field count,
 * then the values, and sets the tag last. The encoder passes its own text through that decoder, so
 * a message it hands out is one the other side can read.
 */
#include "sync/sync_control.h"

#include <algorithm>
#include <charconv>

namespace vlt3::reaper {
namespace {

// Accepts 1 up to kSyncMaxBodyBytes, and writes schema only on success.
bool ParseSchema(std::string_view field, std::uint64_t& schema) {
  std::uint64_t value = 0;
  if (!ParseCanonicalUnsigned(field, kSyncMaxCanonicalUnsigned, value)) return false;
  if (value < 1 || value > kSyncMaxBodyBytes) return false;
  schema = value;
  return true;
}

void AppendDecimal(std::string& out, std::uint64_t value) {
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, written.ptr);
}

}  // namespace

SyncControlResult DecodeSyncControl(SyncSender sender, std::string_view body) {
  const SyncControlResult malformed;
  // An empty body skips this test, matches no role and is refused at the end.
  if (!body.empty() && !IsWellFormedUtf8(body)) return malformed;
  if (body.find_first_of("\n\r") != std::string_view::npos) return malformed;
  // No control message has more than three fields; more are refused before the body is cut.
  if (CountByte(body, '\t') > 2) return malformed;
  const std::vector<std::string_view> fields = Split(body, '\t');
  const std::string_view role = fields.front();
  SyncControlResult result;
  if (role == "HELLO") {
    if (sender != SyncSender::kPeer || fields.size() != 2) return malformed;
    if (!ParseSchema(fields[1], result.schema)) return malformed;
    result.tag = SyncControlTag::hello;
    return result;
  }
  if (role == "PROJECT") {
    if (sender != SyncSender::kServer || fields.size() != 3 || fields[2].empty()) {
      return malformed;
    }
    if (!ParseSchema(fields[1], result.schema)) return malformed;
    // Tested again after decoding, because the check above saw only the escaped text.
    if (!DecodeEscaped(fields[2], result.projectIdentity) || result.projectIdentity.empty()) {
      return malformed;
    }
    result.tag = SyncControlTag::project;
    return result;
  }
  if (role == "OPEN") {
    if (sender != SyncSender::kPeer || fields.size() != 2 || fields[1].empty()) return malformed;
    // "~n" leaves peerId unset; the open tag still marks the message as valid.
    if (fields[1] != "~n") result.peerId.emplace(fields[1]);
    result.tag = SyncControlTag::open;
    return result;
  }
  return malformed;
}

SyncEncodeResult EncodeSyncControl(const SyncControlResult& control) {
  SyncEncodeResult refused;
  std::string text;
  SyncSender sender = SyncSender::kPeer;
  switch (control.tag) {
    case SyncControlTag::hello:
      text = "HELLO\t";
      // The decoder refuses schema 0, so an unset schema goes out as 1.
      AppendDecimal(text, control.schema == 0 ? 1 : control.schema);
      break;
    case SyncControlTag::project:
      text = "PROJECT\t";
      AppendDecimal(text, control.schema == 0 ? 1 : control.schema);
      text.push_back('\t');
      AppendEscaped(text, control.projectIdentity);
      // The check below decodes as this sender, and PROJECT is accepted only from the server.
      sender = SyncSender::kServer;
      break;
    case SyncControlTag::open:
      // An unset id is written as "~n", but one that is set and empty has no written form.
      if (control.peerId && control.peerId->empty()) return refused;
      text = "OPEN\t";
      text.append(control.peerId ? *control.peerId : std::string("~n"));
      break;
    default:
      return refused;
  }
  // The decoder has no length limit of its own, so the size is checked here.
  if (text.empty() || text.size() > kSyncMaxBodyBytes) return refused;
  // Catches values that break the line apart: a TAB inside a peer id makes three fields where OPEN
  // allows two.
  if (DecodeSyncControl(sender, text).tag == SyncControlTag::malformed_control) return refused;
  SyncEncodeResult result;
  result.status = 0;
  result.text = std::move(text);
  return result;
}

}  // namespace vlt3::reaper
