/*
 * Runs a window that lives either in REAPER's docker or as a floating tool window, and keeps its
 * placement and docked state in REAPER's ext state. InitAPI has to run before a DockWindow is
 * constructed, since the constructor already loads the state and registers for screensets. Show
 * creates the window and ties it to the object; from then on messages pass from sWndProc to
 * WndProc and its hooks. Docking changes destroy the window and create it again, and WM_DESTROY is
 * where hwnd_ is cleared. Hooks may close the window, so hwnd_ is tested again after some of them.
 */
#include "ui/dock_window.h"

#include <algorithm>

#include "platform/winapi/winapi.h"
#include "reaper/sdk/reaper_plugin.h"
#include "ui/drawing_backend.h"
#include "ui/theme_manager.h"

namespace vlt3::ui {
namespace {

using PluginRegisterFn = int (*)(const char* name, void* info);
using DockWindowAddExFn = void (*)(HWND window, const char* name, const char* ident,
                                   bool allowShow);
using DockWindowFn = void (*)(HWND window);
using DockIsChildOfDockFn = int (*)(HWND window, bool* isFloatingDocker);
using GetExtStateFn = const char* (*)(const char* section, const char* key);
using SetExtStateFn = void (*)(const char* section, const char* key, const char* value,
                               bool persist);
using GetMainHwndFn = HWND (*)();
using ScreensetCallbackFn = LRESULT (*)(int, const char*, void*, void*, int);
using ScreensetRegisterFn = void (*)(char* id, ScreensetCallbackFn callback, void* param);
using ScreensetUnregisterFn = void (*)(char* id);

// REAPER functions looked up by name. Each may be null, so the callers test a pointer before they
// use it.
struct DockApi {
  PluginRegisterFn pluginRegister = nullptr;
  DockWindowAddExFn dockWindowAddEx = nullptr;
  DockWindowFn dockWindowRemove = nullptr;
  DockWindowFn dockWindowActivate = nullptr;
  DockIsChildOfDockFn dockIsChildOfDock = nullptr;
  GetExtStateFn getExtState = nullptr;
  SetExtStateFn setExtState = nullptr;
  GetMainHwndFn getMainHwnd = nullptr;
  ScreensetRegisterFn screensetRegister = nullptr;
  ScreensetUnregisterFn screensetUnregister = nullptr;
  HINSTANCE instance = nullptr;
};

// The one table shared by all dock windows, built on first use with null pointers until InitAPI
// fills it.
DockApi& Api() {
  static DockApi api;
  return api;
}

// The cast is unchecked: Fn has to match the signature REAPER documents for that name.
template <typename Fn>
Fn Fetch(reaper_plugin_info_t* rec, const char* name) {
  if (rec == nullptr || rec->GetFunc == nullptr) return nullptr;
  return reinterpret_cast<Fn>(rec->GetFunc(name));
}

constexpr UINT kPlaceFlags = SWP_NOZORDER | SWP_NOACTIVATE;
// A width or height under 100 is not used when a window is created or placed; 500 or 350 takes its
// place.
constexpr int kMinCreateExtent = 100;
constexpr int kSubstituteWidth = 500;
constexpr int kSubstituteHeight = 350;
#ifdef _WIN32
constexpr UINT kRedrawOnSize = RDW_INVALIDATE | RDW_NOERASE | RDW_ALLCHILDREN;
#endif
// WM_DPICHANGED_BEFOREPARENT and WM_DPICHANGED_AFTERPARENT, which Windows sends to child windows;
// WM_DPICHANGED itself goes to top-level ones.
constexpr UINT kDpiChangedBeforeParent = 0x02E2;
constexpr UINT kDpiChangedAfterParent = 0x02E3;

// One cached brush per theme colour slot, re-made when the colour changes.
struct CachedBrush {
  HBRUSH brush = nullptr;
  ColorWord color = 0;
};

// The cache owns the brush. A caller must neither delete it nor keep it, because the next call
// with another colour deletes it.
HBRUSH BrushFor(CachedBrush& cached, ColorWord color) {
  if (cached.brush != nullptr && cached.color == color) return cached.brush;
  if (cached.brush != nullptr) DeleteObject(cached.brush);
  cached.brush = CreateSolidBrush(static_cast<COLORREF>(color));
  cached.color = color;
  return cached.brush;
}

CachedBrush& SurfaceBrush() {
  static CachedBrush brush;
  return brush;
}

CachedBrush& BackgroundBrush() {
  static CachedBrush brush;
  return brush;
}

}  // namespace

void DockWindow::InitAPI(reaper_plugin_info_t* rec, HINSTANCE instance) {
  DockApi& api = Api();
  // Clears the earlier table first, so a name that is not found now cannot leave an old pointer
  // behind.
  api = {};
  api.instance = instance;
  api.pluginRegister = Fetch<PluginRegisterFn>(rec, "plugin_register");
  api.dockWindowAddEx = Fetch<DockWindowAddExFn>(rec, "DockWindowAddEx");
  api.dockWindowRemove = Fetch<DockWindowFn>(rec, "DockWindowRemove");
  api.dockWindowActivate = Fetch<DockWindowFn>(rec, "DockWindowActivate");
  api.dockIsChildOfDock = Fetch<DockIsChildOfDockFn>(rec, "DockIsChildOfDock");
  api.getExtState = Fetch<GetExtStateFn>(rec, "GetExtState");
  api.setExtState = Fetch<SetExtStateFn>(rec, "SetExtState");
  api.getMainHwnd = Fetch<GetMainHwndFn>(rec, "GetMainHwnd");
  api.screensetRegister = Fetch<ScreensetRegisterFn>(rec, "screenset_registerNew");
  api.screensetUnregister = Fetch<ScreensetUnregisterFn>(rec, "screenset_unregister");
}

// Keeps the ident and title pointers without copying the text, so both strings have to outlive the
// object.
DockWindow::DockWindow(const char* ident, const char* title, RECT defaultRect)
    : ident_(ident != nullptr ? ident : ""),
      title_(title != nullptr ? title : ""),
      placement_(defaultRect),
      root_(std::make_unique<WDL_VWnd>()),
      painter_(std::make_unique<WDL_VWnd_Painter>()) {
  // A stored state replaces the default rectangle just taken; without one the default stays and
  // the first opening fits it to the screen.
  LoadState();
  if (Api().screensetRegister != nullptr) {
    // REAPER gets `this` as the callback's parameter, so the object must stay at its address until
    // the destructor unregisters it.
    Api().screensetRegister(const_cast<char*>(ident_), &DockWindow::screensetCallback, this);
  }
}

DockWindow::~DockWindow() {
  // A window still open is destroyed without a save, so a last move of it is kept only if Close
  // ran before.
  if (hwnd_ != nullptr && IsWindow(hwnd_)) {
    DestroyWithoutSavingState();
  }
  hwnd_ = nullptr;
  if (Api().screensetUnregister != nullptr) {
    Api().screensetUnregister(const_cast<char*>(ident_));
  }
  root_->RemoveAllChildren();
}

// Two windows with the same ident would share one stored state.
std::string DockWindow::StateKey() const { return std::string(ident_) + kDockStateKeySuffix; }

// Null when REAPER's function is not available; the window is then created without a parent.
HWND DockWindow::GetReaperParent() {
  return Api().getMainHwnd != nullptr ? Api().getMainHwnd() : nullptr;
}

bool DockWindow::IsVisible() const {
  // IsWindowVisible also looks at the parents, so a window inside a hidden docker does not count
  // as visible.
  return hwnd_ != nullptr && IsWindow(hwnd_) && IsWindowVisible(hwnd_);
}

void DockWindow::LoadState() {
  if (Api().getExtState == nullptr) return;
  const char* text = Api().getExtState(kDockStateSection, StateKey().c_str());
  if (text == nullptr) return;
  // Text that does not parse changes nothing: placement, flags and hasPlacement_ stay as they
  // were.
  const std::optional<DockStoredState> state = ParseDockWindowState(text);
  if (!state) return;
  placement_ = state->placement;
  // Only the docked bit comes from the stored state; the other flags are left alone.
  flags_ = state->docked ? (flags_ | kDockFlagDocked) : (flags_ & ~kDockFlagDocked);
  // Tells Show to use this rectangle as it is instead of fitting it as a first opening.
  hasPlacement_ = true;
}

void DockWindow::SaveState() {
  if (Api().setExtState == nullptr) return;
  std::string text = FormatDockWindowState({placement_, IsDocked()});
  if (text.size() > 159) text.resize(159);
  // The last argument asks REAPER to keep the value across sessions. The open flag is not part of
  // the text, only the placement and the docked state.
  Api().setExtState(kDockStateSection, StateKey().c_str(), text.c_str(), true);
}

void DockWindow::PlaceWindow(const RECT& rect) {
  // Taken in 64 bits, since the difference of two extreme coordinates can overflow an int.
  const long long width = static_cast<long long>(rect.right) - rect.left;
  const long long height = static_cast<long long>(rect.bottom) - rect.top;
  SetWindowPos(hwnd_, nullptr, rect.left, rect.top,
               width < kMinCreateExtent ? kSubstituteWidth : static_cast<int>(width),
               height < kMinCreateExtent ? kSubstituteHeight : static_cast<int>(height),
               kPlaceFlags);
}

// A placement left off every screen (its monitor is gone) would open a window nobody can
// reach: it is centred in the nearest work area as a first opening is.
void DockWindow::KeepPlacementOnScreen() {
  RECT work{};
  SWELL_GetViewPort(&work, &placement_, true);
  // Any overlap with the work area leaves the placement alone, even if most of the window lies
  // outside.
  if (IsRectEmpty(IntersectRects(placement_, work))) {
    FitDockPlacementIntoWorkArea(work, 1.0, &placement_);
  }
}

void DockWindow::RememberFloatingRect() {
  // A docked window's rectangle is the docker's choice. Skipping it keeps the last floating
  // rectangle, to which the window returns when it is undocked.
  if (hwnd_ == nullptr || IsDocked()) return;
  RECT rect{};
  if (GetWindowRect(hwnd_, &rect)) placement_ = rect;
}

HWND DockWindow::CreateTheWindow(HWND parent) {
#ifdef _WIN32
  // The class is registered once for all dock windows. The flag stays false after a failure, so
  // the next creation tries again.
  static bool registered = false;
  if (!registered) {
    WNDCLASS windowClass{};
    windowClass.style = 8;  // CS_DBLCLKS
    // Messages sent during creation get default handling; the real procedure is set once the
    // window exists.
    windowClass.lpfnWndProc = DefWindowProc;
    windowClass.hInstance = Api().instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = "Veltrac3_DockWnd";
    registered = RegisterClass(&windowClass) != 0;
  }
  const RECT& r = placement_;
  const int width = r.right - r.left < kMinCreateExtent ? kSubstituteWidth : r.right - r.left;
  const int height = r.bottom - r.top < kMinCreateExtent ? kSubstituteHeight : r.bottom - r.top;
  HWND window = CreateWindowEx(WS_EX_TOOLWINDOW, "Veltrac3_DockWnd", title_,
                               WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, r.left, r.top, width, height,
                               parent, nullptr, Api().instance, nullptr);
  if (window != nullptr) {
    SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DockWindow::sWndProc));
  }
  return window;
#else
  // SWELL's resource-less ids on the module's resources: 0 makes the docked child, 0x400001 the
  // resizable floating window. Without a resource the procedure is a plain window procedure.
  const char* resource = IsDocked() ? nullptr : MAKEINTRESOURCE(kSwellTopLevelResource | 1);
  HWND window = SWELL_CreateDialog(winapi::ModuleDialogResources(), resource, parent,
                                   reinterpret_cast<DLGPROC>(&DockWindow::sWndProc), 0);
  if (window == nullptr) return nullptr;
  // In SWELL, item 0 stands for the window itself, so this sets its title.
  SetDlgItemText(window, 0, title_);
  // PlaceWindow works on hwnd_, so it is set just for that call. It is cleared again because Show
  // takes the window over only after this returns.
  hwnd_ = window;
  PlaceWindow(placement_);
  hwnd_ = nullptr;
  return window;
#endif
}

// With a window present, a hidden one is shown, a visible one is brought forward when activate is
// set without toggle, and closed when toggle is set. With neither, a visible window is left as it
// is.
void DockWindow::Show(bool toggle, bool activate) {
  DockApi& api = Api();
  if (hwnd_ != nullptr && IsWindow(hwnd_)) {
    if (!IsWindowVisible(hwnd_) || (activate && !toggle)) {
      if (IsDocked() && api.dockWindowActivate != nullptr) {
        api.dockWindowActivate(hwnd_);
      } else {
        ShowWindow(hwnd_, SW_SHOW);
      }
      SetFocus(hwnd_);
      flags_ |= kDockFlagOpen;
    } else if (toggle) {
      Close();
    }
    return;
  }
  if (hasPlacement_) KeepPlacementOnScreen();
  HWND window = CreateTheWindow(GetReaperParent());
  if (window == nullptr) return;
  hwnd_ = window;
  // Until this is set, sWndProc finds no object and gives each message to DefWindowProc. It has to
  // come before OnInitDlg, whose work may already send messages here.
  SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The virtual root and the sizer need the real window before OnInitDlg, so that the initialiser
  // can add children to them.
  root_->SetRealParent(window);
  sizer_.init(window);
  OnInitDlg();
  if (hwnd_ == nullptr) return;  // the initialiser closed it
  // Without DockWindowAddEx a window marked as docked takes the floating path below.
  if (IsDocked() && api.dockWindowAddEx != nullptr) {
    api.dockWindowAddEx(window, title_, ident_, activate);
#ifdef _WIN32
    // Puts WS_CLIPCHILDREN back if it is gone once the docker has the window; without it the
    // parent's painting would draw over the child controls.
    const LONG_PTR style = GetWindowLongPtr(window, GWL_STYLE);
    if ((style & WS_CLIPCHILDREN) == 0)
      SetWindowLongPtr(window, GWL_STYLE, style | WS_CLIPCHILDREN);
#endif
    if (activate && api.dockWindowActivate != nullptr) api.dockWindowActivate(window);
  } else if (hasPlacement_) {
    ShowWindow(window, SW_SHOW);
    if (activate) SetFocus(window);
  } else {
    // With no placement known, the window is not shown here. The timer handler fits the rectangle,
    // moves the window there and then shows it.
    SetTimer(window, kDockFirstPlacementTimer, 1, nullptr);
  }
  flags_ |= kDockFlagOpen;
  // Looks for a DPI change four times a second, in addition to the window messages that report
  // one.
  SetTimer(window, kDockDpiCheckTimer, 250, nullptr);
}

// DestroyWindow sends WM_DESTROY before it returns. There a floating window's present rectangle is
// remembered and the state saved once more, so the save here only covers what was known before.
void DockWindow::Close() {
  if (hwnd_ == nullptr) return;
  flags_ &= ~kDockFlagOpen;
  SaveState();
  DestroyWindow(hwnd_);
}

// The flag is up just while DestroyWindow runs and keeps WM_DESTROY from reading the rectangle and
// saving. Callers use it where they have already settled the state themselves.
void DockWindow::DestroyWithoutSavingState() {
  destroying_ = true;
  DestroyWindow(hwnd_);
  destroying_ = false;
}

void DockWindow::ToggleDocking() {
  if (hwnd_ == nullptr) return;
  // Has to come before the docked bit flips and the window goes: it needs the live window and the
  // mode it was opened in.
  RememberFloatingRect();
  DestroyWithoutSavingState();
  hwnd_ = nullptr;
  // Flipped between the two windows, so the old one is torn down in its own mode and Show creates
  // the new one in the other. A window that never had a placement gets its first fitting when it
  // floats.
  flags_ ^= kDockFlagDocked;
  SaveState();
  Show(false, true);
}

void DockWindow::FitFirstOpenRect(HWND reaperMainWindow) {
  RECT work{};
  RECT around{};
  // The main window's rectangle selects the screen, so a first opening lands on the monitor REAPER
  // is on.
  const bool hasMain = reaperMainWindow != nullptr && GetWindowRect(reaperMainWindow, &around);
  SWELL_GetViewPort(&work, hasMain ? &around : nullptr, true);
  FitDockPlacementIntoWorkArea(work, 1.0, &placement_);
}

// The sizer moves the child controls first and the virtual root takes the new client area next, so
// OnResize finds both up to date.
void DockWindow::Relayout() {
  sizer_.onResize();
  RECT client{};
  GetClientRect(hwnd_, &client);
  root_->SetPosition(&client);
  OnResize();
}

void DockWindow::HandleDpiChange() {
  if (hwnd_ == nullptr) return;
  ThemeManager& theme = ThemeManager::Get();
  const int before = theme.GetDpi();
  theme.InitDpi(hwnd_);
  // An unchanged DPI ends here, which makes it cheap to call this from the timer, WM_SIZE and the
  // DPI messages alike.
  if (theme.GetDpi() == before) return;
  OnDpiChanged();
  // OnDpiChanged may have closed the window, and Relayout needs it.
  if (hwnd_ == nullptr) return;
  Relayout();
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void DockWindow::ShowContextMenu(LPARAM screenPoint) {
  POINT at{GET_X_LPARAM(screenPoint), GET_Y_LPARAM(screenPoint)};
  // A menu opened from the keyboard comes with -1, -1 instead of a position; it then opens at the
  // window's top-left corner.
  if (at.x == -1 && at.y == -1) {
    RECT rect{};
    GetWindowRect(hwnd_, &rect);
    at = POINT{rect.left, rect.top};
  }
  POINT client = at;
  ScreenToClient(hwnd_, &client);
  if (SuppressWindowContextMenu(client)) return;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  // These entries come first in the menu. Their ids have to differ from the two dock commands and
  // from 0, which means that nothing was chosen.
  AppendWindowContextMenu(menu);
  const std::string dockText = std::string("Dock ") + title_ + " in Docker";
  AppendMenu(menu, MF_STRING | (IsDocked() ? MF_CHECKED : MF_UNCHECKED), kDockMenuToggleDocking,
             dockText.c_str());
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, kDockMenuClose, "Close");
  const int command = static_cast<int>(
      TrackPopupMenu(menu, TPM_NONOTIFY | TPM_RETURNCMD, at.x, at.y, 0, hwnd_, nullptr));
  // The menu is released before the command runs, because Close and ToggleDocking destroy the
  // window it belonged to.
  DestroyMenu(menu);
  if (command == kDockMenuClose) {
    Close();
  } else if (command == kDockMenuToggleDocking) {
    ToggleDocking();
  } else if (command != 0) {
    HandleWindowContextMenuCommand(command);
  }
}

// Static entry point for the system; the object is found through the pointer Show stored in the
// window.
LRESULT DockWindow::sWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<DockWindow*>(GetWindowLongPtr(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProc(window, message, wParam, lParam);
  return self->WndProc(window, message, wParam, lParam);
}

LRESULT DockWindow::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT raw = 0;
  // The hook sees each message first and can end its handling. If it claimed WM_DESTROY, the
  // clean-up below would be skipped and hwnd_ would keep a dead handle.
  if (HandleRawWindowMessage(window, message, wParam, lParam, &raw)) return raw;
  const ThemeColors& colors = ThemeManager::Get().colors;
  switch (message) {
    case WM_DESTROY: {
      KillTimer(window, kDockDpiCheckTimer);
      // Called while hwnd_ and the virtual children still exist, so the hook can still read from
      // them.
      OnDestroy();
      root_->RemoveAllChildren();
      root_->SetRealParent(nullptr);
      sizer_.init(nullptr);
      // Reading the rectangle needs hwnd_, so this stands before the window leaves the docker and
      // hwnd_ is cleared.
      if (!destroying_) {
        RememberFloatingRect();
        SaveState();
      }
      if (Api().dockWindowRemove != nullptr) Api().dockWindowRemove(window);
      hwnd_ = nullptr;
      return 0;
    }
    case WM_SIZE: {
      // A minimised window has no useful client area, so the layout stays as it was.
      if (wParam == SIZE_MINIMIZED) return 0;
#ifdef _WIN32
      const LONG_PTR style = GetWindowLongPtr(window, GWL_STYLE);
      if ((style & WS_CLIPCHILDREN) == 0)
        SetWindowLongPtr(window, GWL_STYLE, style | WS_CLIPCHILDREN);
#endif
      const int before = ThemeManager::Get().GetDpi();
      HandleDpiChange();
      // A changed DPI has already laid out and invalidated the window in HandleDpiChange; a second
      // layout would repeat that.
      if (ThemeManager::Get().GetDpi() != before || hwnd_ == nullptr) return 0;
      Relayout();
#ifdef _WIN32
      RedrawWindow(window, nullptr, nullptr, kRedrawOnSize);
#else
      InvalidateRect(window, nullptr, FALSE);
#endif
      return 0;
    }
    case WM_PAINT: {
      RECT client{};
      GetClientRect(window, &client);
      root_->SetPosition(&client);
      if (paintThroughPainter_) {
        // OnPaint draws the background into the painter's bitmap and the virtual windows go on
        // top. PaintEnd belongs to each PaintBegin that succeeded, even when no buffer came back.
        if (painter_->PaintBegin(window, static_cast<int>(colors[kWindowBackground]))) {
          if (LICE_IBitmap* bitmap = painter_->GetBuffer(nullptr, nullptr)) {
            OnPaint(bitmap, &client);
            painter_->PaintVirtWnd(root_.get());
          }
          painter_->PaintEnd();
        }
      } else {
        PAINTSTRUCT paint{};
        // On this path OnPaint gets no bitmap. It draws through paintDc_, which is valid only
        // during the call, and the rectangle is the invalid part rather than the whole client
        // area.
        paintDc_ = BeginPaint(window, &paint);
        OnPaint(nullptr, &paint.rcPaint);
        EndPaint(window, &paint);
        paintDc_ = nullptr;
      }
      return 0;
    }
    case WM_ERASEBKGND:
      // Reports the background as erased, so Windows does not fill it before WM_PAINT, which would
      // flicker.
      return 1;
    case WM_GETMINMAXINFO:
      if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam)) {
        // Limits how small the user can drag the window.
        info->ptMinTrackSize.x = kDockMinStoredWidth;
        info->ptMinTrackSize.y = kDockMinStoredHeight;
      }
      return 0;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      return header != nullptr ? OnNotify(static_cast<int>(header->idFrom), header) : 0;
    }
    case WM_CONTEXTMENU:
      ShowContextMenu(lParam);
      return 0;
    case WM_COMMAND:
      // 2 is IDCANCEL, which dialogs send for Esc, so a control of a derived window cannot use
      // this id for itself.
      if (LOWORD(wParam) == 2) {
        Close();
      } else {
        OnCommand(LOWORD(wParam), HIWORD(wParam));
      }
      return 0;
    case WM_TIMER:
      if (wParam == kDockFirstPlacementTimer) {
        // Windows timers repeat, so this one is stopped on its first tick.
        KillTimer(window, kDockFirstPlacementTimer);
        // Later openings now use the fitted rectangle instead of fitting it again.
        hasPlacement_ = true;
        FitFirstOpenRect(GetReaperParent());
        SetWindowPos(window, nullptr, placement_.left, placement_.top,
                     placement_.right - placement_.left, placement_.bottom - placement_.top,
                     kPlaceFlags);
        ShowWindow(window, SW_SHOW);
        SetFocus(window);
      } else if (wParam == kDockDpiCheckTimer) {
        HandleDpiChange();
      } else {
        // Other ids go to the hook, so a derived window's timers must not use the two ids above.
        OnTimer(wParam);
      }
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORDLG: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, static_cast<COLORREF>(colors[kText]));
      SetBkColor(dc, static_cast<COLORREF>(colors[kSurface]));
      SetBkMode(dc, OPAQUE);
      // The control paints its background with this brush after the return, so it has to outlive
      // the message; the cache keeps it.
      return reinterpret_cast<LRESULT>(BrushFor(SurfaceBrush(), colors[kSurface]));
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, static_cast<COLORREF>(colors[kText]));
      // Labels and buttons draw their text without a filled box, over the window background brush
      // returned below.
      SetBkMode(dc, TRANSPARENT);
      return reinterpret_cast<LRESULT>(BrushFor(BackgroundBrush(), colors[kWindowBackground]));
    }
    case WM_MOUSEMOVE:
      root_->OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONDOWN: {
      const int answer = root_->OnMouseDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      // A positive answer takes the capture, so a drag still gets its moves outside the window. A
      // negative one counts as handled without capture, and 0 goes to the default procedure.
      if (answer > 0) SetCapture(window);
      if (answer != 0) return 0;
      return DefWindowProc(window, message, wParam, lParam);
    }
    case WM_LBUTTONDBLCLK:
      if (root_->OnMouseDblClick(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) {
        SetCapture(window);
        return 0;
      }
      return DefWindowProc(window, message, wParam, lParam);
    case WM_LBUTTONUP:
      // Released before the virtual window hears of it, so the capture is gone even if that
      // handler closes the window.
      ReleaseCapture();
      root_->OnMouseUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOUSEWHEEL: {
      POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Unlike the other mouse messages, the wheel reports screen coordinates.
      ScreenToClient(window, &point);
      root_->OnMouseWheel(point.x, point.y, GET_WHEEL_DELTA_WPARAM(wParam));
      return 0;
    }
#ifdef _WIN32
    case WM_DPICHANGED: {
      HandleDpiChange();
      // hwnd_ is tested because the DPI hook may have closed the window. Moving it to the
      // rectangle Windows suggests brings a WM_SIZE, which lays it out at the new size.
      if (const auto* suggested = reinterpret_cast<const RECT*>(lParam); suggested && hwnd_) {
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     kPlaceFlags);
      }
      return 0;
    }
#endif
    case kDpiChangedBeforeParent:
      return 0;
    case kDpiChangedAfterParent:
      HandleDpiChange();
      return 0;
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

void DockWindow::ApplyScreensetBlock(const DockScreensetBlock& block) {
  const bool wantDocked = (block.flags & kDockFlagDocked) != 0;
  // A window cannot change mode in place, so a different docked bit destroys it and Show below
  // creates it anew. This comes before flags_ is overwritten.
  if (hwnd_ != nullptr && wantDocked != IsDocked()) {
    DestroyWithoutSavingState();
    hwnd_ = nullptr;
  }
  // A placement that the stored state would refuse keeps the current one. An accepted one is
  // where the window goes, so a first opening must not centre it afterwards.
  if (IsAcceptableDockPlacement(block.placement)) {
    placement_ = block.placement;
    hasPlacement_ = true;
  }
  flags_ = block.flags;
  // Kept as it came and written back unchanged when the next screenset is saved.
  screensetExtra_ = block.extra;
  if ((block.flags & kDockFlagOpen) != 0) {
    // Creates or shows the window without taking the focus. One already visible is left alone by
    // Show, which is why the placement is applied separately below.
    Show(false, false);
    if (hwnd_ != nullptr && !IsDocked()) {
      KeepPlacementOnScreen();
      PlaceWindow(placement_);
    }
  } else if (hwnd_ != nullptr) {
    // Closed with the screenset's placement, not where the window stood before the load.
    flags_ &= ~kDockFlagOpen;
    SaveState();
    DestroyWithoutSavingState();
  }
}

LRESULT DockWindow::screensetCallback(int action, const char* /*id*/, void* param, void* actionData,
                                      int actionDataSize) {
  // The object comes from the parameter given at registration, so the id is not needed.
  auto* self = static_cast<DockWindow*>(param);
  if (self == nullptr) return 0;
  switch (action) {
    case 0:
      return reinterpret_cast<LRESULT>(self->hwnd_);
    case 1:
      return self->IsDocked() ? 1 : 0;
    case 4:
      if (self->hwnd_ != nullptr) self->ToggleDocking();
      return 0;
    // No data means that the screenset has the window closed. A block that cannot be read changes
    // nothing.
    case 0x100: {
      if (actionData == nullptr) {
        self->Close();
        return 0;
      }
      const auto block =
          ReadDockScreensetBlock(actionData, static_cast<size_t>(std::max(0, actionDataSize)));
      if (block) self->ApplyScreensetBlock(*block);
      return 0;
    }
    case 0x101: {
      // Too small a buffer is refused before anything is written, and 0 tells REAPER that nothing
      // was stored.
      if (actionData == nullptr || actionDataSize < kDockScreensetBlockSize) return 0;
      if (self->hwnd_ != nullptr) {
        self->RememberFloatingRect();
        // The open bit is set from what is on screen now, so a window that exists but is hidden is
        // saved as closed.
        if (self->IsVisible()) {
          self->flags_ |= kDockFlagOpen;
        } else {
          self->flags_ &= ~kDockFlagOpen;
        }
      } else {
        self->flags_ &= ~kDockFlagOpen;
      }
      WriteDockScreensetBlock({self->placement_, self->flags_, self->screensetExtra_},
                              static_cast<unsigned char*>(actionData));
      return kDockScreensetBlockSize;
    }
    // Answers with the block size alone and writes nothing.
    case 0x102:
      return kDockScreensetBlockSize;
    default:
      return 0;
  }
}

}  // namespace vlt3::ui
