// What a peer's body costs in memory against its own size. The binary counts every heap byte
// through its own operator new, so it stays apart from the other sync tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "sync/sync_bodies.h"
#include "sync/sync_control.h"
#include "sync/sync_tree.h"
#include "sync/wire_text.h"

namespace {

std::size_t gLive = 0;
std::size_t gPeak = 0;

// Each block carries its size in front, so frees are counted whatever delete form is used.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  gLive += size;
  if (gLive > gPeak) gPeak = gLive;
  return static_cast<char*>(block) + kHeader;
}

void Release(void* pointer) {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  gLive -= *static_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* pointer = Allocate(size)) return pointer;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Release(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { Release(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { Release(pointer); }

namespace vlt3::reaper {
namespace {

// The most heap the call held at once beyond what was live before it.
template <typename Call>
std::size_t PeakOf(Call call) {
  const std::size_t before = gLive;
  gPeak = gLive;
  call();
  return gPeak - before;
}

std::string Id(char prefix, int n) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%c%06d", prefix, n);
  return digits;
}

constexpr int kRows = 20000;

// Rows that state no cell, in canonical order, one of them led to when `parent` is given.
std::string EmptyRows(const std::string& parent, const std::string& code, int depth, int cells) {
  std::string text = parent;
  for (int i = 0; i < kRows; ++i) {
    text.append(static_cast<std::size_t>(depth), ' ');
    text += code + Id('x', i);
    text.append(static_cast<std::size_t>(cells), '\t');
    text += '\n';
  }
  return text;
}

// A section of many rows that hold nothing is refused at the first of them, before it costs
// more than a few times its own bytes; the same rows cost some sixty times that as nodes.
TEST(SyncWireMemoryTest, EmptyRowsAreRefusedBeforeTheyPileUp) {
  struct Case {
    const char* what;
    std::string section;
    TreeMode mode;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"cues under one sequence", EmptyRows("SQs\t\t\n", "CU", 1, 11), TreeMode::kChange,
       "CUx000000 holds nothing and leads to nothing"},
      {"sequences", EmptyRows("", "SQ", 0, 2), TreeMode::kChange,
       "SQx000000 holds nothing and leads to nothing"},
      {"tracks under one timecode", EmptyRows("TCt\t\t\t\t\n", "TR", 1, 4), TreeMode::kAnswer,
       "TRx000000 holds nothing and leads to nothing"},
      {"events under one track", EmptyRows("TCt\t\t\t\t\n TRr\t\t\t\t\n", "EV", 2, 5),
       TreeMode::kChange, "EVx000000 holds nothing and leads to nothing"},
  };
  for (const Case& c : cases) {
    std::vector<SyncTreeNode> nodes;
    bool parsed = true;
    const std::size_t peak = PeakOf([&] { parsed = ParseTree(c.section, c.mode, nodes); });
    EXPECT_FALSE(parsed) << c.what;
    EXPECT_EQ(LastSyncWireRefusal(), c.refusal) << c.what;
    EXPECT_LE(peak, 4 * c.section.size()) << c.what << ": " << c.section.size() << " bytes";
  }
}

TEST(SyncWireMemoryTest, EmptyTableRowsAreRefusedBeforeTheyPileUp) {
  const std::string body = "TABLE\t" + std::string(22, 'p') + "-P\t0\t~n\t~n\t1\t" +
                           std::string(22, 'g') + "-G\n" + EmptyRows("SQs\t\t\n", "CU", 1, 11);
  SyncWireResult result;
  const std::size_t peak = PeakOf([&] { result = DecodeSyncWire(SyncSender::kPeer, body); });
  EXPECT_EQ(result.tag, SyncWireTag::malformed_wire_body);
  EXPECT_EQ(LastSyncWireRefusal(), "CUx000000 holds nothing and leads to nothing");
  EXPECT_LE(peak, 4 * body.size()) << body.size() << " bytes";
}

// A TABLE of more one-cell rows than any show holds is refused from its bytes alone: read, its
// rows would take some thirty times the body.
TEST(SyncWireMemoryTest, ATableOfMoreRowsThanAShowHoldsIsRefusedUnread) {
  constexpr int kOneCellRows = 520000;
  std::string body =
      "TABLE\t" + std::string(22, 'p') + "-P\t0\t~n\t~n\t1\t" + std::string(22, 'g') + "-G\n";
  body.reserve(body.size() + 13 * kOneCellRows);
  for (int i = 0; i < kOneCellRows; ++i) body += "SQ" + Id('x', i) + "\t\tA|\n";
  SyncWireResult result;
  const std::size_t peak = PeakOf([&] { result = DecodeSyncWire(SyncSender::kPeer, body); });
  EXPECT_EQ(result.tag, SyncWireTag::malformed_wire_body);
  EXPECT_EQ(LastSyncWireRefusal(), "the TABLE's 520000 rows would take more than 192 MiB to read");
  EXPECT_LE(peak, body.size() / 4) << body.size() << " bytes";
}

// Field counts are read from the bytes: a line of a million TABs is refused for its count
// without a cut part for each, which would cost sixteen times its bytes.
TEST(SyncWireMemoryTest, ManyTabsAreCountedNotCut) {
  const std::string tabs(1 << 20, '\t');
  const std::string table =
      "TABLE\t" + std::string(22, 'p') + "-P\t0\t~n\t~n\t1\t" + std::string(22, 'g') + "-G\n";
  struct Case {
    const char* what;
    std::string body;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"TABLE header", "TABLE" + tabs + "\n", "the TABLE header carries 1048577 atoms"},
      {"REPLY header", "REPLY" + tabs + "\n", ""},
      {"row", table + "SQs" + tabs + "\n", "SQs carries 1048576 fields, not 2"},
  };
  for (const Case& c : cases) {
    SyncWireResult result;
    const std::size_t peak = PeakOf([&] { result = DecodeSyncWire(SyncSender::kPeer, c.body); });
    EXPECT_EQ(result.tag, SyncWireTag::malformed_wire_body) << c.what;
    EXPECT_EQ(LastSyncWireRefusal(), c.refusal) << c.what;
    EXPECT_LE(peak, 4 * c.body.size()) << c.what;
  }
  const std::string hello = "HELLO" + tabs;
  SyncControlResult control;
  const std::size_t peak = PeakOf([&] { control = DecodeSyncControl(SyncSender::kPeer, hello); });
  EXPECT_EQ(control.tag, SyncControlTag::malformed_control);
  EXPECT_LE(peak, 4 * hello.size());
}

}  // namespace
}  // namespace vlt3::reaper
