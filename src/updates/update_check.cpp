/*
 * Decides whether a newer release exists by passing a chain of gates: a usable fetch callback,
 * configured trust, a fetched body, a verified manifest and a version comparison. A gate that
 * fails returns at once with the default failed status and a message; the status changes only
 * after the comparison has succeeded.
 */
#include "updates/update_check.h"

namespace vlt3::updates {

UpdateCheckResult CheckForUpdates(std::string_view running_version,
                                  const ReleaseManifestTrust& trust, const CryptoProvider& crypto,
                                  const ManifestFetch& fetch) {
  UpdateCheckResult result;
  if (!fetch) {
    result.message = "Update check is unavailable";
    return result;
  }
  // Without a trust anchor nothing could be verified, so the server is not asked at all.
  if (!IsReleaseManifestTrustConfigured(trust)) {
    result.message = "update manifest trust is not configured";
    return result;
  }
  std::string body;
  std::string error;
  if (!fetch(&body, &error)) {
    result.message = error.empty() ? "Could not check for updates" : error;
    return result;
  }
  error.clear();
  if (!ParseAndVerifyReleaseManifest(body, trust, crypto, &result.manifest, &error)) {
    // A refused parse may have filled some fields, so the manifest is reset to keep it empty in a
    // failed result.
    result.manifest = ReleaseManifest{};
    result.message = error.empty() ? "Update manifest is invalid" : error;
    return result;
  }
  int order = 0;
  error.clear();
  if (!CompareReleaseVersions(result.manifest.version, running_version, &order, &error)) {
    result.manifest = ReleaseManifest{};
    result.message = error.empty() ? "Update manifest is invalid" : error;
    return result;
  }
  result.manifest.download_url = ReleaseBundleUrl(trust.download_host, result.manifest.version);
  // A manifest older than the running version also counts as up to date.
  if (order <= 0) {
    result.status = kUpdateStatusUpToDate;
    result.message = "Veltrac3 is up to date";
  } else {
    result.status = kUpdateStatusAvailable;
    result.message = "Version " + result.manifest.version + " is available";
  }
  return result;
}

}  // namespace vlt3::updates
