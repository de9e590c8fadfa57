/*
 * Runs one input through the manifest payload parser, the version comparison and the Base64url
 * decoder. Each has its own abort condition, and none waits on another's result.
 */
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_trust.h"
#include "updates/base64url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vlt3::updates;
  static const ReleaseManifestTrust trust = fuzz::FuzzTrust();
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  ReleaseManifest manifest{"x", "x", "x", "x", "x"};
  std::string error;
  const bool ok = ParseReleaseManifestPayload(text, trust, &manifest, &error);
  fuzz::CheckOutcome(ok, manifest, error);

  // The same bytes as a version pair and as Base64url text.
  const std::size_t split = text.find('\n');
  int order = 0;
  if (split != std::string_view::npos &&
      CompareReleaseVersions(text.substr(0, split), text.substr(split + 1), &order, nullptr) &&
      (order < -1 || order > 1)) {
    std::abort();
  }
  std::vector<std::uint8_t> bytes;
  // Each character carries six bits, so 4 characters give a size of 3 bytes. Accepted text must
  // encode back to itself, which rules out two spellings of the same bytes.
  if (DecodeBase64UrlUnpadded(text, text.size() * 6 / 8, &bytes, nullptr) &&
      EncodeBase64UrlUnpadded(bytes.data(), bytes.size()) != text) {
    std::abort();
  }
  return 0;
}
