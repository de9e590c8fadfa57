// Typed texts committed through a view container into every inline-editable column of every
// view of the views test show, single and batch, ended by Enter, Tab, a direct commit or focus
// loss. The gate and the commit answer are the main window double's. After every step the model
// invariants must hold, the gate must be closed and the pane must paint.
//
// Input: a flags byte (refuse commits, native edits taken, unassigned markers scope, absolute
// times), then steps: an op byte (view in bits 0-2, ending in bits 3-4, typed rather than pasted
// in bit 6, Shift in bit 7), scope, row, column and selected-rows bytes, and a length-prefixed
// text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "../fuzz_input.h"
#include "host/windowing/window_system.h"
#include "platform/winapi/winapi.h"
#include "support/main_window_double.h"
#include "support/model_invariants.h"
#include "ui/lice_drawing_backend.h"
#include "ui/system_bitmap.h"
#include "ui/theme_manager.h"
#include "views/table_row_cache.h"
#include "views/view_container.h"
#include "views/views_test_show.h"

namespace vlt3 {
namespace {

using ui::TableView;

constexpr int kWidth = 1400;
constexpr int kHeight = 420;
constexpr RECT kTabStrip{0, 0, kWidth, 28};
constexpr RECT kTableArea{0, 28, kWidth, kHeight};
constexpr int kMaxSteps = 12;

LRESULT PaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

// The window system, the theme's fonts and the pane window live for the whole run.
struct Environment {
  Environment() {
    winapi::BindWinApi(&windowing::SwellLookup);
    ui::ThemeManager::Get().ResetForTesting();
    ui::ThemeManager::Get().InitDpi(nullptr);
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = &PaneProc;
    windowClass.lpszClassName = "Vlt3FuzzPane";
    RegisterClass(&windowClass);
    pane = CreateWindowEx(0, "Vlt3FuzzPane", "pane", WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                          nullptr, nullptr, nullptr);
    if (pane == nullptr) std::abort();
  }
  windowing::WindowSystem windows;
  HWND pane = nullptr;
  ui::SystemBitmap surface{kWidth, kHeight};
};

Environment& Env() {
  static Environment* env = new Environment();
  return *env;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckModel(const ShowProject& show) {
  Check(test::CollectModelInvariantViolations(show).empty());
}

// The timecode or sequence the scoped views show, picked by the input.
void PickScope(ShowProject& show, std::uint8_t scope) {
  if ((scope & 0x80) == 0) return;
  if ((scope & 0x40) != 0 && !show.sequences.empty()) {
    show.selection.SetSingle(SelectionEntityKind::kSequence,
                             show.sequences[scope % show.sequences.size()].id);
  } else if (!show.timecodes.empty()) {
    show.selection.SelectTimecode(show.timecodes[scope % show.timecodes.size()].id);
  }
}

// Toggle-clicks the rows the mask names, as a user adds rows with Ctrl held.
void SelectRows(ViewContainer& container, ShowProject& show, std::uint8_t mask, int editedRow) {
  const VirtualTable& table = container.Table();
  const int rows = table.RowCount();
  for (int bit = 0; bit < 8; ++bit) {
    if ((mask & (1u << bit)) == 0) continue;
    const int row = rows > 0 ? (editedRow + bit) % rows : -1;
    const RECT rect = table.RowRect(row);
    if (ui::IsRectEmpty(rect)) continue;
    container.HandlePointerDown(POINT{rect.left + 4, (rect.top + rect.bottom) / 2}, show, true,
                                false, false);
  }
}

// The inline-editable columns the current view shows.
std::vector<int> EditableColumns(const VirtualTable& table) {
  std::vector<int> columns;
  for (const VirtualTable::ColumnLayout& layout : table.Layouts()) {
    const int kind = layout.def != nullptr ? layout.def->edit.editorKind : 0;
    if (kind >= 2 && kind <= 4) columns.push_back(layout.columnId);
  }
  return columns;
}

void PutText(Environment& env, HWND editor, const std::string& text, bool typed) {
  if (typed && env.windows.Type(text).ok) return;
  SetWindowText(editor, text.c_str());
}

void RunSteps(FuzzInput& in) {
  Environment& env = Env();
  ShowProject show = test::MakeViewsTestShow();
  show.selection.SelectTimecode("tc1");
  show.selection.SetSingle(SelectionEntityKind::kSequence, "sq1");
  const std::uint8_t flags = in.Byte();

  test::MainWindowDouble main;
  main.BindModel(&show);
  main.RefuseCommits((flags & 1) != 0);
  if ((flags & 2) != 0) {
    // REAPER took the native edit: the row is rebuilt from the project as it stands.
    main.SetNativeApplier([](const std::string&, int, const std::string&, double) {
      return ui::TableCellApplyResult{true, "Native edit applied"};
    });
  }

  ViewContainer container;
  container.SetViews({TableView::kEvents, TableView::kTracks, TableView::kMarkersRegions,
                      TableView::kTimecodes, TableView::kSequences, TableView::kCues},
                     TableView::kEvents);
  container.SetLayout(kTableArea, kTabStrip, 96);
  container.SetReaperTrackOptionsProvider([] { return test::ViewsTestTrackOptions(); });
  container.SetMarkerRegionUnassignedScope((flags & 4) != 0);
  // Every optional events column shown, so each editable one can be picked.
  container.Table().SetEventColumnVisibility(
      {true, true, true, true, true, true, (flags & 8) != 0});
  container.SyncFromProject(show);
  const int dpi = ui::ThemeManager::Get().GetDpi();
  container.CreateEditorHost(
      env.pane, ui::ThemeManager::Get().GetNativeFont(ui::BackendFontRole::kBody), dpi,
      (26 * dpi + 48) / 96, [&main](const char* label) { return main.OnEditCommitted(label); },
      [&main] { main.OnEditClosed(); }, [&main](const char* text) { main.OnStatusMessage(text); },
      [&main](const std::string& id, int column, const std::string& text, double rate) {
        return main.ApplyNativeMarkerRegionCell(id, column, text, rate);
      });
  container.SetProductEditGate([&main](std::string& error) { return main.BeginProductEdit(error); },
                               [&main] { main.EndProductEdit(); });

  ui::LiceDrawingBackend backend(&env.surface);
  const ui::ThemeColors& colors = ui::ThemeManager::Get().colors;
  const auto paint = [&] { container.Paint(backend, colors, dpi); };
  paint();

  for (int step = 0; step < kMaxSteps && !in.Empty(); ++step) {
    const std::uint8_t op = in.Byte();
    const std::uint8_t scope = in.Byte();
    const std::uint8_t rowPick = in.Byte();
    const std::uint8_t columnPick = in.Byte();
    const std::uint8_t mask = in.Byte();
    const std::string text = in.Text(40);

    PickScope(show, scope);
    container.SetActiveView(static_cast<TableView>((op & 7) % 6));
    container.SyncFromProject(show);
    paint();
    const VirtualTable& table = container.Table();
    const int rows = table.RowCount();
    const std::vector<int> columns = EditableColumns(table);
    if (rows <= 0 || columns.empty()) continue;
    const int row = rowPick % rows;
    SelectRows(container, show, mask, row);

    const std::string id = ui::GetTableRowEntityId(table.View(), row, table.RowCache());
    const int column = columns[columnPick % columns.size()];
    VirtualTable::CellHitResult hit;
    if (id.empty() || !table.TryResolveCellForEntity(column, id, hit, false) || !hit.editable) {
      continue;
    }
    if (!container.BeginCellEdit(hit, false, POINT{0, 0}, nullptr)) continue;
    HWND editor = container.EditorHost().SingleLineEditor();
    PutText(env, editor, text, (op & 0x40) != 0);

    switch ((op >> 3) & 3) {
      case 0:
        env.windows.Key(VK_RETURN);
        break;
      case 1:
        env.windows.Key(VK_TAB, windowing::Modifiers{(op & 0x80) != 0, false, false});
        break;
      case 2:
        container.CommitActiveEdit();
        break;
      default:
        SetFocus(env.pane);
        break;
    }
    CheckModel(show);
    Check(!main.IsGateOpen() && main.GateBeginCount() == main.GateEndCount());
  }
  paint();
  container.Clear();
  container.DestroyEditorHost();
  CheckModel(show);
}

}  // namespace
}  // namespace vlt3

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vlt3::FuzzInput in{data, size};
  vlt3::RunSteps(in);
  return 0;
}
