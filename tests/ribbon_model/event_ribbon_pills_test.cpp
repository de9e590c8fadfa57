/*
 * Checks the text of the ribbon pills built for timeline events. In the case table, a row's lambda
 * selects entities in a test project or sets a fallback event, and the row lists the pills
 * expected as a result. The rows move from one selected event, through a fallback event and an
 * active track, to several events whose values are merged or shown as mixed. The second test calls
 * the target and fade label builders directly, covering empty results that the table can only show
 * as absent pills.
 */
#include "ribbon_model/event_ribbon_pills.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ribbon_test_show.h"

namespace vlt3 {
namespace {

using test::PillCase;
using test::RunPillCases;
using test::Select;

constexpr SelectionEntityKind kEvents = SelectionEntityKind::kEvent;

TEST(EventRibbonPillsTest, CaseTable) {
  // The two numbers after a row's name are the view and the host, as in the last row with view 9
  // and host 7, where ids and edit marks stay but the icons go. An expected line starts with the
  // pill's id, or with "-" when the pill has none and only informs. The same event data can appear
  // both ways: a selected event gives "events.time", while the fallback event e4 gives "- Time"
  // with neither edit mark nor icon.
  const std::vector<PillCase> cases = {
      {"one event with an explicit target",
       0,
       0,
       [](ShowProject& p, RibbonRuntimeState&) { Select(p, kEvents, {"e1"}); },
       {"events.track Track=Drums w1 edit bold icon3016 ind1#FF0000",
        "events.time Time=00:00:01.00 w4 edit bold num icon3005",
        "events.token Token=Go w5 edit bold c40 icon3016",
        "events.target Target=Cue 1 w7 edit bold c30 icon3005",
        "events.cuename Cue name=Intro w2 edit bold c20 icon3005",
        "events.fade Fade=- w8 edit bold c10 icon3005"}},
      {"an implied target in brackets, the cue's fade",
       0,
       0,
       [](ShowProject& p, RibbonRuntimeState&) { Select(p, kEvents, {"e2"}); },
       {"events.track Track=Drums w1 edit bold icon3016 ind1#FF0000",
        "events.time Time=00:00:02.00 w4 edit bold num icon3005",
        "events.token Token=Goto w5 edit bold c40 icon3016",
        "events.target Target=(Cue 2) w7 edit bold c30 icon3005",
        "events.cuename Cue name=Cue 2 w2 edit bold c20 icon3005",
        "events.fade Fade=1.5s w8 edit bold c10 icon3005"}},
      {"a token that cannot target: no target, cue name or fade",
       0,
       0,
       [](ShowProject& p, RibbonRuntimeState&) { Select(p, kEvents, {"e3"}); },
       {"events.track Track=Drums w1 edit bold icon3016 ind1#FF0000",
        "events.time Time=00:00:03.00 w4 edit bold num icon3005",
        "events.token Token=Flash On w5 edit bold c40 icon3016"}},
      {"an empty token reads Go; a track without colour gets entry 10",
       0,
       0,
       [](ShowProject& p, RibbonRuntimeState&) { Select(p, kEvents, {"e5"}); },
       {"events.track Track=Bass w1 edit bold icon3016 ind1#3366CC",
        "events.time Time=00:00:01.00 w4 edit bold num icon3005",
        "events.token Token=Go w5 edit bold c40 icon3016"}},
      {"a timecode without frame rate counts milliseconds",
       0,
       0,
       [](ShowProject& p, RibbonRuntimeState&) { Select(p, kEvents, {"e6"}); },
       {"events.track Track=Keys w1 edit bold icon3016 ind1#00FF00",
        "events.time Time=00:01:15.250 w4 edit bold num icon3005",
        "events.token Token=Go w5 edit bold c40 icon3016",
        "events.target Target=Cue 1 w7 edit bold c30 icon3005",
        "events.cuename Cue name=Intro w2 edit bold c20 icon3005",
        "events.fade Fade=- w8 edit bold c10 icon3005"}},
      {"nothing selected: the fallback event informs only; its fade override wins",
       0,
       0,
       [](ShowProject&, RibbonRuntimeState& r) { r.pillEventId = "e4"; },
       {"- Track=Drums w1 bold ind1#FF0000", "- Time=00:01:15.06 w4 bold num",
        "- Token=Go w5 bold c40", "- Target=Cue 12.5 w7 bold c30",
        "- Cue name=Cue 12.5 w2 bold c20", "- Fade=[0s] w8 bold c10"}},
      {"nothing selected, a stale fallback, an active track",
       0,
       0,
       [](ShowProject& p, RibbonRuntimeState& r) {
         // "gone" matches no event, so the fallback yields nothing and the active track is used
         // instead, giving a lone Track pill without id or icon. With neither fallback nor active
         // track, as in the next row, no pill is expected at all.
         r.pillEventId = "gone";
         Select(p, SelectionEntityKind::kTrack, {"t2"});
       },
       {"- Track=Bass w1 bold ind1#3366CC"}},
      {"nothing selected and no active track", 0, 0, [](ShowProject&, RibbonRuntimeState&) {}, {}},
      {"two events on two tracks",
       0,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // e1 and e5 sit on different tracks but share the time 00:00:01.00 and the token Go, so
         // those two pills keep their plain values. Only e1 has a target, which makes target, cue
         // name and fade mixed. The dots list one colour for each of the two tracks and fill the
         // third place with #000000.
         Select(p, kEvents, {"e1", "e5"});
       },
       {"events.track Tracks=2 tracks \u00B7 2 events w3 edit muted icon3016 "
        "dots2#3366CC[#FF0000,#3366CC,#000000]",
        "events.time Time=00:00:01.00 w4 edit bold num icon3005",
        "events.token Token=Go w5 edit bold c40 icon3016",
        "events.target Target=\u2014 mixed \u2014 w7 edit muted c30 icon3005",
        "events.cuename Cue name=\u2014 mixed \u2014 w2 edit muted c20 icon3005",
        "- Fade=\u2014 mixed \u2014 w8 muted c10"}},
      {"three events on one track: one dot; a locked event changes nothing",
       0,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // Locking e1 must leave the edit marks in place. All three events are on Drums, so the
         // summary counts one track and shows one dot, however many events are selected.
         p.timecodes[0].tracks[0].events[0].state = EntityState::kLocked;
         Select(p, kEvents, {"e1", "e2", "e4"});
       },
       {"events.track Tracks=1 track \u00B7 3 events w3 edit muted icon3016 "
        "dots1#3366CC[#FF0000,#000000,#000000]",
        "events.time Time=\u2014 mixed \u2014 w4 edit muted icon3005",
        "events.token Token=\u2014 mixed \u2014 w5 edit muted c40 icon3016",
        "events.target Target=\u2014 mixed \u2014 w7 edit muted c30 icon3005",
        "events.cuename Cue name=\u2014 mixed \u2014 w2 edit muted c20 icon3005",
        "- Fade=\u2014 mixed \u2014 w8 muted c10"}},
      {"two events sharing every value",
       0,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // Turns the second event into a match for e1 in target, time and token. Its fade follows
         // without being set: it showed 1.5s from Cue 2, and once it points at c1 it reads "-" as
         // e1 does. With more than one event selected the Fade pill has no id, even when the value
         // is shared.
         p.timecodes[0].tracks[0].events[1].cueId = "c1";
         p.timecodes[0].tracks[0].events[1].positionSeconds = 1.0;
         p.timecodes[0].tracks[0].events[1].token = "Go";
         Select(p, kEvents, {"e1", "e2"});
       },
       {"events.track Tracks=1 track \u00B7 2 events w3 edit muted icon3016 "
        "dots1#3366CC[#FF0000,#000000,#000000]",
        "events.time Time=00:00:01.00 w4 edit bold num icon3005",
        "events.token Token=Go w5 edit bold c40 icon3016",
        "events.target Target=Cue 1 w7 edit bold c30 icon3005",
        "events.cuename Cue name=Intro w2 edit bold c20 icon3005", "- Fade=- w8 bold c10"}},
      {"all ids stale: the summary alone, counting them",
       0,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // The event count comes from the selected ids, the track count from the events actually
         // found, hence 0 tracks beside 2 events. With no event found there are no dots and no
         // value pills.
         Select(p, kEvents, {"x1", "x2"});
       },
       {"events.track Tracks=0 tracks \u00B7 2 events w3 edit muted icon3016"}},
      {"one stale id among many makes every row mixed",
       0,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // An id that finds no event still counts as a differing value, so the time and token of
         // e1 are not shown as if they applied to the whole selection. The target pill keeps its
         // id because e1 can have a target.
         Select(p, kEvents, {"e1", "zz"});
       },
       {"events.track Tracks=1 track \u00B7 2 events w3 edit muted icon3016 "
        "dots1#3366CC[#FF0000,#000000,#000000]",
        "events.time Time=\u2014 mixed \u2014 w4 edit muted icon3005",
        "events.token Token=\u2014 mixed \u2014 w5 edit muted c40 icon3016",
        "events.target Target=\u2014 mixed \u2014 w7 edit muted c30 icon3005",
        "events.cuename Cue name=\u2014 mixed \u2014 w2 edit muted c20 icon3005",
        "- Fade=\u2014 mixed \u2014 w8 muted c10"}},
      {"no selected event can target: the target pill has no id",
       0,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // e3 has the token Flash On, which cannot target, and "zz" finds nothing, so no event is
         // left whose target could be edited. Target therefore loses its id, edit mark and icon,
         // while Cue name keeps all three.
         Select(p, kEvents, {"e3", "zz"});
       },
       {"events.track Tracks=1 track \u00B7 2 events w3 edit muted icon3016 "
        "dots1#3366CC[#FF0000,#000000,#000000]",
        "events.time Time=\u2014 mixed \u2014 w4 edit muted icon3005",
        "events.token Token=\u2014 mixed \u2014 w5 edit muted c40 icon3016",
        "- Target=\u2014 mixed \u2014 w7 muted c30",
        "events.cuename Cue name=\u2014 mixed \u2014 w2 edit muted c20 icon3005",
        "- Fade=\u2014 mixed \u2014 w8 muted c10"}},
      {"view 9 on host 7 shows the event pills without edit icons",
       9,
       7,
       [](ShowProject& p, RibbonRuntimeState&) { Select(p, kEvents, {"e3"}); },
       {"events.track Track=Drums w1 edit bold ind1#FF0000",
        "events.time Time=00:00:03.00 w4 edit bold num",
        "events.token Token=Flash On w5 edit bold c40"}},
  };
  RunPillCases(cases);
}

TEST(EventRibbonPillsTest, TargetAndFadeTexts) {
  EffectiveEventTarget target;
  // A default-constructed target is unresolved and must give empty text, not a label for a cue
  // numbered zero.
  EXPECT_EQ(BuildEventTargetLabel(target), "");
  target.resolved = true;
  target.cueId = "c";
  target.cueNumber = 4;
  // Brackets mark a target that is implied. Once explicitTarget is set below, the same label is
  // written without them. Whole numbers carry no decimals, and 12.125 keeps all three.
  EXPECT_EQ(BuildEventTargetLabel(target), "(Cue 4)");
  target.explicitTarget = true;
  target.cueNumber = 12.125;
  EXPECT_EQ(BuildEventTargetLabel(target), "Cue 12.125");

  const ShowProject project = test::MakeRibbonTestShow();
  const TimecodeTrack& drums = project.timecodes[0].tracks[0];
  // For fades, brackets mean the reverse of what they mean for targets: 1.5s comes from the cue,
  // while [0s] is the event's own override. An override of zero still counts as one and must not
  // be taken for a missing fade.
  EXPECT_EQ(BuildEventFadeLabel(project, &drums, drums.events[1]), "1.5s");
  EXPECT_EQ(BuildEventFadeLabel(project, &drums, drums.events[3]), "[0s]");
  // The event that gave 1.5s above gives empty text when no track is passed, so callers must
  // supply the track to get a fade.
  EXPECT_EQ(BuildEventFadeLabel(project, nullptr, drums.events[1]), "");
  // Empty text differs from the "-" in the table, which stands for an event that has a target but
  // no fade to show.
  EXPECT_EQ(BuildEventFadeLabel(project, &drums, drums.events[2]), "");
}

}  // namespace
}  // namespace vlt3
