/*
 * Pins down the ids, flags and texts of ribbon actions, and the column number that a pill id maps
 * to in a given view. The id spelled from host, view and name ties the tests together: a maker
 * reports its button as pressed when the id of the open popover equals the id of the action being
 * made. The tests share no state, so they can run in any order.
 */
#include "ribbon_model/ribbon_actions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vlt3 {
namespace {

using ui::TableView;

// The casts let the tables hold plain ints, including numbers such as -1, 7 or 9 that check the
// fallbacks.
TableView View(int v) { return static_cast<TableView>(v); }
RibbonHost Host(int h) { return static_cast<RibbonHost>(h); }

TEST(RibbonActionIdTest, SpellsHostViewAndName) {
  struct Case {
    int host;
    int view;
    const char* name;
    const char* expected;
  };
  // Each part of the id falls back by itself: host 7 with view 1 still gives "tracks" under
  // "main", while -1, -1 and a null name give "main", "events" and "action" together.
  const Case cases[] = {
      {0, 0, "copy", "ribbon.main.events.copy"},
      {1, 5, "add", "ribbon.side.cues.add"},
      {7, 1, "lock", "ribbon.main.tracks.lock"},
      {1, 2, "paste", "ribbon.side.regions.paste"},
      {0, 3, "add", "ribbon.main.timecodes.add"},
      {0, 4, "delete", "ribbon.main.sequences.delete"},
      {0, 9, "copy", "ribbon.main.events.copy"},
      {-1, -1, nullptr, "ribbon.main.events.action"},
      {7, 9, nullptr, "ribbon.main.events.action"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeRibbonActionId(Host(c.host), View(c.view), c.name), c.expected)
        << c.host << "/" << c.view;
  }
}

TEST(RibbonActionMakerTest, ButtonTakesPopoverVisualAndGlyph) {
  // This is the id the maker spells from kMain, kEvents and "nudgestep", so the match is what sets
  // pressed.
  const std::string open = "ribbon.main.events.nudgestep";
  RibbonAction a =
      MakeRibbonAction(RibbonHost::kMain, TableView::kEvents, "nudgestep", "1f", true, open,
                       PrimitiveButtonStyle::kRaised, RibbonActionVisual::kNormal, nullptr, 0);
  EXPECT_EQ(a.id, open);
  // The glyph argument is null here, so the text "1f" passed as the label shows up as the glyph.
  EXPECT_EQ(a.glyph, "1f");
  EXPECT_TRUE(a.dropArrow);
  EXPECT_TRUE(a.opensPopover);
  EXPECT_TRUE(a.pressed);
  EXPECT_FALSE(a.compact);
  EXPECT_FALSE(a.iconOnly);

  // Without a popover the open id never presses the button.
  RibbonAction b =
      MakeRibbonAction(RibbonHost::kMain, TableView::kEvents, "nudgestep", nullptr, false, open,
                       PrimitiveButtonStyle::kBase, RibbonActionVisual::kSmall, "", 3013);
  EXPECT_EQ(b.label, "");
  EXPECT_EQ(b.glyph, "");
  EXPECT_FALSE(b.pressed);
  EXPECT_FALSE(b.dropArrow);
  // kSmall sets compact and leaves iconOnly off; the kCompact visual below does the reverse, so
  // the flag named compact does not follow the visual of that name.
  EXPECT_TRUE(b.compact);
  EXPECT_FALSE(b.iconOnly);
  EXPECT_EQ(b.style, PrimitiveButtonStyle::kBase);
  EXPECT_EQ(b.iconId, 3013);

  RibbonAction c =
      MakeRibbonAction(RibbonHost::kSide, TableView::kCues, "copy", "Copy", false, "",
                       PrimitiveButtonStyle::kRaised, RibbonActionVisual::kCompact, "C", 3003);
  EXPECT_TRUE(c.iconOnly);
  EXPECT_FALSE(c.compact);
  EXPECT_EQ(c.glyph, "C");
  EXPECT_EQ(c.label, "Copy");
}

TEST(RibbonActionMakerTest, SplitMovesLabelToGlyphOnlyWhenCompact) {
  RibbonAction normal = MakeRibbonSplitAction(RibbonHost::kMain, TableView::kEvents, "add", "Event",
                                              "ribbon.main.events.add", true, 0x123456, 3001,
                                              RibbonActionVisual::kNormal);
  EXPECT_EQ(normal.kind, 1);
  EXPECT_EQ(normal.label, "Event");
  EXPECT_EQ(normal.glyph, "");
  EXPECT_TRUE(normal.pressed);
  EXPECT_TRUE(normal.accentBar);
  EXPECT_EQ(normal.accentColor, 0x123456u);
  EXPECT_FALSE(normal.dropArrow);
  EXPECT_FALSE(normal.opensPopover);
  EXPECT_FALSE(normal.compact);

  // The open id differs from this action's id only in "side" against "main", which is enough to
  // leave the button unpressed.
  RibbonAction compact = MakeRibbonSplitAction(RibbonHost::kMain, TableView::kEvents, "copy",
                                               "Copy", "ribbon.side.events.copy", false, 0, 3003,
                                               RibbonActionVisual::kCompact);
  EXPECT_EQ(compact.label, "");
  EXPECT_EQ(compact.glyph, "Copy");
  EXPECT_TRUE(compact.iconOnly);
  EXPECT_FALSE(compact.pressed);
  EXPECT_FALSE(compact.accentBar);
}

TEST(RibbonPillColumnIdTest, DependsOnTheView) {
  struct Case {
    const char* pill;
    int view;
    std::optional<int> column;
  };
  // The same pill can answer differently by view: "events.time" is column 2 in view 0 and has no
  // column in view 1. Matching is case sensitive, and view 9 yields no column, whereas the action
  // id falls back to "events" for that number.
  const Case cases[] = {
      {"events.track", 0, 1},
      {"events.time", 0, 2},
      {"events.token", 0, 3},
      {"events.target", 0, 4},
      {"events.fade", 0, 5},
      {"events.cuename", 0, 10},
      {"tracks.name", 1, 2},
      {"tracks.sequence", 1, 4},
      {"regions.start", 2, 2},
      {"regions.length", 2, 4},
      {"regions.color", 2, 5},
      {"regions.name", 2, 9},
      {"timecodes.offset", 3, 0},
      {"timecodes.name", 3, 1},
      {"sequences.name", 4, 0},
      {"cues.number", 5, 0},
      {"cues.name", 5, 1},
      {"cues.fade", 5, 2},
      {"events.time", 1, {}},
      {"cues.name", 4, {}},
      {"tracks.name", 0, {}},
      {"events.Time", 0, {}},
      {"", 0, {}},
      {"events.time", 9, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RibbonPillColumnId(c.pill, View(c.view)), c.column) << c.pill << " @" << c.view;
  }
}

}  // namespace
}  // namespace vlt3
