#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vlt3::updates {

// RFC 4648 section 5.
inline constexpr std::string_view kBase64UrlAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Strict reader: unpadded, canonical (zero unused bits) and exactly `expected_size` bytes long.
// On failure `out` is erased and emptied.
bool DecodeBase64UrlUnpadded(std::string_view text, std::size_t expected_size,
                             std::vector<std::uint8_t>* out, std::string* error);

// Unpadded Base64url; a null pointer with a non-zero length gives the empty text.
std::string EncodeBase64UrlUnpadded(const std::uint8_t* data, std::size_t length);

// Overwrites the bytes with zeros in a way the compiler does not drop.
void SecureErase(void* data, std::size_t length);

}  // namespace vlt3::updates
