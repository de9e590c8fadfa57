// SWELL's window functions, by SWELL's names and types, served by name. Each one acts on the
// current window system and answers 0, null or false when there is none.
#include <algorithm>
#include <type_traits>

#include "host/windowing/window_internals.h"
#include "platform/winapi/winapi.h"

namespace vlt3::windowing {
namespace served {

// Looked up again on each call instead of being kept, so a function stops reaching a system as
// soon as that system is destroyed or replaced.
WindowSystem* S() { return WindowSystem::Current(); }

// Expands to the whole body of a function, since both branches return. The expression is pasted
// after "s->" and may go on past the call: IsChild(p, w) ? 1 : 0 becomes "return s->IsChild(p, w)
// ? 1 : 0;". Functions that return nothing test S() themselves.
#define VLT3_WS(expression, fallback) \
  do {                                \
    WindowSystem* s = S();            \
    if (!s) return fallback;          \
    return s->expression;             \
  } while (0)

HWND SWELL_CreateDialog(SWELL_DialogResourceIndex* head, const char* resid, HWND parent,
                        DLGPROC proc, LPARAM param) {
  VLT3_WS(CreateSwellDialog(head, resid, parent, proc, param), nullptr);
}
// Must run before SWELL_MakeControl, which takes its parent, scale and offset from what is stored
// here. The two trailing flags are accepted to match the signature and dropped.
void SWELL_MakeSetCurParms(float xScale, float yScale, float xOffset, float yOffset, HWND parent,
                           bool, bool) {
  if (WindowSystem* s = S()) s->MakeSetCurParms(xScale, yScale, xOffset, yOffset, parent);
}
HWND SWELL_MakeControl(const char* text, int id, const char* cls, int style, int x, int y, int w,
                       int h, int ex) {
  VLT3_WS(MakeControl(text, id, cls, style, x, y, w, h, ex), nullptr);
}
void SWELL_SetClassName(HWND w, const char* name) {
  if (WindowSystem* s = S()) s->SetClassName(w, name);
}
void DestroyWindow(HWND w) {
  if (WindowSystem* s = S()) s->DestroyWindow(w);
}
bool IsWindow(HWND w) { VLT3_WS(IsValidWindow(w), false); }
bool IsWindowVisible(HWND w) { VLT3_WS(IsWindowVisible(w) != FALSE, false); }
int IsChild(HWND p, HWND w) { VLT3_WS(IsChild(p, w) ? 1 : 0, 0); }
void ShowWindow(HWND w, int c) {
  if (WindowSystem* s = S()) s->ShowWindow(w, c);
}
void SetWindowPos(HWND w, HWND a, int x, int y, int cx, int cy, int f) {
  if (WindowSystem* s = S()) s->SetWindowPos(w, a, x, y, cx, cy, static_cast<UINT>(f));
}
// The rectangle is zeroed first because the window system leaves it alone when the handle is dead,
// and void gives the caller no other sign. A failed call therefore reads as an empty client area.
void GetClientRect(HWND w, RECT* r) {
  if (r) *r = RECT{0, 0, 0, 0};
  if (WindowSystem* s = S()) s->GetClientRect(w, r);
}
// Unlike GetClientRect, a failure leaves the rectangle as the caller had it, so the result has to
// be checked.
bool GetWindowRect(HWND w, RECT* r) { VLT3_WS(GetWindowRect(w, r) != FALSE, false); }
void ClientToScreen(HWND w, POINT* p) {
  if (WindowSystem* s = S()) s->ClientToScreen(w, p);
}
void ScreenToClient(HWND w, POINT* p) {
  if (WindowSystem* s = S()) s->ScreenToClient(w, p);
}
HWND WindowFromPoint(POINT p) { VLT3_WS(WindowAtPoint(p), nullptr); }
HWND GetParent(HWND w) { VLT3_WS(GetParent(w), nullptr); }
HWND GetDlgItem(HWND d, int id) {
  WindowSystem* s = S();
  if (!s) return nullptr;
  // Item 0 is the window itself.
  if (id == 0) return s->IsValidWindow(d) ? d : nullptr;
  // Searches direct children only; a control nested inside another child is not found from here.
  return s->GetDlgItem(d, id);
}
BOOL SetDlgItemText(HWND d, int id, const char* t) {
  WindowSystem* s = S();
  if (!s) return FALSE;
  // Item 0 means the window itself, as in GetDlgItem. An unknown id gives a null target, which
  // SetWindowText turns into FALSE.
  HWND target = id == 0 ? d : s->GetDlgItem(d, id);
  return s->SetWindowText(target, t);
}
BOOL GetDlgItemText(HWND d, int id, char* b, int n) {
  // Terminated before any check can fail, so a caller that ignores the result still reads an empty
  // string.
  if (b && n > 0) b[0] = '\0';
  WindowSystem* s = S();
  if (!s || !b || n <= 0) return FALSE;
  HWND target = id == 0 ? d : s->GetDlgItem(d, id);
  // Checked here because GetWindowText gives 0 both for a dead window and for an empty text; only
  // the first may answer FALSE.
  if (!s->IsValidWindow(target)) return FALSE;
  s->GetWindowText(target, b, n);
  return TRUE;
}
int GetWindowTextLength(HWND w) { VLT3_WS(GetWindowTextLength(w), 0); }
// Goes to the pointer-wide version, so user data and procedure addresses come through without
// being cut to 32 bits.
LONG_PTR GetWindowLong(HWND w, int i) { VLT3_WS(GetWindowLongPtr(w, i), 0); }
LONG_PTR SetWindowLong(HWND w, int i, LONG_PTR v) { VLT3_WS(SetWindowLongPtr(w, i, v), 0); }
LRESULT DefWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  VLT3_WS(DefWindowProc(w, m, wp, lp), 0);
}
LRESULT SendMessage(HWND w, UINT m, WPARAM wp, LPARAM lp) { VLT3_WS(SendMessage(w, m, wp, lp), 0); }
// TRUE means only that the message was queued. It is delivered by a later Pump, and dropped if the
// window is gone by then.
BOOL PostMessage(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  VLT3_WS(PostMessage(w, m, wp, lp), FALSE);
}
UINT_PTR SetTimer(HWND w, UINT_PTR id, UINT ms, TIMERPROC p) { VLT3_WS(SetTimer(w, id, ms, p), 0); }
BOOL KillTimer(HWND w, UINT_PTR id) { VLT3_WS(KillTimer(w, id), FALSE); }
// The erase flag is reduced to TRUE or FALSE for the call, but the window system ignores it.
BOOL InvalidateRect(HWND w, const RECT* r, int e) {
  VLT3_WS(InvalidateRect(w, r, e != 0 ? TRUE : FALSE), FALSE);
}
void UpdateWindow(HWND w) {
  if (WindowSystem* s = S()) s->UpdateWindow(w);
}
HDC BeginPaint(HWND w, PAINTSTRUCT* p) { VLT3_WS(BeginPaint(w, p), nullptr); }
BOOL EndPaint(HWND w, PAINTSTRUCT* p) { VLT3_WS(EndPaint(w, p), FALSE); }
HDC GetDC(HWND w) { VLT3_WS(GetDC(w), nullptr); }
void ReleaseDC(HWND w, HDC d) {
  if (WindowSystem* s = S()) s->ReleaseDC(w, d);
}
// The first context, which Win32 uses as a model for the new one, is ignored; only the size
// matters.
HDC SWELL_CreateMemContext(HDC, int w, int h) { VLT3_WS(CreateMemContext(w, h), nullptr); }
void SWELL_DeleteGfxContext(HDC d) {
  if (WindowSystem* s = S()) s->DeleteMemContext(d);
}
void* SWELL_GetCtxFrameBuffer(HDC d) { VLT3_WS(MemContextFrameBuffer(d), nullptr); }
HBRUSH CreateSolidBrush(int c) { VLT3_WS(CreateSolidBrush(static_cast<COLORREF>(c)), nullptr); }
HPEN CreatePen(int st, int w, int c) {
  VLT3_WS(CreatePen(st, w, static_cast<COLORREF>(c)), nullptr);
}
// Only height, weight, italic and face reach the window system. The other font attributes are
// dropped, so two calls that differ only in those ask for the same font.
HFONT CreateFont(int height, int, int, int, int weight, char italic, char, char, char, char, char,
                 char, char, const char* face) {
  VLT3_WS(CreateFont(height, weight, italic != 0, face), nullptr);
}
// SWELL has only the null pen and brush.
HGDIOBJ GetStockObject(int i) {
  // Filtered before the window system is asked, because that also knows internal stock numbers
  // such as kStockWhiteBrush (0x100), which must not be reachable by name.
  if (i != NULL_PEN && i != NULL_BRUSH) return nullptr;
  VLT3_WS(GetStockObject(i), nullptr);
}
HGDIOBJ SelectObject(HDC d, HGDIOBJ o) { VLT3_WS(SelectObject(d, o), nullptr); }
void DeleteObject(HGDIOBJ o) {
  if (WindowSystem* s = S()) s->DeleteObject(o);
}
void SetTextColor(HDC d, int c) {
  if (WindowSystem* s = S()) s->SetTextColor(d, static_cast<COLORREF>(c));
}
void SetBkColor(HDC d, int c) {
  if (WindowSystem* s = S()) s->SetBkColor(d, static_cast<COLORREF>(c));
}
void SetBkMode(HDC d, int m) {
  if (WindowSystem* s = S()) s->SetBkMode(d, m);
}
void SWELL_FillRect(HDC d, const RECT* r, HBRUSH b) {
  if (WindowSystem* s = S()) s->FillRect(d, r, b);
}
void Rectangle(HDC d, int l, int t, int r, int b) {
  if (WindowSystem* s = S()) s->Rectangle(d, l, t, r, b);
}
void RoundRect(HDC d, int l, int t, int r, int b, int w, int h) {
  if (WindowSystem* s = S()) s->RoundRect(d, l, t, r, b, w, h);
}
void Ellipse(HDC d, int l, int t, int r, int b) {
  if (WindowSystem* s = S()) s->Ellipse(d, l, t, r, b);
}
void MoveToEx(HDC d, int x, int y, POINT* p) {
  if (WindowSystem* s = S()) s->MoveToEx(d, x, y, p);
}
void LineTo(HDC d, int x, int y) {
  if (WindowSystem* s = S()) s->LineTo(d, x, y);
}
void SWELL_Polygon(HDC d, POINT* p, int n) {
  if (WindowSystem* s = S()) s->Polygon(d, p, n);
}
void SetPixel(HDC d, int x, int y, int c) {
  if (WindowSystem* s = S()) s->SetPixel(d, x, y, static_cast<COLORREF>(c));
}
int SWELL_DrawText(HDC d, const char* t, int n, RECT* r, int f) {
  VLT3_WS(DrawText(d, t, n, r, static_cast<UINT>(f)), 0);
}
BOOL GetTextMetrics(HDC d, TEXTMETRIC* m) { VLT3_WS(GetTextMetrics(d, m) ? TRUE : FALSE, FALSE); }
void SWELL_PushClipRegion(HDC d) {
  if (WindowSystem* s = S()) s->PushClipRegion(d);
}
void SWELL_SetClipRegion(HDC d, const RECT* r) {
  if (WindowSystem* s = S()) s->SetClipRegion(d, r);
}
void SWELL_PopClipRegion(HDC d) {
  if (WindowSystem* s = S()) s->PopClipRegion(d);
}
void BitBlt(HDC d, int x, int y, int w, int h, HDC src, int sx, int sy, int mode) {
  if (WindowSystem* s = S()) s->BitBlt(d, x, y, w, h, src, sx, sy, mode);
}
void StretchBlt(HDC d, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                int mode) {
  if (WindowSystem* s = S()) s->StretchBlt(d, x, y, w, h, src, sx, sy, sw, sh, mode);
}
void SetFocus(HWND w) {
  if (WindowSystem* s = S()) s->SetFocus(w);
}
HWND GetFocus() { VLT3_WS(GetFocus(), nullptr); }
HWND SetCapture(HWND w) { VLT3_WS(SetCapture(w), nullptr); }
void ReleaseCapture() {
  if (WindowSystem* s = S()) s->ReleaseCapture();
}
HWND GetCapture() { VLT3_WS(GetCapture(), nullptr); }
// The member returns a signed short, so a pressed key arrives as a negative number; testing it
// against 0 and building the word anew leaves exactly 0x8000 or 0.
WORD GetAsyncKeyState(int k) { VLT3_WS(GetAsyncKeyState(k) != 0 ? WORD{0x8000} : WORD{0}, 0); }
HMENU CreatePopupMenu() { VLT3_WS(CreatePopupMenu(), nullptr); }
void SWELL_InsertMenu(HMENU m, int pos, unsigned int f, UINT_PTR id, const char* t) {
  if (WindowSystem* s = S()) s->InsertMenu(m, pos, f, id, t);
}
// True means the item was found, not that it was checked. An unchecked item's old state is 0,
// which differs from -1 and so gives true.
bool CheckMenuItem(HMENU m, int i, int f) {
  VLT3_WS(CheckMenuItem(m, static_cast<UINT>(i), static_cast<UINT>(f)) != static_cast<DWORD>(-1),
          false);
}
bool EnableMenuItem(HMENU m, int i, int f) {
  VLT3_WS(EnableMenuItem(m, static_cast<UINT>(i), static_cast<UINT>(f)) != -1, false);
}
// Falls back to -1, the answer for an unknown menu, so that a missing system is not mistaken for
// an empty menu.
int GetMenuItemCount(HMENU m) { VLT3_WS(GetMenuItemCount(m), -1); }
void DestroyMenu(HMENU m) {
  if (WindowSystem* s = S()) s->DestroyMenu(m);
}
// With TPM_RETURNCMD the result is the chosen command id, or 0 when the menu was dismissed;
// without it the result is 1 or 0 and the command is posted to the owner.
int TrackPopupMenu(HMENU m, int f, int x, int y, int, HWND owner, const RECT*) {
  VLT3_WS(TrackPopupMenu(m, static_cast<UINT>(f), x, y, owner), 0);
}
bool OpenClipboard(HWND w) { VLT3_WS(OpenClipboard(w) != FALSE, false); }
void CloseClipboard() {
  if (WindowSystem* s = S()) s->CloseClipboard();
}
void EmptyClipboard() {
  if (WindowSystem* s = S()) s->EmptyClipboard();
}
void SetClipboardData(UINT f, HANDLE h) {
  if (WindowSystem* s = S()) s->SetClipboardData(f, h);
}
HANDLE GetClipboardData(UINT f) { VLT3_WS(GetClipboardData(f), nullptr); }
HANDLE GlobalAlloc(int f, int n) {
  // Refused before the cast: -1 would turn into the largest size_t.
  if (n < 0) return nullptr;
  VLT3_WS(GlobalAlloc(static_cast<UINT>(f), static_cast<size_t>(n)), nullptr);
}
void* GlobalLock(HANDLE h) { VLT3_WS(GlobalLock(h), nullptr); }
void GlobalUnlock(HANDLE h) {
  if (WindowSystem* s = S()) s->GlobalUnlock(h);
}
// The cast cannot overflow, because GlobalAlloc refuses blocks above 1 << 30 bytes.
int GlobalSize(HANDLE h) {
  WindowSystem* s = S();
  return s ? static_cast<int>(s->GlobalSize(h)) : 0;
}
void GlobalFree(HANDLE h) {
  if (WindowSystem* s = S()) s->GlobalFree(h);
}
HCURSOR SWELL_LoadCursor(const char* n) { VLT3_WS(LoadCursor(n), nullptr); }
void SWELL_SetCursor(HCURSOR c) {
  if (WindowSystem* s = S()) s->SetCursor(c);
}
void GetCursorPos(POINT* p) {
  if (WindowSystem* s = S()) s->GetCursorPos(p);
}
int GetSystemMetrics(int i) { VLT3_WS(GetSystemMetrics(i), 0); }
void SWELL_GetViewPort(RECT* r, const RECT* nearRect, bool work) {
  if (WindowSystem* s = S()) s->GetViewPort(r, nearRect, work);
}

bool SWELL_ChooseColor(HWND parent, COLORREF* color, int customCount, COLORREF* customColors) {
  VLT3_WS(ChooseColor(parent, color, customCount, customColors), false);
}
// Needs no window system: it asks the dialog installed with SetSaveFileDialog, and answers false
// when none is installed. The out buffer is then left untouched.
bool BrowseForSaveFile(const char* title, const char* initialDir, const char* initialName,
                       const char* filters, char* out, int outSize) {
  SaveFileDialog dialog = CurrentSaveFileDialog();
  return dialog && dialog(title, initialDir, initialName, filters, out, outSize);
}

#undef VLT3_WS

}  // namespace served

namespace {
// Belongs to the process and not to a window system, so it survives when one system replaces
// another.
SaveFileDialog g_saveFileDialog = nullptr;
}  // namespace

void SetSaveFileDialog(SaveFileDialog dialog) { g_saveFileDialog = dialog; }
SaveFileDialog CurrentSaveFileDialog() { return g_saveFileDialog; }

// Builds the table on the first call and hands out the same one afterwards. The interface list is
// expanded with one VLT3_SWELL per function, so a listed name that has no served function, or one
// with another signature, fails to compile instead of failing when called through the wrong type.
const std::map<std::string, void*, std::less<>>& SwellFunctionTable() {
  static const std::map<std::string, void*, std::less<>> kTable = [] {
    std::map<std::string, void*, std::less<>> table;
#define VLT3_SWELL(name, ret, params)                                            \
  static_assert(std::is_same_v<decltype(&served::name), vlt3::winapi::name##Fn>, \
                "served " #name " differs from the interface");                  \
  table[#name] = reinterpret_cast<void*>(&served::name);
#include "platform/winapi/winapi_functions.inc"
#undef VLT3_SWELL
    return table;
  }();
  return kTable;
}

// Resolves one name to a function address. Names match exactly, case included; a null name asks
// for the marker instead of a function.
void* SwellLookup(const char* name) {
  // SWELL's version marker.
  if (!name) return reinterpret_cast<void*>(winapi::kSwellLookupMarker);
  const auto& table = SwellFunctionTable();
  // The map's std::less<> compares a string_view directly, so a lookup builds no temporary string.
  auto it = table.find(std::string_view(name));
  if (it != table.end()) return it->second;
  // Reported so that a name an extension needs shows up in the log, once per name. Without a
  // current system the miss goes unreported and only the null is returned.
  if (WindowSystem* s = WindowSystem::Current()) s->NoteUnknownName(name);
  return nullptr;
}

}  // namespace vlt3::windowing
