#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sync/wire_text.h"

// Frames on the byte stream: the body length in decimal, a line feed, then the body.
namespace vlt3::reaper {

// The largest frame this server buffers from a peer. The protocol allows up to 999,999,999
// bytes, but a peer must not make REAPER's UI thread hold gigabytes; a longer announcement is
// refused as soon as its length prefix is read.
inline constexpr std::uint64_t kSyncMaxIncomingFrameBytes = 64ULL * 1024 * 1024;

enum class SyncFrameTag : std::int32_t {
  need_more = 0,
  body = 1,
  closed = 2,
  malformed_frame = 3,
};

struct SyncFrameResult {
  SyncFrameTag tag = SyncFrameTag::need_more;
  std::string body;
  std::string rest;
  // Why the frame was refused.
  std::string refusal;
};

struct SyncEncodeResult {
  std::int32_t status = 1;
  std::string text;
};

// Takes at most one body between resets; bytes after it come back as the rest.
class SyncFrameDecoder {
 public:
  SyncFrameResult Push(std::string_view bytes);
  SyncFrameResult Finish();
  SyncFrameResult Parse(bool final);
  void Reset();
  // How many leading bytes of `bytes` belong to the frame being read: never past its end, and
  // only up to the line feed while its length is unknown.
  std::size_t FrameBytesWithin(std::string_view bytes) const;

  // What is held of the frame being read: the prefix until it is read, then the body's bytes.
  const std::string& Buffer() const { return buffer_; }
  // Whether part of a frame has been taken and its body is not complete.
  bool HoldsPartialFrame() const { return (prefixRead_ && !finished_) || !buffer_.empty(); }
  bool IsFinished() const { return finished_; }

 private:
  SyncFrameResult Malformed(std::string refusal);
  // What a finished decoder answers to anything more.
  SyncFrameResult Latched();
  // Reads the length prefix once its line feed or its tenth byte is in the buffer. Returns
  // false with the reason in `refusal` when the prefix is malformed.
  bool ReadPrefix(std::string& refusal);

  std::string buffer_;
  bool finished_ = false;
  bool prefixRead_ = false;
  std::uint64_t bodyLength_ = 0;
};

SyncEncodeResult EncodeFrame(std::string_view body);

}  // namespace vlt3::reaper
