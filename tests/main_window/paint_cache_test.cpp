// What a paint reuses from the last one (the ribbons' presentations, the indexes of the whole
// model) in the host's window: a paint with nothing changed builds nothing again, and after every
// kind of edit the window shows, pixel for pixel, what a paint that builds everything anew shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cue_cell_popover_fixture.h"
#include "model/model_lookups.h"
#include "ribbon_model/ribbon_actions.h"
#include "support/sync_test_peer.h"
#include "sync/sync_test_doubles.h"

namespace vlt3 {
namespace {

using reaper::SyncNodeKind;

constexpr int kCueNumberColumn = 0;

class PaintCacheTest : public test::KeypadCuePopoverTest {
 protected:
  // Events in the centre, cues beside them, Track 1 active with the edit cursor after its events.
  void OpenPainted() {
    OpenShow();
    window_->SetSidePaneWidth(640);
    host_->Windows().Advance(300);
    Center().SetActiveView(ui::TableView::kEvents);
    window_->SideContainer().SetActiveView(ui::TableView::kCues);
    Model().selection.SetSingle(SelectionEntityKind::kSequence, "seq-a");
    SelectTrack("tr-a");
    Project().cursor = 10.0;
    Repaint();
  }

  std::vector<LICE_pixel> Shot() {
    Repaint();
    LICE_MemBitmap shot;
    EXPECT_TRUE(host_->Windows().TryCapture(window_->GetHwnd(), &shot));
    std::vector<LICE_pixel> pixels;
    for (int y = 0; y < shot.getHeight(); ++y) {
      const LICE_pixel* row = shot.getBits() + static_cast<std::ptrdiff_t>(y) * shot.getRowSpan();
      pixels.insert(pixels.end(), row, row + shot.getWidth());
    }
    return pixels;
  }

  // The paint after the edit equals a paint at a new revision, which builds every presentation
  // and index of the model again.
  void ExpectPaintedAsBuiltAnew(const std::string& edit) {
    const std::vector<LICE_pixel> painted = Shot();
    const int builds = window_->RibbonPresentationBuildCount();
    window_->MarkModelChangedForPaint();
    const std::vector<LICE_pixel> anew = Shot();
    EXPECT_GT(window_->RibbonPresentationBuildCount(), builds) << edit;
    EXPECT_TRUE(painted == anew) << "after " << edit << " the paint showed an out-of-date ribbon";
  }

  // The label of the action as the last paint shows it.
  std::string PaintedLabel(RibbonHost host, ui::TableView view, const char* name) {
    Ribbon& ribbon = host == RibbonHost::kSide ? window_->SideRibbon() : window_->MainRibbon();
    RECT rect{};
    if (!ribbon.TryGetActionRect(MakeRibbonActionId(host, view, name), rect)) return "<none>";
    RibbonAction action;
    bool drop = false;
    return ribbon.TryGetActionAtPoint(MidPoint(rect), action, &drop) ? action.label : "<none>";
  }

  // Clicks the action's main part where the last paint put it.
  void Press(RibbonHost host, ui::TableView view, const char* name) {
    Repaint();
    Ribbon& ribbon = host == RibbonHost::kSide ? window_->SideRibbon() : window_->MainRibbon();
    const std::string id = MakeRibbonActionId(host, view, name);
    RECT rect{};
    ASSERT_TRUE(ribbon.TryGetActionRect(id, rect)) << id;
    POINT point = MidPoint(rect);
    RECT drop{};
    if (ribbon.TryGetActionDropRect(id, drop) && drop.left > rect.left) {
      point.x = (rect.left + drop.left) / 2;
    }
    host_->Windows().Click(Screen(point), windowing::MouseButton::kLeft, false);
  }

  // A peer's table renaming cue 1, committed through the window like a user's edit.
  void ApplyPeerRename() {
    test::SyncTestPeer peer;
    const std::function<void()> serve = [this] { window_->PollRelease4SyncServer(); };
    ASSERT_TRUE(peer.Connect(window_->SyncServerObject()->BoundPort()));
    ASSERT_TRUE(peer.SendFrame("HELLO\t1"));
    ASSERT_TRUE(peer.ServeUntilFrame(serve).has_value());
    ASSERT_TRUE(peer.SendFrame("OPEN\t~n"));
    ASSERT_TRUE(peer.ServeUntilFrame(serve).has_value());
    const std::string rows =
        reaper::test::Row(SyncNodeKind::kSequence, "seq-a", {}) +
        reaper::test::Row(SyncNodeKind::kCue, "cue-1", {{"name", "Cue 1|Renamed by the peer"}});
    ASSERT_TRUE(peer.SendFrame(reaper::test::TableBody({}, rows)));
    ASSERT_TRUE(peer.ServeUntilFrame(serve).has_value());
    peer.Close();
  }
};

TEST_F(PaintCacheTest, APaintWithNothingChangedBuildsNoRibbonAgain) {
  OpenPainted();
  const int builds = window_->RibbonPresentationBuildCount();
  Repaint();
  Repaint();
  EXPECT_EQ(window_->RibbonPresentationBuildCount(), builds);

  // The event add label reads the edit cursor: moving it is a change, and so is a selection.
  const std::string label = PaintedLabel(RibbonHost::kMain, ui::TableView::kEvents, "add");
  Project().cursor = 0.5;
  Repaint();
  EXPECT_GT(window_->RibbonPresentationBuildCount(), builds);
  EXPECT_NE(PaintedLabel(RibbonHost::kMain, ui::TableView::kEvents, "add"), label);
  const int afterCursor = window_->RibbonPresentationBuildCount();
  Model().selection.SetSingle(SelectionEntityKind::kEvent, "ev-a");
  Repaint();
  EXPECT_GT(window_->RibbonPresentationBuildCount(), afterCursor);
}

TEST_F(PaintCacheTest, EveryKindOfEditIsPaintedAsTheModelNowIs) {
  OpenPainted();
  std::string created;
  struct Edit {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<Edit> edits = {
      {"event add",
       [&] {
         // Before every event the add label names the cue the new event gets.
         Project().cursor = 0.5;
         Repaint();
         const std::string before = PaintedLabel(RibbonHost::kMain, ui::TableView::kEvents, "add");
         ASSERT_TRUE(Run("VLT3_CreateEventAtCursor")) << Status();
         created = FindTrack(Model(), "tr-a")->events.back().id;
         Repaint();
         EXPECT_NE(PaintedLabel(RibbonHost::kMain, ui::TableView::kEvents, "add"), before);
       }},
      {"selection", [&] { SelectEvents({created}); }},
      {"event move",
       [&] {
         Project().cursor = 12.0;
         Press(RibbonHost::kMain, ui::TableView::kEvents, "cursor");
         ASSERT_NEAR(Position(created), 12.0, 1e-9) << Status();
       }},
      {"event delete",
       [&] {
         ASSERT_TRUE(Run("VLT3_DeleteSelectedEvents")) << Status();
         ASSERT_EQ(FindEvent(Model(), created), nullptr);
       }},
      {"cue add",
       [&] {
         const std::size_t cues = FindSequence(Model(), "seq-a")->cues.size();
         Press(RibbonHost::kSide, ui::TableView::kCues, "add");
         ASSERT_EQ(FindSequence(Model(), "seq-a")->cues.size(), cues + 1) << Status();
       }},
      {"cue renumber",
       [&] {
         Model().selection.SetSelection(SelectionEntityKind::kCue, {"cue-2", "cue-3"}, "cue-2",
                                        "cue-2");
         Repaint();
         ASSERT_TRUE(window_->OpenCueRenumberPopoverForResolvedCell(
             window_->SideContainer(), "side",
             Cell(window_->SideContainer(), kCueNumberColumn, "cue-2")));
         ClickPopover("cue-renumber.step", PopoverPrimitivePart::kChip,
                      "cue-renumber.step.preset.10");
         ClickPopover("cue-renumber.footer", PopoverPrimitivePart::kButton, "cue-renumber.apply");
         ASSERT_NE(FindCue(Model(), "cue-3")->number, 3.0) << Status();
       }},
      {"undo", [&] { ASSERT_TRUE(host_->RunAction(host::kUndoCommand)); }},
      {"redo", [&] { ASSERT_TRUE(host_->RunAction(host::kRedoCommand)); }},
      {"project reload",
       [&] {
         // The project as saved now, opened again after one more event was added.
         std::string error;
         const std::string saved = scratch_.File("saved.rpp");
         ASSERT_TRUE(host_->SaveProject(&Project(), saved, &error)) << error;
         Project().cursor = 20.0;
         ASSERT_TRUE(Run("VLT3_CreateEventAtCursor")) << Status();
         const std::size_t events = Model().CountEvents();
         Repaint();
         ASSERT_TRUE(host_->OpenProject(saved, false, &error)) << error;
         window_->PollReaperState();
         ASSERT_EQ(Model().CountEvents(), events - 1);
       }},
      {"peer table",
       [&] {
         Model().selection.SetSingle(SelectionEntityKind::kCue, "cue-1");
         Repaint();
         ApplyPeerRename();
         ASSERT_EQ(FindCue(Model(), "cue-1")->name, "Renamed by the peer") << Status();
       }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    Repaint();
    edit.run();
    if (HasFatalFailure()) return;
    ExpectPaintedAsBuiltAnew(edit.name);
  }
}

}  // namespace
}  // namespace vlt3
