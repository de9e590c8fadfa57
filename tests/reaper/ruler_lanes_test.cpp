/*
 * Checks how ruler lanes are counted, created, written and read through the wrappers, and how lane
 * names and other UTF-8 texts are cut. The lane tests compare the wrappers' answers with the lane
 * list of the simulated project, and some replace the host's numeric answers to imitate a REAPER
 * that reports nonsense or ignores an append. The text tests are plain tables without a host. They
 * share one rule: a cut may drop a whole character but may not leave part of one.
 */
#include "reaper/ruler_lanes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "reaper/utf8_cut.h"
#include "reaper_host_fixture.h"

namespace vlt3::reaper {
namespace {

class RulerLanesTest : public test::ReaperHostTest {
 protected:
  // Grows the project's lane list on the host side, past the bounds that the wrapper under test
  // applies. A list that is already long enough stays as it is.
  void AppendLanesUpTo(size_t count) {
    while (Project().lanes.size() < count) host.AppendRulerLane(&Project());
  }
};

TEST_F(RulerLanesTest, TheCountIsMinusOneWhenReaperCannotSay) {
  EXPECT_EQ(GetRulerLaneCount(), 2);  // REAPER's default marker and region lanes
  for (double answer : {0.0, -3.0, std::nan("")}) {
    // A count of zero, a negative one and one that is not a number are treated alike as unknown,
    // and lane 1 is then refused.
    host.SetCallResult("GetSetProjectInfo", answer);
    EXPECT_EQ(GetRulerLaneCount(), -1) << answer;
    EXPECT_FALSE(EnsureRulerLaneExists(1));
  }
  // The forced answer is cleared first, so the -1 below is due to the missing function alone.
  host.ClearCallFault("GetSetProjectInfo");
  host.RemoveFunction("GetSetProjectInfo");
  Refetch();
  EXPECT_EQ(GetRulerLaneCount(), -1);
  RulerLaneProperties lane;
  EXPECT_FALSE(GetRulerLaneProperties(0, lane));
  EXPECT_TRUE(EnsureRulerLaneExists(0));  // the ordinary lane needs no REAPER call
}

TEST_F(RulerLanesTest, MissingLanesAreAppendedOnlyWithinTheBounds) {
  struct Case {
    int32_t existing;
    int32_t lane;
    bool exists;
    int32_t countAfter;
  };
  // Two bounds show in the numbers. One call appends at most 64 lanes: from 2 lanes, lane 65 needs
  // 64 more and works, while lane 66 needs 65 and is refused. Appending also stops at 256 lanes:
  // from 250, lane 255 makes 256, while lane 256 would make 257. Lanes that exist already are
  // accepted beyond that, as with lane 299 of 300.
  const Case cases[] = {
      {2, -4, true, 2},       {2, 0, true, 2},       {2, 1, true, 2},        {2, 5, true, 6},
      {2, 65, true, 66},      {2, 66, false, 2},     {2, 1000000, false, 2}, {250, 255, true, 256},
      {250, 256, false, 250}, {300, 299, true, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.existing << " lanes, lane " << c.lane);
    // Each case starts again from two lanes, since the project is shared by the whole table.
    Project().lanes.resize(2);
    AppendLanesUpTo(static_cast<size_t>(c.existing));
    host.ResetCallCounts();
    EXPECT_EQ(EnsureRulerLaneExists(c.lane), c.exists);
    EXPECT_EQ(static_cast<int32_t>(Project().lanes.size()), c.countAfter);
    // A refused lane costs one look at the count, not one call per lane.
    if (!c.exists) {
      EXPECT_EQ(host.CallCount("GetSetProjectInfo"), 1);
    }
  }

  // REAPER that does not append: the loop stops at once.
  host.SetCallResult("GetSetProjectInfo", 2);
  host.ResetCallCounts();
  EXPECT_FALSE(EnsureRulerLaneExists(3));
  // Lane 3 would need two more lanes, but the answer stays at 2. Three calls in total show that
  // the attempt is given up early and not repeated until some limit.
  EXPECT_EQ(host.CallCount("GetSetProjectInfo"), 3);
}

TEST_F(RulerLanesTest, PropertiesAreWrittenAndReadBack) {
  RulerLaneProperties written;
  written.index = 3;
  written.name = "Drums";
  written.color = 0x10000FF;
  written.hidden = false;
  written.locked = false;
  written.defaultValue = 0;
  written.timebase = 1;
  // The project has two lanes and index 3 is written, so the setter itself must first append lanes
  // 2 and 3.
  ASSERT_TRUE(SetRulerLaneProperties(written));
  ASSERT_EQ(Project().lanes.size(), 4u);
  EXPECT_EQ(Project().lanes[3].name, "Drums");

  RulerLaneProperties read;
  ASSERT_TRUE(GetRulerLaneProperties(3, read));
  EXPECT_EQ(read.index, 3);
  // The GUID was not part of what was written: it is read from the lane that the host created.
  EXPECT_EQ(read.guid, host::FormatGuid(Project().lanes[3].guid));
  EXPECT_EQ(read.name, "Drums");
  EXPECT_EQ(read.color, 0x10000FF);
  EXPECT_FALSE(read.hidden);
  EXPECT_FALSE(read.locked);
  EXPECT_TRUE(read.visible);
  EXPECT_EQ(read.defaultValue, 0);
  EXPECT_EQ(read.timebase, 1);

  written.hidden = true;
  written.locked = true;
  ASSERT_TRUE(SetRulerLaneProperties(written));
  EXPECT_TRUE(Project().lanes[3].hidden);
  EXPECT_TRUE(Project().lanes[3].locked);
  written.hidden = false;
  written.locked = false;

  // A negative default is left as REAPER has it.
  Project().lanes[3].defaultFor = 1;
  written.defaultValue = -1;
  ASSERT_TRUE(SetRulerLaneProperties(written));
  EXPECT_EQ(Project().lanes[3].defaultFor, 1);

  // With the string call failing, the name cannot be written, and the setter reports that as a
  // failure of the whole write.
  host.FailCall("GetSetProjectInfo_String");
  EXPECT_FALSE(SetRulerLaneProperties(written));
  written.index = -1;
  EXPECT_FALSE(SetRulerLaneProperties(written));
  EXPECT_FALSE(GetRulerLaneProperties(-1, read));
}

// NaN must not reach a conversion to an integer, which is undefined in C++. The read still
// succeeds, although the same answer makes the lane count unknown.
TEST_F(RulerLanesTest, ValuesThatAreNoNumbersReadAsTheFieldDefaults) {
  host.SetCallResult("GetSetProjectInfo", std::nan(""));
  RulerLaneProperties read;
  // Set to a value other than the default, so that the -1 below proves the field was overwritten
  // and not merely left alone.
  read.timebase = 5;
  ASSERT_TRUE(GetRulerLaneProperties(1, read));
  EXPECT_EQ(read.color, 0);
  EXPECT_TRUE(read.hidden);
  EXPECT_TRUE(read.locked);
  EXPECT_TRUE(read.visible);
  EXPECT_EQ(read.defaultValue, 0);
  EXPECT_EQ(read.timebase, -1);
}

// A name longer than 14 bytes keeps at most 14 and gains a full stop. "Percussion section 2" has
// 20 bytes, so its first 14, "Percussion sec", stay and the result has 15. Byte positions in the
// table count from zero.
TEST(RulerLaneNameTest, LongNamesAreCutOnACharacterBoundary) {
  struct Case {
    const char* name;
    const char* shortened;
  };
  const Case cases[] = {
      {"Percussion section 2", "Percussion sec."},
      {"Percussion sec", "Percussion sec"},  // exactly 14 bytes stay whole
      {"", ""},
      // U+00E9 takes bytes 13 and 14: it is dropped whole.
      {"ABCDEFGHIJKLM\xC3\xA9xyz", "ABCDEFGHIJKLM."},
      // U+1F941 takes bytes 12 to 15.
      {"ABCDEFGHIJKL\xF0\x9F\xA5\x81z", "ABCDEFGHIJKL."},
      {"ABCDEFGHIJ\xF0\x9F\xA5\x81xyz", "ABCDEFGHIJ\xF0\x9F\xA5\x81."},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortenRulerLaneName(c.name), c.shortened) << c.name;
}

// The limit counts bytes, not characters, and a limit beyond the end returns the whole text. In
// the last row the byte at the cut is a continuation, but the lead byte at position 1 starts a
// two-byte character that ends at position 3. The cut at 4 splits nothing and stays.
TEST(Utf8CutTest, CutsNeverSplitACharacterAndLeaveOtherBytesAlone) {
  struct Case {
    std::string_view text;
    size_t maxBytes;
    std::string_view cut;
  };
  const Case cases[] = {
      {"abc", 5, "abc"},
      {"ab\xC3\xA9", 3, "ab"},
      {"\xE2\x82\xAC", 2, ""},
      {"\xE2\x82\xAC", 0, ""},
      {"ab\xE0\xA4\xB9", 4, "ab"},  // U+0939: a three-byte character led by 0xE0
      // Stray continuation bytes are no character: cut where asked.
      {"abc\x80\x80\x80\x80\x80", 4, "abc\x80"},
      {"\x80\x80\x80\x80\x80\x80", 5, "\x80\x80\x80\x80\x80"},
      // A lead byte whose sequence ends before the cut is not backed over.
      {"a\xC3\xA9\x80\x80", 4, "a\xC3\xA9\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CutAtUtf8Boundary(c.text, c.maxBytes), c.cut) << c.text << " / " << c.maxBytes;
  }
}

// Here the text has already been cut and no limit is given, so the damage must be recognised from
// the last bytes. A complete character before the broken one is kept, as in the row of a whole
// drum character followed by a lone 0xF0.
TEST(Utf8CutTest, ATextCutShortLosesOnlyTheCharacterTheCutSplit) {
  struct Case {
    std::string_view text;
    std::string_view kept;
  };
  const Case cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"ab\xC3\xA9", "ab\xC3\xA9"},
      {"ab\xC3", "ab"},
      {"ab\xE2\x82", "ab"},
      {"ab\xF0\x9F\xA5", "ab"},
      {"\xF0\x9F\xA5\x81\xF0", "\xF0\x9F\xA5\x81"},
      // Bytes that are no cut character stay: stray continuations, bytes that lead nothing.
      {"ab\x80\x80\x80\x80", "ab\x80\x80\x80\x80"},
      {"a\xC3\xA9\x80", "a\xC3\xA9\x80"},
      {"ab\xFF", "ab\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(DropCutUtf8Tail(c.text), c.kept) << c.text;
}

}  // namespace
}  // namespace vlt3::reaper
