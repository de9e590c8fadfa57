/*
 * Checks the status texts for the MA Update server's start, its events and its run state, then the
 * validation of a show as a release 4 candidate. The texts are compared whole, from tables of
 * plain values, so a change of wording has to be made here too. The event cases go from a single
 * event without notices to one that carries several, where one event can give more than one text.
 * The validation cases each start from a show that passes and break one thing in a copy.
 */
#include "main_window/sync_server_status.h"

#include <gtest/gtest.h>

#include "sync/sync_test_doubles.h"

namespace vlt3 {
namespace {

using reaper::SyncServerEvent;
using reaper::SyncServerEventKind;
using reaper::SyncServerNotice;

// A listening server is named by the port it bound, so a configured 0 still reads as 40123; a
// failed one is named by the configured port. The reason "disabled" reads as stopped, not as a
// failure. Otherwise the detail is shown, the reason stands in when the detail is empty, and with
// neither the text ends at the port.
TEST(SyncServerStartStatusTextTest, Outcomes) {
  const struct {
    bool listening;
    std::uint16_t bound;
    std::uint16_t configured;
    const char* reason;
    const char* detail;
    const char* text;
  } cases[] = {
      {true, 48003, 48003, "", "", "MA Update server listening on port 48003"},
      {true, 40123, 0, "", "", "MA Update server listening on port 40123"},
      {false, 0, 48003, "disabled", "", "MA Update server stopped"},
      {false, 0, 48003, "bind_failure", "Address already in use",
       "MA Update server could not listen on port 48003: Address already in use"},
      {false, 0, 1, "bind_failure", "",
       "MA Update server could not listen on port 1: bind_failure"},
      {false, 0, 65535, "", "", "MA Update server could not listen on port 65535"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SyncServerStartStatusText(c.listening, c.bound, c.configured, c.reason, c.detail),
              c.text);
  }
}

// Kinds that are routine give no text, even with a reason and detail set. Failures and refusals
// share one wording: the reason follows a colon, the detail stands in brackets, and an empty one
// is left out with its punctuation.
TEST(SyncServerEventStatusTextsTest, KindsReasonsDetailsAndTheConnectedPeer) {
  const auto event = [](SyncServerEventKind kind, std::string reason, std::string detail) {
    return reaper::MakeSyncEvent(kind, std::move(reason), std::move(detail));
  };
  const struct {
    SyncServerEvent event;
    std::vector<std::string> texts;
  } cases[] = {
      {event(SyncServerEventKind::kNothing, "", ""), {}},
      {event(SyncServerEventKind::kSend, "x", "y"), {}},
      {event(SyncServerEventKind::kCommitPending, "", ""), {}},
      {event(SyncServerEventKind::kPeerReset, "", ""), {}},
      {event(SyncServerEventKind::kGenerationCommitted, "", ""),
       {"MA Update generation committed"}},
      {event(SyncServerEventKind::kSessionClosed, "peer_closed", ""), {"MA Update session closed"}},
      {event(SyncServerEventKind::kFailed, "generation_commit", "Project model save failed"),
       {"MA Update server failed: generation_commit (Project model save failed)"}},
      {event(SyncServerEventKind::kRefused, "product_guard", ""),
       {"MA Update server failed: product_guard"}},
      {event(SyncServerEventKind::kFailed, "", "socket reset"),
       {"MA Update server failed (socket reset)"}},
      {event(SyncServerEventKind::kFailed, "", ""), {"MA Update server failed"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SyncServerEventStatusTexts(c.event), c.texts)
        << static_cast<int>(c.event.kind) << " " << c.event.reason;
  }

  // This kind gives no text of its own, so what comes out is due to the notices. Of the three,
  // only the connected client is reported.
  SyncServerEvent connected = event(SyncServerEventKind::kSend, "", "");
  connected.notices = {{reaper::kNoticeClientRefused, "10.0.0.9"},
                       {reaper::kNoticeClientConnected, "10.0.0.7"},
                       {reaper::kNoticeAcceptError, "EMFILE"}};
  EXPECT_EQ(SyncServerEventStatusTexts(connected),
            std::vector<std::string>{"MA Update client connected from 10.0.0.7"});
  // With the same notices and a kind that has a text, the connection comes first and the closing
  // second.
  connected.kind = SyncServerEventKind::kSessionClosed;
  EXPECT_EQ(SyncServerEventStatusTexts(connected),
            (std::vector<std::string>{"MA Update client connected from 10.0.0.7",
                                      "MA Update session closed"}));
}

// The switch decides first: when it is off the text is "Stopped", even if a listener is still
// there.
TEST(PeerMailboxServerStatusTextTest, SwitchAndListener) {
  EXPECT_EQ(PeerMailboxServerStatusText(false, false), "Stopped");
  EXPECT_EQ(PeerMailboxServerStatusText(false, true), "Stopped");
  EXPECT_EQ(PeerMailboxServerStatusText(true, true), "Listening");
  EXPECT_EQ(PeerMailboxServerStatusText(true, false), "Not listening");
}

TEST(ValidateRelease4CandidateTest, TakesWhatTheReaderTakesAndRefusesWithItsText) {
  ShowProject show = reaper::test::ApplyShow();
  // A marker that shows whether the text was written: success must leave it alone, refusal must
  // replace it.
  std::string error = "untouched";
  EXPECT_TRUE(ValidateRelease4Candidate(show, error));
  EXPECT_EQ(error, "untouched");

  ShowProject twice = show;
  // Two cues of one sequence now share an id.
  twice.sequences[0].cues[1].id = twice.sequences[0].cues[0].id;
  EXPECT_FALSE(ValidateRelease4Candidate(twice, error));
  EXPECT_NE(error, "untouched");
  EXPECT_FALSE(error.empty());

  ShowProject badToken = show;
  // Copied from the valid show and not from the one with the doubled id, so the token is the sole
  // reason for refusal.
  badToken.timecodes[0].tracks[0].events[0].token = "Dance";
  // A new string, since the earlier one already holds a text and would pass the check below by
  // itself.
  std::string tokenError;
  EXPECT_FALSE(ValidateRelease4Candidate(badToken, tokenError));
  EXPECT_FALSE(tokenError.empty());
}

}  // namespace
}  // namespace vlt3
