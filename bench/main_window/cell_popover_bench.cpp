// The cell popovers on a show of 20,000 events in the simulated REAPER host: one click on each
// popover cell, sent through the window's procedure, routed and its popover opened; and the two
// batch edits a popover applies to the selection, a state toggle and a token chip, over 1,000 and
// 10,000 selected events.
#include <benchmark/benchmark.h>

#include <iterator>
#include <string>
#include <vector>

#include "loaded_extension.h"
#include "main_window/cell_popover_routes.h"
#include "model/active_entities.h"
#include "model/model_lookups.h"

namespace vlt3 {
namespace {

constexpr int kShowEvents = 20000;
constexpr int kTracks = 8;
constexpr int kRegions = 100;

// One timecode of eight tracks on sequences of their own; 2,500 events a track, each on a cue of
// its own; 100 regions.
ShowProject BuildShow() {
  ShowProject model = ShowProject::CreateEmpty();
  model.EnsureDefaults();
  Timecode& timecode = model.timecodes.emplace_back();
  timecode.id = "tc-1";
  timecode.name = "Song";
  timecode.endSeconds = 30000.0;
  int next = 1;
  for (int k = 0; k < kTracks; ++k) {
    Sequence& sequence = model.sequences.emplace_back();
    sequence.id = "seq-" + std::to_string(k + 1);
    sequence.name = "Sequence " + std::to_string(k + 1);
    TimecodeTrack& track = timecode.tracks.emplace_back();
    track.id = "trk-" + std::to_string(k + 1);
    track.name = "Track " + std::to_string(k + 1);
    track.sequenceId = sequence.id;
    for (int e = 0; e < kShowEvents / kTracks; ++e) {
      Cue& cue = sequence.cues.emplace_back();
      cue.id = "cue-" + std::to_string(next);
      cue.number = e + 1;
      Event& event = track.events.emplace_back();
      event.id = "ev-" + std::to_string(next++);
      event.positionSeconds = 1.0 + e * 10.0 + k * 0.01;
      event.token = "Go";
      event.cueId = cue.id;
    }
  }
  for (int r = 0; r < kRegions; ++r) {
    TimeRange& region = timecode.ranges.emplace_back();
    region.id = "rg-" + std::to_string(r + 1);
    region.name = "Part " + std::to_string(r + 1);
    region.startSeconds = r * 250.0;
    region.durationSeconds = 200.0;
  }
  SetActiveTimecode(model, timecode.id);
  SetActiveSequence(model, model.sequences.front().id);
  return model;
}

// The loaded show in a painted 1920 x 1080 window, the centre table on the given view.
class PaintedShow {
 public:
  // REAPER's project has eight audio tracks for the "Reaper Track" cells.
  PaintedShow() : loaded_(BuildShow(), 23, kTracks) {
    if (!loaded_.Ready()) return;
    SetWindowPos(Window().GetHwnd(), nullptr, 0, 0, 1920, 1080,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    loaded_.Host().Windows().Advance(300);
    Repaint();
  }
  bool Ready() { return loaded_.Ready(); }
  MainWindow& Window() { return loaded_.Window(); }
  ViewContainer& Center() { return Window().CenterContainer(); }
  void Repaint() {
    InvalidateRect(Window().GetHwnd(), nullptr, FALSE);
    loaded_.Host().Windows().PaintInvalidWindows();
  }
  ViewContainer& Side() { return Window().SideContainer(); }
  void Show(ui::TableView view) {
    Center().SetActiveView(view);
    Repaint();
  }
  // A point on the edit affordance of the cell in row 0 of the container's table.
  static bool Affordance(ViewContainer& container, int column, POINT& point) {
    RECT cell{};
    if (!container.Table().TryGetCellRect(0, column, cell)) return false;
    const int y = (cell.top + cell.bottom) / 2;
    for (int x = cell.right - 1; x >= cell.left; --x) {
      VirtualTable::CellHitResult hit;
      if (container.Table().TryHitTestCell(POINT{x, y}, hit) && hit.onEditAffordance) {
        point = POINT{x, y};
        return true;
      }
    }
    return false;
  }
  bool Affordance(int column, POINT& point) { return Affordance(Center(), column, point); }
  // A left click as the window's procedure receives it, without the paint that follows.
  void Click(POINT point) {
    HWND window = Window().GetHwnd();
    SendMessage(window, WM_LBUTTONDOWN, 0, MAKELPARAM(point.x, point.y));
    SendMessage(window, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
  }
  // The first `count` events of the show, selected.
  void SelectEvents(int count) {
    SelectionModel& selection = Window().Model().selection;
    selection.Clear(SelectionEntityKind::kEvent);
    int taken = 0;
    for (const TimecodeTrack& track : Window().Model().timecodes[0].tracks) {
      for (const Event& event : track.events) {
        if (taken == count) break;
        if (taken++ == 0) {
          selection.SetSingle(SelectionEntityKind::kEvent, event.id);
        } else {
          selection.Add(SelectionEntityKind::kEvent, event.id, false, false);
        }
      }
    }
  }

 private:
  LoadedExtension loaded_;
};

// Every cell kind that opens a popover, in the centre container or the side one (cues).
struct PopoverCell {
  ui::TableView view;
  int column;
  bool side;
  const char* name;
};
constexpr PopoverCell kPopoverCells[] = {
    {ui::TableView::kEvents, 100, false, "events state"},
    {ui::TableView::kEvents, 1, false, "events track"},
    {ui::TableView::kEvents, 3, false, "events token"},
    {ui::TableView::kEvents, 4, false, "events target"},
    {ui::TableView::kTracks, 100, false, "tracks state"},
    {ui::TableView::kTracks, 1, false, "tracks colour"},
    {ui::TableView::kTracks, 4, false, "tracks sequence"},
    {ui::TableView::kTracks, 6, false, "tracks token"},
    {ui::TableView::kTracks, 7, false, "tracks reaper track"},
    {ui::TableView::kTracks, 8, false, "tracks new cue"},
    {ui::TableView::kTracks, 9, false, "tracks extend"},
    {ui::TableView::kMarkersRegions, 7, false, "regions state"},
    {ui::TableView::kMarkersRegions, 5, false, "regions colour"},
    {ui::TableView::kTimecodes, 100, false, "timecodes state"},
    {ui::TableView::kCues, 0, true, "cues number"},
    {ui::TableView::kCues, 4, true, "cues follow"},
    {ui::TableView::kCues, 7, true, "cues notes"},
};

// One click on a cell's edit affordance, sent to the window, routed and its popover opened. The
// row is selected by a first click; the clicks measured find it selected, each after a paint.
void BM_RouteClickAndOpen(benchmark::State& state) {
  const PopoverCell& cell = kPopoverCells[state.range(0)];
  state.SetLabel(cell.name);
  PaintedShow show;
  if (!show.Ready()) {
    state.SkipWithError("the show did not load");
    return;
  }
  ViewContainer& container = cell.side ? show.Side() : show.Center();
  if (cell.side) {
    show.Window().Model().selection.SetSingle(SelectionEntityKind::kSequence,
                                              show.Window().Model().sequences.front().id);
    show.Window().SyncViewContainers();
    show.Side().SetActiveView(cell.view);
    show.Repaint();
  } else {
    show.Show(cell.view);
  }
  POINT point{};
  if (!PaintedShow::Affordance(container, cell.column, point)) {
    state.SkipWithError("no edit affordance");
    return;
  }
  show.Click(point);
  show.Window().Popovers().Close(PopoverDismissReason::kProgram);
  show.Repaint();
  if (!PaintedShow::Affordance(container, cell.column, point)) {
    state.SkipWithError("no edit affordance after the first click");
    return;
  }
  for (auto _ : state) {
    show.Click(point);
    state.PauseTiming();
    const bool opened = show.Window().Popovers().IsOpen();
    show.Window().Popovers().Close(PopoverDismissReason::kProgram);
    show.Repaint();
    state.ResumeTiming();
    if (!opened) {
      state.SkipWithError("no popover opened");
      break;
    }
  }
}

// Locks the selected events and releases them again, each one edit with its undo point.
void BM_StateToggle(benchmark::State& state) {
  PaintedShow show;
  if (!show.Ready()) {
    state.SkipWithError("the show did not load");
    return;
  }
  show.SelectEvents(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    show.Window().ApplyStateSelection(ui::TableView::kEvents, "", "lock-disable.lock");
  }
  state.SetLabel(show.Window().StatusMessage());
}

// A token chip of the popover opened on one of the selected events.
void BM_TokenChip(benchmark::State& state) {
  PaintedShow show;
  if (!show.Ready()) {
    state.SkipWithError("the show did not load");
    return;
  }
  show.SelectEvents(static_cast<int>(state.range(0)));
  show.Window().SyncViewContainers();
  show.Repaint();
  POINT point{};
  if (!show.Affordance(3, point)) {
    state.SkipWithError("no edit affordance");
    return;
  }
  const char* tokens[] = {"Flash On", "Flash Off"};
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    show.Window().TryOpenCellPopoverForViewContainer(show.Center(), kCenterCellHost, point, true);
    PopoverOpenRequest request = show.Window().Popovers().Request();
    PopoverPrimitiveState popoverState;
    const std::string token = tokens[round++ % 2];
    state.ResumeTiming();
    if (!request.onTokenChip || !request.onTokenChip("chip", token, popoverState)) {
      state.SkipWithError("no token chip");
      break;
    }
  }
  state.SetLabel(show.Window().StatusMessage());
}

BENCHMARK(BM_RouteClickAndOpen)
    ->DenseRange(0, static_cast<int>(std::size(kPopoverCells)) - 1)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StateToggle)->Arg(1000)->Arg(10000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenChip)->Arg(1000)->Arg(10000)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3
