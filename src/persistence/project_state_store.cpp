/*
 * Keeps a model text and a UI text per project in REAPER's ext-state and carries both through
 * project files and undo states as a block of chunk lines. A load starts by deleting the stored
 * keys and marking the project as pending; the block that follows is decoded, written back to
 * ext-state and, if that worked, ends the pending state. While a load is pending, saving a model
 * is refused unless a readable one is already stored. A cache keyed by project pointer remembers
 * the last known texts and steps in when ext-state has none. InitReaperAPI must run first, because
 * the REAPER functions are null until then.
 */
#include "persistence/project_state_store.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "persistence/project_chunk.h"
#include "persistence/project_state_codec.h"
#include "reaper/sdk/reaper_functions.h"

namespace vlt3 {
namespace {

namespace sdk = reaper::sdk;

// ReadExtStateValue starts here and at least doubles the size on each retry, for example 4096,
// 8192, 16384, up to kMaxProjectStateTextBytes.
constexpr std::size_t kFirstReadBufferSize = 4096;
constexpr char kStillLoading[] = "Project model state is still loading";

// The last texts known for one project. It outlives the key deletion at the start of an undo,
// which is what lets the undo code consult the live model, but a file load drops it. The two
// present flags tell an empty text from one that was never seen.
struct CachedProjectConfigState {
  bool statePresent = false;
  std::string stateText;
  bool uiStatePresent = false;
  std::string uiStateText;
  // Goes out with an undo state and comes back from it, so after an undo it names the step that
  // state was saved at; 0 when no step was set.
  std::uint64_t selectionUndoStep = 0;
  // Lines of a loaded block whose model could not be taken, written back unchanged by a
  // project file save so that the file keeps what it was loaded with: while no model is stored,
  // or while the stored text is still the unreadable one the block was taken as.
  std::optional<std::vector<std::string>> undeliveredBlock;
  // What ext-state held for the kept block, cut at the first NUL, or none if nothing was stored.
  // The block is outdated as soon as a stored text differs from this.
  std::optional<std::string> undeliveredText;
  // A block of the project file being loaded gave a readable model.
  bool fileModelDelivered = false;
};

// An entry exists from the start of a load until it is settled, and its mere presence means
// pending. chunkSeen separates a block that has not come yet from one that came and could not be
// applied.
struct ProjectConfigLoadState {
  bool chunkSeen = false;
  // Why a delivered block's model state could not be applied; empty while none was delivered.
  std::string failure;
  // An undo or redo, whose state may come from before the project held a model.
  bool undo = false;
  // The load this undo began over had a block whose model could not be applied, and why.
  bool unappliedBefore = false;
  // Held apart from failure so that it can be put back if this undo turns out to carry no block.
  std::string failureBefore;
};

// Looked up by name in InitReaperAPI and set back to null when that is called without a usable
// record.
sdk::GetProjExtStateFn s_getProjExtState = nullptr;
sdk::SetProjExtStateFn s_setProjExtState = nullptr;
sdk::GetCurrentProjectInLoadSaveFn s_getCurrentProjectInLoadSave = nullptr;
sdk::EnumProjectsFn s_enumProjects = nullptr;
// The persistence layer sits below the REAPER wrappers, so it marks projects dirty itself.
sdk::MarkProjectDirtyFn s_markProjectDirty = nullptr;

// Pointers to entries stay valid while other projects are inserted, as unordered_map guarantees,
// but not once their own entry is erased.
std::unordered_map<ReaProject*, CachedProjectConfigState> s_projectConfigStateCache;
std::unordered_map<ReaProject*, ProjectConfigLoadState> s_projectConfigLoads;
// The revisions only count up, so a caller detects a change by comparing with the value it saw
// last. This one moves when a load begins, when a block's model or UI text is stored, and when a
// load is settled as missing.
std::uint64_t s_projectConfigRestoreRevision = 0;
std::uint64_t s_projectFileLoadRevision = 0;
std::uint64_t s_projectStateWriteRevision = 0;
// Shared by all projects: if A takes step 1 and B takes 2, A's next step is 3.
std::uint64_t s_nextSelectionUndoStep = 0;
ProjectConfigStateRestoreTransaction s_projectConfigStateRestoreTransaction;

bool ProcessProjectConfigLine(const char* line, ProjectStateContext* context, bool isUndo,
                              project_config_extension_t* registration);
void SaveProjectConfig(ProjectStateContext* context, bool isUndo,
                       project_config_extension_t* registration);
void BeginLoadProjectConfig(bool isUndo, project_config_extension_t* registration);

// Holds the addresses of the callbacks, hence the declarations above it. The last member is
// REAPER's user data, left null because the callbacks work on file-level state.
project_config_extension_t s_ProjectConfigExtension = {
    ProcessProjectConfigLine,
    SaveProjectConfig,
    BeginLoadProjectConfig,
    nullptr,
};

// Index -1 asks REAPER for the current project. The result can still be null, when EnumProjects is
// not available.
ReaProject* ResolveProject(ReaProject* project) {
  if (project) return project;
  return s_enumProjects ? s_enumProjects(-1, nullptr, 0) : nullptr;
}

// The project being loaded or saved need not be the one in the active tab, so REAPER is asked for
// it first and the active project is the fallback.
ReaProject* ResolveHandlerProject() {
  if (s_getCurrentProjectInLoadSave) {
    if (ReaProject* project = s_getCurrentProjectInLoadSave()) return project;
  }
  return ResolveProject(nullptr);
}

// Creates an empty entry when there is none; FindCachedState is the lookup that leaves the map as
// it is.
CachedProjectConfigState& CachedStateForProject(ReaProject* project) {
  return s_projectConfigStateCache[project];
}

const CachedProjectConfigState* FindCachedState(ReaProject* project) {
  const auto it = s_projectConfigStateCache.find(project);
  return it == s_projectConfigStateCache.end() ? nullptr : &it->second;
}

void ClearCachedStateForProject(ReaProject* project) { s_projectConfigStateCache.erase(project); }

ProjectConfigLoadState* FindPendingLoad(ReaProject* project) {
  const auto it = s_projectConfigLoads.find(project);
  return it == s_projectConfigLoads.end() ? nullptr : &it->second;
}

// The pointer may lead into the pending entry, so it has to be copied before that entry is erased
// or changed.
const char* PendingLoadStatus(const ProjectConfigLoadState& pending) {
  return pending.failure.empty() ? kStillLoading : pending.failure.c_str();
}

void RememberState(ReaProject* project, std::string text) {
  CachedProjectConfigState& entry = CachedStateForProject(project);
  // Reading the same unreadable text again keeps the block, while a different text means the
  // project has moved on and the block must not overwrite it in the file. A block kept without a
  // text is dropped by whatever is remembered next.
  if (!entry.undeliveredText || *entry.undeliveredText != text) {
    entry.undeliveredBlock.reset();
    entry.undeliveredText.reset();
  }
  entry.statePresent = true;
  entry.stateText = std::move(text);
}

// `text` is what the block was stored as, when it could be; none when nothing was stored.
void KeepUndeliveredBlock(ReaProject* project, const ProjectChunkContents& contents,
                          std::optional<std::string> text) {
  // No block is kept in this case, so a file save has just the stored or cached text to write.
  if (contents.linesTooLarge) return;
  CachedProjectConfigState& entry = CachedStateForProject(project);
  entry.undeliveredBlock = contents.lines;
  entry.undeliveredText = std::move(text);
}

// The kept block, when a project file save must write it instead of the stored text.
const std::vector<std::string>* UndeliveredBlockToWrite(const CachedProjectConfigState* entry,
                                                        const std::string* stored) {
  if (!entry || !entry->undeliveredBlock) return nullptr;
  // With nothing stored the block is written. With a stored text it is written only if that equals
  // the text the block was stored as, so a model saved since then wins.
  if (stored && (!entry->undeliveredText || *entry->undeliveredText != *stored)) return nullptr;
  return &*entry->undeliveredBlock;
}

void RememberUiState(ReaProject* project, std::string text) {
  CachedProjectConfigState& entry = CachedStateForProject(project);
  entry.uiStatePresent = true;
  entry.uiStateText = std::move(text);
}

// Ok with found false for an absent or empty value; not ok when the value is too large.
// Kept between reads: a model text of some megabytes would otherwise be read into fresh pages
// at every commit.
std::vector<char>& ReadBuffer() {
  // One buffer serves every read, so a value must be copied out before the next read starts.
  static std::vector<char> buffer;
  return buffer;
}

// Reads with a growing buffer until the value clearly fits. The result is false only when the next
// size would pass the cap; an absent value gives true with found left false.
bool ReadExtStateValue(ReaProject* project, const char* key, std::string& out, bool& found) {
  out.clear();
  found = false;
  std::size_t size = kFirstReadBufferSize;
  std::vector<char>& buffer = ReadBuffer();
  for (;;) {
    // Zero-filling the whole buffer keeps bytes of an earlier, longer value from being taken as
    // part of this one.
    buffer.assign(size, '\0');
    const int result = s_getProjExtState(project, kProjectStateSection, key, buffer.data(),
                                         static_cast<int>(size));
    if (result <= 0 || buffer[0] == '\0') return true;
    const void* end = std::memchr(buffer.data(), '\0', size);
    const std::size_t length =
        end ? static_cast<std::size_t>(static_cast<const char*>(end) - buffer.data()) : size;
    const auto reported = static_cast<std::size_t>(result);
    // A value that fills the buffer may have been cut, so one spare byte beyond the terminator is
    // required. With 4096 bytes, 4094 characters are accepted, while 4095 are read again with a
    // larger buffer.
    if (length + 1 < size && (result < 2 || reported < size)) {
      out.assign(buffer.data(), length);
      found = true;
      return true;
    }
    // Doubles, or jumps straight to the reported length if that is more. From 4096, a reported
    // 5000 gives 8192 and a reported 10000 gives 10001.
    std::size_t next = size * 2;
    if (reported >= size && reported + 1 > next) next = reported + 1;
    // REAPER may report any length; a reported size is never allocated beyond the cap.
    if (next > kMaxProjectStateTextBytes) return false;
    size = next;
  }
}

// Changes a to z alone, whatever the locale, so "key_1" becomes "KEY_1".
std::string UpperAsciiKey(std::string_view key) {
  std::string upper(key);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// A one-byte buffer takes only the terminator: REAPER reports the value without handing it out.
bool IsExtStateValuePresent(ReaProject* project, const char* key) {
  char terminator[1] = {'\0'};
  return s_getProjExtState(project, kProjectStateSection, key, terminator, 1) > 0;
}

// The key as written wins, and the upper-case spelling is tried only when it has no value. A value
// that is too large under the first spelling ends the search with false.
bool ReadExtStateValueWithSerializedKeyFallback(ReaProject* project, const char* key,
                                                std::string& out, bool& found) {
  if (!ReadExtStateValue(project, key, out, found)) return false;
  if (found) return true;
  const std::string upper = UpperAsciiKey(key);
  if (upper.empty() || upper == key) return true;
  return ReadExtStateValue(project, upper.c_str(), out, found);
}

// An empty value deletes the key. The result is that of the key as written, and callers storing a
// text treat anything below 1 as a refused write.
int SetProjectExtStateValue(ReaProject* project, const char* key, const std::string& value) {
  const int result = s_setProjExtState(project, kProjectStateSection, key, value.c_str());
  // A refused write changed nothing; a clear may report 0 for the emptied section.
  if (result >= 1 || value.empty()) ++s_projectStateWriteRevision;
  // The upper-case spelling has to go too, or the fallback in the read would bring the deleted
  // text back.
  if (value.empty()) {
    const std::string upper = UpperAsciiKey(key);
    if (!upper.empty() && upper != key) {
      s_setProjExtState(project, kProjectStateSection, upper.c_str(), "");
    }
  }
  return result;
}

// Leaves the cache alone, so an undo can still look up or write back what the project held.
void DeleteStoredKeys(ReaProject* project) {
  SetProjectExtStateValue(project, kProjectStateKey, "");
  SetProjectExtStateValue(project, kProjectUiStateKey, "");
}

// Undoes DeleteStoredKeys as far as the cache knows the texts; a text that was never seen is not
// written.
void WriteBackCachedTexts(ReaProject* project) {
  const CachedProjectConfigState* entry = FindCachedState(project);
  if (!entry) return;
  if (entry->statePresent) SetProjectExtStateValue(project, kProjectStateKey, entry->stateText);
  if (entry->uiStatePresent) {
    SetProjectExtStateValue(project, kProjectUiStateKey, entry->uiStateText);
  }
}

bool HasUnsupportedControlCharacter(std::string_view text) {
  for (const char c : text) {
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and count
    // as below 0x20. Tab and carriage return are refused, newline is allowed.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && byte != '\n') return true;
  }
  return false;
}

// Undo and redo never roll back the sync identity or the peer mailboxes: once the live model
// has a product id, the restored text takes the live id and mailboxes.
void KeepLiveIdentity(ReaProject* project, std::string& text) {
  // The live model comes from the cache because the load has already deleted the stored key. If
  // either text does not parse, the restored one stays as it is.
  const CachedProjectConfigState* entry = FindCachedState(project);
  if (!entry || !entry->statePresent) return;
  ShowProject live;
  std::string status;
  if (!ProjectStateCodec::Deserialize(entry->stateText, live, status)) return;
  // An empty or default id means that no identity was given yet, so there is nothing to carry
  // over.
  if (live.project_id.empty() || live.project_id == kDefaultProjectId) return;
  ShowProject restored;
  if (!ProjectStateCodec::Deserialize(text, restored, status)) return;
  restored.project_id = live.project_id;
  // Undo states are saved without mailboxes, so these are the ones the project goes on with.
  restored.release4_mailboxes = std::move(live.release4_mailboxes);
  text = ProjectStateCodec::Serialize(restored);
}

// A block that was seen but could not be taken leaves its load pending for good; a model that
// REAPER's ext-state holds all the same (its own copy from the project file) ends it, so that
// the project can store its edits again.
void EndFailedLoadOnceStored(ReaProject* project) {
  // A load whose block has not been seen stays pending even if a text is stored, since the block
  // may still come.
  const ProjectConfigLoadState* pending = FindPendingLoad(project);
  if (pending && pending->chunkSeen) s_projectConfigLoads.erase(project);
}

bool HoldsReadableModel(ReaProject* project) {
  std::string text;
  bool found = false;
  ShowProject model;
  std::string status;
  return ReadExtStateValueWithSerializedKeyFallback(project, kProjectStateKey, text, found) &&
         found && ProjectStateCodec::Deserialize(text, model, status);
}

// Handed to the restore hook as its way to store the model. The cache changes only after REAPER
// has accepted the text.
bool PersistRestoredModel(ReaProject* project, const ShowProject& model) {
  if (!s_setProjExtState) return false;
  std::string text = ProjectStateCodec::Serialize(model);
  if (SetProjectExtStateValue(project, kProjectStateKey, text) < 1) return false;
  RememberState(project, std::move(text));
  return true;
}

void NoteRestoreFailure(ReaProject* project, std::string failure) {
  // Without a pending load there is nobody to report the reason to, and it is dropped.
  if (ProjectConfigLoadState* pending = FindPendingLoad(project)) {
    pending->failure = std::move(failure);
  }
}

// A delivered text is written even when the restore hook is absent, declines or cannot read it:
// the project must never end up without the model it was loaded or restored with.
bool WriteRestoredState(ReaProject* project, std::string text) {
  if (SetProjectExtStateValue(project, kProjectStateKey, text) >= 1) {
    RememberState(project, std::move(text));
    return true;
  }
  // After a refused write the text is cached only if none was known, so a later save still has a
  // model to write and an earlier one is not replaced.
  CachedProjectConfigState& entry = CachedStateForProject(project);
  if (!entry.statePresent) RememberState(project, std::move(text));
  NoteRestoreFailure(project, "Failed to restore project model state into the REAPER project");
  return false;
}

// Decodes the block's model, offers it to the restore hook and otherwise stores the text directly.
// On false, the caller leaves the load pending.
bool RestoreModelState(ReaProject* project, bool isUndo, const ProjectChunkContents& contents) {
  if (!s_setProjExtState) return false;
  if (contents.stateHexTooLarge) {
    NoteRestoreFailure(project, "Project model state in the project chunk is too large");
    return false;
  }
  std::string text;
  const bool empty = contents.stateHex.empty();
  if (empty || !HexDecode(contents.stateHex, text)) {
    // With a cached text a save has a model to write; without one, the block itself is kept for
    // the file.
    if (!CachedStateForProject(project).statePresent) {
      KeepUndeliveredBlock(project, contents, std::nullopt);
    }
    NoteRestoreFailure(project, empty
                                    ? "Project chunk carries no project model state"
                                    : "Project model state in the project chunk is not valid hex");
    return false;
  }
  // Comes before the parse below, so both the hook and the direct write get the text with the live
  // identity.
  if (isUndo) KeepLiveIdentity(project, text);

  // A file's text that is no model is stored as it came, and its block kept for the file. A
  // NUL counts as damage: REAPER's ext-state would keep the text only up to it.
  bool readable = isUndo && !s_projectConfigStateRestoreTransaction;
  // An undo text with no hook set skips the parse, because nothing would receive the model.
  if (!readable) {
    ShowProject restored;
    std::string status;
    readable = text.find('\0') == std::string::npos &&
               ProjectStateCodec::Deserialize(text, restored, status);
    // Set before the hook runs, so even if the hook declines, a damaged second copy in the same
    // file cannot replace this model.
    if (readable && !isUndo) CachedStateForProject(project).fileModelDelivered = true;
    if (readable && s_projectConfigStateRestoreTransaction) {
      bool taken = false;
      try {
        taken = s_projectConfigStateRestoreTransaction(
            project, isUndo, std::move(restored),
            [project](const ShowProject& model) { return PersistRestoredModel(project, model); });
      } catch (...) {
        // An exception counts as declining, and the text is then stored directly below.
        taken = false;
      }
      // Nothing more is written here; storing was up to the hook through its callback.
      if (taken) return true;
    }
  }
  // A file may carry the block twice: a later copy without a model leaves the earlier one's.
  if (!readable && !isUndo && CachedStateForProject(project).fileModelDelivered) return false;
  // Compared later with the stored text.
  std::optional<std::string> unreadable;
  // Text passes to REAPER as a C string, so "ab", NUL, "cd" is stored as "ab", and that is what
  // later comparisons see. It must be copied before the move in the next line.
  if (!readable && !isUndo) unreadable = text.substr(0, text.find('\0'));
  const bool written = WriteRestoredState(project, std::move(text));
  // Has to follow the write, since RememberState inside it would drop a block set earlier with a
  // different text.
  if (unreadable) KeepUndeliveredBlock(project, contents, std::move(unreadable));
  // True means that REAPER took the text, not that it parses; an unreadable file text also ends
  // the load, and Load then reports the parse error.
  return written;
}

// The UI text is optional: a missing or damaged one records no failure and does not hold up the
// model's load.
bool RestoreUiState(ReaProject* project, const ProjectChunkContents& contents) {
  if (!s_setProjExtState || contents.uiHex.empty() || contents.uiHexTooLarge) return false;
  std::string text;
  if (!HexDecode(contents.uiHex, text)) return false;
  if (SetProjectExtStateValue(project, kProjectUiStateKey, text) < 1) {
    CachedProjectConfigState& entry = CachedStateForProject(project);
    if (!entry.uiStatePresent) RememberUiState(project, std::move(text));
    return false;
  }
  RememberUiState(project, std::move(text));
  return true;
}

// Returning true tells REAPER that the line was handled. That is the answer for every line that
// opens this block, even when its content could not be applied.
bool ProcessProjectConfigLine(const char* line, ProjectStateContext* context, bool isUndo,
                              project_config_extension_t*) {
  if (!line || !IsProjectChunkFirstLine(line)) return false;
  if (!context) return true;
  try {
    const ProjectChunkContents contents = ReadProjectChunk(*context, isUndo, line);
    ReaProject* project = ResolveHandlerProject();
    // Set before the model is restored, so a hook that asks for the step gets the restored one.
    if (isUndo) CachedStateForProject(project).selectionUndoStep = contents.selectionUndoStep;
    // Marked before the restore, so a failure or exception leaves a load that was seen, which
    // ResolvePendingProjectStateAsMissing will not treat as a missing block.
    if (ProjectConfigLoadState* pending = FindPendingLoad(project)) pending->chunkSeen = true;
    const bool applied = RestoreModelState(project, isUndo, contents);
    const bool uiStored = RestoreUiState(project, contents);
    // The model alone settles the load; a stored UI text does not.
    if (applied) s_projectConfigLoads.erase(project);
    if (applied || uiStored) ++s_projectConfigRestoreRevision;
  } catch (...) {
    // REAPER must never see an exception; the load stays pending.
  }
  return true;
}

// A kept block as it came, but for the UI text, which is written as it is now.
std::vector<std::string> KeptBlockLines(const std::vector<std::string>& block,
                                        const std::optional<std::string>& ui) {
  std::vector<std::string> lines;
  for (const std::string& line : block) {
    // Old UI lines are dropped only when a current UI text replaces them, or the block would carry
    // two.
    if (!ui || !line.starts_with(kProjectUiStateHexPrefix)) lines.push_back(line);
  }
  if (ui) AppendHexEncodedChunkLines(lines, kProjectUiStateHexPrefix, *ui);
  lines.emplace_back(kProjectChunkCloseLine);
  return lines;
}

// Takes the model from ext-state, else from the cache; in a file save a kept block goes out
// instead if it still applies. Undo states never use the kept block.
void SaveProjectConfig(ProjectStateContext* context, bool isUndo, project_config_extension_t*) {
  if (!context || !s_getProjExtState) return;
  try {
    ReaProject* project = ResolveHandlerProject();
    ProjectChunkSpec chunk;
    std::string stored;
    bool found = false;
    const bool read =
        ReadExtStateValueWithSerializedKeyFallback(project, kProjectStateKey, stored, found) &&
        found;
    const CachedProjectConfigState* cached = FindCachedState(project);
    const std::string* current =
        read ? &stored : (cached && cached->statePresent ? &cached->stateText : nullptr);
    const std::vector<std::string>* kept =
        isUndo ? nullptr : UndeliveredBlockToWrite(cached, current);
    // A project with neither a model nor a kept block gets no block at all, even if it has a UI
    // text.
    if (!current && !kept) return;
    // Copied first, because current may point to stored, which the next line moves away. The kept
    // pointer survives that call: it is set alongside a stored text only when both texts match,
    // and then RememberState keeps the block.
    if (current) chunk.stateText = *current;
    if (read) RememberState(project, std::move(stored));

    if (isUndo) {
      ShowProject model;
      std::string status;
      // An unreadable text is left out of the undo state; when that state is restored, the missing
      // block makes the project keep its cached texts.
      if (!ProjectStateCodec::Deserialize(chunk.stateText, model, status)) return;
      // Undo does not roll mailboxes back, so they are not put into its states; KeepLiveIdentity
      // supplies the live ones.
      model.release4_mailboxes.clear();
      chunk.stateText = ProjectStateCodec::Serialize(model);
      const CachedProjectConfigState* entry = FindCachedState(project);
      chunk.selectionUndoStep = entry ? entry->selectionUndoStep : 0;
    }

    // The UI text follows the same path, ext-state first and then the cache, and stays unset when
    // neither has one.
    std::string ui;
    if (ReadExtStateValueWithSerializedKeyFallback(project, kProjectUiStateKey, ui, found) &&
        found) {
      RememberUiState(project, ui);
      chunk.uiText = std::move(ui);
    } else if (const CachedProjectConfigState* entry = FindCachedState(project);
               entry && entry->uiStatePresent) {
      chunk.uiText = entry->uiStateText;
    }

    // Built whole before the first line goes out, so a failure never leaves half a block.
    const std::vector<std::string> lines =
        kept ? KeptBlockLines(*kept, chunk.uiText) : BuildProjectChunkLines(chunk);
    // The line goes in as an argument, so a percent sign in it is not read as a format.
    for (const std::string& line : lines) context->AddLine("%s", line.c_str());
  } catch (...) {
    // REAPER must never see an exception; the block is left out.
  }
}

void BeginLoadProjectConfig(bool isUndo, project_config_extension_t*) {
  if (!s_setProjExtState) return;
  try {
    ReaProject* project = ResolveHandlerProject();
    // A file load replaces the project's content, so old texts must not leak into it. An undo
    // keeps the cache for the live identity and for writing back.
    if (!isUndo) {
      ClearCachedStateForProject(project);
      ++s_projectFileLoadRevision;
    }
    ProjectConfigLoadState load;
    if (isUndo) {
      load.undo = true;
      // Also through undos that came before the window looked.
      if (const ProjectConfigLoadState* earlier = FindPendingLoad(project);
          earlier && (earlier->chunkSeen || earlier->unappliedBefore)) {
        // If a load failed on its block and two undos begin before anyone looks, the first notes
        // the failure and the second copies it from the first, so the reason is not lost.
        load.unappliedBefore = true;
        load.failureBefore = earlier->chunkSeen ? earlier->failure : earlier->failureBefore;
      }
    }
    s_projectConfigLoads[project] = std::move(load);
    // Removes the previous texts so that they cannot pass for the restored ones. Until the block
    // arrives, Load finds nothing stored and reports that loading is still going on.
    DeleteStoredKeys(project);
    ++s_projectConfigRestoreRevision;
  } catch (...) {
    // REAPER must never see an exception.
  }
}

}  // namespace

// Drops per-project state but leaves the revision counters running, so values remembered by
// callers stay comparable. A restore hook also survives a call with a usable record.
void ProjectStateStore::InitReaperAPI(reaper_plugin_info_t* record) {
  s_projectConfigStateCache.clear();
  s_projectConfigLoads.clear();
  if (!record || !record->GetFunc) {
    s_getProjExtState = nullptr;
    s_setProjExtState = nullptr;
    s_getCurrentProjectInLoadSave = nullptr;
    s_enumProjects = nullptr;
    s_markProjectDirty = nullptr;
    s_projectConfigStateRestoreTransaction = nullptr;
    return;
  }
  s_getProjExtState = reinterpret_cast<sdk::GetProjExtStateFn>(record->GetFunc("GetProjExtState"));
  s_setProjExtState = reinterpret_cast<sdk::SetProjExtStateFn>(record->GetFunc("SetProjExtState"));
  s_getCurrentProjectInLoadSave = reinterpret_cast<sdk::GetCurrentProjectInLoadSaveFn>(
      record->GetFunc("GetCurrentProjectInLoadSave"));
  s_enumProjects = reinterpret_cast<sdk::EnumProjectsFn>(record->GetFunc("EnumProjects"));
  s_markProjectDirty =
      reinterpret_cast<sdk::MarkProjectDirtyFn>(record->GetFunc("MarkProjectDirty"));
}

// Reading and writing are both required; the other functions are optional and are checked where
// they are used.
bool ProjectStateStore::IsAvailable() { return s_getProjExtState && s_setProjExtState; }

// Reads the whole text but does not parse it, so an unreadable model counts as present, while one
// above the size cap gives false.
bool ProjectStateStore::HasProjectState(ReaProject* project) {
  if (!s_getProjExtState) return false;
  std::string text;
  bool found = false;
  return ReadExtStateValueWithSerializedKeyFallback(ResolveProject(project), kProjectStateKey, text,
                                                    found) &&
         found;
}

// Asks REAPER about the value without copying it, so it is cheaper than HasProjectState and also
// true for a text above the cap.
bool ProjectStateStore::IsProjectStatePresent(ReaProject* project) {
  if (!s_getProjExtState) return false;
  project = ResolveProject(project);
  if (IsExtStateValuePresent(project, kProjectStateKey)) return true;
  const std::string upper = UpperAsciiKey(kProjectStateKey);
  return IsExtStateValuePresent(project, upper.c_str());
}

bool ProjectStateStore::IsProjectStateLoadPending(ReaProject* project) {
  return FindPendingLoad(ResolveProject(project)) != nullptr;
}

// Settles a load for which no block came. The caller must be sure that REAPER has finished
// loading, since a later block would find no pending entry. False means that nothing was pending
// or that a block had been seen.
bool ProjectStateStore::ResolvePendingProjectStateAsMissing(ReaProject* project) {
  project = ResolveProject(project);
  ProjectConfigLoadState* pending = FindPendingLoad(project);
  if (!pending || pending->chunkSeen) return false;
  // An undo state without the block predates the model; the project keeps what it had.
  if (pending->undo) WriteBackCachedTexts(project);
  // The undo changed nothing about the earlier failure, so the entry becomes that failed load
  // again, with its old reason, and saving stays refused until a readable model is stored.
  if (pending->undo && pending->unappliedBefore) {
    pending->chunkSeen = true;
    pending->failure = std::move(pending->failureBefore);
    pending->unappliedBefore = false;
  } else {
    s_projectConfigLoads.erase(project);
  }
  ++s_projectConfigRestoreRevision;
  return true;
}

// A stored text is used even while a load is pending. An empty model is handed out only when
// nothing is stored and nothing is pending, and noStoredModel tells that case from a real load.
bool ProjectStateStore::Load(ReaProject* project, ShowProject& model, std::string& status,
                             bool* noStoredModel) {
  if (noStoredModel) *noStoredModel = false;
  if (!s_getProjExtState) {
    status = "Project model unavailable: GetProjExtState missing";
    return false;
  }
  project = ResolveProject(project);
  std::string text;
  bool found = false;
  if (!ReadExtStateValueWithSerializedKeyFallback(project, kProjectStateKey, text, found)) {
    status = "Failed to load project model: project state is too large";
    return false;
  }
  if (found) {
    if (!ProjectStateCodec::Deserialize(text, model, status)) return false;
    RememberState(project, std::move(text));
    EndFailedLoadOnceStored(project);
    return true;
  }
  // Handing out an empty model here would let a caller work on it while the real one is still to
  // come.
  if (const ProjectConfigLoadState* pending = FindPendingLoad(project)) {
    status = PendingLoadStatus(*pending);
    return false;
  }
  model = ShowProject::CreateEmpty();
  status = "Initialized empty project model";
  if (noStoredModel) *noStoredModel = true;
  return true;
}

// Gives the raw text without parsing or caching it. True with found false means that nothing is
// stored; false means that the read was impossible or the text too large.
bool ProjectStateStore::ReadStoredModelText(ReaProject* project, std::string& text, bool& found) {
  found = false;
  text.clear();
  if (!s_getProjExtState) return false;
  return ReadExtStateValueWithSerializedKeyFallback(ResolveProject(project), kProjectStateKey, text,
                                                    found);
}

bool ProjectStateStore::Save(ReaProject* project, const ShowProject& model, std::string& status) {
  if (!s_setProjExtState) {
    status = "Project model unavailable: SetProjExtState missing";
    return false;
  }
  project = ResolveProject(project);
  if (const ProjectConfigLoadState* pending = FindPendingLoad(project)) {
    // Before the block arrives, a save could overwrite the model being loaded. After a block that
    // failed, saving is allowed once ext-state holds a model that parses.
    if (!pending->chunkSeen || !HoldsReadableModel(project)) {
      status = PendingLoadStatus(*pending);
      return false;
    }
    EndFailedLoadOnceStored(project);
  }
  std::string text = ProjectStateCodec::Serialize(model);
  // Checks exactly the text that would be stored, and does so before the write, so a refusal
  // leaves the stored model as it was.
  if (HasUnsupportedControlCharacter(text)) {
    status = "Project model contains unsupported control characters";
    return false;
  }
  if (SetProjectExtStateValue(project, kProjectStateKey, text) < 1) {
    status = "Failed to save project model";
    return false;
  }
  RememberState(project, std::move(text));
  status = "Saved project model";
  return true;
}

// The caller's model takes the new id only after it was stored and read back; on failure it has
// just its defaults filled in.
bool ProjectStateStore::EnsureProjectSyncIdentity(ReaProject* project, ShowProject& model,
                                                  const ProjectSyncIdentityGenerator& generator,
                                                  std::string& status, bool* staged) {
  if (staged) *staged = false;
  model.EnsureDefaults();
  if (model.project_id != kDefaultProjectId) {
    status = "Project sync identity already present";
    return true;
  }
  std::optional<std::string> id;
  if (generator) id = generator();
  // The default id is refused as well, because the next call would take it for no identity and
  // generate another.
  if (!id || id->empty() || id->find('\0') != std::string::npos || *id == kDefaultProjectId) {
    status = "Failed to generate a valid project sync identity";
    return false;
  }
  ShowProject identified = model;
  identified.project_id = *id;
  std::string saveStatus;
  if (!Save(project, identified, saveStatus)) {
    status = "Failed to save generated project sync identity: " + saveStatus;
    return false;
  }
  // The new id reaches the project file only through a save. It is marked before the readback
  // because the stored text has already changed.
  if (s_markProjectDirty) s_markProjectDirty(project);
  ShowProject loaded;
  std::string loadStatus;
  if (!Load(project, loaded, loadStatus) || loaded.project_id != *id) {
    status = "Failed to verify generated project sync identity by immediate readback";
    return false;
  }
  loaded.native_time_offset_seconds = model.native_time_offset_seconds;  // not in the text
  model = std::move(loaded);
  if (staged) *staged = true;
  status = "Generated and staged project sync identity";
  return true;
}

// Forgets everything about the project, including a pending load, a kept block and the undo step.
bool ProjectStateStore::ClearProjectState(ReaProject* project) {
  if (!s_setProjExtState) return false;
  project = ResolveProject(project);
  DeleteStoredKeys(project);
  ClearCachedStateForProject(project);
  s_projectConfigLoads.erase(project);
  return true;
}

// Removes the model text only; the UI text, undo step, kept block and any pending load stay.
bool ProjectStateStore::ClearProjectModel(ReaProject* project) {
  if (!s_setProjExtState) return false;
  project = ResolveProject(project);
  SetProjectExtStateValue(project, kProjectStateKey, "");
  if (const auto cached = s_projectConfigStateCache.find(project);
      cached != s_projectConfigStateCache.end()) {
    // Otherwise SaveProjectConfig would fall back to the cache and write the cleared model into
    // the file.
    cached->second.statePresent = false;
    cached->second.stateText.clear();
  }
  return true;
}

// Unlike Load, an absent value is a success with empty text, unless a load is pending that might
// still bring one.
bool ProjectStateStore::LoadProjectUiState(ReaProject* project, std::string& text,
                                           std::string& status) {
  text.clear();
  if (!s_getProjExtState) {
    status = "Project UI state unavailable: GetProjExtState missing";
    return false;
  }
  project = ResolveProject(project);
  bool found = false;
  if (!ReadExtStateValueWithSerializedKeyFallback(project, kProjectUiStateKey, text, found)) {
    status = "Failed to load project UI state: state is too large";
    return false;
  }
  if (found) {
    RememberUiState(project, text);
    status = "Loaded project UI state";
    return true;
  }
  if (FindPendingLoad(project)) {
    status = "Project UI state is still loading";
    return false;
  }
  status = "No project UI state";
  return true;
}

// Does not look for a pending load, so a block that arrives later with a UI text replaces what is
// stored here.
bool ProjectStateStore::SaveProjectUiState(ReaProject* project, const std::string& text,
                                           std::string& status) {
  if (!s_setProjExtState) {
    status = "Project UI state unavailable: SetProjExtState missing";
    return false;
  }
  project = ResolveProject(project);
  if (SetProjectExtStateValue(project, kProjectUiStateKey, text) < 1) {
    status = "Failed to save project UI state";
    return false;
  }
  RememberUiState(project, text);
  status = "Saved project UI state";
  return true;
}

std::uint64_t ProjectStateStore::SelectionUndoStep(ReaProject* project) {
  const CachedProjectConfigState* entry = FindCachedState(ResolveProject(project));
  return entry ? entry->selectionUndoStep : 0;
}

// Undo states saved after this call carry the new number, and restoring one brings its number back
// through the block.
void ProjectStateStore::AdvanceSelectionUndoStep(ReaProject* project) {
  CachedStateForProject(ResolveProject(project)).selectionUndoStep = ++s_nextSelectionUndoStep;
}

std::uint64_t ProjectStateStore::ProjectConfigRestoreRevision() {
  return s_projectConfigRestoreRevision;
}

std::uint64_t ProjectStateStore::ProjectFileLoadRevision() { return s_projectFileLoadRevision; }

std::uint64_t ProjectStateStore::ProjectStateWriteRevision() { return s_projectStateWriteRevision; }

// The struct has static storage, so REAPER can hold the pointer for as long as this code is
// loaded.
project_config_extension_t* ProjectStateStore::ProjectConfigRegistration() {
  return &s_ProjectConfigExtension;
}

// An empty function removes the hook; restored texts are then stored directly by
// WriteRestoredState.
void ProjectStateStore::SetProjectConfigStateRestoreTransaction(
    ProjectConfigStateRestoreTransaction hook) {
  s_projectConfigStateRestoreTransaction = std::move(hook);
}

}  // namespace vlt3
