// Themed edit controls on Windows: visual styles off, the whole client painted in the theme's
// colours with a drawn caret and selection, hover, focus and error frames, and prefix and suffix
// adornments. All state lives on the EDIT: window properties and the subclass's reference data.
// clang-format off
#include <windows.h>
#include <commctrl.h>
// clang-format on

#include "platform/windows/windows_themed_edit.h"

#include <algorithm>
#include <string>

#include "platform/winapi/winapi.h"
#include "ui/native_controls.h"
#include "ui/theme_manager.h"
#include "ui/themed_edit_rules.h"

namespace vlt3::ui {
namespace {

// Prefix and suffix hold pointers to heap strings owned by the window and freed at WM_NCDESTROY.
// Error and hover count by their presence alone, and the caret index is a plain integer stored in
// the handle value, so those three need no freeing.
constexpr wchar_t kPrefixProperty[] = L"VLT3ThemedEditPrefixText";
constexpr wchar_t kSuffixProperty[] = L"VLT3ThemedEditSuffixText";
constexpr wchar_t kErrorProperty[] = L"VLT3ThemedEditError";
constexpr wchar_t kHoverProperty[] = L"VLT3ThemedEditHover";
constexpr wchar_t kCaretProperty[] = L"VLT3ThemedEditCaretIndex";

using SetWindowThemeFn = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);

// Looked up on the first call; that answer, null included, is kept for the life of the process.
SetWindowThemeFn ResolveSetWindowTheme() {
  static const SetWindowThemeFn resolved =
      reinterpret_cast<SetWindowThemeFn>(FindLoadedExport(L"uxtheme.dll", "SetWindowTheme"));
  return resolved;
}

std::wstring PropertyText(HWND edit, const wchar_t* name) {
  const auto* text = static_cast<const std::string*>(GetPropW(edit, name));
  return text != nullptr ? winapi::Utf8ToWide(text->c_str()) : std::wstring();
}

// The property owns the string. Null or empty text removes and frees it, a later text is assigned
// into the same object so the property need not be set again, and a failed SetPropW frees the new
// string at once because nothing else would hold it.
void SetPropertyText(HWND edit, const wchar_t* name, const char* text) {
  if (edit == nullptr) return;
  auto* held = static_cast<std::string*>(GetPropW(edit, name));
  if (text == nullptr || *text == '\0') {
    RemovePropW(edit, name);
    delete held;
    return;
  }
  if (held == nullptr) {
    held = new std::string();
    if (!SetPropW(edit, name, held)) {
      delete held;
      return;
    }
  }
  held->assign(text);
}

// RemovePropW hands back the value it removed; for an absent property that is null, which delete
// accepts.
void RemovePropertyText(HWND edit, const wchar_t* name) {
  delete static_cast<std::string*>(RemovePropW(edit, name));
}

int Dpi(int value) { return ThemeManager::Get().Dpi(value); }

ColorWord Color(int index) { return ThemeManager::Get().colors[index]; }

// Questions that only read the EDIT's state go straight to its own procedure: through comctl32's
// subclass chain each message first finds the chain in a window property, a round trip to the
// window server that costs more than the whole layout.
LRESULT AskEdit(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  // The class procedure lies beneath every subclass, so these questions never re-enter
  // ThemedEditSubclassProc. CallWindowProcW is needed because the value may be a conversion handle
  // instead of a plain function address.
  const auto own = reinterpret_cast<WNDPROC>(GetClassLongPtrW(edit, GCLP_WNDPROC));
  return own != nullptr ? CallWindowProcW(own, edit, message, wParam, lParam)
                        : SendMessageW(edit, message, wParam, lParam);
}

HFONT EditFont(HWND edit) { return reinterpret_cast<HFONT>(AskEdit(edit, WM_GETFONT, 0, 0)); }

void Selection(HWND edit, int* start, int* end) {
  DWORD a = 0;
  DWORD b = 0;
  // The pointers receive full 32-bit positions; the message's return value has only 16 bits for
  // each. The two ends come in text order and do not tell which one the caret is at, which is why
  // the caret index is stored separately.
  AskEdit(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  *start = static_cast<int>(a);
  *end = static_cast<int>(b);
}

void StoreCaretIndex(HWND edit, int index) {
  SetPropW(edit, kCaretProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(index)));
}

// An empty text and a failed measurement both give 0, which the layout and the painter treat as no
// adornment.
int TextExtent(HDC dc, const std::wstring& text) {
  SIZE size{};
  if (text.empty() ||
      !GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size)) {
    return 0;
  }
  return size.cx;
}

// Repaints the parent in a ring 2 pixels wider than the edit, for whatever the parent draws around
// it. Mapping two points converts both corners of the rectangle from screen to parent coordinates.
void InvalidateSurround(HWND edit) {
  HWND parent = GetParent(edit);
  if (parent == nullptr) return;
  RECT rect{};
  GetWindowRect(edit, &rect);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  InflateRect(&rect, 2, 2);
  InvalidateRect(parent, &rect, FALSE);
}

// Asks for the cursor's real position. The painter relies on this; the hover property serves only
// to notice when the pointer enters or leaves.
bool IsCursorOverWindow(HWND window) {
  if (!IsWindowVisible(window)) return false;
  POINT cursor{};
  RECT rect{};
  return GetCursorPos(&cursor) && GetWindowRect(window, &rect) && PtInRect(&rect, cursor);
}

// Places the system caret from the same layout the painter uses. A message queue has a single
// caret, so an edit without focus must not touch it. The font is selected first because the layout
// measures with whatever the DC holds.
void UpdateCaret(HWND edit, int context) {
  if (GetFocus() != edit) return;
  HDC dc = GetDC(edit);
  if (dc == nullptr) return;
  HGDIOBJ previous = SelectObject(dc, EditFont(edit));
  ThemedEditLayout layout;
  if (BuildThemedEditLayout(edit, dc, context, &layout)) {
    const int n = static_cast<int>(layout.text.size());
    // The stored index may be past the end of a text that has since become shorter; the offsets
    // have entries 0 to n only.
    const int index = std::clamp(ThemedEditCaretIndex(edit), 0, n);
    // Kept inside the text rectangle: with text starting at 3, an offset of 120 and a right edge
    // of 97, the caret stands at 97 instead of 123.
    const int x =
        std::max<int>(layout.textRect.left,
                      std::min<int>(layout.textX + layout.offsets[index], layout.textRect.right));
    // CreateCaret replaces any earlier caret and starts hidden, so one ShowCaret is enough
    // whatever was hidden before.
    CreateCaret(edit, nullptr, std::max(1, Dpi(1)), std::max(1, layout.lineHeight));
    SetCaretPos(x, layout.textTop);
    ShowCaret(edit);
  }
  SelectObject(dc, previous);
  ReleaseDC(edit, dc);
}

// Stores and returns the text position under a mouse point. Without a DC or a layout the EDIT is
// asked instead, whose answer carries the character index in its low word.
int CaretIndexFromPoint(HWND edit, LPARAM point, int context) {
  // Read as a signed value: while the mouse is captured, a drag can go left of the edit and give a
  // negative x.
  const int x = GET_X_LPARAM(point);
  int index = -1;
  HDC dc = GetDC(edit);
  if (dc != nullptr) {
    HGDIOBJ previous = SelectObject(dc, EditFont(edit));
    ThemedEditLayout layout;
    if (BuildThemedEditLayout(edit, dc, context, &layout)) {
      index = CaretIndexFromX(x, layout.textX, layout.offsets);
    }
    SelectObject(dc, previous);
    ReleaseDC(edit, dc);
  }
  if (index < 0) index = LOWORD(SendMessageW(edit, EM_CHARFROMPOS, 0, point));
  StoreCaretIndex(edit, index);
  return index;
}

// The EDIT's own processing with drawing off, the bookkeeping, then one synchronous repaint.
template <typename Bookkeeping>
LRESULT RedrawWrapped(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                      Bookkeeping bookkeeping) {
  // With drawing off, the stock control cannot flash its own look over the themed one. The
  // bookkeeping runs after the default handling because it reads the new text and selection, and
  // before the repaint because painting places the caret from the stored index.
  SendMessageW(edit, WM_SETREDRAW, FALSE, 0);
  const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
  bookkeeping();
  SendMessageW(edit, WM_SETREDRAW, TRUE, 0);
  // RDW_UPDATENOW sends WM_PAINT before this returns, so the new state is on screen when the
  // message ends.
  RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  return result;
}

void CaretToSelectionEnd(HWND edit) {
  int start = 0;
  int end = 0;
  Selection(edit, &start, &end);
  StoreCaretIndex(edit, end);
}

// Messages that change text, selection or caret go through RedrawWrapped; the others are answered
// here or passed down the chain. The reference data carries the control context given at
// installation.
LRESULT CALLBACK ThemedEditSubclassProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR /*id*/, DWORD_PTR reference) {
  const int context = static_cast<int>(reference);
  switch (message) {
    // The EDIT's own focus handling comes last and may set up its own caret; the invalidation
    // leads to a WM_PAINT, which ends by putting the themed caret back.
    case WM_SETFOCUS:
      CaretToSelectionEnd(edit);
      UpdateCaret(edit, context);
      InvalidateRect(edit, nullptr, FALSE);
      InvalidateSurround(edit);
      return DefSubclassProc(edit, message, wParam, lParam);
    case WM_KILLFOCUS:
      // Forgetting the index makes the next focus start from the selection's end, and the caret is
      // given up for the window that gets the focus next.
      RemovePropW(edit, kCaretProperty);
      DestroyCaret();
      InvalidateRect(edit, nullptr, FALSE);
      InvalidateSurround(edit);
      return DefSubclassProc(edit, message, wParam, lParam);
    case WM_SETTEXT:
    case EM_SETSEL:
    case WM_CHAR:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case WM_LBUTTONDBLCLK:
      // After these the caret counts as standing at the selection's end: selecting 2 to 5 stores
      // 5.
      return RedrawWrapped(edit, message, wParam, lParam, [&] { CaretToSelectionEnd(edit); });
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(edit, &paint);
      // Hidden so the painting does not run over a visible caret. UpdateCaret afterwards makes a
      // new one at the position that matches the text just drawn. BeginPaint and EndPaint run even
      // without a DC, or the area would stay invalid and WM_PAINT would keep coming.
      HideCaret(edit);
      if (dc != nullptr) PaintThemedEdit(edit, dc, static_cast<ControlContext>(context));
      EndPaint(edit, &paint);
      UpdateCaret(edit, context);
      return 0;
    }
    // No border is drawn outside the client; PaintThemedEdit draws the frame inside it.
    case WM_NCPAINT:
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased. The painter fills the whole client, so erasing first
      // would only add flicker.
      return 1;
    // The last message a window gets, so the strings are freed here. The subclass is removed
    // first, then the message still travels on to the EDIT.
    case WM_NCDESTROY:
      RemovePropW(edit, kErrorProperty);
      RemovePropertyText(edit, kPrefixProperty);
      RemovePropertyText(edit, kSuffixProperty);
      RemovePropW(edit, kHoverProperty);
      RemovePropW(edit, kCaretProperty);
      RemoveWindowSubclass(edit, &ThemedEditSubclassProc, kThemedEditSubclassId);
      return DefSubclassProc(edit, message, wParam, lParam);
    case WM_KEYDOWN: {
      const bool shift = GetKeyState(VK_SHIFT) < 0;
      return RedrawWrapped(edit, message, wParam, lParam, [&] {
        int start = 0;
        int end = 0;
        Selection(edit, &start, &end);
        // A selection does not say which end moved, so the key decides. From a caret at 5,
        // Shift+Left selects 4 to 5 and stores 4; from a caret at 4, Shift+Right selects the same
        // range and stores 5.
        const bool towardsStart = wParam == VK_HOME || wParam == VK_LEFT || wParam == VK_UP;
        StoreCaretIndex(edit, shift && start != end && towardsStart ? start : end);
      });
    }
    case WM_MOUSEMOVE: {
      // Only the first move after entering repaints; later moves find the property and skip it.
      if (GetPropW(edit, kHoverProperty) == nullptr) {
        SetPropW(edit, kHoverProperty, reinterpret_cast<HANDLE>(1));
        InvalidateRect(edit, nullptr, FALSE);
        InvalidateSurround(edit);
      }
      // Leave tracking is used up by one WM_MOUSELEAVE, so it is requested again on moves; without
      // it the hover look would stay after the pointer has gone.
      TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, edit, 0};
      TrackMouseEvent(&track);
      // Without the left button a move changes no selection, so the costly full redraw is skipped.
      if ((wParam & MK_LBUTTON) == 0) return DefSubclassProc(edit, message, wParam, lParam);
      return RedrawWrapped(edit, message, wParam, lParam,
                           [&] { CaretIndexFromPoint(edit, lParam, context); });
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      // The caret comes from the point and not from the selection, since a drag to the left leaves
      // it at the start.
      return RedrawWrapped(edit, message, wParam, lParam,
                           [&] { CaretIndexFromPoint(edit, lParam, context); });
    case WM_MOUSELEAVE:
      if (GetPropW(edit, kHoverProperty) != nullptr) {
        RemovePropW(edit, kHoverProperty);
        InvalidateRect(edit, nullptr, FALSE);
        InvalidateSurround(edit);
      }
      return DefSubclassProc(edit, message, wParam, lParam);
    default:
      return DefSubclassProc(edit, message, wParam, lParam);
  }
}

// Lengths of 0 or less draw nothing, so callers can pass the empty pieces around a selection
// unchecked.
void DrawRun(HDC dc, int x, int y, const RECT& clip, const wchar_t* text, int length) {
  if (length <= 0) return;
  ExtTextOutW(dc, x, y, ETO_CLIPPED, &clip, text, static_cast<UINT>(length), nullptr);
}

}  // namespace

// Looks only at modules already in the process: nothing is loaded and no reference is taken, so an
// unloaded module gives null.
void* FindLoadedExport(const wchar_t* module, const char* name) {
  HMODULE loaded = GetModuleHandleW(module);
  return loaded != nullptr ? reinterpret_cast<void*>(GetProcAddress(loaded, name)) : nullptr;
}

int ThemedEditCaretIndex(HWND edit) {
  const auto stored = static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(edit, kCaretProperty)));
  // An absent property also reads as 0, so for 0 the selection's end is the answer.
  if (stored != 0) return stored;
  int start = 0;
  int end = 0;
  Selection(edit, &start, &end);
  return end;
}

// Measures everything that painting, caret placement and hit testing share, so the three agree.
// The edit's font must already be selected into the DC, and it is selected again on return. False
// comes only from a null argument.
bool BuildThemedEditLayout(HWND edit, HDC dc, int context, ThemedEditLayout* layout) {
  if (edit == nullptr || dc == nullptr || layout == nullptr) return false;
  RECT client{};
  GetClientRect(edit, &client);
  AskEdit(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&layout->textRect));
  // When the EDIT reports no formatting rectangle, one is made from the client and the margins, at
  // least 3 pixels a side: a client from 0 to 100 with zero margins gives 3 to 97.
  if (IsRectEmpty(&layout->textRect)) {
    const LRESULT margins = AskEdit(edit, EM_GETMARGINS, 0, 0);
    layout->textRect = client;
    layout->textRect.left += std::max(3, static_cast<int>(LOWORD(margins)));
    layout->textRect.right -= std::max(3, static_cast<int>(HIWORD(margins)));
  }
  layout->lineRect = {layout->textRect.left, client.top, layout->textRect.right, client.bottom};
  // The whole text, in the EDIT's own units.
  const int units = static_cast<int>(AskEdit(edit, WM_GETTEXTLENGTH, 0, 0));
  // One unit more than the text for the terminator WM_GETTEXT writes: a text of 3 units gets a
  // buffer of 4 and is then cut back to the 3 copied.
  layout->text.assign(static_cast<std::size_t>(std::max(0, units)) + 1, L'\0');
  const int copied = static_cast<int>(AskEdit(edit, WM_GETTEXT, static_cast<WPARAM>(units) + 1,
                                              reinterpret_cast<LPARAM>(layout->text.data())));
  layout->text.resize(static_cast<std::size_t>(std::max(0, copied)));
  layout->prefix = PropertyText(edit, kPrefixProperty);
  layout->suffix = PropertyText(edit, kSuffixProperty);

  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  layout->lineHeight = metrics.tmHeight;
  const HFONT monospace = ThemeManager::Get().GetNativeFont(BackendFontRole::kMonospace);
  // Fonts are compared by handle, so only the theme's own monospace font counts.
  const bool isMonospace =
      monospace != nullptr && GetCurrentObject(dc, OBJ_FONT) == static_cast<HGDIOBJ>(monospace);
  layout->textTop = ThemedEditTextTop(layout->lineRect.top, layout->lineRect.bottom,
                                      layout->lineHeight, context, isMonospace);
  layout->adornmentTop = layout->textTop;

  HFONT adornment = EditFont(edit);
  const HFONT body = ThemeManager::Get().GetNativeFont(BackendFontRole::kBody);
  // Adornments use the edit's font, except that context 1 with the body font, or an edit with no
  // font set, takes the small one.
  if (adornment == nullptr || (context == 1 && adornment == body)) {
    adornment = ThemeManager::Get().GetNativeFont(BackendFontRole::kSmall);
  }
  layout->adornmentFont = adornment;
  if (adornment != nullptr) {
    HGDIOBJ previous = SelectObject(dc, adornment);
    TEXTMETRICW adornmentMetrics{};
    GetTextMetricsW(dc, &adornmentMetrics);
    // Placed separately because the adornment font may have another height. Measuring has to
    // happen while that font is selected.
    layout->adornmentTop = ThemedEditTextTop(layout->lineRect.top, layout->lineRect.bottom,
                                             adornmentMetrics.tmHeight, context, false);
    layout->prefixWidth = TextExtent(dc, layout->prefix);
    layout->suffixWidth = TextExtent(dc, layout->suffix);
    SelectObject(dc, previous);
  }
  layout->prefixGap = layout->prefixWidth > 0 ? Dpi(2) : 0;
  layout->suffixGap = layout->suffixWidth > 0 ? Dpi(2) : 0;

  // Every prefix extent in one call; a failed measurement repeats the previous entry.
  const int n = static_cast<int>(layout->text.size());
  // Entry i is the width of the first i units, so extents of 7, 14, 20 become 0, 7, 14, 20. The
  // maximum keeps the entries from ever decreasing.
  layout->offsets.assign(static_cast<std::size_t>(n) + 1, 0);
  if (n > 0) {
    std::vector<int> extents(static_cast<std::size_t>(n), 0);
    SIZE size{};
    int fit = 0;
    if (GetTextExtentExPointW(dc, layout->text.c_str(), n, INT_MAX, &fit, extents.data(), &size)) {
      for (int i = 1; i <= n; ++i) {
        layout->offsets[i] = std::max(layout->offsets[i - 1], extents[i - 1]);
      }
    }
  }

  EditTextPlacement placement;
  placement.left = layout->textRect.left;
  placement.right = layout->textRect.right;
  const LONG_PTR style = GetWindowLongPtrW(edit, GWL_STYLE);
  placement.alignment = (style & ES_CENTER) != 0  ? EditAlignment::kCenter
                        : (style & ES_RIGHT) != 0 ? EditAlignment::kRight
                                                  : EditAlignment::kLeft;
  placement.focused = GetFocus() == edit;
  // Clamped as in UpdateCaret, because the index can be older than the text.
  placement.caretOffset = layout->offsets[std::clamp(ThemedEditCaretIndex(edit), 0, n)];
  placement.pad = Dpi(2);
  layout->textX = ThemedEditTextX(placement, layout->offsets[n]);
  return true;
}

// Does nothing without a window or when the theme function was not found; the control then keeps
// its current look.
void NativeControl::SetThemeClass(const wchar_t* applicationName, const wchar_t* idList) const {
  if (window_ == nullptr) return;
  if (SetWindowThemeFn setTheme = ResolveSetWindowTheme())
    setTheme(window_, applicationName, idList);
}

void InstallThemedEditSubclass(HWND edit, ControlContext context) {
  if (edit == nullptr) return;
  // An empty application name switches the control's visual styles off.
  NativeControl(edit).SetThemeClass(L"", nullptr);
  // Installing again with the same procedure and id only replaces the reference data, so a second
  // call changes the context without adding a second layer.
  SetWindowSubclass(edit, &ThemedEditSubclassProc, kThemedEditSubclassId,
                    static_cast<DWORD_PTR>(context));
}

void SetThemedEditPrefixText(HWND edit, const char* text) {
  SetPropertyText(edit, kPrefixProperty, text);
}

void SetThemedEditSuffixText(HWND edit, const char* text) {
  SetPropertyText(edit, kSuffixProperty, text);
}

// Paints from back to front: fill, frame, prefix, selection band and text, suffix. Text is drawn
// transparently, so what lies beneath has to be there first. Each font selected into the caller's
// DC is put back.
void PaintThemedEdit(HWND edit, HDC dc, ControlContext context) {
  if (edit == nullptr || dc == nullptr) return;
  const int contextValue = static_cast<int>(context);
  RECT client{};
  GetClientRect(edit, &client);
  const bool focused = GetFocus() == edit;
  const bool hovered = IsCursorOverWindow(edit);
  ColorWord background = Color(1);
  // Context 1 keeps the plain background; there hover and focus show in the frame alone.
  if (contextValue != 1 && (hovered || focused)) background = ThemedEditTint(Color(1), Color(8));
  HBRUSH fill = CreateSolidBrush(static_cast<COLORREF>(background));
  FillRect(dc, &client, fill);
  DeleteObject(fill);
  if (!IsRectEmpty(&client)) {
    const bool error = GetPropW(edit, kErrorProperty) != nullptr;
    if (error || focused || hovered) {
      // An error outranks focus, and focus outranks hover.
      const ColorWord frame = error ? kThemedEditErrorFrame : focused ? Color(10) : Color(8);
      HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(frame));
      FrameRect(dc, &client, brush);
      DeleteObject(brush);
    }
  }
  HGDIOBJ previousFont = SelectObject(dc, EditFont(edit));
  SetBkMode(dc, TRANSPARENT);
  ThemedEditLayout layout;
  if (!BuildThemedEditLayout(edit, dc, contextValue, &layout)) {
    SelectObject(dc, previousFont);
    return;
  }
  const int n = static_cast<int>(layout.text.size());
  if (!layout.prefix.empty() && layout.prefixWidth > 0 && layout.adornmentFont != nullptr) {
    HGDIOBJ held = SelectObject(dc, layout.adornmentFont);
    SetTextColor(dc, static_cast<COLORREF>(Color(4)));
    // The prefix ends one gap before the text: with the text at 40, a gap of 2 and a width of 12,
    // it starts at 26 and is clipped at 38.
    const RECT clip{client.left, client.top, layout.textX - layout.prefixGap, client.bottom};
    DrawRun(dc, layout.textX - layout.prefixGap - layout.prefixWidth, layout.adornmentTop, clip,
            layout.prefix.c_str(), static_cast<int>(layout.prefix.size()));
    SelectObject(dc, held);
  }
  if (layout.textX < layout.textRect.right) {
    SetTextColor(dc, static_cast<COLORREF>(Color(3)));
    int a = 0;
    int b = 0;
    Selection(edit, &a, &b);
    if (a > b) std::swap(a, b);
    const int selStart = std::max(0, a);
    const int selEnd = std::min(n, b);
    // The selection shows only with focus. Its ends are limited to the text, so the offsets and
    // the run lengths below stay in range.
    if (focused && selStart < selEnd) {
      // With the text at 10 and offsets of 7 and 20, the band spans 17 to 30, one pixel taller
      // than the line above and below, and stops at the line's right edge.
      const RECT band{layout.textX + layout.offsets[selStart], layout.textTop - 1,
                      std::min<int>(layout.textX + layout.offsets[selEnd], layout.lineRect.right),
                      layout.textTop + layout.lineHeight + 1};
      HBRUSH brush =
          CreateSolidBrush(static_cast<COLORREF>(MixColorPercent(Color(1), Color(7), 16)));
      FillRect(dc, &band, brush);
      DeleteObject(brush);
      // The three pieces start at measured offsets, so the text does not shift when the selection
      // changes.
      DrawRun(dc, layout.textX, layout.textTop, layout.lineRect, layout.text.c_str(), selStart);
      DrawRun(dc, layout.textX + layout.offsets[selStart], layout.textTop, layout.lineRect,
              layout.text.c_str() + selStart, selEnd - selStart);
      DrawRun(dc, layout.textX + layout.offsets[selEnd], layout.textTop, layout.lineRect,
              layout.text.c_str() + selEnd, n - selEnd);
    } else {
      DrawRun(dc, layout.textX, layout.textTop, layout.lineRect, layout.text.c_str(), n);
    }
  }
  if (!layout.suffix.empty() && layout.suffixWidth > 0 && layout.adornmentFont != nullptr) {
    HGDIOBJ held = SelectObject(dc, layout.adornmentFont);
    SetTextColor(dc, static_cast<COLORREF>(Color(4)));
    // The suffix follows the end of the text, not the right edge of the edit: text at 10, 20 wide,
    // with a scaled gap of 4, puts it at 34. Its clip runs to the client's edge and so may use the
    // right margin.
    const int x = layout.textX + layout.offsets[n] + Dpi(4);
    const RECT clip{x, client.top, client.right, client.bottom};
    DrawRun(dc, x, layout.adornmentTop, clip, layout.suffix.c_str(),
            static_cast<int>(layout.suffix.size()));
    SelectObject(dc, held);
  }
  SelectObject(dc, previousFont);
}

}  // namespace vlt3::ui
