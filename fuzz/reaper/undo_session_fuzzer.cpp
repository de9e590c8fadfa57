// Plays bytes as a user's session with the show kept in a REAPER project: edits committed with an
// undo point, maintenance commits, commits whose REAPER-side action fails or throws or whose store
// write is refused, model candidates applied either way, undo and redo (also past the ends), new
// commits after undos, the project saved and reopened, a copy of its file with bytes of the
// extension's block flipped opened beside it, and the load the window runs.
//
// Each step is checked against the history kept here, one model text per undo point: after undo
// and redo the store and the window hold exactly the model committed at that point; a refused
// commit reports its failure and leaves the model (and, but for REAPER's one "(failed)" point, the
// history) as it was; a saved and reopened project holds the same model; and a damaged file either
// loads a model or is refused with a message, and a save after that refusal keeps the block's
// bytes.
//
// Input: one opcode byte per step, then its operands; at most 64 steps.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "../fuzz_input.h"
#include "host/reaper_host.h"
#include "model/active_entities.h"
#include "model/event_batch_edits.h"
#include "model/event_creation.h"
#include "model/event_edits.h"
#include "model/property_edits.h"
#include "model/show_fixture.h"
#include "persistence/project_chunk.h"
#include "persistence/project_state_codec.h"
#include "persistence/project_state_store.h"
#include "reaper/model_load.h"
#include "reaper/reaper_api.h"
#include "reaper/state_commit.h"

namespace {

using vlt3::Finding;
using vlt3::ProjectStateCodec;
using vlt3::ProjectStateStore;
using vlt3::ShowProject;

bool Tracing() {
  static const bool enabled = std::getenv("VLT3_FUZZ_TRACE") != nullptr;
  return enabled;
}
void Trace(const std::string& line) {
  if (Tracing()) std::fprintf(stderr, "%s\n", line.c_str());
}

constexpr std::size_t kMaxSteps = 64;
constexpr const char* kLabels[] = {"VLT3: Move event", "VLT3: Rename track", "VLT3: Delete event",
                                   "VLT3: Create event"};
constexpr const char* kTokens[] = {"Go", "Goto", "Off", "Top", "Load", ""};
constexpr const char* kNames[] = {
    "Intro", "", "Verse 2", "a|b", "tab\there", "line\nbreak", "\xC3\xA9t\xC3\xA9"};

// A scratch folder of the process for the project files, removed when the process ends well.
class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/vlt3-fuzz-undo-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) Finding("no scratch folder");
    path_ = made;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

const std::string& ScratchFolder() {
  static const Scratch scratch;
  return scratch.Path();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string Trim(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = line.find_last_not_of(" \t\r");
  return std::string(line.substr(first, last - first + 1));
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(Trim(text.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

// The byte range of the first "<VELTRAC3" block, its end line included; empty when none.
std::pair<std::size_t, std::size_t> ChunkRange(const std::string& text) {
  const std::size_t open = text.find("<VELTRAC3");
  if (open == std::string::npos) return {0, 0};
  std::size_t at = text.find('\n', open);
  while (at != std::string::npos) {
    const std::size_t next = text.find('\n', at + 1);
    const std::string line = Trim(std::string_view(text).substr(
        at + 1, (next == std::string::npos ? text.size() : next) - at - 1));
    if (line == ">") return {open, next == std::string::npos ? text.size() : next};
    at = next;
  }
  return {0, 0};
}

// The state hex of the first block in a file's lines, the prefixed lines joined.
std::string StateHex(const std::vector<std::string>& lines) {
  std::string hex;
  bool inside = false;
  for (const std::string& line : lines) {
    if (!inside) {
      inside = line.rfind("<VELTRAC3", 0) == 0;
      continue;
    }
    if (line == ">") break;
    if (line.rfind(vlt3::kProjectStateHexPrefix, 0) == 0) {
      hex += line.substr(vlt3::kProjectStateHexPrefix.size());
    }
  }
  return hex;
}

// The same hex, or hex of the same bytes (either case of digits); never two empty texts.
bool SameBytes(const std::string& hex, const std::string& other) {
  std::string bytes;
  std::string otherBytes;
  if (hex.empty() || other.empty()) return false;
  return hex == other ||
         (vlt3::HexDecode(hex, bytes) && vlt3::HexDecode(other, otherBytes) && bytes == otherBytes);
}

// The trimmed lines of the first block in the file's <EXTENSIONS up to its end line (or of the
// rest of <EXTENSIONS when the block lost its first line).
std::vector<std::string> ExtensionBlockLines(const std::string& text) {
  const std::size_t extensions = text.find("<EXTENSIONS");
  if (extensions == std::string::npos) return {};
  const std::vector<std::string> lines = Lines(std::string_view(text).substr(extensions));
  std::vector<std::string> block;
  for (std::size_t i = 1; i < lines.size() && lines[i] != ">"; ++i) block.push_back(lines[i]);
  return block;
}

bool ContainsRun(const std::vector<std::string>& lines, const std::vector<std::string>& run) {
  if (run.empty()) return true;
  for (std::size_t i = 0; i + run.size() <= lines.size(); ++i) {
    bool all = true;
    for (std::size_t j = 0; j < run.size() && all; ++j) all = lines[i + j] == run[j];
    if (all) return true;
  }
  return false;
}

// "tc-a" holds "trk-1" on "seq-1" with three events and "trk-2" without a sequence; "tc-b"
// holds "trk-3".
ShowProject BuildShow() {
  using vlt3::test::AddEvent;
  using vlt3::test::AddSequence;
  using vlt3::test::AddTimecode;
  using vlt3::test::AddTrack;
  ShowProject show = ShowProject::CreateEmpty();
  show.EnsureDefaults();
  show.project_name = "Undo show";
  vlt3::Sequence& sequence =
      AddSequence(show, "seq-1", {{"cue-1", 1}, {"cue-2", 2.5}, {"cue-3", 3}});
  sequence.name = "Front";
  vlt3::Timecode& a = AddTimecode(show, "tc-a", 10, 600);
  a.name = "Main";
  vlt3::TimecodeTrack& main = AddTrack(a, "trk-1", "seq-1");
  main.name = "Main";
  AddEvent(main, "ev-1", 1.0, "Goto", "cue-1");
  AddEvent(main, "ev-2", 4.0, "Goto", "cue-2");
  AddEvent(main, "ev-3", 6.0, "Go");
  vlt3::TimecodeTrack& lights = AddTrack(a, "trk-2");
  lights.name = "Lights";
  AddEvent(lights, "ev-4", 95.0, "Go");
  vlt3::Timecode& b = AddTimecode(show, "tc-b", 100, 700);
  AddEvent(AddTrack(b, "trk-3"), "ev-5", 5.0, "Off");
  vlt3::SetActiveTimecode(show, "tc-a");
  return show;
}

std::string Text(const ShowProject& model) { return ProjectStateCodec::Serialize(model); }

// A text with a control character other than a line feed is refused by the store itself.
bool Storable(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n') return false;
  }
  return true;
}

template <typename T, std::size_t N>
const T& Pick(const T (&table)[N], std::uint8_t byte) {
  return table[byte % N];
}

class Session {
 public:
  Session() {
    vlt3::reaper::InitAPI(host_.Info());
    ProjectStateStore::InitReaperAPI(host_.Info());
    vlt3::reaper::ForgetAllCueOrigins();
    std::string status;
    if (!ProjectStateStore::Save(nullptr, BuildShow(), status)) Finding("initial save", status);
    std::string message;
    if (!vlt3::reaper::LoadUiProjectModel(live_, &message)) Finding("initial load", message);
    // Registered last, so that the project's first undo point holds the show.
    host_.Info()->Register("projectconfig", ProjectStateStore::ProjectConfigRegistration());
    stored_ = StoredText("initial");
    points_ = {{"", stored_}};
    CheckHistory("initial");
  }
  ~Session() {
    host_.Info()->Register("-projectconfig", ProjectStateStore::ProjectConfigRegistration());
    ProjectStateStore::InitReaperAPI(nullptr);
    vlt3::reaper::InitAPI(nullptr);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Play(vlt3::FuzzInput& in) {
    for (std::size_t step = 0; step < kMaxSteps && !in.Empty(); ++step) {
      const std::uint8_t opcode = in.Byte();
      switch (opcode % 9) {
        case 0:
        case 1:
          Commit(in);
          break;
        case 2:
          Maintenance(in);
          break;
        case 3:
          Candidate(in);
          break;
        case 4:
          Move(in, true);
          break;
        case 5:
          Move(in, false);
          break;
        case 6:
          WindowLoad("load");
          break;
        case 7:
          SaveAndReopen();
          break;
        default:
          OpenDamagedCopy(in);
          break;
      }
    }
  }

 private:
  struct Point {
    std::string label;
    std::string text;  // the model stored when the point was made
  };

  vlt3::host::HostProject& Project() { return *host_.CurrentProject(); }

  // The model as the store hands it out now; a refusal is a finding.
  std::string StoredText(const char* where) {
    ShowProject model;
    std::string status;
    bool missing = false;
    if (!ProjectStateStore::Load(nullptr, model, status, &missing) || missing) {
      Finding("the stored model does not load", std::string(where) + ": " + status);
    }
    return Text(model);
  }

  void CheckStored(const char* where) {
    const std::string text = StoredText(where);
    if (text != stored_) {
      Finding("the stored model is not the expected one",
              std::string(where) + "\n--- expected\n" + stored_ + "\n--- stored\n" + text);
    }
  }

  void CheckHistory(const char* where) {
    const vlt3::host::HostProject& project = Project();
    bool same = project.undo.size() == points_.size() && project.undoPosition == position_;
    for (std::size_t i = 1; same && i < points_.size(); ++i) {
      same = project.undo[i].description == points_[i].label;
    }
    const std::string undo = position_ > 0 ? points_[position_].label : std::string();
    const std::string redo =
        position_ + 1 < points_.size() ? points_[position_ + 1].label : std::string();
    same = same && vlt3::reaper::GetUndoDescription() == undo &&
           vlt3::reaper::GetRedoDescription() == redo;
    if (!same) {
      Finding("the undo history is not the expected one",
              std::string(where) + ": " + std::to_string(project.undo.size()) + " points at " +
                  std::to_string(project.undoPosition) + ", expected " +
                  std::to_string(points_.size()) + " at " + std::to_string(position_));
    }
  }

  // The window's load: it must take the stored model as it is.
  void WindowLoad(const char* where) {
    ShowProject loaded = live_;
    std::string message;
    if (!vlt3::reaper::LoadUiProjectModel(loaded, &message)) {
      Finding("the window cannot load the stored model", std::string(where) + ": " + message);
    }
    CheckStored(where);
    if (Text(loaded) != stored_) {
      Finding("the window holds another model than the stored one",
              std::string(where) + "\n--- stored\n" + stored_ + "\n--- window\n" + Text(loaded));
    }
    live_ = std::move(loaded);
  }

  // One edit of the window's model, through the model's own operations.
  ShowProject Edit(vlt3::FuzzInput& in) {
    ShowProject model = live_;
    const std::uint8_t what = in.Byte();
    const std::uint8_t value = in.Byte();
    std::vector<std::string> events;
    for (const vlt3::Timecode& timecode : model.timecodes) {
      for (const vlt3::TimecodeTrack& track : timecode.tracks) {
        for (const vlt3::Event& event : track.events) events.push_back(event.id);
      }
    }
    const std::string eventId = events.empty() ? std::string() : events[value % events.size()];
    const char* tracks[] = {"trk-1", "trk-2", "trk-3"};
    switch (what % 8) {
      case 0:
        vlt3::SetEventPosition(model, eventId, in.Byte() * 0.5);
        break;
      case 1:
        vlt3::DeleteEventById(model, eventId);
        break;
      case 2:
        if (events.size() < 12) {
          const std::uint8_t number = in.Byte();
          std::optional<double> cue;
          if (number % 4 != 0) cue = number % 16 * 0.5;
          vlt3::AddEventWithCue(model, Pick(tracks, value), in.Byte() * 0.5,
                                Pick(kTokens, in.Byte()), cue);
        }
        break;
      case 3:
        vlt3::SetEventToken(model, eventId, Pick(kTokens, in.Byte()));
        break;
      case 4:
        vlt3::SetTrackName(model, Pick(tracks, value), Pick(kNames, in.Byte()));
        break;
      case 5:
        vlt3::SetTimecodeName(model, value % 2 ? "tc-a" : "tc-b", Pick(kNames, in.Byte()));
        break;
      case 6:
        vlt3::SetEventState(model, eventId, static_cast<vlt3::EntityState>(in.Byte() % 3));
        break;
      default:
        // The load names an unnamed project, so the edit never clears the name.
        if (const std::string name = Pick(kNames, in.Byte()); !name.empty()) {
          model.project_name = name;
        }
        break;
    }
    return model;
  }

  // The REAPER-side part of a commit: none, done, failed or throwing; or the store's write refused.
  struct Side {
    vlt3::reaper::ReaperSideAction action;
    bool storeRefuses = false;
    bool fails = false;
  };
  Side ReadSide(vlt3::FuzzInput& in) {
    Side side;
    switch (in.Byte() % 6) {
      case 0:
        break;
      case 1:
        side.action = [] { return true; };
        break;
      case 2:
        side.action = [] { return false; };
        side.fails = true;
        break;
      case 3:
        side.action = []() -> bool { throw std::runtime_error("marker write failed"); };
        side.fails = true;
        break;
      case 4:
        side.action = []() -> bool { throw 7; };
        side.fails = true;
        break;
      default:
        side.storeRefuses = true;
        side.fails = true;
        break;
    }
    return side;
  }

  // The expectations after a commit that reported `committed`.
  void AfterCommit(bool committed, const Side& side, const ShowProject& candidate, bool undoPoint,
                   const std::string& label, const std::string& message, const char* where,
                   bool undoBlock = true) {
    const std::string text = Text(candidate);
    if (side.fails || !Storable(text)) {
      if (committed) Finding("a failed commit reported success", where);
      if (message.empty()) Finding("a failed commit gave no reason", where);
      // REAPER closes the begun undo block with the failure's label, over the unchanged model.
      const vlt3::host::HostProject& project = Project();
      if (undoPoint && undoBlock && project.undo.size() == position_ + 2 &&
          project.undoPosition == position_ + 1 &&
          project.undo.back().description == label + vlt3::reaper::kFailedCommitUndoLabelSuffix) {
        points_.resize(position_ + 1);
        points_.push_back({project.undo.back().description, stored_});
        ++position_;
      }
      CheckStored(where);
      CheckHistory(where);
      return;
    }
    if (!committed) Finding("a commit failed", std::string(where) + ": " + message);
    if (!message.empty()) Finding("a successful commit reported a failure", message);
    stored_ = text;
    if (undoPoint) {
      points_.resize(position_ + 1);
      points_.push_back({label, stored_});
      ++position_;
    }
    CheckStored(where);
    CheckHistory(where);
    live_ = candidate;
  }

  // Through the plain commit, one with an action, one with an after-save step (that may throw:
  // the model is then put back) or the transaction that publishes its point after the store.
  void Commit(vlt3::FuzzInput& in) {
    const ShowProject candidate = Edit(in);
    Side side = ReadSide(in);
    const std::string label = Pick(kLabels, in.Byte());
    const std::uint8_t how = in.Byte();
    Trace("commit " + label + " by " + std::to_string(how / 2 % 4));
    if (side.storeRefuses) host_.FailCall("SetProjExtState");
    std::string message;
    int32_t changeCount = 0;
    bool committed = false;
    bool undoBlock = true;
    switch (how / 2 % 4) {
      case 2: {
        undoBlock = false;
        vlt3::reaper::ReaperActionTransaction transaction;
        transaction.apply = side.action;
        transaction.restore = [] { return true; };
        transaction.verifyRestore = [] { return true; };
        ShowProject model = candidate;
        const vlt3::reaper::ProjectStateTransactionResult result =
            vlt3::reaper::CommitProjectStateTransactionWithReaperAction(model, label.c_str(),
                                                                        transaction, &changeCount);
        committed = result.committed;
        message = result.message;
        break;
      }
      case 3: {
        const bool throws = how / 8 % 2 != 0;
        side.fails = side.fails || throws;
        committed = vlt3::reaper::CommitProjectStateChangeWithReaperActionForProject(
            nullptr, candidate, label.c_str(), side.action, &changeCount,
            [throws] {
              if (throws) throw std::runtime_error("selection write failed");
            },
            &message);
        break;
      }
      default:
        committed = how % 2 == 0 || side.action
                        ? vlt3::reaper::CommitProjectStateChangeWithReaperAction(
                              candidate, label.c_str(), side.action, &changeCount, &message)
                        : vlt3::reaper::CommitProjectStateChange(candidate, label.c_str(),
                                                                 &changeCount, &message);
        break;
    }
    host_.ClearCallFault("SetProjExtState");
    AfterCommit(committed, side, candidate, true, label, message, "commit", undoBlock);
  }

  void Maintenance(vlt3::FuzzInput& in) {
    const ShowProject candidate = Edit(in);
    const Side side = ReadSide(in);
    Trace("maintenance");
    if (side.storeRefuses) host_.FailCall("SetProjExtState");
    std::string message;
    int32_t changeCount = 0;
    const bool committed = vlt3::reaper::CommitProjectStateMaintenanceChangeWithReaperAction(
        candidate, side.action, &changeCount, &message);
    host_.ClearCallFault("SetProjExtState");
    AfterCommit(committed, side, candidate, false, {}, message, "maintenance");
  }

  void Candidate(vlt3::FuzzInput& in) {
    const ShowProject candidate = Edit(in);
    const std::uint8_t how = in.Byte();
    const auto mode = how % 2 ? vlt3::reaper::ProjectModelUndoMode::kMaintenance
                              : vlt3::reaper::ProjectModelUndoMode::kUndoPoint;
    Side side;
    side.storeRefuses = how / 2 % 4 == 0;
    side.fails = side.storeRefuses;
    ReaProject* project = how / 8 % 2 ? vlt3::host::Host::Handle(&Project()) : nullptr;
    Trace(std::string("candidate ") + (how % 2 ? "maintenance" : "undo point"));
    if (side.storeRefuses) host_.FailCall("SetProjExtState");
    const ShowProject before = live_;
    ShowProject live = live_;
    ShowProject baseline = live_;
    const vlt3::reaper::ProjectModelCommitResult result =
        vlt3::reaper::CommitProjectModelCandidate(project, live, baseline, candidate, mode);
    host_.ClearCallFault("SetProjExtState");
    const bool committed = result.status == vlt3::reaper::kProjectModelCommitted;
    if (committed) {
      if (Text(live) != Text(candidate) || Text(baseline) != Text(candidate) ||
          Text(result.model) != Text(candidate)) {
        Finding("a committed candidate is not the live model");
      }
    } else if (Text(live) != Text(before) || Text(result.model) != Text(before)) {
      Finding("a refused candidate changed the live model");
    }
    AfterCommit(committed, side, candidate, mode == vlt3::reaper::ProjectModelUndoMode::kUndoPoint,
                vlt3::reaper::kApplyModelCandidateUndoLabel, committed ? "" : result.message,
                "candidate");
  }

  // Undo or redo, one to four times in a row, also past the ends.
  void Move(vlt3::FuzzInput& in, bool undo) {
    const int count = 1 + in.Byte() % 4;
    for (int i = 0; i < count; ++i) {
      const bool possible = undo ? position_ > 0 : position_ + 1 < points_.size();
      const std::string before = StoredText("before undo");
      Trace(undo ? "undo" : "redo");
      const bool moved = undo ? host_.Undo(&Project()) : host_.Redo(&Project());
      if (moved != possible) Finding("undo or redo went where it cannot");
      if (!moved) {
        if (StoredText("past the end") != before) Finding("undo or redo past the end changed");
        CheckHistory("past the end");
        continue;
      }
      position_ = undo ? position_ - 1 : position_ + 1;
      stored_ = points_[position_].text;
      CheckHistory(undo ? "undo" : "redo");
      CheckStored(undo ? "undo" : "redo");
      WindowLoad(undo ? "undo" : "redo");
    }
  }

  std::string File(const char* name) const { return ScratchFolder() + "/" + name; }

  void SaveAndReopen() {
    Trace("save and reopen");
    const std::string path = File("session.rpp");
    std::string error;
    if (!host_.SaveProject(&Project(), path, &error)) Finding("save failed", error);
    if (!host_.OpenProject(path, false, &error)) Finding("reopen failed", error);
    if (ProjectStateStore::ResolvePendingProjectStateAsMissing(nullptr)) {
      Finding("the reopened project's block did not come");
    }
    points_ = {{"", stored_}};
    position_ = 0;
    CheckHistory("reopen");
    CheckStored("reopen");
    WindowLoad("reopen");
  }

  // A copy of the saved project with bytes of the extension's block (or of the file's ext-state)
  // flipped, opened in a new tab, loaded by the window and saved again.
  void OpenDamagedCopy(vlt3::FuzzInput& in) {
    const std::string path = File("session.rpp");
    std::string error;
    if (!host_.SaveProject(&Project(), path, &error)) Finding("save failed", error);
    std::string text = ReadFile(path);
    // The block alone, the block of a file without REAPER's ext-state copy of the model, both,
    // or the copy alone.
    const std::uint8_t where = in.Byte() % 4;
    const std::size_t extState = text.rfind("\n  <EXTSTATE");
    const std::size_t last = text.rfind("\n>");
    if (extState == std::string::npos || last == std::string::npos || last < extState) {
      Finding("the saved project has no ext-state block", text);
    }
    if (where == 1) text.erase(extState, last - extState);
    const auto [chunkBegin, chunkEnd] = ChunkRange(text);
    if (chunkEnd <= chunkBegin) Finding("the saved project has no extension block", text);
    std::size_t begin = where == 3 ? extState : chunkBegin;
    std::size_t end = where >= 2 ? last : chunkEnd;
    const std::uint8_t flips = 1 + in.Byte() % 4;
    for (std::uint8_t i = 0; i < flips; ++i) {
      const std::size_t at = begin + static_cast<std::uint32_t>(in.Int()) % (end - begin);
      const std::uint8_t mask = in.Byte();
      text[at] = static_cast<char>(text[at] ^ (mask ? mask : 1));
    }
    const std::vector<std::string> damagedLines = Lines(text);
    const std::vector<std::string> damagedBlock = ExtensionBlockLines(text);
    bool recognised = false;
    for (const std::string& line : damagedBlock) {
      recognised = recognised || vlt3::IsProjectChunkFirstLine(line);
    }
    const std::string damaged = File("damaged.rpp");
    WriteFile(damaged, text);
    Trace("open damaged copy " + damaged);

    const int home = host_.CurrentProjectIndex();
    if (!host_.OpenProject(damaged, true, &error)) {
      if (error.empty()) Finding("a refused project file gave no reason");
      if (host_.CurrentProjectIndex() != home) Finding("a refused project file changed the tab");
      return;
    }
    // As the window does once REAPER has loaded a project: a block that never came means none.
    ProjectStateStore::ResolvePendingProjectStateAsMissing(nullptr);
    ShowProject model;
    std::string status;
    bool missing = false;
    const bool loaded = ProjectStateStore::Load(nullptr, model, status, &missing);
    if (!loaded && status.empty()) Finding("a refused model gave no reason");
    ShowProject window = live_;
    std::string message;
    const bool windowLoaded = vlt3::reaper::LoadUiProjectModel(window, &message);
    if (!loaded) {
      if (windowLoaded) Finding("the window took a model the store refused", message);
      if (message.empty()) Finding("the window's refused load gave no reason");
      if (Text(window) != Text(live_)) Finding("a refused load changed the window's model");
    }
    // A file whose block lost its first line holds no show the store can know of.
    if (windowLoaded && missing && recognised) {
      Finding("a damaged file gave a new model", message);
    }

    const std::string again = File("again.rpp");
    if (!host_.SaveProject(&Project(), again, &error)) Finding("save of the copy failed", error);
    const std::vector<std::string> saved = Lines(ReadFile(again));
    // The ext-state copy is the store's authority when present; only the block's own damage is
    // judged here.
    if ((!loaded || missing) && where < 2) {
      // The block as it was read survives the save: REAPER keeps a block no handler claimed,
      // and the store one whose model it could not take.
      if (!ContainsRun(saved, damagedBlock) &&
          !SameBytes(StateHex(saved), StateHex(damagedLines))) {
        Finding("a save after a refused load lost the block's bytes",
                "--- damaged\n" + text + "\n--- saved\n" + ReadFile(again));
      }
    }
    // A project that handed out its model takes the user's next edit.
    if (windowLoaded && Storable(Text(window))) {
      std::string failure;
      if (!vlt3::reaper::CommitProjectStateChange(window, "VLT3: Rename track", nullptr,
                                                  &failure)) {
        Finding("a project whose model loaded refuses commits", failure);
      }
    }
    if (!host_.CloseProject(host_.CurrentProjectIndex(), &error)) Finding("close failed", error);
    host_.SelectProject(home);
  }

  vlt3::host::Host host_{vlt3::host::HostOptions{"", vlt3::host::kDefaultAppVersion, 7}};
  ShowProject live_ = ShowProject::CreateEmpty();
  std::string stored_;
  std::vector<Point> points_;
  std::size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vlt3::FuzzInput in{data, size};
  Session session;
  session.Play(in);
  return 0;
}
