// The assign-cues popover's Apply rule and the mode and number its Apply sets, as cases.
#include "main_window/assign_cues_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vlt3 {
namespace {

// Checks two pure functions that read a popover state together with the track's present mode and
// its captured static text: one decides whether Apply is disabled, the other which mode and number
// Apply would set. No window or model is involved. This helper builds the state of a user who
// chose the static option and typed the given text, and the tests change or omit parts of it to
// reach the other branches.
PopoverPrimitiveState StaticWith(const std::string& text) {
  PopoverPrimitiveState state;
  state.selectedOptions[kAssignCuesModeGroup] = kAssignCuesStaticOption;
  state.textValues[kAssignCuesStaticField] = text;
  return state;
}

TEST(AssignCuesRulesTest, ApplyIsDisabledOnlyForAStaticTextThatIsNoCueNumber) {
  struct Case {
    const char* text;
    bool disabled;
    std::optional<double> number;
  };
  // Blanks around a number are ignored, and 12.3456 is rounded to three decimals, 12.346. An empty
  // text and a lone "-" give no number yet leave Apply enabled, unlike "7a", "0" or "nan", so a
  // missing number alone does not mean that Apply is disabled.
  const std::vector<Case> cases = {
      {" 7 ", false, 7.0},         {"7a", true, std::nullopt}, {"inf", true, std::nullopt},
      {"nan", true, std::nullopt}, {"0", true, std::nullopt},  {"9999.9994", true, std::nullopt},
      {"12.3456", false, 12.346},  {"", false, std::nullopt},  {"-", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const PopoverPrimitiveState state = StaticWith(c.text);
    // The track's own mode and text are passed as kInsert and "1"; the option and the text in the
    // state must win over both.
    EXPECT_EQ(TrackNewCueNumberApplyDisabled(state, TrackCueAssignmentMode::kInsert, "1"),
              c.disabled);
    const TrackCueAssignmentChoice choice =
        ResolveTrackCueAssignmentChoice(state, TrackCueAssignmentMode::kInsert, "1");
    EXPECT_EQ(choice.mode, TrackCueAssignmentMode::kStaticNumber);
    // Has to hold before the number is read, since reading an empty optional is undefined.
    ASSERT_EQ(choice.staticCueNumber.has_value(), c.number.has_value());
    if (c.number) {
      EXPECT_NEAR(*choice.staticCueNumber, *c.number, 1e-12);
    }
  }
  // Another option never disables Apply, whatever the static field holds.
  PopoverPrimitiveState none = StaticWith("7a");
  none.selectedOptions[kAssignCuesModeGroup] = kAssignCuesNoneOption;
  EXPECT_FALSE(TrackNewCueNumberApplyDisabled(none, TrackCueAssignmentMode::kStaticNumber, "1"));
  // Nothing chosen on a static track: the captured text decides.
  EXPECT_TRUE(TrackNewCueNumberApplyDisabled({}, TrackCueAssignmentMode::kStaticNumber, "oops"));
}

TEST(AssignCuesRulesTest, ModeFollowsTheOptionTheChipAndTheTracksOwnMode) {
  struct Case {
    const char* name;
    TrackCueAssignmentMode before;
    const char* option;  // empty: none chosen
    const char* chip;    // empty: none chosen
    TrackCueAssignmentMode after;
  };
  using M = TrackCueAssignmentMode;
  // Auto without a chip keeps a mode that is already automatic, such as +0.01, and turns none or
  // static into kInsert. A known chip sets its own mode, and an unknown one changes nothing.
  const std::vector<Case> cases = {
      {"auto keeps +0.01", M::kPlusHundredth, kAssignCuesAutoOption, "", M::kPlusHundredth},
      {"auto turns none into auto", M::kNone, kAssignCuesAutoOption, "", M::kInsert},
      {"auto turns static into auto", M::kStaticNumber, kAssignCuesAutoOption, "", M::kInsert},
      {"the next-in-seq chip", M::kNone, kAssignCuesAutoOption,
       "track-new-cue-number.auto.preset.next-in-seq", M::kNextInSequence},
      {"an unknown chip leaves the mode", M::kRepeat, kAssignCuesAutoOption,
       "track-new-cue-number.auto.preset.odd", M::kRepeat},
      {"none", M::kRepeat, kAssignCuesNoneOption, "", M::kNone},
      {"nothing chosen on a static track stays static", M::kStaticNumber, "", "", M::kStaticNumber},
      {"nothing chosen on a none track stays none", M::kNone, "", "", M::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PopoverPrimitiveState state;
    // An empty string leaves the key out of the map, which is how a state looks when the user has
    // chosen nothing.
    if (*c.option != '\0') state.selectedOptions[kAssignCuesModeGroup] = c.option;
    if (*c.chip != '\0') state.selectedChoices[kAssignCuesAutoValue] = c.chip;
    EXPECT_EQ(ResolveTrackCueAssignmentChoice(state, c.before, "3").mode, c.after);
  }
  // With nothing chosen, the number comes from the captured text.
  EXPECT_EQ(ResolveTrackCueAssignmentChoice({}, TrackCueAssignmentMode::kStaticNumber, "12.5")
                .staticCueNumber,
            12.5);
}

}  // namespace
}  // namespace vlt3
