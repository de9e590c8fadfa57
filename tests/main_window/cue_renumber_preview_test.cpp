// The cue renumber popover's preview, collision texts and default step as cases over one
// sequence, with the popover state a user's chips and typing leave.
#include "main_window/cue_renumber_preview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/default_names.h"

namespace vlt3 {
namespace {

const char kArrow[] = " \xE2\x86\x92 ";
const char kDot[] = " \xC2\xB7 ";
// Previews are compared as whole strings, so this must match the range message letter for letter.
const char kRange[] = "Cue number must be between 0.001 and 9999.999";

// Builds a show with one sequence, "seq", whose cues keep the order given. Each id is "c" plus the
// formatted number, so 5 becomes "c5" and a case can name a cue by its number. Equal numbers would
// produce equal ids.
ShowProject SequenceOf(const std::vector<double>& numbers) {
  ShowProject show;
  Sequence sequence;
  sequence.id = "seq";
  for (double number : numbers) {
    Cue cue;
    cue.id = "c" + FormatCueNumber(number);
    cue.number = number;
    sequence.cues.push_back(cue);
  }
  show.sequences.push_back(sequence);
  return show;
}

// Makes the setup that a freshly opened popover would hold: the start text as prefilled and the
// step as a chip spec. Whatever the user typed or chose goes into the popover state and not in
// here.
CueRenumberSetup RenumberSetup(const std::vector<std::string>& ordered, const std::string& start,
                               const std::string& stepSpec = "1") {
  CueRenumberSetup setup;
  setup.sequenceId = "seq";
  setup.ordered = ordered;
  // The same ids are held twice: "ordered" gives the sequence in which new numbers are handed out,
  // and the set answers whether a cue is being renumbered and so can't collide.
  setup.renumbered = SelectionIdSet(ordered.begin(), ordered.end());
  setup.startFieldText = start;
  setup.stepPresetSpec = stepSpec;
  // The field text is derived from the spec so that the two agree: "0-5" gives "0.5".
  setup.stepFieldText = CueRenumberStepFieldTextFromSpec(stepSpec);
  return setup;
}

// "texts" and "choices" are the entries put into the popover state, under the same keys the
// controls use; when they are empty the setup's own start and step apply. "preview" is either the
// list of numbers or the message shown in its place.
struct PreviewCase {
  const char* name;
  std::vector<double> sequence;
  std::vector<std::string> selected;
  std::string start;
  std::vector<std::pair<std::string, std::string>> texts;
  std::vector<std::pair<std::string, std::string>> choices;
  std::string preview;
  bool applyDisabled;
};

TEST(CueRenumberPreviewTest, PreviewsAndTheirApplyState) {
  // Five cues from 10 with step 1 want 10 to 14, and all five are taken: three are listed and the
  // other two become "+2".
  const std::string collisionsOfFive =
      "Cues 10, 11, 12 +2 exist: select them too or change start/step";
  // The two step rows start at 1.2 with 0.5. As a chip it snaps to multiples, 1.2, 1.5, 2; typed,
  // it is added, 1.2, 1.7, 2.2. In the range rows 9999.5 itself is valid, but the next number,
  // 10000, is past the limit. The emptied start uses its chip: c5 is being renumbered, so the next
  // number after 1 and 2 is 3.
  const std::vector<PreviewCase> cases = {
      {"one cue at its own number",
       {5, 7},
       {"c5"},
       "5",
       {},
       {},
       std::string("5") + kArrow + "5",
       false},
      {"one cue onto another's number",
       {5, 7},
       {"c5"},
       "5",
       {{"cue-renumber.start.field", "7"}},
       {},
       "Cue 7 exists: choose another number",
       true},
      {"three cues onto two unselected ones",
       {1, 2, 3, 10, 11},
       {"c1", "c2", "c3"},
       "10",
       {},
       {},
       "Cues 10, 11 exist: select them too or change start/step",
       true},
      {"three cues onto one unselected cue",
       {1, 2, 3, 11},
       {"c1", "c2", "c3"},
       "10",
       {},
       {},
       "Cue 11 exists: select it too or change start/step",
       true},
      {"five collisions list three and the rest as a count",
       {1, 2, 3, 4, 5, 10, 11, 12, 13, 14},
       {"c1", "c2", "c3", "c4", "c5"},
       "10",
       {},
       {},
       collisionsOfFive,
       true},
      {"a chip step snaps each number to the step",
       {1, 2, 3},
       {"c1", "c2", "c3"},
       "1.2",
       {},
       {{"cue-renumber.step.presets", "cue-renumber.step.preset.0-5"}},
       std::string("1") + kDot + "2" + kDot + "3" + kArrow + "1.2" + kDot + "1.5" + kDot + "2",
       false},
      {"a typed step adds itself",
       {1, 2, 3},
       {"c1", "c2", "c3"},
       "1.2",
       {{"cue-renumber.step.field", "0.5"}},
       {},
       std::string("1") + kDot + "2" + kDot + "3" + kArrow + "1.2" + kDot + "1.7" + kDot + "2.2",
       false},
      {"an emptied start falls back to the start chip",
       {1, 2, 5},
       {"c5"},
       "5",
       {{"cue-renumber.start.field", ""}},
       {{"cue-renumber.start.presets", "cue-renumber.start.preset.next-num"}},
       std::string("5") + kArrow + "3",
       false},
      {"a start that is no number",
       {1, 2},
       {"c1", "c2"},
       "1",
       {{"cue-renumber.start.field", "abc"}},
       {},
       "Enter start cue number",
       true},
      {"a step that is no number",
       {1, 2},
       {"c1", "c2"},
       "1",
       {{"cue-renumber.step.field", "x"}},
       {},
       "Enter step",
       true},
      {"past the last cue number with the chip step",
       {1, 2, 3},
       {"c1", "c2", "c3"},
       "9999.5",
       {},
       {},
       kRange,
       true},
      {"past the last cue number with a typed step",
       {1, 2, 3},
       {"c1", "c2", "c3"},
       "9999.5",
       {{"cue-renumber.step.field", "1"}},
       {},
       kRange,
       true},
      {"a vanished cue among several",
       {1, 2},
       {"c1", "gone"},
       "1",
       {},
       {},
       "A selected Cue no longer exists; reopen Renumber",
       true},
      {"a single vanished cue shows nothing", {1}, {"gone"}, "4", {}, {}, "", false},
  };
  for (const PreviewCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ShowProject show = SequenceOf(c.sequence);
    PopoverPrimitiveState state;
    for (const auto& [key, value] : c.texts) state.textValues[key] = value;
    for (const auto& [key, value] : c.choices) state.selectedChoices[key] = value;
    const std::string preview =
        CueRenumberPreviewText(show, RenumberSetup(c.selected, c.start), state);
    EXPECT_EQ(preview, c.preview);
    // The Apply state is worked out from the preview text alone. A new or reworded message must
    // therefore also be recognised by CueRenumberApplyDisabled, or the button would stay enabled
    // beside it.
    EXPECT_EQ(CueRenumberApplyDisabled(preview), c.applyDisabled);
  }
}

TEST(CueRenumberPreviewTest, DefaultStepIsTheCoarsestThatMeetsNoOtherCue) {
  struct Case {
    std::vector<double> sequence;
    std::vector<std::string> selected;
    const char* spec;
  };
  // Two cues starting at 1 need 1 and 1 plus the step. With 2 unselected, step 1 collides and 0.1
  // gives a free 1.1. With 2 and 1.1 taken, 0.01 gives 1.01. In the third row 2, 1.1, 1.01 and
  // 1.001 are all taken, so no step fits and the result falls back to "1".
  const std::vector<Case> cases = {
      {{1, 2}, {"c1", "c2"}, "1"},
      {{1, 2, 3}, {"c1", "c3"}, "0-1"},
      {{1, 1.1, 1.01, 1.001, 2, 3}, {"c1", "c3"}, "1"},
      {{1, 2, 1.1, 3}, {"c1", "c3"}, "0-01"},
  };
  for (const Case& c : cases) {
    const ShowProject show = SequenceOf(c.sequence);
    const SelectionIdSet selected(c.selected.begin(), c.selected.end());
    EXPECT_EQ(ChooseDefaultCueRenumberStepSpec(show, "seq", selected, 1.0, c.selected.size()),
              c.spec)
        << c.selected.back() << " of " << c.sequence.size();
  }
}

TEST(CueRenumberPreviewTest, ChipSpecsMapToFieldTextsStartPresetsAndKinds) {
  EXPECT_EQ(CueRenumberStepFieldTextFromSpec("0-5"), "0.5");
  EXPECT_EQ(CueRenumberStepFieldTextFromSpec("0-001"), "0.001");
  // An unknown spec falls back to a tenth, here as text and below as the preset kind. The two
  // fallbacks have to agree, or the field and the highlighted chip would show different steps.
  EXPECT_EQ(CueRenumberStepFieldTextFromSpec("odd"), "0.1");
  EXPECT_EQ(CueRenumberStepPresetKindFromSpec("10"), CuePresetKind::kStepTen);
  EXPECT_EQ(CueRenumberStepPresetKindFromSpec("odd"), CuePresetKind::kStepTenth);
  EXPECT_EQ(CueRenumberStartPresetFromSpec("plus-0-01"), CueRenumberStartPreset::kNextHundredth);
  // An unknown start spec counts as a custom start and not as one of the chips.
  EXPECT_EQ(CueRenumberStartPresetFromSpec("odd"), CueRenumberStartPreset::kCustom);
  // Empty parts are left out together with their separator, so no double dot appears.
  EXPECT_EQ(JoinCueNumberSequence({"1", "", "2"}), std::string("1") + kDot + "2");
}

}  // namespace
}  // namespace vlt3
