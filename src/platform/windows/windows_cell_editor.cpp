// The cell editors on Windows: one comctl32 subclass on both editors runs the editor host's shared
// key, character and focus handling, and adds what only a Win32 EDIT needs: surrogate pairs
// joined into one character, the notes editor's wheel, drawn caret and Up/Down step, the fitting
// of the single-line editor's adornments, and the error frame of a refused character.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include "platform/windows/windows_cell_editor.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/winapi/winapi.h"
#include "ui/native_controls.h"
#include "ui/table_cell_editor_host.h"
#include "ui/theme_manager.h"
#include "ui/themed_edit_rules.h"

namespace vlt3::ui {
namespace {

// Present only during the repaint in RepaintWithoutMultilineCaret; PaintMultilineCaret draws
// nothing while it is set.
constexpr wchar_t kSuppressCaretProperty[] = L"VLT3SuppressMultilineEditCaret";
constexpr wchar_t kErrorProperty[] = L"VLT3ThemedEditError";
// Lines one wheel message scrolls, whatever its delta.
constexpr int kWheelLines = 3;

int Dpi(int value) { return ThemeManager::Get().Dpi(value); }

HFONT EditFont(HWND edit) { return reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)); }

std::wstring TextOf(HWND edit) {
  const int units = GetWindowTextLengthW(edit);
  if (units <= 0) return {};
  // One unit more than the text, for the terminator GetWindowTextW writes; the resize below drops
  // it again.
  std::wstring text(static_cast<std::size_t>(units) + 1, L'\0');
  const int copied = GetWindowTextW(edit, text.data(), units + 1);
  text.resize(static_cast<std::size_t>(std::max(0, copied)));
  return text;
}

void SelectionUnits(HWND edit, int* start, int* end) {
  DWORD a = 0;
  DWORD b = 0;
  // The pointers receive full 32-bit positions; the message's return value has only 16 bits for
  // each.
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  *start = static_cast<int>(a);
  *end = static_cast<int>(b);
}

int FirstVisibleLine(HWND edit) {
  return std::max(0, static_cast<int>(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0)));
}

int LineCount(HWND edit) { return static_cast<int>(SendMessageW(edit, EM_GETLINECOUNT, 0, 0)); }

// The formatting rectangle, or the client rectangle when it has no height.
RECT FormatRect(HWND edit) {
  RECT rect{};
  SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
  if (rect.bottom <= rect.top) GetClientRect(edit, &rect);
  return rect;
}

// Whether a line lies among the lines in view.
bool IsLineInView(HWND edit, int line, int lastLine) {
  const int first = FirstVisibleLine(edit);
  const int last = std::min(first + VisibleMultilineLineCount(edit) - 1, lastLine);
  return line >= first && line <= last;
}

std::vector<EditLine> Lines(HWND edit, int textLength) {
  std::vector<EditLine> lines;
  const int count = LineCount(edit);
  for (int i = 0; i < count; ++i) {
    const LRESULT start = SendMessageW(edit, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
    EditLine line;
    // EM_LINEINDEX gives -1 for a line that does not exist, and such a line is placed at the end
    // of the text.
    line.start = start < 0 ? textLength : static_cast<int>(start);
    // EM_LINELENGTH takes a character position, not a line number, and returns the length of the
    // line holding it.
    line.length = static_cast<int>(SendMessageW(edit, EM_LINELENGTH, line.start, 0));
    lines.push_back(line);
  }
  return lines;
}

// The extent of a text in a font (the DC's own when null).
int ExtentIn(HDC dc, HFONT font, const std::wstring& text) {
  if (text.empty()) return 0;
  HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
  SIZE size{};
  const BOOL measured =
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // The previous font goes back before the DC is released; the measured font belongs to others and
  // is not deleted.
  if (previous != nullptr) SelectObject(dc, previous);
  return measured ? size.cx : 0;
}

// One synchronous repaint with no caret drawn, before a change, so no caret pixels stay behind.
void RepaintWithoutMultilineCaret(HWND edit) {
  SetPropW(edit, kSuppressCaretProperty, reinterpret_cast<HANDLE>(1));
  // RDW_UPDATENOW delivers WM_PAINT before the call returns, so the property is still set while
  // the subclass paints and can be removed straight afterwards.
  RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  RemovePropW(edit, kSuppressCaretProperty);
}

// The second half of each change: repaints at once, now with the caret. The window is tested first
// because the handler that ran in between may have destroyed it.
void RedrawWhenFocused(HWND edit) {
  if (IsWindow(edit) && GetFocus() == edit) {
    RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_UPDATENOW);
  }
}

// The owner draws the notes editor's scroll bar: it repaints only when the view moved.
void InvalidateParentWhenScrolled(HWND edit, int firstBefore) {
  if (!IsWindow(edit) || FirstVisibleLine(edit) == firstBefore) return;
  if (HWND parent = GetParent(edit)) InvalidateRect(parent, nullptr, FALSE);
}

}  // namespace

int MultilineLineHeight(HWND edit) {
  HDC dc = edit != nullptr ? GetDC(edit) : nullptr;
  if (dc == nullptr) return Dpi(16);
  const HFONT font = EditFont(edit);
  HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  if (previous != nullptr) SelectObject(dc, previous);
  ReleaseDC(edit, dc);
  // At least 1 even when the metrics could not be read, since VisibleMultilineLineCount divides by
  // this.
  return std::max(1, static_cast<int>(metrics.tmHeight));
}

int VisibleMultilineLineCount(HWND edit) {
  if (edit == nullptr) return 0;
  const RECT rect = FormatRect(edit);
  const int height = std::max(0, static_cast<int>(rect.bottom - rect.top));
  // A line cut off at the bottom does not count: a height of 100 with 16-pixel lines gives 6. A
  // rectangle lower than one line still gives 1.
  return std::max(1, height / MultilineLineHeight(edit));
}

int MeasureEditTextRunWidth(HWND edit, int start, int count) {
  if (edit == nullptr || count <= 0) return 0;
  const std::wstring text = TextOf(edit);
  const int length = static_cast<int>(text.size());
  start = std::clamp(start, 0, length);
  // In a text of 10 units, start 8 and count 5 measure the last 2.
  count = std::min(count, length - start);
  if (count <= 0) return 0;
  HDC dc = GetDC(edit);
  if (dc == nullptr) return 0;
  const int width =
      ExtentIn(dc, EditFont(edit),
               text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
  ReleaseDC(edit, dc);
  return width;
}

// Called before the shared key handling. True means the key is used up and the EDIT must not see
// it; each false leaves the caret untouched, so the normal path can take over.
bool StepMultilineCaretVertically(HWND edit, WPARAM key) {
  if (key != VK_UP && key != VK_DOWN) return false;
  // GetKeyState is negative while a key is held. With Shift or Ctrl the arrows do something else,
  // which is left to the EDIT.
  if (GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0) return false;
  int start = 0;
  int end = 0;
  SelectionUnits(edit, &start, &end);
  if (start != end) return false;
  const std::vector<EditLine> lines = Lines(edit, GetWindowTextLengthW(edit));
  if (lines.empty()) return false;
  const int last = static_cast<int>(lines.size()) - 1;
  const int caretLine = std::clamp(
      static_cast<int>(SendMessageW(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(start), 0)), 0,
      last);
  // Only a caret that was scrolled out of view, by the wheel for instance, needs the step made
  // here.
  if (IsLineInView(edit, caretLine, last)) return false;
  const int caret = CaretAfterVerticalStep(lines, start, key == VK_UP ? -1 : 1);
  // Equal ends place a bare caret without selecting. Setting it does not scroll, hence the
  // EM_SCROLLCARET that follows.
  SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(caret), caret);
  SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  return true;
}

// The fallback of PaintMultilineCaret. It writes x and y only when it returns true, so on false
// the caller's values stand.
bool EndOfTextCaretPosition(HWND edit, int caret, const RECT& formatRect, int visibleTop,
                            int visibleBottom, int lineHeight, int* x, int* y) {
  const int length = GetWindowTextLengthW(edit);
  const int lineCount = LineCount(edit);
  if (caret != length || lineCount <= 0) return false;
  const int last = lineCount - 1;
  const LRESULT found = SendMessageW(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(caret), 0);
  const int line = found < 0 ? last : std::clamp(static_cast<int>(found), 0, last);
  if (!IsLineInView(edit, line, last)) return false;
  const LRESULT index = SendMessageW(edit, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
  const int lineStart = index < 0 ? length : static_cast<int>(index);
  // The run is limited to what remains of the text, so the width measured below cannot reach past
  // its end.
  const int run = std::min(
      static_cast<int>(SendMessageW(edit, EM_LINELENGTH, static_cast<WPARAM>(lineStart), 0)),
      length - lineStart);
  const LRESULT position = SendMessageW(edit, EM_POSFROMCHAR, static_cast<WPARAM>(lineStart), 0);
  // The packed coordinates are signed 16-bit values, and the cast to short keeps a line above the
  // top edge negative. When the EDIT gives no position, the top is counted from the first visible
  // line: a rectangle top of 4, a line height of 16 and 3 lines down give 52.
  const int top = position != -1 ? static_cast<short>(HIWORD(position))
                                 : static_cast<int>(formatRect.top) +
                                       lineHeight * (line - FirstVisibleLine(edit));
  // A line that is only partly inside the visible band still counts.
  if (!(visibleTop < top + lineHeight && top < visibleBottom)) return false;
  *x = formatRect.left + MeasureEditTextRunWidth(edit, lineStart, run);
  *y = top;
  return true;
}

// Runs after the EDIT has painted and draws on top of it. Nothing is drawn without focus, during a
// suppressed repaint or while text is selected. The position comes from the EDIT first and from
// EndOfTextCaretPosition when that is missing or out of view.
void PaintMultilineCaret(HWND edit, HDC dc) {
  if (edit == nullptr || dc == nullptr || GetFocus() != edit) return;
  if (GetPropW(edit, kSuppressCaretProperty) != nullptr) return;
  int start = 0;
  int end = 0;
  SelectionUnits(edit, &start, &end);
  if (start != end) return;
  RECT client{};
  GetClientRect(edit, &client);
  RECT format{};
  SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  if (IsRectEmpty(&format)) format = client;
  RECT visible{};
  if (!IntersectRect(&visible, &client, &format)) return;
  const int width = std::max(1, Dpi(1));
  const int height = MultilineLineHeight(edit);
  const LRESULT position = SendMessageW(edit, EM_POSFROMCHAR, static_cast<WPARAM>(start), 0);
  // Without a position the message returns -1, which unpacks to -1 and -1; the test for -1 below
  // keeps that from being taken as a place.
  int x = static_cast<short>(LOWORD(position));
  int y = static_cast<short>(HIWORD(position));
  // x may equal the right edge here, because the clamping below moves such a caret one pixel
  // inwards.
  const bool placed = position != -1 && y + height > visible.top && y < visible.bottom &&
                      x >= visible.left && x <= visible.right;
  if (!placed &&
      !EndOfTextCaretPosition(edit, start, format, visible.top, visible.bottom, height, &x, &y)) {
    return;
  }
  if (!(visible.top < y + height && y < visible.bottom)) return;
  // Clipped to the visible area without vanishing at the right edge: with visible.right 200, x 200
  // and width 1 the caret covers 199 to 200.
  const RECT caret{std::clamp<int>(x, visible.left, std::max(visible.left, visible.right - 1)),
                   std::clamp<int>(y, visible.top, std::max(visible.top, visible.bottom - 1)),
                   std::min<int>(x + width, visible.right),
                   std::min<int>(y + height, visible.bottom)};
  if (IsRectEmpty(&caret)) return;
  // The brush is made for each paint, so a changed theme colour shows at the next one, and it must
  // be deleted here.
  HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ThemeManager::Get().colors[kText]));
  FillRect(dc, &caret, brush);
  DeleteObject(brush);
}

void TableCellEditorHost::InstallSubclasses() {
  // Installing again only replaces the reference data.
  for (HWND editor : {singleLine_.Handle(), multiLine_.Handle()}) {
    if (editor != nullptr) {
      SetWindowSubclass(editor, &TableCellEditorHost::EditorSubclassProc, kCellEditorSubclassId,
                        reinterpret_cast<DWORD_PTR>(this));
    }
  }
}

LRESULT CALLBACK TableCellEditorHost::EditorSubclassProc(HWND window, UINT message, WPARAM wParam,
                                                         LPARAM lParam, UINT_PTR /*id*/,
                                                         DWORD_PTR reference) {
  // The last message a window gets. The subclass is taken off before passing it on, and this comes
  // before the reference data is looked at, so the host is not touched during destruction.
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(window, &TableCellEditorHost::EditorSubclassProc, kCellEditorSubclassId);
    return DefSubclassProc(window, message, wParam, lParam);
  }
  auto* host = reinterpret_cast<TableCellEditorHost*>(reference);
  // A window the host does not count among its editors gets plain EDIT behaviour.
  if (host == nullptr || !host->OwnsEditorWindow(window)) {
    return DefSubclassProc(window, message, wParam, lParam);
  }
  return host->HandleWindowsEditorMessage(window, message, wParam, lParam);
}

LRESULT TableCellEditorHost::CallOriginal(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A character outside the basic plane goes on to the EDIT as its two UTF-16 units.
  if (message == WM_CHAR && wParam > 0xFFFF) {
    // U+1F600 has offset 0xF600 and goes on as 0xD83D, then 0xDE00. This undoes the joining in
    // HandleWindowsEditorMessage, because the EDIT takes UTF-16 units.
    const WPARAM offset = wParam - 0x10000;
    DefSubclassProc(window, message, 0xD800 + (offset >> 10), lParam);
    return DefSubclassProc(window, message, 0xDC00 + (offset & 0x3FF), lParam);
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT TableCellEditorHost::HandleWindowsEditorMessage(HWND window, UINT message, WPARAM wParam,
                                                        LPARAM lParam) {
  const bool multiLine = window == multiLine_.Handle();
  switch (message) {
    case WM_GETDLGCODE: {
      LRESULT code = DefSubclassProc(window, message, wParam, lParam);
      const bool ownerKeys = reservedKeyPolicy_ != TableCellEditorReservedKeyPolicy::kEditorHandles;
      // A single-line editor whose owner reserves keys does not ask for all keys, which leaves a
      // dialog free to act on Enter or Escape. The notes editor, and an editor that handles its
      // own keys, claim everything.
      code |= !multiLine && ownerKeys ? DLGC_HASSETSEL : DLGC_WANTALLKEYS | DLGC_HASSETSEL;
      // Tab is claimed only when a navigation callback is there to use it.
      if (navigation_) code |= DLGC_WANTTAB;
      return code;
    }
    case WM_CHAR: {
      // The filter and the input handler see a surrogate pair as the one character it is.
      const auto unit = static_cast<unsigned>(wParam);
      if (IS_HIGH_SURROGATE(unit)) {
        // The first half is held back and nothing is inserted until the next character message
        // arrives.
        pendingHighSurrogate_ = unit;
        return 0;
      }
      unsigned ch = unit;
      if (IS_LOW_SURROGATE(unit) && pendingHighSurrogate_ != 0) {
        // 0xD83D followed by 0xDE00 gives 0x10000 + 0xF400 + 0x200, which is 0x1F600.
        ch = 0x10000 + ((pendingHighSurrogate_ - 0xD800) << 10) + (unit - 0xDC00);
      }
      // Cleared on each unit that is not a first half, so a half left without its partner is
      // dropped and cannot join a later character.
      pendingHighSurrogate_ = 0;
      if (!multiLine) return HandleEditorMessage(window, message, ch, lParam);
      // The order used for each change to the notes editor: repaint without the caret, make the
      // change, then repaint with the caret if the editor still has the focus.
      RepaintWithoutMultilineCaret(window);
      const LRESULT result = HandleEditorMessage(window, message, ch, lParam);
      RedrawWhenFocused(window);
      return result;
    }
    case WM_PAINT: {
      if (!multiLine) break;
      const LRESULT result = HandleEditorMessage(window, message, wParam, lParam);
      // The EDIT has finished its own BeginPaint and EndPaint by now, so the caret needs a
      // separate DC.
      if (HDC dc = GetDC(window)) {
        PaintMultilineCaret(window, dc);
        ReleaseDC(window, dc);
      }
      return result;
    }
    case WM_MOUSEWHEEL: {
      if (!multiLine) break;
      // One step per message, so a high-resolution wheel scrolls as far as a notched one.
      RepaintWithoutMultilineCaret(window);
      const int first = FirstVisibleLine(window);
      // A positive delta means the wheel turned away from the user, which scrolls up, and
      // EM_LINESCROLL takes that as a negative count.
      const int lines = GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -kWheelLines : kWheelLines;
      SendMessageW(window, EM_LINESCROLL, 0, lines);
      InvalidateParentWhenScrolled(window, first);
      RedrawWhenFocused(window);
      return 0;
    }
    case WM_VSCROLL:
    case WM_KEYDOWN: {
      if (!multiLine) break;
      RepaintWithoutMultilineCaret(window);
      // The first line is noted before the key or scroll acts, so that
      // InvalidateParentWhenScrolled can tell whether the view moved.
      const int first = FirstVisibleLine(window);
      const bool stepped = message == WM_KEYDOWN && StepMultilineCaretVertically(window, wParam);
      // The step and the shared handling exclude each other; running both would move the caret
      // twice.
      const LRESULT result = stepped ? 0 : HandleEditorMessage(window, message, wParam, lParam);
      InvalidateParentWhenScrolled(window, first);
      RedrawWhenFocused(window);
      return result;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: {
      // Plain mouse movement changes nothing in the text, so only a drag with the left button goes
      // through the two repaints.
      if (!multiLine || (message == WM_MOUSEMOVE && (wParam & MK_LBUTTON) == 0)) break;
      RepaintWithoutMultilineCaret(window);
      const LRESULT result = HandleEditorMessage(window, message, wParam, lParam);
      RedrawWhenFocused(window);
      return result;
    }
    default:
      break;
  }
  return HandleEditorMessage(window, message, wParam, lParam);
}

bool TableCellEditorHost::GetActiveMultilineScrollInfo(TableCellMultilineScrollInfo* info) const {
  if (info == nullptr) return false;
  *info = {};
  // The result was reset above, so a caller that ignores the false finds default values and not
  // those of an earlier call.
  if (activeKind_ != kEditorKindMultiLine || !multiLine_) return false;
  HWND editor = multiLine_.Handle();
  info->lineCount = std::max(1, LineCount(editor));
  info->visibleLineCount = VisibleMultilineLineCount(editor);
  info->firstVisibleLine = FirstVisibleLine(editor);
  return true;
}

bool TableCellEditorHost::ScrollActiveMultiline(int lineDelta) {
  if (activeKind_ != kEditorKindMultiLine || !multiLine_ || lineDelta == 0) return false;
  HWND editor = multiLine_.Handle();
  const int target = ScrolledFirstVisibleLine(LineCount(editor), VisibleMultilineLineCount(editor),
                                              FirstVisibleLine(editor), lineDelta);
  // A negative target means there is nothing to scroll to and is reported as false.
  return target >= 0 && SetActiveMultilineFirstVisibleLine(target);
}

bool TableCellEditorHost::SetActiveMultilineFirstVisibleLine(int line) {
  if (activeKind_ != kEditorKindMultiLine || !multiLine_) return false;
  HWND editor = multiLine_.Handle();
  const int lines = std::max(1, LineCount(editor));
  const int visible = VisibleMultilineLineCount(editor);
  // When the whole text fits there is no position to set.
  if (visible >= lines) return false;
  const int maxFirst = std::max(0, lines - visible);
  const int target = std::clamp(line, 0, maxFirst);
  // Capped as well: if the EDIT has scrolled beyond the last full page, asking for the end counts
  // as already there.
  const int current = std::min(maxFirst, FirstVisibleLine(editor));
  if (target == current) return true;
  RepaintWithoutMultilineCaret(editor);
  SendMessageW(editor, EM_LINESCROLL, 0, target - current);
  if (parent_ != nullptr) InvalidateRect(parent_, nullptr, FALSE);
  RedrawWhenFocused(editor);
  return true;
}

void TableCellEditorHost::RefreshEditAdornmentLayout() {
  if (activeKind_ != kEditorKindSingleLine || !singleLine_) return;
  // Measured again from the current text, since its width helps decide whether prefix and suffix
  // still fit.
  ApplyVisibleEditAdornments(CurrentText().c_str());
  InvalidateRect(singleLine_.Handle(), nullptr, FALSE);
}

void TableCellEditorHost::ApplyVisibleEditAdornments(const char* text) {
  HWND edit = singleLine_.Handle();
  if (edit == nullptr) return;
  HDC dc = GetDC(edit);
  if (dc == nullptr) return;
  // The adornment font follows the themed edit's rule.
  const HFONT font = EditFont(edit);
  HFONT adornment = font;
  // The small font stands in when the editor has none set, or when a ribbon pill uses the body
  // font; otherwise the adornments share the editor's font.
  if (adornment == nullptr ||
      (visualContext_ == ControlContext::kRibbonPill &&
       adornment == ThemeManager::Get().GetNativeFont(BackendFontRole::kBody))) {
    adornment = ThemeManager::Get().GetNativeFont(BackendFontRole::kSmall);
  }
  const auto adornmentWidth = [&](const std::string& adornmentText) {
    // An empty adornment takes no room at all, not even the scaled gap of 2 that the others get.
    if (adornmentText.empty()) return 0;
    return ExtentIn(dc, adornment, winapi::Utf8ToWide(adornmentText.c_str())) + Dpi(2);
  };
  const int prefixWidth = adornmentWidth(prefix_);
  const int suffixWidth = adornmentWidth(suffix_);
  const int textWidth = ExtentIn(dc, font, winapi::Utf8ToWide(text));
  ReleaseDC(edit, dc);
  RECT client{};
  GetClientRect(edit, &client);
  // A client 120 wide with insets of 4 on both sides leaves 120 - 14 = 106 for prefix, text and
  // suffix together.
  const int available =
      static_cast<int>(client.right - (client.left + textInsets_[0] + textInsets_[1] + 6));
  const AdornmentFit fit = FitEditAdornments(available, prefixWidth, suffixWidth, textWidth);
  SetThemedEditPrefixText(edit, fit.prefix ? prefix_.c_str() : nullptr);
  SetThemedEditSuffixText(edit, fit.suffix ? suffix_.c_str() : nullptr);
  // Only an adornment that is shown widens its margin: inset 4 and a prefix width of 14 start the
  // text at 18, and without the prefix it starts at 4.
  const int left = textInsets_[0] + (fit.prefix ? prefixWidth : 0);
  const int right = textInsets_[1] + (fit.suffix ? suffixWidth : 0);
  SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(left, right));
}

void TableCellEditorHost::ShowInputError(HWND editor, bool shown) {
  if (shown) {
    SetPropW(editor, kErrorProperty, reinterpret_cast<HANDLE>(1));
  } else {
    RemovePropW(editor, kErrorProperty);
  }
  // RDW_FRAME includes the non-client border in the repaint, and RDW_UPDATENOW makes the change
  // visible before the call returns.
  RedrawWindow(editor, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
}

}  // namespace vlt3::ui
