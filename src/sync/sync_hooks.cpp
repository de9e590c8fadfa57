#include "sync/sync_hooks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__linux__)
#include <sys/random.h>
#endif

namespace vlt3::reaper {
namespace {

constexpr std::size_t kRandomTextLength = 22;
constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr unsigned kAlphabetSize = 62;

bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string_view SyncRandomPurposeName(SyncRandomPurpose purpose) {
  switch (purpose) {
    case SyncRandomPurpose::bootstrap_nonce:
      return "bootstrap_nonce";
    case SyncRandomPurpose::reply_nonce:
      return "reply_nonce";
    case SyncRandomPurpose::result_key:
      return "result_key";
    case SyncRandomPurpose::product_id:
      return "product_id";
  }
  return {};
}

bool IsUsableRandomResult(const SyncRandomResult& result) {
  return result.status == 0 && result.value.size() == kRandomTextLength &&
         std::all_of(result.value.begin(), result.value.end(), IsAlnum);
}

SyncRandomResult SystemRandomText(SyncRandomPurpose /*purpose*/) {
  SyncRandomResult result;
#if defined(__linux__)
  // Bytes of 248 and above are thrown away so every character is equally likely.
  unsigned char pool[64];
  for (int attempt = 0; attempt < 8 && result.value.size() < kRandomTextLength; ++attempt) {
    const ssize_t got = getrandom(pool, sizeof pool, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      result.error = std::string("getrandom failed: ") + std::strerror(errno);
      result.value.clear();
      return result;
    }
    for (ssize_t i = 0; i < got && result.value.size() < kRandomTextLength; ++i) {
      if (pool[i] >= 4 * kAlphabetSize) continue;
      result.value.push_back(kAlphabet[pool[i] % kAlphabetSize]);
    }
  }
  if (result.value.size() == kRandomTextLength) {
    result.status = 0;
  } else {
    result.value.clear();
    result.error = "the system random source gave too little";
  }
#else
  result.error = "no system random source in this build";
#endif
  return result;
}

}  // namespace vlt3::reaper
