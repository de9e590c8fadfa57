/*
 * Checks the popup that picks the cue an event targets, in two halves. BuildEventTargetPopup reads
 * a project and turns a track, an event and an optional typed number into the list rows, the
 * number text and a primary action key. ApplyEventTargetRibbonEdit takes such a key with the typed
 * text and either changes the project or refuses with a message. The popup tests work on projects
 * from BuildProject, while the edit tests go through Applied, which pairs that project with the
 * mutation context that tracks new and retired ids.
 */
#include "model/event_target_popup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "model/default_names.h"
#include "model/model_lookups.h"
#include "model/product_id_source.h"
#include "model/show_fixture.h"
#include "support/comma_locale.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

using test::AddEvent;
using test::AddSequence;
using test::AddTimecode;
using test::AddTrack;
using ::testing::ElementsAre;

// Sequence "seq": c1 (1, named "Intro"), c2 (2), c5 (5). Track "trk" ("Lead", on seq): "implied"
// Go @10 (fires c1 by time order), "own" Go c2 @20, "flash" Flash On @30. Track "bare" ("Keys",
// no sequence): "solo" Go @5.
ShowProject BuildProject() {
  ShowProject project = ShowProject::CreateEmpty();
  Sequence& sequence = AddSequence(project, "seq", {{"c1", 1.0}, {"c2", 2.0}, {"c5", 5.0}});
  sequence.cues[0].name = "Intro";
  Timecode& timecode = AddTimecode(project, "tc", 0, 60);
  TimecodeTrack& track = AddTrack(timecode, "trk", "seq");
  track.name = "Lead";
  AddEvent(track, "implied", 10.0, "Go");
  AddEvent(track, "own", 20.0, "Go", "c2");
  AddEvent(track, "flash", 30.0, "Flash On");
  // The last use of `track` comes before this second AddTrack, so nothing here depends on earlier
  // references surviving the call.
  TimecodeTrack& bare = AddTrack(timecode, "bare");
  bare.name = "Keys";
  AddEvent(bare, "solo", 5.0, "Go");
  return project;
}

std::vector<std::string> LabelsOf(const EventTargetPopupState& state) {
  std::vector<std::string> labels;
  for (const EventTargetPopupItem& item : state.items) {
    labels.push_back(item.label);
  }
  return labels;
}

// One row of the typed-number table: the event and text that go in, then what the popup must show
// for them.
struct TypedCase {
  const char* name;
  const char* eventId;
  const char* typed;
  const char* numberText;
  const char* cueNameText;
  // An existing cue's id, an action name such as "create-cue", or empty when the primary button
  // has nothing to do.
  const char* key;
  const char* primaryText;
  bool enabled;
  // Also decides the expected `existing` flag: "5" is the highest cue of the sequence, so it comes
  // last only when no "(new)" row was appended.
  const char* lastLabel;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TypedCase. Without it a failing case would print the raw bytes of the struct instead of its
// name.
void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

class EventTargetPopupTypedTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(EventTargetPopupTypedTest, OffersWhatTheTypedNumberDesignates) {
  const TypedCase& c = GetParam();
  const ShowProject project = BuildProject();
  const EventTargetPopupState state =
      BuildEventTargetPopup(project, "trk", c.eventId, c.typed, true);
  // Accepted text comes back normalised, so " 2.50 " reads "2.5", while rejected text such as
  // "2.5x" is shown as typed.
  EXPECT_EQ(state.numberText, c.numberText);
  // With rejected text the name stays that of the event's current cue, "Intro" for "implied". A
  // number that names a cue without a name, or no cue yet, gives an empty text.
  EXPECT_EQ(state.cueNameText, c.cueNameText);
  EXPECT_EQ(state.primaryActionKey, c.key);
  EXPECT_EQ(state.primaryText, c.primaryText);
  EXPECT_EQ(state.primaryEnabled, c.enabled);
  // The "<None>" row plus the three cues. It is an ASSERT because the lines below index into the
  // list and would read past the end of a shorter one.
  ASSERT_GE(state.items.size(), 4u);
  EXPECT_EQ(state.items[0].label, "<None>");
  EXPECT_EQ(state.items[1].label, "1 Intro");
  EXPECT_EQ(state.items.back().label, c.lastLabel);
  // The std::string makes this a comparison of characters; two plain char pointers would compare
  // addresses.
  EXPECT_EQ(state.items.back().existing, std::string(c.lastLabel) == "5");
}

// The least obvious rows: 1.0005 is rounded to 1.001 before lookup, and 2.0000000001 rounds to 2
// and so finds c2. "implied" has no cue of its own and reaches cue 1 by time order, so typing 1
// gives "rename-cue" instead of the id c1. The case names become part of the test names, so they
// must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, EventTargetPopupTypedTest,
    ::testing::Values(
        TypedCase{"BlanksAround", "implied", " 2.50 ", "2.5", "", "create-cue", "Create cue 2.5",
                  true, "2.5 (new)"},
        TypedCase{"Letters", "implied", "abc", "abc", "Intro", "", "Enter cue number", false, "5"},
        TypedCase{"TrailingLetter", "implied", "2.5x", "2.5x", "Intro", "", "Enter cue number",
                  false, "5"},
        TypedCase{"Zero", "implied", "0", "0", "Intro", "", "Enter cue number", false, "5"},
        TypedCase{"AboveTheRange", "implied", "10000", "10000", "Intro", "", "Enter cue number",
                  false, "5"},
        TypedCase{"NotANumber", "implied", "nan", "nan", "Intro", "", "Enter cue number", false,
                  "5"},
        TypedCase{"RoundedToThousandths", "implied", "1.0005", "1.001", "", "create-cue",
                  "Create cue 1.001", true, "1.001 (new)"},
        TypedCase{"NewNumber", "implied", "7", "7", "", "create-cue", "Create cue 7", true,
                  "7 (new)"},
        TypedCase{"ImpliedCurrentCue", "implied", "1", "1", "Intro", "rename-cue", "Assign cue 1",
                  true, "5"},
        TypedCase{"OwnCurrentCue", "own", "2.0000000001", "2", "", "c2", "Assign cue 2", true, "5"},
        TypedCase{"AnotherExistingCue", "own", "5", "5", "", "c5", "Assign cue 5", true, "5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EventTargetPopupTest, ListsCuesAndPreselectsTheCurrentOne) {
  const ShowProject project = BuildProject();
  const EventTargetPopupState state = BuildEventTargetPopup(project, "trk", "own", "7", true);
  // Typing 7 appends a row but does not move the selection: index 2 is still c2, the event's own
  // cue, after "<None>" and "1 Intro".
  EXPECT_THAT(LabelsOf(state), ElementsAre("<None>", "1 Intro", "2", "5", "7 (new)"));
  EXPECT_EQ(state.items[2].key, "c2");
  EXPECT_EQ(state.items.back().kind, kEventTargetItemNewCue);
  // The new row has no cue id yet, so code that handles a choice must go by `kind`, not by the
  // key.
  EXPECT_EQ(state.items.back().key, "");
  EXPECT_EQ(state.selectedIndex, 2);
  EXPECT_EQ(state.currentCueId, "c2");
  EXPECT_EQ(state.currentCueNumberText, "2");

  // "solo" has neither a cue nor a sequence to inherit one from, so the "<None>" row is
  // preselected.
  const EventTargetPopupState solo = BuildEventTargetPopup(project, "bare", "solo", "", false);
  EXPECT_EQ(solo.selectedIndex, 0);
  EXPECT_EQ(solo.currentCueId, "");
}

TEST(EventTargetPopupTest, NumberWithoutTypedText) {
  struct Case {
    const char* name;
    const char* trackId;
    const char* eventId;
    double highestCue;  // 0: keep the sequence as built
    const char* numberText;
    const char* key;
    const char* primaryText;
    bool enabled;
  };
  // Without typed text the popup shows the current cue's number or proposes the next one. For
  // "gone" that is 6, one above the highest cue 5, even though the button stays disabled. With the
  // highest cue at 9999 the next whole number would be 10000, beyond the limit of 9999.999, so
  // nothing is proposed.
  const std::vector<Case> cases = {
      {"CurrentCue", "trk", "own", 0, "2", "c2", "Assign cue 2", true},
      {"FlashOnCannotTarget", "trk", "flash", 0, "", "", "Event token cannot target cues", false},
      {"NoSequenceProposesOne", "bare", "solo", 0, "1", "create-cue", "Create cue 1", true},
      {"NoTrackClearsTheTarget", "", "solo", 0, "", "", "Clear target", true},
      {"UnknownEventStillGetsTheNextNumber", "trk", "gone", 0, "6", "", "Event unavailable", false},
      {"FullSequence", "trk", "implied", 9999.0, "", "", "No available cue number", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, because the full-sequence case alters cues and events.
    ShowProject project = BuildProject();
    if (c.highestCue > 0) {
      // The only event of the sequence loses its chain: a hint keeps it unresolved.
      project.sequences[0].cues.back().number = c.highestCue;
      // The sequence now holds 1, 2 and 9999, so the hinted number 3 matches no cue.
      FindEvent(project, "implied")->cue_target_hint = CueTargetHint{"seq", 3.0};
    }
    const EventTargetPopupState state =
        BuildEventTargetPopup(project, c.trackId, c.eventId, "", false);
    EXPECT_EQ(state.numberText, c.numberText);
    EXPECT_EQ(state.primaryActionKey, c.key);
    EXPECT_EQ(state.primaryText, c.primaryText);
    EXPECT_EQ(state.primaryEnabled, c.enabled);
  }
  // An empty sequence proposes 1.
  ShowProject project = BuildProject();
  project.sequences[0].cues.clear();
  // "own" pointed at c2, which went with the cleared list; left in place, the id would dangle.
  FindEvent(project, "own")->cueId.clear();
  const EventTargetPopupState empty = BuildEventTargetPopup(project, "trk", "own", "", false);
  EXPECT_EQ(empty.numberText, "1");
  EXPECT_EQ(empty.primaryActionKey, "create-cue");
}

// Under a decimal comma a locale-aware parser would stop "2.25" after the 2 and accept "2,25". The
// popup must do the opposite on both counts, and also print the number with a point.
TEST(EventTargetPopupTest, TypedNumbersIgnoreTheProcessLocale) {
  test::ScopedCommaLocale locale;
  // Not every machine has such a locale installed; a skip keeps that visible, where a plain return
  // would count as a pass.
  if (!locale.IsActive()) {
    GTEST_SKIP() << "no comma decimal locale on this machine";
  }
  const ShowProject project = BuildProject();
  EXPECT_EQ(BuildEventTargetPopup(project, "trk", "implied", "2.25", true).numberText, "2.25");
  EXPECT_EQ(BuildEventTargetPopup(project, "trk", "implied", "2,25", true).primaryText,
            "Enter cue number");
}

// Members are initialised in declaration order, so `project` must stay above `context`, which is
// constructed from it. The numbered id source makes new ids predictable, so tests can name them in
// advance.
struct Applied {
  ShowProject project = BuildProject();
  ModelMutationContext context{project, test::NumberedProductIds()};
};

TEST(EventTargetEditTest, CreateCueOnATrackWithoutSequenceMakesAndBindsBoth) {
  Applied applied;
  ShowProject& project = applied.project;
  // The empty text leaves the number to the edit, which starts the new sequence at 1.
  const EventTargetEditResult result =
      ApplyEventTargetRibbonEdit(project, applied.context, "bare", "solo", true, "create-cue", "");
  EXPECT_TRUE(result.changed);
  EXPECT_FALSE(result.refused);
  EXPECT_EQ(result.message, "");
  ASSERT_EQ(project.sequences.size(), 2u);
  const Sequence& sequence = project.sequences.back();
  // Ids are handed out in order, so 1 for the sequence and 2 for the cue show that the sequence is
  // made first.
  EXPECT_EQ(sequence.id, test::NumberedProductId(1));
  EXPECT_EQ(sequence.name, "Seq: Keys");
  ASSERT_EQ(sequence.cues.size(), 1u);
  const Cue& cue = sequence.cues[0];
  EXPECT_EQ(cue.id, test::NumberedProductId(2));
  EXPECT_DOUBLE_EQ(cue.number, 1.0);
  EXPECT_EQ(GetCueDisplayName(cue), "Cue 1");
  // This mark is what later lets the cue be retired when the event takes another target; cues made
  // by hand lack it.
  EXPECT_EQ(cue.madeForEventId, "solo");
  EXPECT_EQ(FindTrack(project, "bare")->sequenceId, sequence.id);
  EXPECT_EQ(FindEvent(project, "solo")->cueId, cue.id);
  EXPECT_TRUE(applied.context.Find(sequence.id)->live);
  // Compares addresses: the lookup through the context must return the cue stored in the project,
  // not a copy.
  EXPECT_EQ(FindCue(project, applied.context, cue.id), &cue);
  EXPECT_TRUE(test::CheckModelInvariants(project));
}

// The lock counts at every level: the timecode (0), the track (1) or the event itself (2) is
// enough to refuse the edit.
TEST(EventTargetEditTest, CreateCueWithoutSequenceRefusedWhenAnythingIsLocked) {
  for (int level = 0; level < 3; ++level) {
    SCOPED_TRACE(level);
    Applied applied;
    ShowProject& project = applied.project;
    // All branches are lvalues of the same type, so the reference binds to the state inside the
    // project and the assignment below really locks it.
    EntityState& state = level == 0   ? project.timecodes[0].state
                         : level == 1 ? FindTrack(project, "bare")->state
                                      : FindEvent(project, "solo")->state;
    state = EntityState::kLocked;
    const EventTargetEditResult result = ApplyEventTargetRibbonEdit(
        project, applied.context, "bare", "solo", true, "create-cue", "3");
    EXPECT_TRUE(result.refused);
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(result.message, "Selected event is not editable");
    EXPECT_EQ(project.sequences.size(), 1u);
    // The first id was never registered, so the refusal comes before a sequence is made rather
    // than being undone afterwards.
    EXPECT_EQ(applied.context.Find(test::NumberedProductId(1)), nullptr);
  }
}

TEST(EventTargetEditTest, CreateCueReusesOrMakesTheCueOfTheSequence) {
  Applied applied;
  ShowProject& project = applied.project;
  ModelMutationContext& context = applied.context;
  // Cue 5 already exists, so "create-cue" binds c5 and the sequence keeps its three cues.
  const EventTargetEditResult reused =
      ApplyEventTargetRibbonEdit(project, context, "trk", "implied", true, "create-cue", "5");
  EXPECT_TRUE(reused.changed);
  EXPECT_EQ(FindEvent(project, "implied")->cueId, "c5");
  EXPECT_EQ(project.sequences[0].cues.size(), 3u);

  const EventTargetEditResult created =
      ApplyEventTargetRibbonEdit(project, context, "trk", "own", true, "create-cue", " 7 ");
  EXPECT_TRUE(created.changed);
  EXPECT_TRUE(created.targetReplaced);  // c2 was the event's own cue, made by hand: it stays
  // 7 is above the highest cue 5, so the new cue sits at the end of the number order.
  const Cue& seven = project.sequences[0].cues.back();
  EXPECT_DOUBLE_EQ(seven.number, 7.0);
  EXPECT_EQ(seven.madeForEventId, "own");
  EXPECT_EQ(FindEvent(project, "own")->cueId, seven.id);
  EXPECT_NE(FindCue(project, "c2"), nullptr);
  EXPECT_TRUE(test::CheckModelInvariants(project));
}

TEST(EventTargetEditTest, ReplacingTheOwnTargetRetiresTheCueMadeForTheEvent) {
  Applied applied;
  ShowProject& project = applied.project;
  ModelMutationContext& context = applied.context;
  ASSERT_TRUE(
      ApplyEventTargetRibbonEdit(project, context, "trk", "implied", true, "create-cue", "7")
          .changed);
  // Copied out, because the next edit overwrites the event's cueId and the old id is needed to
  // look for the retired cue.
  const std::string madeFor = FindEvent(project, "implied")->cueId;
  ASSERT_FALSE(madeFor.empty());

  const EventTargetEditResult replaced =
      ApplyEventTargetRibbonEdit(project, context, "trk", "implied", true, "c5", "5");
  EXPECT_TRUE(replaced.changed);
  EXPECT_TRUE(replaced.targetReplaced);
  EXPECT_EQ(FindEvent(project, "implied")->cueId, "c5");
  EXPECT_EQ(FindCue(project, madeFor), nullptr);
  // The cue is gone from the project, but its record stays in the context, marked as no longer
  // live.
  EXPECT_FALSE(context.Find(madeFor)->live);
  EXPECT_TRUE(test::CheckModelInvariants(project));

  // A target that follows from time order: clearing replaces nothing and retires nothing.
  Applied fresh;
  // "implied" stores no cue id, so an empty key has nothing to clear. A fresh project is needed
  // because the steps above gave the event c5.
  const EventTargetEditResult cleared =
      ApplyEventTargetRibbonEdit(fresh.project, fresh.context, "trk", "implied", true, "", "");
  EXPECT_FALSE(cleared.changed);
  EXPECT_FALSE(cleared.targetReplaced);
  EXPECT_FALSE(cleared.refused);
  EXPECT_EQ(fresh.project.sequences[0].cues.size(), 3u);
}

TEST(EventTargetEditTest, KeepRenumberAndRefusals) {
  Applied applied;
  ShowProject& project = applied.project;
  ModelMutationContext& context = applied.context;
  const EventTargetEditResult kept =
      ApplyEventTargetRibbonEdit(project, context, "trk", "implied", true, "rename-cue", "1");
  EXPECT_FALSE(kept.changed);
  EXPECT_FALSE(kept.refused);
  // Keeping the current cue does not write it into the event: the id stays empty, and the target
  // goes on following time order.
  EXPECT_EQ(FindEvent(project, "implied")->cueId, "");
  EXPECT_FALSE(
      ApplyEventTargetRibbonEdit(project, context, "trk", "own", false, "ignored", "").changed);

  // The cue changes its number in place and keeps the id c2, so "own" still targets it. 3 is free
  // and lies between 1 and 5, so the order holds.
  const EventTargetEditResult renumbered =
      ApplyEventTargetRibbonEdit(project, context, "trk", "own", true, "renumber-cue", "3");
  EXPECT_TRUE(renumbered.changed);
  EXPECT_DOUBLE_EQ(FindCue(project, "c2")->number, 3.0);
  EXPECT_TRUE(test::CheckModelInvariants(project));

  struct Case {
    const char* trackId;
    const char* eventId;
    bool applyActionKey;
    const char* key;
    const char* typed;
    const char* message;
  };
  // These run on the project as left above, with cues 1, 3 and 5. "implied" exists but not on
  // "bare", which counts as no longer existing. Renumbering c2 to 5 collides with c5, and an empty
  // number gets the same message as having no current cue.
  const std::vector<Case> cases = {
      {"bare", "implied", true, "", "", "Selected event no longer exists"},
      {"trk", "gone", true, "", "", "Selected event no longer exists"},
      {"trk", "flash", true, "", "", "Event token cannot target cues"},
      {"trk", "implied", true, "create-cue", "abc",
       "Enter a cue number between 0.001 and 9999.999"},
      {"trk", "implied", true, "create-cue", "0", "Enter a cue number between 0.001 and 9999.999"},
      {"trk", "implied", true, "nope", "", "Selected cue no longer exists"},
      {"bare", "solo", true, "renumber-cue", "4", "No current cue to renumber"},
      {"trk", "own", true, "renumber-cue", "", "No current cue to renumber"},
      {"trk", "own", true, "renumber-cue", "5", "Cue number already exists in this sequence"},
      {"bare", "solo", false, "", "4", "Use Add cue to create a cue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.eventId) + " " + c.key + " '" + c.typed + "'");
    const EventTargetEditResult result = ApplyEventTargetRibbonEdit(
        project, context, c.trackId, c.eventId, c.applyActionKey, c.key, c.typed);
    EXPECT_TRUE(result.refused);
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(result.message, c.message);
  }
  // The cases on "bare" are the ones that could have made a sequence; a refusal must not leave one
  // behind.
  EXPECT_EQ(project.sequences.size(), 1u);
}

}  // namespace
}  // namespace vlt3
