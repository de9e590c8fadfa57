/*
 * Pushes length-prefixed frames into a decoder and checks the result it returns. A frame is a
 * decimal byte count, a line feed and then that many bytes of body. Push answers need_more until
 * the frame is complete, then body, or malformed_frame once the prefix cannot be accepted; Finish
 * judges what is pending when the input ends. After a body or a refusal the decoder stays latched,
 * and Reset must come before the next frame. The encoder is held to the same format at the end.
 */
#include "sync/sync_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vlt3::reaper {
namespace {

// The count covers bytes of the body only: five letters, the tab and the digit make 7, and the
// prefix with its line feed adds 2 more.
const std::string kHelloFrame = std::string("7\nHELLO\t1");

TEST(SyncFramesTest, WholeFrameAndByteAtATime) {
  SyncFrameDecoder decoder;
  SyncFrameResult result = decoder.Push(kHelloFrame);
  ASSERT_EQ(result.tag, SyncFrameTag::body);
  EXPECT_EQ(result.body, "HELLO\t1");
  EXPECT_EQ(result.rest, "");

  decoder.Reset();
  for (std::size_t i = 0; i < kHelloFrame.size(); ++i) {
    result = decoder.Push(kHelloFrame.substr(i, 1));
    // With 9 bytes in all, indexes 0 to 7 must ask for more and only index 8 completes the body.
    if (i + 1 < kHelloFrame.size()) {
      EXPECT_EQ(result.tag, SyncFrameTag::need_more) << i;
    }
  }
  ASSERT_EQ(result.tag, SyncFrameTag::body);
  EXPECT_EQ(result.body, "HELLO\t1");
}

TEST(SyncFramesTest, RestAndLatching) {
  SyncFrameDecoder decoder;
  const SyncFrameResult result = decoder.Push("2\nabXY");
  ASSERT_EQ(result.tag, SyncFrameTag::body);
  EXPECT_EQ(result.body, "ab");
  // Bytes past the announced two go back to the caller, which has to push them again after Reset
  // if they begin another frame.
  EXPECT_EQ(result.rest, "XY");
  const SyncFrameResult latched = decoder.Push("1\na");
  EXPECT_EQ(latched.tag, SyncFrameTag::malformed_frame);
  EXPECT_EQ(latched.refusal, "the decoder takes nothing more until it is reset");
  // A completed body does not make Finish report closed: the latch still answers until Reset.
  EXPECT_EQ(decoder.Finish().tag, SyncFrameTag::malformed_frame);
  decoder.Reset();
  EXPECT_EQ(decoder.Push("1\na").tag, SyncFrameTag::body);
}

TEST(SyncFramesTest, PrefixTable) {
  struct Case {
    const char* what;
    std::string pushed;
    // When set, Finish is called after the push and its result is the one compared.
    bool finish;
    SyncFrameTag tag;
    std::string refusal;
  };
  // One byte more than 67108864 (64 * 1024 * 1024), the largest length taken.
  const std::string overCap = "67108865\n";
  // A letter in the prefix is refused only once the line feed arrives, so "12a" still waits.
  // Length is different: nine digits can still be followed by a line feed as the tenth byte, but
  // ten digits are refused at once.
  const std::vector<Case> cases = {
      {"zero length", "0\n", false, SyncFrameTag::malformed_frame, "the frame announces 0 bytes"},
      {"leading zero", "05\nhello", false, SyncFrameTag::malformed_frame,
       "the length prefix has a leading zero"},
      {"ten digits", "1234567890", false, SyncFrameTag::malformed_frame,
       "the length prefix has no line feed within 10 bytes"},
      {"nine digits waiting", "123456789", false, SyncFrameTag::need_more, ""},
      {"digits and a letter waiting", "12a", false, SyncFrameTag::need_more, ""},
      {"digits and a letter, then line feed", "12a\n", false, SyncFrameTag::malformed_frame,
       "the length prefix holds a byte that is not a digit"},
      {"line feed first", "\nabc", false, SyncFrameTag::malformed_frame,
       "the frame starts with a line feed where its length belongs"},
      {"cap itself is taken", "67108864\n", false, SyncFrameTag::need_more, ""},
      {"over the cap", overCap, false, SyncFrameTag::malformed_frame,
       "the frame announces 67108865 bytes, more than the 67108864 this server takes"},
      {"protocol maximum is over the cap", "999999999\n", false, SyncFrameTag::malformed_frame,
       "the frame announces 999999999 bytes, more than the 67108864 this server takes"},
      {"empty buffer finished", "", true, SyncFrameTag::closed, ""},
      {"partial frame finished", "5\nab", true, SyncFrameTag::malformed_frame,
       "the input ended after 2 of the 5 bytes the frame announces"},
      {"partial prefix finished", "5", true, SyncFrameTag::malformed_frame,
       "the input ended inside the length prefix"},
  };
  for (const Case& c : cases) {
    SyncFrameDecoder decoder;
    SyncFrameResult result;
    // An empty input skips Push, so Finish meets a decoder that was never fed and must report
    // closed.
    if (!c.pushed.empty()) result = decoder.Push(c.pushed);
    if (c.finish) result = decoder.Finish();
    EXPECT_EQ(result.tag, c.tag) << c.what;
    EXPECT_EQ(result.refusal, c.refusal) << c.what;
  }
}

TEST(SyncFramesTest, OverCapPrefixBuffersNoBodyByte) {
  const std::string body(4096, 'x');
  // The longest prefix too: its line feed is the tenth byte.
  for (const std::string prefix : {"99999999\n", "999999999\n"}) {
    SyncFrameDecoder decoder;
    const SyncFrameResult result = decoder.Push(prefix + body);
    EXPECT_EQ(result.tag, SyncFrameTag::malformed_frame) << prefix;
    EXPECT_FALSE(result.refusal.empty()) << prefix;
    // The body came in the same push as the prefix, yet none of its 4096 bytes may be kept.
    EXPECT_EQ(decoder.Buffer(), prefix);
    EXPECT_EQ(decoder.Push(body).tag, SyncFrameTag::malformed_frame) << prefix;
    EXPECT_EQ(decoder.Buffer(), prefix);
  }
}

TEST(SyncFramesTest, AnnouncedLengthReservesNothingAhead) {
  // A peer announcing a frame just under the cap and sending nothing more holds no more
  // memory than the bytes it sent.
  SyncFrameDecoder decoder;
  EXPECT_EQ(decoder.Push("67108864\nabc").tag, SyncFrameTag::need_more);
  // Capacity is checked, not size: reserving the announced length would leave the size small but
  // show up here.
  EXPECT_LT(decoder.Buffer().capacity(), std::size_t{4096});
}

// The session keeps one decoder for the whole connection and resets it after each body, so an
// idle session must not go on holding the largest frame it has taken.
TEST(SyncFramesTest, ResetGivesBackTheFramesMemory) {
  const std::string body(1 << 20, 'x');
  SyncFrameDecoder decoder;
  ASSERT_EQ(decoder.Push(std::to_string(body.size()) + "\n" + body).tag, SyncFrameTag::body);
  decoder.Reset();
  // Emptying a string usually keeps its capacity, so Reset has to release the megabyte itself.
  EXPECT_LT(decoder.Buffer().capacity(), std::size_t{4096});
}

// TCP cuts the stream anywhere, also inside the length prefix: every cut into two pushes must
// end as one push of the whole input does.
TEST(SyncFramesTest, EveryTwoChunkCutEndsAsOnePush) {
  const std::vector<std::string> inputs = {
      "12\nHELLO\t1 abcd",
      "12\nHELLO\t1 abcd5\nxx",
      "7\nHELLO\t1",
      "123456789",
      "1234567890\nx",
      "012\nabcdefghijkl",
      "0\n",
      "1a\nb",
      "12a",
      "\nab",
      "99999999\nab",
  };
  for (const std::string& input : inputs) {
    SyncFrameDecoder whole;
    const SyncFrameResult expected = whole.Push(input);
    // Both ends are included, so an empty first chunk and an empty second chunk are tried too.
    for (std::size_t cut = 0; cut <= input.size(); ++cut) {
      SyncFrameDecoder decoder;
      SyncFrameResult result = decoder.Push(input.substr(0, cut));
      if (result.tag == SyncFrameTag::need_more) {
        result = decoder.Push(input.substr(cut));
      } else if (result.tag == SyncFrameTag::body) {
        // Cutting "12\nHELLO\t1 abcd5\nxx" at 16 leaves "5" in rest; adding "\nxx" gives the
        // "5\nxx" of the single push.
        result.rest += input.substr(cut);  // the second chunk was never pushed
      }
      EXPECT_EQ(result.tag, expected.tag) << input << " cut at " << cut;
      EXPECT_EQ(result.body, expected.body) << input << " cut at " << cut;
      EXPECT_EQ(result.rest, expected.rest) << input << " cut at " << cut;
    }
  }
}

TEST(SyncFramesTest, EncodeFrame) {
  EXPECT_EQ(EncodeFrame("\xC3\xA9").text, "2\n\xC3\xA9");
  EXPECT_EQ(EncodeFrame("HELLO\t1").text, kHelloFrame);
  // The second body needs its explicit length of 3, since the string would otherwise end at the
  // NUL. The third is a UTF-8 lead byte without its continuation.
  for (const std::string& bad : {std::string(), std::string("a\0b", 3), std::string("\xC3")}) {
    const SyncEncodeResult result = EncodeFrame(bad);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.text.empty());
  }
}

}  // namespace
}  // namespace vlt3::reaper
