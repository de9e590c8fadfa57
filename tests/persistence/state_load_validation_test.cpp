/*
 * Checks the rules a saved state must pass before it loads, at two levels. The first test calls
 * the small helpers directly, for cue numbers, event tokens and id lookup. The other two build
 * whole texts with StateText, which puts the header and meta lines in front of the records, and
 * pass them to ProjectStateCodec::Deserialize. Each text is loaded into a fresh ShowProject, so no
 * case depends on an earlier one.
 */
#include "persistence/state_load_validation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "persistence/project_state_codec.h"
#include "persistence/state_text_builder.h"

namespace vlt3 {
namespace {

TEST(StateLoadValidationTest, SharedChecks) {
  // Accepted numbers run from 0.001 to 9999.999 in thousandths. 1.0005 lies halfway between two
  // thousandths and is refused, while 2.5000000001 passes because a tiny distance from 2.5 is
  // tolerated.
  const std::vector<std::pair<double, bool>> numbers = {
      {1.0005, false},  {1.001, true},       {0, false},
      {9999.999, true}, {10000, false},      {std::numeric_limits<double>::quiet_NaN(), false},
      {0.001, true},    {2.5000000001, true}};
  for (const auto& [number, ok] : numbers) {
    EXPECT_EQ(IsCueNumberAtStoredPrecision(number), ok) << number;
  }
  for (const char* token : {"Go", "Goto", "Flash On", "Go-"}) {
    EXPECT_TRUE(IsCanonicalEventToken(token)) << token;
  }
  // Matching is exact: case counts, a trailing space is not trimmed, and "Flash" alone does not
  // stand for "Flash On".
  for (const char* token : {"Go+", "Flash", "go", "", "Goto "}) {
    EXPECT_FALSE(IsCanonicalEventToken(token)) << token;
  }

  TextIdIndex<bool> ids;
  std::string error;
  // The caller supplies both messages, and the kind of refusal picks which one lands in error.
  // This first call has to succeed, since the repeat of "a" below relies on it being remembered.
  EXPECT_TRUE(RememberUniqueId(ids, "a", "empty", "duplicate", error));
  EXPECT_FALSE(RememberUniqueId(ids, "", "empty", "duplicate", error));
  EXPECT_EQ(error, "empty");
  EXPECT_FALSE(RememberUniqueId(ids, "a", "empty", "duplicate", error));
  EXPECT_EQ(error, "duplicate");

  // The index grows past its first size and finds every key again.
  std::vector<std::string> keys;
  // All keys exist before the first insert, so no push_back can move a string while the index is
  // in use.
  for (int i = 0; i < 1000; ++i) keys.push_back("id-" + std::to_string(i));
  TextIdIndex<int> index;
  for (int i = 0; i < 1000; ++i) EXPECT_TRUE(index.Insert(keys[i], i).second);
  for (int i = 0; i < 1000; ++i) {
    // ASSERT rather than EXPECT, because the next line dereferences the result.
    ASSERT_NE(index.Find(keys[i]), nullptr);
    EXPECT_EQ(*index.Find(keys[i]), i);
  }
  // A refused insert must leave the stored value alone: id-7 still maps to 7, not 99.
  EXPECT_FALSE(index.Insert("id-7", 99).second);
  EXPECT_EQ(*index.Find("id-7"), 7);
  EXPECT_EQ(index.Find("id-1000"), nullptr);
}

using test::StateText;

// Texts at the edge of a rule that must still load.
TEST(StateLoadValidationTest, AcceptedEdges) {
  // The region bound to tr-1 comes before that track's line, so a reference may precede its
  // target. In the last case the event names sequence a and cue number 2, but a holds only cue
  // number 1, and the text still loads.
  const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
      {"display profile sharing an id with a track",
       {"display_profile|tr-1|P|1|0|1|0|7|1|1|1|7|0|0|0|0", "timecode|tc-1||30|0|3600|0|0||",
        "track|tc-1|tr-1|||0|0|Goto||*|0|1|1|"}},
      {"equal cue numbers in two sequences",
       {"sequence|a|||", "cue|a|c1|2.5||0|-1|0|-1|0|0|||", "sequence|b|||",
        "cue|b|c2|2.5||0|-1|0|-1|0|0|||"}},
      {"fade out not set", {"sequence|a|||", "cue|a|c1|1||0|-1|0|-1|0|0|||"}},
      {"region with no length", {"native_marker_region|mr-1|{G}|1|R|1|10|10|0|0|-1|0|1|0|0||"}},
      {"native bound to an existing track",
       {"native_marker_region|mr-1|{G}|0|M|1|10|10|0|0|-1|0|1|0|0|tr-1|",
        "timecode|tc-1||30|0|3600|0|0||", "track|tc-1|tr-1|||0|0|Goto||*|0|1|1|"}},
      {"hint waiting on a sequence without that cue",
       {"sequence|a|||", "cue|a|c1|1||0|-1|0|-1|0|0|||", "timecode|tc-1||30|0|3600|0|0||",
        "track|tc-1|tr-1||a|0|0|Goto||*|0|1|1|", "event|tr-1|e1|1|Go||a|2||-1|0|"}},
  };
  for (const auto& [what, lines] : cases) {
    ShowProject project;
    std::string status;
    EXPECT_TRUE(ProjectStateCodec::Deserialize(StateText(lines), project, status))
        << what << ": " << status;
  }
}

// Records of different kinds that share an id: each lookup of a parent or a target still finds
// the record of its own kind, whichever was read first, and the load is refused for the shared
// id. Ids written with escapes are found again after later lines were split.
TEST(StateLoadValidationTest, IdsSharedAcrossKinds) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* status;  // null: loads
  };
  const std::vector<Case> cases = {
      {"cue of a sequence whose id a timecode took first",
       {"timecode|x||30|0|3600|0|0||", "sequence|x|||", "cue|x|c1|1||0|-1|0|-1|0|0|||"},
       "Project model has duplicate entity id"},
      {"event of a track whose id a cue took first",
       {"sequence|s|||", "cue|s|x|1||0|-1|0|-1|0|0|||", "timecode|tc||30|0|3600|0|0||",
        "track|tc|x|||0|0|Goto||*|0|1|1|", "event|x|e1|1|Go|||||-1|0|"},
       "Project model has duplicate entity id"},
      {"binding of an event whose id a track took first",
       {"timecode|tc||30|0|3600|0|0||", "track|tc|x|||0|0|Goto||*|0|1|1|",
        "track|tc|t2|||0|0|Goto||*|0|1|1|", "event|t2|x|1|Go|||||-1|0|",
        "event|t2|e2|2|Go|||||-1|0|", "binding|event|x|ns|key|value"},
       "Project model has duplicate entity id"},
      {"track bound to a sequence whose id an event took first",
       {"timecode|tc||30|0|3600|0|0||", "track|tc|t2||s|0|0|Goto||*|0|1|1|",
        "track|tc|t1|||0|0|Goto||*|0|1|1|", "event|t1|s|1|Go|||||-1|0|", "sequence|s|||"},
       "Project model has duplicate entity id"},
      {"event targeting a cue whose id a later checked event took first",
       {"timecode|tc||30|0|3600|0|0||", "track|tc|t1||s|0|0|Goto||*|0|1|1|",
        "event|t1|e1|1|Go|c||||-1|0|", "track|tc|t2|||0|0|Goto||*|0|1|1|",
        "event|t2|c|1|Go|||||-1|0|", "sequence|s|||", "cue|s|c|1||0|-1|0|-1|0|0|||"},
       "Project model has duplicate entity id"},
      {"ids written with escapes, looked up lines later",
       {"timecode|tc||30|0|3600|0|0||", "track|tc|t\\|1|||0|0|Goto||*|0|1|1|",
        "track|tc|t\\\\|||0|0|Goto||*|0|1|1|", "event|t\\|1|e\\|1|1|Go|||||-1|0|",
        "event|t\\\\|e\\\\|2|Go|||||-1|0|", "binding|event|e\\|1|ns|key|value",
        "binding|track|t\\|1|ns|key|value"},
       nullptr},
  };
  for (const Case& c : cases) {
    ShowProject project;
    std::string status;
    const bool loaded = ProjectStateCodec::Deserialize(StateText(c.lines), project, status);
    EXPECT_EQ(loaded, c.status == nullptr) << c.what << ": " << status;
    if (c.status != nullptr) {
      // The wording is compared as well as the refusal, so a load that stopped for some other
      // reason, such as a parent not found, does not pass.
      EXPECT_EQ(status, c.status) << c.what;
    } else if (loaded) {
      // These checks fit the one case that loads: one timecode with two tracks, the first holding
      // the bound event. Another loading case would need the same shape or its own checks. The
      // size assertions come first because the lines after them index into the vectors.
      ASSERT_EQ(project.timecodes.size(), 1u);
      ASSERT_EQ(project.timecodes[0].tracks.size(), 2u);
      EXPECT_EQ(project.timecodes[0].tracks[0].bindings.size(), 1u) << c.what;
      ASSERT_EQ(project.timecodes[0].tracks[0].events.size(), 1u);
      EXPECT_EQ(project.timecodes[0].tracks[0].events[0].bindings.size(), 1u) << c.what;
    }
  }
}

}  // namespace
}  // namespace vlt3
