/*
 * Checks the event token table and the two lookups over it: which spellings reduce to which
 * canonical token, and which of them may target a cue. Matching is exact, so a change of case or a
 * stray blank makes the text unknown, and unknown text yields an empty view.
 */
#include "model/event_tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vlt3 {
namespace {

TEST(EventTokensTest, VocabularyOrder) {
  EXPECT_EQ(kEventTokens.front(), "Empty");
  EXPECT_EQ(kEventTokens[13], "Goto");
  EXPECT_EQ(kEventTokens.back(), "Top");
  EXPECT_EQ(
      std::vector<std::string_view>(kEventTokensFavorites.begin(), kEventTokensFavorites.end()),
      (std::vector<std::string_view>{"Go", "Goto", "Off", "Top"}));
}

TEST(EventTokensTest, CanonicalTokenAndCueTargets) {
  struct Case {
    std::string text;
    const char* canonical;
    bool canTargetCue;
  };
  // The explicit length keeps the null byte inside the last text; a lookup that stopped at it
  // would wrongly take it for Go.
  const std::vector<Case> cases = {
      {"Go", "Go", true},
      {"Go+", "Go", true},
      {"Goto", "Goto", true},
      {"Go-", "Go-", false},
      {"Off", "Off", false},
      {"Top", "Top", false},
      {"Swap", "Swap On", false},
      {"SwapOn", "Swap On", false},
      {"SwapOff", "Swap Off", false},
      {"Temp", "Temp On", false},
      {"TempOn", "Temp On", false},
      {"TempOff", "Temp Off", false},
      {"Black", "Black On", false},
      {"BlackOn", "Black On", false},
      {"BlackOff", "Black Off", false},
      {"Flash", "Flash On", false},
      {"FlashOn", "Flash On", false},
      {"FlashOff", "Flash Off", false},
      {">>>", ">>>", false},
      {"go", "", false},
      {" Go", "", false},
      {"Goto ", "", false},
      {"", "", false},
      {std::string("Go\0", 3), "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanonicalEventToken(c.text), c.canonical) << c.text;
    EXPECT_EQ(EventTokenCanTargetCue(c.text), c.canTargetCue) << c.text;
  }
}

TEST(EventTokensTest, CanonicalTokenPointsIntoTheTable) {
  const std::string alias = "FlashOff";
  const std::string_view token = CanonicalEventToken(alias);
  // Addresses are compared, not text: a view into the table stays valid after the argument string
  // is gone, as the temporary strings below require.
  EXPECT_EQ(token.data(), kEventTokens[10].data());
  for (const std::string_view entry : kEventTokens) {
    EXPECT_EQ(CanonicalEventToken(std::string(entry)).data(), entry.data());
  }
}

}  // namespace
}  // namespace vlt3
