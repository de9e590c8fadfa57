// The built reaper_veltrac3.dll saves and loads its project chunk through a context laid out as
// REAPER's Windows build lays it out (MSVC: one destructor slot). A declaration whose calls land
// one slot off writes nothing and reads nothing here, and the context records the wrong calls.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "host/extension_library.h"
#include "host/msvc_project_state_context.h"
#include "host_windows/reaper_stand_in.h"
#include "model/structure_creation.h"
#include "persistence/project_state_codec.h"
#include "persistence/project_state_store.h"
#include "reaper/sdk/reaper_plugin.h"

namespace vlt3 {
namespace {

// A show whose text spans several hex lines of the block.
std::string ShowText() {
  ShowProject show = ShowProject::CreateEmpty();
  show.project_name = "Round trip";
  // The loop is there for length: 24 timecodes make the serialized text long enough to break
  // across lines.
  for (int i = 1; i <= 24; ++i) CreateTimecode(show, "Timecode " + std::to_string(i));
  return ProjectStateCodec::Serialize(show);
}

class ProjectChunkRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    test::StartReaperStandIn(reaper_, info_);
    // Both texts are in place before the entry runs, so the extension finds a project with saved
    // state from its first call.
    reaper_.extState[{kProjectStateSection, kProjectStateKey}] = ShowText();
    reaper_.extState[{kProjectStateSection, kProjectUiStateKey}] = "ui state of the project";

    std::string error;
    library_ = host::ExtensionLibrary::Open(VLT3_EXTENSION_DLL, &error);
    ASSERT_NE(library_, nullptr) << error;
    entry_ = reinterpret_cast<ReaperPluginEntryProc>(library_->Symbol("ReaperPluginEntry"));
    ASSERT_NE(entry_, nullptr);
    ASSERT_EQ(entry_(static_cast<HINSTANCE>(library_->Handle()), &info_), 1);
    // The extension hands over its config record through plugin_register, so it is fished out of
    // the recorded calls. The record belongs to the DLL and may be used only while library_ is
    // open.
    for (const test::Registration& call : reaper_.calls) {
      if (call.name == "projectconfig") {
        config_ = static_cast<project_config_extension_t*>(call.record);
      }
    }
    ASSERT_NE(config_, nullptr);
  }
  void TearDown() override {
    if (entry_ != nullptr) entry_(static_cast<HINSTANCE>(library_->Handle()), nullptr);
    library_.reset();
    test::StopReaperStandIn(reaper_);
  }

  std::string State(const char* key) const {
    const auto found = reaper_.extState.find({kProjectStateSection, key});
    return found == reaper_.extState.end() ? std::string() : found->second;
  }

  test::ReaperStandIn reaper_;
  reaper_plugin_info_t info_{};
  std::unique_ptr<host::ExtensionLibrary> library_;
  ReaperPluginEntryProc entry_ = nullptr;
  project_config_extension_t* config_ = nullptr;
};

TEST_F(ProjectChunkRoundTrip, SavedBlockLoadsBackExactly) {
  // The second pass starts from the state that the first pass loaded, so undo saving is tried on
  // restored data.
  for (const bool isUndo : {false, true}) {
    SCOPED_TRACE(isUndo ? "undo state" : "project file");
    const std::string state = State(kProjectStateKey);
    const std::string ui = State(kProjectUiStateKey);
    ASSERT_NE(state, "");

    host::MsvcProjectStateContext writer;
    config_->SaveExtensionConfig(writer.Context(), isUndo, config_);
    EXPECT_EQ(writer.Misuses(), std::vector<std::string>{});
    const std::vector<std::string>& block = writer.Written();
    // Five lines are the opening tag, the closing ">" and at least three between them.
    ASSERT_GE(block.size(), 5u);
    EXPECT_EQ(block.front(), "<VELTRAC3");
    EXPECT_EQ(block.back(), ">");
    // Finding the prefix at position 0 is a starts-with test; the first word tells an undo block
    // from a project file block.
    EXPECT_EQ(block[1].rfind(isUndo ? "SELECTION_UNDO_STEP " : "PROJECT_STATE_HEX ", 0), 0u)
        << block[1];

    config_->BeginLoadProjectState(isUndo, config_);
    // The state must be gone before loading, or the comparisons below would pass on the old text
    // without anything being read.
    EXPECT_EQ(State(kProjectStateKey), "");
    // REAPER passes the opening line as an argument and leaves the rest in the context, so the
    // reader starts at the second line. A block of 30 lines gives it 29, and all must be consumed,
    // the ">" included.
    host::MsvcProjectStateContext reader(std::vector<std::string>(block.begin() + 1, block.end()));
    EXPECT_TRUE(
        config_->ProcessExtensionLine(block.front().c_str(), reader.Context(), isUndo, config_));
    EXPECT_EQ(reader.Misuses(), std::vector<std::string>{});
    EXPECT_EQ(reader.LinesRead(), block.size() - 1);
    EXPECT_EQ(State(kProjectStateKey), state);
    EXPECT_EQ(State(kProjectUiStateKey), ui);

    host::MsvcProjectStateContext again;
    config_->SaveExtensionConfig(again.Context(), isUndo, config_);
    // Saving the loaded state must give the same lines again, so a load and save cycle does not
    // alter the project file.
    EXPECT_EQ(again.Written(), block);
  }
}

// Lines that do not open the block are not the extension's: it leaves them to REAPER.
TEST_F(ProjectChunkRoundTrip, OtherBlocksAreLeftToReaper) {
  host::MsvcProjectStateContext reader({"SOMETHING 1", ">"});
  EXPECT_FALSE(config_->ProcessExtensionLine("<OTHEREXT", reader.Context(), false, config_));
  // Reading even one line would take it from the block's real owner, so a refusal must leave the
  // context untouched.
  EXPECT_EQ(reader.LinesRead(), 0u);
  EXPECT_EQ(reader.Misuses(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vlt3
