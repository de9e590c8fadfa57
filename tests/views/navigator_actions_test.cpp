/*
 * Exercises the navigator's actions on a ShowProject: clicks with and without modifiers, lock and
 * disable toggles, and the creation of timecodes, tracks and regions. The selection tests put a
 * known selection into show_.selection, describe the clicked row as a NavigatorNode, apply it, and
 * compare the reported result and the selected ids. The actions change show_ in place, so tests
 * that loop over a case table call SetUp again for each case. CheckModelInvariants catches actions
 * that give the expected result but leave the model inconsistent.
 */
#include "views/navigator_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/active_entities.h"
#include "model/model_lookups.h"
#include "model/product_id_source.h"
#include "model/structure_creation.h"
#include "support/model_invariants.h"
#include "views_test_show.h"

namespace vlt3::ui {
namespace {

// Nodes are filled by position: kind, timecode id, track id, region id, native marker/region id.
// Kind 1 is a track and 2 a timecode; 3 covers both regions and native entries, told apart by
// which of the last two ids is filled.
NavigatorNode TrackNode(const std::string& id) { return {1, "tc1", id, "", ""}; }
NavigatorNode TimecodeNode(const std::string& id) { return {2, id, "", "", ""}; }
NavigatorNode RegionNode(const std::string& id) { return {3, "tc1", "", id, ""}; }

// Holds a show and the rows displayed for it. Ranges are worked out from the rows while the
// records live in show_, so an id present in only one of the two stands for a stale or invisible
// row.
class NavigatorActionsTest : public ::testing::Test {
 protected:
  // Must stay repeatable, because the looping tests call it themselves. show_ is replaced before
  // anything is appended and visible_ is assigned as a whole, so trD, trE and rg2 do not pile up.
  void SetUp() override {
    show_ = test::MakeViewsTestShow();
    // Four tracks in tc1 so ranges have room: trA, trB, trD, trE.
    for (const char* id : {"trD", "trE"}) {
      TimecodeTrack track;
      track.id = id;
      track.name = id;
      show_.timecodes[0].tracks.push_back(track);
    }
    TimeRange second;
    second.id = "rg2";
    second.name = "Chorus";
    second.startSeconds = 30.0;
    second.durationSeconds = 10.0;
    show_.timecodes[0].ranges.push_back(second);
    // Rows in display order, which is the order a range follows. tc1 occurs twice, as the header
    // and in the timecode list. trC is left out on purpose for the invisible anchor case.
    visible_ = {TimecodeNode("tc1"), TrackNode("trA"),    TrackNode("trB"),
                TrackNode("trD"),    TrackNode("trE"),    RegionNode("rg1"),
                RegionNode("rg2"),   TimecodeNode("tc1"), TimecodeNode("tc2")};
  }

  ShowProject show_;
  std::vector<NavigatorNode> visible_;
};

// One click and its expected outcome. The fields are filled by position, and toggle, range and
// changed are three bools in a row, so a swapped pair would still compile. Only the selection of
// the given kind is compared.
struct SelectionCase {
  const char* name;
  SelectionEntityKind kind;
  std::vector<std::string> before;
  std::string primary;
  std::string anchor;
  NavigatorNode node;
  bool toggle;
  bool range;
  // Concerns the selection, not the view: a click on the only selected track gives false here and
  // still asks for kEvents.
  bool changed;
  TableView view;
  std::vector<std::string> after;
  std::string primaryAfter;
};

TEST_F(NavigatorActionsTest, SelectionRequestsFollowTheClickAndItsModifiers) {
  using K = SelectionEntityKind;
  // The removal cases fix where the primary goes. Taking trE out of trA, trB, trE moves it to trB,
  // the nearest selected row above, as trD in between is not selected. Taking trA out of trA, trD
  // finds nothing above, so trD, the first one left, becomes primary. A toggle on the only
  // selected track would empty the selection and so acts as a plain click. A plain click inside a
  // multi-selection keeps both the set and its primary.
  const std::vector<SelectionCase> cases = {
      {"plain click on the only selected track",
       K::kTrack,
       {"trA"},
       "trA",
       "trA",
       TrackNode("trA"),
       false,
       false,
       false,
       TableView::kEvents,
       {"trA"},
       "trA"},
      {"plain click keeps a multi-selection",
       K::kTrack,
       {"trA", "trB"},
       "trA",
       "trA",
       TrackNode("trB"),
       false,
       false,
       false,
       TableView::kEvents,
       {"trA", "trB"},
       "trA"},
      {"plain click selects one track",
       K::kTrack,
       {"trA", "trB"},
       "trA",
       "trA",
       TrackNode("trD"),
       false,
       false,
       true,
       TableView::kEvents,
       {"trD"},
       "trD"},
      {"toggle on the only selected track acts as a plain click",
       K::kTrack,
       {"trA"},
       "trA",
       "trA",
       TrackNode("trA"),
       true,
       false,
       false,
       TableView::kEvents,
       {"trA"},
       "trA"},
      {"toggle adds a track",
       K::kTrack,
       {"trA"},
       "trA",
       "trA",
       TrackNode("trD"),
       true,
       false,
       true,
       TableView::kEvents,
       {"trA", "trD"},
       "trD"},
      {"toggle removing the primary moves it to the nearest above",
       K::kTrack,
       {"trA", "trB", "trE"},
       "trE",
       "trE",
       TrackNode("trE"),
       true,
       false,
       true,
       TableView::kEvents,
       {"trA", "trB"},
       "trB"},
      {"toggle removing the first falls back to the first selected",
       K::kTrack,
       {"trA", "trD"},
       "trA",
       "trA",
       TrackNode("trA"),
       true,
       false,
       true,
       TableView::kEvents,
       {"trD"},
       "trD"},
      {"range from the anchor in display order",
       K::kTrack,
       {"trB"},
       "trB",
       "trB",
       TrackNode("trE"),
       false,
       true,
       true,
       TableView::kEvents,
       {"trB", "trD", "trE"},
       "trE"},
      {"range upwards includes both ends",
       K::kTrack,
       {"trE"},
       "trE",
       "trE",
       TrackNode("trA"),
       false,
       true,
       true,
       TableView::kEvents,
       {"trA", "trB", "trD", "trE"},
       "trA"},
      {"range without an anchor selects the row",
       K::kTrack,
       {},
       "",
       "",
       TrackNode("trD"),
       false,
       true,
       true,
       TableView::kEvents,
       {"trD"},
       "trD"},
      {"range with an invisible anchor selects the row",
       K::kTrack,
       {"trC"},
       "trC",
       "trC",
       TrackNode("trB"),
       false,
       true,
       true,
       TableView::kEvents,
       {"trB"},
       "trB"},
      {"range over regions",
       K::kRegion,
       {"rg1"},
       "rg1",
       "rg1",
       RegionNode("rg2"),
       false,
       true,
       true,
       TableView::kMarkersRegions,
       {"rg1", "rg2"},
       "rg2"},
      {"timecode click shows the tracks",
       K::kTimecode,
       {"tc1"},
       "tc1",
       "tc1",
       TimecodeNode("tc2"),
       false,
       false,
       true,
       TableView::kTracks,
       {"tc2"},
       "tc2"},
      {"section header is not selectable",
       K::kTrack,
       {"trA"},
       "trA",
       "trA",
       NavigatorNode{0, "tc1", "", "", ""},
       false,
       false,
       false,
       TableView::kCues,
       {"trA"},
       "trA"},
  };
  for (const SelectionCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    SetUp();
    SelectionModel& selection = show_.selection;
    // The case's own set, primary and anchor go in after the track is activated, so they are what
    // the request meets for that kind.
    if (tc.kind == SelectionEntityKind::kTrack && !tc.primary.empty()) {
      SetActiveTrack(show_, selection, tc.primary);
    }
    std::vector<std::string_view> before(tc.before.begin(), tc.before.end());
    selection.SetSelection(tc.kind, MakeSelectionIdSet(before), tc.primary, tc.anchor);
    // kCues is the view in use before the click. Only the section header case expects it back, so
    // a result that merely echoes the current view fails the others.
    NavigatorSelectionRequest request{tc.node, tc.toggle, tc.range, visible_, TableView::kCues};
    const NavigatorSelectionResult result =
        ApplyNavigatorSelectionRequest(show_, selection, request);
    EXPECT_EQ(result.changed, tc.changed);
    EXPECT_EQ(result.view, tc.view);
    std::vector<std::string_view> after(tc.after.begin(), tc.after.end());
    EXPECT_EQ(selection.SelectedIds(tc.kind), MakeSelectionIdSet(after));
    EXPECT_EQ(selection.PrimaryId(tc.kind), tc.primaryAfter);
    EXPECT_TRUE(test::CheckModelInvariants(show_));
  }
}

// Markers/regions rows are regions or native markers/regions: a range or toggle over them keeps
// to the clicked row's own kind, so neither selection is handed ids of the other.
TEST_F(NavigatorActionsTest, ModifiedClicksOnMarkerRegionRowsKeepToTheClickedKind) {
  using K = SelectionEntityKind;
  // The kinds alternate so that each range crosses a row of the other kind: rg1 to rg2 passes nr1,
  // and nr1 to nm1 passes rg2. The row passed over must stay out of the selection.
  const NavigatorNode native1{3, "tc1", "", "", "nr1"};
  const NavigatorNode native2{3, "tc1", "", "", "nm1"};
  const std::vector<NavigatorNode> visible = {RegionNode("rg1"), native1, RegionNode("rg2"),
                                              native2};
  struct Case {
    const char* name;
    K kind;
    std::string first;
    NavigatorNode node;
    bool toggle;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"range over regions", K::kRegion, "rg1", RegionNode("rg2"), false, {"rg1", "rg2"}},
      {"range over native entries", K::kNativeMarkerRegion, "nr1", native2, false, {"nr1", "nm1"}},
      {"toggle off a region", K::kRegion, "rg1", RegionNode("rg1"), true, {"rg2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    SelectionModel& selection = show_.selection;
    // A toggle case starts with both regions selected, so that removing rg1 leaves rg2; a range
    // case starts from its anchor alone.
    const SelectionIdSet start = c.toggle ? SelectionIdSet{"rg1", "rg2"} : SelectionIdSet{c.first};
    selection.SetSelection(c.kind, start, c.first, c.first);
    NavigatorSelectionRequest request{c.node, c.toggle, !c.toggle, visible, TableView::kEvents};
    EXPECT_TRUE(ApplyNavigatorSelectionRequest(show_, selection, request).changed);
    std::vector<std::string_view> after(c.after.begin(), c.after.end());
    EXPECT_EQ(selection.SelectedIds(c.kind), MakeSelectionIdSet(after));
    EXPECT_TRUE(test::CheckModelInvariants(show_));
  }
}

// The steps share one show without a reset, so their order matters: the marker step starts from
// the two selected timecodes, and the unassigned step needs the marker selected before it.
TEST_F(NavigatorActionsTest, SelectingMarkersAndSecondTimecodes) {
  SelectionModel& selection = show_.selection;
  SetActiveTrack(show_, selection, "trA");
  // A second timecode by toggle clears track, events and regions.
  NavigatorSelectionRequest request{TimecodeNode("tc2"), true, false, visible_, TableView::kEvents};
  EXPECT_TRUE(ApplyNavigatorSelectionRequest(show_, selection, request).changed);
  // Activating trA also selected its timecode tc1, so toggling tc2 on makes two.
  EXPECT_EQ(selection.SelectedIds(SelectionEntityKind::kTimecode).size(), 2u);
  EXPECT_TRUE(selection.SelectedIds(SelectionEntityKind::kTrack).empty());
  EXPECT_TRUE(selection.SelectedIds(SelectionEntityKind::kEvent).empty());
  EXPECT_TRUE(test::CheckModelInvariants(show_));

  const std::string markerId = show_.native_marker_regions.front().id;
  const NavigatorNode marker{3, "tc1", "", "", markerId};
  const NavigatorSelectionResult r =
      ApplyNavigatorSelection(show_, selection, marker, TableView::kEvents);
  EXPECT_TRUE(r.changed);
  EXPECT_EQ(r.view, TableView::kMarkersRegions);
  EXPECT_TRUE(selection.Contains(SelectionEntityKind::kNativeMarkerRegion, markerId));
  EXPECT_TRUE(selection.SelectedIds(SelectionEntityKind::kRegion).empty());

  // Kind 4 is the unassigned row and carries no ids. Clicking it drops the marker selected above
  // and still asks for the markers and regions view.
  const NavigatorSelectionResult unassigned = ApplyNavigatorSelection(
      show_, selection, NavigatorNode{4, "", "", "", ""}, TableView::kEvents);
  EXPECT_EQ(unassigned.view, TableView::kMarkersRegions);
  EXPECT_TRUE(selection.SelectedIds(SelectionEntityKind::kNativeMarkerRegion).empty());

  // A markers row without a marker or region stands for its timecode alone.
  SetActiveTrack(show_, selection, "trA");
  const NavigatorSelectionResult bare = ApplyNavigatorSelection(
      show_, selection, NavigatorNode{3, "tc1", "", "", ""}, TableView::kEvents);
  EXPECT_EQ(bare.view, TableView::kMarkersRegions);
  EXPECT_TRUE(selection.Contains(SelectionEntityKind::kTimecode, "tc1"));
  // trA was active just before the click, so an empty track set shows that the click cleared it.
  EXPECT_TRUE(selection.SelectedIds(SelectionEntityKind::kTrack).empty());
  EXPECT_TRUE(selection.SelectedIds(SelectionEntityKind::kEvent).empty());
  EXPECT_TRUE(test::CheckModelInvariants(show_));
}

// The rows were built before the console, an undo or a reload took records away: a click on
// such a row leaves the whole selection as it was, and a range over one skips it.
TEST_F(NavigatorActionsTest, ClicksOnRowsWhoseRecordVanishedChangeNothing) {
  using K = SelectionEntityKind;
  const NavigatorNode nativeNode{3, "tc1", "", "", "nr1"};
  std::vector<NavigatorNode> visible = visible_;
  visible.push_back(nativeNode);
  struct Case {
    const char* name;
    NavigatorNode node;
    bool toggle;
    bool range;
  };
  const Case cases[] = {
      {"plain click on a deleted track", TrackNode("trD"), false, false},
      {"toggle on a deleted track", TrackNode("trD"), true, false},
      {"range to a deleted track", TrackNode("trD"), false, true},
      {"plain click on a deleted region", RegionNode("rg2"), false, false},
      {"toggle on a deleted region", RegionNode("rg2"), true, false},
      {"plain click on a deleted native region", nativeNode, false, false},
      {"toggle on a deleted native region", nativeNode, true, false},
      {"plain click on a deleted timecode", TimecodeNode("tc2"), false, false},
      {"toggle on a deleted timecode", TimecodeNode("tc2"), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    SelectionModel& selection = show_.selection;
    SetActiveTrack(show_, selection, "trA");
    selection.SelectTracks({"trA", "trB"}, "trA", "trA");
    selection.SelectRegions({"rg1"}, "rg1", "rg1");
    selection.SelectMarkerRegions({"nm1"}, "nm1", "nm1");
    const SelectionModel before = selection;
    // The records go straight out of the show while visible still lists their rows. None of the
    // erased ids was passed to the select calls above, so any difference from the saved copy comes
    // from the click itself.
    std::erase_if(show_.timecodes[0].tracks, [](const auto& t) { return t.id == "trD"; });
    std::erase_if(show_.timecodes[0].ranges, [](const auto& r) { return r.id == "rg2"; });
    std::erase_if(show_.native_marker_regions, [](const auto& n) { return n.id == "nr1"; });
    std::erase_if(show_.timecodes, [](const auto& t) { return t.id == "tc2"; });
    NavigatorSelectionRequest request{c.node, c.toggle, c.range, visible, TableView::kCues};
    const NavigatorSelectionResult result =
        ApplyNavigatorSelectionRequest(show_, selection, request);
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(result.view, TableView::kCues);
    // Compares the kinds that were not clicked as well, to catch a click that clears another
    // kind's selection. Going through them by number relies on SelectionEntityKind counting from
    // zero without gaps.
    for (std::size_t k = 0; k < kSelectionEntityKindCount; ++k) {
      const K kind = static_cast<K>(k);
      SCOPED_TRACE(k);
      EXPECT_EQ(selection.SelectedIds(kind), before.SelectedIds(kind));
      EXPECT_EQ(selection.PrimaryId(kind), before.PrimaryId(kind));
      EXPECT_EQ(selection.AnchorId(kind), before.AnchorId(kind));
    }
  }

  // A range may also cross a stale row between two live ends. visible_ still runs trA, trB, trD,
  // trE, so the range spans four rows and selects the three whose tracks exist.
  SetUp();
  SetActiveTrack(show_, show_.selection, "trA");
  std::erase_if(show_.timecodes[0].tracks, [](const auto& t) { return t.id == "trD"; });
  NavigatorSelectionRequest request{TrackNode("trE"), false, true, visible_, TableView::kEvents};
  EXPECT_TRUE(ApplyNavigatorSelectionRequest(show_, show_.selection, request).changed);
  EXPECT_EQ(show_.selection.SelectedIds(K::kTrack), (SelectionIdSet{"trA", "trB", "trE"}));
}

// The active timecode shows in its header and tracks section as well as in the timecode list;
// a range over the list follows the list's order.
TEST_F(NavigatorActionsTest, TimecodeRangesFollowTheTimecodeList) {
  struct Case {
    const char* name;
    std::string anchor;
    NavigatorNode node;
    SelectionIdSet after;
  };
  // The extra tc1 rows sit above tc0. Measured from them, a range between tc1 and tc3 would run
  // over the whole list and take in tc0. The first two cases expect tc1, tc2, tc3, so tc1 has to
  // be located by its row in the list.
  const Case cases[] = {
      {"from the active timecode down the list", "tc1", TimecodeNode("tc3"), {"tc1", "tc2", "tc3"}},
      {"from the list up to the header", "tc3", TimecodeNode("tc1"), {"tc1", "tc2", "tc3"}},
      {"across the active timecode", "tc0", TimecodeNode("tc2"), {"tc0", "tc1", "tc2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // tc0 is appended behind the timecodes already in the show but displayed before tc1, so a
    // range that followed storage order would give a different set.
    for (const char* id : {"tc0", "tc3"}) {
      Timecode timecode;
      timecode.id = id;
      timecode.name = id;
      show_.timecodes.push_back(timecode);
    }
    SelectionModel& selection = show_.selection;
    SetActiveTimecode(show_, selection, "tc1");
    selection.SelectTimecodes({c.anchor}, c.anchor, c.anchor);
    const std::vector<NavigatorNode> visible = {
        TimecodeNode("tc1"), TimecodeNode("tc1"), TrackNode("trA"),    TrackNode("trB"),
        TimecodeNode("tc0"), TimecodeNode("tc1"), TimecodeNode("tc2"), TimecodeNode("tc3")};
    NavigatorSelectionRequest request{c.node, false, true, visible, TableView::kEvents};
    EXPECT_TRUE(ApplyNavigatorSelectionRequest(show_, selection, request).changed);
    EXPECT_EQ(selection.SelectedIds(SelectionEntityKind::kTimecode), c.after);
    EXPECT_TRUE(test::CheckModelInvariants(show_));
  }
}

// Toggling a track off keeps the anchor the user set, so the next range starts from it.
TEST_F(NavigatorActionsTest, ARangeAfterAToggleStartsFromTheKeptAnchor) {
  SelectionModel& selection = show_.selection;
  SetActiveTrack(show_, selection, "trA");
  // Primary trD and anchor trA differ, so the checks below can tell which of the two a step used.
  selection.SelectTracks({"trA", "trB", "trD"}, "trD", "trA");
  NavigatorSelectionRequest toggle{TrackNode("trB"), true, false, visible_, TableView::kEvents};
  EXPECT_TRUE(ApplyNavigatorSelectionRequest(show_, selection, toggle).changed);
  EXPECT_EQ(selection.AnchorId(SelectionEntityKind::kTrack), "trA");
  EXPECT_EQ(selection.PrimaryId(SelectionEntityKind::kTrack), "trD");
  NavigatorSelectionRequest range{TrackNode("trE"), false, true, visible_, TableView::kEvents};
  EXPECT_TRUE(ApplyNavigatorSelectionRequest(show_, selection, range).changed);
  // Starting at trA, the range brings trB back; starting at the primary trD, it would hold only
  // trD and trE.
  EXPECT_EQ(selection.SelectedIds(SelectionEntityKind::kTrack),
            (SelectionIdSet{"trA", "trB", "trD", "trE"}));
  EXPECT_TRUE(test::CheckModelInvariants(show_));
}

TEST_F(NavigatorActionsTest, StateActionsReportWhatTheyDid) {
  struct Case {
    NavigatorNode node;
    EntityState start;
    NavigatorRowStateAction action;
    bool changed;
    const char* message;
  };
  using A = NavigatorRowStateAction;
  // A lock toggle locks whatever is not locked yet, so the disabled region reports 'locked' and
  // not 'unlocked'. A missing track and a timecode row report no change and an empty message.
  // Messages are compared word for word.
  const std::vector<Case> cases = {
      {TrackNode("trA"), EntityState::kNormal, A::kToggleLocked, true, "Track 'Lights' locked"},
      {TrackNode("trA"), EntityState::kLocked, A::kToggleLocked, true, "Track 'Lights' unlocked"},
      {TrackNode("trA"), EntityState::kNormal, A::kToggleDisabled, true, "Track 'Lights' disabled"},
      {TrackNode("trA"), EntityState::kDisabled, A::kToggleDisabled, true,
       "Track 'Lights' enabled"},
      {RegionNode("rg1"), EntityState::kDisabled, A::kToggleLocked, true, "Region 'Verse' locked"},
      {RegionNode("rg1"), EntityState::kLocked, A::kToggleLocked, true, "Region 'Verse' unlocked"},
      {TrackNode("gone"), EntityState::kNormal, A::kToggleLocked, false, ""},
      {TimecodeNode("tc1"), EntityState::kNormal, A::kToggleLocked, false, ""},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.message);
    SetUp();
    // FindTrack gives null for an id such as "gone", and then there is no track state to prepare.
    if (TimecodeTrack* track = FindTrack(show_, tc.node.trackId)) track->state = tc.start;
    for (TimeRange& range : show_.timecodes[0].ranges) {
      if (range.id == tc.node.regionId) range.state = tc.start;
    }
    const NavigatorActionResult r = ApplyNavigatorRowStateAction(show_, tc.node, tc.action);
    EXPECT_EQ(r.changed, tc.changed);
    EXPECT_EQ(r.message, tc.message);
    EXPECT_TRUE(test::CheckModelInvariants(show_));
  }
  const NavigatorNode native{3, "tc1", "", "", show_.native_marker_regions.front().id};
  const NavigatorActionResult r =
      ApplyNavigatorRowStateAction(show_, native, NavigatorRowStateAction::kToggleLocked);
  // No change comes with a text here, unlike the two silent cases above, so success has to be read
  // from changed and not from the message.
  EXPECT_FALSE(r.changed);
  EXPECT_EQ(r.message, "Native marker/region state editing is not wired yet");
}

TEST_F(NavigatorActionsTest, CreationsSelectWhatTheyCreate) {
  ModelMutationContext context(show_, test::NumberedProductIds());
  const NavigatorCreateResult tc = CreateNavigatorTimecode(show_, context, show_.selection);
  // ASSERT rather than EXPECT, because tc.id becomes the parent of the next track and a failure
  // here would only cause a misleading second one.
  ASSERT_TRUE(tc.created) << tc.message;
  EXPECT_FALSE(tc.message.empty());
  EXPECT_TRUE(show_.selection.Contains(SelectionEntityKind::kTimecode, tc.id));
  const NavigatorCreateResult track = CreateNavigatorTrack(show_, context, show_.selection, tc.id);
  ASSERT_TRUE(track.created) << track.message;
  EXPECT_NE(FindTrack(show_, track.id), nullptr);
  const NavigatorCreateResult region =
      CreateNavigatorRegion(show_, show_.selection, "tc1", 50.0, 5.0, 0);
  ASSERT_TRUE(region.created) << region.message;
  EXPECT_NE(FindTimeRange(show_, region.id), nullptr);
  // An unknown timecode id is refused with a message, and the last check confirms that the failed
  // attempt left the model consistent.
  const NavigatorCreateResult missing =
      CreateNavigatorTrack(show_, context, show_.selection, "nowhere");
  EXPECT_FALSE(missing.created);
  EXPECT_FALSE(missing.message.empty());
  EXPECT_TRUE(test::CheckModelInvariants(show_));
}

}  // namespace
}  // namespace vlt3::ui
