// The headless window system the host serves to the extension as SWELL: a window
// tree with procedures, messages and a pump, timers on a virtual clock, painting into surface
// bitmaps, GDI-style device contexts, focus and capture, EDIT controls, popup menus with queued
// answers, clipboard, key state, a fixed screen, and REAPER's main window, docker and
// screensets. Every handle is checked on every call: a stale or foreign one is refused.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/winapi/winapi_types.h"

class LICE_CachedFont;

namespace vlt3::windowing {

inline constexpr int kScreenWidth = 1920;
inline constexpr int kScreenHeight = 1080;
// The work area leaves a 25 px menu bar at the top, as the macOS screen does.
inline constexpr RECT kWorkArea = {0, 25, kScreenWidth, kScreenHeight};
inline constexpr int kArrangeId = 1000;
inline constexpr int kDragThreshold = 4;

// SWELL's save-file dialog is the host's (it answers from a queue); none set cancels.
using SaveFileDialog = bool (*)(const char* title, const char* initialDir, const char* initialName,
                                const char* filters, char* out, int outSize);
void SetSaveFileDialog(SaveFileDialog dialog);
SaveFileDialog CurrentSaveFileDialog();

// SWELL's functions by the names SWELL's lookup answers.
const std::map<std::string, void*, std::less<>>& SwellFunctionTable();
// SWELL's lookup as the host hands it to a module's SWELL_dllMain: the function of that exact
// name or null; null asked answers SWELL's version marker.
void* SwellLookup(const char* name);
// REAPER's docking and screenset functions, by REAPER's names.
const std::map<std::string, void*, std::less<>>& ReaperWindowFunctionTable();

// REAPER's screenset callback.
using ScreensetCallback = LRESULT (*)(int action, const char* id, void* param, void* actionData,
                                      int actionDataSize);
inline constexpr int kScreensetActionGetHwnd = 0;
inline constexpr int kScreensetActionIsDocked = 1;
inline constexpr int kScreensetActionSwitchDock = 4;
inline constexpr int kScreensetActionLoadState = 0x100;
inline constexpr int kScreensetActionSaveState = 0x101;
inline constexpr int kScreensetActionGetSize = 0x102;

struct MenuItem {
  UINT_PTR id = 0;
  std::string text;
  UINT flags = 0;  // MF_* as appended and changed

  bool IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
  bool IsChecked() const { return (flags & MF_CHECKED) != 0; }
  bool IsGrayed() const { return (flags & (MF_GRAYED | MF_DISABLED)) != 0; }
};

// A popup menu as it was shown, and what it answered.
struct ShownMenu {
  std::vector<MenuItem> items;
  POINT at{};
  UINT flags = 0;
  HWND owner = nullptr;
  int answer = 0;
};

// The colour chooser as it was shown: the colour it started at, the custom colours it offered,
// and its answer (none when cancelled). Colours are packed 0xRRGGBB, as SWELL packs them.
struct ShownColorChooser {
  HWND owner = nullptr;
  COLORREF initial = 0;
  std::vector<COLORREF> customColors;
  std::optional<COLORREF> answer;
};

// What the extension's edit helpers set on an EDIT: the compact look and the colours.
struct EditLook {
  bool compact = false;
  bool hasColors = false;
  COLORREF textColor = 0;
  COLORREF backgroundColor = 0;
  int compactCalls = 0;
  int colorCalls = 0;
};

enum class MouseButton { kLeft, kRight, kMiddle };

// Modifier keys held for one input.
struct Modifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
};

struct InputResult {
  bool ok = false;
  std::string error;
  HWND target = nullptr;
};

class WindowSystem {
 public:
  WindowSystem();
  ~WindowSystem();
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;

  // The system the served functions act on; the last one made, until it goes.
  static WindowSystem* Current();

  void SetLogSink(std::function<void(const std::string&)> sink) { logSink_ = std::move(sink); }
  void Log(const std::string& line);
  const std::vector<std::string>& LogLines() const { return logLines_; }
  // Names asked of the resolver that it does not serve.
  const std::set<std::string>& UnknownNames() const { return unknownNames_; }
  void NoteUnknownName(const char* name);

  // REAPER's own windows.
  HWND MainWindow() const { return mainWindow_; }
  HWND ArrangeWindow() const { return arrangeWindow_; }
  HWND DockerWindow() const { return dockerWindow_; }

  // Virtual clock: timers fire in due order, posted messages are pumped after each, and the
  // windows that need it are painted at the end. False (nothing done) when called from inside.
  uint64_t NowMs() const { return nowMs_; }
  bool Advance(uint64_t milliseconds);
  // A modal loop, as a message box runs while it waits: time passes, timers fire and posted
  // messages are delivered, also when called from inside a timer or a message.
  void RunModalLoop(uint64_t milliseconds);
  // Delivers posted messages until none is left; returns how many were delivered.
  int Pump();
  // Sends WM_PAINT to every visible window with an invalid area; returns how many.
  int PaintInvalidWindows();

  // Input as a user gives it, at screen points; each pumps and paints afterwards.
  InputResult MoveMouse(POINT screen, Modifiers modifiers = {});
  InputResult Click(POINT screen, MouseButton button, bool doubleClick, Modifiers modifiers = {});
  InputResult Drag(POINT from, POINT to, Modifiers modifiers = {});
  InputResult Wheel(POINT screen, int delta, Modifiers modifiers = {});
  // A key by virtual key code to the focus window (or the main window without one).
  InputResult Key(int virtualKey, Modifiers modifiers = {});
  InputResult Type(std::string_view utf8);
  // "Enter", "Escape", "Left", "F5", "A", "7"...; 0 when unknown.
  static int VirtualKeyFromName(std::string_view name);

  // Sees every key before its window, as REAPER's accelerator hooks do: 1 eats the key, any other
  // answer lets the window have it.
  using KeyFilter = std::function<int(MSG* message)>;
  void SetKeyFilter(KeyFilter filter) { keyFilter_ = std::move(filter); }

  // Popup menus answer from this queue; an empty queue dismisses the menu (answer 0).
  void QueueMenuAnswer(int id) { menuAnswers_.push_back(id); }
  const std::vector<ShownMenu>& ShownMenus() const { return shownMenus_; }
  // The colour chooser answers from this queue, a colour or cancel (none); an empty queue
  // cancels. A chosen colour joins the caller's custom colours, as a user adds it there.
  void QueueColorAnswer(std::optional<COLORREF> answer) { colorAnswers_.push_back(answer); }
  const std::vector<ShownColorChooser>& ShownColorChoosers() const { return shownColorChoosers_; }
  bool ChooseColor(HWND owner, COLORREF* color, int customCount, COLORREF* customColors);
  std::vector<MenuItem> MenuItems(HMENU menu) const;

  // Screensets: the host saves and loads the registered windows' state blocks.
  int SaveScreenset(int slot);
  int LoadScreenset(int slot);
  std::vector<std::string> ScreensetIds() const;

  // Reading state.
  bool IsValidWindow(HWND window) const;
  std::vector<HWND> TopLevelWindows() const;
  std::vector<HWND> Children(HWND window) const;
  std::string ClassName(HWND window) const;
  std::string Text(HWND window) const;
  bool IsVisibleOnScreen(HWND window) const;
  RECT ScreenRect(HWND window) const;
  // The windows as an indented tree: serial, class, id, screen rect, visibility, focus.
  std::string DescribeTree() const;
  // "w12" (a serial from DescribeTree), "main", "arrange", "docker", or "#ID" (a control id
  // anywhere below the main window's tree or top-level windows); null when nothing matches.
  HWND FindWindow(std::string_view reference) const;
  uint64_t Serial(HWND window) const;
  // The deepest visible window at a screen point (capture not consulted).
  HWND WindowAtPoint(POINT screen) const;
  // An EDIT's selection in bytes; false for no EDIT.
  bool TryGetEditSelection(HWND edit, int* start, int* end) const;
  // An EDIT's look as the extension's edit helpers set it; false for no EDIT.
  bool TryGetEditLook(HWND edit, EditLook* look) const;
  std::string ClipboardText() const;
  void SetClipboardText(std::string text);
  int CursorShape() const { return cursorShape_; }
  bool IsKeyDown(int virtualKey) const;
  // Counts for tests and the benchmark.
  size_t LiveHandleCount() const;
  size_t PostedMessageCount() const { return posted_.size(); }

  // The window's pixels with its visible children composed, client size.
  bool TryCapture(HWND window, LICE_MemBitmap* out) const;
  bool WriteScreenshot(HWND window, const std::string& path, std::string* error) const;

  // ---- What the served functions call (Win32 semantics). ----
  ATOM RegisterClass(const WNDCLASS* windowClass);
  HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x,
                      int y, int width, int height, HWND parent, HMENU menuOrId, void* param);
  // SWELL's window making: a dialog resource from the module's list (matched by pointer), or the
  // resource-less ids 0 and 0x400000 | f with `proc` as the window procedure.
  HWND CreateSwellDialog(SWELL_DialogResourceIndex* resources, const char* resid, HWND parent,
                         DLGPROC proc, LPARAM param);
  void MakeSetCurParms(float xScale, float yScale, float xOffset, float yOffset, HWND parent);
  HWND MakeControl(const char* text, int id, const char* className, int style, int x, int y,
                   int width, int height, int exStyle);
  void SetClassName(HWND window, const char* className);
  bool GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
  void InsertMenu(HMENU menu, int position, unsigned int flags, UINT_PTR id, const char* text);
  BOOL DestroyWindow(HWND window);
  BOOL IsWindowVisible(HWND window) const;
  BOOL IsChild(HWND parent, HWND window) const;
  BOOL ShowWindow(HWND window, int command);
  BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
  BOOL GetClientRect(HWND window, RECT* rect) const;
  BOOL GetWindowRect(HWND window, RECT* rect) const;
  BOOL ClientToScreen(HWND window, POINT* point) const;
  BOOL ScreenToClient(HWND window, POINT* point) const;
  HWND GetParent(HWND window) const;
  HWND SetParent(HWND window, HWND parent);
  HWND GetDlgItem(HWND dialog, int id) const;
  int GetDlgCtrlID(HWND window) const;
  BOOL SetWindowText(HWND window, const char* text);
  int GetWindowText(HWND window, char* buffer, int size) const;
  int GetWindowTextLength(HWND window) const;
  LONG_PTR GetWindowLongPtr(HWND window, int index) const;
  LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value);
  LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
  BOOL KillTimer(HWND window, UINT_PTR id);
  BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
  BOOL UpdateWindow(HWND window);
  // The bounds of what waits to be painted, in client coordinates; FALSE (and an empty
  // rectangle) when nothing does. Nothing is ever erased, so `erase` changes nothing.
  BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase) const;
  HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
  BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
  HDC GetDC(HWND window);
  int ReleaseDC(HWND window, HDC dc);
  HDC CreateMemContext(int width, int height);
  void DeleteMemContext(HDC dc);
  void* MemContextFrameBuffer(HDC dc);
  HBRUSH CreateSolidBrush(COLORREF color);
  HPEN CreatePen(int style, int width, COLORREF color);
  HFONT CreateFont(int height, int weight, bool italic, const char* face);
  HGDIOBJ GetStockObject(int index);
  HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
  BOOL DeleteObject(HGDIOBJ object);
  COLORREF SetTextColor(HDC dc, COLORREF color);
  COLORREF SetBkColor(HDC dc, COLORREF color);
  int SetBkMode(HDC dc, int mode);
  int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
  BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
  BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipseWidth,
                 int ellipseHeight);
  BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
  BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
  BOOL LineTo(HDC dc, int x, int y);
  BOOL Polygon(HDC dc, const POINT* points, int count);
  COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
  COLORREF GetPixel(HDC dc, int x, int y);
  int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format);
  BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size);
  int SaveDC(HDC dc);
  BOOL RestoreDC(HDC dc, int saved);
  int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
  void PushClipRegion(HDC dc);
  void SetClipRegion(HDC dc, const RECT* rect);
  void PopClipRegion(HDC dc);
  BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
              int rop);
  BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX,
                  int sourceY, int sourceWidth, int sourceHeight, int rop);
  HWND SetFocus(HWND window);
  HWND GetFocus() const { return IsValidWindow(focus_) ? focus_ : nullptr; }
  HWND SetCapture(HWND window);
  BOOL ReleaseCapture();
  HWND GetCapture() const { return IsValidWindow(capture_) ? capture_ : nullptr; }
  short GetAsyncKeyState(int key) const;
  short GetKeyState(int key) const;
  HMENU CreatePopupMenu();
  BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, const char* text);
  DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
  BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
  int GetMenuItemCount(HMENU menu) const;
  BOOL DestroyMenu(HMENU menu);
  int TrackPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner);
  BOOL OpenClipboard(HWND owner);
  BOOL CloseClipboard();
  BOOL EmptyClipboard();
  HANDLE SetClipboardData(UINT format, HANDLE data);
  HANDLE GetClipboardData(UINT format);
  HGLOBAL GlobalAlloc(UINT flags, size_t size);
  void* GlobalLock(HGLOBAL memory);
  BOOL GlobalUnlock(HGLOBAL memory);
  size_t GlobalSize(HGLOBAL memory) const;
  HGLOBAL GlobalFree(HGLOBAL memory);
  HCURSOR LoadCursor(const char* name);
  HCURSOR SetCursor(HCURSOR cursor);
  BOOL GetCursorPos(POINT* point) const;
  int GetSystemMetrics(int index) const;
  void GetViewPort(RECT* result, const RECT* nearRect, bool workArea) const;
  // REAPER's docker and screensets.
  void DockWindowAddEx(HWND window, const char* name, const char* ident, bool allowShow);
  void DockWindowRemove(HWND window);
  void DockWindowActivate(HWND window);
  int DockIsChildOfDock(HWND window, bool* isFloatingDocker) const;
  void RegisterScreenset(const char* id, ScreensetCallback callback, void* param);
  void UnregisterScreenset(const char* id);

  struct Window;
  struct DeviceContext;
  struct GdiObject;
  struct Menu;
  struct Timer;

 private:
  enum class Kind : uintptr_t { kWindow = 1, kDc = 2, kGdi = 3, kMenu = 4, kGlobal = 5 };
  void* MakeHandle(Kind kind);
  static uint64_t SerialOf(const void* handle, Kind kind);

  Window* FindWindowObject(HWND window) const;
  std::shared_ptr<Window> Hold(HWND window) const;
  DeviceContext* FindDc(HDC dc);
  GdiObject* FindGdi(HGDIOBJ object);
  const GdiObject* FindGdi(HGDIOBJ object) const;
  Menu* FindMenu(HMENU menu);
  const Menu* FindMenu(HMENU menu) const;

  LRESULT Dispatch(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam,
                   LPARAM lParam);
  // How a window is made: Win32's CreateWindowEx (WM_CREATE with a CREATESTRUCT), a SWELL
  // resource-less window (WM_CREATE with the parameter itself) or a SWELL resource dialog
  // (its controls, then WM_INITDIALOG).
  enum class Creation { kWin32, kSwellWindow, kSwellDialog };
  HWND MakeWindow(DWORD exStyle, const std::string& className, const char* title, DWORD style,
                  RECT rect, HWND parent, int id, WNDPROC proc, DLGPROC dialogProc, void* param,
                  Creation creation, const SWELL_DialogResourceIndex* resource = nullptr);
  void DestroyTree(const std::shared_ptr<Window>& window);
  void ReleaseWindow(const std::shared_ptr<Window>& window);
  POINT ClientOriginOnScreen(const Window& window) const;
  void InvalidateWindow(Window& window, const RECT* rect, bool children);
  void InvalidateScreenArea(const Window& window);
  void PaintWindow(const std::shared_ptr<Window>& window);
  LICE_MemBitmap* Surface(Window& window);
  void FillSurfaceBackground(Window& window);
  HDC MakeDc(uint64_t windowSerial, RECT clip);
  void DeleteDc(HDC dc);
  LICE_IBitmap* Target(DeviceContext& dc);
  RECT ClipOf(DeviceContext& dc);
  LICE_CachedFont* FontOf(DeviceContext& dc);
  void FillShape(DeviceContext& dc, const std::function<void(LICE_IBitmap*, LICE_pixel)>& draw,
                 LICE_pixel color);
  void ComposeInto(const Window& window, LICE_IBitmap* target, POINT origin, RECT clip) const;
  HWND InputTarget(POINT screen) const;
  LRESULT SendMouse(HWND target, UINT message, POINT screen);
  void HoldModifiers(Modifiers modifiers, bool down);
  void AfterInput();
  void SetCursorShape(int shape) { cursorShape_ = shape; }
  void CreateReaperWindows();
  void LayoutDocker();

  // The EDIT control's procedure and its helpers live in edit_control.cpp.
  friend LRESULT EditWindowProc(HWND, UINT, WPARAM, LPARAM);
  friend struct EditAccess;

  uint64_t nextSerial_ = 1;
  std::map<uint64_t, std::shared_ptr<Window>> windows_;
  std::map<uint64_t, std::unique_ptr<DeviceContext>> dcs_;
  std::map<uint64_t, std::unique_ptr<GdiObject>> gdiObjects_;
  std::map<int, HGDIOBJ> stockObjects_;
  std::map<uint64_t, std::unique_ptr<Menu>> menus_;
  std::map<uint64_t, std::vector<char>> globals_;
  std::map<std::string, WNDCLASS> classes_;
  std::vector<std::string> classNames_;  // keeps the registered names alive
  struct CurParms {
    float xScale = 1.0f, yScale = 1.0f, xOffset = 0.0f, yOffset = 0.0f;
    HWND parent = nullptr;
  };
  CurParms curParms_;

  struct Posted {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::deque<Posted> posted_;
  bool pumping_ = false;

  std::map<std::pair<uint64_t, UINT_PTR>, std::unique_ptr<Timer>> timers_;
  uint64_t nowMs_ = 0;
  uint64_t timerOrder_ = 0;
  UINT_PTR nextFreeTimerId_ = 0x7F00;
  bool advancing_ = false;
  void DeliverTimersFor(uint64_t milliseconds);

  HWND focus_ = nullptr;
  HWND capture_ = nullptr;
  bool keys_[256] = {};
  POINT cursor_{};
  int cursorShape_ = 32512;
  HWND lastClickWindow_ = nullptr;

  std::deque<int> menuAnswers_;
  std::vector<ShownMenu> shownMenus_;
  std::deque<std::optional<COLORREF>> colorAnswers_;
  std::vector<ShownColorChooser> shownColorChoosers_;

  bool clipboardOpen_ = false;
  std::string clipboard_;
  std::vector<char> clipboardOut_;
  HGLOBAL clipboardHandle_ = nullptr;

  HWND mainWindow_ = nullptr;
  HWND arrangeWindow_ = nullptr;
  HWND dockerWindow_ = nullptr;
  struct Docked {
    HWND window;
    std::string name;
    std::string ident;
  };
  std::vector<Docked> docked_;
  HWND activeDocked_ = nullptr;
  struct Screenset {
    std::string id;
    ScreensetCallback callback;
    void* param;
  };
  std::vector<Screenset> screensets_;
  std::map<int, std::map<std::string, std::vector<char>>> savedScreensets_;

  std::function<void(const std::string&)> logSink_;
  std::vector<std::string> logLines_;
  std::set<std::string> unknownNames_;
  KeyFilter keyFilter_;
};

}  // namespace vlt3::windowing
