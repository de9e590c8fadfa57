// The selected-event timeline of generated shows, compared line by line with a recorded
// transcript: every item's texts, times, target and editability, in the timeline's order. The
// shows share sequences between overlapping timecodes, list events out of time order, repeat
// positions and event ids, chain times within 1e-9 of each other, hold events without a valid
// time and locked records, so a faster build that changes an item or the order of ties shows up
// here.
//
// VLT3_REWRITE_TIMELINE_TRANSCRIPT=1 rewrites the transcript from the code under test; do that
// only for an intended change of behaviour.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "model/event_targets.h"
#include "model/show_fixture.h"
#include "support/recorded_transcript.h"

namespace vlt3 {
namespace {

const char kTranscriptPath[] = VLT3_FIXTURES_DIR "/model/selected_event_timeline_order.txt";

// A fixed linear congruential sequence, so the shows are the same on every machine.
class Dice {
 public:
  explicit Dice(std::uint64_t seed) : state_(seed) {}

  int Roll(int sides) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state_ >> 33) % static_cast<std::uint64_t>(sides));
  }

 private:
  std::uint64_t state_;
};

std::string Number(double value) {
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, written.ptr);
}

ShowProject MakeShow(Dice& dice) {
  ShowProject project = ShowProject::CreateEmpty();
  for (int s = 0; s < 3; ++s) {
    Sequence& sequence = test::AddSequence(project, test::NumberedId("seq-", 5 - s));
    for (int c = 0; c < 5; ++c) {
      Cue& cue = sequence.cues.emplace_back();
      cue.id = test::NumberedId("cue-" + std::to_string(s) + "-", 13 - c * 2);
      // Numbers out of order, one fractional, one named.
      cue.number = (c * 3) % 5 + 1 + (c == 2 ? 0.5 : 0.0);
      if (c == 4) {
        cue.name = "Blackout " + std::to_string(s);
      }
    }
  }
  const char* const tokens[] = {"Go", "Goto", "Top", "Go+", "Flash", "Goto", "Go"};
  // Near a half-second grid: on it, or 5e-10 steps off it, which chain within 1e-9.
  const double offGrid[] = {0.0, 0.0, 5e-10, 1e-9, 1.5e-9};
  int eventNumber = 0;
  const int timecodes = 2 + dice.Roll(3);
  for (int t = 0; t < timecodes; ++t) {
    // Overlapping timecodes, some at the same offset; one locked now and then. Each roll has
    // its own statement: the order of a call's arguments differs between compilers.
    const EntityState timecodeState =
        dice.Roll(6) == 0 ? EntityState::kLocked : EntityState::kNormal;
    Timecode& timecode = test::AddTimecode(project, test::NumberedId("tc-", 20 - t),
                                           1.5 * dice.Roll(3), 100.0, timecodeState);
    if (dice.Roll(3) == 0) {
      test::AddRange(timecode, test::NumberedId("rg-", t), 0.5 * dice.Roll(6), 1.0,
                     EntityState::kLocked);
    }
    for (int k = 0, tracks = 2 + dice.Roll(3); k < tracks; ++k) {
      // Shared sequences, one track without one and now and then one naming no sequence.
      const int binding = dice.Roll(5);
      const std::string sequenceId = binding == 3   ? std::string()
                                     : binding == 4 ? std::string("seq-unknown")
                                                    : project.sequences[binding].id;
      TimecodeTrack& track =
          test::AddTrack(timecode, test::NumberedId("trk-", 50 - t * 5 - k), sequenceId,
                         dice.Roll(8) == 0 ? EntityState::kLocked : EntityState::kNormal);
      // Mostly in time order, now and then a track listed in any order.
      const bool shuffled = dice.Roll(4) == 0;
      double position = 0.0;
      for (int e = 0, events = dice.Roll(9); e < events; ++e) {
        position = shuffled ? 0.5 * dice.Roll(8) : position + 0.5 * dice.Roll(3);
        double at = position + offGrid[dice.Roll(5)];
        if (dice.Roll(25) == 0) {
          at = std::numeric_limits<double>::quiet_NaN();
        }
        std::string cueId;
        if (binding < 3 && dice.Roll(4) == 0) {
          cueId = project.sequences[binding].cues[dice.Roll(5)].id;
        }
        // Ids whose text order differs from the model order; a few taken again.
        const int number =
            dice.Roll(12) == 0 ? (eventNumber * 41) % 97 / 2 : (eventNumber * 41) % 97;
        ++eventNumber;
        const EntityState eventState =
            dice.Roll(9) == 0 ? EntityState::kLocked : EntityState::kNormal;
        Event& event = test::AddEvent(track, test::NumberedId("evt-", number), at,
                                      tokens[dice.Roll(7)], cueId, eventState);
        if (cueId.empty() && dice.Roll(10) == 0) {
          event.cue_target_hint = CueTargetHint{sequenceId, 2.0};
        }
      }
    }
  }
  return project;
}

void WriteTimeline(std::ostream& out, const ShowProject& project, const SelectionIdSet& ids) {
  for (const SelectedEventTimelineItem& item : BuildSelectedEventTimeline(project, ids)) {
    const EffectiveEventTarget& target = item.target;
    out << "  " << item.eventId << ' ' << item.trackId << ' ' << item.timecodeId
        << " seq=" << item.sequenceId << " at=" << Number(item.positionSeconds) << '/'
        << Number(item.absoluteSeconds) << " cue=" << target.cueId << '/'
        << Number(target.cueNumber) << '/' << target.cueDisplayName << '/' << target.resolved
        << target.explicitTarget << target.tokenCanTargetCue << " editable=" << item.editable << ' '
        << item.editRefusal << '\n';
  }
}

std::string RunShows() {
  std::ostringstream out;
  for (std::uint64_t seed = 1; seed <= 8; ++seed) {
    Dice dice(seed * 7919);
    const ShowProject project = MakeShow(dice);
    std::vector<std::string> every;
    std::vector<std::string> some;
    for (const Timecode& timecode : project.timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        for (const Event& event : track.events) {
          every.push_back(event.id);
          if (dice.Roll(3) == 0) {
            some.push_back(event.id);
          }
        }
      }
    }
    some.push_back("evt-none");
    out << "== show " << seed << ", every event\n";
    WriteTimeline(out, project, SelectionIdSet(every.begin(), every.end()));
    out << "== show " << seed << ", some events\n";
    WriteTimeline(out, project, SelectionIdSet(some.begin(), some.end()));
  }
  return out.str();
}

TEST(SelectedEventTimelineOrderTest, TimelinesMatchTheRecordedTranscript) {
  test::ExpectRecordedTranscript(RunShows(), kTranscriptPath, "VLT3_REWRITE_TIMELINE_TRANSCRIPT");
}

}  // namespace
}  // namespace vlt3
