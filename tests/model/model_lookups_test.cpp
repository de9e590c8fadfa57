/*
 * Checks the ways a record is found by id: walking the model, asking the index held by a mutation
 * context, and asking an index of event ids. Results are compared by address, so a lookup has to
 * return the record inside the project and not a copy. The context tests change the lists after
 * the context was built, and a place that no longer holds the wanted record must give nullptr, not
 * its new occupant.
 */
#include "model/model_lookups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <string_view>

namespace vlt3 {
namespace {

// Two timecodes so lookups must walk past the first one.
ShowProject SampleProject() {
  ShowProject project = ShowProject::CreateEmpty();
  Sequence sequence{.id = "seq-1"};
  sequence.cues.push_back(Cue{.id = "cue-1", .number = 1});
  project.sequences.push_back(sequence);
  for (const char* suffix : {"1", "2"}) {
    Timecode timecode{.id = std::string("tc-") + suffix, .offsetSeconds = 10, .endSeconds = 20};
    timecode.ranges.push_back(TimeRange{.id = std::string("rng-") + suffix});
    TimecodeTrack track{.id = std::string("track-") + suffix};
    track.events.push_back(Event{.id = std::string("evt-") + suffix});
    timecode.tracks.push_back(track);
    project.timecodes.push_back(timecode);
  }
  project.native_marker_regions.push_back(NativeMarkerRegion{.id = "mr-1", .guid = "{G1}"});
  return project;
}

TEST(ModelLookupsTest, PlainLookupsFindTheRecord) {
  ShowProject project = SampleProject();
  // The const view selects the const overloads, so the calls below cover a mix of both forms.
  const ShowProject& view = project;
  EXPECT_EQ(FindTimecode(project, "tc-2"), &project.timecodes[1]);
  EXPECT_EQ(FindTimeRange(view, "rng-2"), &project.timecodes[1].ranges[0]);
  EXPECT_EQ(FindTrack(project, "track-2"), &project.timecodes[1].tracks[0]);
  EXPECT_EQ(FindEvent(view, "evt-2"), &project.timecodes[1].tracks[0].events[0]);
  EXPECT_EQ(FindSequence(project, "seq-1"), &project.sequences[0]);
  EXPECT_EQ(FindCue(view, "cue-1"), &project.sequences[0].cues[0]);
  EXPECT_EQ(FindNativeMarkerRegion(project, "mr-1"), &project.native_marker_regions[0]);
  EXPECT_EQ(FindNativeMarkerRegionByGuid(view, "{G1}"), &project.native_marker_regions[0]);
  EXPECT_EQ(FindTimecodeForTrack(project, "track-2"), &project.timecodes[1]);
  EXPECT_EQ(FindTimecodeForRange(view, "rng-1"), &project.timecodes[0]);
  EXPECT_EQ(FindTrackIdForEvent(view, "evt-2"), "track-2");

  EXPECT_EQ(FindTimecode(project, "tc-9"), nullptr);
  EXPECT_EQ(FindCue(project, "evt-1"), nullptr);  // ids are looked up per kind
  EXPECT_EQ(FindTrackIdForEvent(view, "evt-9"), "");
  EXPECT_EQ(FindTrackIdForEvent(view, ""), "");
}

TEST(ModelLookupsTest, EmptyIdOrGuidFindsNoNativeMarker) {
  ShowProject project = SampleProject();
  // This record has an empty id and an empty GUID, so a plain comparison would match it. The
  // lookups must turn an empty key away before comparing.
  project.native_marker_regions.push_back(NativeMarkerRegion{});
  EXPECT_EQ(FindNativeMarkerRegion(project, ""), nullptr);
  EXPECT_EQ(FindNativeMarkerRegionByGuid(project, ""), nullptr);
}

TEST(ModelLookupsTest, ActiveDisplayProfile) {
  ShowProject project = SampleProject();
  project.display_profiles.push_back(DisplayProfile{.id = "second", .name = "Second"});
  project.active_display_profile_id = "second";
  EXPECT_EQ(FindActiveDisplayProfile(std::as_const(project)), &project.display_profiles[1]);
  // An active id that names no profile falls back to the first profile in the list.
  project.active_display_profile_id = "missing";
  EXPECT_EQ(FindActiveDisplayProfile(std::as_const(project)), &project.display_profiles[0]);

  ShowProject bare;
  // The const overload cannot repair a project without profiles and returns nullptr. The mutable
  // one adds a default profile first, so as_const decides which behaviour is tested here.
  EXPECT_EQ(FindActiveDisplayProfile(std::as_const(bare)), nullptr);
  DisplayProfile* repaired = FindActiveDisplayProfile(bare);
  ASSERT_NE(repaired, nullptr);
  EXPECT_EQ(repaired->id, "display-default");
  EXPECT_EQ(bare.project_id, "project-root");
}

TEST(ModelLookupsTest, ContextLookupsAnswerFromTheIndexOnly) {
  ShowProject project = SampleProject();
  const ModelMutationContext context(project, nullptr);
  EXPECT_EQ(FindTimecode(project, context, "tc-2"), &project.timecodes[1]);
  EXPECT_EQ(FindTrack(project, context, "track-2"), &project.timecodes[1].tracks[0]);
  EXPECT_EQ(FindEvent(project, context, "evt-2"), &project.timecodes[1].tracks[0].events[0]);
  EXPECT_EQ(FindSequence(project, context, "seq-1"), &project.sequences[0]);
  EXPECT_EQ(FindCue(std::as_const(project), context, "cue-1"), &project.sequences[0].cues[0]);
  EXPECT_EQ(FindTrack(project, context, "tc-2"), nullptr);      // wrong kind
  EXPECT_EQ(FindTimecode(project, context, "rng-1"), nullptr);  // regions are not indexed

  // A record appended without the index being told is not found; a moved one neither.
  project.timecodes.push_back(Timecode{.id = "tc-3"});
  EXPECT_EQ(FindTimecode(project, context, "tc-3"), nullptr);
  // The context still places tc-2 at index 1, where tc-1 now stands. The id found there differs,
  // so the answer is nullptr. evt-2 fails the same way, because its path leads through that
  // timecode.
  std::swap(project.timecodes[0], project.timecodes[1]);
  EXPECT_EQ(FindTimecode(project, context, "tc-2"), nullptr);
  EXPECT_EQ(FindEvent(project, context, "evt-2"), nullptr);
  // With the list empty, even index 0 is out of range, so the bounds have to be checked before the
  // id at that place is read.
  project.timecodes.clear();
  EXPECT_EQ(FindTrack(project, context, "track-1"), nullptr);
}

// A record whose place is now one past the end of its list reads nothing there.
TEST(ModelLookupsTest, ContextLookupsOfARemovedLastRecordFindNothing) {
  ShowProject project = SampleProject();
  project.timecodes[1].tracks[0].events.push_back(Event{.id = "evt-3"});
  project.sequences[0].cues.push_back(Cue{.id = "cue-2", .number = 2});
  project.sequences.push_back(Sequence{.id = "seq-2"});
  const ModelMutationContext context(project, nullptr);
  // Each removal makes the remembered index equal to the list's new size. A vector keeps its
  // storage after pop_back, so a lookup without a bounds check could read a destroyed record and
  // appear to work.
  project.timecodes[1].tracks[0].events.pop_back();
  project.sequences[0].cues.pop_back();
  project.sequences.pop_back();
  EXPECT_EQ(FindEvent(project, context, "evt-3"), nullptr);
  EXPECT_EQ(FindCue(project, context, "cue-2"), nullptr);
  EXPECT_EQ(FindSequence(project, context, "seq-2"), nullptr);
  // The timecode goes last because the event lookup above needs its track to be there still, so
  // that the event list's own bound is what gets tested.
  project.timecodes.pop_back();
  EXPECT_EQ(FindTimecode(project, context, "tc-2"), nullptr);
}

// 20 events e0..e19 on tc-1, and a later e0 on tc-2 that the first one shadows.
TEST(ModelLookupsTest, EventIdIndexFindsTheFirstEventOfEachWantedId) {
  ShowProject project = SampleProject();
  // The addresses of these events are compared later, so this list must not grow once the loop
  // below has filled it.
  std::vector<Event>& events = project.timecodes[0].tracks[0].events;
  events.clear();
  for (int i = 0; i < 20; ++i) {
    events.push_back(Event{.id = "e" + std::to_string(i)});
  }
  project.timecodes[1].tracks[0].events.push_back(Event{.id = "e0"});
  // With 8 wanted ids the table is half full after e7, so the shadowed e0 makes it grow.
  for (const std::size_t wantedCount :
       {std::size_t{0}, std::size_t{3}, std::size_t{8}, EventIdIndex::kFewIds, std::size_t{20}}) {
    SelectionIdSet wanted;
    // Each wanted id up to the count must exist among the 20 events, since events[i] is read for
    // it. EventIdIndex::kFewIds therefore has to stay at or below 20.
    for (std::size_t i = 0; i < wantedCount; ++i) {
      wanted.insert("e" + std::to_string(i));
    }
    const EventIdIndex index(project, wanted);
    for (std::size_t i = 0; i < wantedCount; ++i) {
      const EventPlace* place = index.Find("e" + std::to_string(i));
      ASSERT_NE(place, nullptr) << wantedCount << " e" << i;
      EXPECT_EQ(place->event, &events[i]) << wantedCount;
      EXPECT_EQ(place->timecode, &project.timecodes[0]) << wantedCount;
    }
    EXPECT_EQ(index.Find("missing"), nullptr) << wantedCount;
    std::set<std::string_view> distinct;
    // Places holds one entry per id. If the later e0 were listed here too, the set would be
    // smaller than the list.
    for (const EventPlace& place : index.Places()) {
      distinct.insert(place.event->id);
    }
    EXPECT_EQ(distinct.size(), index.Places().size()) << wantedCount;
    // A repeat is an event whose id already has a place. Find must know that id and return the
    // earlier event, so the two addresses differ.
    for (const EventPlace& repeat : index.Repeats()) {
      EXPECT_NE(index.Find(repeat.event->id)->event, repeat.event) << wantedCount;
    }
    if (wantedCount >= 2) {
      // The first argument is where the search starts, not a limit on the answer. Null starts
      // without a place, and asking for e0 from e1 still finds e0 although it lies earlier.
      const EventPlace* first = index.FindAfter(nullptr, "e0");
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(first->event, &events[0]);
      EXPECT_EQ(index.FindAfter(first, "e1"), index.Find("e1"));
      EXPECT_EQ(index.FindAfter(index.Find("e1"), "e0"), first);
    }
  }

  const ShowProject noEvents = ShowProject::CreateEmpty();
  const EventIdIndex empty(noEvents);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.Find("e0"), nullptr);
  EXPECT_EQ(empty.FindAfter(nullptr, "e0"), nullptr);
}

TEST(ModelLookupsTest, TimecodeContainsAbsoluteTime) {
  const Timecode timecode{.offsetSeconds = 10, .endSeconds = 20};
  // Both ends belong to the timecode, with a small slack: 1e-10 beyond either end is inside, 0.001
  // beyond is not. NaN and infinity are outside.
  EXPECT_TRUE(TimecodeContainsAbsoluteTime(timecode, 10));
  EXPECT_TRUE(TimecodeContainsAbsoluteTime(timecode, 20 + 1e-10));
  EXPECT_TRUE(TimecodeContainsAbsoluteTime(timecode, 10 - 1e-10));
  EXPECT_FALSE(TimecodeContainsAbsoluteTime(timecode, 20.001));
  EXPECT_FALSE(TimecodeContainsAbsoluteTime(timecode, std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(TimecodeContainsAbsoluteTime(timecode, std::numeric_limits<double>::infinity()));
}

}  // namespace
}  // namespace vlt3
