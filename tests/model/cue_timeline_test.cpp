#include "model/cue_timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "model/tolerant_order.h"

namespace vlt3 {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The order the timeline sort promised before its runs were merged in one pass: a stable sort
// with NaN last, then the tolerant pass that orders near ties by model order.
std::vector<std::uint32_t> ReferenceOrder(std::vector<SequenceEventTimelineItem> items) {
  std::stable_sort(
      items.begin(), items.end(),
      [](const SequenceEventTimelineItem& a, const SequenceEventTimelineItem& b) {
        return !std::isnan(a.absoluteSeconds) &&
               (std::isnan(b.absoluteSeconds) || a.absoluteSeconds < b.absoluteSeconds);
      });
  StableSortWithTolerance(
      items, [](const SequenceEventTimelineItem& item) { return item.absoluteSeconds; },
      [](const SequenceEventTimelineItem& a, const SequenceEventTimelineItem& b) {
        return a.ordinal < b.ordinal;
      });
  std::vector<std::uint32_t> order;
  for (const SequenceEventTimelineItem& item : items) {
    order.push_back(item.answer);
  }
  return order;
}

// `runs` tracks of `perRun` items each, track by track as the timeline lists them, each track
// in time order from its own offset; `answer` numbers the items in listing order so that equal
// times can be told apart, `ordinal` runs against it for some tracks to test the tie order.
std::vector<SequenceEventTimelineItem> MakeRuns(int runs, int perRun, double step, bool withNaN) {
  std::vector<SequenceEventTimelineItem> items;
  std::uint32_t answer = 0;
  for (int r = 0; r < runs; ++r) {
    for (int i = 0; i < perRun; ++i) {
      SequenceEventTimelineItem item;
      item.absoluteSeconds = (r % 3) * 0.5 + i * step + (r % 2 == 0 ? 0.0 : 1e-10);
      if (withNaN && i == perRun - 1 && r % 2 == 1) {
        item.absoluteSeconds = kNaN;
      }
      item.ordinal = r % 2 == 0 ? static_cast<std::uint32_t>(1000 - answer) : answer;
      item.answer = ++answer;
      items.push_back(item);
    }
  }
  return items;
}

TEST(CueTimelineTest, SortTimelineEventsGivesTheStableTolerantOrderForAnyNumberOfRuns) {
  struct Case {
    int runs;
    int perRun;
    double step;
    bool withNaN;
  };
  for (const Case& c : {Case{1, 20, 1.0, false}, Case{2, 20, 1.0, true}, Case{5, 30, 0.5, false},
                        Case{5, 30, 0.5, true}, Case{16, 12, 0.25, true}, Case{17, 12, 0.25, true},
                        Case{40, 3, 1.0, false}}) {
    std::vector<SequenceEventTimelineItem> items = MakeRuns(c.runs, c.perRun, c.step, c.withNaN);
    const std::vector<std::uint32_t> expected = ReferenceOrder(items);
    SortTimelineEvents(items);
    std::vector<std::uint32_t> actual;
    for (const SequenceEventTimelineItem& item : items) {
      actual.push_back(item.answer);
    }
    EXPECT_EQ(actual, expected) << c.runs << " runs of " << c.perRun;
  }
}

// Ids that agree in their first sixteen bytes, differ only past them, hold bytes above 0x7f or a
// zero byte, or repeat: each event's cue is the first cue with its id, as a scan finds it.
TEST(CueTimelineTest, EventsFindTheFirstCueOfTheirIdWhateverTheIdsShare) {
  const std::vector<std::string> ids = {"cue-0000000000000-b",
                                        "cue-0000000000000-a",
                                        "cue-0000000000000",
                                        "cue-1",
                                        "cue-10",
                                        "cue-2",
                                        std::string("cue\0x", 5),
                                        "cue",
                                        "\xc3\xa9t\xc3\xa9",
                                        "cue-1",
                                        "",
                                        "cue-0000000000000-a"};
  Sequence sequence;
  sequence.id = "seq";
  for (std::size_t c = 0; c < ids.size(); ++c) {
    Cue& cue = sequence.cues.emplace_back();
    cue.id = ids[c];
    cue.number = static_cast<double>(c + 1);
  }
  SequenceEventTimeline timeline = IndexSequenceCues(sequence);
  Timecode timecode;
  std::vector<Event> events;
  std::vector<std::string> asked = ids;
  asked.insert(asked.end(), {"cue-0000000000000-c", "cue-0000000000000-", "cue-3", "cu", "z"});
  events.reserve(asked.size());
  for (const std::string& id : asked) {
    Event& event = events.emplace_back();
    event.token = "Go";
    event.cueId = id;
  }
  for (std::size_t e = 0; e < events.size(); ++e) {
    AppendTimelineEvent(timeline, timecode, events[e], static_cast<std::uint32_t>(e));
  }
  for (std::size_t e = 0; e < events.size(); ++e) {
    const Cue* expected = nullptr;
    if (!asked[e].empty()) {
      for (const Cue& cue : sequence.cues) {
        if (cue.id == asked[e]) {
          expected = &cue;
          break;
        }
      }
    }
    EXPECT_EQ(timeline.items[e].explicitCue, expected) << "cue id " << asked[e];
  }
}

// Ids held whole in the leading-byte numbers that differ only by trailing zero bytes, at and
// past sixteen bytes, tie in those numbers: each still finds its own first cue, and the cues by
// number come ascending (the first of equal numbers) however the sequence lists them.
TEST(CueTimelineTest, IdsTiedInTheirLeadingBytesAndCuesOutOfNumberOrderAreIndexedExactly) {
  const std::string sixteen = "0123456789abcdef";
  const std::vector<std::string> ids = {
      std::string("cue\0", 4),         "cue",   std::string("cue\0\0", 5),
      sixteen + std::string("\0", 1),  sixteen, std::string("cue\0", 4),
      sixteen + std::string("\0\0", 2)};
  const std::vector<double> numbers = {3.0, 1.0, 2.0, 5.0, 4.0, 1.0, 0.5};
  Sequence sequence;
  sequence.id = "seq";
  for (std::size_t c = 0; c < ids.size(); ++c) {
    Cue& cue = sequence.cues.emplace_back();
    cue.id = ids[c];
    cue.number = numbers[c];
  }
  SequenceEventTimeline timeline = IndexSequenceCues(sequence);
  std::vector<std::string> indexed;
  for (const auto& [id, cue] : timeline.cuesById) {
    EXPECT_EQ(id.id, cue->id);
    indexed.emplace_back(id.id);
  }
  std::vector<std::string> expectedIds = ids;
  std::sort(expectedIds.begin(), expectedIds.end());
  expectedIds.erase(std::unique(expectedIds.begin(), expectedIds.end()), expectedIds.end());
  EXPECT_EQ(indexed, expectedIds);
  std::vector<const Cue*> expectedByNumber;
  for (const double number : {0.5, 1.0, 2.0, 3.0, 4.0, 5.0}) {
    for (const Cue& cue : sequence.cues) {
      if (cue.number == number) {
        expectedByNumber.push_back(&cue);
        break;
      }
    }
  }
  EXPECT_EQ(timeline.cuesByNumber, expectedByNumber);

  Timecode timecode;
  std::vector<std::string> asked = ids;
  asked.insert(asked.end(), {std::string("cue\0\0\0", 6), "cu", sixteen.substr(0, 15)});
  std::vector<Event> events(asked.size());
  for (std::size_t e = 0; e < events.size(); ++e) {
    events[e].token = "Go";
    events[e].cueId = asked[e];
    AppendTimelineEvent(timeline, timecode, events[e], static_cast<std::uint32_t>(e));
  }
  for (std::size_t e = 0; e < events.size(); ++e) {
    const auto first = std::find_if(sequence.cues.begin(), sequence.cues.end(),
                                    [&](const Cue& cue) { return cue.id == asked[e]; });
    const Cue* expected = first == sequence.cues.end() ? nullptr : &*first;
    EXPECT_EQ(timeline.items[e].explicitCue, expected) << "event " << e;
  }
}

}  // namespace
}  // namespace vlt3
