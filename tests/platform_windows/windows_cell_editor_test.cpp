// The cell editors on real EDIT controls under Wine: Enter and Escape act once, focus loss by
// surface, Shift+Enter in notes, refused and supplementary characters, the notes editor's wheel,
// Up/Down and end-of-text caret, and the fitting of the adornments.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include <string>
#include <vector>

#include "platform/winapi/winapi.h"
#include "platform/windows/windows_cell_editor.h"
#include "platform_windows/edit_test_frame.h"
#include "ui/native_controls.h"
#include "ui/table_cell_editor_host.h"
#include "ui/theme_manager.h"

namespace vlt3::ui {
namespace {

constexpr COLORREF kCaretColour = RGB(200, 0, 200);

class CellEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEditTestTheme(MakeColor(200, 0, 200));  // the drawn caret's colour
    frame_ = CreateEditTestFrame(L"VLT3CellEditorTestFrame", &FrameProc, 500, 400);
    ASSERT_NE(frame_, nullptr);
    SetPropW(frame_, L"VLT3TestEditors", &editors_);
    other_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 300, 300, 80, 24, frame_,
                             nullptr, nullptr, nullptr);
    editors_.Create(
        frame_, ThemeManager::Get().GetNativeFont(BackendFontRole::kBody), 0, 20,
        [this] {
          ++commits_;
          committed_ = editors_.CurrentText();
          editors_.Hide(false);
        },
        [this] {
          ++cancels_;
          editors_.Hide(false);
        });
    ASSERT_NE(editors_.SingleLineEditor(), nullptr);
    ASSERT_NE(editors_.MultiLineEditor(), nullptr);
    SetForegroundWindow(frame_);
    Pump();
  }
  void TearDown() override {
    editors_.Destroy();
    if (frame_ != nullptr) {
      RemovePropW(frame_, L"VLT3TestEditors");
      DestroyWindow(frame_);
    }
    SetKeys({});
  }

  // The owner forwards the editors' change notices, as the view containers do.
  static LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* editors = static_cast<TableCellEditorHost*>(GetPropW(window, L"VLT3TestEditors"));
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && editors != nullptr) {
      editors->HandleNativeTextChanged(reinterpret_cast<HWND>(lParam));
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
  static void Pump() {
    MSG message;
    for (int i = 0; i < 200 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  static void SetKeys(std::initializer_list<int> held) {
    BYTE keys[256] = {};
    for (const int key : held) keys[key] = 0x80;
    SetKeyboardState(keys);
  }
  static void SendKey(WORD key, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof(input));
  }
  // The key held as the keyboard sees it; Wine takes a moment to see it.
  static bool HoldKey(WORD key) {
    for (int i = 0; i < 100; ++i) {
      SendKey(key, true);
      if (GetAsyncKeyState(key) < 0) return true;
      Sleep(10);
    }
    return false;
  }
  void ShowSingle(const char* text, int width = 200, const char* prefix = "",
                  const char* suffix = "") {
    editors_.ShowTextEditor(RECT{10, 10, 10 + width, 34}, text, 4, 4, false, prefix, suffix, false,
                            POINT{});
  }
  // Lines "0", "1", ... in a notes editor five lines high.
  void ShowNotes(const std::string& text) {
    const int lineHeight = MultilineLineHeight(editors_.MultiLineEditor());
    editors_.ShowMultilineEditor(RECT{10, 50, 250, 50 + 5 * lineHeight}, text.c_str(), 0, 0, 0, 0,
                                 0, false, POINT{});
  }
  static std::string NumberedLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i > 0 ? "\r\n" : "") + std::to_string(i);
    return text;
  }
  HWND Single() const { return editors_.SingleLineEditor(); }
  HWND Notes() const { return editors_.MultiLineEditor(); }
  static int FirstLine(HWND edit) {
    return static_cast<int>(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
  }
  static int Caret(HWND edit) {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return start == end ? static_cast<int>(start) : -1;
  }
  static COLORREF PixelAt(HWND window, int x, int y) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    HDC dc = GetDC(window);
    const COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return color;
  }

  HWND frame_ = nullptr;
  HWND other_ = nullptr;
  TableCellEditorHost editors_;
  int commits_ = 0;
  int cancels_ = 0;
  std::string committed_;
};

TEST_F(CellEditor, SingleLineEditorIsThemed) {
  // The single-line editor paints itself in the theme: a focused field has the focus frame.
  ShowSingle("12");
  Pump();
  EXPECT_EQ(PixelAt(Single(), 0, 0), RGB(0, 128, 0));
}

TEST_F(CellEditor, EnterAndEscapeActOncePerPress) {
  struct Case {
    WPARAM key;
    wchar_t character;
    int commits;
    int cancels;
  };
  for (const Case& c : {Case{VK_RETURN, L'\r', 1, 0}, Case{VK_ESCAPE, 27, 0, 1}}) {
    commits_ = cancels_ = 0;
    // The key-down and the character it makes, sent as the message loop delivers them.
    ShowSingle("12");
    SendMessageW(Single(), WM_KEYDOWN, c.key, 1);
    SendMessageW(Single(), WM_CHAR, c.character, 1);
    // And posted, the character made by TranslateMessage.
    ShowSingle("34");
    PostMessageW(Single(), WM_KEYDOWN, c.key, 1);
    Pump();
    EXPECT_EQ(commits_, 2 * c.commits) << c.key;
    EXPECT_EQ(cancels_, 2 * c.cancels) << c.key;
  }
  EXPECT_EQ(committed_, "34");
}

TEST_F(CellEditor, FocusLossCommitsOrCancelsBySurface) {
  // Context 1 commits when Enter is held at that moment, else cancels, whatever the behaviour.
  editors_.SetVisualContext(ControlContext::kRibbonPill);
  editors_.SetFocusLossBehavior(TableCellEditorFocusLossBehavior::kKeep);
  ShowSingle("5");
  ASSERT_TRUE(HoldKey(VK_RETURN));
  SetFocus(other_);
  SendKey(VK_RETURN, false);
  MSG dropped;
  while (PeekMessageW(&dropped, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
  EXPECT_EQ(commits_, 1);
  EXPECT_EQ(committed_, "5");
  ShowSingle("6");
  SetFocus(other_);
  EXPECT_EQ(commits_, 1);
  EXPECT_EQ(cancels_, 1);

  // Context 0 follows the behaviour; the focus moving between the editors is no loss.
  editors_.SetVisualContext(ControlContext::kTableCell);
  struct Case {
    TableCellEditorFocusLossBehavior behavior;
    int commits;
    int cancels;
  };
  for (const Case& c : {Case{TableCellEditorFocusLossBehavior::kCommit, 1, 0},
                        Case{TableCellEditorFocusLossBehavior::kCancel, 0, 1},
                        Case{TableCellEditorFocusLossBehavior::kKeep, 0, 0}}) {
    commits_ = cancels_ = 0;
    editors_.SetFocusLossBehavior(c.behavior);
    ShowSingle("7");
    SetFocus(Notes());
    EXPECT_EQ(commits_ + cancels_, 0);
    SetFocus(Single());
    SetFocus(other_);
    EXPECT_EQ(commits_, c.commits);
    EXPECT_EQ(cancels_, c.cancels);
    editors_.Hide(false);
  }
}

TEST_F(CellEditor, ShiftEnterBreaksANotesLineAndReportsTheText) {
  std::vector<std::string> reported;
  editors_.SetTextChangedHandler([&](const std::string& text) { reported.push_back(text); });
  ShowNotes("ab");
  SendMessageW(Notes(), EM_SETSEL, 1, 1);
  SetKeys({VK_SHIFT});
  SendMessageW(Notes(), WM_KEYDOWN, VK_RETURN, 1);
  SendMessageW(Notes(), WM_CHAR, L'\r', 1);
  SetKeys({});
  EXPECT_EQ(editors_.CurrentText(), "a\r\nb");
  EXPECT_EQ(reported, std::vector<std::string>{"a\r\nb"});
  EXPECT_EQ(Caret(Notes()), 3);
  EXPECT_EQ(commits_, 0);
  // Enter alone commits the notes, once.
  SendMessageW(Notes(), WM_KEYDOWN, VK_RETURN, 1);
  SendMessageW(Notes(), WM_CHAR, L'\r', 1);
  EXPECT_EQ(commits_, 1);
  EXPECT_EQ(committed_, "a\r\nb");
}

TEST_F(CellEditor, RefusedCharacterShowsTheErrorFrameUntilAnAcceptedOne) {
  editors_.SetCharFilter([](unsigned ch) { return ch >= '0' && ch <= '9'; });
  ShowSingle("1");
  SendMessageW(Single(), EM_SETSEL, 1, 1);
  SendMessageW(Single(), WM_CHAR, L'x', 1);
  EXPECT_EQ(editors_.CurrentText(), "1");
  EXPECT_TRUE(editors_.IsShowingInputError());
  EXPECT_EQ(PixelAt(Single(), 0, 0), RGB(200, 40, 40));
  EXPECT_EQ(PixelAt(Single(), 199, 23), RGB(200, 40, 40));
  SendMessageW(Single(), WM_CHAR, L'2', 1);
  EXPECT_EQ(editors_.CurrentText(), "12");
  EXPECT_FALSE(editors_.IsShowingInputError());
  EXPECT_EQ(PixelAt(Single(), 0, 0), RGB(0, 128, 0));
  // A new edit starts without the error.
  SendMessageW(Single(), WM_CHAR, L'y', 1);
  ShowSingle("3");
  EXPECT_EQ(GetPropW(Single(), L"VLT3ThemedEditError"), nullptr);
}

TEST_F(CellEditor, SurrogatePairReachesTheFilterAsOneCharacter) {
  std::vector<unsigned> seen;
  editors_.SetCharFilter([&](unsigned ch) {
    seen.push_back(ch);
    return true;
  });
  ShowSingle("");
  for (const wchar_t unit : std::wstring(L"a\U0001F600\u20AC")) {
    SendMessageW(Single(), WM_CHAR, unit, 1);
  }
  EXPECT_EQ(seen, (std::vector<unsigned>{'a', 0x1F600, 0x20AC}));
  EXPECT_EQ(editors_.CurrentText(), "a\xF0\x9F\x98\x80\xE2\x82\xAC");
  EXPECT_EQ(GetWindowTextLengthW(Single()), 4);
  // A refused one leaves neither half behind.
  editors_.SetCharFilter([](unsigned ch) { return ch < 0x10000; });
  for (const wchar_t unit : std::wstring(L"\U0001F601")) {
    SendMessageW(Single(), WM_CHAR, unit, 1);
  }
  EXPECT_EQ(GetWindowTextLengthW(Single()), 4);
  EXPECT_TRUE(editors_.IsShowingInputError());
}

TEST_F(CellEditor, EveryWheelMessageScrollsThreeLines) {
  ShowNotes(NumberedLines(30));
  ASSERT_EQ(FirstLine(Notes()), 0);
  struct Case {
    short delta;
    int first;
  };
  // A notch, a high-resolution step, and back up.
  for (const Case& c : {Case{-120, 3}, Case{-30, 6}, Case{120, 3}, Case{30, 0}}) {
    SendMessageW(Notes(), WM_MOUSEWHEEL, MAKEWPARAM(0, c.delta), 0);
    EXPECT_EQ(FirstLine(Notes()), c.first) << c.delta;
  }
  TableCellMultilineScrollInfo info;
  ASSERT_TRUE(editors_.GetActiveMultilineScrollInfo(&info));
  EXPECT_EQ(info.lineCount, 30);
  EXPECT_EQ(info.visibleLineCount, 5);
  // The owner's scroll bar: by lines and to a line, held inside the lines.
  EXPECT_TRUE(editors_.ScrollActiveMultiline(4));
  EXPECT_EQ(FirstLine(Notes()), 4);
  EXPECT_TRUE(editors_.SetActiveMultilineFirstVisibleLine(99));
  EXPECT_EQ(FirstLine(Notes()), 25);
  EXPECT_TRUE(editors_.ScrollActiveMultiline(-30));
  EXPECT_EQ(FirstLine(Notes()), 0);
  // Nothing to scroll when every line shows.
  ShowNotes("one\r\ntwo");
  EXPECT_FALSE(editors_.ScrollActiveMultiline(3));
}

TEST_F(CellEditor, DownFromACaretScrolledOutOfView) {
  // Line 0 "0000", line 1 "11", then numbered lines: the caret at column 3 of line 0.
  ShowNotes("0000\r\n11\r\n" + NumberedLines(30));
  SetFocus(Notes());
  SendMessageW(Notes(), EM_SETSEL, 3, 3);
  SendMessageW(Notes(), EM_LINESCROLL, 0, 10);
  ASSERT_EQ(FirstLine(Notes()), 10);
  SendMessageW(Notes(), WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(Caret(Notes()), 6 + 2);  // line 1 is shorter: its end
  EXPECT_LE(FirstLine(Notes()), 1);
  // In view, the EDIT's own step serves.
  SendMessageW(Notes(), WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(SendMessageW(Notes(), EM_LINEFROMCHAR, Caret(Notes()), 0), 2);
}

TEST_F(CellEditor, CaretAfterTheLastCharacterIsDrawn) {
  ShowNotes("ab\r\ncd");
  SetFocus(Notes());
  SendMessageW(Notes(), EM_SETSEL, 6, 6);
  HideCaret(Notes());  // the system caret, so only the drawn one shows
  RECT format{};
  SendMessageW(Notes(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  const int lineHeight = MultilineLineHeight(Notes());
  int x = -1;
  int y = -1;
  ASSERT_TRUE(
      EndOfTextCaretPosition(Notes(), 6, format, format.top, format.bottom, lineHeight, &x, &y));
  EXPECT_EQ(x, format.left + MeasureEditTextRunWidth(Notes(), 4, 2));
  const LRESULT lineStart = SendMessageW(Notes(), EM_POSFROMCHAR, 4, 0);
  EXPECT_EQ(y, static_cast<short>(HIWORD(lineStart)));
  // Not at the end of the text: no position from here.
  EXPECT_FALSE(
      EndOfTextCaretPosition(Notes(), 5, format, format.top, format.bottom, lineHeight, &x, &y));
  EXPECT_EQ(PixelAt(Notes(), x, y + lineHeight / 2), kCaretColour);
  // Without the focus (the edit kept open) no caret is drawn.
  editors_.SetFocusLossBehavior(TableCellEditorFocusLossBehavior::kKeep);
  SetFocus(other_);
  EXPECT_NE(PixelAt(Notes(), x, y + lineHeight / 2), kCaretColour);
}

TEST_F(CellEditor, AdornmentsShowOnlyWhereTheyFit) {
  HWND edit = Single();
  HDC dc = GetDC(edit);
  HGDIOBJ previous = SelectObject(dc, ThemeManager::Get().GetNativeFont(BackendFontRole::kBody));
  const auto width = [&](const wchar_t* text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
    return static_cast<int>(size.cx);
  };
  const int prefix = width(L"to") + 2;
  const int suffix = width(L"frames") + 2;
  const int text = width(L"12");
  SelectObject(dc, previous);
  ReleaseDC(edit, dc);
  const int chrome = 4 + 4 + 6;  // the insets and the fixed room
  struct Case {
    int width;
    bool prefix;
    bool suffix;
  };
  for (const Case& c : {Case{chrome + prefix + suffix + text, true, true},
                        Case{chrome + prefix + suffix + text - 1, true, false},
                        Case{chrome + prefix + text, true, false},
                        Case{chrome + prefix + text - 1, false, false}}) {
    ShowSingle("12", c.width, "to", "frames");
    EXPECT_EQ(GetPropW(edit, L"VLT3ThemedEditPrefixText") != nullptr, c.prefix) << c.width;
    EXPECT_EQ(GetPropW(edit, L"VLT3ThemedEditSuffixText") != nullptr, c.suffix) << c.width;
    const LRESULT margins = SendMessageW(edit, EM_GETMARGINS, 0, 0);
    EXPECT_EQ(LOWORD(margins), 4 + (c.prefix ? prefix : 0)) << c.width;
    EXPECT_EQ(HIWORD(margins), 4 + (c.suffix ? suffix : 0)) << c.width;
  }
}

}  // namespace
}  // namespace vlt3::ui
