// REAPER's Windows build hands project-config handlers a context laid out by MSVC. This one is
// made the same way, as a table of functions in REAPER's slot order, so a call that the
// extension's declaration sends to another slot lands in the wrong function and fails.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "persistence/project_chunk.h"
#include "reaper/sdk/reaper_plugin.h"

namespace vlt3 {
namespace {

struct MsvcLayoutContext {
  const void* const* table;
  std::vector<std::string> input;
  std::size_t next = 0;
  std::vector<std::string> lines;
  std::vector<std::string> otherCalls;
};

// Slot 0: MSVC's deleting destructor (this, flags).
void DeletingDestructor(MsvcLayoutContext* self, unsigned) {
  self->otherCalls.push_back("destructor");
}
// Slot 1.
void AddLine(MsvcLayoutContext* self, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char line[4096];
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  self->lines.emplace_back(line);
}
// Slot 2.
int GetLine(MsvcLayoutContext* self, char* buffer, int size) {
  if (self->next >= self->input.size() || size <= 0) return -1;
  std::snprintf(buffer, static_cast<std::size_t>(size), "%s", self->input[self->next++].c_str());
  return 0;
}
// Slots 3 to 5.
long long GetOutputSize(MsvcLayoutContext* self) {
  self->otherCalls.push_back("GetOutputSize");
  return 0;
}
int GetTempFlag(MsvcLayoutContext* self) {
  self->otherCalls.push_back("GetTempFlag");
  return 0;
}
void SetTempFlag(MsvcLayoutContext* self, int) { self->otherCalls.push_back("SetTempFlag"); }

const void* const kReaperSlots[] = {
    reinterpret_cast<const void*>(&DeletingDestructor),
    reinterpret_cast<const void*>(&AddLine),
    reinterpret_cast<const void*>(&GetLine),
    reinterpret_cast<const void*>(&GetOutputSize),
    reinterpret_cast<const void*>(&GetTempFlag),
    reinterpret_cast<const void*>(&SetTempFlag),
};

TEST(MsvcLayoutContextTest, LinesAreWrittenAndReadThroughReapersSlots) {
  MsvcLayoutContext made{kReaperSlots};
  made.input = {"PROJECT_STATE_HEX 4142", "PROJECT_UI_STATE_HEX 7569", ">"};
  ProjectStateContext* context = reinterpret_cast<ProjectStateContext*>(&made);

  AppendHexChunks(context, "PROJECT_STATE_HEX ", "AB");
  EXPECT_EQ(made.lines, std::vector<std::string>{"PROJECT_STATE_HEX 4142"});
  const ProjectChunkContents contents = ReadProjectChunk(*context, false);
  EXPECT_EQ(contents.stateHex, "4142");
  EXPECT_EQ(contents.uiHex, "7569");
  EXPECT_EQ(made.next, 3u);
  EXPECT_TRUE(made.otherCalls.empty()) << made.otherCalls.front();
}

}  // namespace
}  // namespace vlt3
