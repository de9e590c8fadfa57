/*
 * Runs the window double against a simulated host and checks what each callback leaves behind in
 * the undo list, the stored project state and the event log. The fixture commits once before each
 * test, so a labelled undo point and the stored name "Before" are there to compare with. Tests
 * change model_ directly and commit through window_. They then read the result back through the
 * project state store, which shows what was saved and not just what is in memory.
 */
#include "support/main_window_double.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/reaper_host.h"
#include "persistence/project_state_store.h"

namespace vlt3::test {
namespace {

class MainWindowDoubleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_.project_name = "Before";
    window_.BindModel(&model_);
    window_.ConnectHost(host_);
    ASSERT_TRUE(window_.OnEditCommitted("VLT3: Edit timecode cell"));
    // Drops the log entries of the baseline commit, while its undo point stays in the host.
    window_.ClearLogs();
  }

  host::HostProject& Project() { return *host_.CurrentProject(); }
  std::vector<std::string> UndoLabels() {
    std::vector<std::string> labels;
    // Skips the entry at index 0, so the list begins with the baseline commit from SetUp.
    for (size_t i = 1; i < Project().undo.size(); ++i) {
      labels.push_back(Project().undo[i].description);
    }
    return labels;
  }
  static std::string StoredName() {
    ShowProject stored;
    std::string status;
    // A failed load yields its status in angle brackets, so a failing comparison prints the
    // reason.
    if (!ProjectStateStore::Load(nullptr, stored, status)) return "<" + status + ">";
    return stored.project_name;
  }

  // Members are destroyed in reverse order, so window_ goes first and its destructor can still
  // unregister from host_. Keep it declared last.
  host::Host host_{host::HostOptions{"", host::kDefaultAppVersion, 43}};
  ShowProject model_ = ShowProject::CreateEmpty();
  MainWindowDouble window_;
};

TEST_F(MainWindowDoubleTest, EachCommitLeavesOneHostUndoPointWithItsLabel) {
  model_.project_name = "Renamed";
  EXPECT_TRUE(window_.OnEditCommitted("VLT3: Edit track names"));
  EXPECT_EQ(StoredName(), "Renamed");
  model_.project_name = "Again";
  EXPECT_TRUE(window_.OnEditCommitted("VLT3: Edit cue cell"));
  EXPECT_EQ(UndoLabels(),
            (std::vector<std::string>{"VLT3: Edit timecode cell", "VLT3: Edit track names",
                                      "VLT3: Edit cue cell"}));
  EXPECT_EQ(Project().undoBlockDepth, 0);
  EXPECT_EQ(window_.CommittedLabels(),
            (std::vector<std::string>{"VLT3: Edit track names", "VLT3: Edit cue cell"}));

  // An empty label stores nothing and records no point.
  EXPECT_TRUE(window_.OnEditCommitted(""));
  // Three points are the baseline and the two commits above; the empty label added none.
  EXPECT_EQ(UndoLabels().size(), 3u);

  // Undo in the host takes back exactly one edit.
  ASSERT_TRUE(host_.Undo(&Project()));
  EXPECT_EQ(StoredName(), "Renamed");
}

TEST_F(MainWindowDoubleTest, ARefusedSaveReportsFailureAndLeavesTheProjectStateAsItWas) {
  const host::ExtStateMap before = Project().extState;
  // Makes the host call fail inside the commit itself, unlike RefuseCommits, which stops before
  // the host is reached.
  host_.FailCall("SetProjExtState");
  model_.project_name = "Refused";
  EXPECT_FALSE(window_.OnEditCommitted("VLT3: Edit track names"));
  host_.ClearCallFault("SetProjExtState");

  EXPECT_EQ(window_.LastStatusMessage(), kProjectModelCommitFailedText);
  EXPECT_FALSE(window_.LastCommitError().empty());
  EXPECT_TRUE(window_.CommittedLabels().empty());
  EXPECT_TRUE(Project().extState == before);
  EXPECT_EQ(StoredName(), "Before");
  EXPECT_NE(UndoLabels().back(), "VLT3: Edit track names");
  EXPECT_EQ(window_.EventLog(), (std::vector<std::string>{"commit failed: VLT3: Edit track names",
                                                          "status: Project model commit failed"}));

  // The host takes the next one again.
  EXPECT_TRUE(window_.OnEditCommitted("VLT3: Edit track names"));
  // The model kept its new name through the refusal, so repeating the commit is enough to store
  // it.
  EXPECT_EQ(StoredName(), "Refused");
}

TEST_F(MainWindowDoubleTest, TheGateLendsOneContextOrRefusesWithItsText) {
  std::string error;
  ModelMutationContext* context = window_.BeginProductEdit(error);
  ASSERT_NE(context, nullptr);
  EXPECT_TRUE(context->IsValid());
  EXPECT_EQ(window_.BeginProductEdit(error), context);  // already open
  window_.EndProductEdit();
  EXPECT_FALSE(window_.IsGateOpen());

  for (const char* text : {"Peer commit pending", ""}) {
    window_.RefuseProductEdit(text);
    // A non-empty start value shows that a refusal with empty text still overwrites the error.
    error = "stale";
    EXPECT_EQ(window_.BeginProductEdit(error), nullptr);
    EXPECT_EQ(error, text);
  }
  window_.AllowProductEdit();
  // Two granted begins and two refused ones make 4, since refusals count too.
  EXPECT_EQ(window_.GateBeginCount(), 4);
  EXPECT_EQ(window_.GateEndCount(), 1);

  window_.OnStatusMessage(nullptr);
  // No applier is set yet, so the default result comes back, but the call is logged all the same.
  // That is why "native nr1 9" appears twice below.
  EXPECT_EQ(window_.ApplyNativeMarkerRegionCell("nr1", 9, "Hook", 25.0).changed, false);
  window_.SetNativeApplier([](const std::string&, int, const std::string& text, double) {
    return ui::TableCellApplyResult{true, text};
  });
  EXPECT_EQ(window_.ApplyNativeMarkerRegionCell("nr1", 9, "Hook", 25.0).message, "Hook");
  window_.OnEditClosed();
  EXPECT_EQ(window_.EditClosedCount(), 1);
  EXPECT_EQ(window_.EventLog(),
            (std::vector<std::string>{"gate begin", "gate begin", "gate end", "gate refused",
                                      "gate refused", "status: ", "native nr1 9", "native nr1 9",
                                      "closed"}));
}

}  // namespace
}  // namespace vlt3::test
