/*
 * Pins down the row of actions a ribbon offers and how it reacts to selection, tool state, open
 * popover and runtime flags. Most tests build a whole presentation through one helper, keep its
 * action list and compare it with short text descriptions, so a change in order, label, icon or
 * state shows up as a text difference. A second group of checks looks at ids, the label of the add
 * button and the nudge step text on their own. The last test turns the flags around one by one,
 * through pointers to members, to prove that an action listens to its own flag and to no other.
 */
#include "ribbon_model/ribbon_shell_actions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ribbon_model/ribbon_actions.h"
#include "ribbon_model/ribbon_presentation.h"
#include "ribbon_test_show.h"

namespace vlt3 {
namespace {

using test::DescribeAction;
using test::DescribeActions;
using test::Select;

// Shorthand for the selection kind. It is not the events view, which the tests below pass as the
// number 0.
constexpr SelectionEntityKind kEvents = SelectionEntityKind::kEvent;

using Flag = bool RibbonRuntimeState::*;

// Every flag of the runtime state, in its order.
constexpr Flag kAllFlags[] = {
    &RibbonRuntimeState::hasEventClipboard,
    &RibbonRuntimeState::canCopyEvents,
    &RibbonRuntimeState::canPasteEvents,
    &RibbonRuntimeState::canCopyRegions,
    &RibbonRuntimeState::canPasteRegions,
    &RibbonRuntimeState::canDeleteRegions,
    &RibbonRuntimeState::canLockMarkerRegions,
    &RibbonRuntimeState::canDisableMarkerRegions,
    &RibbonRuntimeState::canSelectEventsInRegions,
    &RibbonRuntimeState::canAddEventsAtMarkers,
    &RibbonRuntimeState::allEventsLocked,
    &RibbonRuntimeState::allEventsDisabled,
    &RibbonRuntimeState::allTracksLocked,
    &RibbonRuntimeState::allTracksDisabled,
    &RibbonRuntimeState::allTimecodesLocked,
    &RibbonRuntimeState::allTimecodesDisabled,
    &RibbonRuntimeState::allMarkerRegionsLocked,
    &RibbonRuntimeState::allMarkerRegionsHidden,
    &RibbonRuntimeState::markersShown,
    &RibbonRuntimeState::regionsShown,
    &RibbonRuntimeState::hasNudgeStep,
    &RibbonRuntimeState::canNudgeEvents,
    &RibbonRuntimeState::canMoveEventsToCursor,
    &RibbonRuntimeState::canDeleteEvents,
    &RibbonRuntimeState::canMoveTracksUp,
    &RibbonRuntimeState::canMoveTracksDown,
    &RibbonRuntimeState::canDuplicateTracks,
    &RibbonRuntimeState::canDeleteTracks,
    &RibbonRuntimeState::canAddTimecode,
    &RibbonRuntimeState::canDuplicateTimecodes,
    &RibbonRuntimeState::canDeleteTimecodes,
    &RibbonRuntimeState::canLockTimecodes,
    &RibbonRuntimeState::canDisableTimecodes,
    &RibbonRuntimeState::canAddSequence,
    &RibbonRuntimeState::canDuplicateSequences,
    &RibbonRuntimeState::canDeleteSequences,
    &RibbonRuntimeState::hasCueClipboard,
    &RibbonRuntimeState::canAddCue,
    &RibbonRuntimeState::canCopyCues,
    &RibbonRuntimeState::canRenumberCues,
    &RibbonRuntimeState::canPasteCues,
    &RibbonRuntimeState::canDeleteCues,
};
// Counts this list, not the fields of the struct. A flag added to the runtime state has to be
// entered above and the number raised by hand, or AllFlags leaves it at its default.
static_assert(std::size(kAllFlags) == 42);

// Starts from a default runtime state and overwrites each listed flag through its member pointer,
// so callers get a state that doesn't depend on the defaults of those flags.
RibbonRuntimeState AllFlags(bool value) {
  RibbonRuntimeState runtime;
  for (Flag flag : kAllFlags) runtime.*flag = value;
  return runtime;
}

// Goes through the full presentation and not the shell builders, so the tests see the row a ribbon
// would get, whichever builder supplies it. View and host are integers to allow values outside the
// enums.
std::vector<RibbonAction> Actions(const ShowProject& project, const RibbonRuntimeState& runtime,
                                  int view, int host, const ui::RibbonToolState& tools = {},
                                  const std::string& open = "") {
  return BuildRibbonPresentation(project, tools, runtime, static_cast<ui::TableView>(view),
                                 static_cast<RibbonHost>(host), test::RibbonTestColors(), open, {})
      .actions;
}

// Returns a pointer into the caller's vector, which must therefore outlive it, or null when no id
// matches. Passing a temporary vector would leave the pointer dangling.
const RibbonAction* FindAction(const std::vector<RibbonAction>& actions, const std::string& id) {
  for (const RibbonAction& action : actions) {
    if (action.id == id) return &action;
  }
  return nullptr;
}

struct ActionCase {
  const char* name;
  int view;
  int host;
  // Changes the fresh show, runtime and tools before the row is built. Whatever it leaves alone
  // keeps its default.
  std::function<void(ShowProject&, RibbonRuntimeState&, ui::RibbonToolState&)> setup;
  const char* open;
  // The complete expected row, in order, with "|" for the breaks between groups.
  std::vector<std::string> actions;
};

// Compares whole rows, so an extra, missing or moved action fails as surely as a wrong label.
TEST(RibbonShellActionsTest, CaseTable) {
  auto none = [](ShowProject&, RibbonRuntimeState&, ui::RibbonToolState&) {};
  const std::vector<ActionCase> cases = {
      {"events, one event, nothing can run",
       0,
       0,
       [](ShowProject& p, RibbonRuntimeState&, ui::RibbonToolState&) {
         // With the default runtime the nudge, cursor, copy, paste and delete actions are
         // disabled, while add, the step, lock and disable stay usable because no flag disables
         // them.
         Select(p, kEvents, {"e1"});
       },
       "",
       {"add 'Event' i3001 split stripe#FF0000", "|",
        "nudgeleft 'Nudge left' g'<' i3013 compact dis", "nudgestep '1f' chevron popover",
        "nudgeright 'Nudge right' g'>' i3014 compact dis", "cursor 'Cursor' i3022 compact dis", "|",
        "copy '' g'Copy' i3003 split compact dis", "paste 'Paste' g'P' i3023 compact dis", "|",
        "lock 'Lock' g'L' i3018 quiet compact", "disable 'Disable' g'\u2298' i3020 quiet compact",
        "delete 'Delete' g'X' i3004 quiet compact dis"}},
      {"events, two events, everything can run, the step popover open",
       0,
       0,
       [](ShowProject& p, RibbonRuntimeState& r, ui::RibbonToolState& t) {
         // The order of the ids matters: e5 comes first and is the primary event, so the stripe is
         // #3366CC and not the #FF0000 of e1's track. A second event also brings in the
         // "timeselection" action, absent from the case above.
         Select(p, kEvents, {"e5", "e1"});
         // Setting all flags enables the actions and also sets the "all locked" and "all disabled"
         // ones, which is why lock and disable are expected as pressed.
         r = AllFlags(true);
         // This copy mode changes the icon of the copy split from i3003 to i3022; its label and
         // glyph stay the same.
         t.copyMode = 1;
         // The label drops the zero before the point, so the button reads ".25s".
         t.nudgeStepText = "0.25s";
       },
       "ribbon.main.events.nudgestep",
       {"add 'Event' i3001 split stripe#3366CC", "|", "nudgeleft 'Nudge left' g'<' i3013 compact",
        "nudgestep '.25s' chevron popover pressed", "nudgeright 'Nudge right' g'>' i3014 compact",
        "cursor 'Cursor' i3022 compact", "timeselection 'Select'", "|",
        "copy '' g'Copy' i3022 split compact", "paste 'Paste' g'P' i3023 compact", "|",
        "lock 'Lock' g'L' i3018 quiet compact pressed",
        "disable 'Disable' g'\u2298' i3020 quiet compact pressed",
        "delete 'Delete' g'X' i3004 quiet compact"}},
      {"tracks",
       1,
       0,
       none,
       "",
       {"add 'Track' i3001", "|", "moveup 'Move up' g'^' i3015 compact dis",
        "movedown 'Move down' g'v' i3016 compact dis", "|", "duplicate 'Duplicate' i3002 dis", "|",
        "lock 'Lock' g'L' i3018 quiet compact", "disable 'Disable' g'\u2298' i3020 quiet compact",
        "delete 'Delete' g'X' i3004 quiet compact dis"}},
      {"markers/regions",
       2,
       0,
       none,
       "",
       {"addregion 'Region' i3001", "addmarker 'Marker' i3001", "|",
        "copy 'Copy' g'C' i3003 compact dis", "selectevents 'Select Events Only' i3030 dis",
        "eventsatmarkers 'events at markers' i3001 dis", "paste 'Paste' g'P' i3023 compact dis",
        "|", "lock 'Lock' g'L' i3018 quiet compact dis",
        "disable 'Disable' g'\u2298' i3020 quiet compact dis",
        "delete 'Delete' g'X' i3004 quiet compact dis"}},
      {"timecodes: adding needs no selection",
       3,
       0,
       [](ShowProject&, RibbonRuntimeState& r, ui::RibbonToolState&) { r.canAddTimecode = true; },
       "",
       {"add 'Timecode' i3001", "|", "duplicate 'Duplicate' i3002 dis", "|",
        "lock 'Lock' g'L' i3018 quiet compact dis",
        "disable 'Disable' g'\u2298' i3020 quiet compact dis",
        "delete 'Delete' g'X' i3004 quiet compact dis"}},
      {"cues: the planned number after the selected cue",
       5,
       1,
       [](ShowProject& p, RibbonRuntimeState&, ui::RibbonToolState&) {
         Select(p, SelectionEntityKind::kSequence, {"seq1"});
         // Cue c2 has number 2, so the add button offers 3, the next whole number. It is disabled
         // because canAddCue is not set, and pressed because its own popover is open: the two
         // states are independent.
         Select(p, SelectionEntityKind::kCue, {"c2"});
       },
       "ribbon.side.cues.add",
       {"add 'Cue 3' i3001 split dis pressed stripe#777777", "|",
        "renumber 'Renumber' i3033 dis c10", "|", "copy 'Copy' g'C' i3003 compact dis",
        "paste 'Paste' g'P' i3023 compact dis", "|",
        "delete 'Delete' g'X' i3004 quiet compact dis"}},
      {"cues without a sequence",
       5,
       1,
       none,
       "ribbon.main.cues.add",
       {"add 'Cue' i3001 split dis stripe#777777", "|", "renumber 'Renumber' i3033 dis c10", "|",
        "copy 'Copy' g'C' i3003 compact dis", "paste 'Paste' g'P' i3023 compact dis", "|",
        "delete 'Delete' g'X' i3004 quiet compact dis"}},
      {"sequences on the main host",
       4,
       0,
       [](ShowProject&, RibbonRuntimeState& r, ui::RibbonToolState&) { r.canAddSequence = true; },
       "",
       {"add 'Sequence' i3001", "|", "duplicate 'Duplicate' i3002 dis", "|",
        "delete 'Delete' g'X' i3004 quiet compact dis"}},
      {"the side host on a main view gets the generic cue row",
       0,
       1,
       none,
       "",
       {"add 'Cue' i3001 split stripe#777777", "|", "moveup 'Move up' g'^' i3015 compact",
        "movedown 'Move down' g'v' i3016 compact", "|", "copy 'Copy' g'C' i3003 compact",
        "paste 'Paste' g'P' i3023 compact", "|", "lock 'Lock' g'L' i3018 quiet compact",
        "delete 'Delete' g'X' i3004 quiet compact"}},
      {"an unknown view on host 7 has no actions", 9, 7, none, "", {}},
  };
  // Each case gets its own show, runtime and tools, so the cases can be reordered or removed
  // freely.
  for (const ActionCase& c : cases) {
    ShowProject project = test::MakeRibbonTestShow();
    RibbonRuntimeState runtime;
    ui::RibbonToolState tools;
    c.setup(project, runtime, tools);
    EXPECT_EQ(DescribeActions(Actions(project, runtime, c.view, c.host, tools, c.open)), c.actions)
        << c.name;
  }
}

// Ids start with "ribbon.", the host and the view. Popovers are matched to buttons by this full
// id, so a changed prefix would break that link.
TEST(RibbonShellActionsTest, IdsCarryHostAndView) {
  const ShowProject project = test::MakeRibbonTestShow();
  const RibbonRuntimeState runtime;
  for (const RibbonAction& action : Actions(project, runtime, 5, 1)) {
    // Entries of kind 2 are exempt from the prefix rule here and in the loop below.
    if (action.kind != 2) {
      EXPECT_TRUE(action.id.starts_with("ribbon.side.cues.")) << action.id;
    }
  }
  for (const RibbonAction& action : Actions(project, runtime, 4, 0)) {
    if (action.kind != 2) {
      EXPECT_TRUE(action.id.starts_with("ribbon.main.sequences.")) << action.id;
    }
  }
  // Guards the index in the next line, which would be invalid on an empty row.
  ASSERT_FALSE(Actions(project, runtime, 2, 0).empty());
  // The markers/regions view writes itself as "regions" in ids, also for actions on markers.
  EXPECT_EQ(Actions(project, runtime, 2, 0)[0].id, "ribbon.main.regions.addregion");
  // The main shell builder has nothing for the sequences view, although the presentation for that
  // view and host does have actions. They come from elsewhere, so calling this builder alone is
  // not enough to get every row.
  EXPECT_TRUE(BuildMainShellActions(project, {}, runtime, RibbonHost::kMain,
                                    ui::TableView::kSequences, test::RibbonTestColors(), "")
                  .empty());
}

// The add split of the events view: its label from the ribbon track's cue assignment, its stripe
// from the ribbon track or the primary event's track. No REAPER: the cursor reads as the
// timecode's offset.
TEST(RibbonShellActionsTest, EventAddSplitCases) {
  using Setup = std::function<void(ShowProject&)>;
  // Common start for the cases with a cue in the label: the first track assigns the fixed number
  // 12.5 and is selected as the ribbon track. The test show has a cue 12.5, so the unchanged setup
  // gives "[Cue 12.5]" without a plus.
  auto staticCue = [](ShowProject& p) {
    p.timecodes[0].tracks[0].cueAssignmentMode = TrackCueAssignmentMode::kStaticNumber;
    p.timecodes[0].tracks[0].staticCueNumber = 12.5;
    Select(p, SelectionEntityKind::kTrack, {"t1"});
  };
  struct Case {
    const char* name;
    Setup setup;
    const char* open;
    // Description of the first action alone; the rest of the row is covered by the case table
    // above.
    const char* add;
  };
  const Case cases[] = {
      {"no track, no event", [](ShowProject&) {}, "", "add 'Event' i3001 split stripe#3366CC"},
      {"the primary event's track colour",
       [](ShowProject& p) {
         // Both events are selected here and in the next case. Only their order differs, and the
         // stripe changes with it from #FF0000 to #3366CC, because the first id is the primary
         // event.
         Select(p, kEvents, {"e1", "e5"});
       },
       "", "add 'Event' i3001 split stripe#FF0000"},
      {"the primary event's track without colour",
       [](ShowProject& p) {
         Select(p, kEvents, {"e5", "e1"});
       },
       "", "add 'Event' i3001 split stripe#3366CC"},
      {"a ribbon track without colour wins over the event's track",
       [](ShowProject& p) {
         // Turned off so that the label stays a plain "Event" and the case is about the stripe
         // alone.
         p.timecodes[0].tracks[1].cueAssignmentMode = TrackCueAssignmentMode::kNone;
         Select(p, SelectionEntityKind::kTrack, {"t2"});
         // The event's track would give #FF0000. Expecting #3366CC shows that a selected track
         // without a colour uses the default and doesn't pass the choice on to the event.
         Select(p, kEvents, {"e1"});
       },
       "", "add 'Event' i3001 split stripe#3366CC"},
      {"a stale ribbon track falls back to the event's track",
       [](ShowProject& p) {
         // An id that finds no track counts as no ribbon track, unlike a found track without
         // colour, so here the event's track does supply the stripe.
         Select(p, SelectionEntityKind::kTrack, {"gone"});
         Select(p, kEvents, {"e1"});
       },
       "ribbon.main.events.add", "add 'Event' i3001 split pressed stripe#FF0000"},
      {"an existing cue", staticCue, "", "add 'Event [Cue 12.5]' i3001 split stripe#FF0000"},
      {"a cue the add creates",
       [&](ShowProject& p) {
         staticCue(p);
         // Removes the last cue, which is the one numbered 12.5. The add would now have to create
         // it, and the label gains the plus.
         p.sequences[0].cues.pop_back();
       },
       "", "add 'Event [+ Cue 12.5]' i3001 split stripe#FF0000"},
      {"a track without sequence always creates",
       [&](ShowProject& p) {
         staticCue(p);
         // Without a sequence there are no cues to look in, so the number can't be found and the
         // plus appears even though the show still has a cue 12.5.
         p.timecodes[0].tracks[0].sequenceId.clear();
       },
       "", "add 'Event [+ Cue 12.5]' i3001 split stripe#FF0000"},
      {"an empty default token is Goto",
       [&](ShowProject& p) {
         staticCue(p);
         // The label must keep its cue part, so an empty token has to be treated as one that can
         // target a cue.
         p.timecodes[0].tracks[0].defaultToken.clear();
       },
       "", "add 'Event [Cue 12.5]' i3001 split stripe#FF0000"},
      {"a token that cannot target",
       [&](ShowProject& p) {
         staticCue(p);
         // With this token the cue assignment has no effect, so the label drops the cue part
         // although the track still has its fixed number.
         p.timecodes[0].tracks[0].defaultToken = "Flash On";
       },
       "", "add 'Event' i3001 split stripe#FF0000"},
      {"no cue assignment",
       [&](ShowProject& p) {
         staticCue(p);
         p.timecodes[0].tracks[0].cueAssignmentMode = TrackCueAssignmentMode::kNone;
       },
       "", "add 'Event' i3001 split stripe#FF0000"},
  };
  for (const Case& c : cases) {
    ShowProject project = test::MakeRibbonTestShow();
    c.setup(project);
    const std::vector<RibbonAction> actions = Actions(project, {}, 0, 0, {}, c.open);
    // The first action is read below, so an empty row has to stop the test here.
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(DescribeAction(actions[0]), c.add) << c.name;
  }
}

// A zero is dropped only at the start and only before a point: "0.5s" becomes ".5s", while "0" and
// "10.5s" stay as they are. Empty text stays empty, and "0." shrinks to the point alone.
TEST(RibbonShellActionsTest, NudgeStepLabel) {
  const std::pair<const char*, const char*> cases[] = {
      {"0.25s", ".25s"}, {"0.5s", ".5s"}, {"0.", "."},       {"0", "0"},
      {"1f", "1f"},      {"", ""},        {"10.5s", "10.5s"}};
  for (const auto& [text, label] : cases) EXPECT_EQ(RibbonNudgeStepLabel(text), label) << text;
}

// For every action that a runtime flag governs: with every other flag set, the action follows
// its own flag alone; and actions that no flag governs never change.
TEST(RibbonShellActionsTest, EveryGovernedActionFollowsItsFlag) {
  // Tells how a flag acts on its action: the first kind disables it while the flag is false, the
  // second makes it look pressed while the flag is true.
  enum Column { kDisabledUnless, kPressedWhen };
  struct Row {
    int view;
    const char* name;
    Flag flag;
    Column column;
  };
  using R = RibbonRuntimeState;
  // An action may have two rows, such as lock in views 2 and 3, where one flag enables it and
  // another presses it. A new flag-driven action needs a row here, or the final loop reports it as
  // changing without a flag.
  const Row rows[] = {
      {0, "nudgeleft", &R::canNudgeEvents, kDisabledUnless},
      {0, "nudgeright", &R::canNudgeEvents, kDisabledUnless},
      {0, "cursor", &R::canMoveEventsToCursor, kDisabledUnless},
      {0, "copy", &R::canCopyEvents, kDisabledUnless},
      {0, "paste", &R::canPasteEvents, kDisabledUnless},
      {0, "lock", &R::allEventsLocked, kPressedWhen},
      {0, "disable", &R::allEventsDisabled, kPressedWhen},
      {0, "delete", &R::canDeleteEvents, kDisabledUnless},
      {1, "moveup", &R::canMoveTracksUp, kDisabledUnless},
      {1, "movedown", &R::canMoveTracksDown, kDisabledUnless},
      {1, "duplicate", &R::canDuplicateTracks, kDisabledUnless},
      {1, "lock", &R::allTracksLocked, kPressedWhen},
      {1, "disable", &R::allTracksDisabled, kPressedWhen},
      {1, "delete", &R::canDeleteTracks, kDisabledUnless},
      {2, "copy", &R::canCopyRegions, kDisabledUnless},
      {2, "selectevents", &R::canSelectEventsInRegions, kDisabledUnless},
      {2, "eventsatmarkers", &R::canAddEventsAtMarkers, kDisabledUnless},
      {2, "paste", &R::canPasteRegions, kDisabledUnless},
      {2, "lock", &R::canLockMarkerRegions, kDisabledUnless},
      {2, "lock", &R::allMarkerRegionsLocked, kPressedWhen},
      {2, "disable", &R::canDisableMarkerRegions, kDisabledUnless},
      {2, "disable", &R::allMarkerRegionsHidden, kPressedWhen},
      {2, "delete", &R::canDeleteRegions, kDisabledUnless},
      {3, "add", &R::canAddTimecode, kDisabledUnless},
      {3, "duplicate", &R::canDuplicateTimecodes, kDisabledUnless},
      {3, "lock", &R::canLockTimecodes, kDisabledUnless},
      {3, "lock", &R::allTimecodesLocked, kPressedWhen},
      {3, "disable", &R::canDisableTimecodes, kDisabledUnless},
      {3, "disable", &R::allTimecodesDisabled, kPressedWhen},
      {3, "delete", &R::canDeleteTimecodes, kDisabledUnless},
      {4, "add", &R::canAddSequence, kDisabledUnless},
      {4, "duplicate", &R::canDuplicateSequences, kDisabledUnless},
      {4, "delete", &R::canDeleteSequences, kDisabledUnless},
      {5, "add", &R::canAddCue, kDisabledUnless},
      {5, "renumber", &R::canRenumberCues, kDisabledUnless},
      {5, "copy", &R::canCopyCues, kDisabledUnless},
      {5, "paste", &R::canPasteCues, kDisabledUnless},
      {5, "delete", &R::canDeleteCues, kDisabledUnless},
  };
  ShowProject project = test::MakeRibbonTestShow();
  // Two selected events make the events row include "timeselection", so the check of ungoverned
  // actions covers it too.
  Select(project, kEvents, {"e1", "e2"});
  for (const Row& row : rows) {
    // Sequences and cues, views 4 and 5, are built for the side host and the others for the main
    // host. The id must be made with the same host or the lookup finds nothing.
    const int host = row.view >= 4 ? 1 : 0;
    const std::string id = MakeRibbonActionId(static_cast<RibbonHost>(host),
                                              static_cast<ui::TableView>(row.view), row.name);
    for (bool value : {false, true}) {
      // All other flags get the opposite value, so an action wired to the wrong flag gives the
      // wrong answer. For canDeleteCues at false the rest are true: delete must be disabled, and
      // reading any other flag would leave it enabled.
      RibbonRuntimeState runtime = AllFlags(!value);
      // Must follow AllFlags, which has just given this flag the opposite value too.
      runtime.*row.flag = value;
      const std::vector<RibbonAction> actions = Actions(project, runtime, row.view, host);
      const RibbonAction* action = FindAction(actions, id);
      // Fatal, because the pointer is read right below.
      ASSERT_NE(action, nullptr) << id;
      // Checks just the property the row names, so a lock action's pressed state doesn't disturb
      // the row about its being disabled.
      if (row.column == kDisabledUnless) {
        EXPECT_EQ(action->disabled, !value) << id << " with its flag " << value;
      } else {
        EXPECT_EQ(action->pressed, value) << id << " with its flag " << value;
      }
    }
  }
  // Whatever the flags, an action that no row names is neither disabled nor pressed.
  for (int view = 0; view <= 5; ++view) {
    const int host = view >= 4 ? 1 : 0;
    for (bool value : {false, true}) {
      // The open popover id is left empty here, so a pressed action can't be explained by its
      // popover being open.
      for (const RibbonAction& action : Actions(project, AllFlags(value), view, host)) {
        bool governed = false;
        for (const Row& row : rows) {
          // The view has to match as well as the name: "add" is governed in views 3 to 5 but not
          // in 0 and 1. The leading dot makes the whole last part of the id match, not just its
          // final letters.
          governed =
              governed || (row.view == view && action.id.ends_with(std::string(".") + row.name));
        }
        // Entries of kind 2 are skipped here as in the id test.
        if (governed || action.kind == 2) continue;
        EXPECT_FALSE(action.disabled) << action.id;
        EXPECT_FALSE(action.pressed) << action.id;
      }
    }
  }
}

}  // namespace
}  // namespace vlt3
