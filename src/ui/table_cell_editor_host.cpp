/*
 * Runs in-place text editing on two reusable edit controls, one single-line and one multi-line, of
 * which at most one is active. Create() makes both and hooks their messages; a Show call ends the
 * previous session, loads the text, and places and focuses one control. HandleEditorMessage() then
 * turns keys and lost focus into the owner's commit, cancel and navigation callbacks. Closing the
 * editor after a commit or cancel is left to the owner. The flags destroying_, hiding_ and
 * notifying_ mark messages that the host's own calls cause, so that they are not taken for the
 * user's.
 */
#include "ui/table_cell_editor_host.h"

#include <algorithm>
#include <vector>

#include "platform/winapi/winapi.h"
#include "ui/theme_manager.h"

namespace vlt3::ui {
namespace {

constexpr unsigned kEnterChar = '\r';
constexpr unsigned kEscapeChar = 27;
constexpr unsigned kTabChar = '\t';
constexpr unsigned kBackspaceChar = 8;
// Control with a letter arrives in WM_CHAR as the letter's place in the alphabet: Z is 26, V 22
// and X 24.
constexpr unsigned kUndoChar = 26;
#ifdef _WIN32
constexpr UINT kNoRedraw = SWP_NOREDRAW;
// No scroll bar of its own: the owner draws one from the scroll info.
constexpr DWORD kMultiLineStyle = ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
#else
constexpr UINT kNoRedraw = 0;  // SWELL has no SWP_NOREDRAW
constexpr DWORD kMultiLineStyle = ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL;
#endif
constexpr unsigned kPasteChar = 22;
constexpr unsigned kCutChar = 24;

// The high bit says that the key is down; the low one, the toggle state, is ignored.
bool IsKeyDown(int key) { return (static_cast<unsigned short>(GetKeyState(key)) & 0x8000u) != 0; }
// The key as the keyboard holds it now, not as the message being handled saw it.
bool IsKeyHeldNow(int key) {
  return (static_cast<unsigned short>(GetAsyncKeyState(key)) & 0x8000u) != 0;
}

std::string WindowText(HWND window) {
  if (window == nullptr) return "";
  const int length = GetWindowTextLength(window);
  if (length <= 0) return "";
  // The length leaves out the terminator, hence the extra byte. The clamp below keeps the string
  // inside the buffer whatever count comes back.
  std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
  const int copied = GetWindowText(window, buffer.data(), length + 1);
  return std::string(buffer.data(), static_cast<size_t>(std::clamp(copied, 0, length)));
}

}  // namespace

// The editors may already have gone with their parent window, so Destroy() runs only while at
// least one still exists.
TableCellEditorHost::~TableCellEditorHost() {
  if ((singleLine_ && IsWindow(singleLine_.Handle())) ||
      (multiLine_ && IsWindow(multiLine_.Handle()))) {
    Destroy();
  }
}

// The commit and cancel callbacks stay for all later sessions, whereas Hide() clears the character
// and text handlers. The sizes given here are provisional, as Present() moves an editor to its
// cell before showing it.
void TableCellEditorHost::Create(HWND parent, HGDIOBJ font, int /*unused*/, int lineHeight,
                                 Callback commit, Callback cancel) {
  parent_ = parent;
  commit_ = std::move(commit);
  cancel_ = std::move(cancel);
  const int h = std::max(1, lineHeight);
  singleLine_.Reset(
      CreateEdit("", 0, 0, 80, h, parent, kSingleLineEditorId, 0, WS_CLIPSIBLINGS, false));
  multiLine_.Reset(CreateControl(0, "EDIT", "", kMultiLineStyle, 0, 0, 160, 4 * h, parent,
                                 kMultiLineEditorId, false));
  // The procedures kept belong to earlier editors (gone with an earlier window); the new ones
  // are subclassed below.
  singleLineProc_ = nullptr;
  multiLineProc_ = nullptr;
  if (font != nullptr) {
    font_ = font;
    singleLine_.SetFont(font);
    multiLine_.SetFont(font);
  }
  // The themed look first, so that the key handling installed next sees every message first.
  InstallThemedEditSubclass(singleLine_.Handle(), visualContext_);
  InstallSubclasses();
}

// Before Create() the context is only stored, and Create() applies it to the new control.
void TableCellEditorHost::SetVisualContext(ControlContext context) {
  visualContext_ = context;
  if (singleLine_) InstallThemedEditSubclass(singleLine_.Handle(), context);
}

#ifndef _WIN32
void TableCellEditorHost::InstallSubclasses() {
  // Key, character and focus handling run here as the Windows build's subclass runs them.
  const auto install = [this](const NativeControl& editor, WNDPROC* original) {
    // A stored procedure marks the editor as hooked. Hooking it again would store EditorProc as
    // its own original, and CallOriginal() would then call itself without end.
    if (!editor || *original != nullptr) return;
    // The host pointer goes in before the procedure, because EditorProc finds the host through it.
    SetWindowLongPtr(editor.Handle(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    *original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(editor.Handle(), GWLP_WNDPROC,
                         reinterpret_cast<LONG_PTR>(&TableCellEditorHost::EditorProc)));
  };
  install(singleLine_, &singleLineProc_);
  install(multiLine_, &multiLineProc_);
}
#endif

void TableCellEditorHost::SetFont(HGDIOBJ font) {
  if (font == nullptr || font == font_) return;
  font_ = font;
  singleLine_.SetFont(font);
  multiLine_.SetFont(font);
}

void TableCellEditorHost::Destroy() {
  // Destroying a focused editor makes it lose the focus, which would otherwise run the commit or
  // cancel callback in the middle of the teardown.
  destroying_ = true;
  if (singleLine_ && IsWindow(singleLine_.Handle())) DestroyWindow(singleLine_.Handle());
  if (multiLine_ && IsWindow(multiLine_.Handle())) DestroyWindow(multiLine_.Handle());
  destroying_ = false;
  font_ = nullptr;
  parent_ = nullptr;
  // The handles are dropped only after both windows are gone: messages sent during destruction
  // still need them to find the right original procedure.
  singleLine_.Reset();
  multiLine_.Reset();
  singleLineProc_ = nullptr;
  multiLineProc_ = nullptr;
  activeKind_ = kEditorKindNone;
  prefix_.clear();
  suffix_.clear();
  textInsets_[0] = textInsets_[1] = 0;
  charInput_ = nullptr;
  textChanged_ = nullptr;
  commitOnFocusLoss_ = true;
  focusLoss_ = TableCellEditorFocusLossBehavior::kCommit;
  editorRect_ = RECT{};
  inputError_ = false;
}

void TableCellEditorHost::SetCommitOnFocusLoss(bool commit) {
  SetFocusLossBehavior(commit ? TableCellEditorFocusLossBehavior::kCommit
                              : TableCellEditorFocusLossBehavior::kCancel);
}

void TableCellEditorHost::SetFocusLossBehavior(TableCellEditorFocusLossBehavior behavior) {
  focusLoss_ = behavior;
  // Kept in step with focusLoss_, which is the value that HandleFocusLoss() goes by.
  commitOnFocusLoss_ = behavior == TableCellEditorFocusLossBehavior::kCommit;
}

void TableCellEditorHost::ApplyThemeColours(HWND editor) {
  const ThemeColors& colors = ThemeManager::Get().colors;
  SetNativeEditColors(editor, colors[kText], colors[kSurface]);
}

// An empty or inverted rectangle still gives a control of 1 by 1 pixel.
void TableCellEditorHost::Present(HWND editor, const RECT& rect) {
  const NativeControl control(editor);
  control.Move(rect.left, rect.top, std::max<int>(1, rect.right - rect.left),
               std::max<int>(1, rect.bottom - rect.top), kNoRedraw);
  control.Show(SW_SHOW);
  SetFocus(editor);
}

void TableCellEditorHost::ShowTextEditor(const RECT& rect, const char* text, int leftInset,
                                         int rightInset, bool /*centred*/, const char* prefix,
                                         const char* suffix, bool /*caretAtPoint*/,
                                         POINT /*point*/) {
  // Handlers set before this call belong to the session about to start, but Hide() clears them, so
  // they are moved out and put back. An earlier session still open is dropped with neither commit
  // nor cancel.
  CharInputHandler charInput = std::move(charInput_);
  TextChangedHandler textChanged = std::move(textChanged_);
  Hide(true);
  charInput_ = std::move(charInput);
  textChanged_ = std::move(textChanged);
  activeKind_ = kEditorKindSingleLine;
  prefix_ = prefix != nullptr ? prefix : "";
  suffix_ = suffix != nullptr ? suffix : "";
  if (!singleLine_) return;
  editorRect_ = rect;
  textInsets_[0] = std::max(0, leftInset);
  textInsets_[1] = std::max(0, rightInset);
  HWND editor = singleLine_.Handle();
  singleLine_.SetText(text);
  SetNativeEditCompact(editor, true);
  ApplyThemeColours(editor);
  Present(editor, rect);
  // Selects the whole text, so that the first character typed replaces it.
  SendMessage(editor, EM_SETSEL, 0, -1);
  ApplyThemeColours(editor);
  ApplyVisibleEditAdornments(text != nullptr ? text : "");
}

void TableCellEditorHost::ShowMultilineEditor(const RECT& rect, const char* text, int leftInset,
                                              int topInset, int rightInset, int bottomInset,
                                              int /*firstVisibleLine*/, bool /*caretAtPoint*/,
                                              POINT /*point*/) {
  if (!multiLine_) return;
  CharInputHandler charInput = std::move(charInput_);
  TextChangedHandler textChanged = std::move(textChanged_);
  Hide(true);
  charInput_ = std::move(charInput);
  textChanged_ = std::move(textChanged);
  activeKind_ = kEditorKindMultiLine;
  prefix_.clear();
  suffix_.clear();
  editorRect_ = rect;
  const int insets[4] = {leftInset, topInset, rightInset, bottomInset};
  // Negative insets count as 0.
  for (int i = 0; i < 4; ++i) multilineInsets_[i] = std::max(0, insets[i]);
  HWND editor = multiLine_.Handle();
  multiLine_.SetText(text);
  ApplyThemeColours(editor);
  Present(editor, rect);
  // Unlike the single-line editor, this one starts with the caret before the first character and
  // nothing selected.
  SendMessage(editor, EM_SETSEL, 0, 0);
  ApplyThemeColours(editor);
}

void TableCellEditorHost::Hide(bool erase) {
  // Must run while activeKind_ still names the editor, since ActiveTarget() would otherwise pick
  // the single-line control and a multi-line one would keep its error mark.
  SetInputError(false);
  // Hiding the focused control can take its focus away; the flag keeps that from counting as the
  // user leaving the editor.
  hiding_ = true;
  singleLine_.Show(SW_HIDE);
  multiLine_.Show(SW_HIDE);
  hiding_ = false;
  activeKind_ = kEditorKindNone;
  prefix_.clear();
  suffix_.clear();
  textInsets_[0] = textInsets_[1] = 0;
  std::fill(std::begin(multilineInsets_), std::end(multilineInsets_), 0);
  // These two handlers last for one session only.
  charInput_ = nullptr;
  textChanged_ = nullptr;
  editorRect_ = RECT{};
  inputError_ = false;
  userEdited_ = false;
  if (parent_ != nullptr) InvalidateRect(parent_, nullptr, erase ? TRUE : FALSE);
}

// Lets an open editor follow its cell without touching the text, selection or focus. Only the
// active control moves; with none active, the rectangle is merely stored.
void TableCellEditorHost::UpdateEditorBounds(const RECT& rect, int /*unused*/) {
  editorRect_ = rect;
  const int width = std::max<int>(1, rect.right - rect.left);
  const int height = std::max<int>(1, rect.bottom - rect.top);
  constexpr UINT kFlags = SWP_NOZORDER | kNoRedraw;
  if (singleLine_ && activeKind_ == kEditorKindSingleLine) {
    singleLine_.Move(rect.left, rect.top, width, height, kFlags);
    ApplyVisibleEditAdornments(CurrentText().c_str());
  }
  if (multiLine_ && activeKind_ == kEditorKindMultiLine) {
    multiLine_.Move(rect.left, rect.top, width, height, kFlags);
  }
}

void TableCellEditorHost::UpdateMultilineEditorBounds(const RECT& rect, int leftInset, int topInset,
                                                      int rightInset, int bottomInset) {
  if (!multiLine_ || activeKind_ != kEditorKindMultiLine) return;
  const int insets[4] = {leftInset, topInset, rightInset, bottomInset};
  for (int i = 0; i < 4; ++i) multilineInsets_[i] = std::max(0, insets[i]);
  UpdateEditorBounds(rect, 0);
}

// Falls back to the single-line control when no session is open, so a handle returned here does
// not prove that an editor is visible.
HWND TableCellEditorHost::ActiveTarget() const {
  return activeKind_ == kEditorKindMultiLine ? multiLine_.Handle() : singleLine_.Handle();
}

// Replaces the selection by rewriting the whole text and then setting the caret behind the
// insertion: with "abcd", the selection 1 to 3 and "X", the text becomes "aXd" and the caret 2.
void TableCellEditorHost::InsertTextAtCaret(const char* text) {
  HWND target = ActiveTarget();
  if (target == nullptr) return;
  std::string current = WindowText(target);
  DWORD start = 0;
  DWORD end = 0;
  SendMessage(target, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const size_t length = current.size();
  // Both ends are clamped to the text just read, with the end never before the start, because
  // replace() throws on a position past the end.
  const size_t from = std::min<size_t>(start, length);
  const size_t to = std::clamp<size_t>(end, from, length);
  const std::string inserted = text != nullptr ? text : "";
  current.replace(from, to - from, inserted);
  userEdited_ = true;
  // The write's own change notice is reported once below, not through the owner as well.
  notifying_ = true;
  SetWindowText(target, current.c_str());
  notifying_ = false;
  SetFocus(target);
  const auto caret = static_cast<WPARAM>(from + inserted.size());
  SendMessage(target, EM_SETSEL, caret, static_cast<LPARAM>(caret));
  if (target == singleLine_.Handle()) ApplyVisibleEditAdornments(current.c_str());
  ReportTextChanged();
}

std::string TableCellEditorHost::CurrentText() const {
  return WindowText(activeKind_ == kEditorKindMultiLine ? multiLine_.Handle()
                                                        : singleLine_.Handle());
}

bool TableCellEditorHost::OwnsEditorWindow(HWND window) const {
  return window != nullptr && (window == singleLine_.Handle() || window == multiLine_.Handle());
}

#ifndef _WIN32
bool TableCellEditorHost::GetActiveMultilineScrollInfo(TableCellMultilineScrollInfo* info) const {
  if (info == nullptr) return false;
  *info = {};
  // The caller's structure has been reset by now, so it holds no old values even when the answer
  // is false.
  if (activeKind_ != kEditorKindMultiLine || !multiLine_) return false;
  const std::string text = CurrentText();
  // Lines are counted by their line feeds: an empty text has 1 line and "a\nb" has 2.
  info->lineCount = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  info->visibleLineCount = 1;
  info->firstVisibleLine = 0;
  return true;
}

bool TableCellEditorHost::ScrollActiveMultiline(int /*lineDelta*/) { return false; }

bool TableCellEditorHost::SetActiveMultilineFirstVisibleLine(int /*line*/) { return false; }

void TableCellEditorHost::RefreshEditAdornmentLayout() {}

void TableCellEditorHost::ApplyVisibleEditAdornments(const char* /*text*/) {}

void TableCellEditorHost::ShowInputError(HWND editor, bool /*shown*/) {
  InvalidateRect(editor, nullptr, FALSE);
}
#endif

// textReported_ is set even when no handler runs, as it tells the WM_CHAR code that a change has
// come through here. While notifying_ is set, a handler that writes text itself is not called
// again.
void TableCellEditorHost::ReportTextChanged() {
  textReported_ = true;
  if (notifying_ || !textChanged_) return;
  notifying_ = true;
  // Works on a copy, because the handler may call Hide() or open another session, which replaces
  // textChanged_ while it runs.
  TextChangedHandler handler = textChanged_;
  handler(CurrentText());
  notifying_ = false;
}

// True means that the notice came from one of the two editors during a session, even if notifying_
// kept it from the handler.
bool TableCellEditorHost::HandleNativeTextChanged(HWND window) {
  if (activeKind_ == kEditorKindNone || !OwnsEditorWindow(window)) return false;
  ReportTextChanged();
  return true;
}

void TableCellEditorHost::SetInputError(bool shown) {
  if (inputError_ == shown) return;
  inputError_ = shown;
  if (HWND editor = ActiveTarget()) ShowInputError(editor, shown);
}

void TableCellEditorHost::HandleFocusLoss(HWND newFocus) {
  // Focus passing from one of the two editors to the other does not end the session.
  if (destroying_ || hiding_ || activeKind_ == kEditorKindNone || OwnsEditorWindow(newFocus)) {
    return;
  }
  Callback action;
  // A ribbon pill ignores focusLoss_: focus lost while Enter is held down commits, and any other
  // loss cancels.
  if (visualContext_ == ControlContext::kRibbonPill) {
    action = IsKeyHeldNow(VK_RETURN) ? commit_ : cancel_;
  } else if (focusLoss_ == TableCellEditorFocusLossBehavior::kCommit) {
    action = commit_;
  } else if (focusLoss_ == TableCellEditorFocusLossBehavior::kCancel) {
    action = cancel_;
  }
  if (!action) return;
  // Clears the flag on every way out, an exception included. It writes to a member after the
  // callback returns, so the callback must not delete this host.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{handlingFocusLoss_};
  handlingFocusLoss_ = true;
  action();
}

#ifndef _WIN32
LRESULT TableCellEditorHost::CallOriginal(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC original = window == multiLine_.Handle() ? multiLineProc_ : singleLineProc_;
  if (original == nullptr) return DefWindowProc(window, message, wParam, lParam);
  return CallWindowProc(original, window, message, wParam, lParam);
}

LRESULT TableCellEditorHost::EditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* host = reinterpret_cast<TableCellEditorHost*>(GetWindowLongPtr(window, GWLP_USERDATA));
  // A window that the host no longer holds gets default handling, since CallOriginal() could not
  // tell which procedure belongs to it.
  if (host == nullptr || !host->OwnsEditorWindow(window)) {
    return DefWindowProc(window, message, wParam, lParam);
  }
  return host->HandleEditorMessage(window, message, wParam, lParam);
}
#endif

// A key handled at WM_KEYDOWN leaves its character in swallowChar_, so that the WM_CHAR that
// follows is dropped instead of being typed or acted on twice. Enter and Escape are taken here
// only under the kEditorHandles policy; otherwise they go on like other keys.
LRESULT TableCellEditorHost::HandleEditorMessage(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
  const bool multiLine = window == multiLine_.Handle();
  const bool editorKeys = reservedKeyPolicy_ == TableCellEditorReservedKeyPolicy::kEditorHandles;
  switch (message) {
    case WM_KEYDOWN: {
      const int key = static_cast<int>(wParam);
      const bool control = IsKeyDown(VK_CONTROL);
      const bool shift = IsKeyDown(VK_SHIFT);
#ifdef _WIN32
      if (control && key == 'Z') {
        // The control undoes Control+Z's character too; swallowed, so that it does not redo.
        swallowChar_ = kUndoChar;
        const HWND target = multiLine ? ActiveTarget() : window;
        // The undo's own change notice is reported once below, not through the owner as well.
        notifying_ = true;
        const LRESULT undone = SendMessage(target, EM_UNDO, 0, 0);
        notifying_ = false;
        if (undone != 0) {
          userEdited_ = true;
          ReportTextChanged();
        }
        return 0;
      }
#endif
      if (control && key == 'A') {
        SendMessage(window, EM_SETSEL, 0, -1);
        return 0;
      }
      if (key == VK_TAB && navigation_) {
        // Marked before the handler runs: if it opens the next cell in the same control, the Tab
        // character still to come is dropped there too. Enter and Escape below follow the same
        // order.
        swallowChar_ = kTabChar;
        NavigationHandler handler = navigation_;
        handler(shift);
        return 0;
      }
      if (editorKeys && key == VK_RETURN) {
        swallowChar_ = kEnterChar;
        // Shift+Enter breaks the line in the multi-line editor; in the single-line one it commits
        // like plain Enter.
        if (multiLine && shift) {
          InsertTextAtCaret("\r\n");
        } else if (Callback commit = commit_) {
          commit();
        }
        return 0;
      }
      if (editorKeys && key == VK_ESCAPE) {
        swallowChar_ = kEscapeChar;
        if (Callback cancel = cancel_) cancel();
        return 0;
      }
      // Any other key ends a pending swallow, so that an old mark cannot eat a character typed
      // later.
      swallowChar_ = 0;
      // Delete sends no character, so the edit has to be noted here rather than in WM_CHAR.
      if (key == VK_DELETE) userEdited_ = true;
      return CallOriginal(window, message, wParam, lParam);
    }
    case WM_CHAR: {
      const auto ch = static_cast<unsigned>(wParam);
#ifndef _WIN32
      if (ch == kUndoChar) {
        // SWELL's edits answer no EM_UNDO: the control's own Control+Z undoes, and its change
        // notice reports the text.
        const std::string before = CurrentText();
        const LRESULT result = CallOriginal(window, message, wParam, lParam);
        // With nothing to undo the text stays the same, and the session does not count as edited.
        if (CurrentText() != before) userEdited_ = true;
        return result;
      }
#endif
      // Only the marked character is dropped; a different one clears the mark and is handled
      // normally.
      if (swallowChar_ != 0 && swallowChar_ == ch) {
        swallowChar_ = 0;
        return 0;
      }
      swallowChar_ = 0;
      if (ch == kTabChar && navigation_) return 0;
      // Reached only when no key-down marked this Enter, so the commit has not run for it yet.
      if (editorKeys && ch == kEnterChar) {
        if (!(multiLine && IsKeyDown(VK_SHIFT))) {
          if (Callback commit = commit_) commit();
        }
        return 0;
      }
      if (editorKeys && ch == kEscapeChar) {
        if (Callback cancel = cancel_) cancel();
        return 0;
      }
      // This handler sees a character before the filter does. Returning true means it has dealt
      // with the character, which counts as an edit; false lets it go on to the filter and the
      // control.
      if (charInput_) {
        textReported_ = false;
        CharInputHandler handler = charInput_;
        if (handler(window, ch)) {
          userEdited_ = true;
          // A handler that wrote through InsertTextAtCaret() has already caused a report, and a
          // second one would repeat it.
          if (!textReported_) ReportTextChanged();
          return 0;
        }
      }
      if (ch == kBackspaceChar) SetInputError(false);
      // Only printable characters are filtered. A rejected one is not typed and turns the error
      // mark on, which stays until an accepted character, Backspace or Hide().
      if (ch >= 32 && ch != 127 && charFilter_) {
        CharFilter filter = charFilter_;
        if (!filter(ch)) {
          SetInputError(true);
          return 0;
        }
        SetInputError(false);
      }
      // Characters that write: typed ones, Backspace, and Control+V and Control+X.
      if ((ch >= 32 && ch != 127) || ch == kBackspaceChar || ch == kPasteChar || ch == kCutChar) {
        userEdited_ = true;
      }
      return CallOriginal(window, message, wParam, lParam);
    }
    case WM_KILLFOCUS: {
      // The control finishes its own focus handling first, because the callback run by
      // HandleFocusLoss() may hide or destroy it.
      const LRESULT result = CallOriginal(window, message, wParam, lParam);
      HandleFocusLoss(reinterpret_cast<HWND>(wParam));
      return result;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
      // In a table cell the right button and the menu key are swallowed, so the control's own
      // context menu does not open.
      if (visualContext_ == ControlContext::kTableCell) return 0;
      return CallOriginal(window, message, wParam, lParam);
    default:
      return CallOriginal(window, message, wParam, lParam);
  }
}

}  // namespace vlt3::ui
