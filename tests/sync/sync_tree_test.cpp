/*
 * Checks the text form of tree sections from single numbers, ids and atoms up to whole forests.
 * The small pieces are tested through their predicates, while Refusal passes complete sections to
 * ParseTree and returns the message it left behind. Messages are compared as exact strings, so
 * rewording one means changing its row in the table. Where a fast routine stands in for a plain
 * one, the test compares it with the plain one over many inputs. The random inputs come from fixed
 * seeds, so a failing case comes back on the next run.
 */
#include "sync/sync_tree.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/comma_locale.h"
#include "sync/model_projection.h"
#include "sync/sync_tree_test_support.h"
#include "sync/wire_text.h"

namespace vlt3::reaper {
namespace {

using test::RandomTree;

// Plants a marker before parsing, so a parse that fails without recording a reason returns "stale"
// instead of the message of an earlier case. On success the stored message is not read.
std::string Refusal(std::string_view text, TreeMode mode) {
  std::vector<SyncTreeNode> nodes;
  Refuse("stale");
  if (ParseTree(text, mode, nodes)) return "ok";
  return LastSyncWireRefusal();
}

TEST(SyncTreeTest, CanonicalNumbers) {
  // A value has one accepted spelling: no plus sign, no needless zeros, no exponent, no bare point
  // and no negative zero. The last entry is 2^53, one past the largest number accepted.
  for (const char* bad : {"1.50", "-0", "+1", "01", "1.", ".5", "", "-", "1e3", "1.2.3", "1.5x",
                          "9007199254740992"}) {
    EXPECT_FALSE(IsCanonicalNumber(bad, 2)) << bad;
  }
  for (const char* good : {"-0.5", "0", "12.25", "-3"}) {
    EXPECT_TRUE(IsCanonicalNumber(good, 2)) << good;
  }
  // The limit of 2^53 - 1 applies to the number after scaling by its decimals. With two decimals
  // 90071992547409.91 scales to exactly 9007199254740991 and passes, while .92 is one too many.
  // That is why the same whole number passes with no decimals and fails with two.
  EXPECT_TRUE(IsCanonicalNumber("9007199254740991", 0));
  EXPECT_FALSE(IsCanonicalNumber("9007199254740991", 2));
  EXPECT_FALSE(IsCanonicalNumber("9007199254740991.1", 2));
  EXPECT_TRUE(IsCanonicalNumber("90071992547409.91", 2));
  EXPECT_FALSE(IsCanonicalNumber("90071992547409.92", 2));
  EXPECT_FALSE(IsCanonicalNumber("1.5", 0));
  // The decimals are a maximum, not a required count, so three digits pass at 3 and fail at 2.
  EXPECT_TRUE(IsCanonicalNumber("1.125", 3));
  EXPECT_FALSE(IsCanonicalNumber("1.125", 2));

  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // Values that round to zero lose their sign, so -0.001 at two decimals is "0". In the last row
  // the limit is 9007199254740.991, but doubles of that size lie 1/512 apart. The nearest one is
  // 9007199254740.990234375, which rounds to .990 and is written as .99.
  const std::vector<Case> cases = {
      {12.5, 2, "12.5"},
      {3, 3, "3"},
      {-1, 2, "-1"},
      {-1, 0, "-1"},
      {10, 0, "10"},
      {0.004, 2, "0"},
      {1.005, 3, "1.005"},
      {-0.001, 2, "0"},
      {30, 2, "30"},
      {1.25, 3, "1.25"},
      {-0.5, 2, "-0.5"},
      {9999.999, 3, "9999.999"},
      // Far values still read, as the farthest number the decimals carry.
      {90071992547409.91, 2, "90071992547409.91"},
      {1e14, 2, "90071992547409.91"},
      {-1e14, 2, "-90071992547409.91"},
      {1e300, 2, "90071992547409.91"},
      {1e300, 0, "9007199254740991"},
      {1e300, 3, "9007199254740.99"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanonicalNumber(c.value, c.decimals), c.text) << c.value;
    // What the writer produces must also be what the reader accepts, including the clamped values.
    EXPECT_TRUE(IsCanonicalNumber(c.text, c.decimals)) << c.text;
  }
}

TEST(SyncTreeTest, NumbersIgnoreACommaLocale) {
  vlt3::test::ScopedCommaLocale comma;
  // The locale has to be installed on the machine; without it the checks would pass without
  // proving anything.
  if (!comma.IsActive()) GTEST_SKIP() << "no comma locale on this machine";
  EXPECT_EQ(CanonicalNumber(12.5, 2), "12.5");
  EXPECT_EQ(CanonicalNumber(1.125, 3), "1.125");
  EXPECT_TRUE(IsCanonicalNumber("12.25", 2));
  EXPECT_FALSE(IsCanonicalNumber("12,25", 2));
  std::vector<SyncTreeNode> nodes;
  // Parses a whole row as well, so a number read inside a section is covered along with the direct
  // calls.
  EXPECT_TRUE(ParseTree("TCtc-1\t\tA\t1.5\t1\n", TreeMode::kFull, nodes));
  double value = 0;
  EXPECT_TRUE(ReadCanonicalNumber("-12.25", 2, value));
  EXPECT_EQ(value, -12.25);
  EXPECT_FALSE(ReadCanonicalNumber("12,25", 2, value));
  EXPECT_TRUE(ReadCanonicalNumber("9999.999", 3, value));
  // 9999.999 has no exact binary form, so equality holds only if the reader picks the same nearest
  // double as the compiler does for the literal.
  EXPECT_EQ(value, 9999.999);
}

// Fixed notation rounded from the exact value, trailing zeros and a bare point removed.
std::string FixedReference(double value, int decimals) {
  // The longest double has 309 digits before the point. With a sign, a point and the six decimals
  // used at most, 512 bytes are enough.
  char buffer[512];
  // to_chars ignores the locale and rounds the exact binary value, which makes it a fit reference
  // for the writer.
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text(buffer, written.ptr);
  // Zeros are stripped only after a point, since otherwise "10" would become "1". "3.00" loses its
  // zeros, then the point, and ends as "3".
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // A small negative such as -0.001 at two decimals prints as "-0.00", is cut to "-0" and becomes
  // "0".
  return text == "-0" ? "0" : text;
}

TEST(SyncTreeTest, NumbersRoundAsTheExactValueDoes) {
  std::mt19937_64 random(11);
  // Holds ties and near ties. 0.125 is exact in binary and rounds to the even "0.12" at two
  // decimals, while 2.675 is stored slightly below its written value and gives "2.67".
  std::vector<double> values = {0.125, 0.375, -0.125, 2.675, 1.005, 0.005, -0.005, 0.0,
                                -0.0,  1e-9,  -1e-9,  0.5,   -0.5,  1.5,   2.5,    1099511627.775};
  for (int n = 0; n < 20000; ++n) {
    // Gives whole numbers from -1000000000 to 1000000000, which the lines below scale in five
    // ways.
    const auto units =
        static_cast<double>(static_cast<std::int64_t>(random() % 2000000001) - 1000000000);
    values.push_back(units / 1000.0);                   // written decimals
    values.push_back((units + 0.5) / 100.0);            // ties at two decimals
    values.push_back(units * 0.37 / 7.0);               // anything
    values.push_back(std::ldexp(units, -20));           // binary fractions
    values.push_back(std::ldexp(1.0, 38) + units / 3);  // near the fast road's edge
  }
  for (const double value : values) {
    for (const int decimals : {0, 1, 2, 3, 6}) {
      // The reference does not clamp, so values are skipped well before the writer's limit. 2^38
      // is about 2.7e11: it is checked at three decimals and skipped at six.
      if (std::fabs(value) * std::pow(10.0, decimals) >= 4e15) continue;
      ASSERT_EQ(CanonicalNumber(value, decimals), FixedReference(value, decimals))
          << value << " with " << decimals;
    }
  }
}

TEST(SyncTreeTest, ProductIds) {
  const std::string k22 = "0123456789abcdefABCDEF";
  // A dash followed by a number, by nothing, or after a longer base is accepted, and so is a short
  // id such as "tc-3".
  for (const std::string& good :
       {k22, std::string("tc-3"), k22 + "-7", k22 + "-", k22 + "x-7", std::string("\xC3\xA9")}) {
    EXPECT_TRUE(IsProductId(good)) << good;
  }
  // Plain alphanumerics of 21 or 23 characters fail. After a 22-character base the suffix may not
  // be "P", zero, zero-padded or 1000000000, and a cut-off UTF-8 byte is refused too.
  for (const std::string& bad : {k22.substr(1), k22 + "x", k22 + "-P", k22 + "-0", k22 + "-01",
                                 k22 + "-1000000000", std::string(), std::string("\xC3")}) {
    EXPECT_FALSE(IsProductId(bad)) << bad;
  }
}

TEST(SyncTreeTest, AtomsByFieldTypeAndPosition) {
  using T = FieldType;
  using P = SlotPosition;
  struct Case {
    const char* text;
    T type;
    P position;
    bool ok;
  };
  // Whether "~e" is accepted depends on type and position together: a trigger takes it only on the
  // left, a timing value takes it whole but not on the right. "%7Ee" is the escaped text "~e" and
  // so plain text, and the escape must use capital hex digits. An index runs from 1 to 999999999.
  const std::vector<Case> cases = {
      {"~e", T::kTrigger, P::kWhole, false},     {"~e", T::kTrigger, P::kLeft, true},
      {"~e", T::kTrigger, P::kRight, false},     {"~e", T::kReference, P::kWhole, true},
      {"~e", T::kReference, P::kLeft, true},     {"~e", T::kReference, P::kRight, true},
      {"~e", T::kTiming, P::kWhole, true},       {"~e", T::kTiming, P::kRight, false},
      {"~e", T::kPresence, P::kLeft, false},     {"~n", T::kText, P::kWhole, false},
      {"~n", T::kPresence, P::kLeft, true},      {"object", T::kText, P::kWhole, true},
      {"paused", T::kPresence, P::kLeft, true},  {"Paused", T::kPresence, P::kLeft, false},
      {"0", T::kIndex, P::kWhole, false},        {"-1", T::kIndex, P::kWhole, false},
      {"999999999", T::kIndex, P::kWhole, true}, {"1000000000", T::kIndex, P::kWhole, false},
      {"1.5", T::kTrigger, P::kWhole, false},    {"%7Ee", T::kText, P::kWhole, true},
      {"%7e", T::kText, P::kWhole, false},
  };
  for (const Case& c : cases) {
    SyncAtom atom;
    EXPECT_EQ(ParseAtom(c.text, c.type, c.position, atom), c.ok)
        << c.text << " type " << static_cast<int>(c.type) << " at " << static_cast<int>(c.position);
  }
}

TEST(SyncTreeTest, RefusalTable) {
  const TreeMode full = TreeMode::kFull;
  const TreeMode change = TreeMode::kChange;
  // A pause is offered as "object|paused" in a change section and taken up as "paused|" in an
  // answer. The two modes refuse each other's form.
  const TreeMode answer = TreeMode::kAnswer;
  struct Case {
    TreeMode mode;
    std::string section;
    std::string refusal;
  };
  // Messages quote the row's code and id as written and count fields from 1, with the slot before
  // them called presence. A bare value is right in a full section, while a change needs a "|" and
  // two different sides. The exception is a row created with "~n|object", which may state "~e|~e".
  const std::vector<Case> cases = {
      {full, "", "ok"},
      {change, "", "ok"},
      {full, "\n", "the section holds an empty row"},
      {full, "SQs\t\tA", "the section does not end in a newline"},
      {full, "SQs\t\t\xC3\n", "the section is not valid UTF-8"},
      {full, "SQs\t\tA\n\n", "the section holds an empty row"},
      {full, "   TCt\t\tA\t1\t1\n", "TCt sits at depth 3"},
      {full, "   \n", " sits at depth 3"},
      {full, " T\n", "T sits at depth 1"},
      {full, "XXs\t\tA\n", "XXs is not a kind this build knows"},
      {full, " SQs\t\tA\n", "SQs cannot sit at depth 1"},
      {full, "SQs\t\tA\tB\n", "SQs carries 3 fields, not 2"},
      {full, "SQs\n", "SQs carries 0 fields, not 2"},
      {full, "SQs@1\t\tA\n", "SQs@1 carries a handle the wire does not take"},
      {full, "SQ0123456789abcdefABCDEF-P\t\tA\n",
       "SQ0123456789abcdefABCDEF-P has an id this build will not read"},
      {full, "SQa~b\t\tA\n", "SQa~b has an id this build will not read"},
      {full, "SQs\tobject\tA\n", "SQs carries a presence a full section does not take"},
      {full, "SQs\tx\tA\n", "SQs presence=x"},
      {full, "SQs\t\t\n", "SQs field 1="},
      {full, "SQs\t\tA|B\n", "SQs field 1=A|B"},
      {full, "SQs\t\tA\rB\n", "SQs field 1=A\rB"},
      {full, "TCt\t\tA\t1.50\t1\n", "TCt field 2=1.50"},
      {full, "TCt\t\tA\t1\t0\n", "TCt field 3=0"},
      {full, " TRr\t\tA\t~e\t1\n", "TRr sits under nothing"},
      {full, "SQs\t\tA\n TRr\t\tA\t~e\t1\n", "TRr cannot sit under its parent"},
      {full, "TCt\t\tA\t1\t1\n  EVe\t\t1\tGo\t~e\t-1\n", "EVe sits under nothing"},
      {full, "TCb\t\tA\t1\t1\nTCa\t\tA\t1\t1\n", "TCa is out of canonical order"},
      {full, "TCa\t\tA\t1\t1\nTCa\t\tA\t1\t1\n", "TCa is out of canonical order"},
      {full, "SQx\t\tA\nTCx\t\tA\t1\t1\n", "one id appears twice in the section"},
      {full, "SQs\t\tA\n CUc\t\t1\tA\t~e\t~e\t~e\t~e\t~e\t0\tB\tC\n", "CUc field 7=~e"},
      {change, "SQs\t\t\n", "SQs holds nothing and leads to nothing"},
      {change, "SQs\t\t\n CUc\t\t1|2\t\t\t\t\t\t\t\t\t\n", "ok"},
      {change, "SQs\t\tA\n", "SQs field 1=A"},
      {change, "SQs\t\t|A\n", "SQs field 1=|A"},
      {change, "SQs\t\tA|B|C\n", "SQs field 1=A|B|C"},
      {change, "SQs\t\tA|A\n", "SQs field 1=A|A"},
      {change, "SQs\t\t~e|~e\n", "SQs field 1=~e|~e"},
      {change, "SQs\t~n|object\t~e|~e\n", "ok"},
      {change, "SQs\tobject|~n\t~e|~e\n", "SQs field 1=~e|~e"},
      {change, "SQs\t\t~e|B\n", "ok"},
      {change, "SQs\tobject|paused\t\n", "SQs carries a pause this role does not take"},
      {change, "SQs\t\t\n CUc\tobject|paused\t\t\t\t\t\t\t\t\t\t\n",
       "CUc carries a pause this role does not take"},
      {change, "TCt\tobject|paused\tA|B\t\t\n", "TCt pauses and states values in the same row"},
      {change, "TCt\tobject|paused\t\t\t\n TRr\t\tA|B\t\t\n",
       "TCt pauses and carries children in the same row"},
      {change, "TCt\tobject|paused\t\t\t\n", "ok"},
      {change, "TCt\tpaused|\t\t\t\n", "TCt accepts a pause this role does not take"},
      {answer, "TCt\tpaused|\t\t\t\n", "ok"},
      {answer, "TCt\tpaused|\tA|\t\t\n", "TCt accepts a pause and states values in the same row"},
      {answer, "TCt\tobject|paused\t\t\t\n", "TCt carries a pause this role does not take"},
      {answer, "TCt\tpaused|object\t\t\t\n", "TCt states a presence this role does not take"},
      {answer, "TCt\tobject|\t\t\t\n", "ok"},
      {answer, "TCt\t~n|object\t\t\t\n", "ok"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Refusal(c.section, c.mode), c.refusal)
        << "mode " << static_cast<int>(c.mode) << ": " << c.section;
  }
}

// ParseTree leaves one message, so in a section with several faults the order of the checks
// decides the text. Swapping two checks would change what is reported even though the section is
// still refused.
TEST(SyncTreeTest, FirstRefusalWins) {
  // Out of order and repeated: order is checked first.
  EXPECT_EQ(Refusal("TCb\t\tA\t1\t1\nTCa\t\tA\t1\t1\nTCa\t\tA\t1\t1\n", TreeMode::kFull),
            "TCa is out of canonical order");
  // A bad cell in a later row wins over an order fault that only the whole section shows.
  EXPECT_EQ(Refusal("TCb\t\tA\t1\t1\nTCa\t\tA\t1\t0\n", TreeMode::kFull), "TCa field 3=0");
}

TEST(SyncTreeTest, CrossSectionFacts) {
  std::vector<SyncTreeNode> full;
  std::vector<SyncTreeNode> answerA;
  std::vector<SyncTreeNode> answerB;
  ASSERT_TRUE(
      ParseTree("TCa\t\tA\t1\t1\n TRr\t\tA\t~e\t1\nTCb\t\tB\t1\t2\n", TreeMode::kFull, full));
  ASSERT_TRUE(ParseTree("TCa\t\t\t\t\n TRr\t\tA|B\t\t\n", TreeMode::kAnswer, answerA));
  ASSERT_TRUE(ParseTree("TCb\t\t\t\t\n TRr\t\tA|B\t\t\n", TreeMode::kAnswer, answerB));
  // The full section has TRr under TCa. The first answer agrees, while the second puts the same id
  // under TCb and must fail, although it parsed well on its own.
  EXPECT_TRUE(CrossSectionValid(full, answerA, false));
  EXPECT_FALSE(CrossSectionValid(full, answerB, false));
}

TEST(SyncTreeTest, NameOrderWithoutBuildingNames) {
  // Every escaped byte, and two escapes in a row.
  const std::vector<std::string> ids = {"a",        "a~",  "a%",  "a|b",  "a@",   "a\tb", "a\nb",
                                        "a\rb",     "a~~", "a~|", "ab",   "a%7E", "~",    "%",
                                        "\xC3\xA9", "A",   "a-1", "a-10", "a-9"};
  // Takes the pairs in both orders and each id with itself, where neither name may be less.
  // Comparing raw ids would fail: "~" sorts after "b", but its escape "%7E" sorts before it, so
  // "a~" comes before "ab".
  for (const std::string& x : ids) {
    for (const std::string& y : ids) {
      for (const SyncNodeKind kind : {SyncNodeKind::kTimecode, SyncNodeKind::kSequence}) {
        const SyncTreeNode a{SyncNodeKind::kTimecode, x, {}, {}, {}};
        const SyncTreeNode b{kind, y, {}, {}, {}};
        EXPECT_EQ(NodeNameLess(a, b), NodeName(a) < NodeName(b)) << x << " " << y;
      }
    }
  }
}

class SyncTreeRoundTripTest : public ::testing::TestWithParam<TreeMode> {};

TEST_P(SyncTreeRoundTripTest, RandomTreesSurviveWritingAndParsing) {
  // Adding the mode to the seed gives the three modes different but repeatable trees.
  std::mt19937 random(1234 + static_cast<unsigned>(GetParam()));
  for (int round = 0; round < 300; ++round) {
    std::vector<SyncTreeNode> tree = RandomTree(random, GetParam());
    std::string text;
    SerializeTreeNodes(tree, 0, false, text);
    std::vector<SyncTreeNode> parsed;
    ASSERT_TRUE(ParseTree(text, GetParam(), parsed)) << LastSyncWireRefusal() << "\n" << text;
    // The generator does not sort, and the parser refuses rows out of order, so the writer has to
    // put them in order itself. The original is sorted here so that both sides of the comparison
    // have the same order.
    SortTree(tree);
    ASSERT_EQ(parsed, tree) << text;
    std::string again;
    // A second writing must give the same bytes, so one tree has one text however its nodes were
    // first arranged.
    SerializeTreeNodes(parsed, 0, false, again);
    EXPECT_EQ(again, text);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, SyncTreeRoundTripTest,
                         ::testing::Values(TreeMode::kFull, TreeMode::kChange, TreeMode::kAnswer));

}  // namespace
}  // namespace vlt3::reaper
