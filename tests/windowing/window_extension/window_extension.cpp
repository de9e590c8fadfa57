// A small extension for the window system's end-to-end tests: SWELL is handed to it through its
// exported SWELL_dllMain (unless built without it), it docks a window made from its own dialog
// resource with an edit field and a clickable panel, paints text,
// shapes and a bitmap, runs a timer and shows a popup menu. What it sees goes to the global
// ext-state section "WindowTest", where the tests read it.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/winapi/winapi.h"
#include "reaper/sdk/reaper_functions.h"

namespace sdk = vlt3::reaper::sdk;

namespace {

// The tests find the two controls by these numbers, as "#1001" and "#1002", so a change here has
// to be made there too.
constexpr int kEditId = 1001;
constexpr int kPanelId = 1002;
constexpr UINT_PTR kTimerId = 7;
constexpr const char* kSection = "WindowTest";

using DockWindowAddExFn = void (*)(HWND, const char*, const char*, bool);
using DockWindowRemoveFn = void (*)(HWND);
using GetMainHwndFn = HWND (*)();

// Filled by the entry from the host's function table. Each of these function pointers can be null
// and is tested before it is called, so a host lacking one loses only that feature.
sdk::SetExtStateFn g_setExtState = nullptr;
DockWindowAddExFn g_dockAdd = nullptr;
DockWindowRemoveFn g_dockRemove = nullptr;
HWND g_window = nullptr;
HFONT g_font = nullptr;
int g_timerFires = 0;
int g_paints = 0;

// Each call replaces the key's earlier value, so a reader sees only the latest one. The final
// false asks the host not to persist it. Until the entry has fetched g_setExtState, notes are
// dropped.
void Note(const char* key, const std::string& value) {
  if (g_setExtState) g_setExtState(kSection, key, value.c_str(), false);
}

LRESULT PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN) {
    // lParam packs the point in the panel's own client coordinates, so a click 7 right of and 9
    // below its corner is noted as "7,9".
    Note("panel_click",
         std::to_string(GET_X_LPARAM(lParam)) + "," + std::to_string(GET_Y_LPARAM(lParam)));
    return 0;
  }
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    HBRUSH brush = CreateSolidBrush(RGB(0, 128, 0));
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

void Paint(HWND window) {
  ++g_paints;
  Note("paints", std::to_string(g_paints));
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  HBRUSH background = CreateSolidBrush(RGB(32, 32, 32));
  FillRect(dc, &client, background);
  DeleteObject(background);

  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT box{220, 10, 320, 60};
  FillRect(dc, &box, red);
  DeleteObject(red);

  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ oldBrush = SelectObject(dc, blue);
  // With the null pen the ellipse gets no outline, so only the blue brush colours it.
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  Ellipse(dc, 340, 10, 400, 70);
  // The old objects go back first, because a brush must not be deleted while a context still has
  // it selected.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(blue);

  // A 16 x 16 bitmap: yellow, its left half transparent, copied with its alpha channel.
  HDC bitmap = SWELL_CreateMemContext(dc, 16, 16);
  auto* bits = static_cast<unsigned int*>(SWELL_GetCtxFrameBuffer(bitmap));
  if (bits) {
    for (int y = 0; y < 16; ++y) {
      // Each pixel holds alpha, red, green and blue from the high byte down: 0xFFFFFF00 is opaque
      // yellow, 0 is fully transparent. Rows lie 16 pixels apart.
      for (int x = 0; x < 16; ++x) bits[y * 16 + x] = x < 8 ? 0x00000000u : 0xFFFFFF00u;
    }
  }
  // Columns 0 to 7 leave the background showing at x 420 to 427; columns 8 to 15 put yellow at 428
  // to 435.
  BitBlt(dc, 420, 10, 16, 16, bitmap, 0, 0, SRCCOPY_USEALPHACHAN);
  SWELL_DeleteGfxContext(bitmap);

  HGDIOBJ oldFont = SelectObject(dc, g_font);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  const char* text = "Hello";
  RECT textRect{220, 80, 600, 120};
  DrawText(dc, text, -1, &textRect, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  SIZE extent{};
  // Measured while g_font is still selected, so the extent matches the text just drawn. The
  // screenshot test uses it to bound the glyphs.
  GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &extent);
  Note("text_extent", std::to_string(extent.cx) + "," + std::to_string(extent.cy));
  SelectObject(dc, oldFont);
  EndPaint(window, &paint);
}

int g_acceleratorKeys = 0;
sdk::PluginRegisterFn g_register = nullptr;

// Takes F7 for itself, as an extension's accelerator hook would.
int TranslateAccel(MSG* message, accelerator_register_t*) {
  // Answering 0 lets the key travel on to the focused window; 1 consumes it.
  if (message->message != WM_KEYDOWN || message->wParam != VK_F1 + 6) return 0;
  Note("accelerator_keys", std::to_string(++g_acceleratorKeys));
  return 1;
}
// Registered by address, so it has to outlive the registration. The entry passes the same address
// again to remove it.
accelerator_register_t g_accelerator = {&TranslateAccel, true, nullptr};

// The dialog's controls, made by SWELL from the module's resource list.
void MakeDialogControls(HWND window, int /*flags*/) {
  SWELL_MakeSetCurParms(1, 1, 0, 0, window, false, false);
  SWELL_MakeControl("", kEditId, "Edit", static_cast<int>(ES_AUTOHSCROLL), 10, 10, 200, 24, 0);
}
const char kDialogResource[] = "vlt3_window_test";
vlt3::winapi::DialogResource g_dialog(kDialogResource, "Window test", SWELL_DLG_WS_CHILD,
                                      &MakeDialogControls, 600, 200);

INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Runs inside SWELL_CreateDialog, before g_window is assigned, so the code here works on the
    // window parameter. The font and the panel class must already exist by then.
    case WM_INITDIALOG: {
      HWND edit = GetDlgItem(window, kEditId);
      SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(g_font), 0);
      CreateWindowEx(0, "Vlt3WindowTestPanel", "", WS_CHILD | WS_VISIBLE, 10, 50, 100, 40, window,
                     reinterpret_cast<HMENU>(kPanelId), nullptr, nullptr);
      // No callback is given, so each 250 ms tick arrives as WM_TIMER in this procedure.
      SetTimer(window, kTimerId, 250, nullptr);
      return 1;
    }
    case WM_TIMER:
      if (wParam == kTimerId) Note("timer_fires", std::to_string(++g_timerFires));
      return 1;
    case WM_COMMAND:
      // The low word names the control, the high word the notification, and lParam carries the
      // control's handle.
      if (LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_CHANGE) {
        char text[256];
        GetWindowText(reinterpret_cast<HWND>(lParam), text, sizeof(text));
        Note("edit_text", text);
      }
      return 1;
    case WM_CONTEXTMENU: {
      HMENU menu = CreatePopupMenu();
      AppendMenu(menu, MF_STRING, 101, "First");
      AppendMenu(menu, MF_STRING | MF_CHECKED, 102, "Second");
      AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenu(menu, MF_STRING | MF_GRAYED, 103, "Third");
      // TPM_RETURNCMD makes the chosen id the return value, and TPM_NONOTIFY keeps it from
      // arriving as WM_COMMAND as well. A dismissed menu gives 0. The point in lParam is in screen
      // coordinates.
      int answer = TrackPopupMenu(menu, TPM_NONOTIFY | TPM_RETURNCMD, GET_X_LPARAM(lParam),
                                  GET_Y_LPARAM(lParam), 0, window, nullptr);
      DestroyMenu(menu);
      Note("menu_answer", std::to_string(answer));
      return 1;
    }
    case WM_PAINT:
      Paint(window);
      return 1;
    case WM_DESTROY:
      // The handle is still valid during WM_DESTROY, so the timer and the dock entry can be given
      // up here, whoever destroyed the window.
      KillTimer(window, kTimerId);
      if (g_dockRemove) g_dockRemove(window);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

extern "C" REAPER_PLUGIN_DLL_EXPORT int ReaperPluginEntry(REAPER_PLUGIN_HINSTANCE instance,
                                                          reaper_plugin_info_t* rec) {
  // A null record is the host's unload call. The window goes first, because its edit field uses
  // g_font; the font is deleted only afterwards.
  if (!rec) {
    if (IsWindow(g_window)) DestroyWindow(g_window);
    g_window = nullptr;
    if (g_register) g_register("-accelerator", &g_accelerator);
    if (g_font) DeleteObject(g_font);
    g_font = nullptr;
    return 0;
  }
  // Linux: bound by SWELL_dllMain before this entry; macOS would ask the application here.
  const bool bound = vlt3::winapi::BindFromApplication();
  // Fetched ahead of the notes below, which would otherwise be lost. These lookups do not go
  // through SWELL, so "absent" can be reported even when nothing was bound.
  g_setExtState = reinterpret_cast<sdk::SetExtStateFn>(rec->GetFunc("SetExtState"));
  g_dockAdd = reinterpret_cast<DockWindowAddExFn>(rec->GetFunc("DockWindowAddEx"));
  g_dockRemove = reinterpret_cast<DockWindowRemoveFn>(rec->GetFunc("DockWindowRemove"));
  auto getMain = reinterpret_cast<GetMainHwndFn>(rec->GetFunc("GetMainHwnd"));
  g_register = reinterpret_cast<sdk::PluginRegisterFn>(rec->GetFunc("plugin_register"));
  if (g_register) g_register("accelerator", &g_accelerator);
  Note("swell", bound ? "bound" : "absent");
  Note("unbound", std::to_string(vlt3::winapi::LastBind().missing.size()));

  WNDCLASS panel{};
  panel.lpfnWndProc = &PanelProc;
  panel.hInstance = instance;
  panel.lpszClassName = "Vlt3WindowTestPanel";
  RegisterClass(&panel);
  g_font = CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
  g_window = SWELL_CreateDialog(vlt3::winapi::ModuleDialogResources(), kDialogResource,
                                getMain ? getMain() : nullptr, &DialogProc, 0);
  // Without SWELL no dialog is made, and the host sees 0 as the entry's result.
  if (!g_window) return 0;
  // In SWELL, item id 0 addresses the window itself, so this sets the dialog's own text.
  SetDlgItemText(g_window, 0, "Window test");
  if (g_dockAdd) g_dockAdd(g_window, "Window test", "vlt3_window_test", true);
  return 1;
}
