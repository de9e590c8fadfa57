/*
 * Builds the trust anchor from hex text fixed at compile time. If any setting is malformed, the
 * anchor comes back with nothing but its key id; if only the key has the wrong length, the other
 * values are filled in but the anchor stays unconfigured. A key of full length still has to pass
 * the common anchor check before the result counts as configured.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "updates/release_manifest.h"

// Build settings (hex-encoded so no value needs escaping); empty unless the release publisher
// configures them.
#ifndef VLT3_UPDATE_PUBLIC_KEY_HEX
#define VLT3_UPDATE_PUBLIC_KEY_HEX ""
#endif
#ifndef VLT3_UPDATE_SIGNATURE_DOMAIN_HEX
#define VLT3_UPDATE_SIGNATURE_DOMAIN_HEX ""
#endif
#ifndef VLT3_UPDATE_PAYLOAD_DOMAIN_HEX
#define VLT3_UPDATE_PAYLOAD_DOMAIN_HEX ""
#endif
#ifndef VLT3_UPDATE_PAYLOAD_PRODUCT_HEX
#define VLT3_UPDATE_PAYLOAD_PRODUCT_HEX ""
#endif
#ifndef VLT3_UPDATE_DOWNLOAD_HOST_HEX
#define VLT3_UPDATE_DOWNLOAD_HOST_HEX ""
#endif

namespace vlt3::updates {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two digits make one byte, high digit first: "4a" gives 4 * 16 + 10 = 74. An odd length or a
// non-hex character gives nullopt, never a partial result.
std::optional<std::string> DecodeHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexValue(hex[i]);
    const int low = HexValue(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

}  // namespace

ReleaseManifestTrust ProductionReleaseManifestTrust() {
  ReleaseManifestTrust trust;
  trust.key_id = std::string(kProductionReleaseKeyId);
  const auto key = DecodeHex(VLT3_UPDATE_PUBLIC_KEY_HEX);
  const auto signature_domain = DecodeHex(VLT3_UPDATE_SIGNATURE_DOMAIN_HEX);
  const auto payload_domain = DecodeHex(VLT3_UPDATE_PAYLOAD_DOMAIN_HEX);
  const auto payload_product = DecodeHex(VLT3_UPDATE_PAYLOAD_PRODUCT_HEX);
  const auto download_host = DecodeHex(VLT3_UPDATE_DOWNLOAD_HOST_HEX);
  if (!key || !signature_domain || !payload_domain || !payload_product || !download_host) {
    return trust;
  }
  trust.signature_domain = *signature_domain;
  trust.payload_domain = *payload_domain;
  trust.payload_product = *payload_product;
  trust.download_host = *download_host;
  // The setting holds X then Y; the blob puts the P-256 public header in front.
  if (key->size() == 64) {
    std::copy(kP256PublicKeyBlobHeader.begin(), kP256PublicKeyBlobHeader.end(),
              trust.public_key.begin());
    // The 8 header bytes and these 64 fill the 72-byte blob exactly, which is why the size test
    // guards the copy.
    std::copy(key->begin(), key->end(), trust.public_key.begin() + kP256PublicKeyBlobHeader.size());
    // Must be set before the call below, which refuses an anchor whose flag is false; it is taken
    // back if another value has the wrong form.
    trust.configured = true;
    if (!IsReleaseManifestTrustConfigured(trust)) trust.configured = false;
  }
  return trust;
}

}  // namespace vlt3::updates
