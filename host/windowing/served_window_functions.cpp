// The window functions and REAPER's docking functions, served by name. Each one acts on the
// current window system and answers 0, null or false when there is none.
#include <type_traits>

#include "host/windowing/window_internals.h"
#include "platform/winapi/winapi.h"

namespace vlt3::windowing {
namespace served {

WindowSystem* S() { return WindowSystem::Current(); }

#define VLT3_WS(expression, fallback) \
  do {                                \
    WindowSystem* s = S();            \
    if (!s) return fallback;          \
    return s->expression;             \
  } while (0)

ATOM RegisterClass(const WNDCLASS* c) { VLT3_WS(RegisterClass(c), 0); }
HWND CreateWindowEx(DWORD ex, const char* cls, const char* title, DWORD style, int x, int y, int w,
                    int h, HWND parent, HMENU menu, HINSTANCE, void* param) {
  VLT3_WS(CreateWindowEx(ex, cls, title, style, x, y, w, h, parent, menu, param), nullptr);
}
HWND CreateDialogParam(HINSTANCE, const char* res, HWND parent, DLGPROC proc, LPARAM param) {
  VLT3_WS(CreateDialogParam(res, parent, proc, param), nullptr);
}
BOOL DestroyWindow(HWND w) { VLT3_WS(DestroyWindow(w), FALSE); }
BOOL IsWindow(HWND w) { VLT3_WS(IsValidWindow(w) ? TRUE : FALSE, FALSE); }
BOOL IsWindowVisible(HWND w) { VLT3_WS(IsWindowVisible(w), FALSE); }
BOOL IsChild(HWND p, HWND w) { VLT3_WS(IsChild(p, w), FALSE); }
BOOL ShowWindow(HWND w, int c) { VLT3_WS(ShowWindow(w, c), FALSE); }
BOOL SetWindowPos(HWND w, HWND a, int x, int y, int cx, int cy, UINT f) {
  VLT3_WS(SetWindowPos(w, a, x, y, cx, cy, f), FALSE);
}
BOOL GetClientRect(HWND w, RECT* r) { VLT3_WS(GetClientRect(w, r), FALSE); }
BOOL GetWindowRect(HWND w, RECT* r) { VLT3_WS(GetWindowRect(w, r), FALSE); }
BOOL ClientToScreen(HWND w, POINT* p) { VLT3_WS(ClientToScreen(w, p), FALSE); }
BOOL ScreenToClient(HWND w, POINT* p) { VLT3_WS(ScreenToClient(w, p), FALSE); }
HWND GetParent(HWND w) { VLT3_WS(GetParent(w), nullptr); }
HWND GetDlgItem(HWND d, int id) { VLT3_WS(GetDlgItem(d, id), nullptr); }
int GetDlgCtrlID(HWND w) { VLT3_WS(GetDlgCtrlID(w), 0); }
BOOL SetDlgItemText(HWND d, int id, const char* t) {
  WindowSystem* s = S();
  if (!s) return FALSE;
  // Item 0 is the dialog itself, as the macOS layer has it.
  HWND target = id == 0 ? d : s->GetDlgItem(d, id);
  return s->SetWindowText(target, t);
}
BOOL SetWindowText(HWND w, const char* t) { VLT3_WS(SetWindowText(w, t), FALSE); }
int GetWindowText(HWND w, char* b, int n) {
  if (b && n > 0) b[0] = '\0';
  VLT3_WS(GetWindowText(w, b, n), 0);
}
int GetWindowTextLength(HWND w) { VLT3_WS(GetWindowTextLength(w), 0); }
LONG_PTR GetWindowLongPtr(HWND w, int i) { VLT3_WS(GetWindowLongPtr(w, i), 0); }
LONG_PTR SetWindowLongPtr(HWND w, int i, LONG_PTR v) { VLT3_WS(SetWindowLongPtr(w, i, v), 0); }
LRESULT DefWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  VLT3_WS(DefWindowProc(w, m, wp, lp), 0);
}
LRESULT CallWindowProc(WNDPROC p, HWND w, UINT m, WPARAM wp, LPARAM lp) {
  VLT3_WS(CallWindowProc(p, w, m, wp, lp), 0);
}
LRESULT SendMessage(HWND w, UINT m, WPARAM wp, LPARAM lp) { VLT3_WS(SendMessage(w, m, wp, lp), 0); }
BOOL PostMessage(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  VLT3_WS(PostMessage(w, m, wp, lp), FALSE);
}
UINT_PTR SetTimer(HWND w, UINT_PTR id, UINT ms, TIMERPROC p) { VLT3_WS(SetTimer(w, id, ms, p), 0); }
BOOL KillTimer(HWND w, UINT_PTR id) { VLT3_WS(KillTimer(w, id), FALSE); }
BOOL InvalidateRect(HWND w, const RECT* r, BOOL e) { VLT3_WS(InvalidateRect(w, r, e), FALSE); }
BOOL RedrawWindow(HWND w, const RECT* r, HRGN, UINT f) { VLT3_WS(RedrawWindow(w, r, f), FALSE); }
BOOL UpdateWindow(HWND w) { VLT3_WS(UpdateWindow(w), FALSE); }
BOOL GetUpdateRect(HWND w, RECT* r, BOOL e) { VLT3_WS(GetUpdateRect(w, r, e), FALSE); }
HDC BeginPaint(HWND w, PAINTSTRUCT* p) { VLT3_WS(BeginPaint(w, p), nullptr); }
BOOL EndPaint(HWND w, const PAINTSTRUCT* p) { VLT3_WS(EndPaint(w, p), FALSE); }
HDC GetDC(HWND w) { VLT3_WS(GetDC(w), nullptr); }
int ReleaseDC(HWND w, HDC d) { VLT3_WS(ReleaseDC(w, d), 0); }
HDC SWELL_CreateMemContext(HDC, int w, int h) { VLT3_WS(CreateMemContext(w, h), nullptr); }
void SWELL_DeleteGfxContext(HDC d) {
  if (WindowSystem* s = S()) s->DeleteMemContext(d);
}
void* SWELL_GetCtxFrameBuffer(HDC d) { VLT3_WS(MemContextFrameBuffer(d), nullptr); }
HBRUSH CreateSolidBrush(COLORREF c) { VLT3_WS(CreateSolidBrush(c), nullptr); }
HPEN CreatePen(int st, int w, COLORREF c) { VLT3_WS(CreatePen(st, w, c), nullptr); }
HFONT CreateFont(int height, int, int, int, int weight, DWORD italic, DWORD, DWORD, DWORD, DWORD,
                 DWORD, DWORD, DWORD, const char* face) {
  VLT3_WS(CreateFont(height, weight, italic != 0, face), nullptr);
}
HGDIOBJ GetStockObject(int i) { VLT3_WS(GetStockObject(i), nullptr); }
HGDIOBJ SelectObject(HDC d, HGDIOBJ o) { VLT3_WS(SelectObject(d, o), nullptr); }
BOOL DeleteObject(HGDIOBJ o) { VLT3_WS(DeleteObject(o), FALSE); }
COLORREF SetTextColor(HDC d, COLORREF c) { VLT3_WS(SetTextColor(d, c), 0xFFFFFFFF); }
COLORREF SetBkColor(HDC d, COLORREF c) { VLT3_WS(SetBkColor(d, c), 0xFFFFFFFF); }
int SetBkMode(HDC d, int m) { VLT3_WS(SetBkMode(d, m), 0); }
int FillRect(HDC d, const RECT* r, HBRUSH b) { VLT3_WS(FillRect(d, r, b), 0); }
BOOL Rectangle(HDC d, int l, int t, int r, int b) { VLT3_WS(Rectangle(d, l, t, r, b), FALSE); }
BOOL RoundRect(HDC d, int l, int t, int r, int b, int w, int h) {
  VLT3_WS(RoundRect(d, l, t, r, b, w, h), FALSE);
}
BOOL Ellipse(HDC d, int l, int t, int r, int b) { VLT3_WS(Ellipse(d, l, t, r, b), FALSE); }
BOOL MoveToEx(HDC d, int x, int y, POINT* p) { VLT3_WS(MoveToEx(d, x, y, p), FALSE); }
BOOL LineTo(HDC d, int x, int y) { VLT3_WS(LineTo(d, x, y), FALSE); }
BOOL Polygon(HDC d, const POINT* p, int n) { VLT3_WS(Polygon(d, p, n), FALSE); }
COLORREF SetPixel(HDC d, int x, int y, COLORREF c) { VLT3_WS(SetPixel(d, x, y, c), 0xFFFFFFFF); }
COLORREF GetPixel(HDC d, int x, int y) { VLT3_WS(GetPixel(d, x, y), 0xFFFFFFFF); }
int DrawText(HDC d, const char* t, int n, RECT* r, UINT f) { VLT3_WS(DrawText(d, t, n, r, f), 0); }
BOOL GetTextExtentPoint32(HDC d, const char* t, int n, SIZE* size) {
  if (size) *size = SIZE{0, 0};
  VLT3_WS(GetTextExtentPoint32(d, t, n, size), FALSE);
}
int SaveDC(HDC d) { VLT3_WS(SaveDC(d), 0); }
BOOL RestoreDC(HDC d, int n) { VLT3_WS(RestoreDC(d, n), FALSE); }
int IntersectClipRect(HDC d, int l, int t, int r, int b) {
  VLT3_WS(IntersectClipRect(d, l, t, r, b), 0);
}
void SWELL_PushClipRegion(HDC d) {
  if (WindowSystem* s = S()) s->PushClipRegion(d);
}
void SWELL_SetClipRegion(HDC d, const RECT* r) {
  if (WindowSystem* s = S()) s->SetClipRegion(d, r);
}
void SWELL_PopClipRegion(HDC d) {
  if (WindowSystem* s = S()) s->PopClipRegion(d);
}
BOOL BitBlt(HDC d, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  VLT3_WS(BitBlt(d, x, y, w, h, src, sx, sy, rop), FALSE);
}
BOOL StretchBlt(HDC d, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                DWORD rop) {
  VLT3_WS(StretchBlt(d, x, y, w, h, src, sx, sy, sw, sh, rop), FALSE);
}
HWND SetFocus(HWND w) { VLT3_WS(SetFocus(w), nullptr); }
HWND GetFocus() { VLT3_WS(GetFocus(), nullptr); }
HWND SetCapture(HWND w) { VLT3_WS(SetCapture(w), nullptr); }
BOOL ReleaseCapture() { VLT3_WS(ReleaseCapture(), FALSE); }
HWND GetCapture() { VLT3_WS(GetCapture(), nullptr); }
short GetAsyncKeyState(int k) { VLT3_WS(GetAsyncKeyState(k), 0); }
short GetKeyState(int k) { VLT3_WS(GetKeyState(k), 0); }
HMENU CreatePopupMenu() { VLT3_WS(CreatePopupMenu(), nullptr); }
BOOL AppendMenu(HMENU m, UINT f, UINT_PTR id, const char* t) {
  VLT3_WS(AppendMenu(m, f, id, t), FALSE);
}
DWORD CheckMenuItem(HMENU m, UINT i, UINT f) {
  VLT3_WS(CheckMenuItem(m, i, f), static_cast<DWORD>(-1));
}
BOOL EnableMenuItem(HMENU m, UINT i, UINT f) { VLT3_WS(EnableMenuItem(m, i, f), -1); }
int GetMenuItemCount(HMENU m) { VLT3_WS(GetMenuItemCount(m), -1); }
BOOL DestroyMenu(HMENU m) { VLT3_WS(DestroyMenu(m), FALSE); }
BOOL TrackPopupMenu(HMENU m, UINT f, int x, int y, int, HWND owner, const RECT*) {
  VLT3_WS(TrackPopupMenu(m, f, x, y, owner), FALSE);
}
BOOL OpenClipboard(HWND w) { VLT3_WS(OpenClipboard(w), FALSE); }
BOOL CloseClipboard() { VLT3_WS(CloseClipboard(), FALSE); }
BOOL EmptyClipboard() { VLT3_WS(EmptyClipboard(), FALSE); }
HANDLE SetClipboardData(UINT f, HANDLE h) { VLT3_WS(SetClipboardData(f, h), nullptr); }
HANDLE GetClipboardData(UINT f) { VLT3_WS(GetClipboardData(f), nullptr); }
HGLOBAL GlobalAlloc(UINT f, size_t n) { VLT3_WS(GlobalAlloc(f, n), nullptr); }
void* GlobalLock(HGLOBAL h) { VLT3_WS(GlobalLock(h), nullptr); }
BOOL GlobalUnlock(HGLOBAL h) { VLT3_WS(GlobalUnlock(h), FALSE); }
size_t GlobalSize(HGLOBAL h) { VLT3_WS(GlobalSize(h), 0); }
HGLOBAL GlobalFree(HGLOBAL h) { VLT3_WS(GlobalFree(h), h); }
HCURSOR LoadCursor(HINSTANCE, const char* n) { VLT3_WS(LoadCursor(n), nullptr); }
HCURSOR SetCursor(HCURSOR c) { VLT3_WS(SetCursor(c), nullptr); }
BOOL GetCursorPos(POINT* p) { VLT3_WS(GetCursorPos(p), FALSE); }
int GetSystemMetrics(int i) { VLT3_WS(GetSystemMetrics(i), 0); }
void SWELL_GetViewPort(RECT* r, const RECT* nearRect, bool work) {
  if (WindowSystem* s = S()) s->GetViewPort(r, nearRect, work);
}

// REAPER's docking and screenset functions.
void DockWindowAddEx(HWND w, const char* name, const char* ident, bool allowShow) {
  if (WindowSystem* s = S()) s->DockWindowAddEx(w, name, ident, allowShow);
}
void DockWindowRemove(HWND w) {
  if (WindowSystem* s = S()) s->DockWindowRemove(w);
}
void DockWindowActivate(HWND w) {
  if (WindowSystem* s = S()) s->DockWindowActivate(w);
}
int DockIsChildOfDock(HWND w, bool* floating) {
  if (floating) *floating = false;
  VLT3_WS(DockIsChildOfDock(w, floating), -1);
}
void screenset_registerNew(char* id, ScreensetCallback callback, void* param) {
  if (WindowSystem* s = S()) s->RegisterScreenset(id, callback, param);
}
void screenset_unregister(char* id) {
  if (WindowSystem* s = S()) s->UnregisterScreenset(id);
}

#undef VLT3_WS

}  // namespace served

const std::map<std::string, void*, std::less<>>& WinApiFunctionTable() {
  static const std::map<std::string, void*, std::less<>> kTable = [] {
    std::map<std::string, void*, std::less<>> table;
#define VLT3_WINAPI(name, ret, params)                                           \
  static_assert(std::is_same_v<decltype(&served::name), vlt3::winapi::name##Fn>, \
                "served " #name " differs from the interface");                  \
  table[#name] = reinterpret_cast<void*>(&served::name);
#include "platform/winapi/winapi_functions.inc"
#undef VLT3_WINAPI
    return table;
  }();
  return kTable;
}

void* ResolveWinApiFunction(const char* name) {
  if (!name) return nullptr;
  const auto& table = WinApiFunctionTable();
  auto it = table.find(std::string_view(name));
  if (it != table.end()) return it->second;
  if (WindowSystem* s = WindowSystem::Current()) s->NoteUnknownName(name);
  return nullptr;
}

const std::map<std::string, void*, std::less<>>& ReaperWindowFunctionTable() {
  static const std::map<std::string, void*, std::less<>> kTable = {
      {"DockWindowAddEx", reinterpret_cast<void*>(&served::DockWindowAddEx)},
      {"DockWindowRemove", reinterpret_cast<void*>(&served::DockWindowRemove)},
      {"DockWindowActivate", reinterpret_cast<void*>(&served::DockWindowActivate)},
      {"DockIsChildOfDock", reinterpret_cast<void*>(&served::DockIsChildOfDock)},
      {"screenset_registerNew", reinterpret_cast<void*>(&served::screenset_registerNew)},
      {"screenset_unregister", reinterpret_cast<void*>(&served::screenset_unregister)},
  };
  return kTable;
}

}  // namespace vlt3::windowing
