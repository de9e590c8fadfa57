/*
 * Feeds the raw input to the verifying manifest parser as a signed envelope and checks the
 * outcome.
 */
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_trust.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vlt3::updates;
  static const ReleaseManifestTrust trust = fuzz::FuzzTrust();
  const fuzz::AcceptingCryptoProvider crypto;
  const std::string_view envelope(reinterpret_cast<const char*>(data), size);
  // Every field starts filled, so a failure that forgets to clear one is noticed.
  ReleaseManifest manifest{"x", "x", "x", "x", "x"};
  std::string error;
  const bool ok = ParseAndVerifyReleaseManifest(envelope, trust, crypto, &manifest, &error);
  fuzz::CheckOutcome(ok, manifest, error);
  return 0;
}
