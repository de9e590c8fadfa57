// The cell popovers on a show of 20,000 events in the simulated REAPER host: one click routed to
// each popover cell and its popover opened; and the two batch edits a popover applies to the
// selection, a state toggle and a token chip, over 1,000 and 10,000 selected events.
#include <benchmark/benchmark.h>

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

// One timecode of eight tracks on sequences of their own; 2,500 events a track.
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
      Event& event = track.events.emplace_back();
      event.id = "ev-" + std::to_string(next++);
      event.positionSeconds = 1.0 + e * 10.0 + k * 0.01;
      event.token = "Go";
    }
  }
  SetActiveTimecode(model, timecode.id);
  return model;
}

// The loaded show in a painted 1920 x 1080 window, the centre table on the given view.
class PaintedShow {
 public:
  PaintedShow() : loaded_(BuildShow(), 23) {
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
  void Show(ui::TableView view) {
    Center().SetActiveView(view);
    Repaint();
  }
  // A point on the edit affordance of the cell in row 0.
  bool Affordance(int column, POINT& point) {
    RECT cell{};
    if (!Center().Table().TryGetCellRect(0, column, cell)) return false;
    const int y = (cell.top + cell.bottom) / 2;
    for (int x = cell.right - 1; x >= cell.left; --x) {
      VirtualTable::CellHitResult hit;
      if (Center().Table().TryHitTestCell(POINT{x, y}, hit) && hit.onEditAffordance) {
        point = POINT{x, y};
        return true;
      }
    }
    return false;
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

// One click on a cell's edit affordance, routed and its popover opened.
void BM_RouteClickAndOpen(benchmark::State& state) {
  struct Cell {
    ui::TableView view;
    int column;
    const char* name;
  };
  static const Cell kCells[] = {
      {ui::TableView::kEvents, 100, "events state"},
      {ui::TableView::kEvents, 3, "events token"},
      {ui::TableView::kEvents, 1, "events track"},
      {ui::TableView::kTracks, 1, "tracks colour"},
      {ui::TableView::kTracks, 4, "tracks sequence"},
      {ui::TableView::kTracks, 6, "tracks token"},
      {ui::TableView::kTimecodes, 100, "timecode state"},
  };
  const Cell& cell = kCells[state.range(0)];
  state.SetLabel(cell.name);
  PaintedShow show;
  if (!show.Ready()) {
    state.SkipWithError("the show did not load");
    return;
  }
  show.Show(cell.view);
  POINT point{};
  // The first click selects the row, and the ribbon's pills for it move the table: the clicks
  // measured are on a selected row, each after a paint.
  if (!show.Affordance(cell.column, point) || !show.Window().TryOpenCellPopoverForViewContainer(
                                                  show.Center(), kCenterCellHost, point, true)) {
    state.SkipWithError("no edit affordance");
    return;
  }
  show.Window().Popovers().Close(PopoverDismissReason::kProgram);
  show.Repaint();
  if (!show.Affordance(cell.column, point)) {
    state.SkipWithError("no edit affordance");
    return;
  }
  for (auto _ : state) {
    const bool opened = show.Window().TryOpenCellPopoverForViewContainer(
        show.Center(), kCenterCellHost, point, true);
    if (!opened || !show.Window().Popovers().IsOpen()) {
      VirtualTable::CellHitResult hit;
      const bool resolved = show.Center().TryResolveCellEditHit(point, true, hit);
      const std::string why = "no popover opened: resolved " + std::to_string(resolved) +
                              " column " + std::to_string(hit.columnId) + " entity " +
                              hit.entityId + " at " + std::to_string(point.x) + "," +
                              std::to_string(point.y);
      state.SkipWithError(why.c_str());
      break;
    }
    state.PauseTiming();
    show.Window().Popovers().Close(PopoverDismissReason::kProgram);
    show.Repaint();
    state.ResumeTiming();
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

BENCHMARK(BM_RouteClickAndOpen)->DenseRange(0, 6)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StateToggle)->Arg(1000)->Arg(10000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenChip)->Arg(1000)->Arg(10000)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3
