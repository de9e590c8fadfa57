/*
 * Drives a popover manager inside a host window and checks how panels are placed, scrolled,
 * edited, stacked and closed. Most requests come from one helper whose dismiss callback writes the
 * popover's id and reason code into a shared list, so tests compare the order and cause of closes
 * as plain strings. Input goes in through the manager's pointer, wheel and key handlers or through
 * the window system object, and results are read back from the manager's state, layout and panel
 * rectangle. Rows and parts are looked up in the painted layout, so a test opens a popover,
 * paints, finds a rectangle and then presses, and paints again once the content has changed.
 */
#include "popover/popover_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "popover/about_popover.h"
#include "popover/cue_edit_popovers.h"
#include "popover/event_view_settings_popovers.h"
#include "popover_manager_fixture.h"
#include "support/recording_backend.h"

namespace vlt3::testing {
namespace {

using Part = PopoverPrimitivePart;

// Google Test builds a new fixture for each TEST_F, so `dismissed` starts empty in each test but
// keeps growing through the rounds of a loop inside one. Tests that loop therefore look at its
// last entry instead of the whole list.
class PopoverManagerTest : public PopoverHostTest {
 protected:
  // A request whose onDismiss appends its reason to `dismissed`.
  PopoverOpenRequest Tracked(const std::string& id, RECT anchor = RECT{100, 100, 160, 124}) {
    PopoverOpenRequest request = Request(id, anchor);
    // The callback keeps its own copy of id because it runs when the popover closes, after the
    // argument is gone. The reason is written as its number. In these tests 0 is a close by
    // program, by replacement or by a callback that asks for it, 1 a toggle of the same id, 2
    // Escape, 3 a cancel button or a press outside, 4 focus gone to a foreign window and 5 an
    // anchor that no longer resolves. Toggling "a" off gives "a:1".
    request.onDismiss = [this, id](PopoverDismissReason reason) {
      dismissed.push_back(id + ":" + std::to_string(static_cast<int>(reason)));
    };
    return request;
  }
  // The add-events list whose submit button counts its presses and answers `closes`.
  PopoverOpenRequest SubmitCountingList(int& submits, bool closes) {
    // The footer callback holds `submits` by reference, so the counter has to outlive the popover
    // opened with this request. Its answer decides what happens next: true closes the popover with
    // 0, false leaves it open for further checks.
    PopoverOpenRequest request = Tracked("fields");
    request.primitives = AddEventsLikeList();
    request.submitButtonId = "add-events.add.single";
    request.onFooterButton = [&submits, closes](const std::string&, PopoverPrimitiveState&) {
      ++submits;
      return closes;
    };
    return request;
  }
  // Opens the add-events list and scrolls it down by wheel notches over its first row; returns
  // the request opened.
  PopoverOpenRequest OpenAddEventsListScrolledDown(int notches) {
    // The request is returned so that the caller can pass the same one to UpdateOpenRequest. The
    // open is checked with EXPECT because Google Test's ASSERT macros return without a value and
    // do not compile in a function that returns one.
    PopoverOpenRequest base = Tracked("base");
    base.primitives = AddEventsLikeList();
    EXPECT_TRUE(manager_.Open(base));
    Paint();
    const RECT info = Laid("add-events.info.0")->rect;
    // A wheel delta of 120 is one notch and a negative one scrolls down. The pointer position is
    // taken once, before any scrolling, and reused for each notch, as with a mouse that stays
    // still.
    for (int i = 0; i < notches; ++i) {
      manager_.HandleMouseWheel(-120, POINT{info.left + 20, info.top + 4});
    }
    Paint();
    return base;
  }
  std::vector<std::string> dismissed;
};

TEST_F(PopoverManagerTest, OpenToggleAndFailingResolver) {
  EXPECT_TRUE(manager_.Open(Tracked("a")));
  EXPECT_TRUE(manager_.IsOpen());
  // Same id closes with 1 and opens nothing.
  EXPECT_FALSE(manager_.Toggle(Tracked("a")));
  EXPECT_FALSE(manager_.IsOpen());
  EXPECT_EQ(dismissed, (std::vector<std::string>{"a:1"}));
  // Empty id always opens.
  EXPECT_TRUE(manager_.Toggle(Tracked("")));
  EXPECT_TRUE(manager_.Toggle(Tracked("")));
  // The second toggle replaces the first popover, which is told 0. A toggle that closes its own
  // popover would have reported 1.
  EXPECT_EQ(dismissed.back(), ":0");
  // A failing resolver closes what was open, opens nothing and never dismisses itself.
  dismissed.clear();
  EXPECT_FALSE(manager_.Open(Tracked("b"), [](RECT&) { return false; }));
  EXPECT_FALSE(manager_.IsOpen());
  EXPECT_EQ(dismissed, (std::vector<std::string>{":0"}));
  // An empty anchor, no items and no host are refused.
  EXPECT_FALSE(manager_.Open(Tracked("c", RECT{10, 10, 10, 40})));
  PopoverOpenRequest empty = Tracked("d");
  empty.primitives.clear();
  EXPECT_FALSE(manager_.Open(empty));
  // The one entry left from the failing resolver is still alone: requests that were refused before
  // opening get no dismiss call, since they never showed.
  EXPECT_EQ(dismissed.size(), 1u);
  // A refused request, plain or as an overlay, leaves the open popover (and its typing) alone.
  ASSERT_TRUE(manager_.Open(Tracked("e")));
  // This differs from the failing resolver above, which closed the open popover. Missing content
  // has to be noticed before anything open is touched, or the user would lose a popover to a
  // request that shows nothing.
  EXPECT_FALSE(manager_.Open(empty));
  EXPECT_FALSE(manager_.OpenOverlay(empty));
  EXPECT_TRUE(manager_.IsOpen());
  EXPECT_FALSE(manager_.IsOverlayActive());
  EXPECT_EQ(manager_.Request().id, "e");
  EXPECT_EQ(dismissed.size(), 1u);
}

// An overlay parks the popover beneath it and Close removes the top one only. The underlay must
// come back with its own request and scroll offset, and its onDismiss must stay silent because it
// was never closed.
TEST_F(PopoverManagerTest, OverlayCloseBringsBackTheUnderlayWithScrollAndText) {
  PopoverOpenRequest base = Tracked("base");
  base.primitives = AddEventsLikeList();
  ASSERT_TRUE(manager_.Open(base));
  Paint();
  // The content must be taller than the visible area, otherwise the wheel would have nothing to
  // scroll and the offset comparison at the end would pass with 0 on both sides.
  ASSERT_GT(manager_.ContentHeight(), manager_.ContentRect().bottom - manager_.ContentRect().top);
  const RECT info = Laid("add-events.info.0")->rect;
  ASSERT_TRUE(manager_.HandleMouseWheel(-120, POINT{info.left + 20, info.top + 4}));
  const int offset = manager_.ScrollOffset();
  ASSERT_GT(offset, 0);
  Paint();

  ASSERT_TRUE(manager_.OpenOverlay(Tracked("overlay")));
  EXPECT_TRUE(manager_.IsOverlayActive());
  EXPECT_EQ(manager_.Request().id, "overlay");
  // Painting the overlay lays out its own content, so the later check also shows that this layout
  // does not overwrite the parked scroll offset.
  Paint();
  manager_.Close(PopoverDismissReason::kProgram);
  EXPECT_EQ(dismissed, (std::vector<std::string>{"overlay:0"}));
  EXPECT_TRUE(manager_.IsOpen());
  EXPECT_FALSE(manager_.IsOverlayActive());
  EXPECT_EQ(manager_.Request().id, "base");
  // There is no paint between Close and this check, so the offset has to be restored by the close
  // itself.
  EXPECT_EQ(manager_.ScrollOffset(), offset);
}

TEST_F(PopoverManagerTest, OverlayKeepsTypedTextOfThePopoverBeneath) {
  PopoverOpenRequest base = Tracked("base");
  base.primitives = AddEventsLikeList();
  // Keeps the first six primitives and the last two. The list must hold at least eight, or the
  // range passed to erase would run backwards.
  base.primitives.erase(base.primitives.begin() + 6, base.primitives.end() - 2);
  ASSERT_TRUE(manager_.Open(base));
  Paint();
  ASSERT_TRUE(manager_.HandlePointerDown(
      Inside(Part("add-events.single.cue", Part::kField, "add-events.single.cue.field"))));
  ASSERT_TRUE(system_.Type("7").ok);
  // Typed text reaches the state with each change, before any commit. That is what lets it outlive
  // the editor when the overlay takes over.
  EXPECT_EQ(manager_.State().textValues.at("add-events.single.cue.field"), "7");
  ASSERT_TRUE(manager_.OpenOverlay(Tracked("overlay")));
  Paint();
  manager_.Close(PopoverDismissReason::kProgram);
  EXPECT_EQ(manager_.State().textValues.at("add-events.single.cue.field"), "7");
  EXPECT_EQ(dismissed, (std::vector<std::string>{"overlay:0"}));
}

// Open replaces the whole stack, unlike OpenOverlay, which adds to it. Closing goes from the top
// down, so the overlay hears of it before the popover it covered, and each is told once with 0.
TEST_F(PopoverManagerTest, OpenOverAnOverlayDismissesBothOverlayFirst) {
  ASSERT_TRUE(manager_.Open(Tracked("base")));
  ASSERT_TRUE(manager_.OpenOverlay(Tracked("overlay")));
  ASSERT_TRUE(manager_.Open(Tracked("next")));
  EXPECT_EQ(dismissed, (std::vector<std::string>{"overlay:0", "base:0"}));
  EXPECT_FALSE(manager_.IsOverlayActive());
  EXPECT_EQ(manager_.Request().id, "next");
}

// A detached manager has no window to show anything in: both the overlay and the popover
// beneath close, each told so, and no point hits a panel any more.
TEST_F(PopoverManagerTest, DetachClosesTheOverlayAndThePopoverBeneath) {
  ASSERT_TRUE(manager_.Open(Tracked("base")));
  ASSERT_TRUE(manager_.OpenOverlay(Tracked("overlay", RECT{300, 300, 360, 324})));
  Paint();
  // The point has to be taken while the underlay still has a panel. It lies inside a panel that
  // was on screen, so a miss after Detach shows that the old rectangle is no longer used for hit
  // tests.
  const POINT inBase = Inside(manager_.Underlay().panelRect);
  manager_.Detach();
  EXPECT_FALSE(manager_.IsOpen());
  EXPECT_FALSE(manager_.IsOverlayActive());
  EXPECT_FALSE(manager_.HitTest(inBase));
  EXPECT_EQ(dismissed, (std::vector<std::string>{"overlay:0", "base:0"}));
}

// The id decides what an update means. The same id is a refresh that keeps the user's choices,
// while a different id swaps in a new popover with new state. Neither is a close, so onDismiss
// stays quiet, unless the anchor can no longer be resolved.
TEST_F(PopoverManagerTest, UpdateWithTheSameIdKeepsChoicesAndAnotherIdStartsFresh) {
  PopoverOpenRequest base = Tracked("base");
  base.primitives = AddEventsLikeList();
  ASSERT_TRUE(manager_.Open(base));
  Paint();
  ASSERT_TRUE(manager_.HandleMouseWheel(-120, Inside(manager_.PanelRect())));
  // This puts an entry into selectedChoices without a press, which gives the update something to
  // preserve.
  manager_.OverrideControlGroupPreset("add-events.multi.step", "", true, false);
  // Choices and scroll are handled separately: the flag sends the offset back to 0 while
  // selectedChoices stays. Initial values come from the new request even though the id has not
  // changed, which the "fresh" entry shows.
  base.resetScrollOnUpdate = true;
  base.initialValues["fresh"] = "1";
  ASSERT_TRUE(manager_.UpdateOpenRequest(base));
  EXPECT_EQ(manager_.ScrollOffset(), 0);
  EXPECT_EQ(manager_.State().selectedChoices.count("add-events.multi.step.presets"), 1u);
  EXPECT_EQ(manager_.State().initialValues.at("fresh"), "1");
  EXPECT_TRUE(dismissed.empty());

  // Although "base" is gone after this, its dismiss callback is not called. Code that relies on
  // onDismiss for cleanup will not hear of a switch made through an update.
  ASSERT_TRUE(manager_.UpdateOpenRequest(Tracked("other")));
  EXPECT_EQ(manager_.Request().id, "other");
  EXPECT_TRUE(manager_.State().selectedChoices.empty());
  EXPECT_TRUE(dismissed.empty());

  // An update whose resolver fails closes with 5.
  bool resolves = true;
  // The manager keeps the resolver from Open and asks it again on an update, whose request carries
  // none. Because the lambda reads `resolves` by reference, changing the variable later makes that
  // second call fail.
  ASSERT_TRUE(manager_.Open(Tracked("anchored"), [&](RECT& r) {
    r = RECT{10, 10, 50, 30};
    return resolves;
  }));
  resolves = false;
  EXPECT_FALSE(manager_.UpdateOpenRequest(Tracked("anchored")));
  EXPECT_EQ(dismissed.back(), "anchored:5");
  // So does one whose anchor has become empty.
  ASSERT_TRUE(manager_.Open(Tracked("flat")));
  // There is no resolver here, so the request's own anchor counts. Its left and right are both
  // 100, and a rectangle without width is treated like an anchor that has gone.
  EXPECT_FALSE(manager_.UpdateOpenRequest(Tracked("flat", RECT{100, 100, 100, 124})));
  EXPECT_FALSE(manager_.IsOpen());
  EXPECT_EQ(dismissed.back(), "flat:5");
}

// Overriding a group's preset from outside selects the named chip under the right key, and drops
// or keeps the typed text as asked.
TEST_F(PopoverManagerTest, OverridingAGroupPresetSelectsTheChipAndDropsOrKeepsTheText) {
  const std::string group = "add-events.single.cue";
  // Expected choices tell two situations apart: nullptr means that the key is missing from
  // selectedChoices, while an empty string means that the key is there with no chip chosen.
  struct Case {
    const char* preset;
    bool keepText;
    bool secondary;
    const char* primary;  // nullptr: no entry
    const char* secondaryChoice;
  };
  // The flag `secondary` picks the key that receives the chip. "repeat" without it ends up under
  // the group's ".presets" key as the group id plus ".preset.repeat", with no secondary entry.
  // "static" with it ends up under ".secondary-presets", and the primary key holds an empty
  // choice.
  const Case cases[] = {
      {"repeat", false, false, "add-events.single.cue.preset.repeat", nullptr},
      {"", true, false, "", ""},
      {"static", true, true, "", "add-events.single.cue.preset.static"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    PopoverOpenRequest request = Tracked("fields");
    request.primitives = AddEventsLikeList();
    ASSERT_TRUE(manager_.Open(request));
    Paint();
    ASSERT_TRUE(manager_.HandlePointerDown(Inside(Part(group, Part::kField, group + ".field"))));
    ASSERT_TRUE(system_.Type("7").ok);
    // The edit has to end before the override, so that the typed 7 is stored text and the case
    // really decides whether it is kept or dropped.
    manager_.CommitTextEdit();
    manager_.OverrideControlGroupPreset(group, c.preset, c.keepText, c.secondary);
    const PopoverPrimitiveState& state = manager_.State();
    EXPECT_EQ(state.textValues.contains(group + ".field"), c.keepText);
    // A missing key is turned into the text "(none)", so that it cannot be mistaken for a stored
    // empty choice in the comparisons below.
    const auto choice = [&](const std::string& key) {
      const auto found = state.selectedChoices.find(key);
      return found == state.selectedChoices.end() ? std::string("(none)") : found->second;
    };
    EXPECT_EQ(choice(group + ".presets"), c.primary ? c.primary : "(none)");
    EXPECT_EQ(choice(group + ".secondary-presets"),
              c.secondaryChoice ? c.secondaryChoice : "(none)");
  }
}

// A refresh in place without resetScrollOnUpdate leaves the panel where the user scrolled it.
TEST_F(PopoverManagerTest, UpdateWithoutScrollResetKeepsTheScroll) {
  // At the 40 px a notch that AddEventsLoop checks, 20 notches ask for 800 px, enough to bring the
  // last status row into view.
  const PopoverOpenRequest base = OpenAddEventsListScrolledDown(20);
  const int offset = manager_.ScrollOffset();
  ASSERT_GT(offset, 0);
  // The last status row is in view only while scrolled down.
  ASSERT_NE(Laid("add-events.info.11"), nullptr);

  ASSERT_TRUE(manager_.UpdateOpenRequest(base));
  // The offset is checked before and after the paint, because the update could drop it at once and
  // the new layout made by the paint could still move it.
  EXPECT_EQ(manager_.ScrollOffset(), offset);
  Paint();
  EXPECT_EQ(manager_.ScrollOffset(), offset);
  EXPECT_NE(Laid("add-events.info.11"), nullptr);
}

// Clearing a list's filter in a panel scrolled down leaves the panel where it was, so the list
// stays under the pointer that pressed the clear button.
TEST_F(PopoverManagerTest, ClearingTheFilterKeepsThePanelScroll) {
  // One notch gives an offset above 0 while leaving the filter field of the cue list in view to be
  // pressed.
  OpenAddEventsListScrolledDown(1);
  const int offset = manager_.ScrollOffset();
  ASSERT_GT(offset, 0);
  ASSERT_TRUE(manager_.HandlePointerDown(Inside(Part("add-events.cues", Part::kFilterField))));
  // A filter edit is keyed by the list's own id. Fields of a control group use the group id with
  // ".field" added.
  ASSERT_EQ(manager_.ActiveEditKey(), "add-events.cues");
  ASSERT_TRUE(system_.Type("Cue 1").ok);
  Paint();
  ASSERT_EQ(manager_.ScrollOffset(), offset);
  const RECT clear = Part("add-events.cues", Part::kFilterClear);

  ASSERT_TRUE(manager_.HandlePointerDown(Inside(clear)));
  // Clearing stores an empty text under the key and does not remove the key; at() would throw if
  // the entry were gone.
  EXPECT_EQ(manager_.State().textValues.at("add-events.cues"), "");
  EXPECT_TRUE(manager_.ActiveEditKey().empty());
  EXPECT_EQ(manager_.ScrollOffset(), offset);
  Paint();
  EXPECT_EQ(manager_.ScrollOffset(), offset);
  // Clear button and filter field share a top edge, so comparing the new field with the old button
  // shows that the row has not moved on screen, which the offset alone would not prove.
  EXPECT_EQ(Part("add-events.cues", Part::kFilterField).top, clear.top);
}

// Preferred sizes and the maximum width are given for 96 dpi and get scaled, while the anchor and
// the expected rectangle are in client pixels of the 800 by 600 host. A maxWidth of 0 sets no
// limit.
struct PlacementCase {
  const char* name;
  int dpi;
  RECT anchor;
  int preferredWidth;
  int preferredHeight;
  int maxWidth;
  bool preferAbove;
  RECT expected;
  int placedAbove;
};

// The panel hangs from the anchor's bottom left corner, goes above only when that is preferred and
// fits, and is then pushed into the host. Above: 300 - 180 gives a top of 120, but an anchor top
// of 50 leaves no room for 180, so the panel starts at 74 below. Right edge: 700 + 320 would pass
// 800, so left becomes 480. A height of 900 is cut to 600 with the top at 0.
TEST_F(PopoverManagerTest, PlacesThePanel) {
  const PlacementCase cases[] = {
      {"below", 96, {100, 100, 160, 124}, 320, 180, 0, false, {100, 124, 420, 304}, 0},
      {"prefer above fits both",
       96,
       {100, 300, 160, 324},
       320,
       180,
       0,
       true,
       {100, 120, 420, 300},
       1},
      {"prefer above without room",
       96,
       {100, 50, 160, 74},
       320,
       180,
       0,
       true,
       {100, 74, 420, 254},
       0},
      {"below although more room above",
       96,
       {100, 400, 160, 410},
       320,
       180,
       0,
       false,
       {100, 410, 420, 590},
       0},
      {"right edge", 96, {700, 100, 760, 124}, 320, 180, 0, false, {480, 124, 800, 304}, 0},
      {"left of the client", 96, {-40, 100, 20, 124}, 320, 180, 0, false, {0, 124, 320, 304}, 0},
      {"taller than the host", 96, {100, 100, 160, 124}, 320, 900, 0, false, {100, 0, 420, 600}, 0},
      {"minimum width", 96, {100, 100, 160, 124}, 100, 180, 150, false, {100, 124, 280, 304}, 0},
      {"minimum width doubled",
       192,
       {100, 100, 160, 124},
       100,
       90,
       150,
       false,
       {100, 124, 460, 304},
       0},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The scale has to be set before Open, because the panel is sized and placed there. At 192 dpi
    // the minimum width of 180 becomes 360 and the preferred height of 90 becomes 180, hence 100
    // to 460 across and 124 to 304 down.
    UseDpi(c.dpi);
    PopoverOpenRequest request = Request("place", c.anchor);
    request.preferredWidth = c.preferredWidth;
    request.preferredHeight = c.preferredHeight;
    request.maxWidth = c.maxWidth;
    request.preferAbove = c.preferAbove;
    ASSERT_TRUE(manager_.Open(request));
    // The rectangle is read without a paint, so Open alone must have placed the panel.
    const RECT p = manager_.PanelRect();
    EXPECT_EQ(p.left, c.expected.left);
    EXPECT_EQ(p.top, c.expected.top);
    EXPECT_EQ(p.right, c.expected.right);
    EXPECT_EQ(p.bottom, c.expected.bottom);
    EXPECT_EQ(manager_.PlacedAbove(), c.placedAbove);
  }
}

// The preferred width of 100 and the maximum of 150 are both below the minimum, and the minimum
// wins over both: 180 px at 96 dpi and 360 px at 192 dpi. The paint in between checks that laying
// out the content does not shrink the panel again.
TEST_F(PopoverManagerTest, MeasuredPanelKeepsTheMinimumWidthAtBothDpis) {
  for (int dpi : {96, 192}) {
    UseDpi(dpi);
    PopoverOpenRequest request = Request("narrow");
    request.preferredWidth = 100;
    request.maxWidth = 150;
    ASSERT_TRUE(manager_.Open(request));
    Paint();
    EXPECT_EQ(manager_.PanelRect().right - manager_.PanelRect().left, dpi == 96 ? 180 : 360);
  }
}

// The whole loop of an add-events popover, as the main window drives it.
TEST_F(PopoverManagerTest, AddEventsLoop) {
  // The steps build on each other: choosing the option brings up the count field, the field leaves
  // a stored text, and the final press on the add button hands both to the footer callback. Moving
  // a step can take away what a later one relies on.
  PopoverOpenRequest request = Tracked("add-events");
  request.primitives = AddEventsLikeList();
  request.submitButtonId = "add-events.add.multi";
  std::string seenMode;
  std::string seenCount;
  request.onFooterButton = [&](const std::string& button, PopoverPrimitiveState& state) {
    seenMode = state.selectedOptions["add-events.mode"];
    seenCount = state.textValues["add-events.multi.count.field"];
    return button == "add-events.add.multi";
  };
  ASSERT_TRUE(manager_.Open(request));
  Paint();
  ASSERT_FALSE(manager_.Layout().items.empty());
  // Controls nested under an option are not laid out until that option is chosen, so the lookup
  // finds nothing yet.
  EXPECT_EQ(Laid("add-events.multi.count"), nullptr);

  // A move sets hover.
  const RECT multi = Laid("add-events.multi")->rect;
  EXPECT_TRUE(manager_.HandlePointerMove(POINT{multi.left + 40, multi.top + 4}));
  EXPECT_EQ(manager_.State().hoverPrimitiveId, "add-events.multi");

  // The option shows its nested controls at the next paint and re-places the panel.
  const int heightBefore = manager_.MeasuredHeight();
  EXPECT_TRUE(manager_.HandlePointerDown(POINT{multi.left + 40, multi.top + 4}));
  Paint();
  ASSERT_NE(Laid("add-events.multi.count"), nullptr);
  EXPECT_GT(manager_.MeasuredHeight(), heightBefore);

  // A press on the count field puts the window system's edit control over it.
  const RECT field = Part("add-events.multi.count", Part::kField, "add-events.multi.count.field");
  ASSERT_TRUE(manager_.HandlePointerDown(Inside(field)));
  EXPECT_EQ(manager_.ActiveEditKey(), "add-events.multi.count.field");
  HWND editor = manager_.TextEditor().SingleLineEditor();
  ASSERT_TRUE(system_.IsVisibleOnScreen(editor));
  RECT placed{};
  // Window rectangles are in screen coordinates and part rectangles in those of the host, so the
  // direct comparison relies on the host's client area starting at the screen origin.
  system_.GetWindowRect(editor, &placed);
  EXPECT_EQ(placed.left, field.left);
  EXPECT_EQ(placed.top, field.top);

  // Typing 250 stores the bound.
  system_.SetWindowText(editor, "");
  manager_.HandleNativeTextChanged(editor);
  ASSERT_TRUE(system_.Type("250").ok);
  // 250 is above the limit of 100. The stored text and the text in the editor are both rewritten,
  // so that the user sees the value that will be used.
  EXPECT_EQ(manager_.State().textValues.at("add-events.multi.count.field"), "100");
  EXPECT_EQ(system_.Text(editor), "100");
  Paint();

  // The wheel scrolls the panel 40 px and ends the edit.
  const int before = manager_.ScrollOffset();
  const RECT info = Laid("add-events.info.0")->rect;
  ASSERT_TRUE(manager_.HandleMouseWheel(-120, POINT{info.left + 20, info.top + 4}));
  EXPECT_EQ(manager_.ScrollOffset(), before + 40);
  EXPECT_TRUE(manager_.ActiveEditKey().empty());
  EXPECT_EQ(manager_.State().textValues.at("add-events.multi.count.field"), "100");
  Paint();

  // A scrollbar drag on the cue list takes the capture and releases it.
  const PopoverPrimitiveLayoutItem* list = Laid("add-events.cues");
  ASSERT_NE(list, nullptr);
  PopoverPrimitiveScrollbarDescriptor bar;
  POINT grab{};
  // Searches leftwards from the list's right edge, at most 39 px, until a point resolves to a
  // scrollbar, so the test does not depend on the bar's exact inset. The height is the middle of
  // the clipped part, because the list's full rectangle may reach beyond what is visible.
  for (int x = list->rect.right - 1; x > list->rect.right - 40 && !bar.valid; --x) {
    grab = POINT{x, (list->clipRect.top + list->clipRect.bottom) / 2};
    ResolvePopoverPrimitiveScrollbarDescriptor(manager_.Request().primitives, manager_.Layout(),
                                               manager_.State(), grab, 96, bar);
  }
  ASSERT_TRUE(bar.valid);
  // The press lands 1 px below the top of the thumb and the move goes to 30 px below it, a drag of
  // 29 px. The host takes the mouse capture so that moves keep arriving when the pointer leaves
  // the panel.
  ASSERT_TRUE(manager_.HandlePointerDown(POINT{grab.x, bar.thumbRect.top + 1}));
  EXPECT_EQ(GetCapture(), host_);
  EXPECT_TRUE(manager_.HandlePointerMove(POINT{grab.x, bar.thumbRect.top + 30}));
  EXPECT_GT(manager_.State().scrollOffsets.at("add-events.cues"), 0);
  // The release is sent with the origin as its point; ending the drag and giving back the capture
  // do not depend on where the button comes up.
  EXPECT_TRUE(manager_.HandlePointerUp(POINT{}));
  EXPECT_EQ(GetCapture(), nullptr);
  Paint();

  // Back to the count field: a press on the series add button commits, then submits.
  manager_.HandleMouseWheel(120, Inside(manager_.PanelRect()));
  Paint();
  ASSERT_TRUE(manager_.HandlePointerDown(
      Inside(Part("add-events.multi.count", Part::kField, "add-events.multi.count.field"))));
  // The 7 replaces the stored 100, as entering the field leaves its text ready to be overwritten.
  // Added to the end it would give 1007, which the bound would turn back into 100.
  ASSERT_TRUE(system_.Type("7").ok);
  Paint();
  const RECT add = Part("add-events.footer.multi", Part::kButton, "add-events.add.multi");
  ASSERT_TRUE(manager_.HandlePointerDown(Inside(add)));
  EXPECT_EQ(seenMode, "add-events.multi");
  // The callback sees 7 although the edit was still open when the button was pressed, so the
  // commit must come before the callback.
  EXPECT_EQ(seenCount, "7");
  EXPECT_FALSE(manager_.IsOpen());
  EXPECT_EQ(dismissed.back(), "add-events:0");

  // Escape closes with 2, a foreign focus with 4, a host scroll without anchor with 5.
  ASSERT_TRUE(manager_.Open(request));
  EXPECT_TRUE(manager_.HandleEscapeKey());
  EXPECT_EQ(dismissed.back(), "add-events:2");
  ASSERT_TRUE(manager_.Open(request));
  HWND other = CreateWindowEx(0, "Vlt3PopoverHost", "other", WS_VISIBLE, 0, 0, 50, 50, nullptr,
                              nullptr, nullptr, nullptr);
  // The argument is the window that receives the focus. One that is neither the host nor the
  // popover's own editor closes the popover.
  manager_.HandleHostFocusLoss(other);
  EXPECT_EQ(dismissed.back(), "add-events:4");
  DestroyWindow(other);
  bool anchorThere = true;
  ASSERT_TRUE(manager_.Open(request, [&](RECT& r) {
    r = RECT{100, 100, 160, 124};
    return anchorThere;
  }));
  anchorThere = false;
  // A host scroll runs the resolver again to follow the anchor. Here it now answers false, so the
  // popover closes instead of floating over unrelated content.
  manager_.HandleHostScroll();
  EXPECT_EQ(dismissed.back(), "add-events:5");
  EXPECT_FALSE(manager_.IsOpen());
}

// Returning true asks to close the popover that the callback belongs to. By then "second" is the
// open one, so the manager must notice the change and leave it alone. "first" is dismissed once,
// by the replacement, and not again for the return value.
TEST_F(PopoverManagerTest, CallbackOpeningAnotherPopoverAndReturningTrueLeavesItOpen) {
  PopoverOpenRequest request = Tracked("first");
  request.primitives = AddEventsLikeList();
  request.onOptionSelected = [this](const std::string&, const std::string&,
                                    PopoverPrimitiveState&) {
    EXPECT_TRUE(manager_.Open(Tracked("second")));
    return true;
  };
  ASSERT_TRUE(manager_.Open(request));
  Paint();
  const RECT multi = Laid("add-events.multi")->rect;
  EXPECT_TRUE(manager_.HandlePointerDown(POINT{multi.left + 40, multi.top + 4}));
  EXPECT_TRUE(manager_.IsOpen());
  EXPECT_EQ(manager_.Request().id, "second");
  EXPECT_EQ(dismissed, (std::vector<std::string>{"first:0"}));
}

// Each callback replaces or closes the popover it belongs to while it runs; under
// AddressSanitizer any use of the replaced request would fail.
TEST_F(PopoverManagerTest, CallbacksThatCloseOrUpdateTheirOwnPopoverRunClean) {
  for (int variant = 0; variant < 4; ++variant) {
    SCOPED_TRACE(variant);
    PopoverOpenRequest request = Tracked("self");
    request.primitives = AddEventsLikeList();
    // Covers the four ways a callback can pull its own popover away: close it, refresh it under
    // the same id, switch to another id or cover it with an overlay. The callbacks run from inside
    // the request that these calls replace.
    auto act = [this, variant] {
      if (variant == 0) manager_.Close(PopoverDismissReason::kProgram);
      if (variant == 1) manager_.UpdateOpenRequest(Tracked("self"));
      if (variant == 2) manager_.UpdateOpenRequest(Tracked("elsewhere"));
      if (variant == 3) manager_.OpenOverlay(Tracked("overlay"));
    };
    request.onOptionSelected = [act](const std::string&, const std::string&,
                                     PopoverPrimitiveState&) {
      act();
      return false;
    };
    request.onFooterButton = [act](const std::string&, PopoverPrimitiveState&) {
      act();
      return true;
    };
    ASSERT_TRUE(manager_.Open(request));
    Paint();
    const RECT multi = Laid("add-events.multi")->rect;
    manager_.HandlePointerDown(POINT{multi.left + 40, multi.top + 4});
    Paint();
    // Closing the overlay must uncover "self", which shows that the popover was parked and not
    // lost while its own callback was running.
    if (variant == 3) {
      EXPECT_TRUE(manager_.IsOverlayActive());
      manager_.Close(PopoverDismissReason::kProgram);
      EXPECT_EQ(manager_.Request().id, "self");
    }
    // Variants 1 and 3 get here. Variant 0 has closed the popover and variant 2 has moved on to
    // another id.
    if (manager_.IsOpen() && manager_.Request().id == "self") {
      // Still the same popover (updated in place): the footer's own close still works.
      manager_.UpdateOpenRequest(request);
      Paint();
      manager_.HandlePointerDown(POINT{multi.left + 40, multi.top + 4});
      Paint();
      // The press before this can run the action again and swap the content, so the footer may not
      // be laid out any more.
      const PopoverPrimitiveLayoutItem* footer = Laid("add-events.footer.multi");
      if (footer != nullptr) {
        manager_.HandlePointerDown(
            Inside(Part("add-events.footer.multi", Part::kButton, "add-events.add.multi")));
      }
    }
    // One Close may only uncover a popover beneath, so it is repeated. The limit of three rounds
    // keeps the test from hanging if a close does not take effect.
    for (int round = 0; round < 3 && manager_.IsOpen(); ++round) {
      manager_.Close(PopoverDismissReason::kProgram);
    }
    EXPECT_FALSE(manager_.IsOpen());
  }
}

// A row's inline button drawn disabled does nothing on a press, also when the request takes
// row buttons through its field action; an enabled one reaches the action.
TEST_F(PopoverManagerTest, DisabledRowButtonNeverReachesTheFieldAction) {
  const PopoverInlineButton enabled{.id = "go", .label = "Go"};
  // Copied from the enabled button, so that the two differ in nothing but the flag and a different
  // outcome can only come from it.
  PopoverInlineButton disabled = enabled;
  disabled.disabled = true;
  const std::vector<std::pair<PopoverPrimitive, bool>> cases = {
      {MakePopoverPrimitive(
           PopoverFieldRow{.id = "row",
                           .cells = {PopoverFieldCell{.id = "cell", .width = kPopoverFieldNarrow}},
                           .hasActionButton = true,
                           .actionButton = disabled}),
       false},
      {MakePopoverPrimitive(PopoverInlineSettingsRow{.id = "row", .button = disabled}), false},
      {MakePopoverPrimitive(PopoverInlineSettingsRow{.id = "row", .button = enabled}), true},
  };
  for (const auto& [row, reaches] : cases) {
    SCOPED_TRACE(reaches);
    PopoverOpenRequest request = Tracked("rows");
    request.primitives = {row};
    std::vector<std::string> actions;
    request.onFieldAction = [&](const std::string& item, const std::string& button,
                                PopoverPrimitiveState&) {
      actions.push_back(item + "/" + button);
      return true;
    };
    ASSERT_TRUE(manager_.Open(request));
    Paint();
    // The press reports true for disabled buttons too: it is consumed by the panel even though
    // nothing happens.
    ASSERT_TRUE(manager_.HandlePointerDown(Inside(Part("row", Part::kButton, "go"))));
    // The enabled button records "row/go". Its action returns true and the popover still stays
    // open, so this return value does not close it as a footer callback's would.
    EXPECT_EQ(actions, reaches ? std::vector<std::string>{"row/go"} : std::vector<std::string>{});
    EXPECT_TRUE(manager_.IsOpen());
  }
}

// No press opens the editor here; the initial focus id alone must do it, and for an overlay as
// well as for a plain popover. The extra paints check that drawing the panel again neither ends
// the edit nor hides its window.
TEST_F(PopoverManagerTest, OverlayNotesEditorOpensFromInitialFocusAndSurvivesPaints) {
  PopoverOpenRequest base = Tracked("base");
  base.primitives = AddEventsLikeList();
  ASSERT_TRUE(manager_.Open(base));
  Paint();
  PopoverOpenRequest notes = Tracked("notes");
  notes.primitives = {MakePopoverPrimitive(
      PopoverNotesTextArea{.id = "notes.text", .text = "line", .placeholder = "Notes"})};
  notes.initialFocusId = "notes.text";
  notes.anchor = RECT{400, 300, 460, 320};
  ASSERT_TRUE(manager_.OpenOverlay(notes));
  Paint();
  EXPECT_EQ(manager_.ActiveEditKey(), "notes.text");
  EXPECT_EQ(manager_.TextEditor().ActiveKind(), ui::kEditorKindMultiLine);
  for (int i = 0; i < 3; ++i) Paint();
  EXPECT_EQ(manager_.ActiveEditKey(), "notes.text");
  EXPECT_TRUE(system_.IsVisibleOnScreen(manager_.TextEditor().MultiLineEditor()));
}

TEST_F(PopoverManagerTest, CommitWithNoEditorShowingKeepsTheTypedText) {
  PopoverOpenRequest request = Tracked("fields");
  request.primitives = AddEventsLikeList();
  std::vector<std::string> committed;
  request.onTextCommitted = [&](const std::string& key, const std::string& text,
                                PopoverPrimitiveState&) { committed.push_back(key + "=" + text); };
  ASSERT_TRUE(manager_.Open(request));
  Paint();
  ASSERT_TRUE(manager_.HandlePointerDown(
      Inside(Part("add-events.single.cue", Part::kField, "add-events.single.cue.field"))));
  ASSERT_TRUE(system_.Type("12").ok);
  // The editor goes away without the edit ending, as when the window system hides it.
  ShowWindow(manager_.TextEditor().SingleLineEditor(), SW_HIDE);
  // TextEditor() hands out a const reference, so the cast is needed to hide the editor behind the
  // manager's back. The manager still considers the edit open and has no visible control to read,
  // so the commit must fall back on the text stored while typing, here 12.
  const_cast<ui::TableCellEditorHost&>(manager_.TextEditor()).Hide(false);
  manager_.CommitTextEdit();
  EXPECT_EQ(manager_.State().textValues.at("add-events.single.cue.field"), "12");
  EXPECT_EQ(committed.back(), "add-events.single.cue.field=12");
}

// Entering a control group's field and leaving it without typing is no custom value: nothing is
// stored or reported as committed, and the chip the user chose stays chosen, whether the edit
// ends by Enter (which submits) or by a press elsewhere in the panel.
TEST_F(PopoverManagerTest, FieldLeftWithoutTypingKeepsTheChosenChip) {
  const std::string presets = "add-events.single.cue.presets";
  const std::string chosen = "add-events.single.cue.preset.repeat";
  for (const bool byEnter : {true, false}) {
    SCOPED_TRACE(byEnter ? "Enter" : "press elsewhere");
    PopoverOpenRequest request = Tracked("fields");
    request.primitives = AddEventsLikeList();
    request.submitButtonId = "add-events.add.single";
    // The start value "none" means that the footer callback never ran, while an empty text would
    // mean that it ran and found no chip chosen.
    std::string submitted = "none";
    request.onFooterButton = [&](const std::string&, PopoverPrimitiveState& state) {
      submitted = state.selectedChoices.contains(presets) ? state.selectedChoices.at(presets) : "";
      // Returning false keeps the popover open after Enter, so that its state can be checked
      // below.
      return false;
    };
    std::vector<std::string> committed;
    request.onTextCommitted = [&](const std::string& key, const std::string&,
                                  PopoverPrimitiveState&) { committed.push_back(key); };
    ASSERT_TRUE(manager_.Open(request));
    Paint();
    ASSERT_TRUE(
        manager_.HandlePointerDown(Inside(Part("add-events.single.cue", Part::kChip, chosen))));
    Paint();
    ASSERT_EQ(manager_.State().selectedChoices.at(presets), chosen);
    ASSERT_TRUE(manager_.HandlePointerDown(
        Inside(Part("add-events.single.cue", Part::kField, "add-events.single.cue.field"))));
    ASSERT_FALSE(manager_.ActiveEditKey().empty());
    if (byEnter) {
      ASSERT_TRUE(system_.Key(VK_RETURN).ok);
      EXPECT_EQ(submitted, chosen);
    } else {
      const RECT multi = Laid("add-events.multi")->rect;
      // The point near the corner of the option row is inside the panel but outside the field, so
      // it ends the edit without closing the popover.
      ASSERT_TRUE(manager_.HandlePointerDown(POINT{multi.right - 4, multi.top + 2}));
    }
    EXPECT_TRUE(manager_.ActiveEditKey().empty());
    ASSERT_TRUE(manager_.State().selectedChoices.contains(presets));
    EXPECT_EQ(manager_.State().selectedChoices.at(presets), chosen);
    // An entry here would count as a custom value even if it were empty, so the key has to be
    // missing altogether.
    EXPECT_FALSE(manager_.State().textValues.contains("add-events.single.cue.field"));
    EXPECT_TRUE(committed.empty());
    manager_.Close(PopoverDismissReason::kProgram);
  }
}

// Escape works in two steps: the first ends the edit and leaves the panel open with the typed 3 in
// its state, the second closes it with 2. Both report that the key was used.
TEST_F(PopoverManagerTest, EscapeEndsTheEditFirstAndKeepsTheText) {
  PopoverOpenRequest request = Tracked("fields");
  request.primitives = AddEventsLikeList();
  ASSERT_TRUE(manager_.Open(request));
  Paint();
  ASSERT_TRUE(manager_.HandlePointerDown(
      Inside(Part("add-events.single.cue", Part::kField, "add-events.single.cue.field"))));
  ASSERT_TRUE(system_.Type("3").ok);
  EXPECT_TRUE(manager_.HandleEscapeKey());
  EXPECT_TRUE(manager_.IsOpen());
  EXPECT_EQ(manager_.State().textValues.at("add-events.single.cue.field"), "3");
  EXPECT_TRUE(manager_.HandleEscapeKey());
  EXPECT_FALSE(manager_.IsOpen());
  EXPECT_EQ(dismissed.back(), "fields:2");
}

TEST_F(PopoverManagerTest, KeysAfterAnEndedEditReachThePopoverNotTheHiddenEditor) {
  int submits = 0;
  // The callback answers false, so a submit by Enter leaves the popover open and the second part
  // of the round can still send keys to it.
  const PopoverOpenRequest request = SubmitCountingList(submits, false);
  for (const int endKey : {VK_RETURN, VK_ESCAPE}) {
    SCOPED_TRACE(endKey);
    ASSERT_TRUE(manager_.Open(request));
    Paint();
    ASSERT_TRUE(manager_.HandlePointerDown(
        Inside(Part("add-events.single.cue", Part::kField, "add-events.single.cue.field"))));
    ASSERT_TRUE(system_.Type("3").ok);
    submits = 0;
    ASSERT_TRUE(system_.Key(endKey).ok);
    EXPECT_TRUE(manager_.ActiveEditKey().empty());
    EXPECT_EQ(submits, endKey == VK_RETURN ? 1 : 0);
    // The focus must return to the host when the edit ends. If it stayed with the hidden editor,
    // the next Enter and Escape would go there and not reach the popover.
    EXPECT_EQ(GetFocus(), host_);
    // With no edit open, Enter presses nothing and Escape closes the popover.
    ASSERT_TRUE(system_.Key(VK_RETURN).ok);
    // The count is the same as before the second Enter: 1 in the round that ended the edit by
    // Enter and 0 in the round that ended it by Escape.
    EXPECT_EQ(submits, endKey == VK_RETURN ? 1 : 0);
    ASSERT_TRUE(system_.Key(VK_ESCAPE).ok);
    EXPECT_FALSE(manager_.IsOpen());
    EXPECT_EQ(dismissed.back(), "fields:2");
  }
}

// Enter presses the submit button only when a click could: with the button disabled it commits
// the typed text and applies nothing.
TEST_F(PopoverManagerTest, EnterWithTheSubmitButtonDisabledOnlyCommits) {
  int submits = 0;
  // The callback would close the popover if it ran, so a submit that slipped through would show up
  // twice, in the count and in IsOpen.
  const PopoverOpenRequest request = SubmitCountingList(submits, true);
  ASSERT_TRUE(manager_.Open(request));
  ASSERT_TRUE(manager_.SetActionFooterButtonDisabled("add-events.footer.single",
                                                     "add-events.add.single", true));
  Paint();
  ASSERT_TRUE(manager_.HandlePointerDown(
      Inside(Part("add-events.single.cue", Part::kField, "add-events.single.cue.field"))));
  ASSERT_TRUE(system_.Type("3").ok);
  ASSERT_TRUE(system_.Key(VK_RETURN).ok);
  EXPECT_EQ(submits, 0);
  EXPECT_TRUE(manager_.IsOpen());
  EXPECT_TRUE(manager_.ActiveEditKey().empty());
  EXPECT_EQ(manager_.State().textValues.at("add-events.single.cue.field"), "3");
}

TEST_F(PopoverManagerTest, FocusMovingIntoTheOwnEditorKeepsThePopover) {
  PopoverOpenRequest request = Tracked("fields");
  request.primitives = AddEventsLikeList();
  ASSERT_TRUE(manager_.Open(request));
  Paint();
  ASSERT_TRUE(manager_.HandlePointerDown(
      Inside(Part("add-events.single.cue", Part::kField, "add-events.single.cue.field"))));
  // Opening an edit moves the focus from the host to the editor. Treating that like a foreign
  // focus would close the popover as soon as a field was entered.
  manager_.HandleHostFocusLoss(manager_.TextEditor().SingleLineEditor());
  EXPECT_TRUE(manager_.IsOpen());
  // Outside the panel: the press closes with 3.
  EXPECT_TRUE(manager_.HandlePointerDown(POINT{790, 590}));
  EXPECT_EQ(dismissed.back(), "fields:3");
}

// The settings popover changes the interface scale from its own chip row and is refreshed in
// place at once: at every scale the panel stays inside the window, a port being typed keeps its
// editor over the field through the refresh, and Apply hands over what was typed.
TEST_F(PopoverManagerTest, ScaleChosenInThePopoverKeepsItInTheWindowAndTheTypedPort) {
  for (const int startPercent : {100, 200}) {
    SCOPED_TRACE(startPercent);
    UseDpi(96 * startPercent / 100);
    std::string applied;
    // A std::function is used because the builder calls itself from the callback it installs,
    // which a lambda stored in auto cannot do by name. The callbacks refer to locals of this
    // round, so the popover is closed before the round ends.
    std::function<PopoverOpenRequest(int)> build = [&](int percent) {
      AboutPopoverContext context;
      // The anchor sits in the bottom right corner of the 800 by 600 host, where a panel that
      // grows with the scale would leave the window unless it is placed again.
      context.anchor = RECT{700, 560, 760, 590};
      context.interfaceScalePercent = percent;
      context.onApplyServerPort = [&](const std::string& port) { applied = port; };
      context.onInterfaceScaleChanged = [&](int chosen) {
        // The dpi changes first, so that the refreshed panel is laid out at the new scale: 150
        // gives 96 * 150 / 100 = 144. All this happens while the chip press is still being
        // handled.
        UseDpi(96 * chosen / 100);
        manager_.UpdateOpenRequest(build(chosen));
      };
      return BuildAboutPopoverRequest(std::move(context));
    };
    auto inWindow = [&] {
      const RECT panel = manager_.PanelRect();
      EXPECT_TRUE(panel.left >= 0 && panel.top >= 0 && panel.right <= 800 && panel.bottom <= 600)
          << panel.left << "," << panel.top << "," << panel.right << "," << panel.bottom;
    };
    ASSERT_TRUE(manager_.Open(build(startPercent)));
    Paint();
    inWindow();
    ASSERT_TRUE(manager_.HandlePointerDown(
        Inside(Part("about.server.port-row", Part::kField, "about.server.port"))));
    HWND editor = manager_.TextEditor().SingleLineEditor();
    system_.SetWindowText(editor, "");
    manager_.HandleNativeTextChanged(editor);
    ASSERT_TRUE(system_.Type("90").ok);
    Paint();
    // Chips 150%, 75% and 200%; each press commits the port first.
    for (const char* chip : {"4", "1", "6"}) {
      SCOPED_TRACE(chip);
      ASSERT_TRUE(manager_.HandlePointerDown(Inside(Part(
          "about.display.scale", Part::kChip, std::string("about.display.scale.chip.") + chip))));
      Paint();
      inWindow();
      EXPECT_EQ(manager_.State().textValues.at("about.server.port"), "90");
    }
    // A refresh while the port is typed keeps the editor, which follows the field.
    ASSERT_TRUE(manager_.HandlePointerDown(
        Inside(Part("about.server.port-row", Part::kField, "about.server.port"))));
    // Puts the caret behind the two digits already there, so that typing 07 extends 90 to 9007
    // instead of replacing it.
    system_.SendMessage(editor, EM_SETSEL, 2, 2);
    ASSERT_TRUE(system_.Type("07").ok);
    // The last chip pressed was 200%, so this refresh repeats the current scale and tests nothing
    // but the open edit.
    ASSERT_TRUE(manager_.UpdateOpenRequest(build(200)));
    Paint();
    inWindow();
    EXPECT_EQ(manager_.ActiveEditKey(), "about.server.port");
    RECT placed{};
    system_.GetWindowRect(editor, &placed);
    const RECT field = Part("about.server.port-row", Part::kField, "about.server.port");
    // The refresh builds a new layout, so the editor window has to be moved with its field;
    // otherwise it would cover another row.
    EXPECT_EQ(placed.left, field.left);
    EXPECT_EQ(placed.top, field.top);
    ASSERT_TRUE(manager_.HandlePointerDown(
        Inside(Part("about.server.port-row", Part::kButton, "about.server.apply"))));
    EXPECT_EQ(applied, "9007");
    manager_.Close(PopoverDismissReason::kProgram);
  }
}

// However the user cancels, the field being edited is not committed on the way out; Apply
// commits it and hands it to the footer callback.
TEST_F(PopoverManagerTest, CancelLeavesTheFieldEditUncommittedAndApplyCommitsIt) {
  const std::string field = "add-events.single.cue.field";
  const std::string footer = "add-events.footer.single";
  enum class End { kCancelButton, kEscape, kPressOutside, kApply };
  struct Case {
    const char* name;
    End end;
    bool commits;
    const char* dismissed;
  };
  const std::vector<Case> cases = {
      {"cancel button", End::kCancelButton, false, "fields:3"},
      {"Escape twice", End::kEscape, false, "fields:2"},
      {"press outside", End::kPressOutside, false, "fields:3"},
      {"Apply", End::kApply, true, "fields:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PopoverOpenRequest request = Tracked("fields");
    request.primitives = AddEventsLikeList();
    std::vector<std::string> committed;
    request.onTextCommitted = [&](const std::string& key, const std::string& text,
                                  PopoverPrimitiveState&) {
      committed.push_back(key + "=" + text);
    };
    std::string applied = "none";
    request.onFooterButton = [&](const std::string& button, PopoverPrimitiveState& state) {
      applied = button + ":" + state.textValues[field];
      return true;
    };
    ASSERT_TRUE(manager_.Open(request));
    Paint();
    ASSERT_TRUE(
        manager_.HandlePointerDown(Inside(Part("add-events.single.cue", Part::kField, field))));
    ASSERT_TRUE(system_.Type("12").ok);
    Paint();
    // Commits reported up to this point are set aside, so that the comparison below sees only what
    // the way out adds.
    const std::size_t typed = committed.size();
    switch (c.end) {
      case End::kCancelButton:
        EXPECT_TRUE(manager_.HandlePointerDown(Inside(Part(footer, Part::kButton, "cancel"))));
        break;
      case End::kEscape:
        EXPECT_TRUE(manager_.HandleEscapeKey());
        EXPECT_TRUE(manager_.HandleEscapeKey());
        break;
      case End::kPressOutside:
        EXPECT_TRUE(manager_.HandlePointerDown(POINT{790, 590}));
        break;
      case End::kApply:
        EXPECT_TRUE(manager_.HandlePointerDown(
            Inside(Part(footer, Part::kButton, "add-events.add.single"))));
        break;
    }
    EXPECT_FALSE(manager_.IsOpen());
    EXPECT_EQ(dismissed.back(), c.dismissed);
    // Apply adds "add-events.single.cue.field=12" and the three ways to cancel add nothing.
    EXPECT_EQ(std::vector<std::string>(committed.begin() + typed, committed.end()),
              c.commits ? std::vector<std::string>{field + "=12"} : std::vector<std::string>{});
    // After the cancel button this is still "none": that button closes the popover with 3, like a
    // press outside, without reaching the footer callback.
    EXPECT_EQ(applied, c.commits ? "add-events.add.single:12" : "none");
  }
}

// At 150% in an 800 px window the event columns' toggles do not fit one line: every one of
// them still lies in the panel, in its list order, and answers a press.
TEST_F(PopoverManagerTest, EveryEventColumnToggleIsReachableAtLargeScale) {
  UseDpi(144);
  PopoverOpenRequest request = BuildEventTableColumnsPopoverRequest(
      {.anchor = RECT{20, 40, 80, 60}, .popoverId = "columns"});
  std::vector<std::string> toggled;
  request.onToggle = [&](const std::string& id, PopoverPrimitiveState&) {
    toggled.push_back(id);
    return false;
  };
  std::vector<std::string> ids;
  // The ids are gathered from the request itself, so the comparison with the laid out parts checks
  // that none is dropped or moved when the row wraps.
  for (const PopoverPrimitive& primitive : request.primitives) {
    if (const auto* row = std::get_if<PopoverToggleRow>(&primitive.value)) {
      for (const PopoverToggleButton& toggle : row->buttons) ids.push_back(toggle.id);
    }
  }
  ASSERT_EQ(ids.size(), 6u);
  ASSERT_TRUE(manager_.Open(request));
  Paint();
  const RECT content = manager_.ContentRect();
  const PopoverPrimitiveLayoutItem* row = Laid("event-table-columns.toggles");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->partIds, ids);
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    const RECT r = Part("event-table-columns.toggles", Part::kToggle, id);
    EXPECT_TRUE(r.left >= content.left && r.right <= content.right && r.top >= content.top &&
                r.bottom <= content.bottom);
  }
  const std::string notes = "event-table-columns.cue-notes";
  ASSERT_TRUE(manager_.HandlePointerDown(
      Inside(Part("event-table-columns.toggles", Part::kToggle, notes))));
  EXPECT_EQ(toggled, std::vector<std::string>{notes});
  // The new value is in the state although the callback returned false, so that answer does not
  // undo the toggle.
  EXPECT_TRUE(manager_.State().toggleValues.at(notes));
}

// In a window too short for its content the notes editor stays inside the content area, clear
// of the footer's buttons, and nothing of the panel is drawn outside it, down to a window
// shorter than the footer band.
TEST_F(PopoverManagerTest, ShortWindowKeepsTheEditorAndTheFooterInsideThePanel) {
  // Shared edges count as inside, so a rectangle that fills the outer one exactly passes.
  auto within = [](const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
  };
  for (const int height : {100, 30}) {
    SCOPED_TRACE(height);
    SetWindowPos(host_, nullptr, 0, 0, 800, height, SWP_NOZORDER);
    ASSERT_TRUE(manager_.Open(BuildNotesPopoverRequest(
        {.anchor = RECT{100, 4, 160, 20}, .popoverId = "notes", .notesText = "line"})));
    Paint();
    const RECT panel = manager_.PanelRect();
    ASSERT_LE(panel.bottom, height);
    // The clip rectangle is compared and not the full one, because an item taller than the visible
    // area may reach beyond the panel as long as the part shown does not.
    for (const PopoverPrimitiveLayoutItem& item : manager_.Layout().items) {
      EXPECT_TRUE(within(item.clipRect, panel)) << item.id;
    }
    // The editor is only required at 100 px. At 30 px the window is shorter than the footer band,
    // and the test asks no more than that everything stays inside the panel.
    if (height == 100) {
      ASSERT_EQ(manager_.ActiveEditKey(), "notes.text");
      RECT editor{};
      GetWindowRect(manager_.TextEditor().MultiLineEditor(), &editor);
      EXPECT_TRUE(within(editor, manager_.ContentRect()));
      // The editor is a window of its own and would take the presses wherever it covers the panel.
      // Finding the host at the cancel button shows that the button can still be pressed.
      EXPECT_EQ(system_.WindowAtPoint(Inside(Part("notes.footer", Part::kButton, "cancel"))),
                host_);
    }
    // The panel is painted once more into a recorder to read the clip rectangles really used for
    // drawing. An item list that fits would not reveal a clip set too large.
    test::RecordingBackend recorder;
    manager_.Paint(recorder);
    for (const auto& clip : recorder.Of(test::RecordingBackend::Op::kPushClip)) {
      EXPECT_TRUE(within(clip.rect, manager_.PanelRect()));
    }
    manager_.Close(PopoverDismissReason::kProgram);
  }
}

}  // namespace
}  // namespace vlt3::testing
