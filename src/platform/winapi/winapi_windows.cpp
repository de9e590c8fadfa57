// The Windows bodies of the window interface: UTF-8 texts and character offsets over the W
// functions, and SWELL's helpers the UI calls, over GDI.
#ifdef _WIN32

#include <map>
#include <string>
#include <vector>

#include "platform/winapi/utf16_text.h"
#include "platform/winapi/winapi.h"

namespace vlt3::winapi {
namespace {

// The view shares the text's storage and works because wchar_t is a 16-bit unit on Windows; it
// must not outlive the string it was made from.
std::u16string_view AsU16(std::wstring_view text) {
  return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

// Takes a counted text, so no NUL is needed at its end. The first call measures and the second
// fills. Without MB_ERR_INVALID_CHARS a bad sequence is substituted, not refused. Empty comes back
// both for empty input and for a failed conversion, which is why DrawText checks the bytes again.
std::wstring WideOf(std::string_view text) {
  if (text.empty()) return {};
  const int units =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (units <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
  return wide;
}

std::wstring WindowTextW(HWND window) {
  const int units = GetWindowTextLengthW(window);
  if (units <= 0) return {};
  // GetWindowTextW writes a terminating NUL, hence the extra unit. The announced length may be
  // larger than the real one, so the string is cut to what was copied.
  std::wstring text(static_cast<std::size_t>(units) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), units + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}

// Copies UTF-8 into a caller's buffer, cut on a character boundary; the bytes copied.
int CopyUtf8(const std::string& text, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // One byte is kept for the NUL. If the cut falls inside a character, the loop steps back over
  // continuation bytes (10xxxxxx): for the bytes 61 C3 A9 and a size of 3, length starts at 2,
  // text[2] is A9, so it drops to 1 and just "a" is copied. A text that fits whole skips the loop.
  std::size_t length = std::min(text.size(), static_cast<std::size_t>(size) - 1);
  while (length > 0 && length < text.size() &&
         (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
    --length;
  }
  text.copy(buffer, length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

// The fallback reader EnsureUtf8Text hands to RepairToUtf8, so its signature has to match what
// that function takes.
std::u16string DecodeAnsi(std::string_view text) {
  const int units =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (units <= 0) return {};
  std::u16string wide(static_cast<std::size_t>(units), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                      reinterpret_cast<wchar_t*>(wide.data()), units);
  return wide;
}

// Each device context's saved clip regions (null: no clip was set).
std::map<HDC, std::vector<HRGN>>& ClipStacks() {
  // Keyed by the handle's value, which Windows may give to a later context, so an entry has to go
  // when its stack empties or its context is deleted.
  static std::map<HDC, std::vector<HRGN>> stacks;
  return stacks;
}

}  // namespace

std::wstring Utf8ToWide(const char* text) {
  if (text == nullptr || *text == '\0') return {};
  const int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  // With a length of -1 the count includes the NUL: "ab" gives 3 and is trimmed to 2 below, 1
  // would be an empty text and 0 is a failure.
  if (units <= 1) return {};
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), units);
  wide.resize(static_cast<std::size_t>(units) - 1);
  return wide;
}

std::wstring Utf8StringToWide(std::string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  // The strict flag makes this call fail on bytes that are not UTF-8, such as a lone E9 at the end
  // of a text, and that failure selects the code page.
  int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  UINT codePage = CP_UTF8;
  DWORD flags = MB_ERR_INVALID_CHARS;
  if (units <= 0) {
    codePage = CP_ACP;
    flags = 0;
    units = MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
    if (units <= 0) return {};
  }
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  // Must use the same code page and flags as the call that measured, or the unit count would not
  // fit the result.
  MultiByteToWideChar(codePage, flags, text.data(), length, wide.data(), units);
  return wide;
}

std::string WideToUtf8(std::wstring_view text) { return Utf16ToUtf8(AsU16(text)); }

int DrawTextUtf8W(HDC dc, const char* text, RECT* rect, UINT format) {
  if (dc == nullptr || text == nullptr || rect == nullptr || *text == '\0') return 0;
  const std::wstring wide = Utf8ToWide(text);
  if (wide.empty()) return 0;
  return DrawTextW(dc, wide.c_str(), -1, rect, format);
}

std::string EnsureUtf8Text(std::string_view text) { return RepairToUtf8(text, &DecodeAnsi); }

}  // namespace vlt3::winapi

using vlt3::winapi::CopyUtf8;
using vlt3::winapi::WideOf;
using vlt3::winapi::WindowTextW;

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, const char* text) {
  // MF_STRING is 0, so a text item is recognised by the absence of the other kinds. For those the
  // last argument is not a text, and converting it would read through a value that is no string.
  const bool isText = (flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) == 0;
  if (!isText) return AppendMenuW(menu, flags, id, nullptr);
  const std::wstring wide = vlt3::winapi::Utf8ToWide(text);
  return AppendMenuW(menu, flags, id, wide.c_str());
}

LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcW(proc, window, message, wParam, lParam);
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* face) {
  std::wstring wide = vlt3::winapi::Utf8ToWide(face);
  // LF_FACESIZE counts the NUL, so a face name has room for 31 units; CreateFontW does not accept
  // a longer one.
  if (wide.size() >= LF_FACESIZE) wide.resize(LF_FACESIZE - 1);
  // A null face, unlike a name, lets GDI pick a font by the other attributes.
  return CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                     charSet, outPrecision, clipPrecision, quality, pitchAndFamily,
                     wide.empty() ? nullptr : wide.c_str());
}

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                    void* param) {
  // Checked before the atom test, because IS_INTRESOURCE is also true for null.
  if (className == nullptr) return nullptr;
  // An atom passes as it is.
  const bool atom = IS_INTRESOURCE(className);
  // Both wide strings are locals that must last until CreateWindowExW returns. An atom is a number
  // in a pointer's place, so it must not be read as text. A null title becomes an empty one.
  const std::wstring wideClass = atom ? std::wstring() : vlt3::winapi::Utf8ToWide(className);
  const std::wstring wideTitle = vlt3::winapi::Utf8ToWide(title);
  return CreateWindowExW(
      exStyle, atom ? reinterpret_cast<const wchar_t*>(className) : wideClass.c_str(),
      wideTitle.c_str(), style, x, y, width, height, parent, menuOrId, instance, param);
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format) {
  if (text == nullptr) return 0;
  // A negative length means the text ends at its NUL; otherwise the length is in UTF-8 bytes.
  const std::string_view bytes = length < 0
                                     ? std::string_view(text)
                                     : std::string_view(text, static_cast<std::size_t>(length));
  const std::wstring wide = WideOf(bytes);
  // An empty result from non-empty bytes is a failed conversion. A text that was empty from the
  // start still goes on to DrawTextW.
  if (wide.empty() && !bytes.empty()) return 0;
  // The count passed on is in UTF-16 units, not the caller's bytes: a two-byte "é" counts as 1.
  return DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), rect, format);
}

int GetClassName(HWND window, char* buffer, int size) {
  wchar_t name[256] = {};
  const int units = GetClassNameW(window, name, 256);
  if (units <= 0) {
    // The caller's buffer is emptied on failure too, so it never keeps an earlier text.
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return 0;
  }
  return CopyUtf8(vlt3::winapi::WideToUtf8(std::wstring_view(name, units)), buffer, size);
}

UINT GetDlgItemText(HWND dialog, int id, char* buffer, int size) {
  HWND item = GetDlgItem(dialog, id);
  if (item == nullptr) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return 0;
  }
  // Calls the UTF-8 GetWindowText of this interface, so the result is a count of bytes and the cut
  // keeps characters whole.
  return static_cast<UINT>(GetWindowText(item, buffer, size));
}

BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size) {
  if (text == nullptr || size == nullptr) return FALSE;
  const std::string_view bytes = length < 0
                                     ? std::string_view(text)
                                     : std::string_view(text, static_cast<std::size_t>(length));
  const std::wstring wide = WideOf(bytes);
  // The extent is measured over units, so the byte length has to be replaced by the converted
  // string's size.
  return GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), size);
}

LONG_PTR GetWindowLongPtr(HWND window, int index) { return GetWindowLongPtrW(window, index); }

int GetWindowText(HWND window, char* buffer, int size) {
  // The whole text is read and converted before it is cut, since size limits UTF-8 bytes and not
  // the units Windows counts.
  return CopyUtf8(vlt3::winapi::WideToUtf8(WindowTextW(window)), buffer, size);
}

// Leaves out the NUL, so a buffer meant for GetWindowText needs one byte more than this.
int GetWindowTextLength(HWND window) {
  return static_cast<int>(vlt3::winapi::WideToUtf8(WindowTextW(window)).size());
}

HCURSOR LoadCursor(HINSTANCE instance, const char* id) {
  // Stock cursors such as IDC_ARROW are small numbers in a pointer's place; reading them as text
  // would access an invalid address.
  if (IS_INTRESOURCE(id)) return LoadCursorW(instance, reinterpret_cast<const wchar_t*>(id));
  const std::wstring wide = vlt3::winapi::Utf8ToWide(id);
  return LoadCursorW(instance, wide.c_str());
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageW(window, message, wParam, lParam);
}

ATOM RegisterClass(const WNDCLASSA* windowClass) {
  if (windowClass == nullptr || windowClass->lpszClassName == nullptr) return 0;
  const std::wstring name = vlt3::winapi::Utf8ToWide(windowClass->lpszClassName);
  if (name.empty()) return 0;
  // Fields are copied one by one because the name's type differs. The menu name is not carried
  // over and stays null.
  WNDCLASSW wide{};
  wide.style = windowClass->style;
  wide.lpfnWndProc = windowClass->lpfnWndProc;
  wide.cbClsExtra = windowClass->cbClsExtra;
  wide.cbWndExtra = windowClass->cbWndExtra;
  wide.hInstance = windowClass->hInstance;
  wide.hIcon = windowClass->hIcon;
  wide.hCursor = windowClass->hCursor;
  wide.hbrBackground = windowClass->hbrBackground;
  wide.lpszClassName = name.c_str();
  // Registering through the W function makes the class's windows Unicode, so their procedure
  // receives UTF-16 in text messages. The name has to last until this call returns.
  return RegisterClassW(&wide);
}

// Position messages read the window's text afresh on each call, because units and characters can
// be matched only against the current text. They differ once a character takes two units: in "a",
// U+1F600, "b", the "b" is character 2 but unit 3.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  using vlt3::winapi::CodePointsBeforeUnit;
  using vlt3::winapi::UnitsBeforeCodePoint;
  switch (message) {
    case WM_SETTEXT:
    case EM_REPLACESEL: {
      // The temporary string is enough, since SendMessageW returns after the message has been
      // handled.
      const std::wstring wide = vlt3::winapi::Utf8ToWide(reinterpret_cast<const char*>(lParam));
      return SendMessageW(window, message, wParam, reinterpret_cast<LPARAM>(wide.c_str()));
    }
    case WM_GETTEXT:
      // As in Win32, wParam is the buffer size with the NUL and the result leaves the NUL out, but
      // both are in bytes here.
      return CopyUtf8(vlt3::winapi::WideToUtf8(WindowTextW(window)),
                      reinterpret_cast<char*>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
      return GetWindowTextLength(window);
    case EM_GETSEL: {
      // The control fills these locals instead of the caller's variables, so the caller receives
      // positions already converted.
      DWORD start = 0;
      DWORD end = 0;
      SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
      const std::wstring text = WindowTextW(window);
      const int first = CodePointsBeforeUnit(vlt3::winapi::AsU16(text), static_cast<int>(start));
      const int last = CodePointsBeforeUnit(vlt3::winapi::AsU16(text), static_cast<int>(end));
      // Either pointer may be null, as the message allows.
      if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(first);
      if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(last);
      // Each half holds 16 bits, so a position above 65535 is complete only through the pointers.
      return MAKELRESULT(first, last);
    }
    case EM_SETSEL: {
      const std::wstring text = WindowTextW(window);
      // The opposite conversion to EM_GETSEL: in "a", U+1F600, "b", characters 1 to 2 become units
      // 1 to 3.
      const int start = UnitsBeforeCodePoint(vlt3::winapi::AsU16(text), static_cast<int>(wParam));
      const int end = UnitsBeforeCodePoint(vlt3::winapi::AsU16(text), static_cast<int>(lParam));
      return SendMessageW(window, EM_SETSEL, static_cast<WPARAM>(start), end);
    }
    case EM_CHARFROMPOS: {
      const LRESULT result = SendMessageW(window, message, wParam, lParam);
      const std::wstring text = WindowTextW(window);
      // The low word is the position and is converted; the high word is the line number and passes
      // through.
      const int character = CodePointsBeforeUnit(vlt3::winapi::AsU16(text), LOWORD(result));
      return MAKELRESULT(character, HIWORD(result));
    }
    case EM_POSFROMCHAR:
    case EM_LINEFROMCHAR: {
      // A negative index is not a position (for EM_LINEFROMCHAR, -1 asks for the current line), so
      // it goes on unconverted.
      if (static_cast<int>(wParam) < 0) return SendMessageW(window, message, wParam, lParam);
      const std::wstring text = WindowTextW(window);
      const int unit = UnitsBeforeCodePoint(vlt3::winapi::AsU16(text), static_cast<int>(wParam));
      return SendMessageW(window, message, static_cast<WPARAM>(unit), lParam);
    }
    case EM_LINEINDEX: {
      // Here wParam is a line number and needs no conversion; the answer is the position. A line
      // that does not exist gives -1, which is returned as it is.
      const LRESULT unit = SendMessageW(window, message, wParam, lParam);
      if (unit < 0) return unit;
      const std::wstring text = WindowTextW(window);
      return CodePointsBeforeUnit(vlt3::winapi::AsU16(text), static_cast<int>(unit));
    }
    case EM_LINELENGTH: {
      const std::wstring text = WindowTextW(window);
      const auto wide = vlt3::winapi::AsU16(text);
      const int index = static_cast<int>(wParam);
      // For this message -1 asks about the unselected text of the selected lines. That is no
      // single run that could be recounted, so its answer stays in units.
      const int unit = index < 0 ? -1 : UnitsBeforeCodePoint(wide, index);
      const LRESULT units = SendMessageW(window, message, static_cast<WPARAM>(unit), lParam);
      if (units <= 0 || index < 0) return units;
      // The line's units from its start, counted as characters.
      const LRESULT lineUnit =
          SendMessageW(window, EM_LINEINDEX, SendMessageW(window, EM_LINEFROMCHAR, unit, 0), 0);
      if (lineUnit < 0) return units;
      // Counting up to both ends of the line and subtracting gives its characters. For "ab", CR,
      // LF, U+1F600, "b", the second line starts at unit 4 and has 3 units: 6 characters before
      // unit 7 less 4 before unit 4 leaves 2.
      return CodePointsBeforeUnit(wide, static_cast<int>(lineUnit + units)) -
             CodePointsBeforeUnit(wide, static_cast<int>(lineUnit));
    }
    default:
      return SendMessageW(window, message, wParam, lParam);
  }
}

// A null text empties the item, because Utf8ToWide turns null into an empty string.
BOOL SetDlgItemText(HWND dialog, int id, const char* text) {
  const std::wstring wide = vlt3::winapi::Utf8ToWide(text);
  return SetDlgItemTextW(dialog, id, wide.c_str());
}

LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value) {
  return SetWindowLongPtrW(window, index, value);
}

BOOL SetWindowText(HWND window, const char* text) {
  const std::wstring wide = vlt3::winapi::Utf8ToWide(text);
  return SetWindowTextW(window, wide.c_str());
}

// The context comes back with its DIB selected, and the caller owns both. Release them through
// SWELL_DeleteGfxContext; DeleteDC alone would leave the DIB behind.
HDC SWELL_CreateMemContext(HDC like, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  HDC dc = CreateCompatibleDC(like);
  if (dc == nullptr) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down, as SWELL's frame buffer
  info.bmiHeader.biPlanes = 1;
  // At four bytes a pixel the rows need no padding, so a row is width * 4 bytes: 12 for a width of
  // 3.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dib == nullptr || SelectObject(dc, dib) == nullptr) {
    if (dib != nullptr) DeleteObject(dib);
    DeleteDC(dc);
    return nullptr;
  }
  return dc;
}

// Meant for contexts from SWELL_CreateMemContext, since whatever bitmap is selected is deleted as
// well. Regions pushed but not popped are freed here, and the stack is dropped so that a reused
// handle does not inherit it.
void SWELL_DeleteGfxContext(HDC dc) {
  if (dc == nullptr) return;
  auto stack = vlt3::winapi::ClipStacks().find(dc);
  if (stack != vlt3::winapi::ClipStacks().end()) {
    for (HRGN region : stack->second) {
      if (region != nullptr) DeleteObject(region);
    }
    vlt3::winapi::ClipStacks().erase(stack);
  }
  // Deleting the context first lets go of its DIB, which can then be deleted.
  HGDIOBJ dib = GetCurrentObject(dc, OBJ_BITMAP);
  DeleteDC(dc);
  if (dib != nullptr) DeleteObject(dib);
}

void* SWELL_GetCtxFrameBuffer(HDC dc) {
  if (dc == nullptr) return nullptr;
  DIBSECTION section{};
  HGDIOBJ dib = GetCurrentObject(dc, OBJ_BITMAP);
  // GetObjectW fills a whole DIBSECTION just for a DIB section; for another bitmap it returns a
  // smaller size, and there are no pixels to hand out.
  if (dib == nullptr || GetObjectW(dib, sizeof(section), &section) != sizeof(section)) {
    return nullptr;
  }
  // The pixels belong to the DIB, so the pointer ends with the context's deletion.
  return section.dsBm.bmBits;
}

void SWELL_PushClipRegion(HDC dc) {
  if (dc == nullptr) return;
  HRGN saved = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn copies into an existing region and returns 1 only when a clip is set. Otherwise
  // null is pushed, so that every push still has an entry for its pop.
  if (saved != nullptr && GetClipRgn(dc, saved) != 1) {
    DeleteObject(saved);
    saved = nullptr;
  }
  vlt3::winapi::ClipStacks()[dc].push_back(saved);
}

// Narrows the present clip and cannot widen it: a clip spanning x 0 to 100 cut with 50 to 200
// leaves 50 to 100. Push first if the old clip is to come back.
void SWELL_SetClipRegion(HDC dc, const RECT* rect) {
  if (dc == nullptr || rect == nullptr) return;
  IntersectClipRect(dc, rect->left, rect->top, rect->right, rect->bottom);
}

void SWELL_PopClipRegion(HDC dc) {
  auto stack = vlt3::winapi::ClipStacks().find(dc);
  // A pop without a matching push leaves the clip alone.
  if (stack == vlt3::winapi::ClipStacks().end() || stack->second.empty()) return;
  HRGN saved = stack->second.back();
  stack->second.pop_back();
  if (stack->second.empty()) vlt3::winapi::ClipStacks().erase(stack);
  // A null region removes the clip, which restores the state saved as null. GDI selects a copy, so
  // the saved region can be deleted afterwards.
  SelectClipRgn(dc, saved);
  if (saved != nullptr) DeleteObject(saved);
}

void SWELL_GetViewPort(RECT* result, const RECT* nearRect, bool workArea) {
  if (result == nullptr) return;
  // A rectangle outside all monitors still gets the nearest one.
  HMONITOR monitor = nearRect != nullptr ? MonitorFromRect(nearRect, MONITOR_DEFAULTTONEAREST)
                                         : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  // GetMonitorInfoW fails unless the size is set first.
  info.cbSize = sizeof(info);
  // If the monitor cannot be read, the primary screen's full size is used, even when the work area
  // was asked for.
  if (monitor != nullptr && GetMonitorInfoW(monitor, &info)) {
    *result = workArea ? info.rcWork : info.rcMonitor;
    return;
  }
  *result = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

#endif  // _WIN32
