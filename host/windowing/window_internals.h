// The window system's records, shared by its source files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/windowing/window_system.h"
#include "platform/gfx/cached_font.h"

namespace vlt3::windowing {

// Values SWELL does not serve, used only inside the window system: its own text messages and
// the device context's default objects.
inline constexpr UINT kWmGetText = 0x000D;
inline constexpr UINT kWmGetTextLength = 0x000E;
inline constexpr int kPsNull = 5;
inline constexpr int kStockWhiteBrush = 0x100;
inline constexpr int kStockBlackBrush = 0x101;
inline constexpr int kStockBlackPen = 0x102;
inline constexpr int kStockWhitePen = 0x103;
inline constexpr int kStockSystemFont = 0x104;

// An EDIT control's text and selection, in bytes on character boundaries.
struct EditState {
  std::string text;
  int selStart = 0;
  int selEnd = 0;
  bool multiline = false;
  bool readOnly = false;
  EditLook look;  // as the extension's edit helpers set it
  // One level of undo, as Win32 keeps it: the text and selection before the last change.
  bool canUndo = false;
  std::string undoText;
  int undoSelStart = 0;
  int undoSelEnd = 0;
  // A run of typed characters or of deletions with the caret where the run left it is one
  // change: 0 none, 1 typing, 2 deleting.
  int undoRun = 0;
  int runCaret = 0;
};

struct WindowSystem::Window {
  uint64_t serial = 0;
  HWND handle = nullptr;
  std::string className;
  std::string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};  // in the parent's client coordinates, or on the screen for a top-level window
  HWND parent = nullptr;
  HWND owner = nullptr;        // top-level windows made with a parent
  std::vector<HWND> children;  // bottom to top
  WNDPROC proc = nullptr;
  DLGPROC dialogProc = nullptr;
  LONG_PTR userData = 0;
  int id = 0;
  HFONT font = nullptr;
  UINT classStyle = 0;
  HBRUSH background = nullptr;
  bool destroying = false;
  bool destroyed = false;
  bool hasUpdate = false;
  RECT update{};
  bool painting = false;  // inside its WM_PAINT
  RECT paintArea{};
  std::unique_ptr<LICE_MemBitmap> surface;
  std::unique_ptr<EditState> edit;

  bool IsVisible() const { return (style & WS_VISIBLE) != 0; }
  bool IsChild() const { return parent != nullptr; }
  int Width() const { return rect.right - rect.left; }
  int Height() const { return rect.bottom - rect.top; }
};

struct WindowSystem::GdiObject {
  enum class Type { kBrush, kPen, kFont } type = Type::kBrush;
  bool stock = false;
  bool null = false;  // the null pen or brush
  COLORREF color = 0;
  int width = 1;
  int height = 0;
  int weight = 400;
  bool italic = false;
  std::string face;
  std::unique_ptr<LICE_CachedFont> cachedFont;
  bool fontTried = false;
};

struct WindowSystem::DeviceContext {
  uint64_t window = 0;                     // 0 for a memory context
  std::unique_ptr<LICE_SysBitmap> memory;  // a memory context's own pixels
  struct State {
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = TRANSPARENT;  // as SWELL starts a device context
    POINT position{};
    RECT clip{};
  };
  State state;
  RECT baseClip{};              // the paint area or the whole client
  std::vector<State> saved;     // SaveDC
  std::vector<RECT> clipStack;  // pushed clip regions
};

struct WindowSystem::Menu {
  std::vector<MenuItem> items;
};

struct WindowSystem::Timer {
  uint64_t window = 0;
  HWND handle = nullptr;
  UINT_PTR id = 0;
  uint64_t period = 1;
  uint64_t due = 0;
  uint64_t order = 0;  // ties fire in the order they were set
  TIMERPROC proc = nullptr;
};

LRESULT EditWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Rectangle helpers; every sum is taken in 64 bits and clamped, so huge coordinates never wrap.
int ClampToInt(long long value);
bool IsEmptyRect(const RECT& rect);
RECT IntersectRects(const RECT& a, const RECT& b);
RECT UnionRects(const RECT& a, const RECT& b);
RECT OffsetRectBy(const RECT& rect, int dx, int dy);
bool RectContains(const RECT& rect, POINT point);
LICE_pixel PixelFromColor(COLORREF color);
COLORREF ColorFromPixel(LICE_pixel pixel);

// UTF-8 helpers of the EDIT control.
bool IsValidUtf8(std::string_view text);
std::string EncodeUtf8(char32_t codePoint);
int SnapToCharBoundary(const std::string& text, int index);

}  // namespace vlt3::windowing
