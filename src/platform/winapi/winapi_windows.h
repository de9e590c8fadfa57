// Windows: the Win32 text calls the UI makes keep UTF-8 as their text type, and SWELL's helpers
// the UI calls have their Win32 bodies. Included by winapi_types.h right after <windows.h>.
#pragma once

#ifdef _WIN32

#include <string>
#include <string_view>

// Win32's blits know no alpha channel; the UI's SWELL-side blits name this mode.
#ifndef SRCCOPY_USEALPHACHAN
#define SRCCOPY_USEALPHACHAN 0xDEADBEEF
#endif

// Every Win32 text call the UI makes reaches the W function through these (the A functions would
// show characters outside the code page as "?"), and edit positions are counted in characters, as
// elsewhere, not in UTF-16 units.
#undef AppendMenu
#undef CallWindowProc
#undef CreateFont
#undef CreateWindowEx
#undef DefWindowProc
#undef DrawText
#undef GetClassName
#undef GetDlgItemText
#undef GetTextExtentPoint32
#undef GetWindowLongPtr
#undef GetWindowText
#undef GetWindowTextLength
#undef LoadCursor
#undef PostMessage
#undef RegisterClass
#undef SendMessage
#undef SetDlgItemText
#undef SetWindowLongPtr
#undef SetWindowText

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, const char* text);
LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* face);
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x,
                    int y, int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance,
                    void* param);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format);
int GetClassName(HWND window, char* buffer, int size);
UINT GetDlgItemText(HWND dialog, int id, char* buffer, int size);
BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size);
LONG_PTR GetWindowLongPtr(HWND window, int index);
// The length copied in bytes, cut on a character boundary.
int GetWindowText(HWND window, char* buffer, int size);
// In UTF-8 bytes.
int GetWindowTextLength(HWND window);
HCURSOR LoadCursor(HINSTANCE instance, const char* id);
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
ATOM RegisterClass(const WNDCLASSA* windowClass);
// Texts in UTF-8 (WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH, EM_REPLACESEL) and edit positions in
// characters (EM_GETSEL, EM_SETSEL, EM_CHARFROMPOS, EM_POSFROMCHAR, EM_LINEINDEX,
// EM_LINELENGTH, EM_LINEFROMCHAR); every other message as it is.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemText(HWND dialog, int id, const char* text);
LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value);
BOOL SetWindowText(HWND window, const char* text);

// SWELL's helpers the UI calls, with their Win32 bodies: a memory context over a top-down 32-bit
// DIB whose pixels the caller writes, a clip stack per device context, and the work area or
// screen of the monitor nearest a rectangle (the primary one without a rectangle).
HDC SWELL_CreateMemContext(HDC like, int width, int height);
void SWELL_DeleteGfxContext(HDC dc);
void* SWELL_GetCtxFrameBuffer(HDC dc);
void SWELL_PushClipRegion(HDC dc);
void SWELL_SetClipRegion(HDC dc, const RECT* rect);
void SWELL_PopClipRegion(HDC dc);
void SWELL_GetViewPort(RECT* result, const RECT* nearRect, bool workArea);

namespace vlt3::winapi {

// UTF-16 of a NUL-terminated UTF-8 text (invalid sequences substituted by the platform); empty
// for null or empty text.
std::wstring Utf8ToWide(const char* text);
// Strict UTF-8 to UTF-16, falling back to the ANSI code page; empty when both fail.
std::wstring Utf8StringToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
// DrawTextW over a NUL-terminated UTF-8 text; 0 for a null DC, text or rectangle, or empty text.
int DrawTextUtf8W(HDC dc, const char* text, RECT* rect, UINT format);
// The text unchanged when it is UTF-8, else read in the ANSI code page and given back as UTF-8
// (notes stored by an older build in the code page).
std::string EnsureUtf8Text(std::string_view text);

}  // namespace vlt3::winapi

#endif  // _WIN32
