// The extension's entry driven by the simulated REAPER host in this process: registrations,
// load variants, the show action, keys offered to the accelerator, REAPER's undo command, and
// unload.
#include "main_window/extension_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "host/host_test_support.h"
#include "host/reaper_host.h"
#include "host/windowing/window_system.h"
#include "main_window/swell_attached_entry.h"
#include "platform/winapi/winapi.h"
#include "reaper/diagnostic_log.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

using host::Registration;

// Keeps the host's order and any repeats, so a test can compare a whole sequence. The host also
// logs removals, under the registered name with a leading "-".
std::vector<std::string> Names(const std::vector<Registration>& registrations) {
  std::vector<std::string> names;
  for (const Registration& r : registrations) names.push_back(r.name);
  return names;
}

// SetUp only builds the host and leaves loading to the test, so that a test can first refuse
// names, remove functions or swap in a host with another version.
class ExtensionEntryTest : public testing::Test {
 protected:
  void SetUp() override { MakeHost(host::kDefaultAppVersion); }
  void TearDown() override {
    // Unloading comes first because it takes the registrations back from a host that must still
    // exist. It also runs after tests that have already unloaded, so a second unload has to be
    // harmless. The factory is cleared so that a throwing one cannot reach the next test.
    ExtensionEntry(nullptr, nullptr);
    SetMainWindowFactoryForTesting({});
    host_.reset();
    ui::ThemeManager::Get().ResetForTesting();
    winapi::BindWinApi(nullptr);
  }
  void MakeHost(const char* version) {
    // Tests call this again after SetUp, so whatever was loaded into the previous host is unloaded
    // before that host goes away.
    if (host_) ExtensionEntry(nullptr, nullptr);
    // The old host is destroyed before the new one is constructed. Assigning the new one directly
    // would let both exist at once for a moment.
    host_.reset();
    host_ = std::make_unique<host::Host>(host::HostOptions{scratch_.Path().string(), version, 11});
    // No MA update server listening on every interface from a test.
    host_->SetGlobalExtState("Veltrac3", "vlt3_ma_server_enabled", "0", false);
    ui::ThemeManager::Get().ResetForTesting();
  }
  int Load() { return EnterWithSwell(host_->Info()); }
  windowing::WindowSystem& Windows() { return host_->Windows(); }
  int Command(const char* name) { return host_->LookupCommand(name); }
  // The first floating opening waits for one timer tick before it shows the window.
  MainWindow* LoadShown() {
    // The checks here are EXPECT because ASSERT needs a function returning void. Callers therefore
    // have to test the returned pointer themselves before using it.
    EXPECT_EQ(Load(), 1);
    Windows().Advance(1);
    MainWindow* window = ExistingMainWindow();
    EXPECT_NE(window, nullptr);
    return window;
  }

  // Declared before the host, so the folder the host was given as its path is destroyed after it.
  test::ScratchFolder scratch_;
  std::unique_ptr<host::Host> host_;
};

TEST_F(ExtensionEntryTest, RegistersEverythingInOrderAndUnloadsIt) {
  MainWindow* window = LoadShown();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->IsVisible());

  std::vector<std::string> names = Names(host_->Registrations());
  // All 27 command ids come before the first gaccel, because a gaccel record carries the id of its
  // command. With the six hooks that makes 60 entries, and none is a removal since nothing has
  // been unloaded yet.
  std::vector<std::string> expected(27, "command_id");
  expected.insert(expected.end(), 27, "gaccel");
  for (const char* name : {"projectconfig", "toggleaction", "accelerator", "hookcommand2",
                           "hookcommand", "hookcustommenu"}) {
    expected.push_back(name);
  }
  EXPECT_EQ(names, expected);

  // Default keys in the row order 1, 2, 3, 6, 4, 5, 7, 8, 9-17, 18, 19-27, with the macOS keys.
  std::vector<std::string> labels;
  std::vector<std::pair<int, int>> keys;
  for (const Registration& r : host_->Registrations()) {
    if (r.name != "gaccel") continue;
    // The info pointer has this type only for gaccel entries, so the cast depends on the name
    // filter above it.
    auto* record = static_cast<gaccel_register_t*>(r.info);
    labels.push_back(record->desc);
    keys.push_back({record->accel.fVirt, record->accel.key});
  }
  ASSERT_EQ(labels.size(), 27u);
  // Index 3 holds row 6, which pushes rows 4 and 5 to indexes 4 and 5. From index 6 on the row is
  // the index plus one: index 8 is row 9 and index 26 is row 27.
  EXPECT_EQ(labels[0], "VLT3: Show UI");
  EXPECT_EQ(labels[3], "VLT3: Convert Veltrac 2 markers to Events");
  EXPECT_EQ(labels[4], "VLT3: Set time selection to selected events");
  EXPECT_EQ(labels[5], "VLT3: Save diagnostic log");
  EXPECT_EQ(labels[8], "VLT3: Select Track 1 of the active Timecode");
  EXPECT_EQ(labels[17], "VLT3: Select all events of the selected tracks");
  EXPECT_EQ(labels[26], "VLT3: Create event on Track 9 at cursor");
  // A zero pair means the action is registered without a default key.
  EXPECT_EQ(keys[0], std::make_pair(0, 0));
  EXPECT_EQ(keys[1], std::make_pair(1, int('Q')));
  EXPECT_EQ(keys[2], std::make_pair(1, int('A')));
  EXPECT_EQ(keys[8], std::make_pair(0x21, int('1')));
  EXPECT_EQ(keys[17], std::make_pair(0x21, int('A')));
  // 0x29 is 0x21 with the FCONTROL bit 0x08 added, which keeps Create on Track 9 apart from the
  // track selection keys on the same digits.
  EXPECT_EQ(keys[26], std::make_pair(0x29, int('9')));
  EXPECT_EQ(host_->ShortcutsFor(Command("VLT3_CreateEventAtCursor")).size(), 1u);

  // The Extensions menu, built once and refreshed before each showing.
  HMENU menu = host_->ShowExtensionsMenu();
  ASSERT_NE(menu, nullptr);
  std::vector<windowing::MenuItem> top = Windows().MenuItems(menu);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_TRUE(top[0].IsSeparator());
  EXPECT_EQ(top[1].text, "Veltrac3");
  std::vector<std::string> entries;
  // For an entry that opens a submenu the id field holds the submenu's handle, hence the cast.
  for (const windowing::MenuItem& item : Windows().MenuItems(reinterpret_cast<HMENU>(top[1].id))) {
    entries.push_back(item.text);
  }
  EXPECT_EQ(entries,
            (std::vector<std::string>{"Show UI", "Save diagnostic log...", "Events", "Tracks",
                                      "Reset UI layout (columns, panes, scale)"}));
  // A second showing still finds the separator and one submenu, so refreshing does not append them
  // again.
  EXPECT_EQ(Windows().MenuItems(host_->ShowExtensionsMenu()).size(), 2u);
  std::string error;
  EXPECT_TRUE(host_->PickExtensionsMenuItem(
      "Veltrac3/Events/Create event on Track at cursor/Track 3", &error))
      << error;

  // The four periodic timers run on the virtual clock.
  Windows().Advance(1000);
  // Each count is the number of whole periods in 1000 ms: 20 ticks fit a period of 50 ms and 4 fit
  // 250 ms.
  EXPECT_EQ(window->TimerTickCount(kSyncServerTimer), 20);
  EXPECT_EQ(window->TimerTickCount(kReaperStatePollTimer), 4);
  EXPECT_EQ(window->TimerTickCount(kSelectionSyncTimer), 16);
  EXPECT_EQ(window->TimerTickCount(kUpdateCheckTimer), 1);

  ExtensionEntry(nullptr, nullptr);
  EXPECT_EQ(ExistingMainWindow(), nullptr);
  EXPECT_TRUE(host_->LiveRegistrations().empty());
  EXPECT_TRUE(host_->ShortcutsFor(Command("VLT3_CreateEventAtCursor")).empty());
}

TEST_F(ExtensionEntryTest, LoadVariants) {
  struct Case {
    const char* name;
    // Runs on a fresh host before the load, since refusals and missing functions matter while the
    // extension registers itself.
    std::function<void(host::Host&)> prepare;
    // The entry's return value: 1 when the extension stays loaded, 0 when the load is given up.
    int result;
    bool window;
    std::size_t gaccels;
    bool menu;
  };
  // Only the show-window command and plugin_register are essential here. Losing one Select Track
  // name costs just its own gaccel, 27 down to 26, and losing the menu function costs just the
  // menu.
  const Case cases[] = {
      {"show-window name refused",
       [](host::Host& h) { h.RefuseCommandRegistration("vlt3_show_window"); }, 0, false, 0, false},
      {"one Select Track name refused",
       [](host::Host& h) { h.RefuseCommandRegistration("VLT3_SelectTrack3"); }, 1, true, 26, true},
      {"plugin_register missing", [](host::Host& h) { h.RemoveFunction("plugin_register"); }, 0,
       false, 0, false},
      {"AddExtensionsMainMenu missing",
       [](host::Host& h) { h.RemoveFunction("AddExtensionsMainMenu"); }, 1, true, 27, false},
      {"throwing window constructor",
       [](host::Host&) {
         SetMainWindowFactoryForTesting(
             []() -> std::unique_ptr<MainWindow> { throw std::runtime_error("no memory"); });
       },
       1, false, 27, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeHost(host::kDefaultAppVersion);
    // Clears the factory a previous case may have set. It has to come before prepare, which may
    // set one for this case.
    SetMainWindowFactoryForTesting({});
    c.prepare(*host_);
    EXPECT_EQ(Load(), c.result);
    EXPECT_EQ(ExistingMainWindow() != nullptr, c.window);
    std::vector<std::string> names = Names(host_->Registrations());
    EXPECT_EQ(static_cast<std::size_t>(std::count(names.begin(), names.end(), "gaccel")),
              c.gaccels);
    EXPECT_EQ(host_->ShowExtensionsMenu() != nullptr, c.menu);
    if (c.result == 1) {
      // The actions that need the window do nothing without one, and nothing escapes.
      EXPECT_TRUE(host_->RunAction(Command("vlt3_show_window")));
      EXPECT_TRUE(host_->RunAction(Command("VLT3_DeleteSelectedEvents")));
    }
    // The registration log only grows, so its length before the unload marks where the removals
    // start. Erasing that many entries from the front leaves just what the unload added.
    std::size_t before = host_->Registrations().size();
    ExtensionEntry(nullptr, nullptr);
    EXPECT_TRUE(host_->LiveRegistrations().empty());
    std::vector<std::string> removals = Names(host_->Registrations());
    removals.erase(removals.begin(), removals.begin() + static_cast<std::ptrdiff_t>(before));
    if (std::string(c.name) == "show-window name refused") {
      // The unload asks for all six hooks to be removed even after a refused load. The order is
      // its own and not the reverse of the registration order.
      EXPECT_EQ(removals,
                (std::vector<std::string>{"-accelerator", "-projectconfig", "-toggleaction",
                                          "-hookcustommenu", "-hookcommand2", "-hookcommand"}));
    }
  }
  MakeHost(host::kDefaultAppVersion);
  SetMainWindowFactoryForTesting({});
  host_->RefuseCommandRegistration("VLT3_SelectTrack3");
  ASSERT_EQ(Load(), 1);
  std::string error;
  // The refused action cannot be picked from the menu, while its neighbour still works, so one
  // missing command does not disturb the entries after it.
  EXPECT_FALSE(host_->PickExtensionsMenuItem("Veltrac3/Tracks/Select Track 3", &error));
  EXPECT_TRUE(host_->PickExtensionsMenuItem("Veltrac3/Tracks/Select Track 4", &error)) << error;
}

TEST_F(ExtensionEntryTest, ShowActionTogglesTheSameWindow) {
  MainWindow* window = LoadShown();
  ASSERT_NE(window, nullptr);
  int show = Command("vlt3_show_window");
  EXPECT_EQ(host_->QueryToggleState(show), 1);
  // -1 is the answer for an action that has no on/off state, as opposed to 0 for off.
  EXPECT_EQ(host_->QueryToggleState(Command("VLT3_DeleteSelectedEvents")), -1);
  HWND first = window->GetHwnd();
  EXPECT_TRUE(host_->RunAction(show));
  EXPECT_EQ(host_->QueryToggleState(show), 0);
  // Closing destroys the native window but keeps the MainWindow object. Showing it again gives the
  // same object a new handle, so a stored HWND is stale after a toggle.
  EXPECT_EQ(window->GetHwnd(), nullptr);
  // Closing saved the UI state.
  EXPECT_EQ(host_->GlobalExtState().at("Veltrac3").at("vlt3_shell_layout_v2"),
            "1,340,1,320,0,500,500,-1");
  EXPECT_TRUE(host_->RunAction(show));
  EXPECT_EQ(ExistingMainWindow(), window);
  EXPECT_NE(window->GetHwnd(), nullptr);
  EXPECT_NE(window->GetHwnd(), first);
  EXPECT_EQ(host_->QueryToggleState(show), 1);
  Windows().Advance(250);
  // Exactly one tick after 250 ms shows that reopening started the poll timer again, and only
  // once.
  EXPECT_EQ(window->TimerTickCount(kReaperStatePollTimer), 1);
}

TEST_F(ExtensionEntryTest, AnOlderReaperLeavesTheWindowInert) {
  // One minor version below the required 7.71. It replaces the host from SetUp, into which nothing
  // had been loaded.
  MakeHost("7.70/linux-x86_64");
  MainWindow* window = LoadShown();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->IsReaperVersionSupported());
  EXPECT_EQ(window->StatusMessage(), "Veltrac3 requires REAPER 7.71 or newer");
  std::size_t history = host_->CurrentProject()->undo.size();
  Windows().Advance(2000);
  // Walks the whole range of timer ids between the two constants; 2000 ms would have given the
  // state poll eight ticks.
  for (UINT_PTR id = kColumnAnimationTimer; id <= kPendingCueNameEditTimer; ++id) {
    EXPECT_EQ(window->TimerTickCount(id), 0) << id;
  }
  // Input is swallowed: a key reaches neither REAPER's shortcuts nor the window's routing.
  Windows().Key('Q');
  EXPECT_EQ(host_->LastKeyAction(), 0);
  EXPECT_TRUE(host_->RunAction(Command("vlt3_show_window")));  // closes, saving the UI state
  EXPECT_EQ(host_->CurrentProject()->undo.size(), history);
  EXPECT_FALSE(host_->CurrentProject()->dirty);
  // The UI state saved on closing goes to REAPER's global state, so the project gains no stored
  // data, no undo point and no dirty flag.
  EXPECT_TRUE(host_->CurrentProject()->extState.empty());
}

TEST_F(ExtensionEntryTest, KeysNobodyTakesGoToReaperOnlyFromAFloatingWindow) {
  MainWindow* window = LoadShown();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(Windows().GetFocus(), window->GetHwnd());
  Windows().Key('K');
  // In REAPER's accelerator interface -666 sends the key to the main window's shortcuts. K is
  // bound to nothing there, so no action runs.
  EXPECT_EQ(host_->LastAcceleratorAnswer(), -666);
  EXPECT_EQ(host_->LastKeyAction(), 0);
  // Q is the default key of "Create event at cursor": REAPER runs it.
  Windows().Key('Q');
  EXPECT_EQ(host_->LastAcceleratorAnswer(), -666);
  EXPECT_EQ(host_->LastKeyAction(), Command("VLT3_CreateEventAtCursor"));

  window->ToggleDocking();
  ASSERT_TRUE(window->IsDocked());
  Windows().SetFocus(window->GetHwnd());
  Windows().Key('K');
  // 0 tells REAPER that the key is not the extension's concern, so a docked window leaves it to
  // the normal handling.
  EXPECT_EQ(host_->LastAcceleratorAnswer(), 0);
}

TEST_F(ExtensionEntryTest, ReaperUndoFallsThroughToReaperWhenTheExtensionDeclines) {
  ASSERT_NE(LoadShown(), nullptr);
  host::HostProject* project = host_->CurrentProject();
  // A point the extension did not make, so it has nothing of its own to replay and REAPER's
  // position must move by exactly one each way.
  host_->AddUndoPoint(project, "Outside edit", UNDO_STATE_ALL);
  std::size_t position = project->undoPosition;
  EXPECT_TRUE(host_->RunAction(host::kUndoCommand));
  EXPECT_EQ(project->undoPosition, position - 1);
  EXPECT_TRUE(host_->RunAction(host::kRedoCommand));
  EXPECT_EQ(project->undoPosition, position);
}

TEST_F(ExtensionEntryTest, SaveDiagnosticLogAsksForAPath) {
  ASSERT_NE(LoadShown(), nullptr);
  int command = Command("VLT3_SaveDiagnosticLog");
  // An empty answer stands for a cancelled dialog. That run shows no message, which is why the
  // failed export below brings the count to one and not two.
  host_->QueueSaveFileAnswer("");
  EXPECT_TRUE(host_->RunAction(command));
  ASSERT_EQ(host_->SaveFileDialogs().size(), 1u);
  const host::SaveFileDialogRecord& asked = host_->SaveFileDialogs()[0];
  EXPECT_EQ(asked.title, "Save Veltrac3 diagnostic log");
  EXPECT_EQ(asked.initialName, "Veltrac3-REAPER.log");
  EXPECT_EQ(asked.filters, (std::vector<std::string>{"Log files", "*.log", "All files", "*"}));
  std::string path = scratch_.File("exported.log");
  // Nothing logged (what the start-up logged is gone): the export fails and says why.
  std::filesystem::remove(scratch_.File(reaper::kDiagnosticLogFileName));
  host_->QueueSaveFileAnswer(path);
  EXPECT_TRUE(host_->RunAction(command));
  ASSERT_EQ(host_->MessageBoxes().size(), 1u);
  EXPECT_EQ(host_->MessageBoxes()[0].title, "Veltrac3 diagnostic log");
  // Setting a status message also writes it to the diagnostic log, which gives the next export
  // something to copy.
  ExistingMainWindow()->SetStatusMessage("Something to report");
  host_->QueueSaveFileAnswer(path);
  EXPECT_TRUE(host_->RunAction(command));
  EXPECT_NE(test::ReadWholeFile(path).find("Something to report"), std::string::npos);
  // Still the one box from the failed export: a successful export adds none.
  EXPECT_EQ(host_->MessageBoxes().size(), 1u);
}

}  // namespace
}  // namespace vlt3
