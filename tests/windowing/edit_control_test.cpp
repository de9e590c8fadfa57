/*
 * Drives an edit control through window messages, typed text, keys and clicks, and checks its
 * text, selection, undo and the EN_CHANGE notices its parent gets. Each test starts from the
 * parent and the single-line edit made in SetUp and reads results back through Text and Selection.
 * WatchChanges installs a hook that stores the edit's text at the moment the parent is notified,
 * and Changes hands back that list. Selection positions and lengths are byte offsets into UTF-8
 * text, so one character can move them by up to four.
 */
#include "window_test_support.h"

namespace vlt3::test {
namespace {

class EditControlTest : public WindowTest {
 protected:
  void SetUp() override {
    // The parent has to exist first, because MakeEdit creates the edit as its child.
    parent_ = MakeTop(0, 0, 300, 100);
    edit_ = MakeEdit(0);
  }
  // Every edit made here gets the id 42, the one WatchChanges looks for, so a second edit in a
  // test would be recorded as well.
  HWND MakeEdit(DWORD extra) {
    return CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | extra, 10, 10, 200, 24, parent_,
                          reinterpret_cast<HMENU>(intptr_t{42}), nullptr, nullptr);
  }
  std::string Text(HWND edit) {
    // Room for 255 bytes and the terminator; keep test texts shorter than that.
    char buffer[256];
    GetWindowText(edit, buffer, sizeof(buffer));
    return buffer;
  }
  std::pair<int, int> Selection(HWND edit) {
    DWORD start = 0, end = 0;
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end)};
  }
  // SWELL's edits answer no EM_UNDO: Control+Z undoes. True when the text changed.
  bool UndoByKey() {
    // Keys go to the focus window, so without this the Control+Z might reach another window and
    // the text would look unchanged.
    SetFocus(edit_);
    const std::string before = Text(edit_);
    system_.Key('Z', vlt3::windowing::Modifiers{false, true, false});
    return Text(edit_) != before;
  }
  // The texts the parent could read at each EN_CHANGE.
  std::vector<std::string> Changes() {
    std::vector<std::string> texts;
    for (const std::string& t : changes_) texts.push_back(t);
    return texts;
  }
  void WatchChanges() {
    // Assigning the hook replaces the one set before. The text is read inside the notification, so
    // an entry shows what the parent could see at that point and not the final text.
    Hook() = [this](HWND w, UINT m, WPARAM wp, LPARAM lp, LRESULT*) {
      if (w == parent_ && m == WM_COMMAND && HIWORD(wp) == EN_CHANGE && LOWORD(wp) == 42) {
        changes_.push_back(Text(reinterpret_cast<HWND>(lp)));
      }
      return false;
    };
  }

  HWND parent_ = nullptr;
  HWND edit_ = nullptr;
  std::vector<std::string> changes_;
};

TEST_F(EditControlTest, TypingBuildsUtf8TextAndTellsTheParent) {
  WatchChanges();
  SetFocus(edit_);
  // The four characters take 1, 2, 3 and 4 bytes. One notice is expected for each, none of them
  // showing part of a character.
  system_.Type("añ€😀");
  EXPECT_EQ(Text(edit_), "añ€😀");
  EXPECT_EQ(Changes(), (std::vector<std::string>{"a", "añ", "añ€", "añ€😀"}));
  // Backspace removes all four bytes of the emoji at once and sends the fifth notice counted
  // below.
  SendMessage(edit_, WM_CHAR, VK_BACK, 0);
  EXPECT_EQ(Text(edit_), "añ€");
  SendMessage(edit_, WM_CHAR, 0xD83D, 0);  // a lone surrogate half is refused
  // 0x110000 is one past the last Unicode code point and 0x07 is a control character; neither
  // changes the text nor sends a notice.
  SendMessage(edit_, WM_CHAR, 0x110000, 0);
  SendMessage(edit_, WM_CHAR, 0x07, 0);
  EXPECT_EQ(Text(edit_), "añ€");
  EXPECT_EQ(Changes().size(), 5u);
  // The length counts bytes: 1 + 2 + 3.
  EXPECT_EQ(GetWindowTextLength(edit_), 6);
}

TEST_F(EditControlTest, SelectionStaysOnCharacterBoundaries) {
  SetWindowText(edit_, "añ€x");  // bytes: a=0, ñ=1..2, €=3..5, x=6
  struct Case {
    int start, end;
    std::pair<int, int> expected;
  };
  // An offset inside a character moves back to its first byte: 2 lies in ñ and gives 1, 4 lies in
  // € and gives 3. An end of -1 or past the text becomes the length, 7, and a negative start
  // becomes 0.
  const Case cases[] = {
      {0, -1, {0, 7}}, {2, 4, {1, 3}}, {4, 100, {3, 7}}, {-5, 2, {0, 1}}, {6, 6, {6, 6}}};
  for (const Case& c : cases) {
    // Going through intptr_t keeps the sign, so -5 reaches the edit as a negative start.
    SendMessage(edit_, EM_SETSEL, static_cast<WPARAM>(static_cast<intptr_t>(c.start)), c.end);
    EXPECT_EQ(Selection(edit_), c.expected) << c.start << "," << c.end;
  }
  // Selects ñ and €. The cut sequence put in their place becomes the three-byte replacement
  // character, so the caret ends at 1 + 3 = 4.
  SendMessage(edit_, EM_SETSEL, 1, 6);
  WatchChanges();
  SendMessage(edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("\xC3"));  // cut sequence
  EXPECT_EQ(Text(edit_), "a\xEF\xBF\xBDx");
  EXPECT_EQ(Selection(edit_), (std::pair<int, int>{4, 4}));
  EXPECT_EQ(Changes().size(), 1u);
  char small[3];
  SetWindowText(edit_, "€€");
  // One € needs three bytes plus the terminator, and the buffer holds three in all, so the result
  // is empty.
  EXPECT_EQ(GetWindowText(edit_, small, sizeof(small)), 0);  // never half a character
  EXPECT_STREQ(small, "");
  int start = -1, end = -1;
  EXPECT_FALSE(system_.TryGetEditSelection(parent_, &start, &end));  // not an edit
  // A refused query leaves its outputs as they were.
  EXPECT_EQ(start, -1);
  EXPECT_FALSE(system_.TryGetEditLook(parent_, nullptr));
  for (HWND w : {edit_, parent_}) {  // a buffer of no size is left alone
    char untouched[4] = "zz";
    EXPECT_EQ(GetWindowText(w, untouched, 0), 0);
    EXPECT_STREQ(untouched, "zz");
  }
  SetWindowText(edit_, "Cue\xFF 1");  // a stray byte is replaced and its neighbours kept
  EXPECT_EQ(Text(edit_), "Cue\xEF\xBF\xBD 1");
}

TEST_F(EditControlTest, SingleLineDropsLineBreaksAndMultiLineKeepsThem) {
  SetWindowText(edit_, "one\r\ntwo");
  EXPECT_EQ(Text(edit_), "onetwo");
  SendMessage(edit_, WM_CHAR, '\r', 0);
  SendMessage(edit_, WM_CHAR, '\t', 0);
  EXPECT_EQ(Text(edit_), "onetwo");
  HWND multi = MakeEdit(ES_MULTILINE | ES_WANTRETURN);
  SetWindowText(multi, "one");
  // Puts the caret after "one". Enter then adds the two bytes \r\n, and the tab goes in as text.
  SendMessage(multi, EM_SETSEL, 3, 3);
  SendMessage(multi, WM_CHAR, '\r', 0);
  SendMessage(multi, WM_CHAR, '\t', 0);
  SendMessage(multi, WM_CHAR, 't', 0);
  EXPECT_EQ(Text(multi), "one\r\n\tt");
}

TEST_F(EditControlTest, KeysMoveTheCaretAndClipboardKeysWork) {
  SetWindowText(edit_, "ab€");
  SendMessage(edit_, EM_SETSEL, 5, 5);
  // € fills bytes 2 to 4, so one step left goes from 5 to 2, and Delete there removes all three
  // bytes.
  SendMessage(edit_, WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(Selection(edit_), (std::pair<int, int>{2, 2}));
  SendMessage(edit_, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(Text(edit_), "ab");
  SendMessage(edit_, WM_CHAR, 1, 0);  // Ctrl+A
  SendMessage(edit_, WM_CHAR, 3, 0);  // Ctrl+C
  EXPECT_EQ(system_.ClipboardText(), "ab");
  // Drops the selection left by Ctrl+A; otherwise the paste would replace "ab" instead of
  // following it.
  SendMessage(edit_, EM_SETSEL, 2, 2);
  SendMessage(edit_, WM_CHAR, 22, 0);  // Ctrl+V
  EXPECT_EQ(Text(edit_), "abab");
  SendMessage(edit_, WM_KEYDOWN, VK_RIGHT, 0);  // at the end already: the caret stays put
  EXPECT_EQ(Selection(edit_), (std::pair<int, int>{4, 4}));
  SendMessage(edit_, WM_CHAR, 'c', 0);
  EXPECT_EQ(Text(edit_), "ababc");
  HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
  SendMessage(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  EXPECT_EQ(SendMessage(edit_, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
  DeleteObject(font);
}

TEST_F(EditControlTest, UndoSwapsWithTheTextBeforeTheLastChange) {
  // Each change starts from "12" with everything selected. The first undo must give undone and its
  // selection, the second must bring back changed and its own.
  struct Case {
    const char* name;
    std::function<void()> change;
    std::string changed;
    std::pair<int, int> changedSelection;
    std::string undone;
    std::pair<int, int> undoneSelection;
  };
  // Sends one WM_CHAR per byte, so it suits ASCII only; '\b' arrives as a backspace.
  const auto type = [this](const char* text) {
    for (const char* c = text; *c != '\0'; ++c) SendMessage(edit_, WM_CHAR, *c, 0);
  };
  const Case cases[] = {
      {"a typed run is one change", [&] { type("abc"); }, "abc", {3, 3}, "12", {0, 2}},
      {"moving the caret ends the run",
       [&] {
         // "ab" replaces the selected "12", Left puts the caret at 1 and "c" makes "acb". Undo
         // takes back only the "c" and restores the caret to 1.
         type("ab");
         SendMessage(edit_, WM_KEYDOWN, VK_LEFT, 0);
         type("c");
       },
       "acb",
       {2, 2},
       "ab",
       {1, 1}},
      {"backspaces",
       [&] {
         // With the selection collapsed at the end, it takes two backspaces to empty the text, and
         // a single undo brings both characters back.
         SendMessage(edit_, EM_SETSEL, 2, 2);
         type("\b\b");
       },
       "",
       {0, 0},
       "12",
       {2, 2}},
      {"delete",
       [&] {
         SendMessage(edit_, EM_SETSEL, 0, 0);
         SendMessage(edit_, WM_KEYDOWN, VK_DELETE, 0);
       },
       "2",
       {0, 0},
       "12",
       {0, 0}},
      {"cut", [&] { SendMessage(edit_, WM_CHAR, 24, 0); }, "", {0, 0}, "12", {0, 2}},
      {"paste",
       [&] {
         system_.SetClipboardText("xy");
         SendMessage(edit_, WM_CHAR, 22, 0);
       },
       "xy",
       {2, 2},
       "12",
       {0, 2}},
      {"replace that may be undone",
       [&] { SendMessage(edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("z")); },
       "z",
       {1, 1},
       "12",
       {0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting the text also drops the undo state, so no case can undo into the one before it.
    SetWindowText(edit_, "12");
    SendMessage(edit_, EM_SETSEL, 0, -1);
    c.change();
    ASSERT_EQ(Text(edit_), c.changed);
    WatchChanges();
    // From the second case on, the previous hook is still in place and has recorded the change
    // itself; clearing leaves just the undo's notice.
    changes_.clear();
    EXPECT_TRUE(UndoByKey());
    EXPECT_EQ(Text(edit_), c.undone);
    EXPECT_EQ(Selection(edit_), c.undoneSelection);
    EXPECT_EQ(Changes(), (std::vector<std::string>{c.undone}));
    UndoByKey();  // a second undo redoes
    EXPECT_EQ(Text(edit_), c.changed);
    EXPECT_EQ(Selection(edit_), c.changedSelection);
  }
}

TEST_F(EditControlTest, SettingTheTextOrAReplaceWithoutUndoLeavesNothingToUndo) {
  SetFocus(edit_);
  system_.Type("ab");
  SetWindowText(edit_, "new");
  EXPECT_FALSE(UndoByKey());
  EXPECT_EQ(Text(edit_), "new");
  SendMessage(edit_, EM_SETSEL, 0, -1);
  system_.Type("x");
  // "x" has replaced "new" and "y" follows it. FALSE makes this replace forget the earlier typing
  // too, so not even the "x" can be undone.
  SendMessage(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("y"));
  EXPECT_FALSE(UndoByKey());
  EXPECT_EQ(Text(edit_), "xy");
  // Typing starts a new undo step, which goes back to "xy" and no further.
  system_.Type("z");
  system_.Key('Z', vlt3::windowing::Modifiers{false, true, false});
  EXPECT_EQ(Text(edit_), "xy");
}

TEST_F(EditControlTest, TheParentMayDestroyTheEditWhileItIsNotified) {
  Hook() = [this](HWND w, UINT m, WPARAM wp, LPARAM lp, LRESULT*) {
    if (w == parent_ && m == WM_COMMAND && HIWORD(wp) == EN_CHANGE) {
      DestroyWindow(reinterpret_cast<HWND>(lp));
    }
    return false;
  };
  SetFocus(edit_);
  // The notice for "a" already destroys the edit, so Type has to carry on with "b" and "c" while
  // no window has the focus.
  system_.Type("abc");
  EXPECT_FALSE(IsWindow(edit_));
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(EditControlTest, AClickFocusesAndPlacesTheCaret) {
  SetWindowText(edit_, "iiiiiiii");
  // The edit starts at x = 10, so this is 150 pixels into it, beyond the eight narrow letters; the
  // caret goes to the end of the text, 8.
  system_.Click(POINT{10 + 150, 20}, vlt3::windowing::MouseButton::kLeft, false);
  EXPECT_EQ(GetFocus(), edit_);
  EXPECT_EQ(Selection(edit_).first, 8);
  EXPECT_EQ(system_.CursorShape(), 32513);  // the I-beam over an edit
}

}  // namespace
}  // namespace vlt3::test
