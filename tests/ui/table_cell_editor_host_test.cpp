/*
 * Drives the in-place cell editors through a real dock window on the simulated host: key presses,
 * typed characters, focus changes and clicks go in through its window system, and text, selection
 * and focus are read back from there. The dock owns one editor host, passes it the edit controls'
 * change notices and counts the commits and cancels it calls back with. Its callbacks hide the
 * editor, which ends the edit, so a test that needs another edit shows the editor again. Handlers
 * for characters and text changes belong to one edit, while key policy and focus-loss behaviour
 * are set on the host.
 */
#include "ui/table_cell_editor_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/reaper_host.h"
#include "host/windowing/window_system.h"
#include "platform/winapi/winapi.h"
#include "ui/dock_window.h"
#include "ui/input_formatters.h"
#include "ui/native_controls.h"
#include "ui/theme_manager.h"

namespace vlt3::ui {
namespace {

// The extension's window with one editor host, as a view container holds it: commits and
// cancels are counted, EN_CHANGE is forwarded to the host.
class EditorDock : public DockWindow {
 public:
  EditorDock() : DockWindow("EDITOR_DOCK", "Editors", RECT{100, 100, 700, 500}) {}

  TableCellEditorHost editors;
  int commits = 0;
  int cancels = 0;
  std::vector<std::string> commitTexts;

 protected:
  void OnInitDlg() override {
    // The controls are children of this window, so they can be made only once its handle exists.
    editors.Create(
        GetHwnd(), ThemeManager::Get().GetNativeFont(BackendFontRole::kBody), 0, 20,
        [this] {
          ++commits;
          // The text is read before Hide ends the edit.
          commitTexts.push_back(editors.CurrentText());
          editors.Hide(false);
        },
        [this] {
          ++cancels;
          editors.Hide(false);
        });
  }
  // Releases the editors with their window. Show makes the window again through OnInitDlg, which
  // creates them anew.
  void OnDestroy() override { editors.Destroy(); }
  void OnCommand(int id, int code) override {
    // The host learns of a text change only through this call. It takes the control's handle, so
    // the id from the notice is looked up first.
    if (code == EN_CHANGE) editors.HandleNativeTextChanged(GetDlgItem(GetHwnd(), id));
  }
};

class TableCellEditorHostTest : public ::testing::Test {
 protected:
  // The order matters: the SWELL functions must be bound before anything makes a window, and the
  // theme and the dock API must be ready before the dock shows itself. The stored window state is
  // written before the dock is constructed and shown, with the same rectangle as the dock's
  // default.
  void SetUp() override {
    // The host hands SWELL over as REAPER does on Linux.
    SWELL_dllMain(nullptr, winapi::kSwellAttach, reinterpret_cast<void*>(&windowing::SwellLookup));
    ASSERT_TRUE(winapi::IsBound());
    ThemeManager::Get().ResetForTesting();
    ThemeManager::Get().InitDpi(nullptr);
    DockWindow::InitAPI(host_.Info(), nullptr);
    host_.SetGlobalExtState("Veltrac3", "EDITOR_DOCK.WindowState", "100,100,700,500,0", false);
    dock_ = std::make_unique<EditorDock>();
    dock_->Show(false, true);
    ASSERT_NE(dock_->GetHwnd(), nullptr);
  }
  void TearDown() override {
    // The window goes first, while the dock API and the SWELL functions its destruction uses are
    // still in place.
    dock_.reset();
    ThemeManager::Get().ResetForTesting();
    DockWindow::InitAPI(nullptr, nullptr);
    SWELL_dllMain(nullptr, winapi::kSwellDetach, nullptr);
  }
  TableCellEditorHost& Editors() { return dock_->editors; }
  windowing::WindowSystem& Windows() { return host_.Windows(); }
  // Opens a single-line edit 200 wide and 24 high with the suffix "f/25". Showing it takes the
  // focus and selects the text, so characters typed next replace what was there.
  void ShowSingle(const char* text) {
    Editors().ShowTextEditor(RECT{10, 10, 210, 34}, text, 4, 4, false, "", "f/25", false, POINT{});
  }
  std::string SingleText() { return Windows().Text(Editors().SingleLineEditor()); }

  // Declared before the dock so that it is destroyed after it.
  host::Host host_{host::HostOptions{"", host::kDefaultAppVersion, 7}};
  std::unique_ptr<EditorDock> dock_;
};

TEST_F(TableCellEditorHostTest, CreatesHiddenEditorsAndShowsOneWithTheThemeLook) {
  HWND single = Editors().SingleLineEditor();
  HWND multi = Editors().MultiLineEditor();
  ASSERT_NE(single, nullptr);
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(GetDlgCtrlID(single), kSingleLineEditorId);
  EXPECT_EQ(GetDlgCtrlID(multi), kMultiLineEditorId);
  EXPECT_FALSE(IsWindowVisible(single));
  ShowSingle("12.5");
  EXPECT_EQ(Editors().ActiveKind(), kEditorKindSingleLine);
  EXPECT_TRUE(IsWindowVisible(single));
  EXPECT_EQ(Windows().GetFocus(), single);
  int start = -1, end = -1;
  ASSERT_TRUE(Windows().TryGetEditSelection(single, &start, &end));
  // All four characters of "12.5" are selected.
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 4);
  EXPECT_EQ(Editors().SuffixText(), "f/25");
  windowing::EditLook look;
  ASSERT_TRUE(Windows().TryGetEditLook(single, &look));
  EXPECT_TRUE(look.compact);
  EXPECT_EQ(look.textColor, ThemeManager::Get().colors[kText]);
  EXPECT_EQ(look.backgroundColor, ThemeManager::Get().colors[kSurface]);
  EXPECT_EQ(look.colorCalls, 2);
  const RECT r = Windows().ScreenRect(single);
  const RECT parent = Windows().ScreenRect(dock_->GetHwnd());
  EXPECT_EQ(r.left - parent.left, 10);
  EXPECT_EQ(r.right - r.left, 200);
}

TEST_F(TableCellEditorHostTest, ReservedKeyPolicies) {
  struct Case {
    TableCellEditorReservedKeyPolicy policy;
    int key;
    int commits, cancels;
  };
  const Case cases[] = {
      {TableCellEditorReservedKeyPolicy::kEditorHandles, VK_RETURN, 1, 0},
      {TableCellEditorReservedKeyPolicy::kEditorHandles, VK_ESCAPE, 0, 1},
      {TableCellEditorReservedKeyPolicy::kOwnerHandles, VK_RETURN, 0, 0},
      {TableCellEditorReservedKeyPolicy::kOwnerHandles, VK_ESCAPE, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    dock_->commits = dock_->cancels = 0;
    Editors().SetReservedKeyPolicy(c.policy);
    // With kKeep a change of focus adds no commit or cancel, so the counts below come from the key
    // alone.
    Editors().SetFocusLossBehavior(TableCellEditorFocusLossBehavior::kKeep);
    ShowSingle("");
    ASSERT_TRUE(Windows().Type("abc").ok);
    ASSERT_TRUE(Windows().Key(c.key).ok);
    // The key's own character never acts a second time.
    EXPECT_EQ(dock_->commits, c.commits);
    EXPECT_EQ(dock_->cancels, c.cancels);
    if (c.commits == 1) {
      EXPECT_EQ(dock_->commitTexts.back(), "abc");
    }
    // When the owner handles the key, the edit stays open and its text is untouched.
    if (c.commits + c.cancels == 0) {
      EXPECT_EQ(SingleText(), "abc");
    }
  }
  // A character typed without its key (a pasted line end) commits too.
  Editors().SetReservedKeyPolicy(TableCellEditorReservedKeyPolicy::kEditorHandles);
  dock_->commits = 0;
  ShowSingle("x");
  Windows().Type("\n");
  EXPECT_EQ(dock_->commits, 1);
}

// The window goes with its editors while the host lives on; made again on the next window, the
// editors act on their keys as the first ones did.
TEST_F(TableCellEditorHostTest, EditorsMadeAgainAfterTheirWindowWentStillActOnKeys) {
  std::vector<std::string> commits;
  TableCellEditorHost host;
  const auto create = [&] {
    // These callbacks do not hide the editor, unlike the dock's, so the edit stays open after a
    // commit. This host is separate from the dock's own, and the dock's OnDestroy does not reach
    // it.
    host.Create(
        dock_->GetHwnd(), nullptr, 0, 20, [&] { commits.push_back(host.CurrentText()); }, [] {});
  };
  create();
  HWND first = host.SingleLineEditor();
  // Closing destroys the child edit controls too, leaving the host with handles to windows that no
  // longer exist.
  dock_->Close();
  ASSERT_FALSE(IsWindow(first));
  dock_->Show(false, true);
  ASSERT_NE(dock_->GetHwnd(), nullptr);
  create();
  ASSERT_TRUE(IsWindow(host.SingleLineEditor()));
  host.ShowTextEditor(RECT{10, 40, 210, 64}, "", 0, 0, false, "", "", false, POINT{});
  ASSERT_TRUE(Windows().Type("abc").ok);
  ASSERT_TRUE(Windows().Key(VK_RETURN).ok);
  // Exactly one entry: the second Create must wire up the new control, and must not make one Enter
  // commit twice.
  EXPECT_EQ(commits, std::vector<std::string>{"abc"});
}

TEST_F(TableCellEditorHostTest, FocusLossBehaviours) {
  struct Case {
    TableCellEditorFocusLossBehavior behavior;
    int commits, cancels;
  };
  const Case cases[] = {{TableCellEditorFocusLossBehavior::kCommit, 1, 0},
                        {TableCellEditorFocusLossBehavior::kCancel, 0, 1},
                        {TableCellEditorFocusLossBehavior::kKeep, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.behavior));
    dock_->commits = dock_->cancels = 0;
    Editors().SetFocusLossBehavior(c.behavior);
    ShowSingle("v");
    // Focus moving to the other editor is not a loss.
    SetFocus(Editors().MultiLineEditor());
    SetFocus(Editors().SingleLineEditor());
    EXPECT_EQ(dock_->commits + dock_->cancels, 0);
    // The dock itself is neither of the two editors, so this move counts as a loss.
    SetFocus(dock_->GetHwnd());
    EXPECT_EQ(dock_->commits, c.commits);
    EXPECT_EQ(dock_->cancels, c.cancels);
    // Under kKeep the edit is still open at this point and has to be ended before the next row.
    Editors().Hide(false);
  }
  Editors().SetFocusLossBehavior(TableCellEditorFocusLossBehavior::kKeep);
  // The yes-or-no form knows just two behaviours: true stands for kCommit and false for kCancel,
  // so kKeep reads as false.
  EXPECT_FALSE(Editors().CommitOnFocusLoss());
  Editors().SetCommitOnFocusLoss(false);
  EXPECT_EQ(Editors().FocusLossBehavior(), TableCellEditorFocusLossBehavior::kCancel);
  Editors().SetCommitOnFocusLoss(true);
  EXPECT_EQ(Editors().FocusLossBehavior(), TableCellEditorFocusLossBehavior::kCommit);
}

TEST_F(TableCellEditorHostTest, RibbonPillEditorCommitsOnFocusLossOnlyWithEnterDown) {
  Editors().SetVisualContext(ControlContext::kRibbonPill);
  Editors().SetReservedKeyPolicy(TableCellEditorReservedKeyPolicy::kOwnerHandles);
  Editors().SetFocusLossBehavior(TableCellEditorFocusLossBehavior::kKeep);
  HWND parent = dock_->GetHwnd();
  // The owner's key routing takes Enter by moving the focus away while the key is down.
  ShowSingle("");
  // Returning false lets the edit control take the character, as for the "7" below. Returning true
  // consumes it, after the focus has already moved and the commit has happened.
  Editors().SetCharInputHandler([parent](HWND, unsigned ch) {
    if (ch != '\r') return false;
    SetFocus(parent);
    return true;
  });
  Windows().Type("7");
  Windows().Key(VK_RETURN);
  EXPECT_EQ(dock_->commits, 1);
  EXPECT_EQ(dock_->commitTexts.back(), "7");
  // The same move with no key down cancels, although the behaviour is kKeep: in a ribbon pill a
  // lost focus ends the edit either way.
  ShowSingle("8");
  SetFocus(parent);
  EXPECT_EQ(dock_->cancels, 1);
}

TEST_F(TableCellEditorHostTest, TabAndShiftTabNavigate) {
  std::vector<bool> moves;
  Editors().SetCommitNavigationHandler([&moves](bool backwards) { moves.push_back(backwards); });
  ShowSingle("ab");
  Windows().Key(VK_TAB);
  // The first modifier flag is Shift. The handler only records the direction, so the edit is still
  // open for this second press.
  Windows().Key(VK_TAB, windowing::Modifiers{true, false, false});
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_FALSE(moves[0]);
  EXPECT_TRUE(moves[1]);
  EXPECT_EQ(SingleText(), "ab");
}

TEST_F(TableCellEditorHostTest, RejectedCharacterShowsTheErrorUntilAnAcceptedOne) {
  Editors().SetCharFilter([](unsigned ch) { return ch >= '0' && ch <= '9'; });
  ShowSingle("");
  // The filter lets digits through, so "1" goes in and "a" is refused, leaving the error showing.
  Windows().Type("1a");
  EXPECT_EQ(SingleText(), "1");
  EXPECT_TRUE(Editors().IsShowingInputError());
  Windows().Type("2");
  EXPECT_FALSE(Editors().IsShowingInputError());
  Windows().Type("x");
  EXPECT_TRUE(Editors().IsShowingInputError());
  // Deleting clears the error as an accepted character does: "x" never went in, so the text goes
  // from "12" to "1".
  Windows().Key(VK_BACK);
  EXPECT_FALSE(Editors().IsShowingInputError());
  EXPECT_EQ(SingleText(), "1");
  Editors().SetCharFilter(nullptr);
}

TEST_F(TableCellEditorHostTest, TimecodeKeypadRunsAsTheCharacterHandler) {
  std::vector<std::string> changes;
  ShowSingle("");
  // The formatter gets each character before the edit control and rewrites the whole text itself.
  Editors().SetCharInputHandler([](HWND editor, unsigned ch) {
    return TimecodeInputFormatter::HandleEditChar(editor, ch, 25.0);
  });
  Editors().SetTextChangedHandler([&changes](const std::string& text) { changes.push_back(text); });
  Windows().Type("1234");
  // Digits enter from the right and push the earlier ones left, so 1, 2, 3, 4 fill the last two
  // fields as 12.34. Backspace takes the last digit off again and the rest moves right: 123 reads
  // as 01.23.
  EXPECT_EQ(SingleText(), "00:00:12.34");
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back(), "00:00:12.34");
  Windows().Key(VK_BACK);
  EXPECT_EQ(SingleText(), "00:00:01.23");
  // Hiding ends the per-edit handlers.
  Editors().Hide(false);
  ShowSingle("");
  Windows().Type("12");
  // Without the formatter the digits stay as typed.
  EXPECT_EQ(SingleText(), "12");
}

TEST_F(TableCellEditorHostTest, InsertTextAtCaretWithAReversedSelection) {
  int calls = 0;
  std::string last;
  ShowSingle("abcdef");
  Editors().SetTextChangedHandler([&](const std::string& text) {
    ++calls;
    last = text;
  });
  // The anchor lies after the caret, yet the range is still 1 to 4. "bcd" is replaced by "XY" and
  // the caret lands at 1 + 2 = 3. Moving the selection is not an edit.
  SendMessage(Editors().SingleLineEditor(), EM_SETSEL, 4, 1);
  EXPECT_FALSE(Editors().HasUserEdits());
  Editors().InsertTextAtCaret("XY");
  EXPECT_EQ(SingleText(), "aXYef");
  // A keypad key is the user's edit like a typed one.
  EXPECT_TRUE(Editors().HasUserEdits());
  // Replacing a selection reports one change, with the final text, and not a removal followed by
  // an insertion.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(last, "aXYef");
  int start = -1, end = -1;
  Windows().TryGetEditSelection(Editors().SingleLineEditor(), &start, &end);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(end, 3);
}

TEST_F(TableCellEditorHostTest, ReentrantTextChangeCallsTheHandlerOnce) {
  int calls = 0;
  bool nested = false;
  ShowSingle("");
  Editors().SetTextChangedHandler([&](const std::string&) {
    ++calls;
    // Calls back into the host while it is still reporting a change. The nested call answers true,
    // since the control is its own, but does not run the handler again; without that guard this
    // would recurse without end.
    nested = Editors().HandleNativeTextChanged(Editors().SingleLineEditor());
  });
  Windows().Type("q");
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(nested);
  // A window that is not one of its editors is refused.
  EXPECT_FALSE(Editors().HandleNativeTextChanged(dock_->GetHwnd()));
}

TEST_F(TableCellEditorHostTest, ShowingANewEditKeepsTheHandlersInstalledForIt) {
  int calls = 0;
  ShowSingle("first");
  Editors().SetTextChangedHandler([&](const std::string&) { ++calls; });
  Editors().Hide(false);
  // Installed between Hide and the next show, which is how a caller prepares the coming edit. The
  // step of 100 tells this handler from the first: a total of 100 means that it ran once and the
  // old one not at all.
  Editors().SetTextChangedHandler([&](const std::string&) { calls += 100; });
  ShowSingle("second");
  // Drops whatever setting the new text may have reported, so that only the typed character
  // counts.
  calls = 0;
  Windows().Type("!");
  EXPECT_EQ(calls, 100);
}

TEST_F(TableCellEditorHostTest, ControlZUndoesAndRedoesAndReportsTheText) {
  const windowing::Modifiers control{false, true, false};
  const std::function<void(const char*)> shows[] = {
      [this](const char* text) { ShowSingle(text); },
      [this](const char* text) {
        Editors().ShowMultilineEditor(RECT{10, 40, 310, 140}, text, 4, 4, 4, 4, 0, false, POINT{});
        // Selects everything so that the typed "7" replaces the text, as it does in the
        // single-line editor.
        SendMessage(Editors().MultiLineEditor(), EM_SETSEL, 0, -1);
      },
  };
  for (const auto& show : shows) {
    std::vector<std::string> reported;
    show("12.5");
    Editors().SetTextChangedHandler([&](const std::string& text) { reported.push_back(text); });
    Windows().Type("7");
    // Forgets the report for the typed "7" and leaves the two made by the shortcuts.
    reported.clear();
    Windows().Key('Z', control);
    EXPECT_EQ(Editors().CurrentText(), "12.5");
    // There is one level of undo, so a second press goes back to "7" instead of further into the
    // past.
    Windows().Key('Z', control);
    EXPECT_EQ(Editors().CurrentText(), "7");
    EXPECT_EQ(reported, (std::vector<std::string>{"12.5", "7"}));
    show("fresh");
    // A new edit starts with nothing to undo, so the text of the one before cannot come back.
    Windows().Key('Z', control);
    EXPECT_EQ(Editors().CurrentText(), "fresh");
    EXPECT_EQ(dock_->commits + dock_->cancels, 0);
  }
}

// Control+A selects the whole text; other Control keys keep the selection, so a paste goes to
// the caret and leaves the text around it.
TEST_F(TableCellEditorHostTest, OnlyControlASelectsAllAndPasteGoesToTheCaret) {
  const windowing::Modifiers control{false, true, false};
  ShowSingle("12");
  // Showing the editor selected "12", and a paste would replace it. With the caret at the end the
  // result is "123".
  SendMessage(Editors().SingleLineEditor(), EM_SETSEL, 2, 2);
  Windows().SetClipboardText("3");
  Windows().Key('V', control);
  EXPECT_EQ(SingleText(), "123");
  Windows().Key('A', control);
  int start = -1, end = -1;
  ASSERT_TRUE(Windows().TryGetEditSelection(Editors().SingleLineEditor(), &start, &end));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 3);
}

TEST_F(TableCellEditorHostTest, ShiftEnterBreaksALineInTheNotesEditor) {
  Editors().ShowMultilineEditor(RECT{10, 40, 310, 140}, "a", 4, 4, 4, 4, 0, false, POINT{});
  EXPECT_EQ(Editors().ActiveKind(), kEditorKindMultiLine);
  // Puts the caret after "a", so the line break goes there and "b" starts the second line.
  SendMessage(Editors().MultiLineEditor(), EM_SETSEL, 1, 1);
  Windows().Key(VK_RETURN, windowing::Modifiers{true, false, false});
  Windows().Type("b");
  EXPECT_EQ(Editors().CurrentText(), "a\r\nb");
  EXPECT_EQ(dock_->commits, 0);
  TableCellMultilineScrollInfo info;
  ASSERT_TRUE(Editors().GetActiveMultilineScrollInfo(&info));
  EXPECT_EQ(info.lineCount, 2);
  EXPECT_EQ(info.visibleLineCount, 1);
  Windows().Key(VK_RETURN);
  EXPECT_EQ(dock_->commits, 1);
  EXPECT_EQ(dock_->commitTexts.back(), "a\r\nb");
  // Enter committed and the dock's callback hid the editor, so no multi-line edit is active to
  // describe.
  EXPECT_FALSE(Editors().GetActiveMultilineScrollInfo(&info));
}

TEST_F(TableCellEditorHostTest, TableCellEditorSwallowsTheContextMenu) {
  ShowSingle("x");
  const RECT r = Windows().ScreenRect(Editors().SingleLineEditor());
  Windows().Click(POINT{r.left + 5, r.top + 5}, windowing::MouseButton::kRight, false);
  EXPECT_TRUE(Windows().ShownMenus().empty());
  // Takes effect on the editor that is already open. The first click showed no menu, so a total of
  // one belongs to the second click.
  Editors().SetVisualContext(ControlContext::kRibbonPill);
  Windows().Click(POINT{r.left + 5, r.top + 5}, windowing::MouseButton::kRight, false);
  EXPECT_EQ(Windows().ShownMenus().size(), 1u);
}

TEST(NativeControlsTest, ShortcutHelpersAnswerFalseAndTheActivityIsHeldOnce) {
  MSG message{};
  message.message = WM_KEYDOWN;
  message.wParam = 'V';
  EXPECT_FALSE(HandleNativeTextShortcut(&message, nullptr));
  // The callback accepts every key, yet the answer is still false and the message keeps its 'V'.
  EXPECT_FALSE(
      NormalizeNativeLetterShortcut(&message, [](char, bool, bool, bool, bool) { return true; }));
  EXPECT_EQ(message.wParam, static_cast<WPARAM>('V'));
  EXPECT_EQ(kLetterByKeyCode[6], 'Z');
  // Zero marks a key code without a letter.
  EXPECT_EQ(kLetterByKeyCode[10], 0);
  EXPECT_EQ(kLetterByKeyCode[46], 'M');
  // Releasing what was never held changes nothing.
  HoldProcessResponsive(false);
  EXPECT_FALSE(IsProcessResponsiveHeld());
  HoldProcessResponsive(true);
  // Holds are not counted: after two of them, one release is enough.
  HoldProcessResponsive(true);
  EXPECT_TRUE(IsProcessResponsiveHeld());
  HoldProcessResponsive(false);
  EXPECT_FALSE(IsProcessResponsiveHeld());
}

}  // namespace
}  // namespace vlt3::ui
