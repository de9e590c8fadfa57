#include "views/view_container.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/reaper_host.h"
#include "host/windowing/window_system.h"
#include "model/event_targets.h"
#include "model/model_lookups.h"
#include "persistence/project_state_codec.h"
#include "platform/winapi/winapi.h"
#include "support/main_window_double.h"
#include "support/model_invariants.h"
#include "ui/gdi_drawing_backend.h"
#include "ui/icon_cache.h"
#include "ui/theme_manager.h"
#include "ui/value_formats.h"
#include "views_test_show.h"

namespace vlt3 {
namespace {

using ui::TableView;
using windowing::Modifiers;
using windowing::MouseButton;

constexpr int kWidth = 900;
constexpr int kHeight = 360;
constexpr RECT kTabStrip{0, 0, kWidth, 28};
constexpr RECT kTableArea{0, 28, kWidth, kHeight};
constexpr POINT kWindowOrigin{200, 150};

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class ViewContainerTest;
ViewContainerTest* g_test = nullptr;

LRESULT PaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The container in a window of the host's window system, wired as the main window wires it:
// presses open cells or reach the tabs and table, the wheel scrolls (horizontally with Shift),
// paints run the container's paint. The main window's callbacks are the test double's.
class ViewContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host hands SWELL over as REAPER does on Linux.
    SWELL_dllMain(nullptr, winapi::kSwellAttach, reinterpret_cast<void*>(&windowing::SwellLookup));
    ASSERT_TRUE(winapi::IsBound());
    ui::ThemeManager::Get().ResetForTesting();
    ui::ThemeManager::Get().InitDpi(nullptr);
    ASSERT_TRUE(ui::ThemeManager::Get().AreFontsValid());
    ui::IconCache::Get().Init(nullptr, nullptr);
    show_ = test::MakeViewsTestShow();
    show_.selection.SelectTimecode("tc1");
    show_.selection.SetSingle(SelectionEntityKind::kSequence, "sq1");
    g_test = this;
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = &PaneProc;
    windowClass.lpszClassName = "Vlt3ViewContainerPane";
    RegisterClass(&windowClass);
    window_ = CreateWindowEx(0, "Vlt3ViewContainerPane", "pane", WS_VISIBLE, kWindowOrigin.x,
                             kWindowOrigin.y, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    main_.BindModel(&show_);
    container_.SetViews(
        {TableView::kEvents, TableView::kTracks, TableView::kMarkersRegions, TableView::kTimecodes},
        TableView::kEvents);
    container_.SetLayout(kTableArea, kTabStrip, 96);
    container_.SyncFromProject(show_);
    const int dpi = ui::ThemeManager::Get().GetDpi();
    container_.CreateEditorHost(
        window_, ui::ThemeManager::Get().GetNativeFont(ui::BackendFontRole::kBody), dpi,
        (26 * dpi + 48) / 96, [this](const char* label) { return OnCommitted(label); },
        [this] { main_.OnEditClosed(); }, [this](const char* text) { OnStatus(text); },
        [this](const std::string& id, int column, const std::string& text, double rate) {
          return main_.ApplyNativeMarkerRegionCell(id, column, text, rate);
        });
    SetGate();
    Repaint();
  }

  void TearDown() override {
    container_.Clear();
    DestroyWindow(window_);
    g_test = nullptr;
    main_.DisconnectHost();
    ui::IconCache::Get().Shutdown();
    ui::ThemeManager::Get().ResetForTesting();
    SWELL_dllMain(nullptr, winapi::kSwellDetach, nullptr);
  }

  void SetGate() {
    container_.SetProductEditGate(
        [this](std::string& error) { return main_.BeginProductEdit(error); },
        [this] { main_.EndProductEdit(); });
  }

 public:
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(window, &ps);
        ui::GdiDrawingBackend backend(dc);
        const ui::ThemeColors& colors = ui::ThemeManager::Get().colors;
        backend.FillRectSolid(RECT{0, 0, kWidth, kHeight}, colors[ui::kWindowBackground]);
        container_.Paint(backend, colors, ui::ThemeManager::Get().GetDpi());
        EndPaint(window, &ps);
        return 0;
      }
      case WM_LBUTTONDOWN: {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (!container_.TryBeginCellEdit(p, true)) {
          // SWELL's mouse messages carry no modifier bits: the keys are read.
          container_.HandlePointerDown(p, show_, GetKeyState(VK_CONTROL) < 0,
                                       GetKeyState(VK_SHIFT) < 0, false);
        }
        InvalidateRect(window, nullptr, FALSE);
        return 0;
      }
      case WM_MOUSEMOVE:
        if (container_.UpdateHover(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
          InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
      case WM_MOUSEWHEEL: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(window, &p);
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        if (container_.HandleWheel(GET_WHEEL_DELTA_WPARAM(wParam), p,
                                   ui::ThemeManager::Get().GetDpi(), shift)) {
          InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
      }
      default:
        return DefWindowProc(window, message, wParam, lParam);
    }
  }

 protected:
  bool OnCommitted(const char* label) {
    if (onCommittedProbe_) onCommittedProbe_();
    return main_.OnEditCommitted(label);
  }
  void OnStatus(const char* text) {
    if (onStatusProbe_) onStatusProbe_();
    main_.OnStatusMessage(text);
  }

  windowing::WindowSystem& Windows() { return host_.Windows(); }
  void Repaint() {
    InvalidateRect(window_, nullptr, FALSE);
    Windows().PaintInvalidWindows();
  }
  POINT ToScreen(POINT p) const { return POINT{p.x + kWindowOrigin.x, p.y + kWindowOrigin.y}; }
  static POINT Centre(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  RECT CellRect(int column, const std::string& id) {
    VirtualTable::CellHitResult hit;
    container_.Table().TryResolveCellForEntity(column, id, hit, true);
    return hit.cellRect;
  }
  // The pencil square at the right end of a cell.
  static POINT Affordance(const RECT& cell) {
    return POINT{cell.right - 14, cell.top + (cell.bottom - cell.top) / 2};
  }
  void ClickAffordance(int column, const std::string& id, Modifiers modifiers = {}) {
    const RECT cell = CellRect(column, id);
    ASSERT_FALSE(ui::IsRectEmpty(cell)) << id << " " << column;
    ASSERT_TRUE(
        Windows().Click(ToScreen(Affordance(cell)), MouseButton::kLeft, false, modifiers).ok);
  }
  // A fresh show with timecode tc1 active, painted, and an editor opened on the cell of `id`.
  void OpenEditOnFreshShow(int column, const std::string& id) {
    show_ = test::MakeViewsTestShow();
    show_.selection.SelectTimecode("tc1");
    container_.SyncFromProject(show_);
    Repaint();
    main_.ClearLogs();
    ClickAffordance(column, id);
  }
  // The text the table shows in an entity's cell, painted or not.
  std::string DisplayText(int column, const std::string& id) {
    VirtualTable::CellHitResult hit;
    container_.Table().TryResolveCellForEntity(column, id, hit, false);
    for (const VirtualTable::ColumnLayout& layout : container_.Table().Layouts()) {
      if (layout.columnId == column && hit.row >= 0) {
        return container_.Table().CellDisplayText(hit.row, layout);
      }
    }
    return "<no cell>";
  }
  HWND Editor() { return container_.EditorHost().SingleLineEditor(); }
  std::string EditorText() { return Windows().Text(Editor()); }
  bool EditorShown() { return IsWindowVisible(Editor()) != FALSE; }
  const Event& EventById(const char* id) { return *FindEvent(show_, id); }
  double Duration(const char* id) {
    return GetEventEffectiveDuration(show_, *FindTrack(show_, FindTrackIdForEvent(show_, id)),
                                     EventById(id));
  }
  // Adds events in front of the first track's own, so the rows after them move down.
  void AddLeadingEvents(int count) {
    std::vector<Event>& events = show_.timecodes[0].tracks[0].events;
    std::vector<Event> leading;
    for (int i = 0; i < count; ++i) {
      Event event;
      event.id = "g" + std::to_string(i);
      event.positionSeconds = 0.01 * (i + 1);
      event.token = "Goto";
      leading.push_back(event);
    }
    events.insert(events.begin(), leading.begin(), leading.end());
  }

  host::Host host_{host::HostOptions{"", host::kDefaultAppVersion, 7}};
  ShowProject show_;
  test::MainWindowDouble main_;
  ViewContainer container_;
  HWND window_ = nullptr;
  std::function<void()> onStatusProbe_;
  std::function<void()> onCommittedProbe_;
};

LRESULT PaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_test != nullptr) return g_test->OnMessage(window, message, wParam, lParam);
  return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(ViewContainerTest, KeypadTypingInATimeCellAndEnterCommitTheEvent) {
  const RECT cell = CellRect(2, "e1");
  // A press beside the pencil only selects the row.
  ASSERT_TRUE(Windows()
                  .Click(ToScreen(POINT{cell.left + 4, Centre(cell).y}), MouseButton::kLeft, false)
                  .ok);
  EXPECT_FALSE(container_.HasActiveEdit());
  EXPECT_TRUE(show_.selection.Contains(SelectionEntityKind::kEvent, "e1"));

  ClickAffordance(2, "e1");
  ASSERT_TRUE(container_.HasActiveEdit());
  ASSERT_TRUE(EditorShown());
  EXPECT_EQ(Windows().GetFocus(), Editor());
  EXPECT_EQ(EditorText(), "00:00:01.00");
  EXPECT_EQ(container_.EditorHost().SuffixText(), "f/25");
  EXPECT_EQ(container_.Session().frameRate, 25.0);
  EXPECT_TRUE(container_.Session().timecodeEdit);
  EXPECT_FALSE(container_.Session().commitOnFocusLoss);
  EXPECT_EQ(container_.EditorHost().FocusLossBehavior(),
            ui::TableCellEditorFocusLossBehavior::kCancel);
  EXPECT_EQ(show_.selection.FocusedSurface(), SelectionFocusedSurface::kMainTable);
  // The editor sits inside the cell: 1 px in, 4 more on the left and 2 more at the top.
  const RECT editor = Windows().ScreenRect(Editor());
  EXPECT_EQ(editor.left - kWindowOrigin.x, cell.left + 5);
  EXPECT_EQ(editor.top - kWindowOrigin.y, cell.top + 3);
  EXPECT_EQ(editor.right - kWindowOrigin.x, cell.right - 1);
  EXPECT_EQ(editor.bottom - kWindowOrigin.y, cell.bottom - 1);

  // Digits enter from the right as on a keypad; separators typed by habit are swallowed.
  ASSERT_TRUE(Windows().Type("3:12").ok);
  EXPECT_EQ(EditorText(), "00:00:03.12");
  ASSERT_TRUE(Windows().Key(VK_RETURN).ok);

  EXPECT_FALSE(container_.HasActiveEdit());
  EXPECT_FALSE(EditorShown());
  EXPECT_DOUBLE_EQ(EventById("e1").positionSeconds, 3.48);
  EXPECT_EQ(main_.CommittedLabels(), std::vector<std::string>{"VLT3: Edit event cell"});
  EXPECT_EQ(main_.LastStatusMessage(), "Event moved 1.000 -> 3.480");
  EXPECT_EQ(main_.EditClosedCount(), 1);
  EXPECT_EQ(main_.GateBeginCount(), 1);
  EXPECT_EQ(main_.GateEndCount(), 1);
  EXPECT_TRUE(test::CheckModelInvariants(show_));
}

TEST_F(ViewContainerTest, UnreadableTimecodeKeepsTheValueAndTheTypedText) {
  ClickAffordance(2, "e1");
  ASSERT_TRUE(Windows().Type("x").ok);
  ASSERT_TRUE(Windows().Key(VK_RETURN).ok);
  EXPECT_TRUE(container_.HasActiveEdit());
  EXPECT_EQ(EditorText(), "x");
  EXPECT_EQ(Windows().GetFocus(), Editor());
  EXPECT_EQ(main_.StatusMessages(), std::vector<std::string>{kNotATimecodeText});
  EXPECT_EQ(main_.GateBeginCount(), 0);
  EXPECT_EQ(main_.EditClosedCount(), 0);
  EXPECT_DOUBLE_EQ(EventById("e1").positionSeconds, 1.0);
  ASSERT_TRUE(Windows().Key(VK_ESCAPE).ok);
  EXPECT_FALSE(container_.HasActiveEdit());
  EXPECT_EQ(main_.EditClosedCount(), 1);
}

// Typed values through the whole commit: what the readers take whole is stored; anything they
// would skip or guess at is refused with its text, the model untouched and the typed text kept.
TEST_F(ViewContainerTest, TypedValuesAreStoredOrRefusedWithTheirText) {
  struct Case {
    TableView view;
    const char* id;
    int column;
    const char* text;
    std::function<double(const ShowProject&)> read;
    double expected;      // what `read` gives after the commit
    const char* refusal;  // null when the value is stored
  };
  const auto eventFade = [](const ShowProject& s) { return FindEvent(s, "e5")->fadeOverwrite; };
  const auto cueFade = [](const ShowProject& s) { return FindCue(s, "c1")->fade; };
  const auto cueFadeOut = [](const ShowProject& s) { return FindCue(s, "c1")->fadeOut; };
  const auto cueDelay = [](const ShowProject& s) { return FindCue(s, "c2")->delay; };
  const auto eventTime = [](const ShowProject& s) { return FindEvent(s, "e1")->positionSeconds; };
  const auto start = [](const ShowProject& s) { return FindTimecode(s, "tc1")->offsetSeconds; };
  const auto regionStart = [](const ShowProject& s) {
    return FindTimeRange(s, "rg1")->startSeconds;
  };
  const TableView kEvents = TableView::kEvents;
  const TableView kCues = TableView::kCues;
  const TableView kTimecodes = TableView::kTimecodes;
  const TableView kRegions = TableView::kMarkersRegions;
  const Case cases[] = {
      // Durations: fade, delay and the event's own fade.
      {kEvents, "e5", 5, "fast", eventFade, 0.25, kNotADurationText},
      {kEvents, "e5", 5, "h", eventFade, 0.25, kNotADurationText},
      {kEvents, "e5", 5, "::", eventFade, 0.25, kNotADurationText},
      {kEvents, "e5", 5, "1x", eventFade, 0.25, kNotADurationText},
      {kEvents, "e5", 5, "1:30s", eventFade, 0.25, kNotADurationText},
      {kEvents, "e5", 5, "1m30", eventFade, 90, nullptr},
      {kEvents, "e5", 5, "5 (s)", eventFade, 5, nullptr},
      {kEvents, "e5", 5, "  ", eventFade, -1, nullptr},
      {kCues, "c1", 2, "0.5/1x", cueFadeOut, -1, kNotADurationText},
      {kCues, "c1", 2, "/", cueFade, 2, kNotADurationText},
      {kCues, "c1", 2, "0.5/1.25", cueFadeOut, 1.25, nullptr},
      {kCues, "c2", 3, "m5", cueDelay, 0.5, kNotADurationText},
      {kCues, "c2", 3, "250ms", cueDelay, 0.25, nullptr},
      {kCues, "c2", 3, "1:2:3", cueDelay, 3723, nullptr},
      // Timecodes: no milliseconds, no unit without its number.
      {kEvents, "e1", 2, "5 ms", eventTime, 1, kNotATimecodeText},
      {kEvents, "e1", 2, "h", eventTime, 1, kNotATimecodeText},
      {kEvents, "e1", 2, "::", eventTime, 1, kNotATimecodeText},
      {kEvents, "e1", 2, "1:30 s", eventTime, 1, kNotATimecodeText},
      {kEvents, "e1", 2, "1m 30", eventTime, 90, nullptr},
      {kEvents, "e1", 2, "12f", eventTime, 0.48, nullptr},
      // Digits alone read as the keypad types them, frames last.
      {kEvents, "e1", 2, "312", eventTime, 3.48, nullptr},
      {kRegions, "rg1", 2, "2s", regionStart, 2, nullptr},
      {kTimecodes, "tc1", 0, "5ms", start, 10, kNotATimecodeText},
      {kTimecodes, "tc1", 0, "5s", start, 5, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.column) + " [" + c.text + "]");
    show_ = test::MakeViewsTestShow();
    container_.SetViews({c.view}, c.view);
    container_.SyncFromProject(show_);
    ASSERT_TRUE(container_.BeginEditSession(c.view, 0, c.column, c.id, RECT{10, 40, 200, 66}, false,
                                            POINT{}, nullptr));
    main_.ClearLogs();
    SetWindowText(Editor(), c.text);
    container_.CommitActiveEdit();
    EXPECT_NEAR(c.read(show_), c.expected, 1e-9);
    if (c.refusal != nullptr) {
      EXPECT_EQ(main_.StatusMessages(), std::vector<std::string>{c.refusal});
      EXPECT_TRUE(container_.HasActiveEdit());
      EXPECT_EQ(EditorText(), c.text);
      EXPECT_TRUE(main_.CommittedLabels().empty());
      container_.AbortActiveEdit();
    } else {
      EXPECT_FALSE(container_.HasActiveEdit());
      EXPECT_EQ(main_.CommittedLabels().size(), 1u);
    }
  }
}

TEST_F(ViewContainerTest, DuplicateCueNumberKeepsTheEditorOpenAndEscapeAbortsSilently) {
  container_.SetViews({TableView::kCues, TableView::kSequences}, TableView::kCues);
  container_.SetFocusSurface(SelectionFocusedSurface::kCueTable);
  Repaint();
  ClickAffordance(0, "c2");
  ASSERT_TRUE(container_.HasActiveEdit());
  EXPECT_EQ(EditorText(), "2");
  EXPECT_EQ(show_.selection.FocusedSurface(), SelectionFocusedSurface::kCueTable);
  // The cue number filter drops letters.
  ASSERT_TRUE(Windows().Type("1a").ok);
  EXPECT_EQ(EditorText(), "1");
  ASSERT_TRUE(Windows().Key(VK_RETURN).ok);

  EXPECT_TRUE(container_.HasActiveEdit());
  EXPECT_TRUE(EditorShown());
  EXPECT_EQ(Windows().GetFocus(), Editor());
  EXPECT_EQ(EditorText(), "1");
  EXPECT_EQ(main_.StatusMessages(),
            std::vector<std::string>{"Cue number already exists in this sequence"});
  EXPECT_EQ(main_.GateBeginCount(), 1);
  EXPECT_EQ(main_.GateEndCount(), 1);
  EXPECT_EQ(main_.EditClosedCount(), 0);
  EXPECT_TRUE(main_.CommittedLabels().empty());

  // Tab is refused the same and stays on the text instead of walking on without it.
  ASSERT_TRUE(Windows().Key(VK_TAB).ok);
  EXPECT_TRUE(container_.HasActiveEdit());
  EXPECT_EQ(container_.Session().entityId, "c2");
  EXPECT_EQ(container_.Session().column, 0);
  EXPECT_EQ(EditorText(), "1");
  EXPECT_EQ(main_.StatusMessages().size(), 2u);
  EXPECT_EQ(main_.EditClosedCount(), 0);

  ASSERT_TRUE(Windows().Key(VK_ESCAPE).ok);
  EXPECT_FALSE(container_.HasActiveEdit());
  EXPECT_FALSE(EditorShown());
  EXPECT_EQ(main_.StatusMessages().size(), 2u);
  EXPECT_EQ(main_.EditClosedCount(), 1);
  EXPECT_EQ(FindCue(show_, "c2")->number, 2.0);
}

TEST_F(ViewContainerTest, TabAndShiftTabWalkTheEditableCells) {
  ClickAffordance(2, "e1");
  ASSERT_TRUE(Windows().Key(VK_TAB).ok);
  ASSERT_TRUE(container_.HasActiveEdit());
  EXPECT_EQ(container_.Session().entityId, "e1");
  EXPECT_EQ(container_.Session().column, 4);
  EXPECT_TRUE(EditorShown());
  ASSERT_TRUE(Windows().Key(VK_TAB, Modifiers{true, false, false}).ok);
  EXPECT_EQ(container_.Session().column, 2);
  EXPECT_EQ(container_.Session().entityId, "e1");
  // An unchanged cell recorded nothing on the way.
  EXPECT_TRUE(main_.CommittedLabels().empty());

  // A changed value is committed and the walk goes on from the cell it left, though the commit
  // rebuilt the rows.
  ASSERT_TRUE(Windows().Type("4").ok);
  ASSERT_TRUE(Windows().Key(VK_TAB).ok);
  EXPECT_EQ(main_.CommittedLabels(), std::vector<std::string>{"VLT3: Edit event cell"});
  ASSERT_TRUE(container_.HasActiveEdit());
  EXPECT_EQ(container_.Session().entityId, "e1");
  EXPECT_EQ(container_.Session().column, 4);
  const RECT target = CellRect(4, "e1");
  const RECT editor = Windows().ScreenRect(Editor());
  EXPECT_EQ(editor.left - kWindowOrigin.x, target.left + 5);
  EXPECT_EQ(editor.top - kWindowOrigin.y, target.top + 3);

  // Tab on the last editable cell commits and leaves the pane idle.
  VirtualTable::CellHitResult last;
  const VirtualTable& table = container_.Table();
  ASSERT_TRUE(table.TryFindAdjacentEditableCell(table.RowCount(), table.Layouts().back().columnId,
                                                show_, true, last));
  ASSERT_TRUE(container_.BeginCellEdit(last, false, POINT{0, 0}, nullptr));
  ASSERT_TRUE(Windows().Key(VK_TAB).ok);
  EXPECT_FALSE(container_.HasActiveEdit());
  EXPECT_FALSE(EditorShown());
}

TEST_F(ViewContainerTest, ReservedKeysRoutedByTheOwner) {
  // The main window's key routing hands Tab, Enter and Escape over; Shift is read from the
  // window system's key state as the key arrives.
  Windows().SetKeyFilter([this](MSG* message) {
    if (message->message != WM_KEYDOWN) return 0;
    return container_.HandleActiveEditReservedKeyFrom(message->hwnd,
                                                      static_cast<unsigned>(message->wParam))
               ? 1
               : 0;
  });
  ClickAffordance(4, "e1");
  EXPECT_FALSE(container_.HandleActiveEditReservedKeyFrom(window_, VK_TAB));
  EXPECT_FALSE(container_.HandleActiveEditReservedKeyFrom(Editor(), 'A'));
  ASSERT_TRUE(Windows().Key(VK_TAB, Modifiers{true, false, false}).ok);
  EXPECT_EQ(container_.Session().column, 2);
  ASSERT_TRUE(Windows().Key(VK_TAB).ok);
  EXPECT_EQ(container_.Session().column, 4);
  ASSERT_TRUE(Windows().Key(VK_ESCAPE).ok);
  EXPECT_FALSE(container_.HasActiveEdit());
  EXPECT_FALSE(container_.HandleActiveEditReservedKeyFrom(Editor(), VK_RETURN));
  Windows().SetKeyFilter(nullptr);
  // Enter handed over commits the typed text.
  ClickAffordance(10, "e1");
  ASSERT_TRUE(Windows().Type("Wash").ok);
  EXPECT_TRUE(container_.HandleActiveEditReservedKeyFrom(Editor(), VK_RETURN));
  EXPECT_FALSE(container_.HasActiveEdit());
  EXPECT_EQ(FindCue(show_, "c1")->name, "Wash");
}

TEST_F(ViewContainerTest, FocusLossCommitsTextCellsAndDropsKeypadCells) {
  ClickAffordance(10, "e1");
  ASSERT_TRUE(Windows().Type("Wash").ok);
  SetFocus(window_);
  Repaint();
  EXPECT_FALSE(container_.HasActiveEdit());
  EXPECT_EQ(FindCue(show_, "c1")->name, "Wash");
  EXPECT_EQ(main_.CommittedLabels(), std::vector<std::string>{"VLT3: Edit event cue name"});

  ClickAffordance(2, "e1");
  ASSERT_TRUE(Windows().Type("9").ok);
  SetFocus(window_);
  EXPECT_FALSE(container_.HasActiveEdit());
  EXPECT_DOUBLE_EQ(EventById("e1").positionSeconds, 1.0);
  EXPECT_EQ(main_.CommittedLabels().size(), 1u);

  // The main window closing open edits learns that a refused text keeps its editor.
  container_.SetViews({TableView::kCues}, TableView::kCues);
  Repaint();
  ClickAffordance(0, "c2");
  ASSERT_TRUE(Windows().Type("1").ok);
  EXPECT_FALSE(container_.CloseActiveEditForFocusLoss());
  EXPECT_TRUE(container_.HasActiveEdit());
  EXPECT_EQ(Windows().GetFocus(), Editor());
  container_.AbortActiveEdit();
  EXPECT_TRUE(container_.CloseActiveEditForFocusLoss());
}

// Odd texts typed into name and command cells are stored and shown as typed, and an editor
// reopened on them and closed untouched changes nothing.
TEST_F(ViewContainerTest, OddTextsTypedIntoCellsAreStoredAndShownAsTyped) {
  std::string longName;
  for (int i = 0; i < 300; ++i) longName += "\xE2\x82\xAC";
  struct Case {
    const char* what;
    TableView view;
    int column;
    const char* id;
    std::string typed;
    std::function<std::string()> stored;
  };
  const std::vector<Case> cases = {
      {"accented cue name", TableView::kCues, 1, "c1",
       "\xC3\x9C"
       "ber Caf\xC3\xA9",
       [this] { return FindCue(show_, "c1")->name; }},
      {"track name with an emoji", TableView::kTracks, 2, "trA", "\xF0\x9F\x8E\x86 Deck  A",
       [this] { return FindTrack(show_, "trA")->name; }},
      {"timecode name with the allowed symbols", TableView::kTimecodes, 1, "tc1",
       "Act #2 (A/B) 50% @ 'Main' <1>", [this] { return FindTimecode(show_, "tc1")->name; }},
      {"long sequence name of three-byte characters", TableView::kSequences, 0, "sq1", longName,
       [this] { return FindSequence(show_, "sq1")->name; }},
      {"cue command with the separators of the state text and the wire", TableView::kCues, 6, "c1",
       "Go+ \"A|B\" \\n ~e %09 @1", [this] { return FindCue(show_, "c1")->command; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    container_.SetViews({c.view}, c.view);
    OpenEditOnFreshShow(c.column, c.id);
    ASSERT_TRUE(container_.HasActiveEdit());
    ASSERT_TRUE(Windows().Type(c.typed).ok);
    EXPECT_EQ(EditorText(), c.typed);
    ASSERT_TRUE(Windows().Key(VK_RETURN).ok);
    EXPECT_FALSE(container_.HasActiveEdit()) << main_.LastStatusMessage();
    EXPECT_EQ(c.stored(), c.typed);
    EXPECT_EQ(DisplayText(c.column, c.id), c.typed);

    main_.ClearLogs();
    Repaint();
    ClickAffordance(c.column, c.id);
    ASSERT_TRUE(container_.HasActiveEdit());
    EXPECT_EQ(EditorText(), c.typed);
    ASSERT_TRUE(Windows().Key(VK_RETURN).ok);
    EXPECT_FALSE(container_.HasActiveEdit());
    EXPECT_TRUE(main_.CommittedLabels().empty());
    EXPECT_EQ(c.stored(), c.typed);
  }
}

// A peer's edit or an undo may change the cell while its editor is open; closing the editor
// untouched must not write the value it opened with back over that change.
TEST_F(ViewContainerTest, UntouchedEditorLeavesAChangeMadeUnderItAlone) {
  struct Case {
    const char* name;
    int column;            // events column opened on e1
    const char* typed;     // null: nothing typed
    bool byFocusLoss;      // else Enter
    const char* expected;  // the cell's text afterwards
    bool recorded;         // an undo point is asked for
  };
  const Case cases[] = {
      {"cue renamed, Enter", 10, nullptr, false, "Verse", false},
      {"cue renamed, focus loss", 10, nullptr, true, "Verse", false},
      {"cue fade changed", 5, nullptr, false, "4s", false},
      {"event moved", 2, nullptr, false, "00:00:04.00", false},
      {"typed text still wins", 10, "Wash", false, "Wash", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenEditOnFreshShow(c.column, "e1");
    ASSERT_TRUE(container_.HasActiveEdit());
    if (c.typed != nullptr) {
      ASSERT_TRUE(Windows().Type(c.typed).ok);
    }
    ShowProject changed = show_;
    FindCue(changed, "c1")->name = "Verse";
    FindCue(changed, "c1")->fade = 4.0;
    FindEvent(changed, "e1")->positionSeconds = 4.0;
    show_ = changed;
    container_.SyncFromProject(show_);
    ASSERT_TRUE(container_.HasActiveEdit());
    if (c.byFocusLoss) {
      SetFocus(window_);
    } else {
      ASSERT_TRUE(Windows().Key(VK_RETURN).ok);
    }
    EXPECT_FALSE(container_.HasActiveEdit());
    EXPECT_EQ(DisplayText(c.column, "e1"), c.expected);
    EXPECT_EQ(main_.CommittedLabels().size(), c.recorded ? 1u : 0u);
    // An earlier refusal text does not outlive the edit.
    if (!c.recorded) {
      EXPECT_EQ(main_.StatusMessages(), std::vector<std::string>{""});
    }
    EXPECT_EQ(main_.EditClosedCount(), 1);
  }
}

TEST_F(ViewContainerTest, EditAnchoredOverARibbonPill) {
  const RECT pill{400, 4, 520, 24};
  bool pillShown = true;
  const auto anchor = [&](RECT& r) {
    r = pill;
    return pillShown;
  };
  VirtualTable::CellHitResult hit;
  ASSERT_TRUE(container_.Table().TryResolveCellForEntity(10, "e1", hit, true));
  // The ribbon opens the cell's edit over its own pill.
  hit.cellRect = pill;
  ASSERT_TRUE(container_.BeginCellEdit(hit, false, POINT{}, anchor));
  EXPECT_EQ(container_.EditorHost().VisualContext(), ui::ControlContext::kRibbonPill);
  // Over a pill the editor starts 3 px left of it and 3 px down, with no inset.
  const RECT expected{pill.left - 3, pill.top + 3, pill.right, pill.bottom};
  const auto editorInPane = [this] {
    const RECT r = Windows().ScreenRect(Editor());
    return RECT{r.left - kWindowOrigin.x, r.top - kWindowOrigin.y, r.right - kWindowOrigin.x,
                r.bottom - kWindowOrigin.y};
  };
  EXPECT_TRUE(SameRect(editorInPane(), expected));
  RECT rect{};
  ASSERT_TRUE(container_.TryGetActiveEditCellRect(rect));
  EXPECT_TRUE(SameRect(rect, pill));
  Repaint();
  EXPECT_TRUE(container_.HasActiveEdit());
  EXPECT_TRUE(SameRect(editorInPane(), expected));
  // The pill going away ends the edit at the next paint.
  pillShown = false;
  EXPECT_FALSE(container_.TryGetActiveEditCellRect(rect));
  Repaint();
  EXPECT_FALSE(container_.HasActiveEdit());

  // Tab commits an anchored edit without walking on.
  pillShown = true;
  ASSERT_TRUE(container_.BeginCellEdit(hit, false, POINT{}, anchor));
  ASSERT_TRUE(Windows().Type("Dim").ok);
  ASSERT_TRUE(Windows().Key(VK_TAB).ok);
  EXPECT_FALSE(container_.HasActiveEdit());
  EXPECT_EQ(FindCue(show_, "c1")->name, "Dim");
}

TEST_F(ViewContainerTest, DurationOverThreeSelectedEventsEditsThemAll) {
  ui::EventTableColumnVisibility visibility;
  visibility.duration = true;
  container_.Table().SetEventColumnVisibility(visibility);
  show_.selection.SetSelection(SelectionEntityKind::kEvent, {"e1", "e2", "e6"}, "e1", "e1");
  Repaint();
  ClickAffordance(11, "e2");
  ASSERT_TRUE(container_.HasActiveEdit());
  EXPECT_TRUE(container_.Session().durationEdit);
  EXPECT_EQ(show_.selection.SelectedIds(SelectionEntityKind::kEvent).size(), 3u);
  // The duration hook writes unit letters in lower case; the filter drops what is no duration.
  ASSERT_TRUE(Windows().Type("3Sq").ok);
  EXPECT_EQ(EditorText(), "3s");
  ASSERT_TRUE(Windows().Key(VK_RETURN).ok);
  EXPECT_FALSE(container_.HasActiveEdit());
  EXPECT_EQ(main_.CommittedLabels(), std::vector<std::string>{"VLT3: Edit event durations"});
  for (const char* id : {"e1", "e2", "e6"}) EXPECT_DOUBLE_EQ(Duration(id), 3.0) << id;
  EXPECT_TRUE(test::CheckModelInvariants(show_));
}

// A name typed into one of the selected tracks names every selected track.
TEST_F(ViewContainerTest, NameOfASelectedTrackNamesTheSelectedTracks) {
  show_.selection.SetSelection(SelectionEntityKind::kTrack, {"trA", "trB"}, "trA", "trA");
  container_.SetViews({TableView::kTracks}, TableView::kTracks);
  ASSERT_TRUE(container_.BeginEditSession(TableView::kTracks, 0, 2, "trA", RECT{10, 40, 200, 66},
                                          false, POINT{}, nullptr));
  SetWindowText(Editor(), "Spots");
  container_.CommitActiveEdit();
  EXPECT_FALSE(container_.HasActiveEdit()) << main_.LastStatusMessage();
  EXPECT_EQ(FindTrack(show_, "trA")->name, "Spots");
  EXPECT_EQ(FindTrack(show_, "trB")->name, "Spots");
  EXPECT_EQ(FindTrack(show_, "trC")->name, "Video");
  EXPECT_EQ(main_.CommittedLabels(), std::vector<std::string>{"VLT3: Edit track names"});
}

// Opening one cell of a multi-selection and leaving it untouched (Enter, Tab on, a click away)
// must not copy that row's value onto every selected row.
TEST_F(ViewContainerTest, UntouchedCellOfASelectionChangesNoRow) {
  struct Case {
    const char* name;
    TableView view;
    const char* id;
    int column;
    int key;  // 0: focus loss
  };
  const Case cases[] = {
      {"event time, Enter", TableView::kEvents, "e2", 2, VK_RETURN},
      {"event time, Tab", TableView::kEvents, "e2", 2, VK_TAB},
      {"cue name, focus loss", TableView::kCues, "c1", 1, 0},
      {"cue fade, Enter", TableView::kCues, "c1", 2, VK_RETURN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show_ = test::MakeViewsTestShow();
    show_.selection.SelectTimecode("tc1");
    show_.selection.SetSingle(SelectionEntityKind::kSequence, "sq1");
    show_.selection.SetSelection(SelectionEntityKind::kEvent, {"e1", "e2", "e6"}, "e1", "e1");
    show_.selection.SetSelection(SelectionEntityKind::kCue, {"c1", "c2", "c3"}, "c1", "c1");
    container_.SetViews({c.view}, c.view);
    container_.SyncFromProject(show_);
    Repaint();
    main_.ClearLogs();
    ClickAffordance(c.column, c.id);
    ASSERT_TRUE(container_.HasActiveEdit());
    ASSERT_EQ(show_.selection
                  .SelectedIds(c.view == TableView::kCues ? SelectionEntityKind::kCue
                                                          : SelectionEntityKind::kEvent)
                  .size(),
              3u);
    const std::string before = ProjectStateCodec::Serialize(show_);
    if (c.key == 0) {
      SetFocus(window_);
    } else {
      ASSERT_TRUE(Windows().Key(c.key).ok);
    }
    container_.AbortActiveEdit();
    EXPECT_EQ(ProjectStateCodec::Serialize(show_), before);
    EXPECT_TRUE(main_.CommittedLabels().empty());
  }

  // Switching an event's Fade cell from its cue's fade to its own is an edit, though the text
  // stays the same.
  container_.SetViews({TableView::kEvents}, TableView::kEvents);
  show_.selection.SetSingle(SelectionEntityKind::kEvent, "e1");
  Repaint();
  ClickAffordance(5, "e1");
  ASSERT_TRUE(container_.HandleActiveEventFadeSourceOverride(true));
  ASSERT_EQ(EditorText(), "2s");
  ASSERT_TRUE(Windows().Key(VK_RETURN).ok);
  EXPECT_DOUBLE_EQ(EventById("e1").fadeOverwrite, 2.0);
  EXPECT_EQ(main_.CommittedLabels(), std::vector<std::string>{"VLT3: Edit event fade override"});
}

TEST_F(ViewContainerTest, RefusedGateClosesTheEditWithoutApplying) {
  struct Case {
    const char* name;
    bool gateSet;
    const char* refusal;  // null: the gate opens
    const char* status;
  };
  const Case cases[] = {
      {"no gate", false, nullptr, "Product edit is unavailable"},
      {"refusal without text", true, "", "Product edit is unavailable"},
      {"refusal with text", true, "Peer sync is applying a table", "Peer sync is applying a table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    main_.ClearLogs();
    if (c.gateSet) {
      SetGate();
      main_.RefuseProductEdit(c.refusal);
    } else {
      container_.SetProductEditGate(nullptr, nullptr);
    }
    ClickAffordance(10, "e1");
    ASSERT_TRUE(Windows().Type("Renamed").ok);
    ASSERT_TRUE(Windows().Key(VK_RETURN).ok);
    EXPECT_FALSE(container_.HasActiveEdit());
    EXPECT_FALSE(EditorShown());
    EXPECT_EQ(FindCue(show_, "c1")->name, "Intro");
    EXPECT_EQ(main_.GateEndCount(), 0);
    const std::vector<std::string> expected =
        c.gateSet
            ? std::vector<std::string>{"gate refused", std::string("status: ") + c.status, "closed"}
            : std::vector<std::string>{std::string("status: ") + c.status, "closed"};
    EXPECT_EQ(main_.EventLog(), expected);
  }
}

TEST_F(ViewContainerTest, CallbacksOfAnAppliedEditComeInTheirOrder) {
  const int row = container_.Table().Layouts().empty() ? -1 : 0;
  ASSERT_EQ(row, 0);
  // The table still shows the old rows when the status comes, and the new ones when the main
  // window is asked to record the change.
  std::vector<std::string> seen;
  onStatusProbe_ = [&] {
    seen.push_back(container_.Table().EndPaintedRow() > 0 ? "status before refresh"
                                                          : "status after refresh");
  };
  onCommittedProbe_ = [&] {
    seen.push_back(container_.Table().EndPaintedRow() == 0 && !container_.HasActiveEdit()
                       ? "committed after refresh, session closed"
                       : "committed too early");
  };
  ClickAffordance(10, "e1");
  ASSERT_TRUE(Windows().Type("Opening").ok);
  ASSERT_TRUE(Windows().Key(VK_RETURN).ok);
  EXPECT_EQ(FindCue(show_, "c1")->name, "Opening");
  EXPECT_EQ(seen, (std::vector<std::string>{"status before refresh",
                                            "committed after refresh, session closed"}));
  EXPECT_EQ(main_.EventLog().front(), "gate begin");
  EXPECT_EQ(main_.EventLog().back(), "gate end");
  ASSERT_EQ(main_.EventLog().size(), 5u);
  EXPECT_EQ(main_.EventLog()[1].rfind("status: ", 0), 0u);
  EXPECT_EQ(main_.EventLog()[2], "committed: VLT3: Edit event cue name");
  EXPECT_EQ(main_.EventLog()[3], "closed");
  EXPECT_EQ(DisplayText(10, "e1"), "Opening");
}

TEST_F(ViewContainerTest, ProjectRefusingTheChangePutsModelAndTableBack) {
  main_.ConnectHost(host_);
  const std::size_t undoBefore = host_.CurrentProject()->undo.size();
  ClickAffordance(2, "e1");
  ASSERT_TRUE(Windows().Type("2").ok);
  ASSERT_TRUE(Windows().Key(VK_RETURN).ok);
  ASSERT_EQ(main_.CommittedLabels(), std::vector<std::string>{"VLT3: Edit event cell"});
  ASSERT_EQ(host_.CurrentProject()->undo.size(), undoBefore + 1);
  EXPECT_EQ(host_.CurrentProject()->undo.back().description, "VLT3: Edit event cell");
  const std::string committedText = DisplayText(2, "e1");
  const auto storedState = [this] { return host_.CurrentProject()->extState; };
  const auto stored = storedState();
  const std::string committedModel = ProjectStateCodec::Serialize(show_);

  struct Case {
    const char* name;
    bool failHostSave;
  };
  for (const Case& c : {Case{"double refuses", false}, Case{"host fails the save", true}}) {
    SCOPED_TRACE(c.name);
    main_.ClearLogs();
    main_.RefuseCommits(!c.failHostSave);
    if (c.failHostSave) host_.FailCall("SetProjExtState");
    ClickAffordance(2, "e1");
    ASSERT_TRUE(Windows().Type("7").ok);
    ASSERT_TRUE(Windows().Key(VK_RETURN).ok);
    EXPECT_FALSE(container_.HasActiveEdit());
    // Model, table and the host's stored project all hold the last committed state again.
    EXPECT_EQ(ProjectStateCodec::Serialize(show_), committedModel);
    EXPECT_EQ(DisplayText(2, "e1"), committedText);
    EXPECT_TRUE(storedState() == stored);
    EXPECT_EQ(host_.CurrentProject()->undo.back().description.rfind("VLT3: Edit event cell", 0),
              0u);
    // The main window's failure text stays the last word.
    EXPECT_EQ(main_.LastStatusMessage(), test::kProjectModelCommitFailedText);
    EXPECT_EQ(main_.GateEndCount(), 1);
    EXPECT_EQ(main_.EditClosedCount(), 1);
    EXPECT_TRUE(test::CheckModelInvariants(show_));
    host_.ClearCallFault("SetProjExtState");
  }
}

TEST_F(ViewContainerTest, CellLeavingTheScreenEndsTheEditAtTheNextPaint) {
  struct Case {
    const char* name;
    const char* typed;  // empty: nothing typed
    bool lock;          // the event becomes locked instead of moving away
    const char* status;
  };
  const Case cases[] = {
      {"scrolled off, typed", "5", false, kEditDiscardedHiddenText},
      {"scrolled off, untouched", "", false, nullptr},
      {"locked, typed", "5", true, kEditDiscardedLockedText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenEditOnFreshShow(2, "e1");
    ASSERT_TRUE(Windows().Type(c.typed).ok);
    if (c.lock) {
      show_.timecodes[0].tracks[0].events[0].state = EntityState::kLocked;
    } else {
      AddLeadingEvents(40);
    }
    container_.SyncFromProject(show_);
    if (c.lock) {
      // A cell that can no longer be edited ends at the refresh itself.
      EXPECT_FALSE(container_.HasActiveEdit());
    } else {
      // The session follows its row off screen and waits for the paint.
      ASSERT_TRUE(container_.HasActiveEdit());
      EXPECT_EQ(container_.Session().row, 40);
      EXPECT_TRUE(main_.StatusMessages().empty());
      Repaint();
      EXPECT_FALSE(container_.HasActiveEdit());
    }
    EXPECT_FALSE(EditorShown());
    EXPECT_EQ(main_.EditClosedCount(), 1);
    EXPECT_EQ(main_.StatusMessages(), c.status != nullptr ? std::vector<std::string>{c.status}
                                                          : std::vector<std::string>{});
    EXPECT_EQ(main_.GateBeginCount(), 0);
  }
}

// The window narrowed under an open editor: the editor stays on its cell inside the table,
// keeping what was typed, and ends once the table has no room left (a pane collapsed to nothing)
// instead of staying where the table last stood.
TEST_F(ViewContainerTest, NarrowedWindowKeepsTheEditorOnTheVisiblePartOfItsCell) {
  ClickAffordance(10, "e1");
  ASSERT_TRUE(container_.HasActiveEdit());
  ASSERT_TRUE(Windows().Type("Wash").ok);
  const RECT cell = CellRect(10, "e1");
  const int right = (cell.left + cell.right) / 2;
  container_.SetLayout(RECT{0, 28, right, kHeight}, RECT{0, 0, right, 28}, 96);
  Repaint();
  ASSERT_TRUE(container_.HasActiveEdit());
  const RECT editor = container_.EditorHost().EditorRect();
  EXPECT_LE(editor.right, right);
  EXPECT_GT(editor.right, editor.left);
  EXPECT_EQ(EditorText(), "Wash");
  container_.SetLayout(RECT{0, 28, 0, kHeight}, RECT{0, 0, 0, 28}, 96);
  Repaint();
  EXPECT_FALSE(container_.HasActiveEdit());
  EXPECT_FALSE(EditorShown());
  EXPECT_EQ(main_.StatusMessages(), std::vector<std::string>{kEditDiscardedHiddenText});
  EXPECT_EQ(main_.CommittedLabels().size(), 0u);
}

// Frames typed under "f/25" are 25ths of a second; when the timecode's rate changes under the
// open editor (a peer, an undo), committing them would read them at the new rate and put the value
// elsewhere than the user typed.
TEST_F(ViewContainerTest, FrameRateChangedUnderATimeEditEndsIt) {
  struct Case {
    const char* name;
    TableView view;
    const char* id;
    int column;
    const char* typed;   // empty: nothing typed
    bool ends;           // the session ends at the refresh
    const char* status;  // null: none
  };
  const Case cases[] = {
      {"event time, typed", TableView::kEvents, "e1", 2, "312", true, kEditDiscardedFrameRateText},
      {"event time, untouched", TableView::kEvents, "e1", 2, "", true, nullptr},
      {"timecode start, typed", TableView::kTimecodes, "tc1", 0, "1", true,
       kEditDiscardedFrameRateText},
      {"event cue name, typed", TableView::kEvents, "e1", 10, "Wash", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    container_.SetViews({c.view}, c.view);
    OpenEditOnFreshShow(c.column, c.id);
    ASSERT_TRUE(container_.HasActiveEdit());
    ASSERT_TRUE(Windows().Type(c.typed).ok);
    const std::string before = ProjectStateCodec::Serialize(show_);
    show_.timecodes[0].frameRate = 30.0;
    const std::string changed = ProjectStateCodec::Serialize(show_);
    container_.SyncFromProject(show_);
    EXPECT_EQ(container_.HasActiveEdit(), !c.ends);
    EXPECT_EQ(main_.StatusMessages(), c.status != nullptr ? std::vector<std::string>{c.status}
                                                          : std::vector<std::string>{});
    if (c.ends) {
      EXPECT_FALSE(EditorShown());
      EXPECT_EQ(main_.EditClosedCount(), 1);
      ASSERT_TRUE(Windows().Key(VK_RETURN).ok);
      EXPECT_EQ(ProjectStateCodec::Serialize(show_), changed);
      EXPECT_TRUE(main_.CommittedLabels().empty());
    } else {
      ASSERT_TRUE(Windows().Key(VK_RETURN).ok);
      EXPECT_EQ(FindCue(show_, "c1")->name, "Wash");
    }
    EXPECT_NE(before, changed);
  }
}

// The table may switch between times relative to the timecode and absolute project times while
// an event's Time editor is open (an action run from a control surface leaves the focus where it
// is); the typed time is read as the editor showed it, not as the table shows times by the commit.
TEST_F(ViewContainerTest, TimeTypedBeforeTheTableSwitchesItsTimeBaseKeepsItsMeaning) {
  struct Case {
    const char* name;
    bool absoluteAtStart;
    const char* startText;
    const char* typed;
  };
  const Case cases[] = {
      {"relative, then absolute", false, "00:00:01.00", "312"},
      {"absolute, then relative", true, "00:00:11.00", "1312"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show_ = test::MakeViewsTestShow();
    show_.selection.SelectTimecode("tc1");
    ui::EventTableColumnVisibility visibility = container_.Table().EventColumnVisibility();
    visibility.absoluteTime = c.absoluteAtStart;
    container_.Table().SetEventColumnVisibility(visibility);
    container_.SyncFromProject(show_);
    Repaint();
    ClickAffordance(2, "e1");
    ASSERT_EQ(EditorText(), c.startText);
    ASSERT_TRUE(Windows().Type(c.typed).ok);
    visibility.absoluteTime = !c.absoluteAtStart;
    container_.Table().SetEventColumnVisibility(visibility);
    container_.SyncFromProject(show_);
    ASSERT_TRUE(container_.HasActiveEdit());
    ASSERT_TRUE(Windows().Key(VK_RETURN).ok);
    EXPECT_FALSE(container_.HasActiveEdit());
    EXPECT_DOUBLE_EQ(EventById("e1").positionSeconds, 3.48);
  }
}

// A time pasted or typed with a comma for its decimal point means what it says, not its two
// numbers added up.
TEST_F(ViewContainerTest, CommaDecimalTimesCommitAsTheirValue) {
  struct Case {
    const char* name;
    TableView view;
    const char* id;
    int column;
    const char* text;
    std::function<double(const ShowProject&)> read;
    double expected;
  };
  const Case cases[] = {
      {"event fade override", TableView::kEvents, "e5", 5, "2,75",
       [](const ShowProject& s) { return FindEvent(s, "e5")->fadeOverwrite; }, 2.75},
      {"cue fade in", TableView::kCues, "c1", 2, "0,5s/1,25s",
       [](const ShowProject& s) { return FindCue(s, "c1")->fade; }, 0.5},
      {"cue fade out", TableView::kCues, "c1", 2, "0,5s/1,25s",
       [](const ShowProject& s) { return FindCue(s, "c1")->fadeOut; }, 1.25},
      {"cue delay", TableView::kCues, "c2", 3, "1,5",
       [](const ShowProject& s) { return FindCue(s, "c2")->delay; }, 1.5},
      {"event time", TableView::kEvents, "e1", 2, "00:00:03,12",
       [](const ShowProject& s) { return FindEvent(s, "e1")->positionSeconds; }, 3.48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show_ = test::MakeViewsTestShow();
    container_.SetViews({c.view}, c.view);
    container_.SyncFromProject(show_);
    ASSERT_TRUE(container_.BeginEditSession(c.view, 0, c.column, c.id, RECT{10, 40, 200, 66}, false,
                                            POINT{}, nullptr));
    SetWindowText(Editor(), c.text);
    container_.CommitActiveEdit();
    EXPECT_FALSE(container_.HasActiveEdit());
    EXPECT_NEAR(c.read(show_), c.expected, 1e-9);
  }
}

// A fade override of 0 s is the event's own fade: a new value typed there must not land on the
// fade of the cue the event fires.
TEST_F(ViewContainerTest, ZeroFadeOverrideEditStaysOnTheEvent) {
  show_ = test::MakeViewsTestShow();
  const double cueFade = FindCue(show_, "c1")->fade;
  FindEvent(show_, "e1")->fadeOverwrite = 0.0;
  container_.SetViews({TableView::kEvents}, TableView::kEvents);
  container_.SyncFromProject(show_);
  ASSERT_TRUE(container_.BeginEditSession(TableView::kEvents, 0, 5, "e1", RECT{10, 40, 200, 66},
                                          false, POINT{}, nullptr));
  SetWindowText(Editor(), "1.5");
  container_.CommitActiveEdit();
  EXPECT_FALSE(container_.HasActiveEdit());
  EXPECT_DOUBLE_EQ(FindEvent(show_, "e1")->fadeOverwrite, 1.5);
  EXPECT_DOUBLE_EQ(FindCue(show_, "c1")->fade, cueFade);
}

TEST_F(ViewContainerTest, KeypadKeysPopoverIdFadeSourceAndSnapshot) {
  ui::EventTableColumnVisibility visibility;
  visibility.duration = true;
  container_.Table().SetEventColumnVisibility(visibility);
  Repaint();
  enum Op { kTimecodeKey, kDurationKey, kPopoverId, kFadeSource, kSnapshot };
  struct Case {
    const char* name;
    int column;  // events column opened on e1; -1: no session
    Op op;
    const char* argument;  // key, popover prefix, or "event"/"cue" for the fade source
    bool handled;
    const char* expected;  // the editor text afterwards, or the popover id / snapshot text
    bool fadeTargetsEvent;
    const char* typed = nullptr;  // typed into the editor before the operation
  };
  const Case cases[] = {
      {"timecode h", 2, kTimecodeKey, "h", true, "h", false},
      {"timecode colon", 2, kTimecodeKey, ":", true, ":", false},
      {"timecode ms refused", 2, kTimecodeKey, "ms", false, "00:00:01.00", false},
      {"timecode digit left to the caller", 2, kTimecodeKey, "7", false, "00:00:01.00", false},
      {"timecode clear", 2, kTimecodeKey, "clear", true, "", false},
      {"timecode backspace", 2, kTimecodeKey, "backspace", true, "", false},
      {"duration key on a timecode cell", 2, kDurationKey, "h", false, "00:00:01.00", false},
      {"duration ms", 11, kDurationKey, "ms", true, "ms", false},
      {"duration slash", 11, kDurationKey, "/", true, "/", false},
      {"timecode key on a duration cell", 11, kTimecodeKey, "h", false, "2s", false},
      {"duration key without a session", -1, kDurationKey, "h", false, "", false},
      {"popover id", 2, kPopoverId, nullptr, true, "cell-keypad-table-0-0-2", false},
      {"popover id with prefix", 11, kPopoverId, "ribbon", true, "cell-keypad-ribbon-0-0-11",
       false},
      {"no popover for a text cell", 10, kPopoverId, nullptr, false, "", false},
      {"fade to the event keeps the typed fade", 5, kFadeSource, "event", true, "1.5s", true,
       "1.5"},
      {"fade to the event takes the cue's fade", 5, kFadeSource, "event", true, "2s", true},
      {"fade back to the cue", 5, kFadeSource, "cue", true, "2s", false, "1.5"},
      {"fade source on a duration cell", 11, kFadeSource, "event", false, "2s", false},
      {"snapshot", 2, kSnapshot, nullptr, true, "00:00:01.00", false},
      {"snapshot of the fade", 5, kSnapshot, nullptr, true, "2s", false},
      {"no snapshot without a session", -1, kSnapshot, nullptr, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    container_.AbortActiveEdit();
    if (c.column >= 0) {
      ClickAffordance(c.column, "e1");
      ASSERT_TRUE(container_.HasActiveEdit());
    }
    if (c.typed != nullptr) {
      ASSERT_TRUE(Windows().Type(c.typed).ok);
    }
    std::string result;
    bool handled = false;
    switch (c.op) {
      case kTimecodeKey:
        handled = container_.HandleActiveTimecodeKeypadButton(c.argument);
        result = container_.HasActiveEdit() ? EditorText() : "";
        break;
      case kDurationKey:
        handled = container_.HandleActiveDurationKeypadButton(c.argument);
        result = container_.HasActiveEdit() ? EditorText() : "";
        break;
      case kPopoverId:
        result = container_.ActiveEditKeypadPopoverId(c.argument);
        handled = !result.empty();
        EXPECT_EQ(handled, container_.ActiveEditUsesTimecodeKeypad() ||
                               container_.ActiveEditUsesDurationKeypad());
        break;
      case kFadeSource:
        if (std::string(c.argument) == "cue") {
          ASSERT_TRUE(container_.HandleActiveEventFadeSourceOverride(true));
        }
        handled =
            container_.HandleActiveEventFadeSourceOverride(std::string(c.argument) == "event");
        result = EditorText();
        break;
      case kSnapshot: {
        ViewContainer::ActiveEditSnapshot snapshot;
        handled = container_.TryGetActiveEditSnapshot(snapshot);
        result = snapshot.text;
        if (handled) {
          EXPECT_EQ(snapshot.view, TableView::kEvents);
          EXPECT_EQ(snapshot.column, c.column);
          EXPECT_EQ(snapshot.entityId, "e1");
          EXPECT_EQ(snapshot.frameRate, c.column == 2 ? 25.0 : 0.0);
        }
        break;
      }
    }
    EXPECT_EQ(handled, c.handled);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(container_.Session().fadeTargetsEvent, c.fadeTargetsEvent);
    if (c.handled && (c.op == kTimecodeKey || c.op == kDurationKey)) {
      EXPECT_EQ(Windows().GetFocus(), Editor());
    }
  }
}

// A REAPER marker or region is edited from its own table only where the entry takes edits, and
// its times reach REAPER read at the rate of the timecode that lists it.
TEST_F(ViewContainerTest, MarkerRegionCellsOpenOnlyWhereTheEntryTakesEdits) {
  struct Case {
    const char* what;
    const char* id;
    int column;
    bool lockChorus;
    bool showMarker;
    const char* typed;
    const char* applied;  // null when no edit opens
    double frameRate;
  };
  const Case cases[] = {
      {"region name", "nr1", 9, false, false, "Hook", "Hook", 0.0},
      {"region start", "nr1", 2, false, false, "2100", "00:00:21.00", 25.0},
      {"locked region name", "nr1", 9, true, false, "Hook", nullptr, 0.0},
      {"locked region start", "nr1", 2, true, false, "2100", nullptr, 0.0},
      {"marker name", "nm1", 9, false, true, "Cue", "Cue", 0.0},
      {"marker end", "nm1", 3, false, true, "2100", nullptr, 0.0},
      {"hidden marker name", "nm1", 9, false, false, "Cue", nullptr, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    show_ = test::MakeViewsTestShow();
    show_.selection.SelectTimecode("tc1");
    if (c.lockChorus) FindNativeMarkerRegion(show_, "nr1")->state = EntityState::kLocked;
    FindNativeMarkerRegion(show_, "nm1")->hidden = !c.showMarker;
    std::vector<std::string> applied;
    main_.SetNativeApplier(
        [&applied](const std::string& id, int column, const std::string& text, double rate) {
          applied.push_back(id + " " + std::to_string(column) + " " + text + " " +
                            ui::FormatFrameRateValue(rate));
          return ui::TableCellApplyResult{true, ""};
        });
    container_.SetViews({TableView::kMarkersRegions}, TableView::kMarkersRegions);
    container_.SyncFromProject(show_);
    Repaint();
    ClickAffordance(c.column, c.id);
    EXPECT_EQ(container_.HasActiveEdit(), c.applied != nullptr);
    ASSERT_TRUE(Windows().Type(c.typed).ok);
    ASSERT_TRUE(Windows().Key(VK_RETURN).ok);
    EXPECT_FALSE(container_.HasActiveEdit());
    if (c.applied == nullptr) {
      EXPECT_TRUE(applied.empty());
    } else {
      EXPECT_EQ(applied,
                std::vector<std::string>{std::string(c.id) + " " + std::to_string(c.column) + " " +
                                         c.applied + " " + ui::FormatFrameRateValue(c.frameRate)});
    }
  }
}

TEST_F(ViewContainerTest, SessionsStartPerViewWithTheirFrameRate) {
  struct Case {
    TableView view;
    const char* id;
    int column;
    bool starts;
    const char* text;
    double frameRate;
    const char* suffix;
  };
  const Case cases[] = {
      {TableView::kTimecodes, "tc1", 0, true, "00:00:10.00", 25.0, "f/25"},
      {TableView::kTimecodes, "tc1", 4, true, "00:01:40.00", 25.0, "f/25"},
      {TableView::kTimecodes, "tc1", 1, true, "Main", 0.0, ""},
      {TableView::kTimecodes, "tc2", 1, false, "", 0.0, ""},  // locked
      {TableView::kTimecodes, "tc1", 2, false, "", 0.0, ""},  // a count, not editable
      {TableView::kMarkersRegions, "rg1", 2, true, "00:00:00.00", 25.0, "f/25"},
      {TableView::kMarkersRegions, "rg1", 9, true, "Verse", 0.0, ""},
      {TableView::kMarkersRegions, "nr1", 3, true, "00:00:30.00", 25.0, "f/25"},
      {TableView::kMarkersRegions, "nr1", 4, true, "10s", 0.0, ""},
      {TableView::kMarkersRegions, "nr1", 1, true, "3", 0.0, ""},
      {TableView::kMarkersRegions, "nr1", 6, true, "1", 0.0, ""},
      {TableView::kMarkersRegions, "nm1", 3, false, "", 0.0, ""},  // a marker has no end
      {TableView::kMarkersRegions, "nm1", 9, false, "", 0.0, ""},  // hidden
      {TableView::kTracks, "trA", 2, true, "Lights", 0.0, ""},
      {TableView::kTracks, "trC", 2, false, "", 0.0, ""},  // locked
      {TableView::kEvents, "e3", 2, false, "", 0.0, ""},   // disabled
      {TableView::kEvents, "e4", 2, false, "", 0.0, ""},   // locked
      {TableView::kEvents, "e1", 3, false, "", 0.0, ""},   // token opens a popover instead
      {TableView::kSequences, "sq1", 0, true, "Songs", 0.0, ""},
      {TableView::kCues, "c3", 6, true, "Go+ Seq 2", 0.0, ""},
      {TableView::kCues, "missing", 1, false, "", 0.0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ui::GetTableViewName(c.view)) + " " + c.id + " " +
                 std::to_string(c.column));
    container_.SetViews({c.view}, c.view);
    const bool started = container_.BeginEditSession(
        c.view, 0, c.column, c.id, RECT{10, 40, 200, 66}, false, POINT{}, nullptr);
    EXPECT_EQ(started, c.starts);
    if (!started) continue;
    EXPECT_EQ(EditorText(), c.text);
    EXPECT_EQ(container_.Session().frameRate, c.frameRate);
    EXPECT_EQ(container_.EditorHost().SuffixText(), c.suffix);
    container_.AbortActiveEdit();
  }
  // A refused start leaves a running session alone.
  container_.SetViews({TableView::kCues}, TableView::kCues);
  ASSERT_TRUE(container_.BeginEditSession(TableView::kCues, 0, 1, "c1", RECT{10, 40, 200, 66},
                                          false, POINT{}, nullptr));
  EXPECT_FALSE(container_.BeginEditSession(TableView::kCues, 0, 4, "c1", RECT{10, 40, 200, 66},
                                           false, POINT{}, nullptr));
  EXPECT_EQ(container_.Session().column, 1);
  EXPECT_TRUE(EditorShown());
}

TEST_F(ViewContainerTest, TabsSwitchViewsAndGuardTheEdit) {
  ASSERT_EQ(container_.TabRects().size(), 4u);
  for (const RECT& r : container_.TabRects()) EXPECT_FALSE(ui::IsRectEmpty(r));

  // Pressing the active tab keeps the edit; another tab aborts it and switches.
  ClickAffordance(10, "e1");
  ASSERT_TRUE(container_.HasActiveEdit());
  show_.selection.SetFocusedSurface(SelectionFocusedSurface::kNavigator);
  EXPECT_EQ(
      container_.HandlePointerDown(Centre(container_.TabRects()[0]), show_, false, false, false),
      1);
  EXPECT_TRUE(container_.HasActiveEdit());
  EXPECT_EQ(show_.selection.FocusedSurface(), SelectionFocusedSurface::kMainTable);
  ASSERT_TRUE(
      Windows().Click(ToScreen(Centre(container_.TabRects()[1])), MouseButton::kLeft, false).ok);
  EXPECT_FALSE(container_.HasActiveEdit());
  EXPECT_EQ(container_.ActiveView(), TableView::kTracks);
  EXPECT_EQ(container_.Table().View(), TableView::kTracks);
  EXPECT_TRUE(main_.StatusMessages().empty());

  // A press outside tabs and table is not the pane's.
  container_.SetLayout(RECT{0, 28, kWidth, 300}, kTabStrip, 96);
  Repaint();
  show_.selection.SetFocusedSurface(SelectionFocusedSurface::kNavigator);
  EXPECT_EQ(container_.HandlePointerDown(POINT{kWidth - 2, 20}, show_, false, false, false), 0);
  EXPECT_EQ(container_.HandlePointerDown(POINT{10, 330}, show_, false, false, false), 0);
  EXPECT_EQ(show_.selection.FocusedSurface(), SelectionFocusedSurface::kNavigator);

  // Tab hover.
  EXPECT_TRUE(container_.UpdateHover(Centre(container_.TabRects()[2])));
  EXPECT_EQ(container_.HoveredTab(), 2);
  EXPECT_FALSE(container_.UpdateHover(Centre(container_.TabRects()[2])));
  EXPECT_TRUE(container_.ClearHover());
  EXPECT_FALSE(container_.ClearHover());
  EXPECT_EQ(container_.HoveredTab(), -1);

  // The tab list: an empty one shows the events tab, an active view outside it the first tab,
  // and an unchanged one keeps a running edit.
  container_.SetViews({}, TableView::kCues);
  EXPECT_EQ(container_.Views(), std::vector<TableView>{TableView::kEvents});
  EXPECT_EQ(container_.ActiveView(), TableView::kEvents);
  container_.SetViews({TableView::kCues, TableView::kSequences}, TableView::kTracks);
  EXPECT_EQ(container_.ActiveView(), TableView::kCues);
  EXPECT_EQ(container_.TabRects().size(), 2u);
  Repaint();
  ClickAffordance(1, "c1");
  ASSERT_TRUE(container_.HasActiveEdit());
  container_.SetViews({TableView::kCues, TableView::kSequences}, TableView::kCues);
  EXPECT_TRUE(container_.HasActiveEdit());
  EXPECT_FALSE(container_.SetActiveView(TableView::kCues));
  EXPECT_TRUE(container_.SetActiveView(TableView::kSequences));
  EXPECT_FALSE(container_.HasActiveEdit());
  EXPECT_EQ(main_.EditClosedCount(), 2);
}

TEST_F(ViewContainerTest, WheelScrollsOnlyOverTheTable) {
  AddLeadingEvents(40);
  container_.SyncFromProject(show_);
  Repaint();
  EXPECT_FALSE(container_.HandleWheel(-120, Centre(kTabStrip), 96, false));
  EXPECT_EQ(container_.Table().ScrollFraction(), 0.0);
  // Over the table, through the window: the rows scroll.
  ASSERT_TRUE(Windows().Wheel(ToScreen(POINT{100, 200}), -120).ok);
  const double scrolled = container_.Table().ScrollFraction();
  EXPECT_GT(scrolled, 0.0);
  // Shift asks for horizontal scrolling; columns that fit scroll the rows instead.
  ASSERT_EQ(container_.Table().HScrollRangePx(), 0);
  ASSERT_TRUE(Windows().Wheel(ToScreen(POINT{100, 200}), -120, Modifiers{true, false, false}).ok);
  EXPECT_GT(container_.Table().ScrollFraction(), scrolled);
  // In a narrow pane the columns scroll sideways and the rows stay.
  container_.SetLayout(RECT{0, 28, 300, kHeight}, kTabStrip, 96);
  Repaint();
  ASSERT_GT(container_.Table().HScrollRangePx(), 0);
  const double rows = container_.Table().ScrollFraction();
  EXPECT_TRUE(container_.HandleWheel(-120, POINT{100, 200}, 96, true));
  EXPECT_GT(container_.Table().HScrollOffsetPx(), 0);
  EXPECT_EQ(container_.Table().ScrollFraction(), rows);
}

// Scrolled part of a row, the first painted row sits partly under the header. A press on the header
// is the header's, even where that row's pencil would be: it must not open a row the user
// cannot see, select it or hover it.
TEST_F(ViewContainerTest, HeaderPressOverARowScrolledUnderItReachesNoRow) {
  AddLeadingEvents(40);
  container_.SyncFromProject(show_);
  Repaint();
  // A scroll position that leaves the first painted row well under the header.
  int hidden = 0;
  for (int step = 1; step < 200 && (hidden < 8 || hidden > 18); ++step) {
    container_.Table().SetScrollFraction(step / 200.0);
    hidden = container_.Table().VerticalScrollOffsetPx() % container_.Table().RowHeightPx();
  }
  Repaint();
  ASSERT_EQ(hidden, container_.Table().BodyRect().top -
                        container_.Table().RowRect(container_.Table().FirstPaintedRow()).top);
  ASSERT_GE(hidden, 8);
  ASSERT_LE(hidden, 18);
  const VirtualTable& table = container_.Table();
  const int row = table.FirstPaintedRow();
  const std::string id = ui::GetTableRowEntityId(TableView::kEvents, row, table.RowCache());
  RECT cell{};
  ASSERT_TRUE(table.TryGetCellRect(row, 2, cell));
  const POINT press{Affordance(cell).x, table.HeaderRect().bottom - 2};
  ASSERT_TRUE(table.HeaderContains(press));
  ASSERT_GE(press.y, cell.top);
  main_.ClearLogs();
  const SelectionIdSet before = show_.selection.SelectedIds(SelectionEntityKind::kEvent);

  ASSERT_TRUE(Windows().MoveMouse(ToScreen(press)).ok);
  EXPECT_EQ(container_.Table().HoveredRow(), -1);
  ASSERT_TRUE(Windows().Click(ToScreen(press), MouseButton::kLeft, false).ok);
  EXPECT_FALSE(container_.HasActiveEdit()) << container_.Session().entityId;
  EXPECT_FALSE(EditorShown());
  EXPECT_EQ(show_.selection.SelectedIds(SelectionEntityKind::kEvent), before);
  EXPECT_FALSE(show_.selection.Contains(SelectionEntityKind::kEvent, id));

  // The same row's pencil below the header still opens it.
  VirtualTable::CellHitResult hit;
  EXPECT_FALSE(container_.TryResolveCellEditHit(press, true, hit));
  const POINT inBody{press.x, table.BodyRect().top + 1};
  if (inBody.y < cell.top + (cell.bottom - cell.top) / 2 + 8) {
    ASSERT_TRUE(container_.TryResolveCellEditHit(inBody, true, hit));
    EXPECT_EQ(hit.entityId, id);
  }
}

// A Time edit that moves its event past others reorders the rows; Tab must go on from the cell it
// left, also when the main window paints while it records the change.
TEST_F(ViewContainerTest, TabAfterACommitThatReordersTheRowsStaysOnTheEditedEvent) {
  for (const bool paintInCommit : {false, true}) {
    SCOPED_TRACE(paintInCommit ? "painted during the commit" : "no paint during the commit");
    show_ = test::MakeViewsTestShow();
    show_.selection.SelectTimecode("tc1");
    container_.SyncFromProject(show_);
    Repaint();
    onCommittedProbe_ = paintInCommit ? std::function<void()>([this] { Repaint(); }) : nullptr;
    const int rowBefore = container_.Table().RowCache().events.empty()
                              ? -1
                              : ui::FindEventRowById(container_.Table().RowCache(), "e1");
    ClickAffordance(2, "e1");
    ASSERT_TRUE(Windows().Type("8:00").ok);
    ASSERT_TRUE(Windows().Key(VK_TAB).ok);
    EXPECT_DOUBLE_EQ(EventById("e1").positionSeconds, 8.0);
    ASSERT_NE(ui::FindEventRowById(container_.Table().RowCache(), "e1"), rowBefore);
    ASSERT_TRUE(container_.HasActiveEdit());
    EXPECT_EQ(container_.Session().entityId, "e1");
    EXPECT_EQ(container_.Session().column, 4);
    container_.AbortActiveEdit();
  }
  onCommittedProbe_ = nullptr;
}

// A peer or an undo changes what an open cell writes to between typing and Enter: the typed text
// was meant for the cue or item the editor opened on and must not land on another.
TEST_F(ViewContainerTest, EnterAfterTheCellsTargetChangedAppliesNothing) {
  struct Case {
    const char* name;
    int column;  // events column opened on e1
    const char* typed;
    bool retarget;  // e1 now plays c2; else e1 is deleted
    bool refresh;   // the table is refreshed before Enter
    const char* status;
  };
  const Case cases[] = {
      {"cue name, retargeted", 10, "Wash", true, true, kEditDiscardedCueChangedText},
      {"cue fade, retargeted", 5, "7", true, true, kEditDiscardedCueChangedText},
      {"cue name, retargeted unrefreshed", 10, "Wash", true, false, kEditDiscardedCueChangedText},
      {"cue name, event deleted unrefreshed", 10, "Wash", false, false, kEditDiscardedGoneText},
      {"time, event deleted unrefreshed", 2, "5", false, false, kEditDiscardedGoneText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenEditOnFreshShow(c.column, "e1");
    ASSERT_TRUE(container_.HasActiveEdit());
    ASSERT_TRUE(Windows().Type(c.typed).ok);
    std::vector<Event>& events = show_.timecodes[0].tracks[0].events;
    if (c.retarget) {
      events[0].cueId = "c2";
    } else {
      events.erase(events.begin());
    }
    if (c.refresh) container_.SyncFromProject(show_);
    ASSERT_TRUE(container_.HasActiveEdit());
    const std::string changed = ProjectStateCodec::Serialize(show_);
    ASSERT_TRUE(Windows().Key(VK_RETURN).ok);
    EXPECT_FALSE(container_.HasActiveEdit());
    EXPECT_FALSE(EditorShown());
    EXPECT_EQ(ProjectStateCodec::Serialize(show_), changed);
    EXPECT_TRUE(main_.CommittedLabels().empty());
    EXPECT_EQ(main_.StatusMessages(), std::vector<std::string>{c.status});
    EXPECT_EQ(main_.EditClosedCount(), 1);
  }
}

// A text pasted into one row's cell that the model refuses keeps the editor open with the text and
// the refusal shown, whichever mutator the column goes through.
TEST_F(ViewContainerTest, RefusedSingleRowTextKeepsTheEditorAndItsText) {
  struct Case {
    const char* what;
    TableView view;
    int column;
    const char* id;
    const char* pasted;
    const char* refusal;
    std::function<std::string()> stored;
  };
  constexpr char kInvalidName[] = "Invalid name: use alphanumeric, allowed symbols, single line";
  const std::vector<Case> cases = {
      {"event cue name", TableView::kEvents, 10, "e1", "Wash;2", kInvalidName,
       [this] { return FindCue(show_, "c1")->name; }},
      {"event cue command", TableView::kEvents, 8, "e1", "Go\t1",
       "Command must not contain tabs, newlines, or control characters",
       [this] { return FindCue(show_, "c1")->command; }},
      {"track name", TableView::kTracks, 2, "trA", "Deck;A", kInvalidName,
       [this] { return FindTrack(show_, "trA")->name; }},
  };
  ui::EventTableColumnVisibility visibility;
  visibility.cueCommand = true;
  container_.Table().SetEventColumnVisibility(visibility);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    container_.SetViews({c.view}, c.view);
    OpenEditOnFreshShow(c.column, c.id);
    ASSERT_TRUE(container_.HasActiveEdit());
    const std::string before = c.stored();
    Windows().SetClipboardText(c.pasted);
    ASSERT_TRUE(Windows().Key('V', Modifiers{false, true, false}).ok);
    ASSERT_EQ(EditorText(), c.pasted);
    ASSERT_TRUE(Windows().Key(VK_RETURN).ok);

    EXPECT_TRUE(container_.HasActiveEdit());
    EXPECT_TRUE(EditorShown());
    EXPECT_EQ(EditorText(), c.pasted);
    EXPECT_EQ(Windows().GetFocus(), Editor());
    EXPECT_EQ(main_.StatusMessages(), std::vector<std::string>{c.refusal});
    EXPECT_EQ(main_.EditClosedCount(), 0);
    EXPECT_TRUE(main_.CommittedLabels().empty());
    EXPECT_EQ(c.stored(), before);
    ASSERT_TRUE(Windows().Key(VK_ESCAPE).ok);
    EXPECT_FALSE(container_.HasActiveEdit());
  }
}

// Leaving an editor whose text was refused, or a time cell's typed text, by a click elsewhere or
// by the focus going away: a text cell commits again and stays with the refusal shown; a time
// cell, which applies only with Enter or Tab, drops the text and says so.
TEST_F(ViewContainerTest, LeavingATypedOrRefusedEditorNeverDropsItsTextSilently) {
  struct Case {
    const char* what;
    TableView view;
    int column;
    const char* id;
    const char* typed;
    bool enterFirst;      // Enter is pressed, and refused, before leaving
    bool byFocus;         // the focus goes to another window; else the main window's click
    const char* refusal;  // shown by Enter, and again when leaving commits
    bool kept;            // the editor stays with the typed text
    const char* leaving;  // the status text leaving adds; null: none
  };
  constexpr char kDuplicate[] = "Cue number already exists in this sequence";
  const Case cases[] = {
      {"refused cue number, click", TableView::kCues, 0, "c2", "1", true, false, kDuplicate, true,
       kDuplicate},
      {"refused cue number, focus", TableView::kCues, 0, "c2", "1", true, true, kDuplicate, true,
       kDuplicate},
      {"refused timecode, click", TableView::kEvents, 2, "e1", "x", true, false, kNotATimecodeText,
       false, kEditDiscardedLeftText},
      {"refused timecode, focus", TableView::kEvents, 2, "e1", "x", true, true, kNotATimecodeText,
       false, kEditDiscardedLeftText},
      {"refused duration, click", TableView::kEvents, 5, "e5", "fast", true, false,
       kNotADurationText, false, kEditDiscardedLeftText},
      {"typed time, click", TableView::kEvents, 2, "e1", "9", false, false, nullptr, false,
       kEditDiscardedLeftText},
      {"typed time, focus", TableView::kEvents, 2, "e1", "9", false, true, nullptr, false,
       kEditDiscardedLeftText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    container_.SetViews({c.view}, c.view);
    OpenEditOnFreshShow(c.column, c.id);
    ASSERT_TRUE(container_.HasActiveEdit());
    const std::string before = ProjectStateCodec::Serialize(show_);
    ASSERT_TRUE(Windows().Type(c.typed).ok);
    std::vector<std::string> statuses;
    if (c.enterFirst) {
      ASSERT_TRUE(Windows().Key(VK_RETURN).ok);
      ASSERT_TRUE(container_.HasActiveEdit());
      statuses.push_back(c.refusal);
    }
    if (c.byFocus) {
      SetFocus(window_);
      EXPECT_EQ(container_.HasActiveEdit(), c.kept);
    } else {
      EXPECT_EQ(container_.CloseActiveEditForFocusLoss(), !c.kept);
    }
    if (c.leaving != nullptr) statuses.push_back(c.leaving);
    EXPECT_EQ(main_.StatusMessages(), statuses);
    EXPECT_EQ(ProjectStateCodec::Serialize(show_), before);
    EXPECT_TRUE(main_.CommittedLabels().empty());
    if (c.kept) {
      EXPECT_EQ(EditorText(), c.typed);
      EXPECT_EQ(Windows().GetFocus(), Editor());
      EXPECT_EQ(main_.EditClosedCount(), 0);
      container_.AbortActiveEdit();
    } else {
      EXPECT_FALSE(EditorShown());
      EXPECT_EQ(main_.EditClosedCount(), 1);
    }
  }
}

// An editor opened on one value that a peer changed underneath: the user typing the opened
// value again and pressing Enter means that value, while an editor left untouched applies
// nothing (see UntouchedEditorLeavesAChangeMadeUnderItAlone).
TEST_F(ViewContainerTest, RetypingTheOpenedValueAfterAPeerChangeAppliesIt) {
  enum Way { kRetyped, kErasedBack, kPasted };
  struct Case {
    const char* what;
    int column;  // events column opened on e1
    Way way;     // erased back: a character typed at the end and erased
    std::function<std::string()> stored;
  };
  const std::vector<Case> cases = {
      {"cue name retyped", 10, kRetyped, [this] { return FindCue(show_, "c1")->name; }},
      {"cue name typed and erased back", 10, kErasedBack,
       [this] { return FindCue(show_, "c1")->name; }},
      {"cue name pasted", 10, kPasted, [this] { return FindCue(show_, "c1")->name; }},
      {"cue fade retyped", 5, kRetyped,
       [this] { return std::to_string(FindCue(show_, "c1")->fade); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenEditOnFreshShow(c.column, "e1");
    ASSERT_TRUE(container_.HasActiveEdit());
    const std::string opened = EditorText();
    const std::string original = c.stored();
    ShowProject changed = show_;
    FindCue(changed, "c1")->name = "Verse";
    FindCue(changed, "c1")->fade = 4.0;
    show_ = changed;
    container_.SyncFromProject(show_);
    ASSERT_TRUE(container_.HasActiveEdit());
    if (c.way == kErasedBack) {
      const auto end = static_cast<WPARAM>(opened.size());
      SendMessage(Editor(), EM_SETSEL, end, static_cast<LPARAM>(end));
      ASSERT_TRUE(Windows().Type("x\b").ok);
    } else if (c.way == kPasted) {
      Windows().SetClipboardText(opened);
      ASSERT_TRUE(Windows().Key('V', Modifiers{false, true, false}).ok);
    } else {
      ASSERT_TRUE(Windows().Type(opened).ok);
    }
    ASSERT_EQ(EditorText(), opened);
    ASSERT_TRUE(Windows().Key(VK_RETURN).ok);
    EXPECT_FALSE(container_.HasActiveEdit()) << main_.LastStatusMessage();
    EXPECT_EQ(c.stored(), original);
    EXPECT_EQ(main_.CommittedLabels().size(), 1u);
  }

  // Typed back to the value the cell still holds, nothing is recorded and nothing refused.
  container_.SetViews({TableView::kCues}, TableView::kCues);
  OpenEditOnFreshShow(0, "c2");
  ASSERT_TRUE(container_.HasActiveEdit());
  ASSERT_TRUE(Windows().Type("2").ok);
  ASSERT_TRUE(Windows().Key(VK_RETURN).ok);
  EXPECT_FALSE(container_.HasActiveEdit()) << main_.LastStatusMessage();
  EXPECT_TRUE(main_.CommittedLabels().empty());
}

}  // namespace
}  // namespace vlt3
