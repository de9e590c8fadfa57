#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sync/sync_frames.h"
#include "sync/wire_text.h"

// The three messages that open a session: "HELLO", "PROJECT" and "OPEN".
namespace vlt3::reaper {

enum class SyncControlTag : std::int32_t {
  hello = 0,
  project = 1,
  open = 2,
  malformed_control = 3,
};

struct SyncControlResult {
  SyncControlTag tag = SyncControlTag::malformed_control;
  std::uint64_t schema = 0;
  std::string projectIdentity;
  // OPEN's second field exactly as sent; absent for "~n".
  std::optional<std::string> peerId;
};

SyncControlResult DecodeSyncControl(SyncSender sender, std::string_view body);
// The unframed body.
SyncEncodeResult EncodeSyncControl(const SyncControlResult& control);

}  // namespace vlt3::reaper
