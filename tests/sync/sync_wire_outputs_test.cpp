// What the server sends and stores for a fixed show, byte for byte against a recorded fixture:
// the BOOTSTRAP of a fresh peer, the REPLY and the stored state text after one TABLE that
// creates, edits and deletes, and the BOOTSTRAP of the same peer afterwards. Speed work on the
// projection, the apply and the writers must leave every byte as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "persistence/project_state_codec.h"
#include "sync/sync_apply.h"
#include "sync/sync_bodies.h"
#include "sync/sync_mailbox.h"
#include "sync_test_doubles.h"

namespace vlt3::reaper {
namespace {

// 22 alphanumerics from a counter, so ids sort in no particular relation to their making.
std::string MadeId(std::uint64_t& state) {
  static constexpr char kAlphabet[] =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string id;
  for (int i = 0; i < 22; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    id.push_back(kAlphabet[(state >> 33) % 62]);
  }
  return id;
}

ShowProject FixedShow() {
  std::uint64_t state = 7;
  ShowProject show = ShowProject::CreateEmpty();
  const char* names[] = {"Main", "a|b~c%d@e\tf\ng\rh", "", "Spare"};
  for (int s = 0; s < 4; ++s) {
    Sequence& sequence = show.sequences.emplace_back();
    sequence.id = s == 0 ? "seq-a" : MadeId(state);
    sequence.name = names[s];
    for (int c = 0; c < 12; ++c) {
      Cue& cue = sequence.cues.emplace_back();
      cue.id = MadeId(state);
      // Two cues share each of some numbers; one number lies past what the console reads.
      cue.number = c == 11 ? 1e17 : 1 + (c % 9) * 0.125;
      cue.name = c % 3 == 0 ? "" : "Cue " + std::to_string(c) + " |~%";
      if (c % 4 == 1) {
        cue.fade = 1.5;
        SetAuthoredField(cue.authoredFields, "fade", true);
      }
      if (c % 5 == 2) {
        cue.delayOut = 0.005;
        SetAuthoredField(cue.authoredFields, "delayOut", true);
      }
      cue.trigger = static_cast<CueTrigger>(c % 3);
      cue.followTime = c * 0.333;
      cue.command = c % 2 == 0 ? "" : "Go+ Sequence 1";
      cue.notes = c == 4 ? "line one\nline two" : "";
    }
  }
  for (int t = 0; t < 3; ++t) {
    Timecode& timecode = show.timecodes.emplace_back();
    timecode.id = MadeId(state);
    timecode.name = t == 1 ? "" : "Song " + std::to_string(t);
    timecode.offsetSeconds = t * 400.0 + 0.125;
    timecode.endSeconds = timecode.offsetSeconds + 380.0;
    for (int k = 0; k < 4; ++k) {
      TimecodeTrack& track = timecode.tracks.emplace_back();
      track.id = MadeId(state);
      track.name = "Track " + std::to_string(k);
      // The last track shows no sequence; the third shows the one whose name needs escapes.
      track.sequenceId = k == 3 ? "" : show.sequences[static_cast<std::size_t>(k % 2)].id;
      const Sequence& sequence = show.sequences[static_cast<std::size_t>(k % 2)];
      for (int e = 0; e < 25; ++e) {
        Event& event = track.events.emplace_back();
        event.id = MadeId(state);
        event.positionSeconds = e * 7.125 + k * 0.005;
        event.token = e % 4 == 0 ? "Empty" : "Go";
        event.cueId = e % 6 == 5 ? "" : sequence.cues[static_cast<std::size_t>(e % 12)].id;
        event.fadeOverwrite = e % 7 == 3 ? 2.25 : -1.0;
      }
    }
  }
  return show;
}

// A TABLE that creates events on the first track, moves, retokens and deletes some of its own,
// renames a cue and renumbers another.
std::string FixedTable(const ShowProject& show) {
  const Timecode& timecode = show.timecodes.front();
  const TimecodeTrack& track = timecode.tracks.front();
  const Sequence& sequence = show.sequences.front();
  std::string rows = test::Row(SyncNodeKind::kSequence, sequence.id, {});
  std::map<std::string, std::string> cueRows;
  cueRows[EncodeEscaped(sequence.cues[1].id)] =
      test::Row(SyncNodeKind::kCue, sequence.cues[1].id, {{"name", "Cue 1 %7C%7E%25|Renamed %40"}});
  cueRows[EncodeEscaped(sequence.cues[2].id)] =
      test::Row(SyncNodeKind::kCue, sequence.cues[2].id, {{"cueNumber", "1.25|42"}});
  for (const auto& [key, row] : cueRows) rows += row;

  std::map<std::string, std::string> eventRows;
  for (int n = 0; n < 6; ++n) {
    const std::string id = "N" + std::string(20, '0') + std::to_string(n);
    eventRows[id] = test::Row(SyncNodeKind::kEvent, id,
                              {{"", "~n|object"},
                               {"position", "~e|" + CanonicalNumber(3.3 + n * 11.5, 2)},
                               {"token", "~e|Go"}});
  }
  for (std::size_t e = 0; e < track.events.size(); e += 5) {
    const Event& event = track.events[e];
    const std::string position = CanonicalNumber(event.positionSeconds, 2);
    std::map<std::string, std::string> cells;
    if (e % 10 == 0) {
      cells[""] = "object|~n";
    } else {
      cells["position"] = position + "|" + CanonicalNumber(event.positionSeconds + 1.75, 2);
      cells["token"] = event.token + "|Empty";
    }
    eventRows[EncodeEscaped(event.id)] = test::Row(SyncNodeKind::kEvent, event.id, cells);
  }
  std::string events;
  for (const auto& [key, row] : eventRows) events += row;
  rows += test::Row(SyncNodeKind::kTimecode, timecode.id, {}) +
          test::Row(SyncNodeKind::kTrack, track.id, {}) + events;
  return test::TableBody({}, rows);
}

std::string Outputs() {
  const ShowProject show = FixedShow();
  std::string out = "== bootstrap, fresh peer\n";
  const std::string fresh = test::NextBootstrap(show, {}).text;
  // The rows written straight from the model are the rows of the projection's tree.
  const SyncBufferSnapshotResult tree = SnapshotSyncBuffer(show, std::nullopt);
  EXPECT_EQ(EncodeSyncBootstrap(tree.head, std::string(22, 'n'), tree.projection, {}).text, fresh);
  out += fresh;

  const SyncWireResult table = DecodeSyncWire(SyncSender::kPeer, FixedTable(show));
  EXPECT_EQ(table.tag, SyncWireTag::table) << LastSyncWireRefusal();
  if (table.tag != SyncWireTag::table) return out;
  std::uint64_t counter = 0;
  const SyncBufferApplyResult applied =
      ApplySyncBuffer(show, *table.tableParentHead, *table.tableRequest, table.changeSection,
                      test::CountingRandom(&counter));
  EXPECT_EQ(applied.status, SyncApplyStatus::kApplied);
  if (applied.status != SyncApplyStatus::kApplied) return out;
  out += "\n== reply\n";
  out += EncodeSyncReply(*applied.appliedHead, std::string(22, 'm'), applied.answerTree).text;
  out += "\n== state text\n";
  out += ProjectStateCodec::Serialize(*applied.candidate);
  out += "\n== bootstrap, the same peer\n";
  out += test::NextBootstrap(*applied.candidate).text;
  out += "\n";
  return out;
}

TEST(SyncWireOutputs, AreTheRecordedBytes) {
  const std::string actual = Outputs();
  std::ifstream file(std::string(VLT3_FIXTURES_DIR) + "/sync/wire_outputs.txt", std::ios::binary);
  ASSERT_TRUE(file) << "the recorded outputs are missing";
  std::stringstream expected;
  expected << file.rdbuf();
  EXPECT_EQ(actual, expected.str());
}

}  // namespace
}  // namespace vlt3::reaper
