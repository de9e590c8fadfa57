// The event-target popover's multi-event layout with 100 and 1,000 selected events over two
// sequences of 10,000 cues each, through the extension loaded in the simulated REAPER host: one
// rebuild of the layout (both plans, both previews, the renumber predicate of Apply) and one
// Apply in each mode, committed to REAPER; REAPER's undo puts the show back between runs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/reaper_host.h"
#include "host/windowing/window_system.h"
#include "loaded_extension.h"
#include "main_window/main_window.h"
#include "model/show_project.h"

namespace vlt3 {
namespace {

constexpr int kCuesPerSequence = 10000;
constexpr int kTargetColumn = 4;
constexpr char kPrefix[] = "cue-target-cross";

// Sequences A and B of 10,000 cues (0.5 apart), tracks T (A) and U (B); the events alternate
// between the tracks and name their cues in falling order, so their targets are out of order.
ShowProject BuildShow(int events) {
  ShowProject model = ShowProject::CreateEmpty();
  model.EnsureDefaults();
  for (const char* id : {"A", "B"}) {
    Sequence& sequence = model.sequences.emplace_back();
    sequence.id = id;
    sequence.name = std::string("Seq ") + id;
    for (int c = 0; c < kCuesPerSequence; ++c) {
      Cue& cue = sequence.cues.emplace_back();
      cue.id = std::string(id) + "-" + std::to_string(c);
      cue.number = (c + 1) * 0.5;
    }
  }
  Timecode& timecode = model.timecodes.emplace_back();
  timecode.id = "tc-1";
  timecode.name = "Song";
  timecode.endSeconds = 100000.0;
  for (const char* id : {"T", "U"}) {
    TimecodeTrack& track = timecode.tracks.emplace_back();
    track.id = id;
    track.name = std::string("Track ") + id;
    track.sequenceId = track.id == "T" ? "A" : "B";
  }
  for (int e = 0; e < events; ++e) {
    TimecodeTrack& track = timecode.tracks[static_cast<std::size_t>(e % 2)];
    Event& event = track.events.emplace_back();
    event.id = "ev-" + std::to_string(e);
    event.positionSeconds = 1.0 + e * 0.5;
    event.token = "Go";
    event.cueId = track.sequenceId + "-" + std::to_string(events - e);
  }
  model.next_generated_id = 1000000;
  return model;
}

class OpenMultiLayout {
 public:
  explicit OpenMultiLayout(int events) : loaded_(BuildShow(events), 29) {
    if (!loaded_.Ready()) return;
    for (int e = 0; e < events; ++e) ids_.push_back("ev-" + std::to_string(e));
    Window().Model().selection.SetSelection(
        SelectionEntityKind::kEvent, SelectionIdSet(ids_.begin(), ids_.end()), ids_[0], ids_[0]);
    SetWindowPos(Window().GetHwnd(), nullptr, 0, 0, 1600, 900,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    Host().Windows().Advance(300);
    opened_ = Reopen();
  }
  bool Ready() const { return opened_; }
  std::string Why() const { return loaded_.Why(); }
  MainWindow& Window() { return loaded_.Window(); }
  host::Host& Host() { return loaded_.Host(); }
  const std::vector<std::string>& Ids() const { return ids_; }

  // Opens the popover on the first event's Target cell as the cell router does.
  bool Reopen() {
    // Closed first: closing the old popover of the same cell would end the new session.
    Window().Popovers().Close(PopoverDismissReason::kProgram);
    Window().SyncViewContainers();
    InvalidateRect(Window().GetHwnd(), nullptr, FALSE);
    Host().Windows().PaintInvalidWindows();
    VirtualTable::CellHitResult hit;
    if (!Window().CenterContainer().Table().TryResolveCellForEntity(kTargetColumn, ids_[0], hit,
                                                                    false)) {
      return false;
    }
    Window().ResetEventTargetSession();
    MainWindow::EventTargetPopoverSession& session = Window().EventTargetSession();
    session.popoverId = "cell-target-center-" + std::to_string(hit.row) + "-4";
    session.trackId = "T";
    session.eventId = ids_[0];
    session.container = &Window().CenterContainer();
    session.row = hit.row;
    session.column = kTargetColumn;
    PopoverOpenRequest request;
    return Window().BuildEventTargetPopoverRequest(request) &&
           Window().Popovers().Open(std::move(request));
  }

  // Applies a mode as the footer's Apply does, with the popover's own callback.
  std::string Apply(const std::string& mode, const std::string& startText) {
    PopoverPrimitiveState state = Window().Popovers().State();
    state.selectedOptions[std::string(kPrefix) + ".mode"] = std::string(kPrefix) + "." + mode;
    state.textValues[std::string(kPrefix) + "." + mode + ".start.field"] = startText;
    state.selectedChoices[std::string(kPrefix) + "." + mode + ".step.presets"] =
        std::string(kPrefix) + "." + mode + ".step.preset.1";
    const PopoverOpenRequest request = Window().Popovers().Request();
    request.onFooterButton("apply", state);
    return Window().StatusMessage();
  }

 private:
  LoadedExtension loaded_;
  std::vector<std::string> ids_;
  bool opened_ = false;
};

void BM_RebuildMultiLayout(benchmark::State& state) {
  OpenMultiLayout open(static_cast<int>(state.range(0)));
  if (!open.Ready()) {
    state.SkipWithError(("the popover did not open: " + open.Why()).c_str());
    return;
  }
  PopoverPrimitiveState live = open.Window().Popovers().State();
  live.selectedOptions[std::string(kPrefix) + ".mode"] = std::string(kPrefix) + ".renumber";
  for (auto _ : state) {
    PopoverOpenRequest request;
    if (!open.Window().BuildEventTargetPopoverRequest(request)) {
      state.SkipWithError("the rebuild was refused");
      break;
    }
    std::size_t shown = 0;
    bool disabled = false;
    for (const PopoverPrimitive& primitive : request.primitives) {
      if (const auto* line = std::get_if<PopoverPreviewLine>(&primitive.value)) {
        if (line->textProvider) shown += line->textProvider(live).size();
      } else if (const auto* footer = std::get_if<PopoverActionFooter>(&primitive.value)) {
        for (const PopoverFooterButton& button : footer->buttons) {
          if (button.id == "apply" && button.disabledWhen) disabled = button.disabledWhen(live);
        }
      }
    }
    benchmark::DoNotOptimize(shown);
    benchmark::DoNotOptimize(disabled);
  }
}

// One Apply of the mode with a typed start, committed; undone before the next run.
void ApplyMode(benchmark::State& state, const std::string& mode, const std::string& startText,
               const std::string& expected) {
  OpenMultiLayout open(static_cast<int>(state.range(0)));
  if (!open.Ready()) {
    state.SkipWithError(("the popover did not open: " + open.Why()).c_str());
    return;
  }
  for (auto _ : state) {
    const std::string status = open.Apply(mode, startText);
    state.PauseTiming();
    const bool applied = status.rfind(expected, 0) == 0;
    open.Host().RunAction(host::kUndoCommand);
    open.Host().Windows().Advance(300);
    const bool reopened = open.Reopen();
    state.ResumeTiming();
    if (!applied || !reopened) {
      state.SkipWithError(applied ? "the popover did not open again" : status.c_str());
      break;
    }
  }
}

void BM_ApplyAssign(benchmark::State& state) {
  ApplyMode(state, "assign", "6000", "Assigned targets");
}
void BM_ApplyReassign(benchmark::State& state) {
  ApplyMode(state, "reassign", "", "Reassigned targets");
}
void BM_ApplyRenumber(benchmark::State& state) {
  ApplyMode(state, "renumber", "6000", "Renumbered");
}

BENCHMARK(BM_RebuildMultiLayout)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyAssign)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyReassign)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyRenumber)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3
