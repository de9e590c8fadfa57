// The simulated REAPER host: serves REAPER's functions by name on in-memory projects, records
// registrations, runs the undo engine and project files through the extension's handlers, and
// loads an extension shared library as REAPER does.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host_project.h"
#include "project_file.h"
#include "reaper/sdk/reaper_plugin.h"

// REAPER's own action section record; the host is REAPER here, so it completes the type.
struct KbdSectionInfo {
  int uniqueID = 0;
  const char* name = "";
};

struct HMENU__;
struct tagMSG;

namespace vlt3::windowing {
class WindowSystem;
}

namespace vlt3::host {

inline constexpr const char* kDefaultAppVersion = "7.71/linux-x86_64";
inline constexpr const char* kGlobalExtStateFileName = "reaper-extstate.ini";
inline constexpr int kFirstCommandId = 53000;

struct HostOptions {
  std::string resourcePath;  // folder of the global ext-state file; empty: nothing persisted
  std::string appVersion = kDefaultAppVersion;
  uint64_t randomSeed = 0;  // 0: seeded from the system
};

struct Registration {
  std::string name;  // as passed, "-" included for removals
  void* info = nullptr;
  int result = 0;
};

struct MessageBoxRecord {
  std::string text;
  std::string title;
  int type = 0;
  int answer = 0;
  uint64_t waitedMs = 0;  // virtual time the box stayed open
};

struct CallRecord {
  std::string name;
  std::string arguments;
};

enum class FaultKind { kFail, kReturn };

struct CallFault {
  FaultKind kind = FaultKind::kFail;
  double value = 0;                 // kReturn for numeric results
  std::optional<std::string> text;  // kReturn for text results
  int passes = 0;                   // kFail: calls that still go through before it fails
};

// REAPER's own undo and redo actions, offered to the extension's command hooks first.
inline constexpr int kUndoCommand = 40029;
inline constexpr int kRedoCommand = 40030;
inline constexpr const char* kExtensionsMenuName = "Main extensions";

// One call of SWELL's save-file dialog, and what it answered (empty: cancelled).
struct SaveFileDialogRecord {
  std::string title;
  std::string initialName;
  std::vector<std::string> filters;
  std::string answer;
};

struct Shortcut {
  std::string description;
  const gaccel_register_t* source = nullptr;  // null for shortcuts the host was given
};

class Host {
 public:
  explicit Host(HostOptions options = {});
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The host REAPER's functions act on; at most one exists at a time.
  static Host* Current();

  reaper_plugin_info_t* Info() { return &info_; }
  void SetMainWindow(HWND__* window) { info_.hwnd_main = window; }
  void* GetFunc(const char* name);
  int Register(const char* name, void* info);
  const std::string& AppVersion() const { return appVersion_; }
  void SetAppVersion(std::string version) { appVersion_ = std::move(version); }

  // Projects (tabs).
  HostProject* CurrentProject();
  int CurrentProjectIndex() const { return current_; }
  const std::vector<std::unique_ptr<HostProject>>& Projects() const { return projects_; }
  bool SelectProject(int index);
  HostProject* NewProject();
  bool OpenProject(const std::string& path, bool inNewTab, std::string* error);
  // Opens a file as a new unsaved project, as a project template.
  bool OpenProjectTemplate(const std::string& path, std::string* error);
  bool SaveProject(HostProject* project, const std::string& path, std::string* error);
  bool CloseProject(int index, std::string* error);
  // Null means the current project; a handle that is no open project gives null.
  HostProject* ResolveProject(ReaProject* handle);
  static ReaProject* Handle(HostProject* project) { return reinterpret_cast<ReaProject*>(project); }
  HostProject* ProjectInLoadSave() const { return loadSave_; }

  // Undo engine.
  void BeginUndoBlock(HostProject* project);
  void EndUndoBlock(HostProject* project, const char* description, int flags);
  void AddUndoPoint(HostProject* project, const char* description, int flags);
  bool Undo(HostProject* project);
  bool Redo(HostProject* project);

  // Tracks, markers and regions.
  HostTrack* AddTrack(HostProject* project, std::string name);
  HostTrack* FindTrack(MediaTrack* handle, HostProject** owner = nullptr);
  static MediaTrack* Handle(HostTrack* track) { return reinterpret_cast<MediaTrack*>(track); }
  // Returns null when the times are unusable.
  HostMarker* AddMarker(HostProject* project, bool isRegion, double start, double end,
                        std::string name, int wantNumber, int color);
  HostMarker* FindMarker(HostProject* project, ProjectMarker* handle);
  static ProjectMarker* Handle(HostMarker* marker) {
    return reinterpret_cast<ProjectMarker*>(marker);
  }
  bool AppendRulerLane(HostProject* project);

  // REAPER's UI refresh prevention count: PreventUIRefresh adds to it, and callers must take
  // back what they added.
  void PreventUiRefresh(int count) {
    if (count > 0 && uiRefreshPrevention_ <= 0) ++markerLaneCalls_.refreshBrackets;
    if (count > 0) ++markerLaneCalls_.refreshPreventions;
    if (count < 0) ++markerLaneCalls_.refreshReleases;
    uiRefreshPrevention_ += count;
  }
  int UiRefreshPrevention() const { return uiRefreshPrevention_; }

  // Calls that reached the marker, region and ruler-lane functions, by kind, and the UI
  // refresh brackets and redraws around them; reset with the call counts.
  struct MarkerLaneCalls {
    int markerReads = 0;
    int markerWrites = 0;
    int markerCreations = 0;
    int markerDeletions = 0;
    int laneReads = 0;
    int laneWrites = 0;
    int laneCreations = 0;
    int refreshBrackets = 0;     // the prevention count left 0
    int refreshPreventions = 0;  // PreventUIRefresh with a positive count
    int refreshReleases = 0;     // PreventUIRefresh with a negative count
    int redraws = 0;             // UpdateTimeline and UpdateArrange
    int Writes() const {
      return markerWrites + markerCreations + markerDeletions + laneWrites + laneCreations;
    }
  };
  MarkerLaneCalls& MarkerLaneCallCounts() { return markerLaneCalls_; }

  // Transport of the current project.
  void Play();
  void Pause();
  void Stop();
  void Advance(double seconds);

  // Global ext-state, persisted to reaper-extstate.ini in the resource folder.
  const std::string& ResourcePath() const { return resourcePath_; }
  const ExtStateMap& GlobalExtState() const { return globalExtState_; }
  // Why the ini file could not be read (then nothing is written to it); empty when fine.
  const std::string& GlobalExtStateError() const { return globalExtStateError_; }
  void SetGlobalExtState(const std::string& section, const std::string& key,
                         const std::string& value, bool persist);
  void DeleteGlobalExtState(const std::string& section, const std::string& key, bool persist);

  // Actions and shortcuts.
  int LookupCommand(std::string_view name) const;
  std::string CommandName(int command) const;
  void AddShortcut(int command, std::string description);
  const std::vector<Shortcut>& ShortcutsFor(int command) const;
  bool RunAction(int command);
  int QueryToggleState(int command);
  KbdSectionInfo* MainSection() { return mainSection_.get(); }

  // The Extensions menu: made and handed to the "hookcustommenu" hooks (flag 0) once, when it is
  // first shown, and refreshed through them (flag 1) before every showing; null when no
  // extension asked for it with AddExtensionsMainMenu.
  void RequestExtensionsMenu() { extensionsMenuRequested_ = true; }
  HMENU__* ShowExtensionsMenu();
  // Runs the entry at a path of item texts ("Veltrac3/Events/Create event at cursor").
  bool PickExtensionsMenuItem(const std::string& path, std::string* error);

  // Keys: the extension's accelerators see each key first; -666 runs the action whose default
  // key it is. The last answer is kept for tests.
  int FilterKey(tagMSG* message);
  int LastAcceleratorAnswer() const { return lastAcceleratorAnswer_; }
  int LastKeyAction() const { return lastKeyAction_; }

  // SWELL's save-file dialog answers from this queue (an empty text cancels), else cancels.
  void QueueSaveFileAnswer(std::string path) { saveFileAnswers_.push_back(std::move(path)); }
  std::string NextSaveFileAnswer(SaveFileDialogRecord record);
  const std::vector<SaveFileDialogRecord>& SaveFileDialogs() const { return saveFileDialogs_; }

  // Message boxes answer from the queue, else with the safe default for their buttons. While
  // one waits it runs the window system's loop, as REAPER's does: a queued answer may come only
  // after `afterMs` of virtual time, during which timers keep firing.
  void QueueMessageBoxAnswer(int answer, uint64_t afterMs = 0) {
    messageBoxAnswers_.push_back({answer, afterMs});
  }
  int ShowMessageBox(const char* text, const char* title, int type);
  const std::vector<MessageBoxRecord>& MessageBoxes() const { return messageBoxes_; }
  int OpenMessageBoxCount() const { return openMessageBoxes_; }

  // Every registration and unregistration, in order, and those still in force.
  const std::vector<Registration>& Registrations() const { return registrations_; }
  std::vector<Registration> LiveRegistrations() const;

  // Fault injection and call counting.
  void RemoveFunction(const std::string& name) { removed_.insert(name); }
  void RestoreFunction(const std::string& name) { removed_.erase(name); }
  void FailCall(const std::string& name);
  // The call goes through `passes` more times, then fails until the fault is cleared.
  void FailCallAfter(const std::string& name, int passes);
  void SetCallResult(const std::string& name, double value);
  void SetCallResultText(const std::string& name, std::string text);
  void ClearCallFault(const std::string& name) { faults_.erase(name); }
  // Makes "command_id" registrations of this name answer 0, as REAPER does when it cannot.
  void RefuseCommandRegistration(const std::string& name) { refusedCommands_.insert(name); }
  // Makes projectconfig_var_getoffs not know a project variable ("projfrdrop").
  void HideProjectConfigVariable(const std::string& name) { hiddenConfigVariables_.insert(name); }
  bool IsProjectConfigVariableHidden(const std::string& name) const {
    return hiddenConfigVariables_.count(name) > 0;
  }
  const CallFault* FaultFor(std::string_view name) const;
  // The fault of one call about to run: a failure that still lets calls through counts one down
  // and answers none.
  const CallFault* TakeFaultFor(std::string_view name);
  int CallCount(std::string_view name) const;
  void ResetCallCounts() {
    callCounts_.clear();
    markerLaneCalls_ = {};
  }
  // Bytes of project ext-state values copied out to callers' buffers.
  void NoteExtStateBytesHandedOut(std::size_t bytes) { extStateBytesHandedOut_ += bytes; }
  std::size_t ExtStateBytesHandedOut() const { return extStateBytesHandedOut_; }
  void SetCallLogging(bool enabled) { callLogging_ = enabled; }
  bool IsCallLogging() const { return callLogging_; }
  const std::vector<CallRecord>& CallLog() const { return callLog_; }
  void ClearCallLog() { callLog_.clear(); }
  void NoteCall(std::string_view name, std::string arguments);
  const std::set<std::string>& UnknownFunctionNames() const { return unknownNames_; }

  // The extension shared library.
  bool LoadExtension(const std::string& path, std::string* error);
  bool IsExtensionLoaded() const { return extensionLibrary_ != nullptr; }
  int ExtensionEntryResult() const { return extensionEntryResult_; }
  void UnloadExtension();

  // The host's own notes: unknown function names, handler exceptions, unusable handles.
  void SetLogSink(std::function<void(const std::string&)> sink) { logSink_ = std::move(sink); }
  void Log(const std::string& line);
  const std::vector<std::string>& LogLines() const { return logLines_; }

  // The window system: REAPER's main window, the extension's windows, timers and input.
  windowing::WindowSystem& Windows() { return *windows_; }

  std::mt19937_64& Random() { return random_; }
  // Storage for a text a served function returns by pointer.
  const char* KeepText(std::string text);

 private:
  // The savers' lines, in the order given (a copy: a saver may register or unregister).
  std::vector<std::string> CaptureProjectConfig(HostProject* project, bool isUndo,
                                                std::vector<project_config_extension_t*> configs);
  void AddToUntouchedInitialUndoPoints(project_config_extension_t* config);
  std::vector<RppNode> DeliverProjectConfig(HostProject* project, bool isUndo,
                                            std::vector<RppNode> blocks);
  void ApplyUndoPoint(HostProject* project);
  void RecordInitialUndoPoint(HostProject* project);
  bool ReadProjectFile(const std::string& path, ProjectFileReadResult* result, std::string* error);
  void InstallLoadedProject(HostProject* target, ProjectFileReadResult loaded);
  void LoadGlobalExtState();
  void WriteGlobalExtState();

  reaper_plugin_info_t info_{};
  std::string appVersion_;
  std::mt19937_64 random_;
  std::vector<std::unique_ptr<HostProject>> projects_;
  int current_ = -1;
  HostProject* loadSave_ = nullptr;
  int uiRefreshPrevention_ = 0;
  MarkerLaneCalls markerLaneCalls_;

  std::string resourcePath_;
  ExtStateMap globalExtState_;
  ExtStateMap persistedExtState_;
  std::string globalExtStateError_;

  std::vector<Registration> registrations_;
  std::vector<project_config_extension_t*> projectConfigs_;
  std::map<std::string, std::vector<void*>> hooks_;  // by registration name
  std::map<std::string, int> commandIds_;
  int nextCommandId_ = kFirstCommandId;
  std::map<int, std::vector<Shortcut>> shortcuts_;
  std::unique_ptr<KbdSectionInfo> mainSection_;

  bool extensionsMenuRequested_ = false;
  HMENU__* extensionsMenu_ = nullptr;
  int lastAcceleratorAnswer_ = 0;
  int lastKeyAction_ = 0;
  std::deque<std::string> saveFileAnswers_;
  std::vector<SaveFileDialogRecord> saveFileDialogs_;

  struct QueuedAnswer {
    int answer = 0;
    uint64_t afterMs = 0;
  };
  std::vector<QueuedAnswer> messageBoxAnswers_;
  int openMessageBoxes_ = 0;
  std::vector<MessageBoxRecord> messageBoxes_;

  std::set<std::string> removed_;
  std::set<std::string> hiddenConfigVariables_;
  std::set<std::string> refusedCommands_;
  std::map<std::string, CallFault, std::less<>> faults_;
  std::map<std::string, int, std::less<>> callCounts_;
  bool callLogging_ = false;
  std::size_t extStateBytesHandedOut_ = 0;
  std::vector<CallRecord> callLog_;
  std::set<std::string> unknownNames_;

  void* extensionLibrary_ = nullptr;
  ReaperPluginEntryProc extensionEntry_ = nullptr;
  using SwellEntryProc = int (*)(void* module, unsigned int reason, void* lookup);
  SwellEntryProc extensionSwellEntry_ = nullptr;
  int extensionEntryResult_ = 0;

  std::function<void(const std::string&)> logSink_;
  std::vector<std::string> logLines_;
  std::deque<std::string> keptTexts_;

  std::unique_ptr<windowing::WindowSystem> windows_;
};

// A key as REAPER's macOS build describes it ("Cmd+Shift+K"), from Win32 accelerator flags
// and a key code; the Linux host takes the macOS side.
std::string DescribeAccelerator(unsigned char flags, unsigned short key);

// Backslash, line feed and carriage return as \\, \n and \r, so that a value fits on one line
// (the global ext-state file, the shell's listings).
std::string EscapeToOneLine(std::string_view text);

// Serves the host's queued save-file dialog as SWELL's BrowseForSaveFile.
void InstallSaveFileDialog();

// REAPER's functions the host serves, by name.
const std::map<std::string, void*, std::less<>>& ServedFunctions();

}  // namespace vlt3::host
