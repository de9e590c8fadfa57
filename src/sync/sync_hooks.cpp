/*
 * Makes and checks the fixed-length random texts the sync server asks for by purpose.
 * SystemRandomText draws bytes from the operating system and maps them to letters and digits, and
 * IsUsableRandomResult tests a result against the same length and character set.
 */
#include "sync/sync_hooks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__linux__)
#include <sys/random.h>
#elif defined(_WIN32)
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on
#include <cstdio>
#endif

namespace vlt3::reaper {
namespace {

constexpr std::size_t kRandomTextLength = 22;
constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// Kept apart from sizeof kAlphabet, which also counts the terminating zero and would give 63.
constexpr unsigned kAlphabetSize = 62;

// Plain ASCII ranges, so the answer does not depend on the locale as std::isalnum does.
bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Fills `pool` from the system's random source: the count of bytes drawn, or -1 with the reason.
long DrawSystemBytes(unsigned char* pool, std::size_t size, std::string* error) {
#if defined(__linux__)
  // A signal can interrupt the call before any byte is drawn, which is no failure, so it is tried
  // again. A short count is passed on, and the caller reads only that many bytes.
  for (;;) {
    const ssize_t got = getrandom(pool, size, 0);
    if (got >= 0) return static_cast<long>(got);
    if (errno == EINTR) continue;
    *error = std::string("getrandom failed: ") + std::strerror(errno);
    return -1;
  }
#elif defined(_WIN32)
  const NTSTATUS status =
      ::BCryptGenRandom(nullptr, pool, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (BCRYPT_SUCCESS(status)) return static_cast<long>(size);
  char code[16];
  std::snprintf(code, sizeof code, "%lx", static_cast<unsigned long>(status));
  *error = std::string("BCryptGenRandom failed with NTSTATUS 0x") + code;
  return -1;
#else
  (void)pool;
  (void)size;
  *error = "no system random source in this build";
  return -1;
#endif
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

// The purpose does not affect the text.
SyncRandomResult SystemRandomText(SyncRandomPurpose /*purpose*/) {
  SyncRandomResult result;
  // Bytes of 248 and above are thrown away so every character is equally likely.
  unsigned char pool[64];
  // Up to 248 of 256 byte values are kept, so a full pool yields about 62 characters and one draw
  // nearly always suffices. The bound ends the loop if draws keep coming back short.
  for (int attempt = 0; attempt < 8 && result.value.size() < kRandomTextLength; ++attempt) {
    const long got = DrawSystemBytes(pool, sizeof pool, &result.error);
    if (got < 0) {
      // An earlier draw may have left part of a text, which must not leave with a failure.
      result.value.clear();
      return result;
    }
    for (long i = 0; i < got && result.value.size() < kRandomTextLength; ++i) {
      // 4 * 62 = 248, so each character has four source bytes: 0, 62, 124 and 186 all give '0'.
      // Keeping 248 to 255 would give the first eight characters a fifth.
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
  return result;
}

}  // namespace vlt3::reaper
