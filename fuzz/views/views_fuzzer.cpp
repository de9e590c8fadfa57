// First byte even: typed texts through the cell appliers of the views test show, the model
// invariants checked after each. Odd: restored widths, DPI and sort mode through layout, paint,
// hover, hit tests, wheel and keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../fuzz_input.h"
#include "model/model_lookups.h"
#include "model/product_identity_index.h"
#include "support/fixed_metrics_backend.h"
#include "support/model_invariants.h"
#include "views/table_cell_edit.h"
#include "views/views_test_show.h"
#include "views/virtual_table.h"

namespace vlt3 {
namespace {

void CheckInvariants(const ShowProject& show) {
  if (!test::CollectModelInvariantViolations(show).empty()) std::abort();
}

// Applies up to eight edits to one show, so each step works on the state the earlier ones left.
// The appliers' results are ignored: refusing a text is as valid as taking it, and only the model
// invariants decide.
void RunAppliers(FuzzInput& in) {
  ShowProject show = test::MakeViewsTestShow();
  // The counter lives in the lambda, so each call returns a new id: the first is "fuzz0" padded
  // with x to 22 characters, the next starts with "fuzz1".
  ModelMutationContext context(show, [n = 0]() mutable -> std::optional<std::string> {
    std::string id = "fuzz" + std::to_string(n++);
    id.resize(22, 'x');
    return id;
  });
  for (int step = 0; step < 8 && !in.Empty(); ++step) {
    const int view = in.Byte() % 6;
    const int column = in.Byte() % 13;
    const int pick = in.Byte();
    const std::string text = in.Text(24);
    switch (view) {
      case 0: {
        // Rebuilt on every step, because an earlier edit may have changed the events. Ids are
        // gathered first so that one byte can pick across all timecodes and tracks.
        std::vector<std::pair<std::string, std::string>> events;
        for (const Timecode& tc : show.timecodes)
          for (const TimecodeTrack& track : tc.tracks)
            for (const Event& event : track.events) events.push_back({track.id, event.id});
        if (events.empty()) break;
        const auto& [trackId, eventId] = events[static_cast<std::size_t>(pick) % events.size()];
        Event* event = FindEvent(show, eventId);
        const std::string track = trackId;
        ui::ApplyEventCellValue(show, context, *event, track, column, text, (pick & 1) != 0);
        break;
      }
      case 1:
      case 5: {
        std::vector<std::string> cues;
        for (const Sequence& s : show.sequences)
          for (const Cue& cue : s.cues) cues.push_back(cue.id);
        if (cues.empty()) break;
        Cue* cue = FindCue(show, cues[static_cast<std::size_t>(pick) % cues.size()]);
        ui::ApplyCueCellValue(show, *cue, column, text);
        break;
      }
      case 2: {
        // Always edits the first range of the first timecode; the pick byte is read but has no
        // effect here.
        Timecode& owner = show.timecodes[0];
        if (owner.ranges.empty()) break;
        ui::ApplyRegionCellValue(show, owner, owner.ranges[0], column, text);
        break;
      }
      case 3: {
        // The modulo needs at least one timecode in the show, just as the default case needs a
        // sequence.
        Timecode& timecode = show.timecodes[static_cast<std::size_t>(pick) % show.timecodes.size()];
        ui::ApplyTimecodeCellValue(show, timecode, column, text);
        break;
      }
      default: {
        Sequence& sequence = show.sequences[static_cast<std::size_t>(pick) % show.sequences.size()];
        ui::ApplySequenceCellValue(show, sequence, column, text);
        break;
      }
    }
    CheckInvariants(show);
  }
}

// Restores the saved state before the first layout and paint, then sends input steps in whatever
// order the bytes give, so a pointer release can come without a press.
void RunTable(FuzzInput& in) {
  ShowProject show = test::MakeViewsTestShow();
  VirtualTable table;
  table.SyncFromProject(show);
  testing::FixedMetricsDrawingBackend backend;
  ui::ThemeColors colors;
  const auto view = static_cast<ui::TableView>(in.Byte() % 7);
  // Between 0 and 15 widths of any integer value, so neither their number nor their size need suit
  // the view's columns.
  std::vector<int> widths(in.Byte() % 16);
  for (int& w : widths) w = in.Int();
  table.RestoreColumnWidths(view, widths, in.Int());
  // The cast lets through values that name no sort mode, as a damaged stored setting could.
  table.RestoreEventSortMode(ui::TableView::kEvents, static_cast<ui::EventSortMode>(in.Int()));
  table.SetView(view);
  // Evaluates as 24 + (byte % 200) * 4, giving 24 to 820 in steps of four.
  const int paintDpi = 24 + in.Byte() % 200 * 4;
  table.SetBounds(RECT{0, 0, 40 + in.Byte() * 8, 20 + in.Byte() * 2});
  table.Paint(backend, colors, paintDpi);
  for (int step = 0; step < 24 && !in.Empty(); ++step) {
    // Spans -40 to 2000 across and -10 to 500 down, so points can fall outside the table on any
    // side.
    const POINT p{in.Byte() * 8 - 40, in.Byte() * 2 - 10};
    switch (in.Byte() % 6) {
      case 0:
        table.UpdateHover(p);
        break;
      case 1:
        table.HandlePointerDown(p, show, (p.x & 1) != 0, (p.y & 1) != 0, false);
        break;
      case 2:
        table.HandlePointerUp(p.x);
        break;
      case 3:
        // Narrowing to short keeps the delta within a signed 16-bit range, negative values
        // included.
        table.ScrollByWheel(static_cast<short>(in.Int()), paintDpi);
        break;
      case 4:
        table.HandleKeyDown(0x21 + in.Byte() % 8, show, (p.x & 2) != 0);
        break;
      default: {
        VirtualTable::CellHitResult hit;
        table.TryHitTestCell(p, hit);
        break;
      }
    }
    // Painting after every step draws the state that step left before the next one changes it.
    table.Paint(backend, colors, paintDpi);
  }
  // Syncs once more over the scroll, hover and width state the steps left behind.
  table.SyncFromProject(show);
  table.Paint(backend, colors, paintDpi);
  CheckInvariants(show);
}

}  // namespace
}  // namespace vlt3

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vlt3::FuzzInput in{data, size};
  // Consumes the mode byte, so both runners start reading at the second one.
  if ((in.Byte() & 1) == 0) {
    vlt3::RunAppliers(in);
  } else {
    vlt3::RunTable(in);
  }
  return 0;
}
