#pragma once

#include <array>
#include <string_view>

namespace vlt3 {

// The canonical event tokens in their fixed order.
inline constexpr std::array<std::string_view, 34> kEventTokens = {
    "Empty",    ">>>",         "<<<",
    "At",       "Black On",    "Black Off",
    "Call",     "DoubleSpeed", "FastSync",
    "Flash On", "Flash Off",   "Go",
    "Go-",      "Goto",        "HalfSpeed",
    "Kill",     "Learn",       "LearnSpeed",
    "Load",     "LogIn",       "On",
    "Off",      "Pause",       "Rate1",
    "ReSync",   "Select",      "SelectFixtures",
    "Speed1",   "Swap On",     "Swap Off",
    "Temp On",  "Temp Off",    "Toggle",
    "Top",
};

// Shown first by token choosers.
inline constexpr std::array<std::string_view, 4> kEventTokensFavorites = {
    kEventTokens[11], kEventTokens[13], kEventTokens[21], kEventTokens[33]};

// Returns a view into kEventTokens, or an empty view for an unsupported text. The match is exact:
// no trimming and no case folding.
std::string_view CanonicalEventToken(std::string_view text);

// Whether a text other than "Go" and "Goto" is an alias of one of them.
bool EventTokenAliasCanTargetCue(std::string_view text);

// Only "Go" and "Goto" (after canonicalisation) can target a cue. Walks over the model ask this of
// every event, nearly all holding one of the two: that answer is inline.
inline bool EventTokenCanTargetCue(std::string_view text) {
  return text == kEventTokens[11] || text == kEventTokens[13] || EventTokenAliasCanTargetCue(text);
}

}  // namespace vlt3
