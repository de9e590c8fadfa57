/*
 * Checks how the answer to a peer's table is formed, with trees written as wire text and compared
 * as text. Parse turns each literal into nodes, DiffProjection or FormApplyResponse works on them,
 * and Section turns the result back into text. The order of rows and every empty cell therefore
 * count in a comparison. Each table row carries a description that is printed on failure.
 */
#include "sync/apply_response.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/sync_tree.h"
#include "sync/wire_text.h"

namespace vlt3::reaper {
namespace {

std::vector<SyncTreeNode> Parse(const std::string& text, TreeMode mode) {
  std::vector<SyncTreeNode> nodes;
  // A refused text fails the test but does not stop it, so the remaining cases still run. The
  // message shows the reason for the refusal and the text itself.
  EXPECT_TRUE(ParseTree(text, mode, nodes)) << LastSyncWireRefusal() << "\n" << text;
  return nodes;
}

std::string Section(const std::vector<SyncTreeNode>& nodes) {
  std::string text;
  SerializeTreeNodes(nodes, 0, false, text);
  return text;
}

// A cue row that states only presence and number. The leading space puts it one level below a
// sequence, so a sequence row has to come before it.
std::string Cue(const std::string& id, const std::string& presence, const std::string& number) {
  return " CU" + id + "\t" + presence + "\t" + number + "\t\t\t\t\t\t\t\t\t\n";
}

// The complete row that a full projection needs, where Cue leaves the other cells blank as a
// change or an answer may.
std::string FullCue(const std::string& id, const std::string& number) {
  return " CU" + id + "\t\t" + number + "\tN\t~e\t~e\t~e\t~e\t0\t0\t~e\t~e\n";
}

// A timecode, a track and an event, each one level deeper. The track's `q` cell is the one that
// cases set to ~e to make it stop showing events.
const std::string kTimecode = "TCt\t\tSong\t0\t1\n TRr\t\tLights\tq\t1\n  EVe\t\t1\tGo\t~e\t-1\n";

// A changed cell reads old|new, and blank cells did not change. A removed cue is stated as
// object|~n, while a removed sequence or timecode yields no row. When a track's `q` becomes ~e,
// the diff states that cell and leaves out the events below it.
TEST(ApplyResponseTest, DiffProjectionTable) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
    std::string diff;
  };
  const std::vector<Case> cases = {
      {"equal projections", "SQs\t\tA\n" + FullCue("c", "1"), "SQs\t\tA\n" + FullCue("c", "1"), ""},
      {"removed sequence and its cues", "SQs\t\tA\n" + FullCue("c", "1") + kTimecode, kTimecode,
       ""},
      {"removed timecode and everything below", kTimecode, "", ""},
      {"renamed sequence", "SQs\t\tA\n", "SQs\t\tB\n", "SQs\t\tA|B\n"},
      {"removed cue", "SQs\t\tA\n" + FullCue("c", "1"), "SQs\t\tA\n",
       "SQs\t\t\n" + Cue("c", "object|~n", "")},
      {"renumbered cue", "SQs\t\tA\n" + FullCue("c", "1"), "SQs\t\tA\n" + FullCue("c", "2"),
       "SQs\t\t\n" + Cue("c", "", "1|2")},
      {"added timecode", "", "TCt\t\tSong\t0\t1\n", "TCt\t~n|object\t\t\t\n"},
      {"track that stops showing events", kTimecode, "TCt\t\tSong\t0\t1\n TRr\t\tLights\t~e\t1\n",
       "TCt\t\t\t\t\n TRr\t\t\tq|~e\t\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        Section(DiffProjection(Parse(c.before, TreeMode::kFull), Parse(c.after, TreeMode::kFull))),
        c.diff)
        << c.what;
  }
}

// In an answer the left side is what the peer holds and the right side what the model holds;
// nothing after the bar means they agree. For the change A|B, a model that ends at B gives B|, and
// one that stays at A gives B|A. A cell the peer did not send but the apply changed is told as
// before|after, such as 1|2.
TEST(ApplyResponseTest, FormApplyResponseTable) {
  const std::string seqA = "SQs\t\tA\n";
  const std::string seqB = "SQs\t\tB\n";
  // `stored` is the disagreement carried from earlier answers, `before` and `after` are the
  // model's projections around the apply. A carried X|A becomes X|B once the model holds B, and
  // A|X once it holds X again.
  struct Case {
    const char* what;
    std::string stored;
    std::string change;
    std::string before;
    std::string after;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"accepted change", "", "SQs\t\tA|B\n", seqA, seqB, "SQs\t\tB|\n"},
      {"refused change", "", "SQs\t\tA|B\n", seqA, seqA, "SQs\t\tB|A\n"},
      {"stale premise", "", "SQs\t\tC|B\n", seqA, seqA, "SQs\t\tC|A\n"},
      {"acknowledged", "", "SQs\t\tA|\n", seqA, seqA, ""},
      {"acknowledgement clears a carried disagreement", "SQs\t\tX|A\n", "SQs\t\tA|\n", seqA, seqA,
       ""},
      {"acknowledgement of an old value", "", "SQs\t\tA|\n", seqA, "SQs\t\tG\n", "SQs\t\tA|G\n"},
      {"created node", "", "SQs\t~n|object\t~e|New\n", "", "SQs\t\tNew\n", "SQs\tobject|\tNew|\n"},
      {"refused creation", "", "SQs\t~n|object\t~e|New\n", "", "", "SQs\tobject|~n\t\n"},
      {"created node whose cell states another premise", "", "SQs\t~n|object\tOld|New\n", "",
       "SQs\t\tNew\n", "SQs\tobject|\tNew|\n"},
      {"created timecode", "", "TCt\t~n|object\t~e|Song\t\t\n", "", "TCt\t\tSong\t0\t1\n",
       "TCt\tobject|\tSong|\t\t\n"},
      {"sequence the peer tried to delete", "", "SQs\tobject|~n\t\n", seqA, seqA, ""},
      {"paused timecode answers only its pause", "TCt\t\t\t\t\n TRr\t\tOld|Lights\t\t\n",
       "TCt\tobject|paused\t\t\t\n", kTimecode, "TCt\t\tSong\t0\t1\n TRr\t\tMoved\tq\t1\n",
       "TCt\tpaused|\t\t\t\n"},
      {"consequence of an apply", "", "SQs\t\tA|B\n", seqA + FullCue("c", "1"),
       seqB + FullCue("c", "2"), "SQs\t\tB|\n" + Cue("c", "", "1|2")},
      {"own cell wins over the consequence", "", "SQs\t\t\n" + Cue("c", "", "1|3"),
       seqA + FullCue("c", "1"), seqA + FullCue("c", "2"), "SQs\t\t\n" + Cue("c", "", "3|2")},
      {"carried disagreement stays, confirmation does not", "SQs\t\tX|A\nTCt\t\tSong|\t\t\n",
       "SQq\t\tA|B\n", "SQq\t\tA\n" + seqA, "SQq\t\tB\n" + seqA, "SQq\t\tB|\nSQs\t\tX|A\n"},
      {"carried disagreement the model has since left", "SQs\t\tX|A\n", "", "SQs\t\tB\n",
       "SQs\t\tB\n", "SQs\t\tX|B\n"},
      {"carried disagreement the model has since gone back on", "SQs\t\tX|A\n", "", "SQs\t\tX\n",
       "SQs\t\tX\n", "SQs\t\tA|X\n"},
      {"carried creation of an object since removed", "SQs\t\t\n" + Cue("c", "~n|object", "~e|1"),
       "", seqA, seqA, "SQs\t\t\n" + Cue("c", "object|~n", "")},
      {"carried disagreement below a timecode keeps its path",
       "TCt\t\t\t\t\n TRr\t\tOld|Lights\t\t\n", "SQs\t\tA|B\n", seqA + kTimecode, seqB + kTimecode,
       "SQs\t\tB|\nTCt\t\t\t\t\n TRr\t\tOld|Lights\t\t\n"},
      {"change under a track without events is passed over", "",
       "TCt\t\t\t\t\n TRr\t\t\t\t\n  EVe\t\t1|2\t\t\t\n", kTimecode,
       "TCt\t\tSong\t0\t1\n TRr\t\tLights\t~e\t1\n", "TCt\t\t\t\t\n TRr\t\t\tq|~e\t\n"},
  };
  for (const Case& c : cases) {
    const std::vector<SyncTreeNode> answer =
        FormApplyResponse(Parse(c.stored, TreeMode::kAnswer), Parse(c.change, TreeMode::kChange),
                          Parse(c.before, TreeMode::kFull), Parse(c.after, TreeMode::kFull));
    const std::string text = Section(answer);
    EXPECT_EQ(text, c.answer) << c.what;
    // The answer must also parse in answer mode, the same mode in which the stored section is
    // read, so it can be carried into a later call.
    std::vector<SyncTreeNode> reparsed;
    EXPECT_TRUE(ParseTree(text, TreeMode::kAnswer, reparsed))
        << c.what << ": " << LastSyncWireRefusal();
  }
}

// An object the peer still holds but the model no longer shows: unless the answer says it is
// gone, the peer is sent to a BOOTSTRAP.
TEST(ApplyResponseTest, AnObjectNotShownIsToldGoneOrLeftOut) {
  struct Case {
    const char* what;
    std::string stored;
    bool leftOut;
  };
  const std::vector<Case> cases = {
      {"answer says it is gone", "SQs\t\t\n" + Cue("c", "object|~n", ""), false},
      {"answer says nothing of it", "", true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so a call that never writes the flag fails in
    // both cases.
    bool leftOut = !c.leftOut;
    // The change renumbers cue c, which neither projection contains. Only the stored row can tell
    // the peer that the cue is gone, so the flag depends on that row alone.
    const std::vector<SyncTreeNode> answer = FormApplyResponse(
        Parse(c.stored, TreeMode::kAnswer),
        Parse("SQs\t\t\n" + Cue("c", "", "1|2"), TreeMode::kChange),
        Parse("SQs\t\tA\n", TreeMode::kFull), Parse("SQs\t\tA\n", TreeMode::kFull), &leftOut);
    EXPECT_EQ(leftOut, c.leftOut) << c.what;
  }
}

}  // namespace
}  // namespace vlt3::reaper
