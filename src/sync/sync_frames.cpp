/*
 * Splits a peer's byte stream into length-prefixed bodies and builds such frames for sending. Push
 * feeds a buffer that first holds the length prefix and, once ReadPrefix has accepted it, only
 * what follows. Parse then hands out the body together with whatever came after it. A delivered
 * body or a refusal sets finished_, and from then on the decoder answers with an error until
 * Reset. The caller therefore resets between frames and pushes the returned rest again itself.
 */
#include "sync/sync_frames.h"

#include <algorithm>
#include <charconv>

namespace vlt3::reaper {
namespace {

// Nine digits can spell the protocol's largest length, so the line feed must come by the tenth
// byte.
constexpr std::size_t kMaxPrefixDigits = 9;

std::string OverCapRefusal(std::uint64_t announced) {
  return "the frame announces " + std::to_string(announced) + " bytes, more than the " +
         std::to_string(kSyncMaxIncomingFrameBytes) + " this server takes";
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Also the answer after a body was delivered normally, so this tag alone does not mean the peer
// sent something wrong.
SyncFrameResult SyncFrameDecoder::Latched() {
  SyncFrameResult result;
  result.tag = SyncFrameTag::malformed_frame;
  result.refusal = "the decoder takes nothing more until it is reset";
  return result;
}

SyncFrameResult SyncFrameDecoder::Malformed(std::string refusal) {
  finished_ = true;
  SyncFrameResult result;
  result.tag = SyncFrameTag::malformed_frame;
  result.refusal = std::move(refusal);
  return result;
}

// True with prefixRead_ still false means that more bytes are needed: fewer than ten have come and
// none is a line feed.
bool SyncFrameDecoder::ReadPrefix(std::string& refusal) {
  const std::size_t lineFeed = std::string_view(buffer_).substr(0, kMaxPrefixDigits + 1).find('\n');
  if (lineFeed == std::string::npos) {
    if (buffer_.size() <= kMaxPrefixDigits) return true;
    refusal = "the length prefix has no line feed within " + std::to_string(kMaxPrefixDigits + 1) +
              " bytes";
    return false;
  }
  if (lineFeed == 0) {
    refusal = "the frame starts with a line feed where its length belongs";
    return false;
  }
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < lineFeed; ++i) {
    const char c = buffer_[i];
    if (!IsDigit(c)) {
      refusal = "the length prefix holds a byte that is not a digit";
      return false;
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so value never passes the limit. With a limit of 25, value 2 and
    // digit 7 give (25 - 7) / 10 = 1, and 2 > 1 refuses 27; digit 5 gives 2 and lets 25 through.
    if (value > (kSyncMaxBodyBytes - digit) / 10) {
      refusal = "the length prefix is over " + std::to_string(kSyncMaxBodyBytes);
      return false;
    }
    value = value * 10 + digit;
  }
  // Each length has one spelling: "05" is refused here, while a lone "0" goes on to the zero
  // check.
  if (lineFeed > 1 && buffer_[0] == '0') {
    refusal = "the length prefix has a leading zero";
    return false;
  }
  if (value == 0) {
    refusal = "the frame announces 0 bytes";
    return false;
  }
  if (value > kSyncMaxIncomingFrameBytes) {
    refusal = OverCapRefusal(value);
    return false;
  }
  prefixRead_ = true;
  bodyLength_ = value;
  // From here the buffer holds body bytes only, so the body leaves without a move to its front.
  buffer_.erase(0, lineFeed + 1);
  return true;
}

SyncFrameResult SyncFrameDecoder::Push(std::string_view bytes) {
  if (finished_) return Latched();
  // With "12" buffered, room is 8. If the prefix is still open after this block, head covered all
  // of bytes, so the later append adds nothing.
  if (!prefixRead_) {
    // Take only the prefix part first, so a refused prefix buffers none of its body.
    const std::size_t room = kMaxPrefixDigits + 1 - std::min(buffer_.size(), kMaxPrefixDigits + 1);
    const std::size_t lineFeed = bytes.substr(0, room).find('\n');
    const std::size_t head =
        lineFeed == std::string_view::npos ? std::min(room, bytes.size()) : lineFeed + 1;
    buffer_.append(bytes.substr(0, head));
    bytes.remove_prefix(head);
    std::string refusal;
    if (!ReadPrefix(refusal)) return Malformed(std::move(refusal));
  }
  if (prefixRead_ && buffer_.size() + bytes.size() > buffer_.capacity()) {
    // Grow for what has arrived, not for what the peer announced: a ten-byte prefix must not make
    // the server allocate the frame cap up front. Doubling keeps appends linear, and the cap at
    // the announced size keeps the buffer within the frame.
    const auto announced = static_cast<std::size_t>(bodyLength_);
    buffer_.reserve(
        std::min(announced, std::max(2 * buffer_.capacity(), buffer_.size() + bytes.size())));
  }
  buffer_.append(bytes);
  return Parse(false);
}

SyncFrameResult SyncFrameDecoder::Finish() { return Parse(true); }

SyncFrameResult SyncFrameDecoder::Parse(bool final) {
  if (finished_) return Latched();
  SyncFrameResult result;
  if (buffer_.empty()) {
    if (final) {
      finished_ = true;
      result.tag = SyncFrameTag::closed;
    }
    return result;
  }
  if (!prefixRead_) {
    std::string refusal;
    if (!ReadPrefix(refusal)) return Malformed(std::move(refusal));
    if (!prefixRead_) {
      if (final) return Malformed("the input ended inside the length prefix");
      return result;
    }
  }
  const auto length = static_cast<std::size_t>(bodyLength_);
  // For a length of 5 and a buffer of "helloab", the body is "hello" and the rest "ab". The rest
  // must be copied out before the resize cuts it off.
  if (buffer_.size() >= length) {
    finished_ = true;
    result.tag = SyncFrameTag::body;
    result.rest.assign(buffer_, length, std::string::npos);
    // The body leaves in the buffer itself, so a large frame is never held twice.
    buffer_.resize(length);
    result.body = std::move(buffer_);
    // A moved-from string has unspecified content; clearing it makes HoldsPartialFrame report
    // false after a complete body.
    buffer_.clear();
    return result;
  }
  if (final) {
    return Malformed("the input ended after " + std::to_string(buffer_.size()) + " of the " +
                     std::to_string(length) + " bytes the frame announces");
  }
  return result;
}

// Changes nothing, and uses the same prefix arithmetic as Push, so the two must change together.
// With a length of 10 and 7 bytes buffered, 5 more bytes give 3. The inner min keeps the
// subtraction from wrapping below zero.
std::size_t SyncFrameDecoder::FrameBytesWithin(std::string_view bytes) const {
  if (finished_) return bytes.size();
  if (!prefixRead_) {
    const std::size_t room = kMaxPrefixDigits + 1 - std::min(buffer_.size(), kMaxPrefixDigits + 1);
    const std::size_t lineFeed = bytes.substr(0, room).find('\n');
    return lineFeed == std::string_view::npos ? std::min(room, bytes.size()) : lineFeed + 1;
  }
  const auto end = static_cast<std::size_t>(bodyLength_);
  return std::min(bytes.size(), end - std::min(end, buffer_.size()));
}

// Clearing alone would keep the capacity, which a large unfinished frame may have grown to many
// megabytes.
void SyncFrameDecoder::Reset() {
  buffer_.clear();
  buffer_.shrink_to_fit();
  finished_ = false;
  prefixRead_ = false;
  bodyLength_ = 0;
}

// "hello" becomes "5", a line feed and "hello". A refused body leaves status 1 and no text; an
// empty one is refused because ReadPrefix takes no zero length. The limit is the protocol's, not
// the smaller incoming cap, so a frame built here can be larger than this decoder accepts.
SyncEncodeResult EncodeFrame(std::string_view body) {
  SyncEncodeResult result;
  if (body.empty() || body.size() > kSyncMaxBodyBytes || !IsWellFormedUtf8(body)) return result;
  char digits[16];
  const auto written = std::to_chars(digits, digits + sizeof digits, body.size());
  result.text.reserve(static_cast<std::size_t>(written.ptr - digits) + 1 + body.size());
  result.text.append(digits, written.ptr);
  result.text.push_back('\n');
  result.text.append(body);
  result.status = 0;
  return result;
}

}  // namespace vlt3::reaper
