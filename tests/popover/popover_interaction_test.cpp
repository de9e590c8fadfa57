/*
 * Drives popover items with pointer, wheel and key input, using fixed font metrics so that
 * expected pixels can be written as plain numbers. For the pointer, items and state give a layout,
 * a point on it gives a hit result, and activating the hit changes the state and calls the item's
 * callback. A layout is a snapshot, so it must be rebuilt once a change has moved things. Arrow
 * keys need no layout. From activation, wheel and keys, true means the input was consumed, even if
 * nothing changed; from hover, focus and scroll fraction it means a change.
 */
#include "popover/popover_interaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "popover/popover_controls.h"
#include "popover/popover_list_builder.h"
#include "popover_test_lists.h"
#include "support/fixed_metrics_backend.h"

namespace vlt3 {
namespace {

using testing::FixedMetricsDrawingBackend;
using testing::MakeMixedTestList;
using testing::MakeTestInsetList;

// At 96 dpi the scaling used further down leaves sizes as they are: (28 * 96 + 48) / 96 is 28 in
// integer arithmetic.
constexpr int kDpi = 96;

PopoverPrimitiveHitResult HitAt(const PopoverPrimitiveLayout& layout, int x, int y) {
  return HitTestPopoverPrimitives(layout, POINT{x, y});
}

// The mixed list laid out at (10, 20), 400 px wide, at 96 dpi.
class MixedInteractionTest : public ::testing::Test {
 protected:
  // Rebuilds the snapshot that hit tests read. The layout has to come first, because the scroll
  // ranges are worked out from it and written back into state_.
  void Relayout() {
    layout_ = LayoutPopoverPrimitives(backend_, items_, RECT{10, 20, 410, 2000}, state_, kDpi);
    UpdatePopoverPrimitiveScrollRanges(backend_, items_, layout_, state_, kDpi);
  }
  // Lays out again before the hit test, so a press lands on what the current items and state show.
  // References into layout_ taken before a Click must not be used after it, since layout_ is
  // assigned anew.
  bool Click(int x, int y) {
    Relayout();
    return ActivatePopoverPrimitive(items_, state_, HitAt(layout_, x, y));
  }

  // The test framework builds a new fixture for each test, so items and state start fresh there,
  // while within one test state_ carries over from click to click.
  FixedMetricsDrawingBackend backend_;
  std::vector<PopoverPrimitive> items_ = MakeMixedTestList();
  PopoverPrimitiveState state_;
  PopoverPrimitiveLayout layout_;
};

// Checks both sides of part borders: in the header, x = 29 is still the disclosure and x = 30 is
// already the body. Points in an item's padding, such as (15, 150) in the fields, hit the item as
// body without naming a part.
TEST_F(MixedInteractionTest, PointsMapToItemsAndParts) {
  Relayout();
  struct Case {
    int x, y;
    bool hit;
    std::string item;
    PopoverPrimitivePart part;
    std::string partId;
    // Position among the item's parts, -1 when the hit names none. The filter field of a list
    // counts as part 0, so its first row has index 1.
    int index;
  };
  // Items from y = 20: header 20, fields 132, group 168, list 243, notes 435, footer 639.
  const std::vector<Case> cases = {
      {12, 30, true, "mix.head", PopoverPrimitivePart::kDisclosure, "", -1},
      {29, 39, true, "mix.head", PopoverPrimitivePart::kDisclosure, "", -1},
      {30, 30, true, "mix.head", PopoverPrimitivePart::kBody, "", -1},
      {116, 150, true, "mix.fields", PopoverPrimitivePart::kField, "mix.fields.b", 1},
      {16, 138, true, "mix.fields", PopoverPrimitivePart::kField, "mix.fields.a", 0},
      {15, 150, true, "mix.fields", PopoverPrimitivePart::kBody, "", -1},
      {150, 190, true, "mix.group", PopoverPrimitivePart::kChip, "mix.group.preset.auto", 2},
      {20, 220, true, "mix.group", PopoverPrimitivePart::kChip, "mix.group.preset.next-num", 5},
      {50, 190, true, "mix.group", PopoverPrimitivePart::kField, "mix.group.field", 0},
      {50, 255, true, "mix.list", PopoverPrimitivePart::kFilterField, "mix.list", 0},
      {50, 280, true, "mix.list", PopoverPrimitivePart::kListRow, "mix.list.row0", 1},
      {50, 480, true, "mix.notes", PopoverPrimitivePart::kBody, "", -1},
      {18, 650, true, "mix.footer", PopoverPrimitivePart::kButton, "cancel", 0},
      {9, 30, false, "", PopoverPrimitivePart::kNone, "", -1},
      {50, 677, false, "", PopoverPrimitivePart::kNone, "", -1},
  };
  for (const Case& c : cases) {
    const PopoverPrimitiveHitResult hit = HitAt(layout_, c.x, c.y);
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(hit.hit, c.hit);
    EXPECT_EQ(hit.primitiveId, c.item);
    EXPECT_EQ(hit.part, c.part);
    EXPECT_EQ(hit.partId, c.partId);
    EXPECT_EQ(hit.partIndex, c.index);
    // A miss still carries a kind, here kPreviewLine, so callers have to test the hit flag before
    // they look at the kind. Activating a miss reports that nothing was consumed.
    if (!c.hit) {
      EXPECT_EQ(hit.kind, PopoverPrimitiveKind::kPreviewLine);
      EXPECT_FALSE(ActivatePopoverPrimitive(items_, state_, hit));
    }
  }
  // A clip narrowed to the visible part limits the hit.
  layout_.items[0].clipRect.bottom = layout_.items[0].rect.top + 5;
  // The header starts at y = 20, so the clip now ends at 25. The point (30, 30) hit the header's
  // body in the table above and still lies in its rect, but outside the clip.
  EXPECT_FALSE(HitAt(layout_, 30, 30).hit);
}

// A change is judged by the part under the pointer, not by the pixel: (116, 150) and (117, 151)
// are both field b, so the second call reports false and a caller can skip redrawing.
TEST_F(MixedInteractionTest, HoverAndFocusRecordsReportChanges) {
  Relayout();
  EXPECT_TRUE(UpdatePopoverPrimitiveHover(layout_, POINT{116, 150}, state_));
  EXPECT_FALSE(UpdatePopoverPrimitiveHover(layout_, POINT{117, 151}, state_));
  EXPECT_EQ(state_.hoverPartId, "mix.fields.b");
  EXPECT_EQ(state_.hoverPart, static_cast<int>(PopoverPrimitivePart::kField));
  EXPECT_TRUE(ClearPopoverPrimitiveHover(state_));
  EXPECT_FALSE(ClearPopoverPrimitiveHover(state_));
  EXPECT_EQ(state_.hoverPartIndex, -1);
  // Focus follows the same rule as hover: a second point on the same row is no change.
  EXPECT_TRUE(FocusPopoverPrimitive(HitAt(layout_, 50, 280), state_));
  EXPECT_FALSE(FocusPopoverPrimitive(HitAt(layout_, 51, 281), state_));
  EXPECT_EQ(state_.focusPartId, "mix.list.row0");
}

TEST_F(MixedInteractionTest, DisclosureAndBodyBothToggleTheHeader) {
  int calls = 0;
  // Starts as true so that the false expected after the first click can only come from the
  // callback, which is given the new value and not the old one.
  bool last = true;
  std::get<PopoverSectionHeader>(items_[0].value).onToggled = [&](const std::string& id,
                                                                  bool value) {
    EXPECT_EQ(id, "mix.head");
    ++calls;
    last = value;
  };
  EXPECT_TRUE(Click(12, 30));
  EXPECT_FALSE(state_.sectionExpanded.at("mix.head"));
  EXPECT_FALSE(last);
  EXPECT_TRUE(Click(200, 30));
  EXPECT_TRUE(state_.sectionExpanded.at("mix.head"));
  EXPECT_EQ(calls, 2);
}

// Opening a header closes the others of its accordion group and leaves other groups alone. Here a
// and b share a group, c has its own, and b alone starts collapsed.
TEST(PopoverActivationTest, AccordionHeaderCollapsesItsSiblings) {
  FixedMetricsDrawingBackend backend;
  PopoverPrimitiveListBuilder builder;
  for (const char* id : {"a", "b", "c"}) {
    builder.Add(PopoverSectionHeader{.id = id,
                                     .accordionGroup = std::string(id) == "c" ? "other" : "acc",
                                     .collapsible = true,
                                     .expandedByDefault = std::string(id) != "b"});
  }
  PopoverPrimitiveState state;
  const PopoverPrimitiveLayout layout =
      LayoutPopoverPrimitives(backend, builder.primitives, RECT{0, 0, 200, 200}, state, kDpi);
  // The hit on b is reused for the second press, which works because it names the item by id and
  // does not hold its expanded state.
  const PopoverPrimitiveHitResult b = HitAt(layout, 100, 25);
  ASSERT_EQ(b.primitiveId, "b");
  EXPECT_TRUE(ActivatePopoverPrimitive(builder.primitives, state, b));
  // Comparing the whole map also proves that c got no entry: a press writes the header itself and
  // the siblings it closes, nothing else.
  EXPECT_EQ(state.sectionExpanded,
            (std::unordered_map<std::string, bool>{{"a", false}, {"b", true}}));
  // Collapsing leaves the others alone.
  state.sectionExpanded["a"] = true;
  EXPECT_TRUE(ActivatePopoverPrimitive(builder.primitives, state, b));
  EXPECT_EQ(state.sectionExpanded,
            (std::unordered_map<std::string, bool>{{"a", true}, {"b", false}}));
}

// A press on a primary chip erases the typed text and stores the choice under the primary key. The
// static chip belongs to the secondary presets, keeps the text and stores its choice under the
// secondary key, removing the primary one, so the two sets exclude each other.
TEST_F(MixedInteractionTest, ControlGroupChipClearsTypedTextUnlessTheChipKeepsIt) {
  std::vector<std::string> picked;
  auto& group = std::get<PopoverControlGroup>(items_[5].value);
  // The prefix records which of the two callbacks ran, since the ids alone would not show a chip
  // reported through the wrong one.
  group.onPresetSelected = [&](const std::string& id) { picked.push_back("primary " + id); };
  group.onSecondaryPresetSelected = [&](const std::string& id) {
    picked.push_back("secondary " + id);
  };
  state_.textValues["mix.group.field"] = "12";
  EXPECT_TRUE(Click(150, 190));  // "Insert"
  EXPECT_FALSE(state_.textValues.contains("mix.group.field"));
  EXPECT_EQ(state_.selectedChoices.at("mix.group.presets"), "mix.group.preset.auto");

  Relayout();
  const PopoverPrimitiveLayoutItem& laid = layout_.items[5];
  ASSERT_EQ(laid.partIds.back(), "mix.group.preset.static");
  // Copied, not referenced: the next Click replaces layout_, and the rect is needed again for the
  // second press further down.
  const RECT staticChip = laid.partRects.back();
  state_.textValues["mix.group.field"] = "12";
  EXPECT_TRUE(Click(staticChip.left + 2, staticChip.top + 2));
  EXPECT_EQ(state_.textValues.at("mix.group.field"), "12");
  EXPECT_EQ(state_.selectedChoices.at("mix.group.secondary-presets"), "mix.group.preset.static");
  EXPECT_FALSE(state_.selectedChoices.contains("mix.group.presets"));

  // Without a typed text the chip stores the group's own text.
  state_.textValues.erase("mix.group.field");
  EXPECT_TRUE(Click(staticChip.left + 2, staticChip.top + 2));
  // at() throws for a missing key, so this also checks that the entry exists again after the erase
  // above.
  EXPECT_EQ(state_.textValues.at("mix.group.field"), "");
  EXPECT_EQ(picked, (std::vector<std::string>{"primary mix.group.preset.auto",
                                              "secondary mix.group.preset.static",
                                              "secondary mix.group.preset.static"}));
}

// A press on a disabled chip is consumed, so it does not fall through to something else, yet
// selection, text and focus stay as they were.
TEST(PopoverActivationTest, DisabledChipChangesNothingAndKeepsTheFocus) {
  FixedMetricsDrawingBackend backend;
  PopoverPrimitiveListBuilder builder;
  builder.Add(popover_internal::CueStepControl("step", "0.5", "1", true));
  PopoverPrimitiveState state;
  // Focus and text are set to values that the press would overwrite if it were carried out, so an
  // unwanted write cannot go unnoticed.
  state.focusPrimitiveId = "elsewhere";
  state.focusPart = 3;
  state.textValues["step.field"] = "typed";
  const PopoverPrimitiveState before = state;
  const PopoverPrimitiveLayout layout =
      LayoutPopoverPrimitives(backend, builder.primitives, RECT{0, 0, 400, 200}, state, kDpi);
  // Part 0 is not a chip to press here; the assertion on the hit confirms that part 1 is one
  // before the rest relies on it.
  const RECT chip = layout.items[0].partRects[1];
  const PopoverPrimitiveHitResult hit = HitAt(layout, chip.left + 1, chip.top + 1);
  ASSERT_EQ(hit.part, PopoverPrimitivePart::kChip);
  EXPECT_TRUE(PopoverHitTargetsDisabledControl(builder.primitives[0], hit));
  EXPECT_TRUE(ActivatePopoverPrimitive(builder.primitives, state, hit));
  EXPECT_EQ(state.selectedChoices, before.selectedChoices);
  EXPECT_EQ(state.textValues, before.textValues);
  EXPECT_EQ(state.focusPrimitiveId, "elsewhere");
  EXPECT_EQ(state.focusPart, 3);
  // A chip id that names no chip counts as disabled too.
  PopoverPrimitiveHitResult unknown = hit;
  unknown.partId = "step.preset.nothing";
  EXPECT_TRUE(PopoverHitTargetsDisabledControl(builder.primitives[0], unknown));
}

// A footer button whose predicate says disabled is drawn disabled, so a press on it must not
// reach the footer's own callback or move the focus, as for the disabled flag.
TEST(PopoverActivationTest, FooterButtonRuledDisabledDoesNothing) {
  FixedMetricsDrawingBackend backend;
  PopoverActionFooter footer{.id = "foot"};
  // One predicate rules its button disabled whatever the state is and the other never does, so the
  // four buttons cover no rule, the flag, a rule that holds and a rule that does not.
  const PopoverStatePredicate always = [](const PopoverPrimitiveState&) { return true; };
  const PopoverStatePredicate never = [](const PopoverPrimitiveState&) { return false; };
  footer.buttons = {{.id = "plain", .label = "Plain"},
                    {.id = "flagged", .label = "Flagged", .disabled = true},
                    {.id = "ruled", .label = "Ruled", .disabledWhen = always},
                    {.id = "open", .label = "Open", .disabledWhen = never}};
  std::vector<std::string> pressed;
  footer.onButton = [&pressed](const std::string& id) { pressed.push_back(id); };
  std::vector<PopoverPrimitive> items = {MakePopoverPrimitive(footer)};
  const struct {
    std::string button;
    bool reaches;
  } cases[] = {{"plain", true}, {"flagged", false}, {"ruled", false}, {"open", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // A fresh state for each button keeps the focus moved by an enabled one from leaking into the
    // next case.
    PopoverPrimitiveState state;
    state.focusPrimitiveId = "elsewhere";
    pressed.clear();
    const PopoverPrimitiveLayout layout =
        LayoutPopoverPrimitives(backend, items, RECT{0, 0, 600, 60}, state, kDpi);
    PopoverPrimitiveHitResult hit;
    const auto& parts = layout.items[0];
    // Finds the button by its id instead of a fixed pixel, so the test does not depend on how the
    // footer arranges its buttons. If the id is not laid out, hit stays a miss and the assertion
    // below stops the test.
    for (std::size_t i = 0; i < parts.partIds.size(); ++i) {
      if (parts.partIds[i] == c.button) {
        hit = HitAt(layout, parts.partRects[i].left + 1, parts.partRects[i].top + 1);
      }
    }
    ASSERT_EQ(hit.partId, c.button);
    // True for all four buttons: a disabled one consumes the press as well. What differs is
    // whether the callback runs and the focus moves.
    EXPECT_TRUE(ActivatePopoverPrimitive(items, state, hit));
    EXPECT_EQ(pressed, c.reaches ? std::vector<std::string>{c.button} : std::vector<std::string>{});
    EXPECT_EQ(state.focusPrimitiveId, c.reaches ? "foot" : "elsewhere");
  }
}

// Six rows of 28 px make 168 px of content in a 156 px viewport, which leaves a range of 12. Three
// rows make 84 px and fit, so that list has no range.
TEST(PopoverScrollTest, WheelFractionAndScrollbarOnASixRowList) {
  FixedMetricsDrawingBackend backend;
  std::vector<PopoverPrimitive> items = {
      MakePopoverPrimitive(MakeTestInsetList("six", 6, false)),
      MakePopoverPrimitive(MakeTestInsetList("three", 3, false))};
  PopoverPrimitiveState state;
  const PopoverPrimitiveLayout layout =
      LayoutPopoverPrimitives(backend, items, RECT{0, 0, 200, 1000}, state, kDpi);
  // This 12 is the frame, 6 px above and 6 px below the viewport, and not the scroll range, which
  // happens to be 12 too.
  EXPECT_EQ(layout.items[0].rect.bottom, 12 + 156);
  EXPECT_TRUE(
      ScrollPopoverPrimitiveContentAtPoint(items, layout, state, POINT{50, 50}, -120, kDpi));
  // One notch asks for more than the range holds, so the offset stops at 12, although 12 is no
  // multiple of the 28 px step.
  EXPECT_EQ(state.scrollOffsets.at("six"), 12);
  EXPECT_TRUE(ScrollPopoverPrimitiveContentAtPoint(items, layout, state, POINT{50, 50}, -1, kDpi));
  EXPECT_EQ(state.scrollOffsets.at("six"), 12);  // consumed at the end too
  EXPECT_TRUE(ScrollPopoverPrimitiveContentAtPoint(items, layout, state, POINT{50, 50}, 120, kDpi));
  EXPECT_EQ(state.scrollOffsets.at("six"), 0);
  // Three rows do not scroll: the wheel goes to the panel.
  EXPECT_FALSE(
      ScrollPopoverPrimitiveContentAtPoint(items, layout, state, POINT{50, 200}, -120, kDpi));

  PopoverPrimitiveScrollbarDescriptor bar;
  // The point is over the rows and not over the track, so no scrollbar is resolved, and the
  // descriptor's step is then 1, not 0.
  EXPECT_FALSE(
      ResolvePopoverPrimitiveScrollbarDescriptor(items, layout, state, POINT{50, 50}, kDpi, bar));
  EXPECT_EQ(bar.step, 1);
  // Track: right edge of the inner box, 8 px wide, 1 px in.
  ASSERT_TRUE(
      ResolvePopoverPrimitiveScrollbarDescriptor(items, layout, state, POINT{190, 50}, kDpi, bar));
  EXPECT_EQ(bar.primitiveId, "six");
  EXPECT_EQ(bar.trackRect.left, 194 - 1 - 8);
  EXPECT_EQ(bar.trackRect.top, 7);
  EXPECT_EQ(bar.maxOffset, 12);
  EXPECT_EQ(bar.step, 28);
  EXPECT_EQ(bar.thumbRect.top, 7);
  // The thumb takes the visible share of the track: 154 * 156 / 168 = 143 px, with 0.5 added to
  // round to the nearest pixel.
  EXPECT_EQ(bar.thumbRect.bottom - bar.thumbRect.top,
            static_cast<int>((156 - 2) * (156.0 / 168.0) + 0.5));

  // Half of the range is 6, which is nearer to 0 than to 28. The offset already was 0, so no
  // change is reported. The full fraction below reaches 12, because the end of the range is not
  // snapped away.
  EXPECT_FALSE(SetPopoverPrimitiveScrollFraction(state, bar, 0.5));  // 6 snaps to 0
  EXPECT_EQ(state.scrollOffsets.at("six"), 0);
  EXPECT_TRUE(SetPopoverPrimitiveScrollFraction(state, bar, 1.0));
  EXPECT_EQ(state.scrollOffsets.at("six"), 12);
  // A descriptor that was never resolved names no list to scroll, so it is refused.
  EXPECT_FALSE(SetPopoverPrimitiveScrollFraction(state, PopoverPrimitiveScrollbarDescriptor{}, 1));
}

// The 20 px of overflow are rounded up to whole lines, giving a range of 32. With a range of 20
// the view could not both start on a line and show the last one in full.
TEST(PopoverScrollTest, NotesOverflowingByTwentyPixelsGetTwoLinesOfRange) {
  FixedMetricsDrawingBackend backend({5, 7, 8, 7}, 16);
  // 116 px box: 108 px of visible text against eight 16 px lines (128 px).
  std::vector<PopoverPrimitive> items = {MakePopoverPrimitive(
      PopoverNotesTextArea{.id = "notes", .text = "1\n2\n3\n4\n5\n6\n7\n8", .heightHint = 116})};
  PopoverPrimitiveState state;
  state.scrollOffsets["notes"] = 20;
  const PopoverPrimitiveLayout layout =
      LayoutPopoverPrimitives(backend, items, RECT{0, 0, 300, 1000}, state, kDpi);
  UpdatePopoverPrimitiveScrollRanges(backend, items, layout, state, kDpi);
  EXPECT_EQ(state.scrollMaxOffsets.at("notes"), 32);
  EXPECT_EQ(state.scrollSteps.at("notes"), 16);
  EXPECT_EQ(state.scrollOffsets.at("notes"), 16);
  EXPECT_TRUE(
      ScrollPopoverPrimitiveContentAtPoint(items, layout, state, POINT{50, 50}, -120, kDpi));
  EXPECT_EQ(state.scrollOffsets.at("notes"), 32);

  // Text that fits has no range.
  state.textValues["notes"] = "short";
  // The offset left at 32 has to be pulled back when the text shrinks, or the view would stay
  // scrolled past the end of the short text.
  UpdatePopoverPrimitiveScrollRanges(backend, items, layout, state, kDpi);
  EXPECT_EQ(state.scrollMaxOffsets.at("notes"), 0);
  EXPECT_EQ(state.scrollOffsets.at("notes"), 0);
  EXPECT_FALSE(
      ScrollPopoverPrimitiveContentAtPoint(items, layout, state, POINT{50, 50}, -120, kDpi));
}

// Feeds arrow keys to a filterable list whose rows are alternately enabled and disabled, with the
// focus on the filter field, from where keys also move the selection. There is no layout member,
// because moving by key needs the items, the state and the dpi alone.
class KeyboardSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PopoverInsetList list{.id = "list", .hasFilter = true};
    list.rows = {{.id = "r0", .label = "zero"},
                 {.id = "r1", .label = "one", .disabled = true},
                 {.id = "r2", .label = "two"},
                 {.id = "r3", .label = "three", .disabled = true}};
    list.onRowSelected = [this](const std::string& id) { selected_.push_back(id); };
    items_ = {MakePopoverPrimitive(list)};
    state_.focusPrimitiveId = "list";
    state_.focusPart = static_cast<int>(PopoverPrimitivePart::kFilterField);
  }
  // Uses find, so that reading a list without a stored choice neither throws nor adds an entry to
  // the map.
  std::string Selection() const {
    const auto found = state_.selectedChoices.find("list");
    return found == state_.selectedChoices.end() ? "" : found->second;
  }
  // True means the list consumed the key, which includes keys that change nothing; false leaves
  // the key to others.
  bool Key(int delta) { return MoveFocusedPopoverInsetListSelection(items_, state_, delta, kDpi); }

  std::vector<PopoverPrimitive> items_;
  PopoverPrimitiveState state_;
  std::vector<std::string> selected_;
};

TEST_F(KeyboardSelectionTest, UpAndDownSkipDisabledRows) {
  struct Step {
    int delta;
    std::string selection;
    // Position of the focused row among the list's rows, counted from 0 without the filter field.
    int focusIndex;
  };
  const std::vector<Step> steps = {
      {+1, "r0", 0},                 // from no position: the first enabled row
      {+1, "r2", 2},                 // past the disabled r1
      {+1, "r2", 2},                 // only a disabled row below: nothing changes, still consumed
      {-1, "r0", 0}, {-1, "r0", 0},  // top edge: stays
  };
  // The steps build on each other: state_ is not reset, so each key starts from the row the
  // previous one reached.
  for (const Step& step : steps) {
    EXPECT_TRUE(Key(step.delta));
    EXPECT_EQ(Selection(), step.selection);
    EXPECT_EQ(state_.focusPartId, step.selection);
    EXPECT_EQ(state_.focusPartIndex, step.focusIndex);
    EXPECT_EQ(state_.focusPart, static_cast<int>(PopoverPrimitivePart::kListRow));
  }
  // Called once per real change.
  EXPECT_EQ(selected_, (std::vector<std::string>{"r0", "r2", "r0"}));
  // Four rows need 112 px and the viewport may take 156, so there is no range. The key writes the
  // range and the step itself, without a layout pass.
  EXPECT_EQ(state_.scrollMaxOffsets.at("list"), 0);
  EXPECT_EQ(state_.scrollSteps.at("list"), 28);
}

TEST_F(KeyboardSelectionTest, UpFromNoPositionTakesTheLastEnabledRow) {
  // The last row, r3, is disabled, so the search from the end goes on up to r2.
  EXPECT_TRUE(Key(-1));
  EXPECT_EQ(Selection(), "r2");
  EXPECT_EQ(selected_, std::vector<std::string>{"r2"});
}

// A list that opens on its current row (the cue now targeted) moves on from that row.
TEST_F(KeyboardSelectionTest, MovesOnFromTheRowSelectedByDefault) {
  // No choice is stored, so the position must come from the default row r2, and one step up passes
  // the disabled r1 to r0. If the default were ignored, the key would take the last enabled row,
  // r2, as in the test above.
  std::get<PopoverInsetList>(items_[0].value).rows[2].selectedByDefault = true;
  EXPECT_TRUE(Key(-1));
  EXPECT_EQ(Selection(), "r0");
}

// Goes through the filters in order on one shared state: one enabled match, a disabled match only,
// no match at all. Then come the cases in which the key is not consumed.
TEST_F(KeyboardSelectionTest, OnlyDisabledRowsOrNoRowsOrNoFocus) {
  state_.textValues["list"] = "t";  // "two" enabled, "three" disabled
  EXPECT_TRUE(Key(+1));
  EXPECT_EQ(Selection(), "r2");
  state_.textValues["list"] = "one";
  state_.selectedChoices.clear();
  // The one row left, r1, is disabled, so there is nothing to select, but the key is still
  // consumed.
  EXPECT_TRUE(Key(+1));
  EXPECT_EQ(Selection(), "");
  EXPECT_EQ(state_.focusPart, static_cast<int>(PopoverPrimitivePart::kListRow));  // unchanged
  state_.textValues["list"] = "nothing matches";
  state_.selectedChoices["list"] = "r0";
  state_.scrollOffsets["list"] = 40;
  EXPECT_TRUE(Key(+1));
  // With no rows left the old choice is dropped and the offset returns to 0. Dropping it does not
  // call onRowSelected, which is why selected_ still holds the single r2.
  EXPECT_FALSE(state_.selectedChoices.contains("list"));
  EXPECT_EQ(state_.scrollOffsets.at("list"), 0);
  EXPECT_EQ(selected_, std::vector<std::string>{"r2"});

  // The focus is still on the list here, so it is the zero delta alone that makes the key go
  // unused.
  EXPECT_FALSE(Key(0));
  state_.focusPart = static_cast<int>(PopoverPrimitivePart::kChip);
  EXPECT_FALSE(Key(+1));
  state_.focusPrimitiveId = "";
  EXPECT_FALSE(Key(+1));
  // A focus kept through a rebuild that dropped its item takes no key.
  state_.focusPart = static_cast<int>(PopoverPrimitivePart::kListRow);
  state_.focusPrimitiveId = "gone";
  EXPECT_FALSE(Key(+1));
}

TEST_F(KeyboardSelectionTest, KeepsTheSelectedRowInView) {
  PopoverInsetList list = MakeTestInsetList("long", 10, false);
  items_.push_back(MakePopoverPrimitive(list));
  // The list is found by its id, not its place, so the first list in items_ is left alone.
  state_.focusPrimitiveId = "long";
  state_.focusPart = static_cast<int>(PopoverPrimitivePart::kBody);
  state_.selectedChoices["long"] = "long.row5";
  EXPECT_TRUE(Key(+1));
  EXPECT_EQ(state_.selectedChoices.at("long"), "long.row6");
  // Row 6 ends at 196; the 156 px viewport must start at 40 or later, a whole row: 56.
  EXPECT_EQ(state_.scrollOffsets.at("long"), 56);
  // Row 9 is the last, so the key cannot move on, but it still scrolls the row into view: 10 * 28
  // - 156 = 124, the end of the range and no multiple of 28.
  state_.selectedChoices["long"] = "long.row9";
  state_.focusPart = static_cast<int>(PopoverPrimitivePart::kBody);
  EXPECT_TRUE(Key(+1));
  EXPECT_EQ(state_.scrollOffsets.at("long"), 124);
  // A delta may span several rows: nine up from row 9 is row 0, and the offset follows back to 0.
  EXPECT_TRUE(Key(-9));
  EXPECT_EQ(state_.selectedChoices.at("long"), "long.row0");
  EXPECT_EQ(state_.scrollOffsets.at("long"), 0);
}

// Walking a list by keys, every row the keys reach lies wholly inside the rows' viewport, at any
// list length and resolution, also when the viewport is not a whole number of rows.
TEST_F(KeyboardSelectionTest, EveryRowReachedByKeysIsWhollyInView) {
  for (const int dpi : {96, 144, 192}) {
    for (const int rows : {6, 7, 10, 31}) {
      SCOPED_TRACE(::testing::Message() << dpi << " dpi, " << rows << " rows");
      items_ = {MakePopoverPrimitive(MakeTestInsetList("long", rows, false))};
      state_ = PopoverPrimitiveState{};
      state_.focusPrimitiveId = "long";
      state_.focusPart = static_cast<int>(PopoverPrimitivePart::kBody);
      // Both sizes are scaled separately and rounded. At 144 dpi a row is 42 px and the viewport
      // 234 px, about 5.6 rows, so some row is cut off at an edge wherever the list stands.
      const int rowHeight = (28 * dpi + 48) / 96;
      const int viewport = std::min(rows * rowHeight, (156 * dpi + 48) / 96);
      // Down comes first: its first step enters at row 0, so as many steps as there are rows end
      // on the last one. The way up starts there and has one step to spare at the top, which is
      // consumed as well.
      for (const int delta : {+1, -1}) {
        for (int step = 0; step < rows; ++step) {
          ASSERT_TRUE(MoveFocusedPopoverInsetListSelection(items_, state_, delta, dpi));
          // Relies on focusPartIndex counting rows from 0; an index that counted other parts would
          // put the expected top one row off.
          const int top = state_.focusPartIndex * rowHeight;
          const int offset = state_.scrollOffsets.at("long");
          EXPECT_LE(offset, top) << state_.focusPartId;
          // With 7 rows at 96 dpi the last row ends at 196, and the largest offset, 40, plus 156
          // just reaches it.
          EXPECT_GE(offset + viewport, top + rowHeight) << state_.focusPartId;
        }
      }
    }
  }
}

// The callbacks below replace the item list first and only then read their own captures and
// arguments, so a callback or argument that lived in the replaced items shows as a use after free.
TEST_F(KeyboardSelectionTest, CallbackMayReplaceTheItemsItBelongsTo) {
  // The tag is a string owned by the closure, so it lives and dies with the callback, whereas
  // selected_ belongs to the fixture and outlives the items.
  std::get<PopoverInsetList>(items_[0].value).onRowSelected =
      [this, tag = std::string("row ")](const std::string& id) {
        items_ = {MakePopoverPrimitive(PopoverCheckbox{.id = "replaced"})};
        selected_.push_back(tag + id);
      };
  EXPECT_TRUE(Key(+1));
  EXPECT_EQ(selected_, std::vector<std::string>{"row r0"});
  // The choice is kept in the state, so it survives the loss of the list it was made in.
  EXPECT_EQ(Selection(), "r0");
  EXPECT_EQ(PopoverPrimitiveIdOf(items_[0]), "replaced");
}

// Repeats the check for a footer button, a control group chip and a checkbox, since each kind has
// its own callback.
TEST_F(MixedInteractionTest, ItemCallbacksMayReplaceTheItemsTheyBelongTo) {
  std::vector<std::string> calls;
  auto replaceItems = [this] {
    items_ = {MakePopoverPrimitive(PopoverCheckbox{.id = "replaced"})};
  };
  // This reference ends with the first replacement, so the later blocks build the list anew and
  // look up their item in it again.
  auto& footer = std::get<PopoverActionFooter>(items_.back().value);
  footer.onButton = [&, tag = std::string("button ")](const std::string& id) {
    replaceItems();
    calls.push_back(tag + id);
  };
  EXPECT_TRUE(Click(18, 650));
  EXPECT_EQ(PopoverPrimitiveIdOf(items_[0]), "replaced");

  items_ = MakeMixedTestList();
  std::get<PopoverControlGroup>(items_[5].value).onPresetSelected =
      [&, tag = std::string("chip ")](const std::string& id) {
        replaceItems();
        calls.push_back(tag + id);
      };
  EXPECT_TRUE(Click(150, 190));
  EXPECT_EQ(state_.selectedChoices.at("mix.group.presets"), "mix.group.preset.auto");

  items_ = MakeMixedTestList();
  std::get<PopoverCheckbox>(items_[1].value).onToggled = [&, tag = std::string(" toggled ")](
                                                             const std::string& id, bool on) {
    replaceItems();
    calls.push_back(id + tag + (on ? "on" : "off"));
  };
  // The point lies on the checkbox item at index 1. It starts unchecked, so the press reports on.
  EXPECT_TRUE(Click(200, 50));
  EXPECT_TRUE(state_.checkboxValues.at("mix.c1"));
  EXPECT_EQ(calls, (std::vector<std::string>{"button cancel", "chip mix.group.preset.auto",
                                             "mix.c1 toggled on"}));
}

TEST_F(MixedInteractionTest, OtherKindsApplyTheirEffects) {
  std::string swatch;
  std::get<PopoverSwatchGrid>(items_[8].value).onSwatchSelected = [&](const std::string& id,
                                                                      std::uint32_t color) {
    swatch = id + "=" + std::to_string(color);
  };
  Relayout();
  // Refers into layout_, which Click replaces. That works here because the coordinates are
  // computed as arguments, before Click runs.
  const auto& grid = layout_.items[8];
  EXPECT_TRUE(Click(grid.partRects[2].left + 1, grid.partRects[2].top + 1));
  EXPECT_EQ(state_.selectedChoices.at("mix.swatches"), "mix.swatch2");
  // The callback gets the color of the pressed swatch along with its id; part 2 is the third
  // swatch, with three times the base value.
  EXPECT_EQ(swatch, "mix.swatch2=" + std::to_string(0x102030u * 3));

  // Selecting a row by pointer moves the focus to it as well, so arrow keys can go on from there.
  EXPECT_TRUE(Click(50, 280));
  EXPECT_EQ(state_.selectedChoices.at("mix.list"), "mix.list.row0");
  EXPECT_EQ(state_.focusPartId, "mix.list.row0");

  // Needed before reading the field rects, because the clicks above replaced the layout.
  Relayout();
  const auto& fields = layout_.items[4];
  EXPECT_TRUE(Click(fields.partRects[4].left + 1, fields.partRects[4].top + 1));
  // Part 4 of the field row acts as a checkbox: its value is stored as a bool under the part's own
  // id and not the row's.
  EXPECT_TRUE(state_.checkboxValues.at("mix.fields.lock"));
  // A click on a notes area only moves the focus.
  EXPECT_TRUE(Click(50, 480));
  EXPECT_EQ(state_.focusPrimitiveId, "mix.notes");
}

}  // namespace
}  // namespace vlt3
