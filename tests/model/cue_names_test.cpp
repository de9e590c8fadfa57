#include "model/cue_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vlt3 {
namespace {

struct NameCase {
  std::string storedName;
  bool storedAuthored;
  std::string requested;
  bool verbatim;
  std::string expectedName;
  bool expectedAuthored;
  bool expectedChanged;
};

TEST(CueNamesTest, StoresTheNameAndItsAuthoredMark) {
  const std::vector<NameCase> cases = {
      // Typed as the default name: kept as typed only when verbatim.
      {"", false, "Cue 2.5", false, "", false, false},
      {"", false, "Cue 2.5", true, "Cue 2.5", true, true},
      {"Intro", true, "Cue 2.5", false, "", false, true},
      // Any other name is authored either way.
      {"", false, "Intro", false, "Intro", true, true},
      {"", false, "Cue 3", false, "Cue 3", true, true},
      {"Intro", true, "Intro", true, "Intro", true, false},
      {"Intro", true, "Outro", false, "Outro", true, true},
      // The mark alone can change.
      {"Intro", false, "Intro", false, "Intro", true, true},
      // Empty clears name and mark.
      {"Intro", true, "", true, "", false, true},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.storedName + " <- " + c.requested + (c.verbatim ? " (verbatim)" : ""));
    Cue cue{.id = "cue-1", .number = 2.5, .name = c.storedName};
    SetAuthoredField(cue.authoredFields, "name", c.storedAuthored);
    EXPECT_EQ(StoreGeneratedCueNameAsDefault(cue, c.requested, c.verbatim), c.expectedChanged);
    EXPECT_EQ(cue.name, c.expectedName);
    EXPECT_EQ(IsAuthoredField(cue.authoredFields, "name"), c.expectedAuthored);
  }
}

}  // namespace
}  // namespace vlt3
