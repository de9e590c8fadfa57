// Paints of the table views on a small and a large show timed in the same iterations, so each
// figure is a ratio measured in one run: "ratio" is the large show's time over the small one's
// (1.0: paint cost independent of show size). Times are the thread's CPU time. Also a hover move
// with its repaint, the row rebuild of 10x the events against 1x (and of the markers/regions view
// at 10x the entries), and one cell commit through a
// view container (model copy, apply, row rebuild, repaint) at 10x the events against 1x.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "model/product_identity_index.h"
#include "model/show_project.h"
#include "platform/winapi/winapi.h"
#include "ui/lice_drawing_backend.h"
#include "ui/system_bitmap.h"
#include "ui/theme_manager.h"
#include "views/view_container.h"
#include "views/virtual_table.h"
#include "views_bench_support.h"

namespace vlt3 {
namespace {

using bench::Clock;
using bench::EnsureTheme;
using bench::Ms;

using ui::TableView;

// Four timecodes of eight tracks; two sequences of 400 cues shared by the tracks; events with
// named and implied targets; a few attached regions.
ShowProject MakeShow(int events) {
  ShowProject show = ShowProject::CreateEmpty();
  for (int s = 0; s < 2; ++s) {
    Sequence sequence;
    sequence.id = "sq" + std::to_string(s);
    sequence.name = "Seq " + std::to_string(s);
    for (int c = 0; c < 400; ++c) {
      Cue cue;
      // Cue ids join the sequence id and an index, such as "sq0c12". The events below build the
      // same string to name their cue, so the two must change together.
      cue.id = sequence.id + "c" + std::to_string(c);
      cue.number = c + 1;
      cue.fade = (c % 3) * 0.5;
      sequence.cues.push_back(cue);
    }
    show.sequences.push_back(sequence);
  }
  // An equal share for each of the 32 tracks, rounded down: 100 events give 3 a track and 96 in
  // all, 10,000 give 9,984, and 100,000 divide exactly into 3,125 a track. The minimum of 1 lets a
  // count below 32 still make events.
  const int perTrack = std::max(1, events / 32);
  int made = 0;
  for (int t = 0; t < 4; ++t) {
    Timecode timecode;
    timecode.id = "tc" + std::to_string(t);
    timecode.name = "TC " + std::to_string(t);
    timecode.frameRate = 25;
    // Each timecode starts 100,000 s after the one before and lasts 99,000 s, so their ranges
    // never overlap: the second runs from 100,000 to 199,000.
    timecode.offsetSeconds = t * 100000.0;
    timecode.endSeconds = timecode.offsetSeconds + 99000.0;
    for (int r = 0; r < 4; ++r) {
      const std::string id = timecode.id + "r" + std::to_string(r);
      NativeMarkerRegion region;
      region.id = id;
      region.kind = NativeMarkerRegionKind::kRegion;
      region.name = "Part " + std::to_string(r);
      // Regions last 500 s with gaps of 500 s between them: 0 to 500, then 1,000 to 1,500 in the
      // first timecode.
      region.startSeconds = timecode.offsetSeconds + r * 1000.0;
      region.endSeconds = region.startSeconds + 500.0;
      region.customColor = 0x335577;
      show.native_marker_regions.push_back(region);
      // The region itself lives in the show's list; this membership, by id, is what attaches it to
      // the timecode.
      timecode.markerRegionMemberships.push_back({id});
    }
    for (int k = 0; k < 8; ++k) {
      TimecodeTrack track;
      track.id = timecode.id + "t" + std::to_string(k);
      track.name = "Track " + std::to_string(k);
      track.color = 0x102030 * (k + 1);
      track.sequenceId = "sq" + std::to_string(k % 2);
      // `made` runs on across all tracks and timecodes, so the total never passes `events`. With 0
      // events nothing is made, although perTrack is 1.
      for (int e = 0; e < perTrack && made < events; ++e, ++made) {
        Event event;
        event.id = track.id + "e" + std::to_string(e);
        // Positions start at 0 in each track and stay below 90,000: 3,125 events lie 28.8 s apart,
        // 3 events 30,000 s.
        event.positionSeconds = e * (90000.0 / perTrack);
        event.token = "Goto";
        // Every fourth event names a cue, and the index wraps at the 400 cues there are: event 404
        // names cue 4 again. The others leave cueId unset.
        if (e % 4 == 0) event.cueId = track.sequenceId + "c" + std::to_string(e % 400);
        track.events.push_back(event);
      }
      timecode.tracks.push_back(track);
    }
    show.timecodes.push_back(timecode);
  }
  show.selection.SetSingle(SelectionEntityKind::kSequence, "sq0");
  return show;
}

// Keeps a show beside the table that reads it. Nothing is synced here; each benchmark does that
// itself.
struct Fixture {
  explicit Fixture(int events) : show(MakeShow(events)) {}
  ShowProject show;
  VirtualTable table;
};

constexpr int kWidth = 1900;
// Comes to 1,018 pixels.
constexpr int kHeight = 20 + 38 * 26 + 2 + 8;  // header, 38 rows, frame, horizontal bar

// Brings a table to the state where it can be painted: columns and provider first, then rows, view
// and bounds. The provider keeps the pointer to the caller's counter, so the counter must outlive
// the table.
void Prepare(Fixture& f, TableView view, int providerCalls[1]) {
  f.table.SetEventColumnVisibility({true, true, true, true, true, true, false});
  f.table.SetReaperTrackOptionsProvider([providerCalls] {
    ++providerCalls[0];
    return std::vector<ui::ReaperTrackOption>{{"{A}", "Drums"}};
  });
  f.table.SyncFromProject(f.show);
  f.table.SetView(view);
  f.table.SetBounds(RECT{0, 0, kWidth, kHeight});
}

// Shared body of the three view paints. Both tables draw into one bitmap of the same size, so only
// the show behind them differs.
void PaintPair(benchmark::State& state, TableView view) {
  EnsureTheme();
  ui::SystemBitmap bitmap(kWidth, kHeight);
  ui::LiceDrawingBackend backend(&bitmap);
  const ui::ThemeColors& colors = ui::ThemeManager::Get().colors;
  // Declared before the fixtures and thus destroyed after them, as their providers write to it.
  int calls[1] = {0};
  Fixture small(100), large(100000);
  Prepare(small, view, calls);
  Prepare(large, view, calls);
  // An untimed first paint of each table keeps the one-off work of painting out of the sums.
  small.table.Paint(backend, colors, 96);
  large.table.Paint(backend, colors, 96);
  // Moves only the large table to the middle of its rows; the small one keeps its position.
  large.table.SetScrollFraction(0.5);
  // Taken after the first paints, so the counter reports only provider calls made inside the loop.
  // It is the total for both tables over all iterations, not a mean.
  const int before = calls[0];
  Clock::duration smallTime{}, largeTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    small.table.Paint(backend, colors, 96);
    auto t1 = Clock::now();
    large.table.Paint(backend, colors, 96);
    auto t2 = Clock::now();
    smallTime += t1 - t0;
    largeTime += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["small_ms"] = Ms(smallTime) / n;
  state.counters["large_ms"] = Ms(largeTime) / n;
  state.counters["ratio"] = Ms(largeTime) / std::max(1e-9, Ms(smallTime));
  // The end row is exclusive, so the difference is the number of rows painted.
  state.counters["rows_painted"] = large.table.EndPaintedRow() - large.table.FirstPaintedRow();
  state.counters["columns"] = static_cast<double>(large.table.Layouts().size());
  state.counters["provider_calls_in_paint"] = calls[0] - before;
}

void BM_PaintEventsView(benchmark::State& state) { PaintPair(state, TableView::kEvents); }
void BM_PaintCuesView(benchmark::State& state) { PaintPair(state, TableView::kCues); }
void BM_PaintTracksView(benchmark::State& state) { PaintPair(state, TableView::kTracks); }

// Both tables get the same pointer position in each iteration, and a table repaints only if
// UpdateHover returns true. The figures are therefore a mean over moves with and without a
// repaint.
void BM_HoverMoveWithRepaint(benchmark::State& state) {
  EnsureTheme();
  ui::SystemBitmap bitmap(kWidth, kHeight);
  ui::LiceDrawingBackend backend(&bitmap);
  const ui::ThemeColors& colors = ui::ThemeManager::Get().colors;
  int calls[1] = {0};
  Fixture small(100), large(100000);
  Prepare(small, TableView::kEvents, calls);
  Prepare(large, TableView::kEvents, calls);
  small.table.Paint(backend, colors, 96);
  large.table.Paint(backend, colors, 96);
  Clock::duration smallTime{}, largeTime{};
  int y = 30;
  for (auto _ : state) {
    // Steps down by 13 pixels, half a row, so the pointer visits the rows in turn. From 30 it
    // reaches 979, the first value past the limit of 978, and then starts again at 30.
    y = y >= kHeight - 40 ? 30 : y + 13;
    const POINT p{400, y};
    auto t0 = Clock::now();
    if (small.table.UpdateHover(p)) small.table.Paint(backend, colors, 96);
    auto t1 = Clock::now();
    if (large.table.UpdateHover(p)) large.table.Paint(backend, colors, 96);
    auto t2 = Clock::now();
    smallTime += t1 - t0;
    largeTime += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["small_ms"] = Ms(smallTime) / n;
  state.counters["large_ms"] = Ms(largeTime) / n;
  state.counters["ratio"] = Ms(largeTime) / std::max(1e-9, Ms(smallTime));
}

// Times SyncFromProject alone: no view, bounds or bitmap are set, so nothing is painted. The small
// show really holds 9,984 events, which makes the size ratio slightly more than 10.
void BM_RowRebuild(benchmark::State& state) {
  Fixture small(10000), large(100000);
  Clock::duration smallTime{}, largeTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    // The show is unchanged between iterations, so this is the cost of syncing the same data
    // again.
    small.table.SyncFromProject(small.show);
    auto t1 = Clock::now();
    large.table.SyncFromProject(large.show);
    auto t2 = Clock::now();
    smallTime += t1 - t0;
    largeTime += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["events_10k_ms"] = Ms(smallTime) / n;
  state.counters["events_100k_ms"] = Ms(largeTime) / n;
  state.counters["ratio_10x"] = Ms(largeTime) / std::max(1e-9, Ms(smallTime));
}

// The markers/regions view of a show whose first timecode holds `entries` markers and regions
// of the user's, half of each, among 8,000 events.
ShowProject MakeRegionShow(int entries) {
  ShowProject show = MakeShow(8000);
  // The reference stays valid because the loop below grows other lists and never show.timecodes.
  Timecode& timecode = show.timecodes[0];
  for (int r = 0; r < entries; ++r) {
    NativeMarkerRegion entry;
    entry.id = "nr" + std::to_string(r);
    // Even indexes are regions and odd ones markers, an equal split for the even counts used here.
    entry.kind = r % 2 == 0 ? NativeMarkerRegionKind::kRegion : NativeMarkerRegionKind::kMarker;
    entry.name = "Entry " + std::to_string(r);
    // Entries share 90,000 s evenly: 200 of them start 450 s apart and 2,000 start 45 s apart. A
    // region fills its slot up to the next marker, while a marker ends where it starts.
    entry.startSeconds = timecode.offsetSeconds + r * (90000.0 / entries);
    entry.endSeconds = entry.kind == NativeMarkerRegionKind::kRegion
                           ? entry.startSeconds + 90000.0 / entries
                           : entry.startSeconds;
    show.native_marker_regions.push_back(entry);
    // Joins the four regions MakeShow already attached, so the timecode ends with `entries` + 4
    // memberships.
    timecode.markerRegionMemberships.push_back({entry.id});
  }
  show.selection.SelectTimecode(timecode.id);
  return show;
}

void BM_MarkersRegionsRebuild(benchmark::State& state) {
  // Built with no events because the next lines replace both shows whole.
  Fixture small(0), large(0);
  small.show = MakeRegionShow(200);
  large.show = MakeRegionShow(2000);
  // The view is chosen before the first sync, so the timed syncs run with the markers and regions
  // view set.
  small.table.SetView(TableView::kMarkersRegions);
  large.table.SetView(TableView::kMarkersRegions);
  Clock::duration smallTime{}, largeTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    small.table.SyncFromProject(small.show);
    auto t1 = Clock::now();
    large.table.SyncFromProject(large.show);
    auto t2 = Clock::now();
    smallTime += t1 - t0;
    largeTime += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["entries_200_ms"] = Ms(smallTime) / n;
  state.counters["entries_2000_ms"] = Ms(largeTime) / n;
  state.counters["ratio_10x"] = Ms(largeTime) / std::max(1e-9, Ms(smallTime));
  state.counters["rows_2000"] = large.table.RowCount();
}

// Adds no behaviour of its own; a window class just needs a procedure.
LRESULT PaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

// A container over the events view of a show, wired as the main window wires it: the gate lends
// a context over the show and every commit is taken.
struct CommitFixture {
  // The show is the first member, so it is complete before this body hands it to the container.
  explicit CommitFixture(int events) : show(MakeShow(events)) {
    // A function-local static runs once, so the second fixture reuses the window class instead of
    // registering the name again.
    static const ATOM registered = [] {
      WNDCLASS windowClass{};
      windowClass.lpfnWndProc = &PaneProc;
      windowClass.lpszClassName = "Vlt3BenchPane";
      return RegisterClass(&windowClass);
    }();
    (void)registered;
    pane = CreateWindowEx(0, "Vlt3BenchPane", "pane", WS_VISIBLE, 0, 0, kWidth, kHeight + 28,
                          nullptr, nullptr, nullptr, nullptr);
    show.selection.SelectTimecode("tc0");
    container.SetViews({TableView::kEvents}, TableView::kEvents);
    // The top 28 pixels form a strip of their own and the table area keeps the full kHeight below
    // it, hence the + 28 on the window and the bitmap.
    container.SetLayout(RECT{0, 28, kWidth, kHeight + 28}, RECT{0, 0, kWidth, 28}, 96);
    container.SyncFromProject(show);
    const int dpi = ui::ThemeManager::Get().GetDpi();
    container.CreateEditorHost(
        pane, ui::ThemeManager::Get().GetNativeFont(ui::BackendFontRole::kBody), dpi,
        (26 * dpi + 48) / 96, [](const char*) { return true; }, nullptr, nullptr, nullptr);
    // These callbacks capture `this`, so the fixture must stay at one address while the container
    // holds them. The first opens a context over the show and returns its address; the second ends
    // it.
    container.SetProductEditGate(
        [this](std::string&) {
          // The returned pointer is good until the release callback resets the optional or another
          // emplace replaces the context.
          return &context.emplace(show, [this] {
            // The counter belongs to the fixture and outlives each context, so ids go on from
            // bench1 to bench2 across commits and do not repeat.
            return std::optional<std::string>("bench" + std::to_string(++nextId));
          });
        },
        [this] { context.reset(); });
  }
  // The editor host was created on the pane, so it goes before the window does.
  ~CommitFixture() {
    container.Clear();
    container.DestroyEditorHost();
    DestroyWindow(pane);
  }

  // Opens the Time cell of the first event and types a new time into it.
  void OpenTimeEdit(const char* text) {
    // The cell is looked up by entity id on each call, so it does not depend on a row number kept
    // from before the last rebuild. The show must have an event in its first track.
    const std::string id = show.timecodes[0].tracks[0].events[0].id;
    VirtualTable::CellHitResult hit;
    if (!container.Table().TryResolveCellForEntity(2, id, hit, false) ||
        !container.BeginCellEdit(hit, false, POINT{0, 0}, nullptr)) {
      // Going on without an open editor would time a commit that has nothing to commit, so the run
      // stops here.
      std::abort();
    }
    SetWindowText(container.EditorHost().SingleLineEditor(), text);
  }

  ShowProject show;
  int nextId = 0;
  std::optional<ModelMutationContext> context;
  HWND pane = nullptr;
  // Declared last and so destroyed first, while the show and context its callbacks refer to still
  // exist.
  ViewContainer container;
};

// Measures one commit and the repaint after it on both shows, alternating between them in each
// iteration.
void BM_CellCommitThroughContainer(benchmark::State& state) {
  EnsureTheme();
  ui::SystemBitmap bitmap(kWidth, kHeight + 28);
  ui::LiceDrawingBackend backend(&bitmap);
  const ui::ThemeColors& colors = ui::ThemeManager::Get().colors;
  CommitFixture small(10000), large(100000);
  small.container.Paint(backend, colors, 96);
  large.container.Paint(backend, colors, 96);
  Clock::duration smallTime{}, largeTime{};
  // The event's time goes back and forth, so every commit changes the show.
  const char* const kTimes[] = {"00:00:00.12", "00:00:00.00"};
  // Shared by both fixtures and turned only after both have committed, so they take the same time
  // in each iteration. The event starts at 0, so beginning with the other time makes the first
  // commit a change too.
  int flip = 0;
  const auto commit = [&](CommitFixture& f) {
    // Opening the editor and typing happen before the clock is read, so they are left out of the
    // sums.
    f.OpenTimeEdit(kTimes[flip]);
    const auto t0 = Clock::now();
    f.container.CommitActiveEdit();
    f.container.Paint(backend, colors, 96);
    // The repaint is inside the span, so the figure runs from the commit to the finished drawing.
    return Clock::now() - t0;
  };
  for (auto _ : state) {
    smallTime += commit(small);
    largeTime += commit(large);
    flip ^= 1;
  }
  // Looked at once, after the loop: an edit still open on either side marks the run as an error
  // instead of letting its figures pass as commits.
  if (small.container.HasActiveEdit() || large.container.HasActiveEdit()) {
    state.SkipWithError("a commit was refused");
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["events_10k_ms"] = Ms(smallTime) / n;
  state.counters["events_100k_ms"] = Ms(largeTime) / n;
  // Near 10 means the cost grows with the number of events, near 1 that it does not depend on it.
  state.counters["ratio_10x"] = Ms(largeTime) / std::max(1e-9, Ms(smallTime));
}

BENCHMARK(BM_PaintEventsView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintCuesView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintTracksView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverMoveWithRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkersRegionsRebuild)->Unit(benchmark::kMillisecond);
// The benchmark's own time column also includes opening the editors and adds both shows together,
// so the commit cost is to be read from the counters.
BENCHMARK(BM_CellCommitThroughContainer)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlt3
