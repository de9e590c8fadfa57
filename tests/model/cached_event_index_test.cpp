// The event index a model keeps between selection commands: after every kind of change a writer
// can make, a command on the model with its old index answers exactly as on a fresh copy.
#include "model/cached_event_index.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/active_entities.h"
#include "model/show_fixture.h"
#include "model/visible_events.h"

namespace vlt3 {
namespace {

// Two timecodes of three tracks of eight events on two sequences; ids out of text order.
ShowProject MakeShow() {
  ShowProject project = ShowProject::CreateEmpty();
  for (int s = 0; s < 2; ++s) {
    Sequence& sequence = test::AddSequence(project, test::NumberedId("seq-", s));
    for (int c = 0; c < 5; ++c) {
      Cue& cue = sequence.cues.emplace_back();
      // Id numbers run down from 9 to 5 while cue numbers run up from 1 to 5, so sorting by id
      // gives the reverse of the cue order.
      cue.id = test::NumberedId("cue-" + std::to_string(s) + "-", 9 - c);
      cue.number = c + 1;
    }
  }
  const char* const tokens[] = {"Go", "Goto", "Top"};
  int number = 0;
  for (int t = 0; t < 2; ++t) {
    Timecode& timecode = test::AddTimecode(project, test::NumberedId("tc-", t), 2.0 * t, 60.0);
    for (int k = 0; k < 3; ++k) {
      // The sequences alternate over the tracks: 0, 1, 0 in the first timecode and 1, 0, 1 in the
      // second.
      const Sequence& sequence = project.sequences[static_cast<std::size_t>((t + k) % 2)];
      TimecodeTrack& track =
          test::AddTrack(timecode, test::NumberedId("trk-", 3 * t + k), sequence.id);
      for (int e = 0; e < 8; ++e) {
        // Events 1, 4 and 7 of a track get a cue id, from the cues at indexes 1, 4 and 2 of the
        // track's sequence. These are also the events whose token is "Goto".
        const std::string cueId =
            e % 3 == 1 ? sequence.cues[static_cast<std::size_t>(e % 5)].id : std::string();
        // Multiplying by 17 modulo the prime 53 scatters the numbers (0, 17, 34, 51, 15 and so on)
        // and keeps them distinct, because the 48 events are fewer than 53. Positions repeat
        // within a track: events 0 and 5 both get 0, events 1 and 6 both get 0.5.
        test::AddEvent(track, test::NumberedId("evt-", (number++ * 17) % 53), 0.5 * (e % 5),
                       tokens[e % 3], cueId);
      }
    }
  }
  return project;
}

// Flattens the ids in their stored order, the primary and anchor ids and the eventDerived flag of
// each kind into text, so two selections compare as strings and a failed check prints both.
std::string Describe(const SelectionModel& selection) {
  std::ostringstream out;
  for (std::size_t k = 0; k < kSelectionEntityKindCount; ++k) {
    const SelectionBucket& bucket = selection.Bucket(static_cast<SelectionEntityKind>(k));
    out << k << ':';
    for (const std::string& id : bucket.ids) {
      out << ' ' << id;
    }
    out << " | " << bucket.primaryId << ' ' << bucket.anchorId << ' ' << bucket.eventDerived
        << '\n';
  }
  return out.str();
}

// What the selection commands answer on the model for entries listed before it changed.
std::string Answers(ShowProject& project, const std::vector<EventSelectionEntry>& entries) {
  std::ostringstream out;
  const EventSelectionEntryValidator validator(project, entries);
  for (const EventSelectionEntry& entry : entries) {
    out << validator.IsValid(entry);
  }
  out << '\n';
  // The middle entry is read without a check, so entries must not be empty. Its event is passed to
  // the selection here and then taken out again below, so the removal works on the selection this
  // call has just left. Both states go into the answer, and the project keeps the last one.
  SelectEventsFromEntries(project, entries, entries[entries.size() / 2].eventId);
  out << Describe(project.selection);
  RemoveEventFromSelection(project, entries[entries.size() / 2].eventId);
  out << Describe(project.selection);
  return out.str();
}

// One row of the table below: a label for the failure trace and the edit to make on a model that
// already holds an index.
struct Change {
  const char* name;
  std::function<void(ShowProject&)> apply;
};

// The indexes are not checked; callers rely on the two timecodes of three tracks that MakeShow
// builds. The reference lasts only until the vectors holding the track change.
TimecodeTrack& TrackAt(ShowProject& project, std::size_t timecode, std::size_t track) {
  return project.timecodes[timecode].tracks[track];
}

// Visits events in timecode, track and event order. The callback may edit an event but must not
// add or remove events, since that would invalidate the loop over the track's vector.
void ForEveryEvent(ShowProject& project, const std::function<void(Event&)>& change) {
  for (Timecode& timecode : project.timecodes) {
    for (TimecodeTrack& track : timecode.tracks) {
      for (Event& event : track.events) {
        change(event);
      }
    }
  }
}

TEST(CachedEventIndexTest, CommandsOnAChangedModelAnswerAsOnAFreshCopy) {
  const Change changes[] = {
      {"nothing", [](ShowProject&) {}},
      {"event appended within capacity",
       [](ShowProject& p) {
         TimecodeTrack& track = TrackAt(p, 0, 1);
         // With the room reserved first, adding the event does not have to move the existing ones.
         track.events.reserve(track.events.size() + 4);
         test::AddEvent(track, "evt-new", 0.25, "Go");
       }},
      {"event appended repeating an earlier id",
       [](ShowProject& p) {
         TimecodeTrack& track = TrackAt(p, 0, 0);
         track.events.reserve(track.events.size() + 4);
         // The id comes from the last track of the second timecode, so the event appended to the
         // first track stands ahead of the other holder of that id in model order.
         const std::string id = TrackAt(p, 1, 2).events[3].id;
         test::AddEvent(track, id, 0.25, "Go");
       }},
      {"event removed",
       [](ShowProject& p) {
         auto& events = TrackAt(p, 1, 0).events;
         // Erasing from the middle shifts every later event of the track down by one place.
         events.erase(events.begin() + 2);
       }},
      {"last event removed in place", [](ShowProject& p) { TrackAt(p, 1, 2).events.pop_back(); }},
      {"event moved to another track",
       [](ShowProject& p) {
         auto& from = TrackAt(p, 1, 1).events;
         // The copy has to come before the erase, which would put a different event at index 5.
         TrackAt(p, 0, 2).events.push_back(from[5]);
         from.erase(from.begin() + 5);
       }},
      {"events swapped within a track",
       [](ShowProject& p) { std::swap(TrackAt(p, 0, 1).events[1], TrackAt(p, 0, 1).events[6]); }},
      {"events swapped between tracks of the same length",
       [](ShowProject& p) { std::swap(TrackAt(p, 0, 0).events[3], TrackAt(p, 1, 2).events[4]); }},
      {"id changed in place to a new id",
       [](ShowProject& p) { TrackAt(p, 1, 1).events[2].id = "evt-renamed"; }},
      {"id changed in place to a later event's id",
       [](ShowProject& p) { TrackAt(p, 0, 0).events[1].id = TrackAt(p, 1, 2).events[6].id; }},
      {"id changed in place to an earlier event's id",
       [](ShowProject& p) { TrackAt(p, 1, 2).events[6].id = TrackAt(p, 0, 0).events[1].id; }},
      {"ids swapped in place",
       [](ShowProject& p) {
         // Only the ids trade places; both events stay where they are in memory with their other
         // fields unchanged.
         std::swap(TrackAt(p, 0, 2).events[0].id, TrackAt(p, 1, 0).events[7].id);
       }},
      {"id emptied in place", [](ShowProject& p) { TrackAt(p, 0, 1).events[4].id.clear(); }},
      {"track's events reallocated",
       [](ShowProject& p) {
         auto& events = TrackAt(p, 1, 1).events;
         std::vector<Event> moved;
         // Copies the events into separate storage and hands that storage to the track, so the
         // contents stay equal while the addresses change.
         moved.reserve(events.capacity() * 2);
         moved.assign(events.begin(), events.end());
         events = std::move(moved);
       }},
      {"track's events replaced by a copy of another's",
       [](ShowProject& p) { TrackAt(p, 0, 2).events = TrackAt(p, 1, 1).events; }},
      {"track moved to the other timecode",
       [](ShowProject& p) {
         auto& tracks = p.timecodes[0].tracks;
         // The track is moved out first and its emptied slot erased afterwards, which leaves two
         // tracks in the first timecode and four in the second.
         p.timecodes[1].tracks.push_back(std::move(tracks[1]));
         tracks.erase(tracks.begin() + 1);
       }},
      {"tracks swapped within a timecode",
       [](ShowProject& p) { std::swap(p.timecodes[1].tracks[0], p.timecodes[1].tracks[2]); }},
      {"timecodes swapped", [](ShowProject& p) { std::swap(p.timecodes[0], p.timecodes[1]); }},
      {"timecode removed", [](ShowProject& p) { p.timecodes.erase(p.timecodes.begin()); }},
      {"track id changed in place", [](ShowProject& p) { TrackAt(p, 0, 0).id = "trk-renamed"; }},
      {"event moved in time",
       [](ShowProject& p) { TrackAt(p, 0, 1).events[0].positionSeconds = 9; }},
      {"every event moved past its old cues",
       [](ShowProject& p) {
         for (Timecode& timecode : p.timecodes) {
           for (TimecodeTrack& track : timecode.tracks) {
             for (std::size_t e = 0; e < track.events.size(); ++e) {
               // Gives 5.0, 5.25 and 5.5 in turn, all beyond the 2.0 that is the latest position
               // MakeShow uses.
               track.events[e].positionSeconds = 5.0 + 0.25 * static_cast<double>(e % 3);
             }
           }
         }
       }},
      {"every token changed in place to one that targets no cue",
       [](ShowProject& p) { ForEveryEvent(p, [](Event& event) { event.token = "Top"; }); }},
      {"tokens changed in place to ones that target a cue",
       [](ShowProject& p) {
         ForEveryEvent(
             p, [](Event& event) { event.token = event.token == "Top" ? "Goto" : event.token; });
       }},
      {"cue ids changed in place",
       [](ShowProject& p) {
         // The ids are gathered before any event changes. The 18 events with a cue id then take
         // the ten ids in turn, starting over after the tenth, so an event can end up with a cue
         // from a sequence other than its track's.
         std::vector<std::string> cueIds;
         for (const Sequence& sequence : p.sequences) {
           for (const Cue& cue : sequence.cues) {
             cueIds.push_back(cue.id);
           }
         }
         std::size_t next = 0;
         ForEveryEvent(p, [&](Event& event) {
           if (!event.cueId.empty()) {
             event.cueId = cueIds[next++ % cueIds.size()];
           }
         });
       }},
      {"cue ids emptied in place behind a hint",
       [](ShowProject& p) {
         const std::string sequenceId = p.sequences[0].id;
         ForEveryEvent(p, [&](Event& event) {
           // Tested before clearing, so just the 18 events that had a cue id receive a hint in its
           // place.
           if (!event.cueId.empty()) {
             event.cueId.clear();
             event.cue_target_hint = CueTargetHint{sequenceId, 4.0};
           }
         });
       }},
      {"hints set in place on events without a cue id",
       [](ShowProject& p) {
         const std::string sequenceId = p.sequences[1].id;
         ForEveryEvent(p, [&](Event& event) {
           // The counterpart of the previous change: the 30 events that never had a cue id get the
           // hint, and the other 18 keep their ids.
           if (event.cueId.empty()) {
             event.cue_target_hint = CueTargetHint{sequenceId, 2.0};
           }
         });
       }},
      {"project assigned from a fresh show",
       [](ShowProject& p) {
         ShowProject other = MakeShow();
         // One id differs from the show being replaced, so answers from the old index would not
         // match the new contents.
         other.timecodes[0].tracks[0].events[0].id = "evt-other";
         p = other;
       }},
      {"project moved from a fresh show",
       [](ShowProject& p) {
         ShowProject other = MakeShow();
         other.timecodes[1].tracks[2].events.pop_back();
         p = std::move(other);
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    ShowProject project = MakeShow();
    // Listed before the change, so afterwards some entries can name events that were removed,
    // renamed or moved. Both models are asked about the same outdated entries.
    const std::vector<EventSelectionEntry> entries = test::EveryEntry(project);
    // The commands fill the model's index; the change comes after.
    Answers(project, entries);
    // Without a held index here the comparison below would prove nothing, as both models would
    // start from scratch.
    ASSERT_NE(project.event_index_cache.Held(), nullptr);
    change.apply(project);
    // Copied after the change, so it has the same contents and selection but no index, and has to
    // build its own.
    ShowProject fresh = project;
    ASSERT_EQ(fresh.event_index_cache.Held(), nullptr);
    // The two calls may run in either order, which is harmless because each one changes only its
    // own model.
    EXPECT_EQ(Answers(project, entries), Answers(fresh, entries));
  }
}

TEST(CachedEventIndexTest, AnUnchangedModelKeepsItsIndexAndCopiesStartWithout) {
  ShowProject project = MakeShow();
  const std::shared_ptr<CachedEventIndex> first = IndexEveryEvent(project);
  EXPECT_EQ(IndexEveryEvent(project), first);
  EXPECT_EQ(project.event_index_cache.Held(), first);

  ShowProject copy = project;
  EXPECT_EQ(copy.event_index_cache.Held(), nullptr);
  EXPECT_EQ(project.event_index_cache.Held(), first);
  ShowProject moved = std::move(copy);
  EXPECT_EQ(moved.event_index_cache.Held(), nullptr);

  // Fills the target's cache first, so the null check after the assignment shows that a held index
  // was dropped. The same is done again before the assignment from a temporary.
  IndexEveryEvent(moved);
  moved = project;
  EXPECT_EQ(moved.event_index_cache.Held(), nullptr);
  IndexEveryEvent(moved);
  moved = MakeShow();
  EXPECT_EQ(moved.event_index_cache.Held(), nullptr);

  // A changed model gets a new index; the old one lives on while a command still holds it.
  TrackAt(project, 0, 0).events[0].id = "evt-renamed";
  const std::shared_ptr<CachedEventIndex> second = IndexEveryEvent(project);
  // The local first still owns the old index, so its address cannot be reused and different
  // pointers do mean different objects.
  EXPECT_NE(second, first);
  // Compares addresses: the index must point at the event inside the model's own vector, not at a
  // copy.
  EXPECT_EQ(second->Index().Find("evt-renamed")->event, &TrackAt(project, 0, 0).events[0]);
}

TEST(CachedEventIndexTest, IdSetsMatchTheSortedIdsOfThePlaces) {
  ShowProject project = MakeShow();
  // A repeated id and an empty one among the events.
  TrackAt(project, 1, 0).events[3].id = TrackAt(project, 0, 2).events[5].id;
  TrackAt(project, 0, 1).events[2].id.clear();
  const std::shared_ptr<CachedEventIndex> cached = IndexEveryEvent(project);
  // A reference into the index, so cached has to stay alive for as long as places and the pointers
  // taken from it are used.
  const std::vector<EventPlace>& places = cached->Index().Places();
  // Every place (the first large set, sorted), every third one (read off the ranks) and two (few
  // enough to be sorted), each listed twice.
  for (const std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{25}}) {
    std::vector<const EventPlace*> chosen;
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < places.size(); i += step) {
      // The place goes in twice but its id is recorded once, so the result must not depend on how
      // often a place is listed.
      chosen.push_back(&places[i]);
      chosen.push_back(&places[i]);
      ids.push_back(places[i].event->id);
    }
    const SelectionIdSet expected(ids.begin(), ids.end());
    // The second argument maps each chosen item to its place; the items here are places already,
    // so it returns them unchanged.
    EXPECT_EQ(cached->IdSetOf(chosen, [](const EventPlace* place) { return place; }), expected)
        << "every " << step << "th place";
  }
}

}  // namespace
}  // namespace vlt3
