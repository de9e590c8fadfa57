// A show of 5 timecodes x 10 tracks with up to 50,000 events: the effective target of every event,
// the selected-event timeline of all of them, and the validation of one selection entry per
// event. Each sequence is shared by one track of every timecode, so its chain interleaves events
// of five timecodes.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench_show.h"
#include "model/active_entities.h"
#include "model/event_targets.h"
#include "model/visible_events.h"

namespace vlt3 {
namespace {

constexpr int kTimecodes = 5;
constexpr int kTracksPerTimecode = 10;
constexpr int kCuesPerSequence = 500;

ShowProject MakeTargetShow(int eventsPerTrack) {
  BenchShowBuilder show;
  show.AddSequences(kTracksPerTimecode, kCuesPerSequence);
  for (int t = 0; t < kTimecodes; ++t) {
    // The timecodes overlap in project time.
    Timecode& timecode = show.AddTimecode(0.25 * t, eventsPerTrack + 10.0);
    for (int k = 0; k < kTracksPerTimecode; ++k) {
      const Sequence& sequence = show.Project().sequences[k];
      show.AddTrack(timecode, sequence.id, eventsPerTrack, [&](Event& event, int e) {
        event.token = e % 7 == 3 ? "Top" : (e % 2 == 0 ? "Go" : "Goto");
        if (e % 10 == 1) {
          event.cueId = sequence.cues[e % kCuesPerSequence].id;
        }
      });
    }
  }
  return show.Finish();
}

int EventsPerTrack(const benchmark::State& state) {
  return static_cast<int>(state.range(0)) / (kTimecodes * kTracksPerTimecode);
}

void BM_ResolveEffectiveEventTargetsById(benchmark::State& state) {
  const ShowProject project = MakeTargetShow(EventsPerTrack(state));
  std::size_t resolved = 0;
  for (auto _ : state) {
    const EffectiveEventTargetMap targets = ResolveEffectiveEventTargetsById(project);
    resolved = 0;
    for (const auto& [id, target] : targets) {
      resolved += target.resolved ? 1 : 0;
    }
    benchmark::DoNotOptimize(resolved);
  }
  state.counters["resolved"] = static_cast<double>(resolved);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ResolveEffectiveEventTargetsById)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

// One table cell's worth: the single-event form for the last event of the show.
void BM_ResolveOneEventTarget(benchmark::State& state) {
  const ShowProject project = MakeTargetShow(EventsPerTrack(state));
  const TimecodeTrack& track = project.timecodes.back().tracks.back();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ResolveEffectiveEventTarget(project, track, track.events.back()));
  }
}
BENCHMARK(BM_ResolveOneEventTarget)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_BuildSelectedEventTimelineOfEveryEvent(benchmark::State& state) {
  const ShowProject project = MakeTargetShow(EventsPerTrack(state));
  std::vector<std::string_view> eventIds;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        eventIds.push_back(event.id);
      }
    }
  }
  const SelectionIdSet ids = MakeSelectionIdSet(eventIds);
  for (auto _ : state) {
    benchmark::DoNotOptimize(BuildSelectedEventTimeline(project, ids).size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildSelectedEventTimelineOfEveryEvent)
    ->Arg(5000)
    ->Arg(12500)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

// A track clicked in a large show: the events of one track are selected, the other sequences'
// chains tell it nothing.
void BM_BuildSelectedEventTimelineOfOneTrack(benchmark::State& state) {
  const ShowProject project = MakeTargetShow(EventsPerTrack(state));
  std::vector<std::string_view> eventIds;
  for (const Event& event : project.timecodes.back().tracks.back().events) {
    eventIds.push_back(event.id);
  }
  const SelectionIdSet ids = MakeSelectionIdSet(eventIds);
  for (auto _ : state) {
    benchmark::DoNotOptimize(BuildSelectedEventTimeline(project, ids).size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildSelectedEventTimelineOfOneTrack)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

// One entry per event, every tenth naming the wrong track.
std::vector<EventSelectionEntry> MakeEntries(const ShowProject& project) {
  std::vector<EventSelectionEntry> entries;
  for (const Timecode& timecode : project.timecodes) {
    for (std::size_t k = 0; k < timecode.tracks.size(); ++k) {
      const TimecodeTrack& track = timecode.tracks[k];
      for (std::size_t e = 0; e < track.events.size(); ++e) {
        const TimecodeTrack& named = e % 10 == 9 ? timecode.tracks[(k + 1) % 10] : track;
        entries.push_back({named.id, track.events[e].id});
      }
    }
  }
  return entries;
}

void BM_ValidateSelectionEntries(benchmark::State& state) {
  const ShowProject project = MakeTargetShow(EventsPerTrack(state));
  const std::vector<EventSelectionEntry> entries = MakeEntries(project);
  std::size_t valid = 0;
  for (auto _ : state) {
    const EventSelectionEntryValidator validator(project, entries);
    valid = 0;
    for (const EventSelectionEntry& entry : entries) {
      valid += validator.IsValid(entry) ? 1 : 0;
    }
    benchmark::DoNotOptimize(valid);
  }
  if (valid != entries.size() / 10 * 9) {
    state.SkipWithError("wrong number of valid entries");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ValidateSelectionEntries)
    ->Arg(5000)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

// The whole select-all command: validation, selection and the cascade.
void BM_SelectEventsFromEntries(benchmark::State& state) {
  ShowProject project = MakeTargetShow(EventsPerTrack(state));
  const std::vector<EventSelectionEntry> entries = MakeEntries(project);
  for (auto _ : state) {
    SelectEventsFromEntries(project, entries, entries.back().eventId);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SelectEventsFromEntries)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

// The same on a model that has not indexed its events yet, as after each edit: a fresh copy of the
// show every time, made (and the previous one freed) while the clock is stopped.
void BM_SelectEventsFromEntriesCold(benchmark::State& state) {
  const ShowProject project = MakeTargetShow(EventsPerTrack(state));
  const std::vector<EventSelectionEntry> entries = MakeEntries(project);
  RunOnFreshCopies(state, project, [&](ShowProject& fresh) {
    SelectEventsFromEntries(fresh, entries, entries.back().eventId);
  });
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SelectEventsFromEntriesCold)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

// What the timeline of every event costs at least with its items as they are: one item per event
// in model order, its texts copied from the model and the target's from one cue, then destroyed.
// No lookup, no sort, no chain.
void BM_SelectedEventTimelineItemsFloor(benchmark::State& state) {
  const ShowProject project = MakeTargetShow(EventsPerTrack(state));
  const Cue& cue = project.sequences.front().cues.front();
  const std::string displayName = "Cue 1";
  for (auto _ : state) {
    std::vector<SelectedEventTimelineItem> items;
    items.reserve(project.CountEvents());
    for (const Timecode& timecode : project.timecodes) {
      for (const TimecodeTrack& track : timecode.tracks) {
        for (const Event& event : track.events) {
          SelectedEventTimelineItem& item = items.emplace_back();
          item.eventId = event.id;
          item.trackId = track.id;
          item.timecodeId = timecode.id;
          item.sequenceId = track.sequenceId;
          item.positionSeconds = event.positionSeconds;
          item.absoluteSeconds = timecode.offsetSeconds + event.positionSeconds;
          item.target.tokenCanTargetCue = true;
          item.target.resolved = true;
          item.target.cueId = cue.id;
          item.target.cueNumber = cue.number;
          item.target.cueDisplayName = displayName;
          item.editable = true;
        }
      }
    }
    benchmark::DoNotOptimize(items.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SelectedEventTimelineItemsFloor)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

// The same floor with the items in the timeline's own order, project time: each item's texts are
// copied from the most compact records that hold them (the selected id, its track, its timecode,
// the target made once per cue), in the order the timeline lists them. No lookup, no sort, no
// chain: what any timeline of owned items in time order costs at least.
void BM_SelectedEventTimelineItemsInTimeOrderFloor(benchmark::State& state) {
  const ShowProject project = MakeTargetShow(EventsPerTrack(state));
  std::vector<std::string_view> eventIds;
  std::map<std::string_view, std::pair<const Timecode*, const TimecodeTrack*>> owners;
  for (const Timecode& timecode : project.timecodes) {
    for (const TimecodeTrack& track : timecode.tracks) {
      for (const Event& event : track.events) {
        eventIds.push_back(event.id);
        owners.try_emplace(event.id, &timecode, &track);
      }
    }
  }
  const SelectionIdSet ids = MakeSelectionIdSet(eventIds);
  const std::vector<SelectedEventTimelineItem> timeline = BuildSelectedEventTimeline(project, ids);
  struct Source {
    const std::string* eventId;
    const TimecodeTrack* track;
    const Timecode* timecode;
    double positionSeconds;
    double absoluteSeconds;
    const EffectiveEventTarget* target;
    bool editable;
  };
  std::map<std::string_view, const EffectiveEventTarget*> targetsByCue;
  std::vector<Source> sources;
  sources.reserve(timeline.size());
  for (const SelectedEventTimelineItem& item : timeline) {
    const auto [timecode, track] = owners.at(item.eventId);
    const EffectiveEventTarget* target =
        targetsByCue.try_emplace(item.target.cueId, &item.target).first->second;
    sources.push_back({&*ids.find(item.eventId), track, timecode, item.positionSeconds,
                       item.absoluteSeconds, target, item.editable});
  }
  for (auto _ : state) {
    std::vector<SelectedEventTimelineItem> items;
    items.reserve(sources.size());
    for (const Source& source : sources) {
      SelectedEventTimelineItem& item = items.emplace_back();
      item.eventId = *source.eventId;
      item.trackId = source.track->id;
      item.timecodeId = source.timecode->id;
      item.sequenceId = source.track->sequenceId;
      item.positionSeconds = source.positionSeconds;
      item.absoluteSeconds = source.absoluteSeconds;
      item.target = *source.target;
      item.editable = source.editable;
    }
    benchmark::DoNotOptimize(items.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SelectedEventTimelineItemsInTimeOrderFloor)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3
