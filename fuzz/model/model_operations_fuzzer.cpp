// Plays bytes as a user's long run of editing commands on a small show, each through the model's
// own operation the way a commit calls it: on a copy of the model with a fresh mutation context,
// the copy taken only when the command did not stop half-way. After every command the model must
// keep its invariants and its ids, a command that reports no change must have changed nothing,
// and the last saved text must load back (with the load's validation) and save to the same text.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "../fuzz_input.h"
#include "model/active_entities.h"
#include "model/cue_clipboard.h"
#include "model/cue_creation.h"
#include "model/cue_deletion.h"
#include "model/cue_edits.h"
#include "model/cue_numbering.h"
#include "model/cue_presets.h"
#include "model/event_batch_edits.h"
#include "model/event_creation.h"
#include "model/event_deletion.h"
#include "model/event_edits.h"
#include "model/event_group_moves.h"
#include "model/event_host_edits.h"
#include "model/event_target_popup.h"
#include "model/event_targets.h"
#include "model/event_tokens.h"
#include "model/event_track_moves.h"
#include "model/model_lookups.h"
#include "model/multi_cue_plans.h"
#include "model/native_mirror.h"
#include "model/property_edits.h"
#include "model/regions.h"
#include "model/structure_creation.h"
#include "model/structure_deletion.h"
#include "model/structure_duplication.h"
#include "model/track_batch_edits.h"
#include "model/track_order.h"
#include "model/track_sequence_binding.h"
#include "persistence/project_state_codec.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

// The input as a stream of small values; past its end every read gives zero.
struct Input : FuzzInput {
  bool Flag() { return (Byte() & 1) != 0; }

  // Finite numbers a user or a caller may hand over, edge values included.
  double Number() {
    // One byte picks the kind. Kinds 0 to 11 are fixed values, and 12 to 15 read more input: a
    // signed byte in eighths (-16 to 15.875), an integer in thousandths, 1.00 to 3.55, or a plain
    // byte. At the end of the input the kind reads as 0, so the number is 0.0.
    const std::uint8_t kind = Byte();
    switch (kind % 16) {
      case 0:
        return 0.0;
      case 1:
        return -1.0;
      case 2:
        return -0.004;
      case 3:
        return 0.0004;
      case 4:
        return 0.001;
      case 5:
        return 9999.999;
      case 6:
        return 10000.0;
      case 7:
        return 1e9;
      case 8:
        return 1e300;
      case 9:
        return -1e300;
      case 10:
        return 3600.0;
      case 11:
        return 0.005;
      case 12:
        return static_cast<double>(static_cast<std::int8_t>(Byte())) / 8.0;
      case 13:
        return static_cast<double>(Int()) / 1000.0;
      case 14:
        return 1.0 + Byte() / 100.0;
      default:
        return static_cast<double>(Byte());
    }
  }

  // A short text: a known word, or up to 12 bytes of the input as they are.
  std::string Text() {
    static constexpr std::string_view kWords[] = {
        "",         "Go",     "Goto",      "Top",         "Off",   "Intro", "Cue 2",
        " padded ", "a|b",    "tab\there", "line\nbreak", "Empty", "go",    "\xC3\xA9t\xC3\xA9",
        "9999.999", "1.0005",
    };
    // Kinds below 160 spread evenly over the 16 words. The others take raw bytes, which need not
    // be valid UTF-8 and may include control characters.
    const std::uint8_t kind = Byte();
    if (kind < 160) return std::string(kWords[kind % std::size(kWords)]);
    std::string text;
    const std::size_t length = Byte() % 13;
    // Stops at the end of the input, so the text can be shorter than the drawn length.
    for (std::size_t i = 0; i < length && !Empty(); ++i) text += static_cast<char>(Byte());
    return text;
  }

  std::string Token() {
    const std::uint8_t kind = Byte();
    // Mostly a token from the model's own list; otherwise any text, so the operations also meet
    // tokens that the list does not hold.
    if (kind < 200) return std::string(kEventTokens[kind % kEventTokens.size()]);
    return Text();
  }
};

// The records of the model by kind, in model order, taken before each command.
struct Inventory {
  std::vector<std::string> timecodes;
  std::vector<std::string> tracks;
  std::vector<std::string> events;
  std::vector<std::string> sequences;
  std::vector<std::string> cues;
  std::vector<std::string> ranges;

  // Copies the ids as strings, so the lists stay usable while a command moves or deletes the
  // records they came from. Cues of different sequences share one list, as do events of different
  // tracks; a pick may therefore pair a cue with a sequence that does not own it.
  explicit Inventory(const ShowProject& project) {
    for (const Sequence& sequence : project.sequences) {
      sequences.push_back(sequence.id);
      for (const Cue& cue : sequence.cues) cues.push_back(cue.id);
    }
    for (const Timecode& timecode : project.timecodes) {
      timecodes.push_back(timecode.id);
      for (const TimeRange& range : timecode.ranges) ranges.push_back(range.id);
      for (const TimecodeTrack& track : timecode.tracks) {
        tracks.push_back(track.id);
        for (const Event& event : track.events) events.push_back(event.id);
      }
    }
  }
};

// One id of the list; one pick in 16 names no record.
std::string Pick(const std::vector<std::string>& ids, Input& in) {
  // The byte is read even when the list is empty, so the reads that follow keep their place in the
  // input. A byte of 31 leaves 15 and gives the unknown id; a byte of 18 with five ids gives the
  // one at index 3.
  const std::uint8_t byte = in.Byte();
  if (ids.empty() || byte % 16 == 15) return "missing-id";
  return ids[byte % ids.size()];
}

// Up to eight ids of the list, each chosen by one bit of a byte and an offset.
std::vector<std::string> PickSome(const std::vector<std::string>& ids, Input& in) {
  std::vector<std::string> picked;
  const std::uint8_t mask = in.Byte();
  const std::uint8_t start = in.Byte();
  // With four ids, a start of 6 and mask bits 0 and 2, this picks indices 2 and 0. The index
  // wraps, so a list shorter than eight can yield the same id twice; callers that pass the vector
  // on hand over such repeats, while AsSet removes them.
  for (std::size_t bit = 0; bit < 8 && !ids.empty(); ++bit) {
    if ((mask >> bit) & 1u) picked.push_back(ids[(start + bit) % ids.size()]);
  }
  // An empty mask still picks the id at the offset, so the result is empty only when the list is.
  if (picked.empty() && !ids.empty()) picked.push_back(ids[start % ids.size()]);
  return picked;
}

SelectionIdSet AsSet(const std::vector<std::string>& ids) {
  return SelectionIdSet(ids.begin(), ids.end());
}

// Makes the ids the selection of the kind, the first one primary and anchor.
void Select(SelectionModel& selection, SelectionEntityKind kind,
            const std::vector<std::string>& ids) {
  // With no ids the selection becomes empty, with empty primary and anchor ids.
  const std::string first = ids.empty() ? std::string() : ids.front();
  selection.SetSelection(kind, AsSet(ids), first, first);
}

// The saved text stands in for the model wherever this fuzzer asks whether two models are equal,
// so a difference the codec does not write goes unnoticed.
std::string Save(const ShowProject& project) { return ProjectStateCodec::Serialize(project); }

// tc-1 (0-600 s): trk-a on seq-1 with a cue event, a locked event, two events at 5 s and one
// waiting for cue 7; trk-b on the shared seq-2 with two events at 2 s; trk-c without sequence;
// two regions (one locked) and a native region attached. tc-2 (3600-7200 s): trk-d on seq-2 and
// the locked trk-e on seq-1.
ShowProject BuildShow() {
  ShowProject project = ShowProject::CreateEmpty();
  Sequence& main = project.sequences.emplace_back();
  main.id = "seq-1";
  main.name = "Main";
  // The returned reference is good only until the next cue is added to the same sequence, since
  // the vector may move. The calls below finish one cue before they add the next.
  const auto addCue = [](Sequence& sequence, std::string id, double number) -> Cue& {
    Cue& cue = sequence.cues.emplace_back();
    cue.id = std::move(id);
    cue.number = number;
    return cue;
  };
  Cue& intro = addCue(main, "cue-1", 1.0);
  intro.name = "Intro";
  intro.fade = 2.0;
  SetAuthoredField(intro.authoredFields, "name", true);
  SetAuthoredField(intro.authoredFields, "fade", true);
  Cue& timed = addCue(main, "cue-2", 2.0);
  timed.fadeOut = 1.5;
  timed.delay = 0.5;
  timed.delayOut = 0.25;
  timed.trigger = CueTrigger::kFollow;
  timed.followTime = 3.0;
  for (const char* field : {"fadeOut", "delay", "delayOut", "trigger", "followTime"}) {
    SetAuthoredField(timed.authoredFields, field, true);
  }
  addCue(main, "cue-3", 3.5).fade = 1.0;  // a fade that is not the user's
  addCue(main, "cue-4", 10.0).command = "Go+ Sequence 1";
  // From here on main may dangle, because adding to project.sequences can move the first sequence.
  // Anything for seq-1 has to be set above this line.
  Sequence& shared = project.sequences.emplace_back();
  shared.id = "seq-2";
  addCue(shared, "cue-5", 1.0);
  addCue(shared, "cue-6", 2.0);

  const auto addEvent = [](TimecodeTrack& track, std::string id, double position, std::string token,
                           std::string cueId) -> Event& {
    Event& event = track.events.emplace_back();
    event.id = std::move(id);
    event.positionSeconds = position;
    event.token = std::move(token);
    event.cueId = std::move(cueId);
    return event;
  };
  Timecode& first = project.timecodes.emplace_back();
  first.id = "tc-1";
  first.name = "Show";
  first.offsetSeconds = 0.0;
  first.endSeconds = 600.0;
  TimecodeTrack& a = first.tracks.emplace_back();
  a.id = "trk-a";
  a.name = "Lights";
  a.sequenceId = "seq-1";
  a.color = 0xFF0000;
  addEvent(a, "evt-1", 1.0, "Go", "cue-1");
  // Shares the 5 s position with evt-3, so edits meet two events of one track at the same time,
  // one locked and one free.
  addEvent(a, "evt-2", 5.0, "Goto", "cue-2").state = EntityState::kLocked;
  addEvent(a, "evt-3", 5.0, "Go", "cue-3").fadeOverwrite = 0.5;
  // Cue 7 does not exist in seq-1, so the event has only a hint. Commands that create or renumber
  // a cue to 7 meet an event that waits for it.
  addEvent(a, "evt-4", 8.0, "Go", "").cue_target_hint = CueTargetHint{"seq-1", 7.0};
  addEvent(a, "evt-5", 12.0, "Top", "");
  TimecodeTrack& b = first.tracks.emplace_back();
  b.id = "trk-b";
  b.sequenceId = "seq-2";
  b.cueAssignmentMode = TrackCueAssignmentMode::kNextNumber;
  addEvent(b, "evt-6", 2.0, "Go", "cue-5");
  addEvent(b, "evt-7", 2.0, "Goto", "cue-6");
  TimecodeTrack& c = first.tracks.emplace_back();
  c.id = "trk-c";
  // A static number on a track without a sequence, so the number has no cue list to refer to until
  // a command binds the track.
  c.cueAssignmentMode = TrackCueAssignmentMode::kStaticNumber;
  c.staticCueNumber = 4.5;
  addEvent(c, "evt-8", 3.0, "Go", "");
  addEvent(c, "evt-9", 25.0, "Off", "");
  TimeRange& open = first.ranges.emplace_back();
  open.id = "rng-1";
  open.name = "Verse";
  open.startSeconds = 20.0;
  open.durationSeconds = 10.0;
  TimeRange& locked = first.ranges.emplace_back();
  locked.id = "rng-2";
  locked.startSeconds = 30.0;
  locked.durationSeconds = 5.0;
  locked.state = EntityState::kLocked;

  // Adding the second timecode may move the first, so first, a, b and c must not be used after
  // this line.
  Timecode& second = project.timecodes.emplace_back();
  second.id = "tc-2";
  second.offsetSeconds = 3600.0;
  second.endSeconds = 7200.0;
  TimecodeTrack& d = second.tracks.emplace_back();
  d.id = "trk-d";
  d.sequenceId = "seq-2";
  addEvent(d, "evt-10", 1.0, "Go", "cue-5");
  TimecodeTrack& e = second.tracks.emplace_back();
  e.id = "trk-e";
  e.sequenceId = "seq-1";
  e.state = EntityState::kLocked;
  addEvent(e, "evt-11", 4.0, "Goto", "cue-4");
  // The ids in this show are written by hand and not drawn from the model's counter, so the
  // counter is set past 12, the highest number they use.
  project.next_generated_id = 20;

  NativeMarkerRegion region;
  region.guid = "{G-REGION}";
  region.kind = NativeMarkerRegionKind::kRegion;
  region.name = "Chorus";
  region.startSeconds = 40.0;
  region.endSeconds = 50.0;
  NativeMarkerRegion marker;
  marker.guid = "{G-MARKER}";
  marker.name = "Hit";
  marker.startSeconds = 60.0;
  marker.endSeconds = 60.0;
  // The entries go through the reconciliation instead of being written into the model directly, so
  // they enter the start show the same way as the ones NativeEdit reports later.
  ReconcileNativeMarkerRegions(project, {region, marker});
  // Reached by index, since the references to the first timecode and its track may no longer be
  // good. The timecode starts at 0, so 45 s lies inside the native region from 40 to 50 s.
  addEvent(project.timecodes[0].tracks[0], "evt-12", 45.0, "Go", "");
  // Has to follow the event above, which did not exist yet when the regions were reconciled.
  RefreshEventNativeRegionMemberships(project);
  return project;
}

// A context over the candidate whose generator hands out canonical ids from a counter that runs
// through the whole input, and stops after `budget` ids (never when negative).
class IdSource {
 public:
  ProductIdGenerator Generator(int budget) {
    // The closure keeps a pointer to this source and its own copy of the budget. The source must
    // therefore outlive the context that uses it. The counter is shared by the closures, so an id
    // handed out to a dropped command is not handed out again.
    return [this, budget]() mutable -> std::optional<std::string> {
      if (budget == 0) return std::nullopt;
      if (budget > 0) --budget;
      // A 64-bit counter has at most 20 digits, so the padding is at least one zero and the id
      // always has 22 characters.
      const std::string digits = std::to_string(++counter_);
      return "P" + std::string(21 - digits.size(), '0') + digits;
    };
  }

 private:
  std::uint64_t counter_ = 0;
};

// What a command reports, as the oracle reads it.
struct Outcome {
  bool dropped = false;    // the command stopped half-way: the caller drops the copy
  bool unchanged = false;  // the command says it changed nothing (refused or no-op)
};

// Neither this nor FromMutation can report a stop half-way. A command that returns through them
// while the id source runs dry is checked in full, and its model is kept, so it has to leave a
// sound model even then.
Outcome FromChanged(bool changed) { return {false, !changed}; }
Outcome FromMutation(const ModelMutationResult& result) { return {false, !result.changed}; }
template <typename Result>
Outcome FromFailable(const Result& result) {
  // A failed command is only marked as dropped; whether it changed anything is then not asked,
  // because its copy is thrown away.
  return {result.failed, !result.failed && !result.changed};
}

// Carries the model from command to command together with its saved text. The two must change
// together: Step compares a command's result with saved_ and does not save the old model again.
class Session {
 public:
  explicit Session(ShowProject start) : model_(std::move(start)) {}

  // The load round trip runs once, on the last model: each earlier model is the last one of the
  // input cut after its step, which the fuzzer tries as well.
  void Run(Input& in) {
    // The constructor leaves the text empty, so it has to be filled before the first Step compares
    // against it.
    saved_ = Save(model_);
    const std::string start = saved_;
    std::size_t steps = 0;
    // The limit bounds the time one input takes, since the show can grow with each step.
    while (!in.Empty() && steps < 64) {
      ++steps;
      Step(in);
    }
    // An unchanged text needs no loading, because RunSession has already shown that the start show
    // loads back.
    if (saved_ != start) CheckLoadsBack(saved_, lastOpcode_);
  }

 private:
  void Step(Input& in) {
    // The opcode and budget bytes are read first, and the command then takes as many bytes as it
    // needs. Where a step begins thus depends on the steps before it.
    const std::uint8_t opcode = in.Byte();
    const std::uint8_t budgetByte = in.Byte();
    // Mostly enough ids; sometimes the source runs dry part-way.
    const int budget = budgetByte < 224 ? -1 : budgetByte % 8;
    // The command works on a copy, so model_ stays as it was if the command stops half-way.
    ShowProject candidate = model_;
    // A reference to the member, good only until saved_ is overwritten at the end of the step.
    const std::string& before = saved_;
    ModelMutationContext context(candidate, ids_.Generator(budget));
    if (!context.IsValid()) Finding("context invalid on a sound model");
    const Inventory inv(candidate);
    const Outcome outcome = Apply(opcode, in, candidate, context, inv);
    // The copy goes away unchecked, and model_, saved_ and lastOpcode_ stay as they were, so the
    // next command starts from the last kept model.
    if (outcome.dropped) return;
    // Saved before Check runs, because Check draws an id from the candidate and puts the counter
    // back afterwards.
    const std::string after = Save(candidate);
    // Tested in one direction only: a command may report a change and still leave the same text,
    // for instance by setting a value that was already there.
    if (outcome.unchanged && after != before) {
      Finding("a command that reported no change changed the model",
              "opcode " + std::to_string(opcode % kOpcodeCount) + "\n--- before\n" + before +
                  "\n--- after\n" + after);
    }
    Check(candidate, opcode);
    lastOpcode_ = opcode;
    if (std::getenv("VLT3_FUZZ_TRACE") != nullptr) {
      std::fprintf(stderr, "op %d: %zu bytes, %zu events\n", opcode % kOpcodeCount, after.size(),
                   candidate.CountEvents());
    }
    // The context still refers to the candidate, so nothing may use it after the move.
    model_ = std::move(candidate);
    saved_ = after;
  }

  static void Check(ShowProject& project, std::uint8_t opcode) {
    const std::string op = "opcode " + std::to_string(opcode % kOpcodeCount) + "\n";
    // The violations are joined into one report, unlike the start-show check, which names only the
    // first.
    const std::vector<std::string> violations = test::CollectModelInvariantViolations(project);
    if (!violations.empty()) {
      std::string all = op;
      for (const std::string& violation : violations) all += violation + "\n";
      Finding("model invariants broken", all + Save(project));
    }
    // The next id as a copy of the model would hand it out: only its counter moves.
    const std::uint64_t counter = project.next_generated_id;
    const std::string fresh = project.AllocateId("chk");
    // Without this, the check itself would advance the counter of the model that is kept, and the
    // model would drift away from the text saved before the check.
    project.next_generated_id = counter;
    if (fresh.empty()) Finding("no id left", op);
    const Inventory inv(project);
    if (!inv.events.empty()) {
      std::set<std::string> all;
      for (const auto* list :
           {&inv.timecodes, &inv.tracks, &inv.events, &inv.sequences, &inv.cues, &inv.ranges}) {
        all.insert(list->begin(), list->end());
      }
      // Native regions are not in the inventory, so their ids are added here; a generated id must
      // not match them either.
      for (const NativeMarkerRegion& entry : project.native_marker_regions) all.insert(entry.id);
      if (all.count(fresh) > 0) Finding("the next generated id is taken", op + fresh);
    }
  }

  // The saved text loads with the load's validation and saves to the same text.
  static void CheckLoadsBack(const std::string& text, std::uint8_t opcode) {
    const std::string op = "last opcode " + std::to_string(opcode % kOpcodeCount) + "\n";
    ShowProject loaded;
    std::string status;
    if (!ProjectStateCodec::Deserialize(text, loaded, status)) {
      Finding("the saved model does not load", op + status + "\n" + text);
    }
    // Saves what was loaded and compares the texts, so a value that loading alters or loses shows
    // up even when the load reports success.
    const std::string again = Save(loaded);
    if (again != text) {
      Finding("the loaded model saves differently",
              op + "--- saved\n" + text + "\n--- again\n" + again);
    }
  }

  // Must match the switch in Apply: cases 0 to 38 and the default for 39. A new command needs a
  // higher count, and that changes which command a given byte selects, so stored inputs then play
  // differently. With 40, a byte of 85 selects case 5.
  static constexpr std::uint8_t kOpcodeCount = 40;

  // Draws the arguments of one command, calls the model's operation and turns its result into an
  // Outcome. The ids come from the inventory taken before the command, so they do not follow
  // changes made during it.
  Outcome Apply(std::uint8_t opcode, Input& in, ShowProject& p, ModelMutationContext& ctx,
                const Inventory& inv) {
    SelectionModel& selection = p.selection;
    switch (opcode % kOpcodeCount) {
      case 0:
        return Created(AddTimecodeToProject(p, ctx, selection));
      case 1:
        return Created(AddTrackToTimecode(p, ctx, selection, Pick(inv.timecodes, in)));
      case 2:
        return Created(AddSequenceToProject(p, ctx, selection));
      case 3: {
        const std::string timecode = Pick(inv.timecodes, in);
        // Start and duration are read into locals because C++ does not fix the order in which call
        // arguments are evaluated. Two reads inside one call could swap between compilers, and a
        // stored input would no longer play the same way.
        const double start = in.Number();
        const double duration = in.Number();
        return Created(AddRegionToTimecode(p, selection, timecode, start, duration, in.Byte()));
      }
      case 4: {
        const std::vector<std::string> ids = PickSome(inv.timecodes, in);
        // The operation takes its targets from the selection, so the selection is set first. That
        // already alters the candidate, so the no-change comparison relies on the saved text
        // leaving the selection out.
        Select(selection, SelectionEntityKind::kTimecode, ids);
        return FromFailable(DeleteSelectedTimecodes(p, ctx, selection));
      }
      case 5:
        // The ids are passed directly here, and may repeat when the show has fewer than eight
        // tracks.
        return FromFailable(DeleteSelectedTracks(p, ctx, selection, PickSome(inv.tracks, in)));
      case 6: {
        const std::vector<std::string> ids = PickSome(inv.sequences, in);
        Select(selection, SelectionEntityKind::kSequence, ids);
        return FromFailable(DeleteSelectedSequences(p, ctx, selection));
      }
      case 7: {
        const std::vector<std::string> ids = PickSome(inv.timecodes, in);
        Select(selection, SelectionEntityKind::kTimecode, ids);
        return FromFailable(DuplicateSelectedTimecodes(p, ctx, selection));
      }
      case 8: {
        const std::vector<std::string> ids = PickSome(inv.sequences, in);
        Select(selection, SelectionEntityKind::kSequence, ids);
        return FromFailable(DuplicateSelectedSequences(p, ctx, selection));
      }
      case 9:
        return FromFailable(DuplicateSelectedTracks(p, ctx, selection, PickSome(inv.tracks, in)));
      case 10:
        return AddOneEvent(in, p, ctx, inv);
      case 11:
        return AddEventSeries(in, p, ctx, inv);
      case 12:
        return PasteEvents(in, p, ctx, inv);
      case 13:
        return DeleteEvents(in, p, ctx, inv);
      case 14: {
        const std::string event = Pick(inv.events, in);
        return Refusable(SetEventPosition(p, ctx, event, in.Number()));
      }
      case 15: {
        const std::string event = Pick(inv.events, in);
        return Refusable(SetEventToken(p, ctx, event, in.Token()));
      }
      case 16: {
        const std::string event = Pick(inv.events, in);
        // One draw in four clears the cue. Otherwise the cue may come from a sequence other than
        // the one bound to the event's track, or may not exist.
        const std::string cue = in.Byte() % 4 == 0 ? std::string() : Pick(inv.cues, in);
        return Refusable(SetEventCueId(p, ctx, event, cue));
      }
      case 17: {
        const std::string event = Pick(inv.events, in);
        return Refusable(SetEventFadeOverride(p, ctx, event, in.Number()));
      }
      case 18:
        return EventBatch(in, p, ctx, inv);
      case 19:
        return EventTargetCueBatch(in, p, inv);
      case 20: {
        // The set removes repeats, so an event is named once for the move.
        const SelectionIdSet ids = AsSet(PickSome(inv.events, in));
        const EventGroupMoveResult result = MoveEventsByAbsoluteDelta(p, ctx, ids, in.Number());
        return FromChanged(result.changed);
      }
      case 21: {
        const std::string event = Pick(inv.events, in);
        const EventTrackMoveResult result = MoveEventToTrack(p, ctx, event, Pick(inv.tracks, in));
        return FromChanged(result.changed);
      }
      case 22:
        return HostEdits(in, p, ctx, inv);
      case 23: {
        const std::string sequence = Pick(inv.sequences, in);
        return FromChanged(AddCueAtPlannedNumber(p, ctx, selection, sequence, in.Number()).changed);
      }
      case 24:
        return AddManyCues(in, p, ctx, inv);
      case 25: {
        const std::string sequence = Pick(inv.sequences, in);
        const std::vector<std::string> ids = PickSome(inv.cues, in);
        // The cues are picked from every sequence, but the command is given one sequence, so part
        // or none of the selection may belong to it.
        Select(selection, SelectionEntityKind::kCue, ids);
        return FromChanged(DeleteSelectedCues(p, ctx, selection, sequence).changed);
      }
      case 26:
        return CueEdit(in, p, ctx, inv);
      case 27:
        return CueBatch(in, p, ctx, inv);
      case 28: {
        const std::string cue = Pick(inv.cues, in);
        return Refusable(SetCueNumber(p, ctx, cue, in.Number()));
      }
      case 29:
        return Renumber(in, p, ctx, inv);
      case 30:
        return CopyPasteCues(in, p, ctx, inv);
      case 31:
        return TimecodeEdit(in, p, ctx, inv);
      case 32:
        return TrackEdit(in, p, ctx, inv);
      case 33:
        return RegionEdit(in, p, inv);
      case 34: {
        const std::string sequence = Pick(inv.sequences, in);
        // The flag chooses between name and notes; only the name edit takes the mutation context.
        if (in.Flag()) return Refusable(SetSequenceName(p, ctx, sequence, in.Text()));
        return Refusable(SetSequenceNotes(p, sequence, in.Text()));
      }
      case 35:
        return TrackBatch(in, p, inv);
      case 36: {
        const std::string track = Pick(inv.tracks, in);
        const std::string sequence = in.Byte() % 4 == 0 ? std::string() : Pick(inv.sequences, in);
        return Refusable(SetTrackSequenceId(p, ctx, track, sequence));
      }
      case 37: {
        const TrackReorderResult result =
            MoveSelectedTracks(p, PickSome(inv.tracks, in),
                               in.Flag() ? TrackMoveDirection::kUp : TrackMoveDirection::kDown);
        return FromChanged(result.changed);
      }
      case 38:
        return TargetField(in, p, ctx, inv);
      default:
        return NativeEdit(in, p, inv);
    }
  }

  // The counterpart of FromFailable for results that say created instead of changed.
  static Outcome Created(const ModelCreateResult& result) {
    return {result.failed, !result.failed && !result.created};
  }

  // A single edit that refuses changes nothing; an accepted no-op neither.
  static Outcome Refusable(const ModelMutationResult& result) { return FromMutation(result); }

  Outcome AddOneEvent(Input& in, ShowProject& p, ModelMutationContext& ctx, const Inventory& inv) {
    const std::string track = Pick(inv.tracks, in);
    const double position = in.Number();
    // An empty token is handed on as it is, so the creation has to settle on one itself.
    const std::string token = in.Flag() ? std::string() : in.Token();
    // The window refuses before creating anything.
    if (!EventCreateRefusal(p, track, position).empty()) return {false, true};
    std::optional<double> number;
    // Takes the number the track's own assignment mode gives, an arbitrary one, or none, so the
    // creation meets numbers that the track would never have proposed.
    switch (in.Byte() % 3) {
      case 0:
        number = ResolveTrackCueAssignment(p, track, position);
        break;
      case 1:
        number = in.Number();
        break;
      default:
        break;
    }
    bool cueCreated = false;
    // A null result means that no event was added, and the model must then be unchanged.
    return FromChanged(AddEventWithCue(p, ctx, track, position, token, number, &cueCreated) !=
                       nullptr);
  }

  Outcome AddEventSeries(Input& in, ShowProject& p, ModelMutationContext& ctx,
                         const Inventory& inv) {
    const std::string track = Pick(inv.tracks, in);
    const double start = in.Number();
    const double step = in.Number();
    // Gives -1 to 10, so a negative count and a count of zero reach the refusal as well.
    const std::int32_t count = static_cast<std::int32_t>(in.Byte() % 12) - 1;
    // Step and count are judged before positions are planned from them, and the planned positions
    // are then judged on their own against the track.
    if (!AddedEventIntervalRefusal(step, count).empty()) return {false, true};
    const std::vector<double> positions = PlanAddedEventPositions(p, track, start, step, count);
    if (positions.empty() || !AddedEventPositionsRefusal(p, track, positions).empty()) {
      return {false, true};
    }
    // One entry per position, in the same order, since the call below receives the two lists side
    // by side; a position without a number gets an empty entry.
    std::vector<std::optional<double>> numbers;
    const std::uint8_t mode = in.Byte() % 3;
    for (double position : positions) {
      if (mode == 0) {
        // Resolved on the model as it stands before the series is added, so no position sees the
        // cues that earlier positions are about to create.
        numbers.push_back(ResolveTrackCueAssignment(p, track, position));
      } else if (mode == 1) {
        numbers.push_back(in.Number());
      } else {
        numbers.push_back(std::nullopt);
      }
    }
    return FromChanged(
        !AddEventsAtPositions(p, ctx, track, positions, in.Token(), numbers).empty());
  }

  // Copies some events as the window does and pastes them at an anchor on a target track.
  Outcome PasteEvents(Input& in, ShowProject& p, ModelMutationContext& ctx, const Inventory& inv) {
    const std::vector<std::string> copied = PickSome(inv.events, in);
    std::vector<SelectedEventTimelineItem> timeline = BuildSelectedEventTimeline(p, AsSet(copied));
    if (timeline.empty()) return {false, true};
    std::vector<std::string> trackIds;
    // Keeps the order of the timeline, because the lane at index i is read for the item at index i
    // below.
    for (const SelectedEventTimelineItem& item : timeline) trackIds.push_back(item.trackId);
    const std::optional<std::vector<std::int32_t>> lanes =
        PlanEventCopyLaneOffsets(p, trackIds, trackIds.front());
    if (!lanes) return {false, true};
    std::vector<LanePasteItem> items;
    // Offsets are taken from the first item of the timeline: if it lies at 5 s and another at 8 s,
    // their offsets are 0 and 3 s, and the paste anchor is added later by the plan.
    const double base = timeline.front().absoluteSeconds;
    for (std::size_t i = 0; i < timeline.size(); ++i) {
      const SelectedEventTimelineItem& item = timeline[i];
      // Used without a null test, because the timeline was built from this same model, which has
      // not changed since.
      const Event* event = FindEvent(p, item.eventId);
      LanePasteItem pasted;
      pasted.positionOffsetSeconds = item.absoluteSeconds - base;
      pasted.laneOffset = (*lanes)[i];
      pasted.token = event->token;
      // Drawn at random and not derived from the event, so the flag may contradict the cue number
      // set on the next line.
      pasted.hasCopiedCue = in.Flag();
      if (item.target.cueNumber > 0.0) pasted.cueNumber = item.target.cueNumber;
      // A negative value means that the event has no override. Zero is a real one and is copied,
      // so the comparison includes it.
      if (event->fadeOverwrite >= 0.0) pasted.fadeOverride = event->fadeOverwrite;
      items.push_back(pasted);
    }
    const std::string target = Pick(inv.tracks, in);
    const LanePastePlan plan = PlanLanePaste(p, target, in.Number(), items);
    // A status text is a refusal. The plan and the items must go to the paste together, as the
    // plan was made from exactly this list.
    if (!plan.status.empty() || plan.entries.empty()) return {false, true};
    return FromChanged(!PasteEventsOnLanes(p, ctx, plan, items).empty());
  }

  // The window's delete: editable selected events go, then the cues made for them that carry
  // nothing of the user's.
  Outcome DeleteEvents(Input& in, ShowProject& p, ModelMutationContext& ctx, const Inventory& inv) {
    const SelectionIdSet selected = AsSet(PickSome(inv.events, in));
    // Collected before the events go, because the references that name these cues disappear with
    // them.
    const std::unordered_set<std::string> candidates = CueIdsReferencedByEvents(p, selected);
    bool deleted = false;
    for (const SelectedEventTimelineItem& item : BuildSelectedEventTimeline(p, selected)) {
      // Events that are not editable stay, so the cues they use are still referenced when the
      // cleanup runs.
      if (item.editable) {
        DeleteEvent(p, item.eventId);
        deleted = true;
      }
    }
    if (!deleted) return {false, true};
    // Runs after the last deletion, since a cue shared by several selected events becomes
    // unreferenced only when the last of them is gone.
    DeleteUnreferencedCues(p, ctx, candidates);
    // The default outcome claims neither a drop nor an unchanged model, so the result is checked
    // and kept.
    return {};
  }

  Outcome EventBatch(Input& in, ShowProject& p, ModelMutationContext& ctx, const Inventory& inv) {
    const std::vector<std::string> picked = PickSome(inv.events, in);
    const SelectionIdSet ids = AsSet(picked);
    switch (in.Byte() % 7) {
      case 0: {
        const EntityState state = static_cast<EntityState>(in.Byte() % 3);
        return FromChanged(SetSelectedEventStates(p, ids, state).changed);
      }
      case 1:
        return FromChanged(SetSelectedEventTokens(p, ids, in.Token()).changed);
      case 2:
        return FromChanged(SetSelectedEventFadeOverrides(p, ids, in.Number()).changed);
      case 3:
        return FromChanged(SetSelectedEventEffectiveDurations(p, ids, in.Number()).changed);
      case 4: {
        const std::string cue = in.Byte() % 4 == 0 ? std::string() : Pick(inv.cues, in);
        return FromChanged(SetSelectedEventCueIds(p, ids, cue).changed);
      }
      case 5: {
        std::vector<EventPositionEdit> edits;
        // Built from the picked list and not from the set, so one event may appear twice with two
        // different positions.
        for (const std::string& id : picked) edits.push_back({id, in.Number()});
        return FromChanged(SetSelectedEventPositions(p, ctx, edits).changed);
      }
      default: {
        const std::string event = Pick(inv.events, in);
        return Refusable(SetEventEffectiveDuration(p, event, in.Number()));
      }
    }
  }

  static Outcome EventTargetCueBatch(Input& in, ShowProject& p, const Inventory& inv) {
    const SelectionIdSet ids = AsSet(PickSome(inv.events, in));
    switch (in.Byte() % 6) {
      case 0: {
        // The first delay is read ahead of the call, which reads the second, so their order in the
        // input is fixed.
        const double delay = in.Number();
        return FromChanged(SetSelectedEventTargetCueDelayInOut(p, ids, delay, in.Number()).changed);
      }
      case 1: {
        const CueTrigger trigger = static_cast<CueTrigger>(in.Byte() % 3);
        return FromChanged(SetSelectedEventTargetCueTriggers(p, ids, trigger).changed);
      }
      case 2:
        return FromChanged(SetSelectedEventTargetCueFollowTimes(p, ids, in.Number()).changed);
      case 3:
        return FromChanged(SetSelectedEventTargetCueCommands(p, ids, in.Text()).changed);
      case 4:
        return FromChanged(SetSelectedEventTargetCueNotes(p, ids, in.Text()).changed);
      default:
        return FromChanged(SetSelectedEventTargetCueNames(p, ids, in.Text()).changed);
    }
  }

  // Marker edits read back from REAPER: moves, tokens, targets and cue names.
  static Outcome HostEdits(Input& in, ShowProject& p, ModelMutationContext& ctx,
                           const Inventory& inv) {
    std::vector<EventHostEdit> edits;
    const std::size_t count = 1 + in.Byte() % 3;
    for (std::size_t i = 0; i < count; ++i) {
      EventHostEdit edit;
      edit.eventId = Pick(inv.events, in);
      // The bits decide which parts of the edit are present. Bit 8 matters only together with bit
      // 4, where it empties the cue instead of picking one. A value of 21 sets position, cue and
      // cue name; 12 sets only an empty cue.
      const std::uint8_t parts = in.Byte();
      if (parts & 1u) edit.positionSeconds = in.Number();
      if (parts & 2u) edit.token = in.Token();
      if (parts & 4u) edit.cueId = (parts & 8u) ? std::string() : Pick(inv.cues, in);
      if (parts & 16u) edit.cueName = in.Text();
      if (parts & 32u) edit.cueNameCueId = Pick(inv.cues, in);
      edits.push_back(std::move(edit));
    }
    // The edits go in as one batch, and several may name the same event or contradict each other.
    return FromChanged(ApplyEventHostEdits(p, ctx, edits).changed);
  }

  static Outcome AddManyCues(Input& in, ShowProject& p, ModelMutationContext& ctx,
                             const Inventory& inv) {
    const std::string sequence = Pick(inv.sequences, in);
    std::vector<double> numbers;
    if (in.Flag()) {
      const std::string track = Pick(inv.tracks, in);
      const double position = in.Number();
      // The plan follows the track, while the cues go into the sequence picked above, which need
      // not be the track's own.
      const std::optional<MultiCueInsertPlan> plan =
          ResolveMultiCueInsertPlan(p, track, position, 1 + in.Byte() % 6);
      if (!plan) return {false, true};
      // A preset without a fixed step counts as a step of 1.0.
      const double step = CuePresetStep(plan->step).value_or(1.0);
      for (int i = 0; i < 1 + in.Byte() % 6; ++i) numbers.push_back(plan->startNumber + i * step);
    } else {
      const std::size_t count = 1 + in.Byte() % 5;
      // Free numbers without a plan: they may repeat, lie outside the valid range or come in any
      // order.
      for (std::size_t i = 0; i < count; ++i) numbers.push_back(in.Number());
    }
    return FromChanged(
        AddMultipleCuesAtPlannedNumbers(p, ctx, p.selection, sequence, numbers).changed);
  }

  static Outcome CueEdit(Input& in, ShowProject& p, ModelMutationContext& ctx,
                         const Inventory& inv) {
    const std::string cue = Pick(inv.cues, in);
    // Values go to the setters as drawn, with negative and huge times included; a refusal by the
    // setter must leave the text unchanged.
    switch (in.Byte() % 9) {
      case 0:
        return Refusable(SetCueName(p, ctx, cue, in.Text()));
      case 1:
        return Refusable(SetCueFade(p, ctx, cue, in.Number()));
      case 2:
        return Refusable(SetCueFadeOut(p, ctx, cue, in.Number()));
      case 3:
        return Refusable(SetCueDelay(p, ctx, cue, in.Number()));
      case 4:
        return Refusable(SetCueDelayOut(p, ctx, cue, in.Number()));
      case 5:
        return Refusable(SetCueTrigger(p, ctx, cue, static_cast<CueTrigger>(in.Byte() % 3)));
      case 6:
        return Refusable(SetCueFollowTime(p, ctx, cue, in.Number()));
      case 7:
        return Refusable(SetCueCommand(p, ctx, cue, in.Text()));
      default:
        return Refusable(SetCueNotes(p, ctx, cue, in.Text()));
    }
  }

  static Outcome CueBatch(Input& in, ShowProject& p, ModelMutationContext& ctx,
                          const Inventory& inv) {
    const std::string sequence = Pick(inv.sequences, in);
    const std::vector<std::string> ids = PickSome(inv.cues, in);
    // The selection belongs to the candidate that the batch edits, so the functions below read it
    // from the very model they are changing.
    Select(p.selection, SelectionEntityKind::kCue, ids);
    const SelectionModel& selection = p.selection;
    switch (in.Byte() % 7) {
      case 0:
        return FromChanged(SetSelectedCueNames(p, ctx, selection, sequence, in.Text()).changed);
      case 1: {
        const double fade = in.Number();
        return FromChanged(
            SetSelectedCueFadeInOut(p, ctx, selection, sequence, fade, in.Number()).changed);
      }
      case 2: {
        const double delay = in.Number();
        return FromChanged(
            SetSelectedCueDelayInOut(p, ctx, selection, sequence, delay, in.Number()).changed);
      }
      case 3: {
        const CueTrigger trigger = static_cast<CueTrigger>(in.Byte() % 3);
        return FromChanged(SetSelectedCueTriggers(p, ctx, selection, sequence, trigger).changed);
      }
      case 4:
        return FromChanged(
            SetSelectedCueFollowTimes(p, ctx, selection, sequence, in.Number()).changed);
      case 5:
        return FromChanged(SetSelectedCueCommands(p, ctx, selection, sequence, in.Text()).changed);
      default:
        return FromChanged(SetSelectedCueNotes(p, ctx, selection, sequence, in.Text()).changed);
    }
  }

  static Outcome Renumber(Input& in, ShowProject& p, ModelMutationContext& ctx,
                          const Inventory& inv) {
    if (in.Flag()) {
      std::vector<CueRenumberEdit> plan;
      const std::size_t count = 1 + in.Byte() % 4;
      for (std::size_t i = 0; i < count; ++i) {
        // Picked anew for every entry, so a plan may renumber one cue twice or mix cues of several
        // sequences.
        const std::string cue = Pick(inv.cues, in);
        plan.push_back({cue, in.Number()});
      }
      return FromChanged(RenumberCues(p, ctx, plan).changed);
    }
    const std::string sequence = Pick(inv.sequences, in);
    const std::vector<std::string> ids = PickSome(inv.cues, in);
    Select(p.selection, SelectionEntityKind::kCue, ids);
    const double start = in.Number();
    const std::uint8_t how = in.Byte();
    // The lower half of the byte range renumbers by a preset kind, 0 to 10. The upper half passes
    // an optional step: 129 reads a number for it, 128 leaves it empty.
    if (how < 128) {
      const CuePresetKind kind = static_cast<CuePresetKind>(how % 11);
      return FromChanged(RenumberSelectedCues(p, ctx, p.selection, sequence, start, kind).changed);
    }
    std::optional<double> step;
    if (how & 1u) step = in.Number();
    return FromChanged(RenumberSelectedCues(p, ctx, p.selection, sequence, start, step).changed);
  }

  static Outcome CopyPasteCues(Input& in, ShowProject& p, ModelMutationContext& ctx,
                               const Inventory& inv) {
    const std::string from = Pick(inv.sequences, in);
    const std::vector<std::string> copied = PickSome(inv.cues, in);
    Select(p.selection, SelectionEntityKind::kCue, copied);
    // Takes the selected cues together with one source sequence. Selected cues that lie elsewhere
    // may leave the payload empty, and the command then ends as a no-op.
    const CueClipboardPayload payload = BuildCueClipboardPayload(p, p.selection, from);
    if (payload.items.empty()) return {false, true};
    const std::string to = Pick(inv.sequences, in);
    // Drawn before the flag, so both branches use up the same bytes and the following step starts
    // at the same place.
    const std::vector<std::string> anchor = PickSome(inv.cues, in);
    if (in.Flag()) {
      // Covers a paste without a selected cue; the other branch replaces the copied selection with
      // a new one.
      p.selection.Clear(SelectionEntityKind::kCue);
    } else {
      Select(p.selection, SelectionEntityKind::kCue, anchor);
    }
    return FromChanged(PasteCueClipboardPayload(p, ctx, p.selection, to, payload).changed);
  }

  static Outcome TimecodeEdit(Input& in, ShowProject& p, ModelMutationContext& ctx,
                              const Inventory& inv) {
    const std::string timecode = Pick(inv.timecodes, in);
    switch (in.Byte() % 11) {
      case 0:
        return Refusable(SetTimecodeName(p, ctx, timecode, in.Text()));
      case 1:
        return Refusable(SetTimecodeNotes(p, timecode, in.Text()));
      case 2:
        return Refusable(SetTimecodeState(p, timecode, static_cast<EntityState>(in.Byte() % 3)));
      case 3:
        return Refusable(SetTimecodeFrameRate(p, timecode, in.Number()));
      case 4:
        return Refusable(SetTimecodeOffset(p, timecode, in.Number()));
      case 5:
        return Refusable(SetTimecodeEnd(p, timecode, in.Number()));
      case 6: {
        // The two bounds are read in order and passed unsorted, so an end before its start reaches
        // the operation.
        const double start = in.Number();
        const double end = in.Number();
        return Refusable(SetTimecodeBounds(p, timecode, start, end, in.Flag()));
      }
      case 7:
        return Refusable(ClearTimecodeManualBounds(p, timecode));
      case 8: {
        const double a = in.Number();
        return Refusable(ExpandTimecodeBoundsToContainAbsoluteRange(p, timecode, a, in.Number()));
      }
      case 9:
        return Refusable(SetTimecodeOffsetPreserveLocalContent(p, ctx, timecode, in.Number()));
      default:
        return Refusable(SetProjectFrameRateForDisplay(p, in.Number()));
    }
  }

  static Outcome TrackEdit(Input& in, ShowProject& p, ModelMutationContext& ctx,
                           const Inventory& inv) {
    const std::string track = Pick(inv.tracks, in);
    switch (in.Byte() % 9) {
      case 0:
        return Refusable(SetTrackName(p, ctx, track, in.Text()));
      case 1:
        return Refusable(SetTrackNotes(p, track, in.Text()));
      case 2:
        return Refusable(SetTrackState(p, track, static_cast<EntityState>(in.Byte() % 3)));
      case 3:
        return Refusable(SetTrackDefaultToken(p, track, in.Token()));
      case 4:
        return Refusable(SetTrackReaperTrackGuid(p, track, in.Text()));
      case 5:
        return Refusable(SetTrackColor(p, track, in.Int()));
      case 6:
        return Refusable(SetTrackOverlayExtend(p, track, in.Flag()));
      case 7: {
        const TrackCueAssignmentMode mode = static_cast<TrackCueAssignmentMode>(in.Byte() % 9);
        // Drawn independently of the mode, so a static assignment may come without a number and
        // another mode with one.
        std::optional<double> number;
        if (in.Flag()) number = in.Number();
        return Refusable(SetTrackCueAssignment(p, track, mode, number));
      }
      default: {
        const TimecodeTrack* found = FindTrack(p, track);
        // Has to be read before the call, which may bind a sequence to the track. A track that
        // already had one is reported as unchanged, so the text must then stay the same.
        const bool hadSequence = found != nullptr && !found->sequenceId.empty();
        // Null both for a refusal and for a failed creation: the caller drops the copy.
        if (EnsureTrackHasSequence(p, ctx, track) == nullptr) return {true, false};
        return FromChanged(!hadSequence);
      }
    }
  }

  static Outcome RegionEdit(Input& in, ShowProject& p, const Inventory& inv) {
    const std::string range = Pick(inv.ranges, in);
    switch (in.Byte() % 7) {
      case 0:
        return Refusable(SetTimeRangeStart(p, range, in.Number()));
      case 1:
        return Refusable(SetTimeRangeDuration(p, range, in.Number()));
      case 2:
        return Refusable(SetTimeRangeName(p, range, in.Text()));
      case 3:
        return Refusable(SetTimeRangeColor(p, range, in.Int()));
      case 4:
        return Refusable(SetTimeRangeEnd(p, range, in.Number()));
      case 5:
        return Refusable(SetTimeRangeState(p, range, static_cast<EntityState>(in.Byte() % 3)));
      default:
        DeleteTimeRange(p, range);
        // The deletion's effect is not looked at, and an unknown id is possible, so the outcome
        // makes no claim about a change.
        return {};
    }
  }

  static Outcome TrackBatch(Input& in, ShowProject& p, const Inventory& inv) {
    const std::vector<std::string> ids = PickSome(inv.tracks, in);
    switch (in.Byte() % 8) {
      case 0:
        return FromChanged(
            SetSelectedTrackStates(p, ids, static_cast<EntityState>(in.Byte() % 3)).changed);
      case 1:
        return FromChanged(SetSelectedTrackNames(p, ids, in.Text()).changed);
      case 2: {
        // One draw in four unbinds the tracks by passing an empty sequence id.
        const std::string sequence = in.Byte() % 4 == 0 ? std::string() : Pick(inv.sequences, in);
        return FromChanged(SetSelectedTrackSequenceIds(p, ids, sequence).changed);
      }
      case 3:
        return FromChanged(SetSelectedTrackDefaultTokens(p, ids, in.Token()).changed);
      case 4:
        return FromChanged(SetSelectedTrackReaperTrackGuids(p, ids, in.Text()).changed);
      case 5:
        return FromChanged(SetSelectedTrackColors(p, ids, in.Int()).changed);
      case 6:
        return FromChanged(SetSelectedTrackOverlayExtends(p, ids, in.Flag()).changed);
      default: {
        const TrackCueAssignmentMode mode = static_cast<TrackCueAssignmentMode>(in.Byte() % 9);
        std::optional<double> number;
        if (in.Flag()) number = in.Number();
        return FromChanged(SetSelectedTrackCueAssignments(p, ids, mode, number).changed);
      }
    }
  }

  // The event-target field: a typed text, then the popup's primary action or a picked cue.
  static Outcome TargetField(Input& in, ShowProject& p, ModelMutationContext& ctx,
                             const Inventory& inv) {
    const std::string event = Pick(inv.events, in);
    const std::string track = FindTrackIdForEvent(p, event);
    // An event that does not exist belongs to no track, and the popup cannot be built without one.
    if (track.empty()) return {false, true};
    const std::string text = in.Text();
    const EventTargetPopupState state = BuildEventTargetPopup(p, track, event, text, true);
    std::string key;
    if (in.Flag()) {
      // A disabled primary action cannot be pressed, so this path ends here and does not send its
      // key.
      if (!state.primaryEnabled) return {false, true};
      key = state.primaryActionKey;
    } else if (!state.items.empty()) {
      // Without items the key stays empty, and the edit below is applied with the text alone. The
      // same text goes to the popup and to the edit, since the popup's keys were made for it.
      key = state.items[in.Byte() % state.items.size()].key;
    }
    const EventTargetEditResult result =
        ApplyEventTargetRibbonEdit(p, ctx, track, event, true, key, text);
    // A refusal may leave what an earlier step created: the caller drops the copy.
    if (result.refused) return {true, false};
    return FromChanged(result.changed);
  }

  // A time REAPER may report: its positions stay far below the range where adding an hour is
  // lost to rounding.
  static double ReaperTime(Input& in) { return std::clamp(in.Number(), -1e9, 1e9); }

  // REAPER reports its markers and regions again, one of them moved, added or removed.
  static Outcome NativeEdit(Input& in, ShowProject& p, const Inventory&) {
    std::vector<NativeMarkerRegion> observed;
    for (const NativeMarkerRegion& entry : p.native_marker_regions) {
      // Copies only what the host reports. The model's own id is left out, so the reconciliation
      // has to match the entries without it.
      NativeMarkerRegion seen;
      seen.guid = entry.guid;
      seen.kind = entry.kind;
      seen.name = entry.name;
      seen.startSeconds = entry.startSeconds;
      seen.endSeconds = entry.endSeconds;
      observed.push_back(seen);
    }
    const std::uint8_t what = in.Byte() % 3;
    if (what == 0 && !observed.empty()) {
      NativeMarkerRegion& moved = observed[in.Byte() % observed.size()];
      const double shift = ReaperTime(in);
      moved.startSeconds += shift;
      // A marker's end moves with its start. A region's end moves by a further amount and may land
      // before the start: 40 to 50 s with a shift of 5 and a further -20 becomes 45 to 35 s.
      moved.endSeconds +=
          moved.kind == NativeMarkerRegionKind::kRegion ? shift + ReaperTime(in) : shift;
      if (!std::isfinite(moved.startSeconds) || !std::isfinite(moved.endSeconds)) {
        return {false, true};
      }
    } else if (what == 1 && !observed.empty()) {
      observed.erase(observed.begin() + in.Byte() % observed.size());
    } else {
      NativeMarkerRegion added;
      // The number depends on the current list size, so a guid can repeat one added earlier: two
      // entries and a byte of 3 give "{G-5}", as do four entries and a byte of 1.
      added.guid = "{G-" + std::to_string(p.native_marker_regions.size() + in.Byte()) + "}";
      added.kind = in.Flag() ? NativeMarkerRegionKind::kRegion : NativeMarkerRegionKind::kMarker;
      added.startSeconds = ReaperTime(in);
      added.endSeconds = added.startSeconds +
                         (added.kind == NativeMarkerRegionKind::kRegion ? ReaperTime(in) : 0.0);
      added.name = in.Text();
      observed.push_back(added);
    }
    return Refusable(ReconcileNativeMarkerRegions(p, observed));
  }

  ShowProject model_;
  std::string saved_;  // the model's text
  std::uint8_t lastOpcode_ = 0;
  // Lives as long as the session, so the ids go on counting across steps and start again from 1
  // for the next input.
  IdSource ids_;
};

void RunSession(Input& in) {
  // Built and checked once per process. A fault in the start show is reported here under its own
  // name instead of being blamed on the first command.
  static const ShowProject kStart = [] {
    ShowProject project = BuildShow();
    const std::vector<std::string> violations = test::CollectModelInvariantViolations(project);
    if (!violations.empty()) Finding("the start show is unsound", violations.front());
    ShowProject loaded;
    std::string status;
    const std::string text = Save(project);
    if (!ProjectStateCodec::Deserialize(text, loaded, status) || Save(loaded) != text) {
      Finding("the start show does not load back", status + "\n" + text);
    }
    return project;
  }();
  // The session takes a copy, so what one input does to the show cannot reach the next, and an
  // input plays the same way alone or in a long run.
  Session session(kStart);
  session.Run(in);
}

}  // namespace
}  // namespace vlt3

// A step allocates and frees far less than this quarantine holds, so a use after free within a
// run is still caught, while freed memory stays warm instead of every allocation touching new
// pages; short allocation stacks spare most of the unwinding.
extern "C" const char* __asan_default_options() {
  // AddressSanitizer calls this hook at startup for its defaults, with options separated by
  // colons. In a build without the sanitizer nothing calls it.
  return "quarantine_size_mb=16:malloc_context_size=5";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // No size test is needed: an empty input runs no step, and reads past the end give zero.
  vlt3::Input in{{data, size}};
  vlt3::RunSession(in);
  return 0;
}
