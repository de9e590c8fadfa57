// The window's cue clipboard end to end, and every clipboard surviving a switch of REAPER's
// project tab.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clipboard_fixture.h"
#include "persistence/project_state_codec.h"
#include "support/new_project.h"

namespace vlt3 {
namespace {

using Kind = SelectionEntityKind;

// Copies cues, events and regions through the window's commands and checks the paste against the
// live model, the stored project state and the undo history. The cue tests follow how the
// selection picks both the source sequence and the number a pasted cue gets, and that a failed
// paste leaves nothing behind. The last test moves between two project tabs, where the model is
// replaced but the clipboards are kept. Steps within a test build on each other, since each paste
// uses whatever was copied last.
class CueClipboardTest : public test::ClipboardCommandsTest {
 protected:
  // Gives the cue numbers in the sequence's own order, so comparisons also check where a cue was
  // inserted. The sequence must exist in the model.
  std::vector<double> Numbers(const ShowProject& model, const char* sequenceId) {
    std::vector<double> numbers;
    for (const Cue& cue : FindSequence(model, sequenceId)->cues) numbers.push_back(cue.number);
    return numbers;
  }
};

TEST_F(CueClipboardTest, TheSelectedCuesSequenceStandsInForASelectedSequence) {
  Open(test::ClipboardShow());
  EXPECT_FALSE(window_->PasteCuesFromClipboard());
  EXPECT_EQ(Status(), "Copy one or more cues before pasting");
  // With neither a sequence nor a cue selected there is nothing to tell the copy which sequence is
  // meant.
  Model().selection.Clear(Kind::kSequence);
  Select(Kind::kCue, {});
  EXPECT_FALSE(window_->CopySelectedCuesToClipboard());
  EXPECT_EQ(Status(), "Select a sequence before copying cues");

  Select(Kind::kCue, {"cue-2"});
  ASSERT_TRUE(window_->CopySelectedCuesToClipboard()) << Status();
  EXPECT_EQ(Status(), "Copied 1 cue");
  // The selected cue sets where the paste goes: the copy of cue 2 follows cue 3 and becomes number
  // 4.
  Select(Kind::kCue, {"cue-3"});
  const std::size_t points = UndoPoints();
  ASSERT_TRUE(window_->PasteCuesFromClipboard()) << Status();
  EXPECT_EQ(LastUndoLabel(), "VLT3: Paste Cues");
  EXPECT_EQ(UndoPoints(), points + 1);
  EXPECT_EQ(Numbers(StoredModel(), "seq-a"), (std::vector<double>{1.0, 2.0, 3.0, 4.0}));
  EXPECT_EQ(Model().selection.FocusedSurface(), SelectionFocusedSurface::kCueTable);

  // With no cue selected the copy lands on the first whole number, where cue 1 is: it is only
  // selected.
  Model().selection.SetSingle(Kind::kSequence, "seq-a");
  Select(Kind::kCue, {});
  const std::string stored = StoredText();
  ASSERT_TRUE(window_->PasteCuesFromClipboard()) << Status();
  EXPECT_EQ(Status(), "Selected cues");
  // The one extra point is from the first paste; selecting existing cues adds none.
  EXPECT_EQ(UndoPoints(), points + 1) << "no undo point";
  EXPECT_EQ(StoredText(), stored);
  EXPECT_EQ(Model().selection.SelectedIds(Kind::kCue), SelectionIdSet({"cue-1"}));

  // Cues of another sequence than the active one are not copied, and the clipboard stays.
  Model().selection.SetSingle(Kind::kSequence, "seq-b");
  Select(Kind::kCue, {"cue-1", "cue-2"});
  EXPECT_FALSE(window_->CopySelectedCuesToClipboard());
  EXPECT_EQ(Status(), "Select one or more cues to copy");
  // The single item is still the copy of cue-2, so the refused copy did not empty the clipboard.
  ASSERT_EQ(window_->CueClipboard().items.size(), 1u);

  // The same clipboard pastes into another sequence.
  ASSERT_TRUE(window_->PasteCuesFromClipboard()) << Status();
  EXPECT_EQ(Numbers(Model(), "seq-b").size(), 1u);
}

TEST_F(CueClipboardTest, APasteWhoseCueIdsCannotBePublishedLeavesTheModelAsItWas) {
  Open(test::ClipboardShow());
  Model().selection.Clear(Kind::kSequence);
  Select(Kind::kCue, {"cue-1", "cue-2"});
  ASSERT_TRUE(window_->CopySelectedCuesToClipboard()) << Status();
  Select(Kind::kCue, {"cue-3"});
  // The whole live model is kept as text, so any leftover of the failed paste shows, even one that
  // was never stored.
  const std::string model = ProjectStateCodec::Serialize(Model());
  const std::string stored = StoredText();
  const std::size_t points = UndoPoints();

  // The new cues are in the sequence when their ids fail to publish.
  window_->SetProductIdPublicationFailureForTesting(true);
  EXPECT_FALSE(window_->PasteCuesFromClipboard());
  EXPECT_EQ(Status(), "Unable to publish Cue identity");
  EXPECT_EQ(ProjectStateCodec::Serialize(Model()), model);
  EXPECT_EQ(StoredText(), stored);
  EXPECT_EQ(UndoPoints(), points);
  // A commit left open by the failure would show here.
  EXPECT_FALSE(window_->OpenProductCommit().has_value());

  // The clipboard and the selected cue-3 are unchanged, so the same paste now succeeds: two cues
  // after 3 become 4 and 5, under one undo point.
  window_->SetProductIdPublicationFailureForTesting(false);
  ASSERT_TRUE(window_->PasteCuesFromClipboard()) << Status();
  EXPECT_EQ(Numbers(StoredModel(), "seq-a"), (std::vector<double>{1.0, 2.0, 3.0, 4.0, 5.0}));
  EXPECT_EQ(UndoPoints(), points + 1);
}

TEST_F(CueClipboardTest, EveryClipboardPastesIntoTheProjectOfAnotherTab) {
  ShowProject show = test::ClipboardShow();
  show.timecodes[0].ranges = {TimeRange{"rg-1", "Intro", 1.0, 2.0}};
  Open(show);
  SetActiveTrack("tr-a");
  SelectEvents({"ev-a"});
  ASSERT_TRUE(window_->CopySelectedEventsToClipboard());
  // Taken by value before the tab changes, to compare with what the window holds afterwards.
  const std::vector<MainWindow::EventClipboardItem> events = window_->EventClipboard();
  Model().selection.Clear(Kind::kSequence);
  Select(Kind::kCue, {"cue-1", "cue-2"});
  ASSERT_TRUE(window_->CopySelectedCuesToClipboard());

  test::NewProjectAsMainWindowTakesIt(*host_);
  host_->Windows().Advance(300);
  ASSERT_NE(window_->LoadedProjectIdentity().find('|'), std::string::npos);
  ASSERT_EQ(FindTrack(Model(), "tr-a"), nullptr) << "the model of the new tab";
  // These checks guard the indexing below, which takes the first timecode, track and sequence of
  // the new project.
  ASSERT_FALSE(Model().timecodes.empty());
  ASSERT_FALSE(Model().timecodes[0].tracks.empty());
  ASSERT_FALSE(Model().sequences.empty());
  ASSERT_EQ(window_->EventClipboard().size(), events.size());
  ASSERT_EQ(window_->CueClipboard().items.size(), 2u);

  // Ids have to be read from the new model, as those of the first tab do not exist in it.
  const std::string trackId = Model().timecodes[0].tracks[0].id;
  const double offset = Model().timecodes[0].offsetSeconds;
  Model().selection.SetSingle(Kind::kTimecode, Model().timecodes[0].id);
  Model().selection.SetSingle(Kind::kTrack, trackId);
  Project().cursor = 5.0;
  ASSERT_TRUE(window_->PasteEventsFromClipboard()) << Status();
  EXPECT_EQ(LastUndoLabel(), "VLT3: Paste Events");
  ASSERT_EQ(FindTrack(StoredModel(), trackId.c_str())->events.size(), 1u);
  // The cursor is in project time while an event is stored relative to its timecode, so the offset
  // is taken off: with an offset of 2 s the event would be stored at 3 s.
  EXPECT_EQ(FindTrack(StoredModel(), trackId.c_str())->events[0].positionSeconds, 5.0 - offset);

  const std::string sequenceId = Model().sequences[0].id;
  Model().selection.SetSingle(Kind::kSequence, sequenceId);
  Select(Kind::kCue, {});
  // Counted after the event paste, which has already added a cue, so that only the cue paste shows
  // in the difference.
  const std::size_t cues = FindSequence(Model(), sequenceId)->cues.size();
  ASSERT_TRUE(window_->PasteCuesFromClipboard()) << Status();
  // The pasted event made cue 1 there: it is selected, cue 2 is pasted.
  EXPECT_EQ(FindSequence(StoredModel(), sequenceId)->cues.size(), cues + 1);
  EXPECT_EQ(Model().selection.SelectedIds(Kind::kCue).size(), 2u);

  // Regions copied in the first tab go into the second tab's active timecode.
  host_->SelectProject(0);
  host_->Windows().Advance(300);
  ASSERT_NE(FindTrack(Model(), "tr-a"), nullptr);
  // The event selection is emptied first because selected events can also be copied as regions;
  // here just rg-1 is meant.
  SelectEvents({});
  Select(Kind::kRegion, {"rg-1"});
  ASSERT_TRUE(window_->CopySelectedRegionsToClipboard(false));
  host_->SelectProject(1);
  host_->Windows().Advance(300);
  // Confirms that the second tab's model is loaded before its timecode is selected; otherwise the
  // paste could land in the first project.
  ASSERT_EQ(FindTrack(Model(), "tr-a"), nullptr);
  Model().selection.SetSingle(Kind::kTimecode, Model().timecodes[0].id);
  Project().cursor = 8.0;
  ASSERT_TRUE(window_->PasteRegionsFromClipboard()) << Status();
  EXPECT_EQ(Status(), "Pasted 1 region(s)");
  ASSERT_EQ(StoredModel().timecodes[0].ranges.size(), 1u);
  EXPECT_EQ(StoredModel().timecodes[0].ranges[0].name, "Intro");
}

}  // namespace
}  // namespace vlt3
