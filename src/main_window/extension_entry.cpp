/*
 * Connects the extension to REAPER and routes what REAPER calls back. ExtensionEntry runs Load
 * when it gets a record and Unload when it gets null. Load binds the API, obtains command ids for
 * the action table, registers keys and hooks, and creates the window; commands then reach
 * RunCommand, which finds the table row and calls the matching window method. The table, the
 * window pointer and the menu handle are process-wide state shared by the callbacks. Loading and
 * the callbacks run inside Guarded, so exceptions end there, and Unload takes back with the same
 * pointers what Load registered.
 */
#include "main_window/extension_entry.h"

#include <cstring>
#include <exception>
#include <string>

#include "persistence/project_state_store.h"
#include "platform/winapi/winapi.h"
#include "reaper/diagnostic_log.h"
#include "reaper/host_services.h"
#include "reaper/reaper_api.h"
#include "reaper/shortcuts.h"
#include "reaper/transport.h"
#include "ui/arrange_drawer.h"
#include "ui/dock_window.h"
#include "ui/icon_cache.h"
#include "ui/native_controls.h"
#include "ui/theme_manager.h"

namespace vlt3 {
namespace {

constexpr int kReaperUndoCommand = 40029;
constexpr int kReaperRedoCommand = 40030;
constexpr unsigned char kFVirtKey = 1;
constexpr unsigned char kFShift = 4;
constexpr unsigned char kFControl = 8;
constexpr unsigned char kFAlt = 16;
constexpr unsigned char kFLWin = 32;
constexpr char kExtensionsMenuName[] = "Main extensions";
constexpr char kSubmenuTitle[] = "Veltrac3";
constexpr char kConvertMenuText[] = "Convert Veltrac 2 markers to Events";

#ifdef _WIN32
constexpr bool kHasDiagnosticLogAction = false;
// Creating on a track uses the same digit as selecting that track plus one more modifier, so the
// two sets of default keys stay apart.
constexpr unsigned char kTrackKeyFlags = kFVirtKey | kFShift | kFControl;
constexpr unsigned char kCreateOnTrackKeyFlags = kFVirtKey | kFShift | kFControl | kFAlt;
#else
constexpr bool kHasDiagnosticLogAction = true;
constexpr unsigned char kTrackKeyFlags = kFVirtKey | kFLWin;
constexpr unsigned char kCreateOnTrackKeyFlags = kFVirtKey | kFControl | kFLWin;
#endif

using PluginRegisterFn = int (*)(const char* name, void* info);
using AddExtensionsMainMenuFn = bool (*)();
using BrowseForSaveFileFn = bool (*)(const char* title, const char* initialDir,
                                     const char* initialName, const char* filters, char* out,
                                     int outSize);

// One action of the extension: its name, label, default key and the command id REAPER gave it.
struct Action {
  std::string name;
  std::string label;
  unsigned char flags = 0;
  unsigned short key = 0;
  // REAPER is given this record's address, and its desc points into label, so neither may move or
  // change while registered.
  gaccel_register_t record{};
  int commandId = 0;
};

// Rows in table order: show, create, create and edit, time selection, log, convert, delete,
// reset, nine select-track, select events, nine create-on-track.
enum Row : int {
  // The values index the action table, and the track rows are reached by arithmetic: select rows
  // span 8 to 16, create rows 18 to 26. The lists in Load and IsOwnLetterShortcut spell rows as
  // plain numbers, so a changed value has to be changed there too.
  kShowWindow = 0,
  kCreateEvent = 1,
  kCreateEventEditCueName = 2,
  kSetTimeSelection = 3,
  kSaveDiagnosticLog = 4,
  kConvertMarkers = 5,
  kDeleteEvents = 6,
  kResetLayout = 7,
  kFirstSelectTrack = 8,
  kSelectTrackEvents = 17,
  kFirstCreateOnTrack = 18,
  kRowCount = 27,
};

HINSTANCE g_pluginInstance = nullptr;
PluginRegisterFn g_pluginRegister = nullptr;
AddExtensionsMainMenuFn g_addExtensionsMainMenu = nullptr;
#ifndef _WIN32
BrowseForSaveFileFn g_browseForSaveFile = nullptr;
#endif
std::unique_ptr<MainWindow> g_mainWindow;
MainWindowFactory g_factory;
// Borrowed: the submenu hangs in the menu REAPER passed to the hook. Null until that menu is
// built.
HMENU g_submenu = nullptr;
bool g_convertItemListed = false;

// The texts REAPER holds pointers to stay valid while registered and until process exit.
Action* Actions() {
  static Action actions[kRowCount];
  return actions;
}

// The log row stays in the table on Windows but gets no command id there, which keeps the row
// numbers equal on all platforms.
bool RowExists(int row) { return row != kSaveDiagnosticLog || kHasDiagnosticLogAction; }

void DescribeActions() {
  Action* actions = Actions();
  // Filled once per process. Writing the strings again could invalidate text pointers that REAPER
  // still holds from an earlier load.
  if (!actions[0].name.empty()) return;
  auto set = [&](int row, const char* name, const char* label, unsigned char flags,
                 unsigned short key) {
    actions[row].name = name;
    actions[row].label = label;
    actions[row].flags = flags;
    actions[row].key = key;
  };
  set(kShowWindow, "vlt3_show_window", "VLT3: Show UI", 0, 0);
  set(kCreateEvent, "VLT3_CreateEventAtCursor", "VLT3: Create event at cursor", kFVirtKey, 'Q');
  set(kCreateEventEditCueName, "VLT3_CreateEventAtCursorEditCueName",
      "VLT3: Create event at cursor and edit its cue name", kFVirtKey, 'A');
  set(kSetTimeSelection, "VLT3_SetTimeSelectionToSelectedEvents",
      "VLT3: Set time selection to selected events", 0, 0);
  set(kSaveDiagnosticLog, "VLT3_SaveDiagnosticLog", "VLT3: Save diagnostic log", 0, 0);
  set(kConvertMarkers, "VLT3_ConvertVeltrac2MarkersToEvents",
      "VLT3: Convert Veltrac 2 markers to Events", 0, 0);
  set(kDeleteEvents, "VLT3_DeleteSelectedEvents", "VLT3: Delete selected events", 0, 0);
  set(kResetLayout, "VLT3_ResetTableColumnWidths", "VLT3: Reset UI layout (columns, panes, scale)",
      0, 0);
  for (int n = 1; n <= 9; ++n) {
    std::string digit = std::to_string(n);
    unsigned short key = static_cast<unsigned short>('0' + n);
    Action& select = actions[kFirstSelectTrack + n - 1];
    select.name = "VLT3_SelectTrack" + digit;
    select.label = "VLT3: Select Track " + digit + " of the active Timecode";
    select.flags = kTrackKeyFlags;
    select.key = key;
    Action& create = actions[kFirstCreateOnTrack + n - 1];
    create.name = "VLT3_CreateEventOnTrack" + digit;
    create.label = "VLT3: Create event on Track " + digit + " at cursor";
    create.flags = kCreateOnTrackKeyFlags;
    create.key = key;
  }
  set(kSelectTrackEvents, "VLT3_SelectTrackEvents",
      "VLT3: Select all events of the selected tracks", kTrackKeyFlags, 'A');
}

int CommandOf(int row) { return Actions()[row].commandId; }

// Runs inside exception handlers, so it is noexcept and swallows what the direct log write throws.
// Without a window there is no project to log, hence the empty one. A null text means the
// exception was not a std::exception.
void LogFailure(const char* where, const char* what) noexcept {
  if (g_mainWindow) {
    g_mainWindow->ReportEntryFailure(where, what);
    return;
  }
  try {
    static const ShowProject kEmpty;
    reaper::WriteDiagnosticLog("exception", kEmpty,
                               std::string(where) + ": " + (what ? what : "unknown exception"));
  } catch (...) {
  }
}

// Runs one entry from REAPER; an exception is logged and answered with the fallback.
template <typename F, typename R>
R Guarded(const char* where, R fallback, F&& body) {
  // REAPER reaches these bodies through plain function pointers and cannot handle a C++ exception.
  // Both handlers fall through to the fallback, whose type also fixes the return type.
  try {
    return body();
  } catch (const std::exception& e) {
    LogFailure(where, e.what());
  } catch (...) {
    LogFailure(where, nullptr);
  }
  return fallback;
}

std::string ReadExtState(const char* key) { return reaper::GetExtState(kMainWindowSection, key); }
// A null text is stored as an empty string. The final true asks REAPER to keep the value across
// sessions.
void WriteExtState(const char* key, const char* text) {
  reaper::SetExtState(kMainWindowSection, key, text ? text : "", true);
}
std::string ReadThemeMode() { return ReadExtState("theme_mode_v1"); }
void WriteThemeMode(const char* text) { WriteExtState("theme_mode_v1", text); }
std::string ReadScale() { return ReadExtState("ui_scale_percent_v1"); }
void WriteScale(const char* text) { WriteExtState("ui_scale_percent_v1", text); }

int ToggleActionCallback(int command) {
  return Guarded("toggle state", -1, [&] {
    // -1 says that the action is not one of ours with an on/off state. The test for 0 keeps an
    // action without an id from matching.
    if (command == 0 || command != CommandOf(kShowWindow)) return -1;
    return g_mainWindow && g_mainWindow->IsVisible() ? 1 : 0;
  });
}

// An action without a command id is left out. The label loses its first six characters, so "VLT3:
// Show UI" appears as "Show UI"; every label in the table starts with that prefix.
void AppendItem(HMENU menu, int row, bool needsWindow) {
  int command = CommandOf(row);
  if (command == 0) return;
  UINT flags = MF_STRING | (needsWindow && !g_mainWindow ? MF_GRAYED : MF_ENABLED);
  std::string text = Actions()[row].label.substr(std::strlen("VLT3: "));
  AppendMenu(menu, flags, static_cast<UINT_PTR>(command), text.c_str());
}

// Graying is decided here, when the menu is built, by whether a window exists at that moment. Each
// popup passes to the menu it is appended to, so no handle is destroyed here.
void BuildExtensionsMenu(HMENU menu) {
  HMENU submenu = CreatePopupMenu();
  AppendItem(submenu, kShowWindow, false);
  if (RowExists(kSaveDiagnosticLog)) {
    // Listed even when REAPER refused its name: the entry then does nothing.
    AppendMenu(submenu, MF_STRING, static_cast<UINT_PTR>(CommandOf(kSaveDiagnosticLog)),
               "Save diagnostic log...");
  }
  HMENU events = CreatePopupMenu();
  for (int row : {kCreateEvent, kCreateEventEditCueName, kSetTimeSelection, kDeleteEvents}) {
    AppendItem(events, row, true);
  }
  HMENU onTrack = CreatePopupMenu();
  for (int n = 1; n <= 9; ++n) {
    int command = CommandOf(kFirstCreateOnTrack + n - 1);
    if (command == 0) continue;
    std::string text = "Track " + std::to_string(n);
    AppendMenu(onTrack, MF_STRING | (g_mainWindow ? MF_ENABLED : MF_GRAYED),
               static_cast<UINT_PTR>(command), text.c_str());
  }
  AppendMenu(events, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(onTrack),
             "Create event on Track at cursor");
  AppendMenu(submenu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(events), "Events");
  HMENU tracks = CreatePopupMenu();
  for (int n = 1; n <= 9; ++n) {
    int command = CommandOf(kFirstSelectTrack + n - 1);
    if (command == 0) continue;
    std::string text = "Select Track " + std::to_string(n);
    AppendMenu(tracks, MF_STRING | (g_mainWindow ? MF_ENABLED : MF_GRAYED),
               static_cast<UINT_PTR>(command), text.c_str());
  }
  AppendItem(tracks, kSelectTrackEvents, true);
  AppendMenu(submenu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(tracks), "Tracks");
  AppendItem(submenu, kResetLayout, true);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING | MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), kSubmenuTitle);
  g_submenu = submenu;
  g_convertItemListed = false;
}

// Before each showing: the convert entry is listed only while converting is possible. The
// window interface cannot delete an item yet, so a listed entry that no longer applies is grayed.
void RefreshExtensionsMenu() {
  int convert = CommandOf(kConvertMarkers);
  if (!g_submenu || convert == 0) return;
  bool possible = g_mainWindow && g_mainWindow->CanConvertVeltrac2Markers();
  // The first time converting is possible, the entry is appended enabled. Later calls take the
  // second branch and only switch it between grayed and enabled, so it is not added twice.
  if (possible && !g_convertItemListed) {
    AppendMenu(g_submenu, MF_STRING, static_cast<UINT_PTR>(convert), kConvertMenuText);
    g_convertItemListed = true;
  } else if (g_convertItemListed) {
    EnableMenuItem(g_submenu, static_cast<UINT>(convert),
                   MF_BYCOMMAND | (possible ? MF_ENABLED : MF_GRAYED));
  }
}

void MenuHook(const char* menuName, void* menu, int flag) {
  Guarded("menu hook", 0, [&] {
    if (!menuName || std::strcmp(menuName, kExtensionsMenuName) != 0 || !menu ||
        CommandOf(kShowWindow) == 0) {
      return 0;
    }
    // Flag 0 comes when REAPER builds the menu, flag 1 just before it is shown. Other menus, and a
    // load that got no id for the show action, are ignored.
    if (flag == 0) BuildExtensionsMenu(static_cast<HMENU>(menu));
    if (flag == 1) RefreshExtensionsMenu();
    return 0;
  });
}

#ifndef _WIN32
void SaveDiagnosticLogCommand() {
  if (!g_browseForSaveFile) return;
  char path[4096] = {};
  // Pairs of label and pattern, each ended by a null character. The literal's own terminator
  // supplies the second null that closes the list.
  static const char kFilters[] = "Log files\0*.log\0All files\0*\0";
  if (!g_browseForSaveFile("Save Veltrac3 diagnostic log", nullptr, "Veltrac3-REAPER.log", kFilters,
                           path, static_cast<int>(sizeof(path)))) {
    return;
  }
  std::string error;
  if (!reaper::ExportDiagnosticLog(path, error)) {
    reaper::ShowMessageBox(error.c_str(), "Veltrac3 diagnostic log");
  }
}
#endif

// True tells REAPER the command is dealt with, false lets it go on. The order matters: undo and
// redo come first, then showing the window and saving the log, which do not create a window, and
// last the table search for the actions that need one.
bool RunCommand(int command) {
  if (command == 0) return false;
  if (command == kReaperUndoCommand && g_mainWindow) {
    // When the window declines, the command matches no row further down and the function returns
    // false, so REAPER performs its own undo.
    if (g_mainWindow->TryHandleReaperUndoCommand()) return true;
  } else if (command == kReaperRedoCommand && g_mainWindow) {
    if (g_mainWindow->TryHandleReaperRedoCommand()) return true;
  }
  if (command == CommandOf(kShowWindow)) {
    if (g_mainWindow) g_mainWindow->Show(true, true);
    return true;
  }
#ifndef _WIN32
  if (RowExists(kSaveDiagnosticLog) && command == CommandOf(kSaveDiagnosticLog)) {
    SaveDiagnosticLogCommand();
    return true;
  }
#endif
  int row = -1;
  for (int i = 0; i < kRowCount; ++i) {
    if (RowExists(i) && CommandOf(i) == command) {
      row = i;
      break;
    }
  }
  if (row < 0) return false;
  MainWindow* window = EnsureMainWindow();
  // The command is ours even though no window could be made, so it is still reported as handled.
  if (!window) return true;
  double position = reaper::GetCurrentMarkPosition(0.0);
  if (row == kCreateEvent) {
    window->CreateEventAtPosition(position);
  } else if (row == kCreateEventEditCueName) {
    window->CreateEventAtPositionAndEditCueName(position);
  } else if (row == kSetTimeSelection) {
    window->SetTimeSelectionToSelectedEvents();
  } else if (row == kConvertMarkers) {
    window->ConvertVeltrac2MarkersToEvents();
  } else if (row == kDeleteEvents) {
    window->DeleteSelectedEvents();
  } else if (row == kResetLayout) {
    window->ResetWindowLayoutToDefaults();
  } else if (row == kSelectTrackEvents) {
    window->SelectEventsOfSelectedTracks();
  } else if (row >= kFirstSelectTrack && row < kFirstSelectTrack + 9) {
    window->SelectTrackAtPositionInActiveTimecode(row - kFirstSelectTrack + 1);
  } else if (row >= kFirstCreateOnTrack && row < kFirstCreateOnTrack + 9) {
    window->CreateEventOnTrackAtPositionInActiveTimecode(row - kFirstCreateOnTrack + 1, position);
  }
  return true;
}

bool HookCommand(int command, int /*flag*/) {
  return Guarded("command hook", false, [&] { return RunCommand(command); });
}

bool HookCommand2(KbdSectionInfo* /*section*/, int command, int /*value*/, int /*valueHw*/,
                  int /*relativeMode*/, HWND /*window*/) {
  return HookCommand(command, 0);
}

#ifndef _WIN32
bool IsOwnLetterShortcut(char letter, bool control, bool option, bool shift, bool command) {
  // Holds each row from 0 to 26 once. A row missing here would not have its letter keys recognized
  // as the extension's own.
  static const int kOrder[] = {0,  1,  2,  3,  4,  5,  6,  7,  17, 8,  9,  10, 11, 12,
                               13, 14, 15, 16, 18, 19, 20, 21, 22, 23, 24, 25, 26};
  for (int row : kOrder) {
    int id = CommandOf(row);
    if (id != 0 && reaper::CommandHasLetterShortcut(id, letter, control, option, shift, command)) {
      return true;
    }
  }
  return false;
}
#endif

// Result 1 consumes the key, 0 says it is not ours, and -666 makes REAPER run it through the main
// window's shortcuts.
int TranslateNavigationAccelerator(MSG* message, accelerator_register_t* /*record*/) {
  return Guarded("accelerator", 0, [&] {
    if (!message || !g_mainWindow) return 0;
    // An inert window (REAPER too old) swallows its keys itself.
    if (!g_mainWindow->IsReaperVersionSupported()) return 0;
#ifndef _WIN32
    if (g_mainWindow->IsVisible()) {
      // Text shortcuts are tried first, so a key that edits text is used up before it can trigger
      // an action.
      if (ui::HandleNativeTextShortcut(message, g_mainWindow->GetHwnd())) return 1;
      if (ui::NormalizeNativeLetterShortcut(message, &IsOwnLetterShortcut)) return -666;
    }
#endif
    if (g_mainWindow->HandleNavigationAccelerator(message)) return 1;
    return g_mainWindow->ShouldPassKeyToReaper(message) ? -666 : 0;
  });
}

accelerator_register_t g_navigationAccelerator = {&TranslateNavigationAccelerator, true, nullptr};

// Returns 1 to stay loaded and 0 to be refused. A missing REAPER function or a missing id for the
// show action is found before the first hook is registered.
int Load(REAPER_PLUGIN_HINSTANCE instance, reaper_plugin_info_t* rec) {
  if (!rec->GetFunc || !rec->Register) return 0;
  g_pluginRegister = reinterpret_cast<PluginRegisterFn>(rec->GetFunc("plugin_register"));
  g_addExtensionsMainMenu =
      reinterpret_cast<AddExtensionsMainMenuFn>(rec->GetFunc("AddExtensionsMainMenu"));
  if (!g_pluginRegister) return 0;

  g_pluginInstance = static_cast<HINSTANCE>(instance);
#ifndef _WIN32
  winapi::BindFromApplication();
  g_browseForSaveFile = ::BrowseForSaveFile;
#endif
  MainWindow::SetAnimationClock(reinterpret_cast<double (*)()>(rec->GetFunc("time_precise")));
  ui::DockWindow::InitAPI(rec, g_pluginInstance);
  ui::IconCache::Get().Init(instance, rec);
  ui::ThemeManager::InitAPI(rec);
  ui::ArrangeDrawer::InitAPI(rec);
  reaper::InitAPI(rec);
  ProjectStateStore::InitReaperAPI(rec);
  // These callbacks use reaper::GetExtState and SetExtState, so they are handed over after
  // reaper::InitAPI, and before the window is created.
  ui::ThemeManager::SetThemeModePersistence(&ReadThemeMode, &WriteThemeMode);
  ui::ThemeManager::SetUserScalePersistence(&ReadScale, &WriteScale);

  DescribeActions();
  Action* actions = Actions();
  // All ids are obtained before any key or hook is registered, because the hooks tell commands
  // apart by comparing ids. A refused name leaves 0.
  for (int row = 0; row < kRowCount; ++row) {
    if (!RowExists(row)) continue;
    actions[row].commandId =
        rec->Register("command_id", const_cast<char*>(actions[row].name.c_str()));
  }
  if (CommandOf(kShowWindow) == 0) return 0;

  for (int row : {0,  1,  2,  5,  3,  4,  6,  7,  8,  9,  10, 11, 12, 13,
                  14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26}) {
    Action& action = actions[row];
    if (!RowExists(row) || action.commandId == 0) continue;
    action.record.accel.fVirt = action.flags;
    action.record.accel.key = action.key;
    // A nonzero cmd also marks the record as registered; Unload relies on that.
    action.record.accel.cmd = static_cast<unsigned short>(action.commandId);
    action.record.desc = action.label.c_str();
    g_pluginRegister("gaccel", &action.record);
  }
  rec->Register("projectconfig", ProjectStateStore::ProjectConfigRegistration());
  rec->Register("toggleaction", reinterpret_cast<void*>(&ToggleActionCallback));
  rec->Register("accelerator", &g_navigationAccelerator);
  rec->Register("hookcommand2", reinterpret_cast<void*>(&HookCommand2));
  rec->Register("hookcommand", reinterpret_cast<void*>(&HookCommand));
  rec->Register("hookcustommenu", reinterpret_cast<void*>(&MenuHook));
  if (g_addExtensionsMainMenu) g_addExtensionsMainMenu();

  if (MainWindow* window = EnsureMainWindow()) {
    // Guarded on its own: the hooks are registered by now, so a failed showing must not turn the
    // result of Load into 0.
    Guarded("window show", 0, [&] {
      window->Show(false, true);
      return 0;
    });
  }
  return 1;
}

void Unload() {
  // The window goes first, while the icon cache and the theme manager still exist.
  g_mainWindow.reset();
  g_submenu = nullptr;
  ui::IconCache::Get().Shutdown();
  ui::ThemeManager::SetThemeModePersistence(nullptr, nullptr);
  ui::ThemeManager::SetUserScalePersistence(nullptr, nullptr);
  ui::ThemeManager::Get().Shutdown();
  g_pluginInstance = nullptr;
  MainWindow::SetAnimationClock(nullptr);
  if (!g_pluginRegister) return;
  Action* actions = Actions();
  for (int row = 0; row < kRowCount; ++row) {
    gaccel_register_t& record = actions[row].record;
    if (record.accel.cmd == 0) continue;
    g_pluginRegister("-gaccel", &record);
    record.accel.cmd = 0;
  }
  g_pluginRegister("-accelerator", &g_navigationAccelerator);
  g_pluginRegister("-projectconfig", ProjectStateStore::ProjectConfigRegistration());
  g_pluginRegister("-toggleaction", reinterpret_cast<void*>(&ToggleActionCallback));
  g_pluginRegister("-hookcustommenu", reinterpret_cast<void*>(&MenuHook));
  g_pluginRegister("-hookcommand2", reinterpret_cast<void*>(&HookCommand2));
  g_pluginRegister("-hookcommand", reinterpret_cast<void*>(&HookCommand));
}

}  // namespace

int ExtensionEntry(REAPER_PLUGIN_HINSTANCE instance, reaper_plugin_info_t* rec) {
  if (!rec) {
    Unload();
    return 0;
  }
  return Guarded("load", 0, [&] { return Load(instance, rec); });
}

MainWindow* EnsureMainWindow() {
  // A failed construction leaves the pointer null, so the next call tries again.
  if (g_mainWindow) return g_mainWindow.get();
  // A window that cannot be made is logged; the actions that need it then do nothing.
  g_mainWindow = Guarded("window construction", std::unique_ptr<MainWindow>(), [] {
    return g_factory ? g_factory() : std::make_unique<MainWindow>(MainWindowConfig{});
  });
  return g_mainWindow.get();
}

MainWindow* ExistingMainWindow() { return g_mainWindow.get(); }

// Gives 0 for null, an unknown name, an action absent on this platform and one REAPER gave no id.
// The comparison is exact, including case.
int ExtensionCommandId(const char* commandName) {
  if (!commandName) return 0;
  for (int row = 0; row < kRowCount; ++row) {
    if (RowExists(row) && Actions()[row].name == commandName) return Actions()[row].commandId;
  }
  return 0;
}

// Takes effect for the next window made; one that exists stays. An empty factory brings back the
// default construction.
void SetMainWindowFactoryForTesting(MainWindowFactory factory) { g_factory = std::move(factory); }

}  // namespace vlt3
