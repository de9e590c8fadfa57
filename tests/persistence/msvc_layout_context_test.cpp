// REAPER's Windows build hands project-config handlers a context laid out by MSVC, one slot for
// the destructor. The host's context is built that way by hand, so a call that the extension's
// declaration sends to another slot lands in the wrong function and is recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/msvc_project_state_context.h"
#include "persistence/project_chunk.h"
#include "reaper/sdk/reaper_plugin.h"

namespace vlt3 {
namespace {

TEST(MsvcLayoutContextTest, LinesAreWrittenAndReadThroughReapersSlots) {
  host::MsvcProjectStateContext writer;
  AppendHexChunks(writer.Context(), "PROJECT_STATE_HEX ", "AB");
  EXPECT_EQ(writer.Written(), std::vector<std::string>{"PROJECT_STATE_HEX 4142"});
  EXPECT_EQ(writer.Misuses(), std::vector<std::string>{});

  host::MsvcProjectStateContext reader(
      {"PROJECT_STATE_HEX 4142", "PROJECT_UI_STATE_HEX 7569", ">"});
  const ProjectChunkContents contents = ReadProjectChunk(*reader.Context(), false);
  EXPECT_EQ(contents.stateHex, "4142");
  EXPECT_EQ(contents.uiHex, "7569");
  EXPECT_EQ(reader.LinesRead(), 3u);
  EXPECT_EQ(reader.Misuses(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vlt3
