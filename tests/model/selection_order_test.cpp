// The selection commands' results and their order on a generated show, compared line by line with
// a recorded transcript. The show shares sequences between timecodes, repeats positions and an
// event id, and holds locked and disabled records, so a faster lookup that changes which record
// wins, or the order ids come out in, shows up here.
//
// VLT3_REWRITE_SELECTION_TRANSCRIPT=1 rewrites the transcript from the code under test; do that
// only for an intended change of behaviour.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "model/active_entities.h"
#include "model/event_targets.h"
#include "model/show_fixture.h"
#include "model/visible_events.h"
#include "support/recorded_transcript.h"

namespace vlt3 {
namespace {

const char kTranscriptPath[] = VLT3_FIXTURES_DIR "/model/selection_order.txt";

// A fixed linear congruential sequence, so the show is the same on every machine.
class Dice {
 public:
  int Roll(int sides) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state_ >> 33) % static_cast<std::uint64_t>(sides));
  }

 private:
  std::uint64_t state_ = 20261213;
};

std::string Number(double value) {
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, written.ptr);
}

ShowProject MakeShow() {
  ShowProject project = ShowProject::CreateEmpty();
  Dice dice;
  for (int s = 0; s < 3; ++s) {
    Sequence& sequence = test::AddSequence(project, test::NumberedId("seq-", 3 - s));
    for (int c = 0; c < 6; ++c) {
      Cue& cue = sequence.cues.emplace_back();
      cue.id = test::NumberedId("cue-" + std::to_string(s) + "-", 17 - c * 3);
      cue.number = c + 1;
    }
  }
  const char* const tokens[] = {"Go", "Goto", "Top", "Go", "Goto"};
  int eventNumber = 0;
  for (int t = 0; t < 3; ++t) {
    // The timecodes overlap in project time; the second one is locked.
    Timecode& timecode =
        test::AddTimecode(project, test::NumberedId("tc-", 9 - t), 4.0 * t, 4.0 * t + 60.0,
                          t == 1 ? EntityState::kLocked : EntityState::kNormal);
    for (int k = 0; k < 4; ++k) {
      const EntityState trackState = (t == 0 && k == 2)   ? EntityState::kDisabled
                                     : (t == 2 && k == 1) ? EntityState::kLocked
                                                          : EntityState::kNormal;
      // One track of each timecode has no sequence; the others share three sequences.
      const std::string sequenceId = k == 3 ? std::string() : project.sequences[(t + k) % 3].id;
      TimecodeTrack& track = test::AddTrack(timecode, test::NumberedId("trk-", 40 - t * 4 - k),
                                            sequenceId, trackState);
      for (int e = 0; e < 9; ++e) {
        // Half-second steps over a few seconds: many events share a position.
        const double position = 0.5 * dice.Roll(12);
        const EntityState state = dice.Roll(5) == 0   ? EntityState::kLocked
                                  : dice.Roll(7) == 0 ? EntityState::kDisabled
                                                      : EntityState::kNormal;
        std::string cueId;
        if (!sequenceId.empty() && dice.Roll(4) == 0) {
          cueId = project.sequences[(t + k) % 3].cues[dice.Roll(6)].id;
        }
        // Ids whose text order differs from the model order.
        const int number = (eventNumber * 37) % 101;
        ++eventNumber;
        test::AddEvent(track, test::NumberedId("evt-", number), position, tokens[dice.Roll(5)],
                       cueId, state);
      }
    }
  }
  // One id held twice: the first holder wins every lookup.
  project.timecodes[2].tracks[0].events[4].id = project.timecodes[0].tracks[1].events[2].id;
  return project;
}

const char* KindName(SelectionEntityKind kind) {
  static const char* const names[] = {"timecode", "track", "region", "native",
                                      "sequence", "cue",   "event"};
  return names[SelectionModel::Index(kind)];
}

void WriteSelection(std::ostream& out, const SelectionModel& selection) {
  for (std::size_t k = 0; k < kSelectionEntityKindCount; ++k) {
    const auto kind = static_cast<SelectionEntityKind>(k);
    const SelectionBucket& bucket = selection.Bucket(kind);
    if (bucket.ids.empty() && bucket.primaryId.empty() && bucket.anchorId.empty()) {
      continue;
    }
    out << "  " << KindName(kind) << ":";
    for (const std::string& id : bucket.ids) {
      out << ' ' << id;
    }
    out << " | primary=" << bucket.primaryId << " anchor=" << bucket.anchorId
        << " derived=" << bucket.eventDerived << '\n';
  }
}

void WriteTimeline(std::ostream& out, const ShowProject& project) {
  for (const SelectedEventTimelineItem& item :
       BuildSelectedEventTimeline(project, GetSelectedEventIds(project))) {
    out << "  " << item.eventId << ' ' << item.trackId << ' ' << item.timecodeId
        << " seq=" << item.sequenceId << " at=" << Number(item.positionSeconds) << '/'
        << Number(item.absoluteSeconds) << " cue=" << item.target.cueId << '/'
        << item.target.resolved << item.target.explicitTarget << item.target.tokenCanTargetCue
        << " editable=" << item.editable << ' ' << item.editRefusal << '\n';
  }
}

std::string RunScenarios() {
  std::ostringstream out;
  ShowProject project = MakeShow();
  const auto record = [&](const std::string& title) {
    out << "== " << title << '\n';
    WriteSelection(out, project.selection);
  };

  for (const Timecode& timecode : std::vector<Timecode>(project.timecodes)) {
    for (const TimecodeTrack& track : timecode.tracks) {
      std::string primary;
      const std::vector<EventSelectionEntry> entries =
          VisibleEventsOfTracks(project, {track.id}, track.id, &primary);
      SelectEventsFromEntries(project, entries, primary);
      record("all events of " + track.id);
      WriteTimeline(out, project);
      SetActiveTrack(project, track.id);
      record("active track " + track.id);
    }
  }

  // Every event, every fifth entry naming a neighbouring track, some entries twice or empty.
  std::vector<EventSelectionEntry> mixed;
  const std::vector<EventSelectionEntry> every = test::EveryEntry(project);
  for (std::size_t i = 0; i < every.size(); ++i) {
    EventSelectionEntry entry = every[i];
    if (i % 5 == 4) {
      entry.trackId = every[(i + 9) % every.size()].trackId;
    }
    mixed.push_back(entry);
    if (i % 11 == 3) {
      mixed.push_back(every[i / 2]);
    }
    if (i % 17 == 8) {
      mixed.push_back({entry.trackId, ""});
    }
  }
  SelectEventsFromEntries(project, mixed, every[every.size() / 2].eventId);
  record("mixed entries");
  WriteTimeline(out, project);

  SelectEventsFromEntries(project, every, every.front().eventId);
  record("cascade over every event");
  WriteTimeline(out, project);

  RemoveEventFromSelection(project, every.front().eventId);
  record("primary removed");

  SelectEventsFromEntries(project, every, "no-such-event");
  record("every event, unknown preferred id");

  for (std::size_t i = 3; i + 7 < every.size(); i += 23) {
    SelectSingleEvent(project, every[i]);
    AddEventToSelection(project, every[i + 7]);
    record("single then added " + every[i].eventId + " " + every[i + 7].eventId);
    SelectEventRangeAcrossActiveTracks(project, every[i].eventId, every[i + 5]);
    record("range " + every[i].eventId + " to " + every[i + 5].eventId);
    WriteTimeline(out, project);
  }

  out << "== visible events\n";
  for (const VisibleEvent& row : GetVisibleEvents(project)) {
    out << "  " << row.track->id << ' ' << row.event->id << '\n';
  }
  return out.str();
}

TEST(SelectionOrderTest, SelectionCommandsMatchTheRecordedTranscript) {
  test::ExpectRecordedTranscript(RunScenarios(), kTranscriptPath,
                                 "VLT3_REWRITE_SELECTION_TRANSCRIPT");
}

}  // namespace
}  // namespace vlt3
