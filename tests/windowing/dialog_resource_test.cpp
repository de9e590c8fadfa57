#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/windowing/window_system.h"
#include "platform/winapi/winapi.h"

namespace vlt3::test {
namespace {

constexpr int kNameId = 101;
constexpr int kApplyId = 102;
constexpr int kHiddenId = 103;
const char kResourceId[] = "settings";  // matched by pointer, not by text

void MakeSettingsControls(HWND window, int /*flags*/) {
  SWELL_MakeSetCurParms(1, 1, 0, 0, window, false, false);
  SWELL_MakeControl("ignored", kNameId, "Edit", 0, 10, 10, 200, 20, 0);
  SWELL_MakeControl("Apply", kApplyId, "BUTTON", 0, 10, 40, 80, 24, 0);
  SWELL_MakeControl("", kHiddenId, "Static", static_cast<int>(SWELL_NOT_WS_VISIBLE), 10, 70, 80, 20,
                    0);
}

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> g_seen;

INT_PTR RecordingDialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG || message == WM_CREATE) g_seen.push_back({message, wParam, lParam});
  return 0;
}

LRESULT RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE || message == WM_INITDIALOG) g_seen.push_back({message, wParam, lParam});
  return DefWindowProc(window, message, wParam, lParam);
}

class DialogResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SWELL_dllMain(nullptr, winapi::kSwellAttach, reinterpret_cast<void*>(&windowing::SwellLookup));
    g_seen.clear();
  }
  void TearDown() override { SWELL_dllMain(nullptr, winapi::kSwellDetach, nullptr); }

  windowing::WindowSystem system_;
};

// A window and its controls from the module's resource list: the record is found by its id's
// pointer, its controls are made by the record's function, then WM_INITDIALOG brings the
// parameter and the first control that takes the focus.
TEST_F(DialogResourceTest, AWindowAndItsControlsComeFromTheModulesResourceList) {
  winapi::DialogResource settings(kResourceId, "Settings", SWELL_DLG_WS_CHILD,
                                  &MakeSettingsControls, 320, 120);
  ASSERT_EQ(winapi::ModuleDialogResources()->resid, kResourceId);
  HWND window = SWELL_CreateDialog(winapi::ModuleDialogResources(), kResourceId,
                                   system_.MainWindow(), &RecordingDialogProc, 77);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(GetParent(window), system_.MainWindow());
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 120);
  HWND name = GetDlgItem(window, kNameId);
  HWND apply = GetDlgItem(window, kApplyId);
  HWND hidden = GetDlgItem(window, kHiddenId);
  ASSERT_NE(name, nullptr);
  ASSERT_NE(apply, nullptr);
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(system_.ClassName(name), "EDIT");
  EXPECT_EQ(system_.Text(name), "");  // an edit field ignores the text it is made with
  EXPECT_EQ(system_.Text(apply), "Apply");
  EXPECT_NE(GetWindowLong(apply, GWL_STYLE) & WS_CHILD, 0);
  EXPECT_EQ(GetWindowLong(hidden, GWL_STYLE) & WS_VISIBLE, 0);
  EXPECT_EQ(GetWindowLong(name, GWL_STYLE) & WS_VISIBLE, WS_VISIBLE);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].message, WM_INITDIALOG);
  EXPECT_EQ(g_seen[0].wParam, reinterpret_cast<WPARAM>(name));
  EXPECT_EQ(g_seen[0].lParam, 77);

  // Same text, other pointer: not that resource.
  const std::string copy = kResourceId;
  EXPECT_EQ(SWELL_CreateDialog(winapi::ModuleDialogResources(), copy.c_str(), system_.MainWindow(),
                               &RecordingDialogProc, 0),
            nullptr);
}

// The resource-less ids: 0 a hidden child, 0x400001 (the floating window) a hidden resizable
// top-level window owned by the parent; both take the procedure as a window procedure and get
// WM_CREATE with the parameter itself.
TEST_F(DialogResourceTest, ResourceLessIdsMakeAChildOrTheFloatingWindow) {
  struct Case {
    const char* resid;
    bool child;
  };
  const Case cases[] = {{nullptr, true}, {MAKEINTRESOURCE(0x400001), false}};
  for (const Case& c : cases) {
    g_seen.clear();
    HWND window = SWELL_CreateDialog(winapi::ModuleDialogResources(), c.resid, system_.MainWindow(),
                                     reinterpret_cast<DLGPROC>(&RecordingWindowProc), 42);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ((GetWindowLong(window, GWL_STYLE) & WS_CHILD) != 0, c.child);
    EXPECT_EQ(IsChild(system_.MainWindow(), window) != 0, c.child);
    EXPECT_FALSE(IsWindowVisible(window));
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, WM_CREATE);
    EXPECT_EQ(g_seen[0].lParam, 42);
    ShowWindow(window, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(window));
    DestroyWindow(window);
  }
  // An id that is neither in the list nor resource-less makes nothing; nor does a missing
  // procedure, which SWELL would call.
  EXPECT_EQ(SWELL_CreateDialog(nullptr, MAKEINTRESOURCE(1), system_.MainWindow(),
                               reinterpret_cast<DLGPROC>(&RecordingWindowProc), 0),
            nullptr);
  EXPECT_EQ(SWELL_CreateDialog(nullptr, nullptr, system_.MainWindow(), nullptr, 0), nullptr);
}

}  // namespace
}  // namespace vlt3::test
