// Reads bytes as a cue clipboard payload of any shape (odd offsets, non-finite times, unknown
// triggers, texts that are no UTF-8, stray authored names) and pastes it through both forms into
// a small show. A paste that selects nothing must change nothing; any other must leave a sound
// model whose saved text loads back to the same text, every pasted cue on a valid number. The two
// forms must agree on whether a payload is pasted and how many cues it adds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../fuzz_input.h"
#include "model/cue_clipboard.h"
#include "model/model_lookups.h"
#include "model/validation_policies.h"
#include "persistence/project_state_codec.h"
#include "support/model_invariants.h"

namespace vlt3 {
namespace {

struct Input : FuzzInput {
  // Times and offsets, the edges and the values no cue can hold included.
  double Number() {
    // Kinds 0 to 6 are fixed values, and the rest read further input. Kind 9 takes a signed byte
    // in quarters, -32 to 31.75, so 0xFF gives -0.25; kinds 10 and 11 give 0 to 2.55.
    switch (Byte() % 12) {
      case 0:
        return 0.0;
      case 1:
        return -1.0;
      case 2:
        return 0.0004;
      case 3:
        return 0.999;
      case 4:
        return 9999.999;
      case 5:
        return 1e300;
      case 6:
        return std::numeric_limits<double>::quiet_NaN();
      case 7:
        return Byte() & 1 ? std::numeric_limits<double>::infinity()
                          : -std::numeric_limits<double>::infinity();
      case 8:
        return static_cast<double>(Int()) / 1000.0;
      case 9:
        return static_cast<double>(static_cast<std::int8_t>(Byte())) / 4.0;
      default:
        return Byte() / 100.0;
    }
  }

  std::string Word() {
    // The last two entries are not valid UTF-8: one ends after the lead byte of a two-byte
    // character, the other is a byte that UTF-8 never uses.
    static constexpr std::string_view kWords[] = {
        "",        "Intro",     "Cue 2",       "Cue 1.5",
        "a|b",     "tab\there", "line\nbreak", "\xC3\xA9t\xC3\xA9",
        "caf\xC3", "\xFF",
    };
    const std::uint8_t kind = Byte();
    if (kind < 200) return std::string(kWords[kind % std::size(kWords)]);
    return Text(16);
  }
};

// seq-1 holds cues 1, 2, 2.5 and 9999.998, seq-2 none; an event waits for cue 3 of seq-1.
ShowProject BuildShow() {
  ShowProject project = ShowProject::CreateEmpty();
  Sequence& main = project.sequences.emplace_back();
  main.id = "seq-1";
  int n = 0;
  // The ids follow the order of this list, and the selection bits in the entry point rely on that:
  // bit 0 is cue-1 at 1.0, bit 3 is cue-4 at 9999.998. The last number leaves a single thousandth
  // below 9999.999, so pastes behind it run out of room.
  for (const double number : {1.0, 2.0, 2.5, 9999.998}) {
    Cue& cue = main.cues.emplace_back();
    cue.id = "cue-" + std::to_string(++n);
    cue.number = number;
  }
  main.cues[0].name = "Intro";
  SetAuthoredField(main.cues[0].authoredFields, "name", true);
  // Adding a sequence may move the vector's storage and leave the reference main dangling, so
  // seq-1 must be complete before this line.
  project.sequences.emplace_back().id = "seq-2";
  Timecode& timecode = project.timecodes.emplace_back();
  timecode.id = "tc-1";
  timecode.endSeconds = 600.0;
  TimecodeTrack& track = timecode.tracks.emplace_back();
  track.id = "trk-1";
  track.sequenceId = "seq-1";
  Event& event = track.events.emplace_back();
  event.id = "evt-1";
  event.positionSeconds = 1.0;
  event.token = "Go";
  event.cue_target_hint = CueTargetHint{"seq-1", 3.0};
  return project;
}

CueClipboardPayload ReadPayload(Input& in) {
  CueClipboardPayload payload;
  const std::size_t count = in.Byte() % 24;
  // Stops early when the input runs out, so a short input does not fill the payload with items
  // made of zeros.
  for (std::size_t i = 0; i < count && !in.Empty(); ++i) {
    CueClipboardItem& item = payload.items.emplace_back();
    item.relativeNumber = in.Number();
    item.name = in.Word();
    item.fade = in.Number();
    item.fadeOut = in.Number();
    item.delay = in.Number();
    item.delayOut = in.Number();
    // Casts 0 to 4, a wider range than the 0 to 2 that model_operations_fuzzer uses for the same
    // enum.
    item.trigger = static_cast<CueTrigger>(in.Byte() % 5);
    item.followTime = in.Number();
    item.command = in.Word();
    item.notes = in.Word();
    const std::uint8_t flags = in.Byte();
    int bit = 0;
    // Bit i of the flags marks the i-th name, so flags of 5 mark "name" and "fadeOut". The marks
    // do not depend on the values read above, so a marked field may hold any of them.
    for (const char* field :
         {"name", "fade", "fadeOut", "delay", "delayOut", "trigger", "followTime", "notes"}) {
      if ((flags >> bit++) & 1u) item.authoredFields.insert(field);
    }
  }
  return payload;
}

// Gives "P" and 21 digits: a counter of 42 becomes "P", 19 zeros and "42". The remainder keeps the
// digits at nine or fewer, so the padding length cannot wrap below zero. The counter is static and
// runs on from one input to the next.
std::optional<std::string> NextId() {
  static std::uint64_t counter = 0;
  const std::string digits = std::to_string(++counter % 1000000000);
  return "P" + std::string(21 - digits.size(), '0') + digits;
}

void Check(const ShowProject& before, const ShowProject& after, const CuePasteResult& result,
           std::string_view sequenceId) {
  const std::string beforeText = ProjectStateCodec::Serialize(before);
  const std::string text = ProjectStateCodec::Serialize(after);
  if (result.message.empty()) Finding("a paste without a message");
  // No selected cue is read as a refusal. Both the reported flag and the saved text must then show
  // an untouched show.
  if (result.selectedCueIds.empty() && (result.changed || text != beforeText)) {
    Finding("a refused paste changed the show", result.message);
  }
  if (!result.changed && before.CountCues() != after.CountCues()) {
    Finding("a paste that reports no change added cues", result.message);
  }
  const std::vector<std::string> violations = test::CollectModelInvariantViolations(after);
  if (!violations.empty()) Finding("the paste left an unsound model", violations.front());
  for (const std::string& id : result.pastedCueIds) {
    // Looked up in the target sequence only, so a cue pasted into another sequence counts as
    // missing.
    const Sequence* sequence = FindSequence(after, sequenceId);
    const Cue* cue = sequence == nullptr ? nullptr : FindCueInSequence(*sequence, id);
    if (cue == nullptr || !IsValidCueNumber(cue->number)) {
      Finding("a pasted cue is missing or has no valid number", id);
    }
  }
  ShowProject loaded;
  std::string status;
  // Compares texts and not models: loading and saving again must reproduce every byte of the first
  // save.
  if (!ProjectStateCodec::Deserialize(text, loaded, status) ||
      ProjectStateCodec::Serialize(loaded) != text) {
    Finding("the pasted show does not load back", status + "\n" + text);
  }
}

}  // namespace
}  // namespace vlt3

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vlt3;
  // Built once per process and never altered; every input works on copies of it.
  static const ShowProject kShow = BuildShow();
  Input in{{data, size}};
  static constexpr std::string_view kSequences[] = {"seq-1", "seq-2", "", "seq-404"};
  const std::string_view sequenceId = kSequences[in.Byte() % std::size(kSequences)];
  const std::uint8_t selected = in.Byte();
  // Read once, before either paste, so both forms get the same payload.
  const CueClipboardPayload payload = ReadPayload(in);

  ShowProject start = kShow;
  SelectionIdSet cues;
  for (int i = 0; i < 4; ++i) {
    // The low four bits choose the selected cues: 5 selects cue-1 and cue-3. They are selected
    // whichever sequence is the target, so the selection may lie outside it.
    if ((selected >> i) & 1u) cues.insert("cue-" + std::to_string(i + 1));
  }
  start.selection.SetSelection(SelectionEntityKind::kCue, cues, "", "");

  ShowProject plain = start;
  const CuePasteResult plainResult =
      PasteCueClipboardPayload(plain, plain.selection, sequenceId, payload);
  Check(start, plain, plainResult, sequenceId);

  // Starts from the untouched show again; on the first form's result, the numbers it took would
  // already be occupied and the forms could not be compared.
  ShowProject viaContext = start;
  ModelMutationContext context(viaContext, [] { return NextId(); });
  const CuePasteResult contextResult =
      PasteCueClipboardPayload(viaContext, context, viaContext.selection, sequenceId, payload);
  Check(start, viaContext, contextResult, sequenceId);
  // Compares whether something was selected and how many cues were pasted, but not the ids: this
  // form draws them from NextId, whose counter differs from run to run.
  if (plainResult.selectedCueIds.empty() != contextResult.selectedCueIds.empty() ||
      plainResult.pastedCueIds.size() != contextResult.pastedCueIds.size()) {
    Finding("the two forms disagree", plainResult.message + " / " + contextResult.message);
  }
  return 0;
}
