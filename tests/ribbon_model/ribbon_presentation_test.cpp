/*
 * Checks what a ribbon is given to show for a combination of show, selection, runtime state, view
 * and host, first as plain data and then as painted pixels. The table test builds presentations
 * with fixed test colours and compares the pill button and the two trailing action lists with text
 * descriptions. The paint tests build with the theme's colours, hand the result to a real ribbon
 * strip, measure it, paint it into a bitmap of the measured height and then ask the strip which
 * pills have a place. Those queries reflect the last paint, so Paint has to come before Shown.
 */
#include "ribbon_model/ribbon_presentation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/png_io.h"
#include "ribbon_test_show.h"
#include "ui/lice_drawing_backend.h"
#include "ui/system_bitmap.h"
#include "ui/ui_windowing_fixture.h"
#include "views/ribbon.h"

namespace vlt3 {
namespace {

using test::DescribeActions;
using test::Select;

constexpr SelectionEntityKind kEvents = SelectionEntityKind::kEvent;

// View and host are plain integers so that the table can also pass values that stand for no known
// view or host, such as 9 and 7.
RibbonPresentation Build(const ShowProject& project, int view, int host,
                         const RibbonRuntimeState& runtime = {}, const std::string& open = "") {
  return BuildRibbonPresentation(project, {}, runtime, static_cast<ui::TableView>(view),
                                 static_cast<RibbonHost>(host), test::RibbonTestColors(), open, {});
}

TEST(RibbonPresentationTest, PillButtonAndTrailingActions) {
  struct Case {
    const char* name;
    int view;
    int host;
    std::function<void(ShowProject&, RibbonRuntimeState&)> setup;
    // Id of the popover that is open, or empty. The columns action is expected to look pressed
    // only when this is its own full id; the side ribbon's id with the same ending leaves it up.
    const char* open;
    // Whether a pill button must be present. Its look is the same in all cases and is checked in
    // the loop.
    bool clearButton;
    std::vector<std::string> rowTrailing;
    std::vector<std::string> actionTrailing;
  };
  const std::vector<std::string> prevNext = {"prev 'Previous' g'\u25C0' i3013 compact",
                                             "next 'Next' g'\u25B6' i3014 compact"};
  const std::vector<std::string> columns = {"columns 'Event Columns' i3036 compact popover"};
  const std::vector<std::string> columnsOpen = {
      "columns 'Event Columns' i3036 compact popover pressed"};
  auto none = [](ShowProject&, RibbonRuntimeState&) {};
  // With two events "Clear" moves to the end of the pill row on the main ribbon and the
  // previous/next pair goes away, while the side ribbon shows it as a pill button.
  auto twoEvents = [](ShowProject& p, RibbonRuntimeState&) { Select(p, kEvents, {"e1", "e2"}); };
  const std::vector<Case> cases = {
      {"main events, one event", 0, 0,
       [](ShowProject& p, RibbonRuntimeState&) { Select(p, kEvents, {"e1"}); }, "", false, prevNext,
       columns},
      {"main events, two events: Clear trails the pill row, no pill button",
       0,
       0,
       twoEvents,
       "ribbon.main.events.columns",
       false,
       {"clearselection 'Clear'"},
       columnsOpen},
      {"another open popover leaves the columns action up", 0, 0, none,
       "ribbon.side.events.columns", false, prevNext, columns},
      {"the side ribbon on the events view", 0, 1, twoEvents, "", true, {}, {}},
      {"an unknown view and host", 9, 7, twoEvents, "", true, {}, {}},
      {"one track",
       1,
       0,
       [](ShowProject& p, RibbonRuntimeState&) { Select(p, SelectionEntityKind::kTrack, {"t1"}); },
       "",
       false,
       {},
       {}},
      {"two stale tracks still count",
       1,
       0,
       [](ShowProject& p, RibbonRuntimeState&) {
         // Neither id is expected to match a track, yet the button must appear: it depends on how
         // many entries are selected, not on how many of them are found.
         Select(p, SelectionEntityKind::kTrack, {"x", "y"});
       },
       "",
       true,
       {},
       {}},
      {"three cues on the side ribbon",
       5,
       1,
       [](ShowProject& p, RibbonRuntimeState&) {
         Select(p, SelectionEntityKind::kCue, {"c1", "c2", "c3"});
       },
       "",
       true,
       {},
       {}},
      {"markers/regions: both lists shown",
       2,
       0,
       none,
       "",
       false,
       {},
       {"markers 'markers' quiet pressed", "regions 'regions' quiet pressed"}},
      {"markers/regions: markers hidden",
       2,
       0,
       [](ShowProject&, RibbonRuntimeState& r) { r.markersShown = false; },
       "",
       false,
       {},
       {"markers 'markers' quiet", "regions 'regions' quiet pressed"}},
      {"the toggles belong to the main ribbon only", 2, 1, none, "", false, {}, {}},
  };
  // Show and runtime are made anew for each case, so a setup can change them without affecting the
  // next one.
  for (const Case& c : cases) {
    ShowProject project = test::MakeRibbonTestShow();
    RibbonRuntimeState runtime;
    c.setup(project, runtime);
    const RibbonPresentation p = Build(project, c.view, c.host, runtime, c.open);
    EXPECT_EQ(p.pillButton.has_value(), c.clearButton) << c.name;
    // The optional may be read only when it holds a button; a missing one has already been
    // reported by the check above.
    if (p.pillButton) {
      EXPECT_EQ(p.pillButton->kind, 0);
      EXPECT_EQ(p.pillButton->label, "Clear");
      EXPECT_EQ(p.pillButton->style, PrimitiveButtonStyle::kRaised);
      EXPECT_FALSE(p.pillButton->compact);
      EXPECT_FALSE(p.pillButton->disabled);
      EXPECT_EQ(p.pillButton->iconId, 0);
    }
    EXPECT_EQ(DescribeActions(p.rowTrailingActions), c.rowTrailing) << c.name;
    EXPECT_EQ(DescribeActions(p.actionTrailingActions), c.actionTrailing) << c.name;
  }
}

// The presentations handed to the views' ribbon strip, measured and painted at 96 and 192 DPI.
class RibbonPresentationPaintTest : public test::UiWindowingTest {
 protected:
  // Paints the presentation at a width; returns the strip for hit tests.
  void Paint(const RibbonPresentation& p, int dpi, int width, const std::string& png) {
    // The scale and all five parts must be set before measuring, since the height is taken from
    // the strip's current content. Setting all of them also replaces whatever an earlier call left
    // in the shared strip.
    UseDpi(dpi);
    ribbon_.SetPills(p.pills);
    ribbon_.SetPillButton(p.pillButton);
    ribbon_.SetRowTrailingActions(p.rowTrailingActions);
    ribbon_.SetActions(p.actions);
    ribbon_.SetActionTrailingActions(p.actionTrailingActions);
    // Measuring needs a drawing backend before the final size is known, so a one-pixel bitmap
    // stands behind it.
    ui::SystemBitmap probe(1, 1);
    ui::LiceDrawingBackend measure(&probe);
    const int height = ribbon_.MeasureHeight(measure, width, dpi);
    // A fatal failure leaves this helper only; the calling test goes on.
    ASSERT_GT(height, 0);
    ui::SystemBitmap sheet(width, height);
    ASSERT_NE(sheet.getBits(), nullptr);
    ui::LiceDrawingBackend backend(&sheet);
    backend.FillRectSolid(RECT{0, 0, width, height}, ui::ThemeManager::Get().colors[0]);
    ribbon_.SetBounds(RECT{0, 0, width, height});
    ribbon_.Paint(backend, dpi);
    // Measuring and painting must agree, or a caller that reserves the measured height would cut
    // the strip off or leave a gap.
    EXPECT_EQ(ribbon_.LastPaintedHeight(), height);
    if (!png.empty()) {
      // The name carries scale and pixel width, so the runs don't overwrite each other:
      // ribbon_events_one_96dpi_1100.png and ribbon_events_one_192dpi_2200.png.
      const std::string path = std::string(VLT3_RIBBON_MODEL_OUTPUT_DIR) + "/ribbon_" + png + "_" +
                               std::to_string(dpi) + "dpi_" + std::to_string(width) + ".png";
      ASSERT_TRUE(gfx::WritePngFile(path, sheet).ok) << path;
    }
  }
  // A pill counts as shown when the strip knows its rectangle and that rectangle has a width; an
  // empty one means hidden.
  bool Shown(const std::string& pillId) const {
    RECT r{};
    return ribbon_.TryGetPillRect(pillId, r) && r.right > r.left;
  }
  RibbonPresentation Of(const ShowProject& project, int view, int host) {
    RibbonRuntimeState runtime;
    runtime.canAddCue = true;
    return BuildRibbonPresentation(project, {}, runtime, static_cast<ui::TableView>(view),
                                   static_cast<RibbonHost>(host), ui::ThemeManager::Get().colors,
                                   "", {});
  }

  Ribbon ribbon_;
};

TEST_F(RibbonPresentationPaintTest, PaintsEveryKindOfRowAtTwoScales) {
  ShowProject project = test::MakeRibbonTestShow();
  project.native_marker_regions[1].customColor = 0x123456;
  for (int dpi : {96, 192}) {
    // Scales the pixel width with the DPI, 1100 at 96 and 2200 at 192, so both runs have the same
    // room in logical units.
    const int width = 1100 * dpi / 96;
    Select(project, kEvents, {"e1"});
    Paint(Of(project, 0, 0), dpi, width, "events_one");
    EXPECT_TRUE(Shown("events.fade"));
    Select(project, kEvents, {"e1", "e2", "e5"});
    Paint(Of(project, 0, 0), dpi, width, "events_many");
    EXPECT_TRUE(Shown("events.track"));
    Select(project, SelectionEntityKind::kNativeMarkerRegion, {"m1", "m2"});
    Paint(Of(project, 2, 0), dpi, width, "regions_swatch");
    EXPECT_TRUE(Shown("regions.color"));
    Select(project, SelectionEntityKind::kSequence, {"seq1"});
    Select(project, SelectionEntityKind::kCue, {"c2"});
    Paint(Of(project, 5, 1), dpi, width / 2, "cues");
    EXPECT_TRUE(Shown("cues.number"));
  }
}

TEST_F(RibbonPresentationPaintTest, NarrowRowsDropPillsInRankOrder) {
  ShowProject project = test::MakeRibbonTestShow();
  Select(project, kEvents, {"e2"});
  // Ordered from the pill that gives way first to the one that stays longest.
  const char* const byRank[] = {"events.fade", "events.cuename", "events.target", "events.token"};
  for (int dpi : {96, 192}) {
    SCOPED_TRACE(dpi);
    // Makes sure the sweep gets narrow enough. If nothing were ever hidden, the order check below
    // would pass without testing anything.
    bool someHidden = false;
    for (int width = 1400; width >= 300; width -= 50) {
      SCOPED_TRACE(width);
      const RibbonPresentation p = Of(project, 0, 0);
      // The sweep is in logical units and scaled here. Only widths divisible by 200 write a
      // picture, which makes six per scale, from 1400 down to 400.
      Paint(p, dpi, width * dpi / 96, width % 200 == 0 ? "events_narrow" : "");
      if (width == 1400) {
        for (const char* id : byRank) EXPECT_TRUE(Shown(id)) << id;
      }
      // A shown pill means every pill of a higher rank is shown too.
      for (int i = 0; i < 3; ++i) {
        // Comparing neighbours is enough: if fade is shown then cuename must be, then target, then
        // token.
        if (Shown(byRank[i])) {
          EXPECT_TRUE(Shown(byRank[i + 1])) << byRank[i];
        }
      }
      someHidden = someHidden || !Shown(byRank[0]);
      // The time pill is not part of the ranking and must stay even at the narrowest width, 300.
      EXPECT_TRUE(Shown("events.time"));
    }
    EXPECT_TRUE(someHidden);
  }
}

}  // namespace
}  // namespace vlt3
