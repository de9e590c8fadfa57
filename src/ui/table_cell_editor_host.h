// The two native text editors shown over a drawn surface while the user types: a single-line
// editor for table cells and popover fields, and a multi-line editor for notes. The host shows,
// moves and hides them, hands out the text, inserts keypad text, forwards text changes, and
// applies the policies for Enter, Escape, Tab and the loss of focus. It never commits anything
// itself: its owner supplies every callback.
#pragma once

#include <functional>
#include <string>

#include "ui/native_controls.h"
#include "ui/ui_win_types.h"

namespace vlt3::ui {

inline constexpr int kSingleLineEditorId = 1060;
inline constexpr int kMultiLineEditorId = 1063;
inline constexpr int kEditorKindNone = 0;
inline constexpr int kEditorKindSingleLine = 2;
inline constexpr int kEditorKindMultiLine = 6;

enum class TableCellEditorReservedKeyPolicy : int {
  kEditorHandles = 0,  // Enter commits, Escape cancels, Shift+Enter breaks a line in notes
  kOwnerHandles = 1,   // Enter and Escape reach the owner's key routing
};

enum class TableCellEditorFocusLossBehavior : int { kCommit = 0, kCancel = 1, kKeep = 2 };

struct TableCellMultilineScrollInfo {
  int lineCount = 0;
  int visibleLineCount = 0;
  int firstVisibleLine = 0;
};

class TableCellEditorHost {
 public:
  using Callback = std::function<void()>;
  using NavigationHandler = std::function<void(bool backwards)>;
  using CharFilter = std::function<bool(unsigned ch)>;
  using CharInputHandler = std::function<bool(HWND editor, unsigned ch)>;
  using TextChangedHandler = std::function<void(const std::string& text)>;

  TableCellEditorHost() = default;
  ~TableCellEditorHost();
  TableCellEditorHost(const TableCellEditorHost&) = delete;
  TableCellEditorHost& operator=(const TableCellEditorHost&) = delete;

  void Create(HWND parent, HGDIOBJ font, int unused, int lineHeight, Callback commit,
              Callback cancel);
  void SetFont(HGDIOBJ font);
  void Destroy();

  // Also the single-line editor's themed look, which differs by surface.
  void SetVisualContext(ControlContext context);
  void SetReservedKeyPolicy(TableCellEditorReservedKeyPolicy policy) {
    reservedKeyPolicy_ = policy;
  }
  void SetCommitOnFocusLoss(bool commit);
  void SetFocusLossBehavior(TableCellEditorFocusLossBehavior behavior);
  void SetCommitNavigationHandler(NavigationHandler handler) { navigation_ = std::move(handler); }
  void SetCharFilter(CharFilter filter) { charFilter_ = std::move(filter); }
  void SetCharInputHandler(CharInputHandler handler) { charInput_ = std::move(handler); }
  void SetTextChangedHandler(TextChangedHandler handler) { textChanged_ = std::move(handler); }

  void ShowTextEditor(const RECT& rect, const char* text, int leftInset, int rightInset,
                      bool centred, const char* prefix, const char* suffix, bool caretAtPoint,
                      POINT point);
  void ShowMultilineEditor(const RECT& rect, const char* text, int leftInset, int topInset,
                           int rightInset, int bottomInset, int firstVisibleLine, bool caretAtPoint,
                           POINT point);
  void Hide(bool erase);
  void UpdateEditorBounds(const RECT& rect, int unused);
  void UpdateMultilineEditorBounds(const RECT& rect, int leftInset, int topInset, int rightInset,
                                   int bottomInset);
  void InsertTextAtCaret(const char* text);
  std::string CurrentText() const;
  bool OwnsEditorWindow(HWND window) const;
  bool GetActiveMultilineScrollInfo(TableCellMultilineScrollInfo* info) const;
  // The notes editor's first visible line, moved by lines or set; false when nothing can scroll.
  // Windows only: elsewhere the editor scrolls itself.
  bool ScrollActiveMultiline(int lineDelta);
  bool SetActiveMultilineFirstVisibleLine(int line);
  void PlaceActiveMultilineCaretAtPoint(POINT /*point*/) {}
  bool HandleNativeTextChanged(HWND window);
  // Windows: shows the prefix and suffix that fit beside the text and sets the margins for them.
  void RefreshEditAdornmentLayout();
  void ApplyVisibleEditAdornments(const char* text);
  void InstallSubclasses();

  // Reading state.
  int ActiveKind() const { return activeKind_; }
  HWND SingleLineEditor() const { return singleLine_.Handle(); }
  HWND MultiLineEditor() const { return multiLine_.Handle(); }
  const RECT& EditorRect() const { return editorRect_; }
  const std::string& PrefixText() const { return prefix_; }
  const std::string& SuffixText() const { return suffix_; }
  ControlContext VisualContext() const { return visualContext_; }
  TableCellEditorReservedKeyPolicy ReservedKeyPolicy() const { return reservedKeyPolicy_; }
  TableCellEditorFocusLossBehavior FocusLossBehavior() const { return focusLoss_; }
  bool CommitOnFocusLoss() const { return commitOnFocusLoss_; }
  // A typed character was refused by the filter, until one is accepted or Backspace is typed.
  bool IsShowingInputError() const { return inputError_; }
  // The user changed the text since the editor was shown, perhaps back to what it was.
  bool HasUserEdits() const { return userEdited_; }
  // The commit or cancel callback running now was called because the editor lost the focus.
  bool IsHandlingFocusLoss() const { return handlingFocusLoss_; }
#ifdef _WIN32
  // The editors' comctl32 subclass (seen before the themed edit's): the body below, with the
  // notes editor's wheel, drawn caret and Up/Down, and surrogate pairs joined into one character.
  static LRESULT CALLBACK EditorSubclassProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam, UINT_PTR id, DWORD_PTR reference);
#endif

 private:
  static LRESULT EditorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleEditorMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT CallOriginal(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void ApplyThemeColours(HWND editor);
  void Present(HWND editor, const RECT& rect);
  void HandleFocusLoss(HWND newFocus);
  HWND ActiveTarget() const;
  void ReportTextChanged();
  void SetInputError(bool shown);
  // How the field shows a refused character: Windows draws the themed edit's error frame.
  void ShowInputError(HWND editor, bool shown);
#ifdef _WIN32
  LRESULT HandleWindowsEditorMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
#endif

  HWND parent_ = nullptr;
  NativeControl singleLine_;
  NativeControl multiLine_;
  int activeKind_ = kEditorKindNone;
  std::string prefix_;
  std::string suffix_;
  RECT editorRect_{};
  int textInsets_[2] = {};
  int multilineInsets_[4] = {};
  HGDIOBJ font_ = nullptr;
  Callback commit_;
  Callback cancel_;
  NavigationHandler navigation_;
  CharFilter charFilter_;
  CharInputHandler charInput_;
  TextChangedHandler textChanged_;
  ControlContext visualContext_ = ControlContext::kTableCell;
  TableCellEditorReservedKeyPolicy reservedKeyPolicy_ =
      TableCellEditorReservedKeyPolicy::kEditorHandles;
  bool commitOnFocusLoss_ = true;
  TableCellEditorFocusLossBehavior focusLoss_ = TableCellEditorFocusLossBehavior::kCommit;
  bool destroying_ = false;
  bool notifying_ = false;

  // The editors' own procedures, replaced by EditorProc.
  WNDPROC singleLineProc_ = nullptr;
  WNDPROC multiLineProc_ = nullptr;
  bool hiding_ = false;
  bool userEdited_ = false;
  bool handlingFocusLoss_ = false;
  bool inputError_ = false;
  // The key-down of Enter or Escape acted; its character is eaten without acting twice.
  unsigned swallowChar_ = 0;
  bool textReported_ = false;
#ifdef _WIN32
  // The first half of a surrogate pair typed, until its second half arrives.
  unsigned pendingHighSurrogate_ = 0;
#endif
};

}  // namespace vlt3::ui
