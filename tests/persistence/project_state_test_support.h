// Support for the project state store's tests: a stand-in for the few REAPER functions the
// store fetches (project ext-state, the current project, the project being loaded or saved,
// dirty marking) with knobs for the failures REAPER can produce, a context that records and
// replays chunk lines, and small models.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "persistence/project_chunk.h"
#include "persistence/project_state_store.h"
#include "reaper/sdk/reaper_plugin.h"

namespace vlt3::test {

inline constexpr char kProductId[] = "ProductId0123456789abc";
inline constexpr char kPeer[] = "0123456789abcdefABCDEF-P";

inline ShowProject Model(const std::string& name, const std::string& id = kDefaultProjectId) {
  ShowProject model = ShowProject::CreateEmpty();
  model.project_name = name;
  model.project_id = id;
  return model;
}

inline ShowProject WithMailbox(ShowProject model) {
  Release4PeerMailbox mailbox;
  mailbox.appliedCounter = 3;
  mailbox.generationKey = "0123456789abcdefABCDEF-G";
  mailbox.resultKey = "0123456789abcdefABCDEF";
  model.release4_mailboxes[kPeer] = mailbox;
  return model;
}

// The text carried by a block's lines of one prefix (leading blanks of a file's indentation
// ignored), decoded; nothing when no line has the prefix or the hex does not decode.
inline std::optional<std::string> BlockText(const std::vector<std::string>& lines,
                                            const std::string& prefix) {
  std::string hex;
  bool seen = false;
  for (const std::string& line : lines) {
    const std::size_t start = std::min(line.find_first_not_of(" \t"), line.size());
    if (line.compare(start, prefix.size(), prefix) != 0) continue;
    seen = true;
    hex += line.substr(start + prefix.size());
  }
  std::string text;
  if (!seen || !HexDecode(hex, text)) return std::nullopt;
  return text;
}

class RecordingStateContext : public ProjectStateContext {
 public:
  explicit RecordingStateContext(std::vector<std::string> input = {}) : input_(std::move(input)) {}

  void AddLine(const char* format, ...) override {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    std::vsnprintf(line.data(), line.size() + 1, format, args);
    va_end(args);
    lines.push_back(std::move(line));
  }
  int GetLine(char* buffer, int size) override {
    if (next_ >= input_.size() || size <= 0) return -1;
    const std::string& line = input_[next_++];
    const std::size_t count = std::min(line.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, line.data(), count);
    buffer[count] = '\0';
    return 0;
  }
  long long GetOutputSize() override { return 0; }
  int GetTempFlag() override { return 0; }
  void SetTempFlag(int) override {}

  std::size_t LinesRead() const { return next_; }
  std::vector<std::string> lines;

 private:
  std::vector<std::string> input_;
  std::size_t next_ = 0;
};

class FakeProjectStateReaper {
 public:
  using ExtState = std::map<std::string, std::string>;  // "section/key" -> value

  FakeProjectStateReaper() {
    instance_ = this;
    info_.caller_version = REAPER_PLUGIN_VERSION;
    info_.GetFunc = &GetFunc;
    ProjectStateStore::InitReaperAPI(&info_);
  }
  ~FakeProjectStateReaper() {
    ProjectStateStore::InitReaperAPI(nullptr);
    instance_ = nullptr;
  }
  FakeProjectStateReaper(const FakeProjectStateReaper&) = delete;
  FakeProjectStateReaper& operator=(const FakeProjectStateReaper&) = delete;

  static ReaProject* Project(int number) {
    return reinterpret_cast<ReaProject*>(static_cast<std::uintptr_t>(number) * 16);
  }

  // Takes the function away (or gives it back) and lets the store fetch again.
  void Remove(const std::string& name) {
    missing.insert(name);
    ProjectStateStore::InitReaperAPI(&info_);
  }
  reaper_plugin_info_t* Info() { return &info_; }

  std::string Value(ReaProject* project, const std::string& key) const {
    const auto projectIt = extState.find(project);
    if (projectIt == extState.end()) return "";
    const auto it = projectIt->second.find(std::string(kProjectStateSection) + "/" + key);
    return it == projectIt->second.end() ? "" : it->second;
  }
  bool Has(ReaProject* project, const std::string& key) const {
    const auto projectIt = extState.find(project);
    return projectIt != extState.end() &&
           projectIt->second.count(std::string(kProjectStateSection) + "/" + key) != 0;
  }
  void Put(ReaProject* project, const std::string& key, const std::string& value) {
    extState[project][std::string(kProjectStateSection) + "/" + key] = value;
  }

  // REAPER saving a project file (false) or recording an undo state (true).
  std::vector<std::string> SaveChunk(ReaProject* project, bool isUndo) {
    RecordingStateContext context;
    inLoadSave = project;
    ProjectStateStore::ProjectConfigRegistration()->SaveExtensionConfig(
        &context, isUndo, ProjectStateStore::ProjectConfigRegistration());
    inLoadSave = nullptr;
    return context.lines;
  }
  // REAPER loading a project file or an undo state that holds `block` (first line included;
  // empty for a file without the block). Returns whether the handler claimed the block.
  bool LoadChunk(ReaProject* project, bool isUndo, std::vector<std::string> block) {
    if (block.empty()) return LoadChunks(project, isUndo, {});
    return LoadChunks(project, isUndo, {std::move(block)});
  }
  // The same for a file or state that holds each of `blocks` in turn; true when every one was
  // claimed.
  bool LoadChunks(ReaProject* project, bool isUndo, std::vector<std::vector<std::string>> blocks) {
    project_config_extension_t* registration = ProjectStateStore::ProjectConfigRegistration();
    inLoadSave = project;
    registration->BeginLoadProjectState(isUndo, registration);
    bool claimed = !blocks.empty();
    for (std::vector<std::string>& block : blocks) {
      const std::string first = block.empty() ? std::string() : block.front();
      if (!block.empty()) block.erase(block.begin());
      RecordingStateContext context(std::move(block));
      claimed = registration->ProcessExtensionLine(first.c_str(), &context, isUndo, registration) &&
                claimed;
    }
    inLoadSave = nullptr;
    return claimed;
  }

  std::map<ReaProject*, ExtState> extState;
  ReaProject* current = Project(1);
  ReaProject* inLoadSave = nullptr;
  std::set<std::string> missing;
  std::set<std::string> failingWriteKeys;
  std::optional<int> reportedLength;  // what GetProjExtState returns instead of the length
  std::vector<int> readBufferSizes;
  std::vector<ReaProject*> dirtyMarks;
  int writes = 0;

 private:
  static FakeProjectStateReaper& Self() { return *instance_; }
  ReaProject* Resolve(ReaProject* project) const { return project ? project : current; }

  static void* GetFunc(const char* name) {
    const std::string text = name ? name : "";
    if (Self().missing.count(text) != 0) return nullptr;
    if (text == "GetProjExtState") return reinterpret_cast<void*>(&GetProjExtState);
    if (text == "SetProjExtState") return reinterpret_cast<void*>(&SetProjExtState);
    if (text == "GetCurrentProjectInLoadSave") {
      return reinterpret_cast<void*>(&GetCurrentProjectInLoadSave);
    }
    if (text == "EnumProjects") return reinterpret_cast<void*>(&EnumProjects);
    if (text == "MarkProjectDirty") return reinterpret_cast<void*>(&MarkProjectDirty);
    return nullptr;
  }
  static int GetProjExtState(ReaProject* project, const char* section, const char* key,
                             char* buffer, int size) {
    Self().readBufferSizes.push_back(size);
    if (buffer && size > 0) buffer[0] = '\0';
    const ExtState& values = Self().extState[Self().Resolve(project)];
    const auto it = values.find(std::string(section) + "/" + key);
    if (it == values.end()) return 0;
    const std::string& value = it->second;
    if (buffer && size > 0) {
      const std::size_t count = std::min(value.size(), static_cast<std::size_t>(size - 1));
      std::memcpy(buffer, value.data(), count);
      buffer[count] = '\0';
    }
    return Self().reportedLength.value_or(static_cast<int>(value.size()));
  }
  static int SetProjExtState(ReaProject* project, const char* section, const char* key,
                             const char* value) {
    ++Self().writes;
    if (Self().failingWriteKeys.count(key) != 0) return 0;
    ExtState& values = Self().extState[Self().Resolve(project)];
    const std::string name = std::string(section) + "/" + key;
    if (!value || !*value) {
      values.erase(name);
    } else {
      values[name] = value;
    }
    return 1;
  }
  static ReaProject* GetCurrentProjectInLoadSave() { return Self().inLoadSave; }
  static ReaProject* EnumProjects(int index, char*, int) {
    return index == -1 ? Self().current : nullptr;
  }
  static void MarkProjectDirty(ReaProject* project) { Self().dirtyMarks.push_back(project); }

  static inline FakeProjectStateReaper* instance_ = nullptr;
  reaper_plugin_info_t info_{};
};

}  // namespace vlt3::test
