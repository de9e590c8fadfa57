#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "updates/crypto_provider.h"
#include "updates/release_manifest.h"

namespace vlt3::updates {

inline constexpr int kUpdateStatusUpToDate = 0;
inline constexpr int kUpdateStatusAvailable = 1;
inline constexpr int kUpdateStatusFailed = 2;

// The outcome of one update check.
struct UpdateCheckResult {
  int status = kUpdateStatusFailed;
  // Empty when the check failed; download_url holds the release bundle address.
  ReleaseManifest manifest;
  std::string message;
};

// The running version every check compares against.
inline constexpr std::string_view kProductUpdateVersion = "6.0.0-beta";

inline constexpr std::string_view kReleaseManifestPath = "/releases/latest.vlt3manifest";
inline constexpr std::string_view kReleaseManifestMediaType =
    "application/vnd.veltrac3.update-manifest";
inline constexpr std::size_t kMaxManifestBytes = 65536;

// Fills `body` and returns true, or returns false with a reason in `error`.
using ManifestFetch = std::function<bool(std::string* body, std::string* error)>;

UpdateCheckResult CheckForUpdates(std::string_view running_version,
                                  const ReleaseManifestTrust& trust, const CryptoProvider& crypto,
                                  const ManifestFetch& fetch);

// The check with the built-in trust, the platform's crypto provider and the platform's HTTPS
// fetch. `cancel` (may be null) ends a running fetch early when it becomes true. Each platform
// layer supplies the body.
UpdateCheckResult CheckForProductionUpdate(std::string_view running_version,
                                           const std::atomic<bool>* cancel = nullptr);

}  // namespace vlt3::updates
