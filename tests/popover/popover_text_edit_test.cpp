/*
 * Checks the text side of popover fields: cleaning up typed counts, storing typed text, and
 * finding which hit part may open an editor. The tests call free functions directly on hand-made
 * state, items and hit results, with no window involved. The last two tests reuse one state or
 * descriptor across their steps, so the order of the steps matters there.
 */
#include "popover/popover_text_edit.h"

#include <gtest/gtest.h>

#include <string>

namespace vlt3 {
namespace {

TEST(PopoverCountTextTest, NormalizesSaturating) {
  struct Case {
    const char* text;
    int bound;
    const char* expected;
  };
  // Numbers are clamped to 1 through the bound: "0" gives "1" and "250" with bound 99 gives "99".
  // Leading blanks, a plus sign and trailing letters are tolerated, while text without a number
  // gives an empty string. The very long inputs must saturate instead of overflowing, and leading
  // zeros must not count as size.
  const Case cases[] = {
      {"0", 100, "1"},
      {"-3", 100, "1"},
      {"250", 100, "100"},
      {"250", 99, "99"},
      {" \t7", 100, "7"},
      {"12abc", 100, "12"},
      {"a", 100, ""},
      {"", 100, ""},
      {"-", 100, ""},
      {"+5", 100, "5"},
      {"99999999999999999999", 100, "100"},
      {"-99999999999", 99, "1"},
      {"000000000000000000042", 100, "42"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizePopoverCountText(c.text, c.bound), c.expected) << c.text;
  }
  // The bound depends on the field id, and a field that is not a count has none.
  EXPECT_EQ(PopoverCountFieldBound("add-events.multi.count.field"), 100);
  EXPECT_EQ(PopoverCountFieldBound("add-cues.multi.count.field"), 99);
  EXPECT_FALSE(PopoverCountFieldBound("add-cues.multi.step.field").has_value());
}

TEST(PopoverTextStoreTest, TypingIntoAGroupFieldDeselectsItsChips) {
  PopoverPrimitiveState state;
  // Both preset keys of group "g" must go when "g.field" is typed into; the choice of the group
  // "other" is the one that stays.
  state.selectedChoices = {
      {"g.presets", "g.preset.1"}, {"g.secondary-presets", "g.preset.2"}, {"other.presets", "x"}};
  EXPECT_TRUE(SetPopoverPrimitiveText(state, "g.field", "5"));
  EXPECT_EQ(state.selectedChoices.size(), 1u);
  // The result reports a change, so storing the same text again returns false, as does an empty
  // key.
  EXPECT_FALSE(SetPopoverPrimitiveText(state, "g.field", "5"));
  EXPECT_FALSE(SetPopoverPrimitiveText(state, "", "5"));
  // The key ".field" has an empty group name. Its text is stored, but no chips are deselected for
  // it.
  state.selectedChoices[".presets"] = "kept";
  EXPECT_TRUE(SetPopoverPrimitiveText(state, ".field", "1"));
  EXPECT_EQ(state.selectedChoices.count(".presets"), 1u);
}

TEST(PopoverEditDescriptorTest, ResolvesEditablePartsOnly) {
  std::vector<PopoverPrimitive> items = {
      PopoverPrimitive{PopoverFieldRow{
          .id = "row", .cells = {{.id = "row.a"}, {.id = "row.b", .disabled = true}}}},
      PopoverPrimitive{PopoverInsetList{.id = "list", .filterText = "ab"}},
      PopoverPrimitive{PopoverNotesTextArea{.id = "notes", .readOnly = true}},
  };
  PopoverPrimitiveState state;
  PopoverPrimitiveEditDescriptor d;
  PopoverPrimitiveHitResult hit{.hit = true,
                                .kind = PopoverPrimitiveKind::kFieldRow,
                                .part = PopoverPrimitivePart::kField,
                                .primitiveId = "row",
                                .partId = "row.a",
                                .partRect = {10, 10, 90, 34}};
  ASSERT_TRUE(ResolvePopoverPrimitiveEditDescriptor(items, state, hit, 96, d));
  EXPECT_EQ(d.valueKey, "row.a");
  EXPECT_EQ(d.kind, kPopoverTextEditSingleLine);
  // Only the part id changes, so the refusal comes from the disabled flag of row.b. The descriptor
  // still holds the earlier success and must be marked invalid again.
  hit.partId = "row.b";
  EXPECT_FALSE(ResolvePopoverPrimitiveEditDescriptor(items, state, hit, 96, d));
  EXPECT_FALSE(d.valid);
  // A non-empty filter leaves room for the clear button.
  hit.primitiveId = "list";
  hit.part = PopoverPrimitivePart::kFilterField;
  // With the filter text "ab" the right edge moves in by 24, from 200 to 176.
  hit.partRect = {0, 0, 200, 24};
  ASSERT_TRUE(ResolvePopoverPrimitiveEditDescriptor(items, state, hit, 96, d));
  EXPECT_EQ(d.rect.right, 176);
  EXPECT_EQ(d.kind, kPopoverTextEditFilter);
  // The notes area exists and its body is hit, but it is read-only, so it gets no editor.
  hit.primitiveId = "notes";
  hit.part = PopoverPrimitivePart::kBody;
  EXPECT_FALSE(ResolvePopoverPrimitiveEditDescriptor(items, state, hit, 96, d));
}

}  // namespace
}  // namespace vlt3
