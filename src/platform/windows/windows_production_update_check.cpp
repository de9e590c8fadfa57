/*
 * Runs an update check with the Windows parts plugged in: BCrypt for the cryptography and WinHTTP
 * for the manifest, whose fetch holds the caller's cancel pointer, so the flag must outlive it.
 */
#include "platform/windows/windows_crypto_provider.h"
#include "platform/windows/windows_manifest_fetch.h"
#include "updates/update_check.h"

namespace vlt3::updates {

UpdateCheckResult CheckForProductionUpdate(std::string_view running_version,
                                           const std::atomic<bool>* cancel) {
  const WindowsCryptoProvider crypto;
  const ManifestFetch fetch = [cancel](std::string* body, std::string* error) {
    return FetchProductionManifestWindows(body, error, kMaxManifestBytes, cancel);
  };
  return CheckForUpdates(running_version, ProductionReleaseManifestTrust(), crypto, fetch);
}

}  // namespace vlt3::updates
