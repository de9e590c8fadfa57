// Win32 types, constants and message numbers for the portable UI code. On Windows they are
// <windows.h> itself. On macOS and Linux they are SWELL's, as REAPER serves it: SWELL's sizes
// (BOOL is one byte), SWELL's numbers where they differ from Win32 (EM_*, SW_*, SWP_*,
// TRANSPARENT/OPAQUE, WS_VISIBLE, stock objects, MAKEINTRESOURCE), red in bits 16-23 of a colour,
// UTF-8 texts; a Win32 number SWELL does not define is not declared, so code cannot use it there.
// WNDCLASS, CREATESTRUCT and SIZE are ours, for the Win32-named forwarders in winapi.h.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <windowsx.h>
// The UI's UTF-8 text calls over the W functions, and SWELL's
// helpers with Win32 bodies.
#include "platform/winapi/winapi_windows.h"
#else

#include <cstddef>
#include <cstdint>

// SWELL's BOOL is one byte (signed char, or the 1-byte Objective-C BOOL).
typedef signed char BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef unsigned short ATOM;
typedef unsigned int UINT;
typedef unsigned int DWORD;
typedef int LONG;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef unsigned int COLORREF;
typedef void* HANDLE;
typedef void* HGLOBAL;
typedef void* HINSTANCE;
typedef void* HICON;
typedef const char* LPCSTR;
typedef char* LPSTR;

// Handles are opaque: the window system checks each one it is given and never trusts it.
typedef struct HWND__* HWND;
typedef struct HDC__* HDC;
typedef struct HGDIOBJ__* HGDIOBJ;
typedef HGDIOBJ HBRUSH;
typedef HGDIOBJ HPEN;
typedef HGDIOBJ HFONT;
typedef HGDIOBJ HBITMAP;
typedef struct HMENU__* HMENU;
typedef struct HCURSOR__* HCURSOR;
typedef void* HRGN;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// The drawing library declares the same RECT; whichever header comes first defines it.
#ifndef VLT3_HAVE_RECT
#define VLT3_HAVE_RECT 1
struct RECT {
  int left;
  int top;
  int right;
  int bottom;
};
#endif
typedef struct tagPOINT {
  int x, y;
} POINT;
typedef struct tagSIZE {
  int cx, cy;
} SIZE;

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
} MSG;

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;  // one byte at offset 8
  RECT rcPaint;
} PAINTSTRUCT;

// SWELL's text metrics: only these five.
typedef struct tagTEXTMETRIC {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmAveCharWidth;
} TEXTMETRIC;

// One record of a module's dialog resource list (SWELL's layout: 48 bytes, align 8). A window
// is made from the record whose resid is the same pointer as the one asked for.
struct SWELL_DialogResourceIndex {
  const char* resid;
  const char* title;
  int windowTypeFlags;
  void (*createFunc)(HWND window, int windowTypeFlags);
  int width;
  int height;
  SWELL_DialogResourceIndex* next;
};
constexpr int SWELL_DLG_WS_CHILD = 1;
constexpr int SWELL_DLG_WS_RESIZABLE = 2;
// Resource-less ids: 0 a child (or a captioned window without a parent), 0x400000 | f a top-level
// window owned by the parent (f & 1 resizable, f & 2 no minimize, f & 4 no close).
constexpr int kSwellTopLevelResource = 0x400000;

typedef struct tagNMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR;

typedef struct tagMINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
} MINMAXINFO;

typedef struct tagCREATESTRUCT {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy, cx, y, x;
  LONG style;
  const char* lpszName;
  const char* lpszClass;
  DWORD dwExStyle;
} CREATESTRUCT;

typedef struct tagWNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
} WNDCLASS;

// Words and parameters.
constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr int GET_X_LPARAM(LPARAM lp) { return static_cast<short>(lp & 0xFFFF); }
constexpr int GET_Y_LPARAM(LPARAM lp) { return static_cast<short>((lp >> 16) & 0xFFFF); }
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM wp) { return static_cast<short>(HIWORD(wp)); }
constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>(static_cast<DWORD>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
constexpr WPARAM MAKEWPARAM(int lo, int hi) {
  return static_cast<WPARAM>(static_cast<DWORD>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
// The full value, no 16-bit cut.
inline const char* MAKEINTRESOURCE(int id) {
  return reinterpret_cast<const char*>(static_cast<uintptr_t>(static_cast<unsigned int>(id)));
}

// Red in bits 16-23, blue in bits 0-7.
constexpr COLORREF RGB(int r, int g, int b) {
  return static_cast<COLORREF>(((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF));
}
constexpr int GetRValue(COLORREF c) { return (c >> 16) & 0xFF; }
constexpr int GetGValue(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(COLORREF c) { return c & 0xFF; }

// Messages.
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSEHWHEEL = 0x020E;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_USER = 0x0400;

// Edit controls.
constexpr UINT EM_GETSEL = 0xF0B0;
constexpr UINT EM_SETSEL = 0xF0B1;
constexpr UINT EM_SCROLL = 0xF0B5;
constexpr UINT EM_REPLACESEL = 0xF0C2;
constexpr UINT EM_SETPASSWORDCHAR = 0xF0CC;
constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;

// Window styles.
constexpr DWORD WS_CHILD = 0x40000000;
// Read-only: reported by GetWindowLong, never set; a control is made hidden with
// SWELL_NOT_WS_VISIBLE instead.
constexpr DWORD WS_VISIBLE = 0x02000000;
constexpr DWORD SWELL_NOT_WS_VISIBLE = 0x80000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_TABSTOP = 0x00010000;

constexpr int GWL_WNDPROC = -4;
constexpr int GWL_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_USERDATA = -21;
constexpr int GWL_HWNDPARENT = -25;
constexpr int DWL_DLGPROC = -8;
// Win32's spellings of the same indexes.
constexpr int GWLP_WNDPROC = GWL_WNDPROC;
constexpr int GWLP_ID = GWL_ID;
constexpr int GWLP_USERDATA = GWL_USERDATA;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNOACTIVATE = 1;
constexpr int SW_SHOWNA = 1;
constexpr int SW_SHOWNORMAL = 2;
constexpr int SW_SHOW = 2;
constexpr int SW_SHOWDEFAULT = 2;
constexpr int SW_SHOWMINIMIZED = 3;
constexpr int SW_SHOWMAXIMIZED = 4;
constexpr int SW_RESTORE = 5;

constexpr int SWP_NOMOVE = 0x0001;
constexpr int SWP_NOSIZE = 0x0002;
constexpr int SWP_NOZORDER = 0x0004;
constexpr int SWP_NOACTIVATE = 0x0008;
constexpr int SWP_SHOWWINDOW = 0x0010;  // ignored
constexpr int SWP_FRAMECHANGED = 0x0020;
constexpr int SWP_NOCOPYBITS = 0;

constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int HTCLIENT = 1;
constexpr int WA_INACTIVE = 0;

// Mouse and keys.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_MBUTTON = 0x0010;

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_F1 = 0x70;

// Drawing.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

constexpr int PS_SOLID = 0;
// A new device context starts transparent.
constexpr int TRANSPARENT = 0;
constexpr int OPAQUE = 1;
// The only stock objects.
constexpr int NULL_PEN = 1;
constexpr int NULL_BRUSH = 2;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
// Every blit mode copies; this one blends with the source's alpha channel.
constexpr int SRCCOPY = 0;
constexpr int SRCCOPY_USEALPHACHAN = static_cast<int>(0xDEADBEEF);

// Menus.
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

// Clipboard and global memory.
constexpr UINT CF_TEXT = 1;
constexpr int GMEM_FIXED = 0;
constexpr int GMEM_MOVEABLE = 0;
constexpr int GMEM_ZEROINIT = 1;

// Cursors (resource numbers for LoadCursor with no instance).
constexpr int kIdcArrow = 32512;
constexpr int kIdcIbeam = 32513;
constexpr int kIdcSizeWe = 32644;
constexpr int kIdcSizeNs = 32645;
constexpr int kIdcHand = 32649;
#define IDC_ARROW MAKEINTRESOURCE(kIdcArrow)
#define IDC_IBEAM MAKEINTRESOURCE(kIdcIbeam)
#define IDC_SIZEWE MAKEINTRESOURCE(kIdcSizeWe)
#define IDC_SIZENS MAKEINTRESOURCE(kIdcSizeNs)
#define IDC_HAND MAKEINTRESOURCE(kIdcHand)

// System metrics.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;

#endif  // _WIN32
