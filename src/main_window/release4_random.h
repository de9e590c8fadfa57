// The 22-character random ids of the MA update server and of new product objects: 16 bytes of
// the platform's secure random source written in base 62.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sync/sync_hooks.h"
#include "updates/crypto_provider.h"

namespace vlt3 {

inline constexpr std::size_t kRelease4RandomBytes = 16;
inline constexpr std::size_t kRelease4RandomLength = 22;
inline constexpr char kSecureRandomFailedText[] = "Secure random source failed";

// The bytes as one big-endian number in 22 base-62 digits of [0-9A-Za-z], most significant
// first, padded with "0".
std::string Release4RandomText(const std::array<std::uint8_t, kRelease4RandomBytes>& bytes);

// Every purpose gets a value of the same form. A failing source gives status 1 with its text,
// or kSecureRandomFailedText when it gave none.
reaper::SyncRandomResult SampleRelease4Random(const updates::CryptoProvider& provider,
                                              reaper::SyncRandomPurpose purpose);
// The same from the platform's provider.
reaper::SyncRandomResult SampleRelease4Random(reaper::SyncRandomPurpose purpose);

}  // namespace vlt3
