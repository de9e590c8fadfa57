/*
 * Runs the same inserts and erases on an AuthoredFieldSet and on a std::set and compares the two
 * after every step, then checks iteration from a found element, equality and merging with literal
 * values. Listed copies a set into a vector through its iterators, so those comparisons cover
 * order as well as membership. Each test builds its own sets and shares nothing with the others.
 */
#include "model/authored_field_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vlt3 {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> Listed(const AuthoredFieldSet& fields) {
  return std::vector<std::string>(fields.begin(), fields.end());
}

// The set must answer exactly as the std::set of texts it replaces, names the model uses and
// any others mixed.
TEST(AuthoredFieldSetTest, AnswersAsASetOfTexts) {
  struct Step {
    bool insert;
    std::string name;
  };
  // The order of the steps matters. The second "fade" is a duplicate insert, "missing" is erased
  // without ever being there, and "name" is erased and later inserted again. "Name" and "name" are
  // different members, and the empty text is a member like the others. Eight names remain at the
  // end.
  const std::vector<Step> steps = {
      {true, "token"},
      {true, "zeta"},
      {true, "name"},
      {true, "Name"},
      {true, "fade"},
      {true, "fade"},
      {true, ""},
      {true, "fadeOutX"},
      {true, "command"},
      {false, "name"},
      {true, "positionSeconds"},
      {false, "zeta"},
      {false, "missing"},
      {true, "aaa"},
      {false, "command"},
      {true, "trigger"},
      {true, "triggers"},
      {false, ""},
      {true, "name"},
      {false, "fade"},
  };
  AuthoredFieldSet fields;
  std::set<std::string> reference;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.insert) {
      const auto [at, added] = fields.insert(step.name);
      EXPECT_EQ(added, reference.insert(step.name).second);
      // Checked for duplicates too: when nothing is added, the iterator must still point at the
      // element already there.
      EXPECT_EQ(*at, step.name);
    } else {
      EXPECT_EQ(fields.erase(step.name), reference.erase(step.name));
    }
    EXPECT_EQ(Listed(fields), std::vector<std::string>(reference.begin(), reference.end()));
    EXPECT_EQ(fields.size(), reference.size());
    // The probes run after every step, so they also ask for names not inserted yet, such as "aaa"
    // in the first steps, and for names already erased.
    for (const std::string& name : {std::string("name"), std::string("zeta"), std::string("aaa"),
                                    std::string("fade"), std::string("")}) {
      EXPECT_EQ(fields.count(name), reference.count(name));
      EXPECT_EQ(fields.find(name) == fields.end(), reference.find(name) == reference.end());
    }
  }
}

TEST(AuthoredFieldSetTest, FindWalksOnInOrder) {
  const AuthoredFieldSet fields{"trigger", "b-other", "cueId", "name", "x-other"};
  auto at = fields.find("cueId");
  ASSERT_NE(at, fields.end());
  EXPECT_THAT(std::vector<std::string>(at, fields.end()),
              ElementsAre("cueId", "name", "trigger", "x-other"));
  at = fields.find("b-other");
  EXPECT_THAT(std::vector<std::string>(at, fields.end()),
              ElementsAre("b-other", "cueId", "name", "trigger", "x-other"));
}

TEST(AuthoredFieldSetTest, EqualsByContent) {
  AuthoredFieldSet a{"name", "extra"};
  AuthoredFieldSet b;
  b.insert("extra");
  b.insert("name");
  EXPECT_EQ(a, b);
  b.insert("fade");
  EXPECT_NE(a, b);
  b.erase("fade");
  // Without "fade" b would equal a again, so "extra" goes too and leaves b with just "name".
  b.erase("extra");
  EXPECT_NE(a, b);
  a.clear();
  EXPECT_TRUE(a.empty());
}

TEST(AuthoredFieldSetTest, InsertAllUnitesBothSets) {
  AuthoredFieldSet fields{"name", "m-other", "z-other"};
  // "name" and "m-other" are in both sets, so three and four names unite to five.
  fields.InsertAll(AuthoredFieldSet{"fade", "name", "a-other", "m-other"});
  EXPECT_THAT(Listed(fields), ElementsAre("a-other", "fade", "m-other", "name", "z-other"));
}

}  // namespace
}  // namespace vlt3
