// Feeds bytes to the frame decoder in chunks whose sizes come from the input itself, and checks
// that chunking never changes the outcome and that nothing past the incoming cap is buffered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sync/sync_frames.h"

namespace {

using vlt3::reaper::SyncFrameDecoder;
using vlt3::reaper::SyncFrameResult;
using vlt3::reaper::SyncFrameTag;

SyncFrameResult Feed(std::string_view stream, std::string_view sizes) {
  SyncFrameDecoder decoder;
  SyncFrameResult result;
  std::size_t next = 0;
  while (!stream.empty()) {
    std::size_t chunk = stream.size();
    if (next < sizes.size()) chunk = 1 + static_cast<unsigned char>(sizes[next++]) % 16;
    chunk = std::min(chunk, stream.size());
    result = decoder.Push(stream.substr(0, chunk));
    stream.remove_prefix(chunk);
    if (decoder.Buffer().size() > vlt3::reaper::kSyncMaxIncomingFrameBytes + 10) std::abort();
    if (result.tag != SyncFrameTag::need_more) {
      // Whatever follows a body or a refusal is refused without being taken.
      const std::size_t held = decoder.Buffer().size();
      if (!stream.empty() && decoder.Push(stream).tag != SyncFrameTag::malformed_frame) {
        std::abort();
      }
      if (decoder.Buffer().size() != held) std::abort();
      return result;
    }
  }
  return decoder.Finish();
}

// Feeds what the decoder says belongs to the frame, as the server does: no rest ever comes back.
SyncFrameResult FeedByFrame(std::string_view stream) {
  SyncFrameDecoder decoder;
  while (!stream.empty()) {
    const std::size_t piece = decoder.FrameBytesWithin(stream);
    if (piece == 0 || piece > stream.size()) std::abort();
    SyncFrameResult result = decoder.Push(stream.substr(0, piece));
    stream.remove_prefix(piece);
    if (result.tag != SyncFrameTag::need_more) {
      if (!result.rest.empty()) std::abort();
      return result;
    }
  }
  return decoder.Finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.empty() ? 0 : static_cast<unsigned char>(input[0]) % 8 + 1;
  const std::string_view sizes = input.substr(0, std::min(split, input.size()));
  const std::string_view stream = input.substr(sizes.size());

  const SyncFrameResult chunked = Feed(stream, sizes);
  const SyncFrameResult whole = Feed(stream, {});
  if (chunked.tag != whole.tag || chunked.body != whole.body || chunked.rest != whole.rest) {
    // A body ends the feed at the chunk that completes it, so only the rest may differ.
    if (chunked.tag != SyncFrameTag::body || whole.tag != SyncFrameTag::body ||
        chunked.body != whole.body) {
      std::abort();
    }
  }
  const SyncFrameResult byFrame = FeedByFrame(stream);
  if (byFrame.tag != whole.tag || byFrame.body != whole.body) std::abort();
  if (chunked.tag == SyncFrameTag::body) {
    if (chunked.body.empty()) std::abort();
    const vlt3::reaper::SyncEncodeResult framed = vlt3::reaper::EncodeFrame(chunked.body);
    if (framed.status == 0 && stream.substr(0, framed.text.size()) != framed.text) std::abort();
  }
  return 0;
}
