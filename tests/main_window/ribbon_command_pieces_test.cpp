// The pure pieces of the ribbon commands: the add popovers' field readers and preset specs, the
// series plans, and which runtime flag enables which ribbon action, checked against the ribbon
// presentation itself.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "main_window/add_popover_fields.h"
#include "main_window/ribbon_action_enablement.h"
#include "model/cue_preset_kind.h"
#include "ribbon_model/popover_field_parsers.h"
#include "ribbon_model/ribbon_presentation.h"
#include "support/comma_locale.h"
#include "ui/theme_palette.h"

namespace vlt3 {
namespace {

using Num = std::optional<double>;

// One reader applied to one text, and what it must give.
struct ParseCase {
  const char* reader;
  std::string text;
  Num expected;
};

// Lets the table name a reader by text. A misspelt name fails the test outright, because returning
// nothing alone would look like a correct refusal.
Num RunReader(const std::string& reader, const std::string& text) {
  if (reader == "cue") return ParseCueNumberFieldText(text);
  if (reader == "interval") return ParseIntervalSecondsStrict(text);
  if (reader == "loose") return ParseDeltaLoose(text);
  ADD_FAILURE() << reader;
  return std::nullopt;
}

// Shared by the plain test and the comma-locale test, so both hold the readers to the same
// answers. The list is static, which keeps the returned reference valid.
const std::vector<ParseCase>& FieldCases() {
  // The cue reader takes the whole text as a decimal number, tests its range and then rounds to
  // three places: 1.0004 gives 1.0, but 0.0005 is refused although it would round up to 0.001. The
  // interval reader wants a number with an optional lower-case ms, s, m or h, so "1.5 m" is 90
  // seconds and a bare 90 is seconds too; zero and negative values pass. The loose reader takes
  // the number at the start and ignores what follows, but refuses one too large for a double.
  static const std::vector<ParseCase> cases = {
      {"cue", " 12.5 ", 12.5},
      {"cue", "1.0004", 1.0},
      {"cue", "0.0014", 0.001},
      {"cue", "0.0005", std::nullopt},
      {"cue", "0", std::nullopt},
      {"cue", "-3", std::nullopt},
      {"cue", "10000", std::nullopt},
      {"cue", "9999.9994", std::nullopt},  // the range test comes before rounding
      {"cue", "1e2", 100.0},
      {"cue", "12,5", std::nullopt},
      {"cue", "12a", std::nullopt},
      {"cue", "1 2", std::nullopt},
      {"cue", "0x10", std::nullopt},
      {"cue", "inf", std::nullopt},
      {"cue", "nan", std::nullopt},
      {"cue", "", std::nullopt},
      {"cue", " \t", std::nullopt},
      {"cue", "-", std::nullopt},
      {"interval", "1.5 m", 90.0},
      {"interval", "250ms", 0.25},
      {"interval", "2h", 7200.0},
      {"interval", "90", 90.0},
      {"interval", "90s", 90.0},
      {"interval", "-2s", -2.0},
      {"interval", "0", 0.0},
      {"interval", "1M", std::nullopt},
      {"interval", "1 sec", std::nullopt},
      {"interval", "s", std::nullopt},
      {"interval", "1min", std::nullopt},
      {"interval", "2S", std::nullopt},
      {"interval", "1 s x", std::nullopt},
      {"interval", "0x1s", std::nullopt},
      {"interval", "1,5s", std::nullopt},
      {"loose", "0.5abc", 0.5},
      {"loose", "0.5 cues", 0.5},
      {"loose", "  -2", -2.0},
      {"loose", "abc", std::nullopt},
      {"loose", "1e999", std::nullopt},
      {"loose", "", std::nullopt},
      {"loose", "0x1A", 0.0},  // decimal only: the "0" before the "x"
  };
  return cases;
}

void ExpectFieldCases() {
  for (const ParseCase& c : FieldCases()) {
    const Num got = RunReader(c.reader, c.text);
    // Whether there is a value is settled first, so the comparison below never reads an empty
    // optional.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.reader << " '" << c.text << "'";
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.expected) << c.reader << " '" << c.text << "'";
    }
  }
}

TEST(AddPopoverFieldsTest, FieldTextsReadAsTheTableSays) { ExpectFieldCases(); }

// Where the comma is the decimal sign, locale-bound number functions would stop at the point in
// "12.5" and accept "12,5". The readers must do neither.
TEST(AddPopoverFieldsTest, FieldTextsReadAlikeUnderACommaLocale) {
  test::ScopedCommaLocale comma;
  // The locale must be installed on the machine, so its absence skips the test instead of failing
  // it.
  if (!comma.IsActive()) GTEST_SKIP() << "no comma locale on this machine";
  ExpectFieldCases();
}

// Blank text and a lone "-" give no number either, as the table above shows, but they are what a
// user has halfway through typing and aren't marked as wrong. "0" and "12,5" are complete texts
// that can't be used, so they are.
TEST(AddPopoverFieldsTest, CueFieldTextIsInvalidOnlyWhenItGivesNoNumber) {
  for (const char* text : {"", "   ", "-", " - ", "12.5"}) {
    EXPECT_FALSE(CueNumberFieldTextIsInvalid(text)) << "'" << text << "'";
  }
  for (const char* text : {"abc", "0", "--", "12,5"}) {
    EXPECT_TRUE(CueNumberFieldTextIsInvalid(text)) << "'" << text << "'";
  }
}

TEST(AddPopoverFieldsTest, ChipSpecsAndAssignmentSpecs) {
  // A chip id is the group's id, then ".preset.", then the spec. Another group, nothing after the
  // prefix or an empty id all give an empty spec.
  EXPECT_EQ(PresetSpecFromChipId("add-events.multi.count.preset.10", "add-events.multi.count"),
            "10");
  EXPECT_EQ(PresetSpecFromChipId("add-events.multi.count.preset.10", "add-events.multi.start"), "");
  EXPECT_EQ(PresetSpecFromChipId("add-events.multi.count.preset.", "add-events.multi.count"), "");
  EXPECT_EQ(PresetSpecFromChipId("", "add-events.multi.count"), "");
  // A secondary chip has "secondary-preset" where the prefix wants "preset", so it gives no spec.
  EXPECT_EQ(PresetSpecFromChipId("add-events.multi.interval.secondary-preset.prev-cur",
                                 "add-events.multi.interval"),
            "");

  // The order must follow the values of TrackCueAssignmentMode, because the loop uses the mode's
  // number as the index.
  const char* specs[] = {"none",    "auto",     "repeat",    "next-in-seq", "next-num",
                         "inc-0-1", "inc-0-01", "inc-0-001", "static"};
  for (int mode = 0; mode <= 8; ++mode) {
    const auto m = static_cast<TrackCueAssignmentMode>(mode);
    EXPECT_EQ(AddPresetSpecFromTrackCueAssignmentMode(m), specs[mode]);
    // Going from mode to spec and back must end at the same mode, or a popover would reopen with
    // another choice than the stored one.
    EXPECT_EQ(TrackCueAssignmentModeFromPresetSpec(specs[mode], TrackCueAssignmentMode::kNone), m);
  }
  // The value after the last known mode falls back to "auto" instead of indexing past the names.
  EXPECT_EQ(AddPresetSpecFromTrackCueAssignmentMode(static_cast<TrackCueAssignmentMode>(9)),
            "auto");
  // Specs are matched with their case, so "Auto" is unknown. An unknown or empty spec returns the
  // caller's fallback, which differs between these two checks to show that it is really passed
  // through.
  EXPECT_EQ(TrackCueAssignmentModeFromPresetSpec("Auto", TrackCueAssignmentMode::kNextNumber),
            TrackCueAssignmentMode::kNextNumber);
  EXPECT_EQ(TrackCueAssignmentModeFromPresetSpec("", TrackCueAssignmentMode::kRepeat),
            TrackCueAssignmentMode::kRepeat);

  ShowProject empty;
  // A static number of 0 is lifted to 0.001, the smallest cue number the field reader accepts. The
  // show is empty, so the answer can't come from an existing cue.
  EXPECT_EQ(
      ResolveCueForAssignmentMode(empty, "t", 0.0, TrackCueAssignmentMode::kStaticNumber, 0.0),
      Num(0.001));
  // The number handed in is ignored when the mode assigns no cue.
  EXPECT_EQ(ResolveCueForAssignmentMode(empty, "t", 0.0, TrackCueAssignmentMode::kNone, 5.0),
            std::nullopt);

  EXPECT_EQ(CueStepSpecFromPresetKind(CuePresetKind::kNone), "none");
  // Step specs write a dash for the decimal point: "0-01" is a hundredth and "0-5" a half.
  EXPECT_EQ(CueStepSpecFromPresetKind(CuePresetKind::kStepHundredth), "0-01");
  EXPECT_EQ(CueStepSpecFromPresetKind(CuePresetKind::kNextNumber), "1");
  EXPECT_EQ(StepPresetKind("0-5"), CuePresetKind::kStepHalf);
  EXPECT_EQ(StepPresetKind(""), CuePresetKind::kStepOne);
  // "none" means no step at all, while an unknown spec falls back to a step of 1, as the empty one
  // does for the kind.
  EXPECT_EQ(StepPresetText("none").step, std::nullopt);
  EXPECT_EQ(StepPresetText("bogus").step, Num(1.0));
}

TEST(AddPopoverFieldsTest, StateLookupsTellAbsentFromEmpty) {
  PopoverPrimitiveState state;
  // An entry holding an empty text is a field the user has cleared; a missing entry is a field
  // never filled. Callers need the two apart, so the reader returns an empty string for one and
  // nullopt for the other.
  state.textValues["g.field"] = "";
  state.selectedChoices["g.presets"] = "";
  state.selectedChoices["g.secondary-presets"] = "g.preset.auto";
  EXPECT_EQ(ReadPopoverFieldText(state, "g.field"), std::optional<std::string>(""));
  EXPECT_EQ(ReadPopoverFieldText(state, "h.field"), std::nullopt);
  // The first group holds no choice, so the chip of the second group counts. Once the first has
  // one, as set below, it wins over the second.
  EXPECT_EQ(ReadSelectedPresetChip(state, "g.presets", "g.secondary-presets"), "g.preset.auto");
  EXPECT_EQ(ReadSelectedPresetChip(state, "g.presets", ""), "");
  state.selectedChoices["g.presets"] = "g.preset.none";
  EXPECT_EQ(ReadSelectedPresetChip(state, "g.presets", "g.secondary-presets"), "g.preset.none");
}

TEST(AddPopoverFieldsTest, SeriesStatusTextsAndTheirCut) {
  EXPECT_EQ(AddedEventsMultiStatus("Lead", 3, 0), "Added 3 event(s) to 'Lead'");
  EXPECT_EQ(AddedEventsMultiStatus("Lead", 2, 1),
            "Added 2 event(s) to 'Lead'; skipped 1 already holding an event");
  // When nothing was added the message says why, instead of reporting 0 added and 5 skipped.
  EXPECT_EQ(AddedEventsMultiStatus("Lead", 0, 5),
            "No events added - 'Lead' already has an event at every planned position");
  // A name of two-byte characters whose cut at 255 bytes would fall inside one.
  std::string name = "a";
  // The name comes to 401 bytes, well past the limit, and each added character takes two bytes.
  for (int i = 0; i < 200; ++i) name += "\xC3\xA9";
  const std::string cut = AddedEventsMultiStatus(name, 1, 0);
  EXPECT_LE(cut.size(), 255u);
  // After those 22 bytes, 116 whole characters reach 254. The next one would end at 256, so it is
  // dropped whole and the text stays one byte under the limit.
  EXPECT_EQ(cut.size(), 254u);  // 22 bytes before the first two-byte character
  // Ending on the second byte of the pair shows that no character was split.
  EXPECT_EQ(static_cast<unsigned char>(cut.back()), 0xA9);
}

TEST(AddPopoverFieldsTest, CueSeriesStepsByTheChipOrPlainlyByATypedStep) {
  struct Case {
    double start;
    int count;
    const char* chip;
    // Without a value the chip decides the step. A typed text takes over from the chip, even when
    // it turns out to be unusable.
    std::optional<std::string> typed;
    std::vector<double> numbers;
    // Empty when the plan succeeds; a refused plan gives no numbers at all.
    const char* refusal;
  };
  // A chip moves to the next multiple of its step, so 1.2 with "1" gives 2, 3, 4, while a typed
  // step is simply added: 1.2 with 0.5 gives 1.7, 2.2. The chip "none" still steps by 1. From 9998
  // five whole steps would pass the highest cue number, and the whole series is refused instead of
  // being cut short. A typed step must be a plain number above zero, so "0.5 cues" is refused here
  // although the loose reader takes it.
  const Case cases[] = {
      {1.0, 4, "0-5", std::nullopt, {1, 1.5, 2, 2.5}, ""},
      {1.2, 4, "1", std::nullopt, {1.2, 2, 3, 4}, ""},
      {1.2, 3, "0-5", std::string("0.5"), {1.2, 1.7, 2.2}, ""},
      {2.5, 3, "", std::string("1"), {2.5, 3.5, 4.5}, ""},
      {1.0, 2, "none", std::nullopt, {1, 2}, ""},
      {9998.0, 5, "1", std::nullopt, {}, "No available cue number"},
      {1.0, 2, "1", std::string("abc"), {}, "Enter a valid cue step"},
      {1.0, 2, "1", std::string("0"), {}, "Enter a valid cue step"},
      {1.0, 2, "1", std::string("0.5 cues"), {}, "Enter a valid cue step"},
  };
  for (const Case& c : cases) {
    const CueSeriesNumbers got = PlanCueSeriesNumbers(c.start, c.count, c.chip, c.typed);
    EXPECT_EQ(got.refusal, c.refusal) << c.start << " " << c.chip;
    // The sizes must match before the loop indexes both lists.
    ASSERT_EQ(got.numbers.size(), c.numbers.size()) << c.start << " " << c.chip;
    for (std::size_t i = 0; i < c.numbers.size(); ++i) {
      // Repeated adding of steps such as 0.5 to 1.2 isn't exact in binary, hence the small
      // tolerance.
      EXPECT_NEAR(got.numbers[i], c.numbers[i], 1e-9) << c.start << " " << c.chip << " " << i;
    }
  }
}

// Every runtime flag of the record, for flipping one at a time.
using Flag = bool RibbonRuntimeState::*;
// Pairs each flag with its name, so a table can refer to it by text and a failure can print it. A
// flag added to RibbonRuntimeState must be listed here too, or the tests below never turn it off.
const std::vector<std::pair<const char*, Flag>>& AllFlags() {
  using S = RibbonRuntimeState;
  static const std::vector<std::pair<const char*, Flag>> flags = {
      {"hasEventClipboard", &S::hasEventClipboard},
      {"canCopyEvents", &S::canCopyEvents},
      {"canPasteEvents", &S::canPasteEvents},
      {"canCopyRegions", &S::canCopyRegions},
      {"canPasteRegions", &S::canPasteRegions},
      {"canDeleteRegions", &S::canDeleteRegions},
      {"canLockMarkerRegions", &S::canLockMarkerRegions},
      {"canDisableMarkerRegions", &S::canDisableMarkerRegions},
      {"canSelectEventsInRegions", &S::canSelectEventsInRegions},
      {"canAddEventsAtMarkers", &S::canAddEventsAtMarkers},
      {"allEventsLocked", &S::allEventsLocked},
      {"allEventsDisabled", &S::allEventsDisabled},
      {"allTracksLocked", &S::allTracksLocked},
      {"allTracksDisabled", &S::allTracksDisabled},
      {"allTimecodesLocked", &S::allTimecodesLocked},
      {"allTimecodesDisabled", &S::allTimecodesDisabled},
      {"allMarkerRegionsLocked", &S::allMarkerRegionsLocked},
      {"allMarkerRegionsHidden", &S::allMarkerRegionsHidden},
      {"markersShown", &S::markersShown},
      {"regionsShown", &S::regionsShown},
      {"hasNudgeStep", &S::hasNudgeStep},
      {"canNudgeEvents", &S::canNudgeEvents},
      {"canMoveEventsToCursor", &S::canMoveEventsToCursor},
      {"canDeleteEvents", &S::canDeleteEvents},
      {"canMoveTracksUp", &S::canMoveTracksUp},
      {"canMoveTracksDown", &S::canMoveTracksDown},
      {"canDuplicateTracks", &S::canDuplicateTracks},
      {"canDeleteTracks", &S::canDeleteTracks},
      {"canAddTimecode", &S::canAddTimecode},
      {"canDuplicateTimecodes", &S::canDuplicateTimecodes},
      {"canDeleteTimecodes", &S::canDeleteTimecodes},
      {"canLockTimecodes", &S::canLockTimecodes},
      {"canDisableTimecodes", &S::canDisableTimecodes},
      {"canAddSequence", &S::canAddSequence},
      {"canDuplicateSequences", &S::canDuplicateSequences},
      {"canDeleteSequences", &S::canDeleteSequences},
      {"hasCueClipboard", &S::hasCueClipboard},
      {"canAddCue", &S::canAddCue},
      {"canCopyCues", &S::canCopyCues},
      {"canRenumberCues", &S::canRenumberCues},
      {"canPasteCues", &S::canPasteCues},
      {"canDeleteCues", &S::canDeleteCues},
  };
  return flags;
}

// Starts from everything on, so that turning one flag off is the single difference a test sees.
// Flags that aren't listed keep their default.
RibbonRuntimeState AllTrue() {
  RibbonRuntimeState state;
  for (const auto& [name, flag] : AllFlags()) state.*flag = true;
  return state;
}

TEST(RibbonActionEnablementTest, EachActionHasTheFlagOfItsRow) {
  using V = ui::TableView;
  struct Row {
    V view;
    const char* name;
    const char* flag;  // empty: the view has no such action
  };
  // Thirty actions have a flag, and the same number is expected at the end of the last test. The
  // rows without one show that names are matched with their case, that "copy" in an unknown view
  // is refused, and that some actions, such as adding a track, depend on no runtime flag.
  const Row rows[] = {
      {V::kEvents, "nudgeleft", "canNudgeEvents"},
      {V::kEvents, "nudgeright", "canNudgeEvents"},
      {V::kEvents, "cursor", "canMoveEventsToCursor"},
      {V::kEvents, "copy", "canCopyEvents"},
      {V::kEvents, "paste", "canPasteEvents"},
      {V::kEvents, "delete", "canDeleteEvents"},
      {V::kTracks, "moveup", "canMoveTracksUp"},
      {V::kTracks, "movedown", "canMoveTracksDown"},
      {V::kTracks, "duplicate", "canDuplicateTracks"},
      {V::kTracks, "delete", "canDeleteTracks"},
      {V::kMarkersRegions, "copy", "canCopyRegions"},
      {V::kMarkersRegions, "selectevents", "canSelectEventsInRegions"},
      {V::kMarkersRegions, "eventsatmarkers", "canAddEventsAtMarkers"},
      {V::kMarkersRegions, "paste", "canPasteRegions"},
      {V::kMarkersRegions, "lock", "canLockMarkerRegions"},
      {V::kMarkersRegions, "disable", "canDisableMarkerRegions"},
      {V::kMarkersRegions, "delete", "canDeleteRegions"},
      {V::kTimecodes, "add", "canAddTimecode"},
      {V::kTimecodes, "duplicate", "canDuplicateTimecodes"},
      {V::kTimecodes, "lock", "canLockTimecodes"},
      {V::kTimecodes, "disable", "canDisableTimecodes"},
      {V::kTimecodes, "delete", "canDeleteTimecodes"},
      {V::kSequences, "add", "canAddSequence"},
      {V::kSequences, "duplicate", "canDuplicateSequences"},
      {V::kSequences, "delete", "canDeleteSequences"},
      {V::kCues, "add", "canAddCue"},
      {V::kCues, "copy", "canCopyCues"},
      {V::kCues, "renumber", "canRenumberCues"},
      {V::kCues, "paste", "canPasteCues"},
      {V::kCues, "delete", "canDeleteCues"},
      {V::kTracks, "add", ""},
      {V::kEvents, "Copy", ""},
      {V::kEvents, "lock", ""},
      {V::kSequences, "lock", ""},
      {static_cast<V>(9), "copy", ""},
  };
  for (const Row& row : rows) {
    const std::string flag = row.flag;
    // The answer follows exactly one flag: the row's.
    for (const auto& [name, member] : AllFlags()) {
      RibbonRuntimeState state = AllTrue();
      state.*member = false;
      const std::optional<bool> got = RibbonActionRuntimeEnabled(row.view, row.name, state);
      // An action without a flag gives no answer whatever the state, so one round is enough.
      if (flag.empty()) {
        EXPECT_EQ(got, std::nullopt) << row.name;
        break;
      }
      ASSERT_TRUE(got.has_value()) << row.name;
      // With one flag off, the answer is false when that flag is the row's own and true for the
      // others. An action tied to a second flag would fail here too.
      EXPECT_EQ(*got, flag != name) << row.name << " with " << name << " off";
    }
  }
}

// For every action both ribbons show, turning one runtime flag off disables it exactly when that
// flag is the action's own.
TEST(RibbonActionEnablementTest, EveryFlagDisablesExactlyTheActionsItGoverns) {
  ShowProject project;
  const ui::ThemeColors colors{};
  // Collects the actions that some flag was seen to switch, so the test can tell at the end that
  // none was missed.
  std::set<std::string> governed;
  // The main ribbon stands for the first container's views, the side ribbon for the second's.
  for (int v = 0; v <= 5; ++v) {
    const auto view = static_cast<ui::TableView>(v);
    for (RibbonHost host : {v <= 3 ? RibbonHost::kMain : RibbonHost::kSide}) {
      // Builds the ribbon for one runtime state and joins its three lists of actions, since a
      // governed action may stand in a trailing group as well as in the main row.
      const auto actionsOf = [&](const RibbonRuntimeState& runtime) {
        RibbonPresentation presentation =
            BuildRibbonPresentation(project, {}, runtime, view, host, colors, "", {});
        std::vector<RibbonAction> all = presentation.actions;
        all.insert(all.end(), presentation.rowTrailingActions.begin(),
                   presentation.rowTrailingActions.end());
        all.insert(all.end(), presentation.actionTrailingActions.begin(),
                   presentation.actionTrailingActions.end());
        return all;
      };
      const std::vector<RibbonAction> base = actionsOf(AllTrue());
      for (const auto& [flagName, member] : AllFlags()) {
        RibbonRuntimeState off = AllTrue();
        off.*member = false;
        const std::vector<RibbonAction> flipped = actionsOf(off);
        // The two lists are compared by position, which holds only if a flag greys out an action
        // and never adds or removes one.
        ASSERT_EQ(flipped.size(), base.size());
        for (std::size_t i = 0; i < base.size(); ++i) {
          // Entries without an id have no name to look up.
          if (base[i].id.empty()) continue;
          // The name is what follows the last dot, so "ribbon.side.cues.renumber" gives
          // "renumber".
          const std::string name = base[i].id.substr(base[i].id.rfind('.') + 1);
          const std::optional<bool> allTrue = RibbonActionRuntimeEnabled(view, name, AllTrue());
          const std::optional<bool> withOff = RibbonActionRuntimeEnabled(view, name, off);
          // For an action outside the table both lookups give nullopt and compare equal, so it
          // counts as not governed and must look the same in both lists.
          const bool governedHere = allTrue != withOff;
          // The view is part of the key, because names such as "copy" and "delete" occur in
          // several views and would otherwise count once.
          if (governedHere) governed.insert(std::to_string(v) + "." + name);
          // The check works both ways: the ribbon must grey out an action when its own flag goes
          // off, and must leave it alone when another one does.
          EXPECT_EQ(flipped[i].disabled != base[i].disabled, governedHere)
              << base[i].id << " with " << flagName << " off";
          // A governed action must be enabled while all flags are on. If something else had
          // already disabled it, turning its flag off would change nothing.
          EXPECT_FALSE(base[i].disabled && allTrue.has_value()) << base[i].id;
        }
      }
    }
  }
  // Every row of the table is an action some ribbon shows.
  EXPECT_EQ(governed.size(), 30u);
}

}  // namespace
}  // namespace vlt3
