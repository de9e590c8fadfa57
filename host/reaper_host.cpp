/*
 * Stands in for REAPER towards one loaded extension: it serves API functions by name, records what
 * the extension registers, and calls those hooks back. Open project tabs live in projects_, with
 * current_ as the active index; loading, saving and undo all pass extension data through
 * DeliverProjectConfig and CaptureProjectConfig, which point loadSave_ at the project concerned
 * while handlers run. Callbacks without a context argument find the host through g_current, set by
 * the constructor. Calls, message boxes and log lines are recorded, and faults or answers can be
 * set beforehand. An extension must be unloaded before the window system goes.
 */
#include "reaper_host.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "color_theme.h"
#include "extension_library.h"
#include "host/host_window_system.h"
#ifdef _WIN32
#include "host/msvc_project_state_context.h"
#endif
#include "platform/files/atomic_file.h"
#include "platform/winapi/winapi.h"

namespace vlt3::host {
namespace {

Host* g_current = nullptr;

constexpr size_t kKeptTextCount = 16;

// The plugin record's GetFunc field is a plain function pointer that carries no object, so the
// lookup has to go through g_current; with no host alive each name resolves to null.
void* GetFuncTrampoline(const char* name) { return g_current ? g_current->GetFunc(name) : nullptr; }

#ifdef _WIN32
// REAPER's Windows build hands handlers a context laid out by MSVC: one laid out so catches an
// extension whose calls land in other slots.
class HostStateContext {
 public:
  HostStateContext() = default;
  explicit HostStateContext(std::vector<std::string> lines) : context_(std::move(lines)) {}

  ProjectStateContext* Context() { return context_.Context(); }
  std::vector<std::string> TakeLines() { return context_.Written(); }
  const std::vector<std::string>& Misuses() const { return context_.Misuses(); }

 private:
  MsvcProjectStateContext context_;
};
#else
// The line reader and writer handed to project-config handlers.
class HostStateContext : public ProjectStateContext {
 public:
  HostStateContext() = default;
  explicit HostStateContext(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  ProjectStateContext* Context() { return this; }
  // Empty here, so that the capture and delivery code can read misuses the same way on both
  // platforms.
  std::vector<std::string> Misuses() const { return {}; }

  // Formats in two passes: the first only measures, the second writes. A va_list is used up by
  // vsnprintf, hence the copy for the measuring pass. A null format adds nothing, while a format
  // that yields no text, or fails, still adds an empty line.
  void AddLine(const char* fmt, ...) override {
    if (!fmt) return;
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string line;
    if (length > 0) {
      // One byte more than the text, because vsnprintf also writes a terminator; the second resize
      // cuts it off again.
      line.resize(static_cast<size_t>(length) + 1);
      std::vsnprintf(line.data(), line.size(), fmt, args);
      line.resize(static_cast<size_t>(length));
    }
    va_end(args);
    // Each line counts its text plus one for the line end: a format of "trk %d" with 12 gives six
    // characters and adds 7.
    size_ += static_cast<long long>(line.size()) + 1;
    lines_.push_back(std::move(line));
  }

  // Returns 0 for a line and -1 once all are read. A line longer than the buffer is cut and its
  // rest is lost, since next_ has already moved on: "HELLO" into a buffer of 4 gives "HEL" and the
  // terminator. A null or zero-sized buffer still uses up a line.
  int GetLine(char* buf, int buflen) override {
    if (next_ >= lines_.size()) return -1;
    const std::string& line = lines_[next_++];
    if (buf && buflen > 0) {
      size_t count = std::min(line.size(), static_cast<size_t>(buflen - 1));
      std::memcpy(buf, line.data(), count);
      buf[count] = '\0';
    }
    return 0;
  }

  long long GetOutputSize() override { return size_; }
  int GetTempFlag() override { return tempFlag_; }
  void SetTempFlag(int flag) override { tempFlag_ = flag; }

  // Moves the lines out, so it is meant to be called once, after the handler has returned.
  std::vector<std::string> TakeLines() { return std::move(lines_); }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
  long long size_ = 0;
  int tempFlag_ = 0;
};
#endif

// The lines a handler reads after a block's first line: its children and its closing ">".
void FlattenBlockBody(const RppNode& block, std::vector<std::string>* lines) {
  for (const RppNode& child : block.children) {
    lines->push_back(child.line);
    if (child.isBlock) FlattenBlockBody(child, lines);
  }
  lines->push_back(">");
}

// The inverse of EscapeToOneLine, and strict: a backslash at the end of the text, or one before a
// character other than a backslash, n or r, gives false. A stored C:\temp is refused for its \t,
// while C:\\temp reads as C:\temp. On false, value holds the part read so far.
bool TryUnescapeOneLine(std::string_view text, std::string* value) {
  value->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      *value += text[i];
      continue;
    }
    if (++i >= text.size()) return false;
    switch (text[i]) {
      case '\\':
        *value += '\\';
        break;
      case 'n':
        *value += '\n';
        break;
      case 'r':
        *value += '\r';
        break;
      default:
        return false;
    }
  }
  return true;
}

// Writes error only on failure, so a caller's earlier text survives a successful write.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string* error) {
  const files::FileWriteResult written = files::WriteFileAtomically(path, text);
  if (!written.ok) *error = written.error;
  return written.ok;
}

// The answer given when none was queued. The results are the button numbers of the Windows message
// box: 1 is OK, 2 Cancel, 3 Abort and 7 No.
int DefaultMessageBoxAnswer(int type) {
  switch (type) {
    case 0:  // OK
      return 1;
    case 2:  // abort, retry, ignore
      return 3;
    case 4:  // yes, no
      return 7;
    default:  // every other set has Cancel
      return 2;
  }
}

}  // namespace

// The order matters: the random generator is seeded before NewProject draws on it, and the window
// system exists before the main window and key filter are taken from it. A randomSeed of zero asks
// for a seed from the random device; any other value makes the generated ids repeatable from run
// to run.
Host::Host(HostOptions options)
    : appVersion_(std::move(options.appVersion)),
      resourcePath_(std::move(options.resourcePath)),
      mainSection_(std::make_unique<KbdSectionInfo>()) {
  if (g_current) std::fprintf(stderr, "veltrac3-host: a second Host replaces the first\n");
  g_current = this;
  InstallSaveFileDialog();
  random_.seed(options.randomSeed ? options.randomSeed : std::random_device{}());
  info_.caller_version = REAPER_PLUGIN_VERSION;
  info_.hwnd_main = nullptr;
  // Counted and faulted like the same function fetched by name.
  info_.Register = reinterpret_cast<int (*)(const char*, void*)>(
      ServedFunctions().find(std::string_view("plugin_register"))->second);
  info_.GetFunc = &GetFuncTrampoline;
  mainSection_->uniqueID = 0;
  mainSection_->name = "Main";
  windows_ = std::make_unique<windowing::WindowSystem>();
  windows_->SetLogSink([this](const std::string& line) { Log("windows: " + line); });
  SetMainWindow(windows_->MainWindow());
  windows_->SetKeyFilter([this](MSG* message) { return FilterKey(message); });
  LoadGlobalExtState();
  NewProject();
}

// Unloading comes first because it still needs windows_ to destroy the extensions menu. The
// windows go next, while the log their sink writes to is still alive. g_current is cleared only if
// it still names this host, as a later one may have taken its place.
Host::~Host() {
  UnloadExtension();
  windows_.reset();
  if (g_current == this) g_current = nullptr;
}

Host* Host::Current() { return g_current; }

// A name in removed_ is refused before any table is searched, which lets a function be hidden from
// the extension. The host's own table wins over the window table, and that one over the theme
// table. Every request with a name is counted, but an unserved name is logged just the first time.
void* Host::GetFunc(const char* name) {
  if (!name) return nullptr;
  NoteCall("GetFunc", name);
  if (removed_.count(name)) return nullptr;
  const auto& table = ServedFunctions();
  auto it = table.find(std::string_view(name));
  if (it != table.end()) return it->second;
  const auto& windowTable = windowing::ReaperWindowFunctionTable();
  if (auto w = windowTable.find(std::string_view(name)); w != windowTable.end()) return w->second;
  const auto& themeTable = ColorThemeFunctionTable();
  if (auto t = themeTable.find(std::string_view(name)); t != themeTable.end()) return t->second;
  if (unknownNames_.insert(name).second) {
    Log(std::string("GetFunc: the host does not serve '") + name + "'");
  }
  return nullptr;
}

// A leading '-' means removal of what the rest of the name says. The result is 1 or a command id
// on success and 0 when refused or without effect; every call is appended to registrations_
// whatever the result, because LiveRegistrations works from that history.
int Host::Register(const char* name, void* info) {
  Registration record;
  record.name = name ? name : "";
  record.info = info;
  std::string key = record.name;
  bool removal = !key.empty() && key[0] == '-';
  if (removal) key.erase(0, 1);

  if (key == "command_id") {
    const char* commandName = static_cast<const char*>(info);
    if (!removal && commandName && *commandName && !refusedCommands_.count(commandName)) {
      // emplace leaves a known name alone, so asking twice gives the same id and uses up no new
      // number. A removal, an empty name or one in refusedCommands_ keeps the result 0.
      auto [it, added] = commandIds_.emplace(commandName, nextCommandId_);
      if (added) ++nextCommandId_;
      record.result = it->second;
    }
  } else if (key == "projectconfig") {
    auto* config = static_cast<project_config_extension_t*>(info);
    auto it = std::find(projectConfigs_.begin(), projectConfigs_.end(), config);
    if (removal) {
      if (it != projectConfigs_.end()) {
        projectConfigs_.erase(it);
        record.result = 1;
      }
    } else if (config && it == projectConfigs_.end()) {
      projectConfigs_.push_back(config);
      record.result = 1;
      // Runs only after the handler is in the list and only for a new one, so a repeated
      // registration cannot add its lines to an undo point twice.
      AddToUntouchedInitialUndoPoints(config);
    }
  } else if (key == "gaccel") {
    auto* accel = static_cast<gaccel_register_t*>(info);
    if (accel) {
      // Searches every command, not just accel's current one, because the extension owns the
      // struct and may have changed its command since registering it. Clearing first also means
      // that registering the same struct again replaces its shortcut.
      for (auto& [command, list] : shortcuts_) {
        std::erase_if(list, [&](const Shortcut& s) { return s.source == accel; });
      }
      if (!removal && accel->accel.cmd != 0) {
        shortcuts_[accel->accel.cmd].push_back(
            Shortcut{DescribeAccelerator(accel->accel.fVirt, accel->accel.key), accel});
      }
      record.result = 1;
    }
  } else if (!key.empty()) {
    // Every other name is a list of opaque pointers kept in registration order, which is the order
    // RunAction and QueryToggleState call them in. Null and duplicate pointers are refused with 0.
    std::vector<void*>& list = hooks_[key];
    auto it = std::find(list.begin(), list.end(), info);
    if (removal) {
      if (it != list.end()) {
        list.erase(it);
        record.result = 1;
      }
    } else if (info && it == list.end()) {
      list.push_back(info);
      record.result = 1;
    }
  }
  registrations_.push_back(record);
  return record.result;
}

// Replays the history: a successful addition goes in, and a successful removal takes out the first
// entry with the same name and pointer. Command ids are skipped because Register has no removal
// for them, so they would otherwise count as left over after each unload.
std::vector<Registration> Host::LiveRegistrations() const {
  std::vector<Registration> live;
  for (const Registration& r : registrations_) {
    if (r.result == 0 || r.name == "command_id") continue;
    if (!r.name.empty() && r.name[0] == '-') {
      std::string added = r.name.substr(1);
      for (auto it = live.begin(); it != live.end(); ++it) {
        if (it->name == added && it->info == r.info) {
          live.erase(it);
          break;
        }
      }
      continue;
    }
    live.push_back(r);
  }
  return live;
}

// Null when current_ is outside the list, so callers must check the result.
HostProject* Host::CurrentProject() {
  if (current_ < 0 || current_ >= static_cast<int>(projects_.size())) return nullptr;
  return projects_[static_cast<size_t>(current_)].get();
}

bool Host::SelectProject(int index) {
  if (index < 0 || index >= static_cast<int>(projects_.size())) return false;
  current_ = index;
  return true;
}

HostProject* Host::NewProject() {
  projects_.push_back(MakeEmptyProject(random_, appVersion_));
  current_ = static_cast<int>(projects_.size()) - 1;
  HostProject* project = projects_.back().get();
  // REAPER begins a load without lines for a new project too, so handlers drop what they kept
  // under a handle that a closed project may have held. The host's own start-up project is
  // made before any extension is loaded; the program makes its real one after the load.
  DeliverProjectConfig(project, false, {});
  RecordInitialUndoPoint(project);
  return project;
}

// The bytes are read and parsed without touching an open tab, so a caller can give up on failure
// with its projects unchanged. A parse error gets the path in front; a read error is passed on as
// worded.
bool Host::ReadProjectFile(const std::string& path, ProjectFileReadResult* result,
                           std::string* error) {
  std::string text;
  if (!ReadProjectFileBytes(path, &text, error)) return false;
  *result = ReadProjectText(text, random_);
  if (!result->ok) {
    *error = path + ": " + result->error;
    return false;
  }
  return true;
}

// Fills a tab from a parsed file in a fixed order: project data, then extension blocks through the
// handlers, then ext state, and last the first undo point, which has to capture the result of all
// the earlier steps. The previous undo history of the tab is dropped.
void Host::InstallLoadedProject(HostProject* target, ProjectFileReadResult loaded) {
  HostProject& source = *loaded.project;
  // The tab keeps its handle, as REAPER's does when it loads another file into it.
  *target = std::move(source);
  target->extState.clear();
  target->changeCount = 0;

  std::vector<RppNode>* extensionBlocks = nullptr;
  for (RppNode& node : target->document.root.children) {
    if (node.isBlock && RppBlockTag(node) == "EXTENSIONS") extensionBlocks = &node.children;
  }
  std::vector<RppNode> offered;
  // The blocks are moved out, offered, and only the unclaimed ones moved back. A claimed block
  // thus leaves the document, as its handler supplies the content again through its saver; keeping
  // it too would leave two copies at the next save.
  if (extensionBlocks) offered = std::move(*extensionBlocks);
  std::vector<RppNode> unclaimed = DeliverProjectConfig(target, false, std::move(offered));
  if (extensionBlocks) *extensionBlocks = std::move(unclaimed);

  // The file's <EXTSTATE follows <EXTENSIONS, so it is applied after the handlers ran.
  for (auto& [section, keys] : loaded.fileExtState) {
    for (auto& [key, value] : keys) target->extState[section][key] = value;
  }
  target->undo.clear();
  target->undoPosition = 0;
  RecordInitialUndoPoint(target);
  // Reset at the end, since handlers may have changed the project while loading and a freshly
  // loaded project must not count as modified.
  target->dirty = false;
  ++target->changeCount;
}

// Replaces the current tab's project, or adds a tab when asked to or when none is current. The
// file is read before a tab is added or changed, so a failure leaves the tabs as they were.
bool Host::OpenProject(const std::string& path, bool inNewTab, std::string* error) {
  ProjectFileReadResult loaded;
  if (!ReadProjectFile(path, &loaded, error)) return false;
  std::error_code ec;
  loaded.project->path = std::filesystem::absolute(path, ec).lexically_normal().string();
  // If no absolute path can be formed, the path is kept as the caller gave it.
  if (ec) loaded.project->path = path;
  HostProject* target = CurrentProject();
  if (inNewTab || !target) {
    projects_.push_back(std::make_unique<HostProject>());
    current_ = static_cast<int>(projects_.size()) - 1;
    target = projects_.back().get();
  }
  InstallLoadedProject(target, std::move(loaded));
  return true;
}

// Always opens in a new tab and clears the path, so that SaveProject without a path refuses
// instead of overwriting the template.
bool Host::OpenProjectTemplate(const std::string& path, std::string* error) {
  ProjectFileReadResult loaded;
  if (!ReadProjectFile(path, &loaded, error)) return false;
  loaded.project->path.clear();
  projects_.push_back(std::make_unique<HostProject>());
  current_ = static_cast<int>(projects_.size()) - 1;
  InstallLoadedProject(projects_.back().get(), std::move(loaded));
  return true;
}

// An empty path means the project's own. The path and the dirty flag change only after the file is
// written, so a failed save leaves the project modified and under its old name.
bool Host::SaveProject(HostProject* project, const std::string& path, std::string* error) {
  if (!project) {
    *error = "no project to save";
    return false;
  }
  std::string target = path.empty() ? project->path : path;
  if (target.empty()) {
    *error = "the project has no file name yet: save it under a path";
    return false;
  }
  std::vector<std::string> lines = CaptureProjectConfig(project, false, projectConfigs_);
  std::string text = WriteProjectText(*project, lines);
  if (!WriteFileAtomically(target, text, error)) return false;
  std::error_code ec;
  project->path = std::filesystem::absolute(target, ec).lexically_normal().string();
  if (ec) project->path = target;
  project->dirty = false;
  return true;
}

// Closing the last tab makes a new empty project, so the list does not stay empty.
bool Host::CloseProject(int index, std::string* error) {
  if (index < 0 || index >= static_cast<int>(projects_.size())) {
    *error = "there is no project tab " + std::to_string(index);
    return false;
  }
  projects_.erase(projects_.begin() + index);
  if (projects_.empty()) {
    NewProject();
  } else if (current_ >= static_cast<int>(projects_.size()) || current_ > index) {
    // Keeps the same project current when a tab before it closes. With tabs 0 to 3 and current 2,
    // closing 0 gives 1, still the same project; closing 2 leaves 2, now the former tab 3. If
    // current was 3 and tab 3 closes, it becomes 2.
    current_ = std::max(0, current_ - 1);
  }
  return true;
}

// A null handle means the current project, as in REAPER's API. Other handles are only compared
// with those of open projects, so a stale one ends in a log line and null.
HostProject* Host::ResolveProject(ReaProject* handle) {
  if (!handle) return CurrentProject();
  for (auto& project : projects_) {
    if (Handle(project.get()) == handle) return project.get();
  }
  Log("a REAPER function was given a project handle that is no open project");
  return nullptr;
}

// Collects the lines of the given savers in order. The list is taken by value, so a saver that
// registers or removes handlers does not disturb the loop. Lines a saver wrote before throwing are
// kept, and the next saver still runs.
std::vector<std::string> Host::CaptureProjectConfig(
    HostProject* project, bool isUndo, std::vector<project_config_extension_t*> configs) {
  std::vector<std::string> lines;
  // The earlier value is put back at the end rather than null, so a capture nested inside another
  // load or save leaves the outer one's project in place.
  HostProject* previous = loadSave_;
  loadSave_ = project;
  for (project_config_extension_t* config : configs) {
    if (!config->SaveExtensionConfig) continue;
    HostStateContext context;
    try {
      config->SaveExtensionConfig(context.Context(), isUndo, config);
    } catch (...) {
      Log("a project-config saver threw an exception");
    }
    for (const std::string& misuse : context.Misuses())
      Log("a project-config saver called " + misuse);
    for (std::string& line : context.TakeLines()) lines.push_back(std::move(line));
  }
  loadSave_ = previous;
  return lines;
}

// Tells every handler that a load begins, then offers each block to the handlers in registration
// order until one claims it. Blocks nobody claims are returned in their original order. Handlers
// may rely on the begin call coming before any line, even when there are no blocks at all.
std::vector<RppNode> Host::DeliverProjectConfig(HostProject* project, bool isUndo,
                                                std::vector<RppNode> blocks) {
  HostProject* previous = loadSave_;
  loadSave_ = project;
  // Works on a copy, as a handler may register or remove handlers while it runs.
  std::vector<project_config_extension_t*> configs = projectConfigs_;
  for (project_config_extension_t* config : configs) {
    if (!config->BeginLoadProjectState) continue;
    try {
      config->BeginLoadProjectState(isUndo, config);
    } catch (...) {
      Log("a project-config load-begin handler threw an exception");
    }
  }
  std::vector<RppNode> unclaimed;
  for (RppNode& block : blocks) {
    bool claimed = false;
    for (project_config_extension_t* config : configs) {
      if (!config->ProcessExtensionLine) continue;
      std::vector<std::string> body;
      if (block.isBlock) FlattenBlockBody(block, &body);
      // A fresh context for each handler, so one that read some lines and then declined leaves the
      // next one a full body. For a single line that is no block the body is empty and the first
      // GetLine returns -1.
      HostStateContext context(std::move(body));
      try {
        claimed =
            config->ProcessExtensionLine(block.line.c_str(), context.Context(), isUndo, config);
      } catch (...) {
        Log("a project-config line handler threw an exception");
      }
      for (const std::string& misuse : context.Misuses()) {
        Log("a project-config line handler called " + misuse);
      }
      if (claimed) break;
    }
    if (!claimed) unclaimed.push_back(std::move(block));
  }
  loadSave_ = previous;
  return unclaimed;
}

// Starts the history over with one point that always carries extension lines. ApplyUndoPoint
// depends on this: its search backwards for such a point ends at index 0 at the latest.
void Host::RecordInitialUndoPoint(HostProject* project) {
  UndoPoint point;
  point.flags = UNDO_STATE_ALL;
  point.state = project->TakeSnapshot();
  point.hasConfig = true;
  point.configLines = CaptureProjectConfig(project, true, projectConfigs_);
  project->undo.clear();
  project->undo.push_back(std::move(point));
  project->undoPosition = 0;
}

// REAPER loads extensions before it makes or opens its first project, so every initial undo
// point holds each handler's state. A handler registered later, while a project's history is
// still only that point, joins it as if it had been there when the point was recorded.
void Host::AddToUntouchedInitialUndoPoints(project_config_extension_t* config) {
  for (auto& project : projects_) {
    if (project->undo.size() != 1) continue;
    std::vector<std::string> lines = CaptureProjectConfig(project.get(), true, {config});
    std::vector<std::string>& kept = project->undo.front().configLines;
    kept.insert(kept.end(), std::make_move_iterator(lines.begin()),
                std::make_move_iterator(lines.end()));
  }
}

// Blocks nest by depth; the collected flags are cleared only when the outermost one opens.
void Host::BeginUndoBlock(HostProject* project) {
  if (!project) return;
  if (project->undoBlockDepth++ == 0) project->undoBlockFlags = 0;
}

// Only the outermost end records a point, with its own description and the flags of all levels
// joined: an inner end with 4 and an outer one with 1 give one point with 5. An end without a
// begin is logged and still records a point.
void Host::EndUndoBlock(HostProject* project, const char* description, int flags) {
  if (!project) return;
  if (project->undoBlockDepth == 0) {
    Log("Undo_EndBlock2 without an open block");
    AddUndoPoint(project, description, flags);
    return;
  }
  project->undoBlockFlags |= flags;
  // The depth has to reach zero before AddUndoPoint is called below, which would otherwise just
  // merge the flags into the block and record nothing.
  if (--project->undoBlockDepth > 0) return;
  int merged = project->undoBlockFlags;
  project->undoBlockFlags = 0;
  AddUndoPoint(project, description, merged);
}

// Inside an open block only the flags are kept, and the snapshot waits for the block's end.
// Otherwise it takes the project's present state, so it must be called after the change it
// describes. Extension savers run only if the flags ask for their state.
void Host::AddUndoPoint(HostProject* project, const char* description, int flags) {
  if (!project) return;
  if (project->undoBlockDepth > 0) {
    project->undoBlockFlags |= flags;
    return;
  }
  UndoPoint point;
  point.description = description ? description : "";
  point.flags = flags;
  point.state = project->TakeSnapshot();
  if (flags == UNDO_STATE_ALL || (flags & UNDO_STATE_MISCCFG) != 0) {
    point.hasConfig = true;
    point.configLines = CaptureProjectConfig(project, true, projectConfigs_);
  }
  // Drops the points that could still be redone: with four points and position 1, two remain, the
  // new one becomes the third and the position is 2.
  project->undo.resize(project->undoPosition + 1);
  project->undo.push_back(std::move(point));
  project->undoPosition = project->undo.size() - 1;
  project->MarkChanged();
}

// Restores the state at undoPosition, which the caller has already moved to a valid index. The
// snapshot comes back before the handlers run, so they see the restored project. If points 0 and 2
// hold extension lines, going to 3 delivers those of 2 and going to 1 those of 0.
void Host::ApplyUndoPoint(HostProject* project) {
  const UndoPoint& point = project->undo[project->undoPosition];
  project->RestoreSnapshot(point.state);
  // A point without extension state restores the nearest earlier one that has it.
  size_t configIndex = project->undoPosition;
  while (configIndex > 0 && !project->undo[configIndex].hasConfig) --configIndex;
  if (project->undo[configIndex].hasConfig) {
    DeliverProjectConfig(project, true, NodesFromLines(project->undo[configIndex].configLines));
  }
  project->MarkChanged();
}

bool Host::Undo(HostProject* project) {
  if (!project || project->undoPosition == 0) return false;
  --project->undoPosition;
  ApplyUndoPoint(project);
  return true;
}

// The position names the point now in effect, so there is something to redo only if another one
// follows it.
bool Host::Redo(HostProject* project) {
  if (!project || project->undoPosition + 1 >= project->undo.size()) return false;
  ++project->undoPosition;
  ApplyUndoPoint(project);
  return true;
}

// The returned pointer stays good when more tracks are added, because the list holds owning
// pointers and only those move.
HostTrack* Host::AddTrack(HostProject* project, std::string name) {
  if (!project) return nullptr;
  auto track = std::make_unique<HostTrack>();
  track->guid = MakeGuid(random_);
  track->name = std::move(name);
  track->block.isBlock = true;
  project->tracks.push_back(std::move(track));
  project->MarkChanged();
  return project->tracks.back().get();
}

// Searches all open projects, not just the current one, and reports the owner if asked. The handle
// is compared, not followed, so a deleted track's handle gives null and a log line.
HostTrack* Host::FindTrack(MediaTrack* handle, HostProject** owner) {
  if (!handle) return nullptr;
  for (auto& project : projects_) {
    for (auto& track : project->tracks) {
      if (Handle(track.get()) == handle) {
        if (owner) *owner = project.get();
        return track.get();
      }
    }
  }
  Log("a REAPER function was given a track handle that is no track");
  return nullptr;
}

// Refuses positions that are not finite and regions ending before they start; a region of zero
// length is accepted. A plain marker's end is set to its start whatever was passed.
HostMarker* Host::AddMarker(HostProject* project, bool isRegion, double start, double end,
                            std::string name, int wantNumber, int color) {
  if (!project || !std::isfinite(start) || (isRegion && (!std::isfinite(end) || end < start))) {
    return nullptr;
  }
  HostMarker marker;
  marker.guid = MakeGuid(random_);
  marker.isRegion = isRegion;
  marker.start = start;
  marker.end = isRegion ? end : start;
  marker.name = std::move(name);
  marker.color = color;
  // The wanted number is used if it is not negative and no other item of the same kind has it;
  // otherwise the next free one is taken. Markers and regions are numbered separately.
  marker.number = (wantNumber >= 0 && !project->IsMarkerNumberUsed(isRegion, wantNumber, nullptr))
                      ? wantNumber
                      : project->NextFreeMarkerNumber(isRegion);
  for (size_t i = 0; i < project->lanes.size(); ++i) {
    // Bit 1 marks a lane as the default for markers, bit 2 for regions. The first match wins, and
    // without one the marker keeps its initial lane.
    if (project->lanes[i].defaultFor & (isRegion ? 2 : 1)) {
      marker.lane = static_cast<int>(i);
      break;
    }
  }
  HostMarker* added = project->InsertMarker(std::move(marker));
  project->MarkChanged();
  return added;
}

HostMarker* Host::FindMarker(HostProject* project, ProjectMarker* handle) {
  if (!project || !handle) return nullptr;
  if (HostMarker* marker = project->FindMarkerByHandle(handle)) return marker;
  Log("a REAPER function was given a marker handle that is no marker of the project");
  return nullptr;
}

bool Host::AppendRulerLane(HostProject* project) {
  if (!project) return false;
  HostRulerLane lane;
  lane.guid = MakeGuid(random_);
  project->lanes.push_back(lane);
  project->MarkChanged();
  return true;
}

void Host::Play() {
  HostProject* project = CurrentProject();
  if (!project) return;
  // Playback starts at the edit cursor, but a call while already playing must not jump back to it.
  if (!(project->playState & kPlaying)) project->playPosition = project->cursor;
  project->playState = kPlaying;
}

// A toggle: a paused project goes on from where it stood, and a stopped one stays stopped.
void Host::Pause() {
  HostProject* project = CurrentProject();
  if (!project) return;
  if (project->playState & kPaused) {
    project->playState = kPlaying;
  } else if (project->playState & kPlaying) {
    project->playState = kPaused;
  }
}

void Host::Stop() {
  HostProject* project = CurrentProject();
  if (!project) return;
  project->playState = 0;
  project->playPosition = project->cursor;
}

// Moves simulated time: the play position only while playing, the window system's clock in any
// case, even with no project. Negative and non-finite values do nothing.
void Host::Advance(double seconds) {
  HostProject* project = CurrentProject();
  if (project && project->playState == kPlaying && std::isfinite(seconds) && seconds > 0) {
    project->playPosition += seconds;
  }
  if (std::isfinite(seconds) && seconds >= 0) {
    // The clock runs in whole milliseconds, so 0.5 becomes 500. The cap of 1e9 seconds keeps the
    // product within what llround can return.
    windows_->Advance(static_cast<uint64_t>(std::llround(std::min(seconds, 1e9) * 1000.0)));
  }
}

// Parses into a local map and installs it only when the whole file was read, so one bad line means
// that nothing is loaded. The error text it leaves also stops WriteGlobalExtState, which would
// otherwise replace the unreadable file with less than it held.
void Host::LoadGlobalExtState() {
  if (resourcePath_.empty()) return;
  std::filesystem::path file = std::filesystem::path(resourcePath_) / kGlobalExtStateFileName;
  std::ifstream in(file, std::ios::binary);
  if (!in) return;  // no file yet
  std::string line;
  std::string section;
  int number = 0;
  ExtStateMap loaded;
  while (std::getline(in, line)) {
    ++number;
    // Takes off the '\r' of a Windows line end; one that belongs to a value is stored escaped and
    // is not affected.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    // Splits at the first '=', so a=b=c is key a with value b=c. This is why a persisted key may
    // not contain '=' but a value may.
    size_t equals = line.find('=');
    std::string value;
    if (section.empty() || equals == std::string::npos || equals == 0 ||
        !TryUnescapeOneLine(std::string_view(line).substr(equals + 1), &value)) {
      globalExtStateError_ = file.string() + " line " + std::to_string(number) +
                             " is not a key=value line of a [section]; the file is left "
                             "untouched and nothing is persisted this session";
      Log(globalExtStateError_);
      return;
    }
    loaded[section][line.substr(0, equals)] = value;
  }
  globalExtState_ = loaded;
  // Two maps are kept: globalExtState_ answers reads in this session, while persistedExtState_
  // holds only what belongs in the file, so that session-only values are not written with the
  // rest.
  persistedExtState_ = std::move(loaded);
}

// Rewrites the whole file from the persisted map. Sections left without keys are omitted, and a
// failed write is logged while the values stay in memory.
void Host::WriteGlobalExtState() {
  if (resourcePath_.empty() || !globalExtStateError_.empty()) return;
  std::string text;
  for (const auto& [section, keys] : persistedExtState_) {
    if (keys.empty()) continue;
    text += "[" + section + "]\n";
    for (const auto& [key, value] : keys) text += key + "=" + EscapeToOneLine(value) + "\n";
  }
  std::error_code ec;
  std::filesystem::create_directories(resourcePath_, ec);
  std::string error;
  std::string file = (std::filesystem::path(resourcePath_) / kGlobalExtStateFileName).string();
  if (!WriteFileAtomically(file, text, &error)) Log(error);
}

// A persisted name that the file cannot hold is refused altogether, for the session too. The same
// name is accepted without persist, since it then never reaches the file.
void Host::SetGlobalExtState(const std::string& section, const std::string& key,
                             const std::string& value, bool persist) {
  // The file would read such a name back as another one, or not at all.
  if (persist &&
      (section.empty() || key.empty() || section.find('\n') != std::string::npos ||
       key.find_first_of("=\n") != std::string::npos || key.front() == ';' || key.front() == '[')) {
    Log("a global ext-state name the ini file cannot hold was refused");
    return;
  }
  globalExtState_[section][key] = value;
  if (persist) {
    persistedExtState_[section][key] = value;
    WriteGlobalExtState();
  }
}

// Erasing only from the session leaves the stored value in place, so it comes back at the next
// start unless persist is set.
void Host::DeleteGlobalExtState(const std::string& section, const std::string& key, bool persist) {
  auto it = globalExtState_.find(section);
  if (it != globalExtState_.end()) it->second.erase(key);
  if (persist) {
    auto saved = persistedExtState_.find(section);
    if (saved != persistedExtState_.end()) saved->second.erase(key);
    WriteGlobalExtState();
  }
}

// Text that reads as a number is returned as the command itself, without a check that it exists;
// zero or less gives 0. Otherwise one leading underscore is dropped, so _NAME and NAME find the
// same registered id.
int Host::LookupCommand(std::string_view name) const {
  if (name.empty()) return 0;
  int number = 0;
  if (TryParseRppInt(name, &number)) return number > 0 ? number : 0;
  if (name.front() == '_') name.remove_prefix(1);
  auto it = commandIds_.find(std::string(name));
  return it == commandIds_.end() ? 0 : it->second;
}

std::string Host::CommandName(int command) const {
  for (const auto& [name, id] : commandIds_) {
    if (id == command) return name;
  }
  return {};
}

void Host::AddShortcut(int command, std::string description) {
  // The null source marks a shortcut that came from no gaccel record, so Register's clean-up by
  // record pointer does not remove it.
  shortcuts_[command].push_back(Shortcut{std::move(description), nullptr});
}

const std::vector<Shortcut>& Host::ShortcutsFor(int command) const {
  static const std::vector<Shortcut> kNone;
  auto it = shortcuts_.find(command);
  return it == shortcuts_.end() ? kNone : it->second;
}

// Offers the command to the hookcommand2 hooks, then to the hookcommand ones, and stops at the
// first that takes it. Undo and redo come last, so an extension can intercept them. A hook that
// throws counts as not having taken the command.
bool Host::RunAction(int command) {
  if (command <= 0) return false;
  // Loops over a copy of the list, because a hook may register or remove hooks while it runs.
  for (void* hook : std::vector(hooks_["hookcommand2"])) {
    auto proc = reinterpret_cast<HookCommand2Proc>(hook);
    try {
      if (proc(mainSection_.get(), command, 0, 0, 0, info_.hwnd_main)) return true;
    } catch (...) {
      Log("a hookcommand2 callback threw an exception");
    }
  }
  for (void* hook : std::vector(hooks_["hookcommand"])) {
    auto proc = reinterpret_cast<HookCommandProc>(hook);
    try {
      if (proc(command, 0)) return true;
    } catch (...) {
      Log("a hookcommand callback threw an exception");
    }
  }
  // REAPER's own actions that no hook took.
  if (command == kUndoCommand) return Undo(CurrentProject());
  if (command == kRedoCommand) return Redo(CurrentProject());
  return false;
}

// The first answer of zero or more wins; -1 means that no hook knows the command. The state starts
// at -1, so a hook that throws is passed over.
int Host::QueryToggleState(int command) {
  for (void* hook : std::vector(hooks_["toggleaction"])) {
    auto proc = reinterpret_cast<ToggleActionProc>(hook);
    int state = -1;
    try {
      state = proc(command);
    } catch (...) {
      Log("a toggleaction callback threw an exception");
    }
    if (state >= 0) return state;
  }
  return -1;
}

// Uses queued answers first in, first out, and the default for the type when the queue is empty.
// The answer is taken from the queue before the modal loop runs, so a box opened by a timer inside
// the loop gets the following one.
int Host::ShowMessageBox(const char* text, const char* title, int type) {
  MessageBoxRecord record;
  record.text = text ? text : "";
  record.title = title ? title : "";
  record.type = type;
  if (!messageBoxAnswers_.empty()) {
    record.answer = messageBoxAnswers_.front().answer;
    record.waitedMs = messageBoxAnswers_.front().afterMs;
    messageBoxAnswers_.erase(messageBoxAnswers_.begin());
  } else {
    record.answer = DefaultMessageBoxAnswer(type);
  }
  Log("message box \"" + record.title + "\": " + record.text + " -> " +
      std::to_string(record.answer) +
      (record.waitedMs ? " after " + std::to_string(record.waitedMs) + " ms" : ""));
  messageBoxes_.push_back(record);
  // The box's own loop: the play position moves and timers fire until the answer comes.
  ++openMessageBoxes_;
  HostProject* project = CurrentProject();
  if (project && project->playState == kPlaying && record.waitedMs > 0) {
    project->playPosition += static_cast<double>(record.waitedMs) / 1000.0;
  }
  windows_->RunModalLoop(record.waitedMs);
  --openMessageBoxes_;
  return record.answer;
}

void Host::FailCall(const std::string& name) { faults_[name] = CallFault{FaultKind::kFail, 0, {}}; }

// Each name holds a single fault, so setting one replaces whatever was set for that name before.
void Host::SetCallResult(const std::string& name, double value) {
  faults_[name] = CallFault{FaultKind::kReturn, value, {}};
}

void Host::SetCallResultText(const std::string& name, std::string text) {
  faults_[name] = CallFault{FaultKind::kReturn, 0, std::move(text)};
}

void Host::FailCallAfter(const std::string& name, int passes) {
  faults_[name] = CallFault{FaultKind::kFail, 0, {}, passes};
}

// Uses up one pass per call, so it should be asked once per served call. With passes at 2 the
// first two calls get null, and the third and all later ones get the fault. The pointer leads into
// faults_ and is good only until that entry is removed or replaced.
const CallFault* Host::TakeFaultFor(std::string_view name) {
  auto it = faults_.find(name);
  if (it == faults_.end()) return nullptr;
  if (it->second.kind == FaultKind::kFail && it->second.passes > 0) {
    --it->second.passes;
    return nullptr;
  }
  return &it->second;
}

// Only looks: passes are not counted down, and a fault still waiting for its passes is returned as
// well.
const CallFault* Host::FaultFor(std::string_view name) const {
  auto it = faults_.find(name);
  return it == faults_.end() ? nullptr : &it->second;
}

int Host::CallCount(std::string_view name) const {
  auto it = callCounts_.find(name);
  return it == callCounts_.end() ? 0 : it->second;
}

// Counts every call, but keeps the arguments only while call logging is on.
void Host::NoteCall(std::string_view name, std::string arguments) {
  auto it = callCounts_.find(name);
  if (it == callCounts_.end()) it = callCounts_.emplace(std::string(name), 0).first;
  ++it->second;
  if (callLogging_) callLog_.push_back(CallRecord{std::string(name), std::move(arguments)});
}

// Until release() below, the local pointer owns the library, so each early return closes it again.
// Returning true means that the entry was called, not that it accepted: its answer is in
// extensionEntryResult_.
bool Host::LoadExtension(const std::string& path, std::string* error) {
  if (extensionLibrary_) {
    *error = "an extension is already loaded; unload it first";
    return false;
  }
  std::unique_ptr<ExtensionLibrary> library = ExtensionLibrary::Open(path, error);
  if (!library) return false;
  auto entry = reinterpret_cast<ReaperPluginEntryProc>(library->Symbol("ReaperPluginEntry"));
  if (!entry) {
    *error = path + " does not export ReaperPluginEntry";
    return false;
  }
  // As SWELL's loader does before the extension's entry: hand the module SWELL's lookup through
  // its exported SWELL_dllMain; 0 unloads it. Without the export the module gets no window layer.
  auto swellEntry = reinterpret_cast<SwellEntryProc>(library->Symbol("SWELL_dllMain"));
  if (swellEntry) {
    if (!swellEntry(library->Handle(), winapi::kSwellAttach,
                    reinterpret_cast<void*>(&windowing::SwellLookup))) {
      // A refused attach is still followed by a detach before the library is closed.
      swellEntry(library->Handle(), winapi::kSwellDetach, nullptr);
      *error = path + " refused SWELL's attach";
      return false;
    }
  } else {
    Log(path + " exports no SWELL_dllMain: SWELL is not handed to it, its windows stay inert");
  }
  // Read while library still owns the object; after release() it is null.
  void* module = library->Handle();
  // Owned through the pointer until UnloadExtension.
  extensionLibrary_ = library.release();
  // Both entry points are stored before the extension runs, because UnloadExtension needs them
  // whatever the entry returns.
  extensionEntry_ = entry;
  extensionSwellEntry_ = swellEntry;
  // A load that returns 0 is still unloaded with a null record later, as REAPER does.
  extensionEntryResult_ = entry(static_cast<REAPER_PLUGIN_HINSTANCE>(module), &info_);
  return true;
}

// Does nothing when no extension is loaded. The order is strict: the extension's own goodbye with
// a null record, while its window layer still works, then the SWELL detach, then the menu, and
// only then the library, since the earlier steps run code inside it.
void Host::UnloadExtension() {
  if (!extensionLibrary_) return;
  std::unique_ptr<ExtensionLibrary> library(static_cast<ExtensionLibrary*>(extensionLibrary_));
  void* module = library->Handle();
  extensionEntry_(static_cast<REAPER_PLUGIN_HINSTANCE>(module), nullptr);
  if (extensionSwellEntry_) extensionSwellEntry_(module, winapi::kSwellDetach, nullptr);
  extensionSwellEntry_ = nullptr;
  if (extensionsMenu_) windows_->DestroyMenu(extensionsMenu_);
  extensionsMenu_ = nullptr;
  extensionsMenuRequested_ = false;
  library.reset();
  extensionLibrary_ = nullptr;
  extensionEntry_ = nullptr;
  // The module is gone by now, so its registered pointers must not be followed; only the names are
  // logged.
  for (const Registration& r : LiveRegistrations()) {
    Log("still registered after unload: " + r.name);
  }
}

void Host::Log(const std::string& line) {
  logLines_.push_back(line);
  if (logSink_) logSink_(line);
}

// Keeps a value on one line of the ini file. The backslash is doubled so that a real line break
// and the two characters \n stay distinct when TryUnescapeOneLine reads them back.
std::string EscapeToOneLine(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// Gives the extension a C string that outlives the call. The oldest text is dropped once 16 are
// held, so a pointer survives the next 15 calls and dangles from the 16th on; callers must copy
// what they need for longer.
const char* Host::KeepText(std::string text) {
  if (keptTexts_.size() >= kKeptTextCount) keptTexts_.pop_front();
  keptTexts_.push_back(std::move(text));
  return keptTexts_.back().c_str();
}

}  // namespace vlt3::host
