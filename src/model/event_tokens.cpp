/*
 * Maps an event's text to one of the fixed tokens, or to an empty view when it is neither a token
 * nor an alias. Both lookups are exact linear searches over compile-time tables. The alias table
 * stores indexes into the token table, so a returned view points into static storage and not into
 * the caller's text.
 */
#include "model/event_tokens.h"

namespace vlt3 {

namespace {

struct TokenAlias {
  std::string_view alias;
  std::size_t tokenIndex;
};

constexpr std::size_t kBlackOn = 4;
constexpr std::size_t kBlackOff = 5;
constexpr std::size_t kFlashOn = 9;
constexpr std::size_t kFlashOff = 10;
constexpr std::size_t kGo = 11;
constexpr std::size_t kGoto = 13;
constexpr std::size_t kSwapOn = 28;
constexpr std::size_t kSwapOff = 29;
constexpr std::size_t kTempOn = 30;
constexpr std::size_t kTempOff = 31;

constexpr std::array<TokenAlias, 13> kTokenAliases = {{
    {"Go+", kGo},
    {"Swap", kSwapOn},
    {"SwapOn", kSwapOn},
    {"Temp", kTempOn},
    {"TempOn", kTempOn},
    {"Black", kBlackOn},
    {"BlackOn", kBlackOn},
    {"Flash", kFlashOn},
    {"FlashOn", kFlashOn},
    {"SwapOff", kSwapOff},
    {"TempOff", kTempOff},
    {"BlackOff", kBlackOff},
    {"FlashOff", kFlashOff},
}};

// Tie the bare indexes above to the spellings they stand for: reordering the token table stops the
// build here instead of silently sending an alias to another token.
static_assert(kEventTokens[kBlackOn] == "Black On" && kEventTokens[kBlackOff] == "Black Off");
static_assert(kEventTokens[kFlashOn] == "Flash On" && kEventTokens[kFlashOff] == "Flash Off");
static_assert(kEventTokens[kGo] == "Go" && kEventTokens[kGoto] == "Goto");
static_assert(kEventTokens[kSwapOn] == "Swap On" && kEventTokens[kSwapOff] == "Swap Off");
static_assert(kEventTokens[kTempOn] == "Temp On" && kEventTokens[kTempOff] == "Temp Off");

constexpr bool IsAnyAliasAToken() {
  for (const TokenAlias& alias : kTokenAliases) {
    for (const std::string_view token : kEventTokens) {
      if (alias.alias == token) {
        return true;
      }
    }
  }
  return false;
}
// So a text is either a token or an alias, and the two lists can be searched apart.
static_assert(!IsAnyAliasAToken());

}  // namespace

std::string_view CanonicalEventToken(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  for (const std::string_view token : kEventTokens) {
    if (token == text) {
      return token;
    }
  }
  for (const TokenAlias& alias : kTokenAliases) {
    if (alias.alias == text) {
      return kEventTokens[alias.tokenIndex];
    }
  }
  return {};
}

// "Go+" carries the index kGo and gives true, "Swap" carries kSwapOn and gives false. "Go" itself
// also gives false, as it is no alias; the inline caller compares the two token spellings first.
bool EventTokenAliasCanTargetCue(std::string_view text) {
  // Any other token targets none; only an alias can still name one of the two.
  for (const TokenAlias& alias : kTokenAliases) {
    if (alias.alias == text) return alias.tokenIndex == kGo || alias.tokenIndex == kGoto;
  }
  return false;
}

}  // namespace vlt3
