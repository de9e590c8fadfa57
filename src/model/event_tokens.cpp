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

static_assert(kEventTokens[kBlackOn] == "Black On" && kEventTokens[kBlackOff] == "Black Off");
static_assert(kEventTokens[kFlashOn] == "Flash On" && kEventTokens[kFlashOff] == "Flash Off");
static_assert(kEventTokens[kGo] == "Go" && kEventTokens[kGoto] == "Goto");
static_assert(kEventTokens[kSwapOn] == "Swap On" && kEventTokens[kSwapOff] == "Swap Off");
static_assert(kEventTokens[kTempOn] == "Temp On" && kEventTokens[kTempOff] == "Temp Off");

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

bool EventTokenCanTargetCue(std::string_view text) {
  // Nearly every event holds one of the two canonical cue tokens; no need to walk the vocabulary.
  if (text == kEventTokens[kGo] || text == kEventTokens[kGoto]) return true;
  const std::string_view token = CanonicalEventToken(text);
  return token == kEventTokens[kGo] || token == kEventTokens[kGoto];
}

}  // namespace vlt3
