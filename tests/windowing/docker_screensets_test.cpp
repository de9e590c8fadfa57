/*
 * Checks two services of the window system: a docker that holds several windows but shows one of
 * them, and screensets, numbered saves whose bytes come from registered callbacks. The callback
 * reports to its test through the pointer given at registration, here a Calls record.
 */
#include <cstring>

#include "window_test_support.h"

namespace vlt3::test {
namespace {

using DockerScreensetsTest = WindowTest;

TEST_F(DockerScreensetsTest, TheDockerShowsOneDockedWindowAtATime) {
  HWND a = MakeTop(0, 0, 10, 10, 0);
  HWND b = MakeTop(0, 0, 10, 10, 0);
  system_.DockWindowAddEx(a, "A", "ident_a", true);
  system_.DockWindowAddEx(b, "B", "ident_b", false);
  EXPECT_TRUE(IsWindowVisible(system_.DockerWindow()));
  EXPECT_EQ(GetParent(a), system_.DockerWindow());
  EXPECT_TRUE(IsWindowVisible(a));
  EXPECT_FALSE(IsWindowVisible(b));
  RECT docker{}, docked{};
  GetWindowRect(system_.DockerWindow(), &docker);
  GetWindowRect(a, &docked);
  EXPECT_EQ(docked.left, docker.left);
  EXPECT_EQ(docked.bottom, docker.bottom);
  system_.DockWindowActivate(b);
  EXPECT_FALSE(IsWindowVisible(a));
  EXPECT_TRUE(IsWindowVisible(b));
  // A hidden window still counts as docked: a is out of sight behind b yet is found with 0, while
  // -1 means not docked.
  EXPECT_EQ(system_.DockIsChildOfDock(a, nullptr), 0);
  system_.DockWindowRemove(b);
  EXPECT_EQ(system_.DockIsChildOfDock(b, nullptr), -1);
  EXPECT_EQ(GetParent(b), nullptr);
  EXPECT_TRUE(IsWindowVisible(a));  // the remaining one comes forward
  // Destroying a docked window undocks it as well, so the remove that follows has nothing left to
  // take out.
  DestroyWindow(a);
  EXPECT_EQ(system_.DockIsChildOfDock(a, nullptr), -1);
  system_.DockWindowRemove(a);
  EXPECT_FALSE(IsWindowVisible(system_.DockerWindow()));
}

struct Calls {
  std::vector<int> actions;
  std::vector<char> loaded;
  bool loadedNull = false;
};

// Answers 0x102 with the size it needs, 24 bytes, and 0x101 by writing that many, or 0 when the
// buffer is smaller; 0x100 brings saved bytes back, or null.
LRESULT Screenset(int action, const char*, void* param, void* data, int size) {
  auto* calls = static_cast<Calls*>(param);
  calls->actions.push_back(action);
  if (action == 0x102) return 24;
  if (action == 0x101) {
    if (size < 24) return 0;
    std::memset(data, 7, 24);
    return 24;
  }
  if (action == 0x100) {
    calls->loadedNull = data == nullptr;
    if (data) calls->loaded.assign(static_cast<char*>(data), static_cast<char*>(data) + size);
  }
  return 0;
}

TEST_F(DockerScreensetsTest, ScreensetsSaveAndLoadEachRegisteredBlock) {
  Calls calls;
  system_.RegisterScreenset("ident", &Screenset, &calls);
  EXPECT_EQ(system_.SaveScreenset(1), 1);
  EXPECT_EQ(calls.actions, (std::vector<int>{0x102, 0x101}));
  EXPECT_EQ(system_.LoadScreenset(1), 1);
  EXPECT_EQ(calls.loaded, std::vector<char>(24, 7));
  Calls other;
  system_.RegisterScreenset("other", &Screenset, &other);
  // Screenset 1 was saved before this second registration, so it holds a block for ident alone.
  system_.LoadScreenset(1);
  EXPECT_TRUE(other.loadedNull);  // not in that screenset: no data
  EXPECT_EQ(system_.LoadScreenset(9), -1);
  system_.UnregisterScreenset("ident");
  system_.UnregisterScreenset("other");
  EXPECT_TRUE(system_.ScreensetIds().empty());
}

}  // namespace
}  // namespace vlt3::test
