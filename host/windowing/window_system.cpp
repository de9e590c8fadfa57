/*
 * Keeps a complete set of windows, menus, timers, clipboard and docker in memory and runs them on
 * a clock that moves only when told to. Handles are numbers that lead to records, and a record no
 * longer answers to its handle once it is destroyed. Sent messages go through Dispatch to the
 * window's procedure at once, posted ones wait for Pump, and Advance delivers due timers before it
 * paints what was invalidated. A procedure may destroy windows, move the focus or call back into
 * this code, so code that sends a message holds the record and checks its state again afterwards.
 * Nothing here takes a lock, so all calls must come from one thread.
 */
#include "host/windowing/window_system.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "host/windowing/window_internals.h"

namespace vlt3::windowing {
namespace {

// Not owned. The system constructed last is the current one, and window procedures reach it
// through Current() because their signature has no room for it.
WindowSystem* g_current = nullptr;

// A posted message storm must not hang the host; one pump delivers at most this many.
constexpr int kMaxPumpedMessages = 1'000'000;

// Used for the built-in control names only; registered classes are matched with their exact case.
// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 may have as plain char.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// All three channels are equal, so the order of red and blue makes no difference.
constexpr COLORREF kReaperBackground = 0x333333;

// REAPER paints the whole of its arrange view on every WM_PAINT, so nothing drawn over it before
// (an extension's overlay) outlives the next paint; its background stands for that painting.
LRESULT ArrangeWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowSystem* system = WindowSystem::Current();
  if (system == nullptr) return 0;
  if (message != WM_PAINT) return system->DefWindowProc(handle, message, wParam, lParam);
  PAINTSTRUCT paint{};
  if (HDC dc = system->BeginPaint(handle, &paint)) {
    HBRUSH background = system->CreateSolidBrush(kReaperBackground);
    system->FillRect(dc, &paint.rcPaint, background);
    // The brush is made for this one paint and must be deleted, or every WM_PAINT would leave an
    // object behind and raise LiveHandleCount.
    system->DeleteObject(background);
    system->EndPaint(handle, &paint);
  }
  return 0;
}

}  // namespace

// Saturates instead of wrapping: 2147483647 + 10, summed in 64 bits, comes back as 2147483647.
int ClampToInt(long long value) {
  return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}
bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
// Disjoint rectangles give the zero rectangle and not an inverted one: {0,0,10,10} with
// {20,0,30,10} first gives {20,0,10,10}, whose right edge lies left of its left edge.
RECT IntersectRects(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (IsEmptyRect(r)) return RECT{0, 0, 0, 0};
  return r;
}
// An empty rectangle must not stretch the result: {0,0,0,0} with {50,50,60,60} stays {50,50,60,60}
// and does not grow to {0,0,60,60}.
RECT UnionRects(const RECT& a, const RECT& b) {
  if (IsEmptyRect(a)) return b;
  if (IsEmptyRect(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}
// The edges are clamped one by one, so a rectangle pushed against the integer limit shrinks,
// possibly to nothing, but does not turn inside out.
RECT OffsetRectBy(const RECT& r, int dx, int dy) {
  return RECT{ClampToInt(static_cast<long long>(r.left) + dx),
              ClampToInt(static_cast<long long>(r.top) + dy),
              ClampToInt(static_cast<long long>(r.right) + dx),
              ClampToInt(static_cast<long long>(r.bottom) + dy)};
}
// The right and bottom edges lie outside, so two windows that touch never both contain a point.
bool RectContains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
// Takes the low 24 bits as they are, with no swap of channels, and makes the pixel opaque:
// 0x333333 becomes 0xFF333333.
LICE_pixel PixelFromColor(COLORREF c) { return 0xFF000000u | (c & 0xFFFFFFu); }
COLORREF ColorFromPixel(LICE_pixel p) { return p & 0xFFFFFFu; }

// The pointer is set before REAPER's windows are made, since creating them sends messages to a
// procedure that looks up Current().
WindowSystem::WindowSystem() {
  if (g_current) Log("a second window system replaces the first");
  g_current = this;
  CreateReaperWindows();
}

WindowSystem::~WindowSystem() {
  // Windows go first, so that their procedures still find the system while they are destroyed.
  for (HWND top : TopLevelWindows()) DestroyWindow(top);
  // A later system may have taken over in the meantime; its pointer must stay.
  if (g_current == this) g_current = nullptr;
}

WindowSystem* WindowSystem::Current() { return g_current; }

void WindowSystem::Log(const std::string& line) {
  logLines_.push_back(line);
  if (logSink_) logSink_(line);
}

void WindowSystem::NoteUnknownName(const char* name) {
  if (!name) return;
  // insert reports whether the name is new, so a name asked for repeatedly is logged once.
  if (unknownNames_.insert(name).second) {
    Log(std::string("the window system does not serve '") + name + "'");
  }
}

// ---- Handles ----

void* WindowSystem::MakeHandle(Kind kind) {
  // The low four bits hold the kind and the rest the serial, so serial 5 gives 0x50 plus the kind.
  // One counter serves all kinds and only goes up, so a stale handle cannot come to mean a newer
  // object.
  uint64_t serial = nextSerial_++;
  return reinterpret_cast<void*>(
      static_cast<uintptr_t>((serial << 4) | static_cast<uintptr_t>(kind)));
}

// Only decodes; it does not tell whether the object still exists. 0 stands for no object and is
// the answer for null and for a handle of another kind, such as a menu passed as a window.
uint64_t WindowSystem::SerialOf(const void* handle, Kind kind) {
  auto value = reinterpret_cast<uintptr_t>(handle);
  if ((value & 0xF) != static_cast<uintptr_t>(kind)) return 0;
  return value >> 4;
}

// The pointer is good only until the next message is sent, since a procedure may destroy the
// window. Code that dispatches uses Hold instead, which keeps the record alive.
WindowSystem::Window* WindowSystem::FindWindowObject(HWND window) const {
  uint64_t serial = SerialOf(window, Kind::kWindow);
  if (!serial) return nullptr;
  auto it = windows_.find(serial);
  if (it == windows_.end() || it->second->destroyed) return nullptr;
  return it->second.get();
}

std::shared_ptr<WindowSystem::Window> WindowSystem::Hold(HWND window) const {
  uint64_t serial = SerialOf(window, Kind::kWindow);
  if (!serial) return nullptr;
  auto it = windows_.find(serial);
  if (it == windows_.end() || it->second->destroyed) return nullptr;
  return it->second;
}

bool WindowSystem::IsValidWindow(HWND window) const { return FindWindowObject(window) != nullptr; }

// Gives the serial only while the window lives, so a timer cannot be keyed to a dead one.
uint64_t WindowSystem::Serial(HWND window) const {
  return FindWindowObject(window) ? SerialOf(window, Kind::kWindow) : 0;
}

// Stock objects are left out, but REAPER's own windows and their background brush are counted.
// Compare two readings to find a leak; a bare system does not give 0.
size_t WindowSystem::LiveHandleCount() const {
  return windows_.size() + dcs_.size() + gdiObjects_.size() - stockObjects_.size() + menus_.size() +
         globals_.size();
}

// ---- Window tree ----

ATOM WindowSystem::RegisterClass(const WNDCLASS* windowClass) {
  if (!windowClass || !windowClass->lpszClassName || !*windowClass->lpszClassName) return 0;
  std::string name = windowClass->lpszClassName;
  // EDIT is reserved in any casing because its procedure is built in. A second registration of a
  // name is refused, so the first one stays in force.
  if (EqualsIgnoringCase(name, "EDIT") || classes_.count(name)) return 0;
  classes_[name] = *windowClass;
  classNames_.push_back(name);
  // The stored class must not point at the caller's string, which may be gone later. This relies
  // on classNames_ keeping its elements in place as it grows.
  classes_[name].lpszClassName = classNames_.back().c_str();
  // The class is already in the map when its size is read, so the first atom is 0xC001 and 0 stays
  // free to mean failure.
  return static_cast<ATOM>(0xC000 + classes_.size());
}

// All three ways of creating a window end here and differ in the first message: a SWELL dialog
// gets WM_INITDIALOG after its controls are made, a SWELL window gets WM_CREATE with the bare
// parameter, and a Win32 window gets WM_CREATE with a CREATESTRUCT. WM_SIZE follows, then the
// showing. Each of these messages may destroy the window, in which case the result is null.
HWND WindowSystem::MakeWindow(DWORD exStyle, const std::string& className, const char* title,
                              DWORD style, RECT rect, HWND parent, int id, WNDPROC proc,
                              DLGPROC dialogProc, void* param, Creation creation,
                              const SWELL_DialogResourceIndex* resource) {
  auto window = std::make_shared<Window>();
  window->handle = static_cast<HWND>(MakeHandle(Kind::kWindow));
  window->serial = SerialOf(window->handle, Kind::kWindow);
  window->className = className;
  window->text = title ? title : "";
  // The window starts hidden even when it is asked to be visible. ShowWindow sets the bit at the
  // end, so WM_SHOWWINDOW comes after WM_CREATE and WM_SIZE.
  window->style = style & ~WS_VISIBLE;
  window->exStyle = exStyle;
  window->rect = rect;
  window->proc = proc;
  window->dialogProc = dialogProc;
  window->id = id;
  // Only a WS_CHILD window is linked into the parent's children and placed in its coordinates. Any
  // other window just remembers the parent as its owner and is destroyed along with it.
  if (style & WS_CHILD) {
    window->parent = parent;
  } else {
    window->owner = parent;
  }
  if (EqualsIgnoringCase(className, "EDIT")) {
    window->proc = &EditWindowProc;
    window->edit = std::make_unique<EditState>();
    window->edit->multiline = (style & ES_MULTILINE) != 0;
    window->edit->readOnly = (style & ES_READONLY) != 0;
    window->edit->text.clear();
  } else if (auto it = classes_.find(className); it != classes_.end()) {
    window->classStyle = it->second.style;
    window->background = it->second.hbrBackground;
  }
  // Stored and linked before the first message, because procedures look the window up by its
  // handle. Adding it last puts it on top of its siblings.
  windows_[window->serial] = window;
  if (Window* p = FindWindowObject(window->parent)) p->children.push_back(window->handle);
  HWND handle = window->handle;

  if (window->edit) {
    // The text goes through the control's own rules (valid UTF-8, one line).
    SendMessage(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title ? title : ""));
  }
  if (creation == Creation::kSwellDialog) {
    if (resource && resource->createFunc) {
      // Controls made by the resource function land in curParms_.parent, so this dialog has to be
      // set there first.
      MakeSetCurParms(1.0f, 1.0f, 0.0f, 0.0f, handle);
      resource->createFunc(handle, resource->windowTypeFlags);
    }
    if (window->destroyed) return nullptr;
    // wParam: the first control that takes the focus.
    HWND first = nullptr;
    // No message is sent inside this loop, so it can walk the live list of children.
    for (HWND c : window->children) {
      const Window* control = FindWindowObject(c);
      if (control && control->IsVisible() && !(control->style & WS_DISABLED)) {
        first = c;
        break;
      }
    }
    // The answer is not used and the focus is not moved; a dialog that wants the focus on a
    // control has to set it.
    Dispatch(window, WM_INITDIALOG, reinterpret_cast<WPARAM>(first),
             reinterpret_cast<LPARAM>(param));
  } else if (creation == Creation::kSwellWindow) {
    if (Dispatch(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(param)) == -1) {
      DestroyWindow(handle);
      return nullptr;
    }
  } else {
    // Lives on the stack, so the procedure may read it only during WM_CREATE. Its style still
    // carries WS_VISIBLE, which the window itself does not have yet.
    CREATESTRUCT create{};
    create.lpCreateParams = param;
    create.hMenu = reinterpret_cast<HMENU>(static_cast<intptr_t>(id));
    create.hwndParent = parent;
    create.cx = window->Width();
    create.cy = window->Height();
    create.x = rect.left;
    create.y = rect.top;
    create.style = static_cast<LONG>(style);
    create.lpszName = title;
    create.lpszClass = window->className.c_str();
    create.dwExStyle = exStyle;
    if (Dispatch(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
      DestroyWindow(handle);
      return nullptr;
    }
  }
  // WM_CREATE may have destroyed the window without answering -1.
  if (window->destroyed) return nullptr;
  Dispatch(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(window->Width(), window->Height()));
  if ((style & WS_VISIBLE) && !window->destroyed) ShowWindow(handle, SW_SHOWNA);
  return window->destroyed ? nullptr : handle;
}

HWND WindowSystem::CreateWindowEx(DWORD exStyle, const char* className, const char* title,
                                  DWORD style, int x, int y, int width, int height, HWND parent,
                                  HMENU menuOrId, void* param) {
  if (!className) return nullptr;
  if (parent && !IsValidWindow(parent)) {
    Log("CreateWindowEx: the parent is not a window");
    return nullptr;
  }
  if ((style & WS_CHILD) && !parent) {
    Log("CreateWindowEx: a child window needs a parent");
    return nullptr;
  }
  std::string name = className;
  WNDPROC proc = nullptr;
  // Registered names must match in case, while "edit" works as well as "EDIT". The two cannot
  // clash, because RegisterClass refuses EDIT.
  if (auto it = classes_.find(name); it != classes_.end()) {
    proc = it->second.lpfnWndProc;
  } else if (!EqualsIgnoringCase(name, "EDIT")) {
    Log("CreateWindowEx: no window class '" + name + "'");
    return nullptr;
  }
  // A negative size counts as 0, and the far edges are summed in 64 bits so that large positions
  // do not wrap.
  RECT rect{x, y, ClampToInt(static_cast<long long>(x) + std::max(0, width)),
            ClampToInt(static_cast<long long>(y) + std::max(0, height))};
  // The menu argument is the control id for a child. For a top-level window it is ignored and the
  // id is 0.
  int id = (style & WS_CHILD) ? static_cast<int>(reinterpret_cast<intptr_t>(menuOrId)) : 0;
  return MakeWindow(exStyle, name, title, style, rect, parent, id, proc, nullptr, param,
                    Creation::kWin32);
}

// Makes either a dialog from the module's resource list or, for the special ids, a bare window
// with no resource. The first kind runs a dialog procedure; the second has its procedure called as
// a window procedure.
HWND WindowSystem::CreateSwellDialog(SWELL_DialogResourceIndex* resources, const char* resid,
                                     HWND parent, DLGPROC proc, LPARAM param) {
  if (parent && !IsValidWindow(parent)) {
    Log("SWELL_CreateDialog: the parent is not a window");
    return nullptr;
  }
  const SWELL_DialogResourceIndex* resource = nullptr;
  int guard = 0;
  // Resource ids are compared as pointers, not as text. The guard ends the walk after 4096
  // entries, so a list linked into a ring cannot hang it.
  for (const SWELL_DialogResourceIndex* r = resources; r && guard < 4096; r = r->next, ++guard) {
    if (r->resid == resid) {
      resource = r;
      break;
    }
  }
  if (resource) {
    // The child flag counts only when there is a parent; without one the dialog becomes a
    // captioned top-level window.
    const bool child = (resource->windowTypeFlags & SWELL_DLG_WS_CHILD) && parent;
    RECT rect{0, 0, std::max(0, resource->width), std::max(0, resource->height)};
    DWORD style = child ? WS_CHILD | WS_CLIPSIBLINGS : WS_CAPTION | WS_SYSMENU;
    return MakeWindow(0, "#32770", resource->title, style, rect, parent, 0, nullptr, proc,
                      reinterpret_cast<void*>(param), Creation::kSwellDialog, resource);
  }
  const auto value = reinterpret_cast<uintptr_t>(resid);
  const bool topLevelId = (value & ~uintptr_t{0xF}) == kSwellTopLevelResource;
  if (value != 0 && !topLevelId) {
    Log("SWELL_CreateDialog: no dialog resource " + std::to_string(value) +
        " in the module's list");
    return nullptr;
  }
  if (!proc) {
    // SWELL calls a resource-less window's procedure without checking it.
    Log("SWELL_CreateDialog: a window without a resource needs a procedure");
    return nullptr;
  }
  // 0 makes a child of the parent (a captioned window without one); 0x400000 | f a top-level
  // window owned by the parent. Both start hidden, 300 x 200.
  const bool child = !(topLevelId && value != kSwellTopLevelResource) && parent;
  // For 0x400001 the id counts as top-level and differs from 0x400000, so the window gets a
  // caption and the parent as its owner, and the low bit adds a sizing frame below. Exactly
  // 0x400000 with a parent behaves like 0 and makes a child.
  DWORD style = child ? WS_CHILD | WS_CLIPSIBLINGS : WS_CAPTION | WS_SYSMENU;
  if (topLevelId && (value & 1)) style |= WS_THICKFRAME;
  // The dialog procedure is installed as a window procedure, so its result is returned as it is,
  // and Dispatch does not go on to DefWindowProc when it answers 0.
  return MakeWindow(0, "", "", style, RECT{0, 0, 300, 200}, parent, 0,
                    reinterpret_cast<WNDPROC>(proc), nullptr, reinterpret_cast<void*>(param),
                    Creation::kSwellWindow);
}

void WindowSystem::MakeSetCurParms(float xScale, float yScale, float xOffset, float yOffset,
                                   HWND parent) {
  // Scale 0 is the default dialog scale; plain pixels here.
  curParms_.xScale = xScale > 0 ? xScale : 1.0f;
  // Negative scales fall back to 1 as well. The values stay in force for every MakeControl until
  // the next call here.
  curParms_.yScale = yScale > 0 ? yScale : 1.0f;
  curParms_.xOffset = xOffset;
  curParms_.yOffset = yOffset;
  curParms_.parent = parent;
}

HWND WindowSystem::MakeControl(const char* text, int id, const char* className, int style, int x,
                               int y, int width, int height, int exStyle) {
  // The parent set by MakeSetCurParms may have been destroyed since, so it is checked again for
  // each control.
  if (!className || !IsValidWindow(curParms_.parent)) return nullptr;
  std::string name;
  for (const char* known : {"Edit", "Static", "Button"}) {
    if (EqualsIgnoringCase(className, known)) name = known;
  }
  if (name.empty()) {
    Log(std::string("SWELL_MakeControl: no control class '") + className + "'");
    return nullptr;
  }
  // Scales first, then adds the offset, and drops the fraction: 10 at scale 1.5 with offset 3
  // gives 18.
  const auto at = [](int v, float scale, float offset) {
    return ClampToInt(static_cast<long long>(v * scale + offset));
  };
  const int left = at(x, curParms_.xScale, curParms_.xOffset);
  const int top = at(y, curParms_.yScale, curParms_.yOffset);
  // Sizes are scaled but take no offset: with a left edge of 18, a width of 20 at scale 1.5 puts
  // the right edge at 48.
  RECT rect{left, top,
            ClampToInt(left + static_cast<long long>(std::max(0, width) * curParms_.xScale)),
            ClampToInt(top + static_cast<long long>(std::max(0, height) * curParms_.yScale))};
  const auto bits = static_cast<DWORD>(style);
  // Visible unless asked hidden; WS_VISIBLE itself cannot be set.
  DWORD windowStyle = (bits & ~(SWELL_NOT_WS_VISIBLE | WS_VISIBLE)) | WS_CHILD;
  if (!(bits & SWELL_NOT_WS_VISIBLE)) windowStyle |= WS_VISIBLE;
  // Buttons and statics get no procedure, so Dispatch sends their messages to DefWindowProc;
  // MakeWindow gives the edit field its own.
  const bool edit = name == "Edit";
  // The edit field ignores the text it is made with.
  return MakeWindow(static_cast<DWORD>(exStyle), edit ? "EDIT" : name, edit ? "" : text,
                    windowStyle, rect, curParms_.parent, id, nullptr, nullptr, nullptr,
                    Creation::kWin32);
}

// Changes only the name that is reported. The procedure, class style and edit state chosen at
// creation stay.
void WindowSystem::SetClassName(HWND handle, const char* className) {
  if (Window* w = FindWindowObject(handle)) w->className = className ? className : "";
}

// Works in two passes: DestroyTree announces the end to the whole tree while all of it can still
// be used, then ReleaseWindow removes the records. A call from inside the window's own WM_DESTROY
// stops at the destroying flag.
BOOL WindowSystem::DestroyWindow(HWND handle) {
  std::shared_ptr<Window> window = Hold(handle);
  if (!window) return FALSE;
  if (window->destroying) return TRUE;
  DestroyTree(window);
  ReleaseWindow(window);
  return TRUE;
}

// WM_DESTROY reaches the window first and then its children, while all of them still exist.
void WindowSystem::DestroyTree(const std::shared_ptr<Window>& window) {
  window->destroying = true;
  // Done before WM_DESTROY, while the window can still be told with WM_CAPTURECHANGED that it lost
  // the mouse.
  if (capture_ == window->handle) ReleaseCapture();
  // Walks up from the focused window. If it meets the one being destroyed, the focus is inside the
  // doomed tree and is cleared.
  for (HWND f = focus_; f; f = GetParent(f)) {
    if (f == window->handle) {
      SetFocus(nullptr);
      break;
    }
    // Stops at a window without a parent, because GetParent would go on to its owner, which does
    // not contain the focus. The first test covers a focus handle that is already dead.
    if (!FindWindowObject(f) || !FindWindowObject(f)->parent) break;
  }
  for (auto it = timers_.begin(); it != timers_.end();) {
    it = it->second->window == window->serial ? timers_.erase(it) : std::next(it);
  }
  Dispatch(window, WM_DESTROY, 0, 0);
  // Copied only now, because the WM_DESTROY handler may itself have destroyed or moved children.
  // The copy is needed since further handlers can change the list during the loop.
  std::vector<HWND> children = window->children;
  for (const auto& [serial, other] : windows_) {
    if (other->owner == window->handle && !other->destroying) children.push_back(other->handle);
  }
  for (HWND child : children) {
    std::shared_ptr<Window> held = Hold(child);
    if (held && !held->destroying) DestroyTree(held);
  }
}

// Children are released before their parent; the record stays alive while a procedure that
// runs on it holds it, but no handle finds it any more.
void WindowSystem::ReleaseWindow(const std::shared_ptr<Window>& window) {
  if (window->destroyed) return;
  // The list is complete before anything is released, since releasing a window erases from
  // windows_ and would upset a loop over it.
  std::vector<HWND> children = window->children;
  for (const auto& [serial, other] : windows_) {
    if (other->owner == window->handle) children.push_back(other->handle);
  }
  for (HWND child : children) {
    if (std::shared_ptr<Window> held = Hold(child)) ReleaseWindow(held);
  }
  // The last message the window gets; the handle still works during it and stops working with the
  // next line.
  Dispatch(window, WM_NCDESTROY, 0, 0);
  window->destroyed = true;
  if (Window* parent = FindWindowObject(window->parent)) {
    auto& list = parent->children;
    list.erase(std::remove(list.begin(), list.end(), window->handle), list.end());
  }
  size_t dockedBefore = docked_.size();
  docked_.erase(std::remove_if(docked_.begin(), docked_.end(),
                               [&](const Docked& d) { return d.window == window->handle; }),
                docked_.end());
  // The docker has nothing left to show once its last window is gone. The check on the handle
  // leaves this out when the docker itself is being released.
  if (dockedBefore != docked_.size() && docked_.empty() && window->handle != dockerWindow_) {
    ShowWindow(dockerWindow_, SW_HIDE);
  }
  if (activeDocked_ == window->handle) activeDocked_ = nullptr;
  if (focus_ == window->handle) focus_ = nullptr;
  if (capture_ == window->handle) capture_ = nullptr;
  // Drops the system's own hold on the record. Callers further up may still hold it, which is why
  // they test destroyed and not the map.
  windows_.erase(window->serial);
}

// Every window up the parent chain must be visible. The owner of a top-level window plays no part.
BOOL WindowSystem::IsWindowVisible(HWND handle) const {
  const Window* w = FindWindowObject(handle);
  while (w) {
    if (!w->IsVisible()) return FALSE;
    if (!w->parent) return TRUE;
    w = FindWindowObject(w->parent);
  }
  return FALSE;
}

bool WindowSystem::IsVisibleOnScreen(HWND window) const { return IsWindowVisible(window) != 0; }

// A window is not its own child, and being owned does not count; only the parent chain is
// followed, to any depth.
BOOL WindowSystem::IsChild(HWND parent, HWND handle) const {
  const Window* w = FindWindowObject(handle);
  if (!FindWindowObject(parent)) return FALSE;
  while (w && w->parent) {
    if (w->parent == parent) return TRUE;
    w = FindWindowObject(w->parent);
  }
  return FALSE;
}

// Answers whether the window was visible before, not whether the call worked. When nothing
// changes, no message is sent and nothing is repainted.
BOOL WindowSystem::ShowWindow(HWND handle, int command) {
  std::shared_ptr<Window> window = Hold(handle);
  if (!window) return FALSE;
  bool was = window->IsVisible();
  bool show = command != SW_HIDE;
  if (show == was) return was ? TRUE : FALSE;
  if (show) {
    window->style |= WS_VISIBLE;
  } else {
    window->style &= ~WS_VISIBLE;
  }
  Dispatch(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  // The children are invalidated too, since painting skips everything below a hidden window and
  // their updates may be out of date.
  if (show && !window->destroyed) InvalidateWindow(*window, nullptr, true);
  // As in Win32, a hidden window does not keep the focus: it goes to the hidden window's parent,
  // or nowhere for a top-level window.
  if (!show && !window->destroyed && IsValidWindow(focus_) &&
      (focus_ == handle || IsChild(handle, focus_))) {
    SetFocus(IsValidWindow(window->parent) ? window->parent : nullptr);
  }
  return was ? TRUE : FALSE;
}

// The window to insert after is ignored, so the stacking order does not change here.
BOOL WindowSystem::SetWindowPos(HWND handle, HWND, int x, int y, int width, int height,
                                UINT flags) {
  std::shared_ptr<Window> window = Hold(handle);
  if (!window) return FALSE;
  RECT r = window->rect;
  int w = window->Width(), h = window->Height();
  if (!(flags & SWP_NOMOVE)) {
    r.left = x;
    r.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    w = std::max(0, width);
    h = std::max(0, height);
  }
  r.right = ClampToInt(static_cast<long long>(r.left) + w);
  r.bottom = ClampToInt(static_cast<long long>(r.top) + h);
  // Compared after clamping, so a size cut at the integer limit counts as a change only if the
  // stored size really differs.
  bool resized = r.right - r.left != window->Width() || r.bottom - r.top != window->Height();
  // Stored before WM_SIZE goes out, so that a handler calling GetClientRect sees the new size. A
  // pure move sends no message and causes no repaint.
  window->rect = r;
  // SWELL ignores SWP_SHOWWINDOW.
  if (window->destroyed) return TRUE;
  if (resized) {
    Dispatch(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(window->Width(), window->Height()));
  }
  if (!window->destroyed && (resized || (flags & SWP_FRAMECHANGED))) {
    InvalidateWindow(*window, nullptr, false);
  }
  return TRUE;
}

// A window has no frame of its own here: the client area is the full window rectangle, also for
// captioned windows.
BOOL WindowSystem::GetClientRect(HWND handle, RECT* rect) const {
  const Window* w = FindWindowObject(handle);
  if (!w || !rect) return FALSE;
  *rect = RECT{0, 0, w->Width(), w->Height()};
  return TRUE;
}

// Each rectangle is relative to the parent's, so the origins are added up the chain: a child at
// 10,20 in a top-level window at 100,50 starts at 110,70. The sum is clamped only at the end.
POINT WindowSystem::ClientOriginOnScreen(const Window& window) const {
  long long x = window.rect.left, y = window.rect.top;
  for (const Window* p = FindWindowObject(window.parent); p; p = FindWindowObject(p->parent)) {
    x += p->rect.left;
    y += p->rect.top;
  }
  return POINT{ClampToInt(x), ClampToInt(y)};
}

RECT WindowSystem::ScreenRect(HWND handle) const {
  const Window* w = FindWindowObject(handle);
  if (!w) return RECT{0, 0, 0, 0};
  POINT o = ClientOriginOnScreen(*w);
  return OffsetRectBy(RECT{0, 0, w->Width(), w->Height()}, o.x, o.y);
}

BOOL WindowSystem::GetWindowRect(HWND handle, RECT* rect) const {
  if (!FindWindowObject(handle) || !rect) return FALSE;
  *rect = ScreenRect(handle);
  return TRUE;
}

BOOL WindowSystem::ClientToScreen(HWND handle, POINT* point) const {
  const Window* w = FindWindowObject(handle);
  if (!w || !point) return FALSE;
  POINT o = ClientOriginOnScreen(*w);
  point->x = ClampToInt(static_cast<long long>(point->x) + o.x);
  point->y = ClampToInt(static_cast<long long>(point->y) + o.y);
  return TRUE;
}

// The inverse of ClientToScreen: it subtracts the same origin, so a point makes the round trip
// unchanged unless clamping cut it.
BOOL WindowSystem::ScreenToClient(HWND handle, POINT* point) const {
  const Window* w = FindWindowObject(handle);
  if (!w || !point) return FALSE;
  POINT o = ClientOriginOnScreen(*w);
  point->x = ClampToInt(static_cast<long long>(point->x) - o.x);
  point->y = ClampToInt(static_cast<long long>(point->y) - o.y);
  return TRUE;
}

// Falls back to the owner for a top-level window, so a result here does not prove that the window
// is a child.
HWND WindowSystem::GetParent(HWND handle) const {
  const Window* w = FindWindowObject(handle);
  if (!w) return nullptr;
  HWND up = w->parent ? w->parent : w->owner;
  return IsValidWindow(up) ? up : nullptr;
}

// Null is returned both when the move is refused and when the window had no parent before.
HWND WindowSystem::SetParent(HWND handle, HWND parent) {
  std::shared_ptr<Window> window = Hold(handle);
  if (!window || (parent && !IsValidWindow(parent)) || parent == handle) return nullptr;
  // Walks from the new parent towards the top. Meeting the window itself would mean putting it
  // inside its own descendant, and walks up the tree would then never end.
  for (HWND up = parent; up; up = GetParent(up)) {
    if (up == handle) return nullptr;  // no cycles
    if (!FindWindowObject(up)->parent) break;
  }
  // Measured before the links change, because the position depends on the old parent chain.
  RECT screen = ScreenRect(handle);
  HWND old = window->parent;
  if (Window* p = FindWindowObject(old)) {
    p->children.erase(std::remove(p->children.begin(), p->children.end(), handle),
                      p->children.end());
  }
  window->parent = parent;
  if (parent) {
    window->style |= WS_CHILD;
    Window* p = FindWindowObject(parent);
    p->children.push_back(handle);
    POINT o = ClientOriginOnScreen(*p);
    // Keeps the window where it is on the screen: a left edge of 110 under a parent whose origin
    // is 100 becomes 10.
    window->rect = OffsetRectBy(screen, -o.x, -o.y);
  } else {
    window->style &= ~WS_CHILD;
    window->rect = screen;
  }
  return old;
}

// Returns a copy, so a caller may destroy windows while going through it.
std::vector<HWND> WindowSystem::TopLevelWindows() const {
  std::vector<HWND> list;
  for (const auto& [serial, w] : windows_) {
    if (!w->destroyed && !w->parent) list.push_back(w->handle);
  }
  return list;
}

std::vector<HWND> WindowSystem::Children(HWND handle) const {
  const Window* w = FindWindowObject(handle);
  return w ? w->children : std::vector<HWND>{};
}

std::string WindowSystem::ClassName(HWND handle) const {
  const Window* w = FindWindowObject(handle);
  return w ? w->className : "";
}

// Reads the stored text without sending a message, unlike GetWindowText. An edit field keeps its
// text in its edit state and not in the window's text.
std::string WindowSystem::Text(HWND handle) const {
  const Window* w = FindWindowObject(handle);
  if (!w) return "";
  return w->edit ? w->edit->text : w->text;
}

HWND WindowSystem::GetDlgItem(HWND dialog, int id) const {
  const Window* w = FindWindowObject(dialog);
  if (!w) return nullptr;
  // Goes from the bottom of the stack up, so the child that was added first wins when ids repeat.
  for (HWND child : w->children) {
    const Window* c = FindWindowObject(child);
    if (c && c->id == id) return child;
  }
  return nullptr;
}

int WindowSystem::GetDlgCtrlID(HWND handle) const {
  const Window* w = FindWindowObject(handle);
  return w ? w->id : 0;
}

// The text travels as WM_SETTEXT, so a window's own procedure can change or refuse it, and its
// answer decides the result.
BOOL WindowSystem::SetWindowText(HWND handle, const char* text) {
  if (!IsValidWindow(handle)) return FALSE;
  return SendMessage(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE
                                                                                        : FALSE;
}

int WindowSystem::GetWindowText(HWND handle, char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  // Terminated first, so a procedure that does not answer the request leaves an empty string
  // behind.
  buffer[0] = '\0';
  if (!IsValidWindow(handle)) return 0;
  return static_cast<int>(const_cast<WindowSystem*>(this)->SendMessage(
      handle, kWmGetText, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int WindowSystem::GetWindowTextLength(HWND handle) const {
  if (!IsValidWindow(handle)) return 0;
  return static_cast<int>(
      const_cast<WindowSystem*>(this)->SendMessage(handle, kWmGetTextLength, 0, 0));
}

LONG_PTR WindowSystem::GetWindowLongPtr(HWND handle, int index) const {
  const Window* w = FindWindowObject(handle);
  if (!w) return 0;
  switch (index) {
    case GWLP_USERDATA:
      return w->userData;
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_ID:
      return w->id;
    case GWL_STYLE:
      return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(w->exStyle);
    default:
      return 0;
  }
}

LONG_PTR WindowSystem::SetWindowLongPtr(HWND handle, int index, LONG_PTR value) {
  Window* w = FindWindowObject(handle);
  if (!w) return 0;
  LONG_PTR old = GetWindowLongPtr(handle, index);
  switch (index) {
    case GWLP_USERDATA:
      w->userData = value;
      break;
    case GWLP_WNDPROC:
      if (!value) return 0;  // a null procedure would leave the window unreachable
      w->proc = reinterpret_cast<WNDPROC>(value);
      // Dispatch prefers a dialog procedure, so the new window procedure would never be called if
      // the old one stayed.
      w->dialogProc = nullptr;
      break;
    case GWLP_ID:
      w->id = static_cast<int>(value);
      break;
    case GWL_STYLE:
      // Writes the bits directly. Changing WS_VISIBLE this way sends no WM_SHOWWINDOW and repaints
      // nothing; ShowWindow does both.
      w->style = static_cast<DWORD>(value);
      break;
    case GWL_EXSTYLE:
      w->exStyle = static_cast<DWORD>(value);
      break;
    default:
      return 0;
  }
  return old;
}

// ---- Messages ----

LRESULT WindowSystem::Dispatch(const std::shared_ptr<Window>& window, UINT message, WPARAM wParam,
                               LPARAM lParam) {
  if (!window || window->destroyed) return 0;
  std::shared_ptr<Window> hold = window;  // released only after the procedure returns
  HWND handle = window->handle;
  // A dialog procedure answers whether it handled the message, so 0 passes the message on to
  // DefWindowProc. WM_INITDIALOG is the exception: its 0 is an answer. A window procedure is
  // expected to call DefWindowProc itself.
  if (window->dialogProc) {
    INT_PTR result = window->dialogProc(handle, message, wParam, lParam);
    if (result || window->destroyed || message == WM_INITDIALOG) return result;
    return DefWindowProc(handle, message, wParam, lParam);
  }
  if (window->proc) return window->proc(handle, message, wParam, lParam);
  return DefWindowProc(handle, message, wParam, lParam);
}

LRESULT WindowSystem::SendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  return Dispatch(Hold(handle), message, wParam, lParam);
}

// The procedure need not be the window's current one: a replacement procedure passes messages on
// to the one it replaced through this call.
LRESULT WindowSystem::CallWindowProc(WNDPROC proc, HWND handle, UINT message, WPARAM wParam,
                                     LPARAM lParam) {
  if (!proc || !IsValidWindow(handle)) return 0;
  std::shared_ptr<Window> hold = Hold(handle);
  return proc(handle, message, wParam, lParam);
}

BOOL WindowSystem::PostMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsValidWindow(handle)) return FALSE;
  posted_.push_back(Posted{handle, message, wParam, lParam});
  return TRUE;
}

int WindowSystem::Pump() {
  // A handler that pumps again gets 0, so posted messages do not nest inside one another.
  // RunModalLoop lifts this for its own duration.
  if (pumping_) return 0;
  pumping_ = true;
  int delivered = 0;
  while (!posted_.empty()) {
    // The remaining messages stay in the queue for the next pump.
    if (delivered >= kMaxPumpedMessages) {
      Log("the message pump stopped after " + std::to_string(delivered) +
          " messages; windows keep posting");
      break;
    }
    // Copied and removed before delivery, because the handler may post more and change the queue.
    // Messages for windows that have died are dropped here and not counted.
    Posted next = posted_.front();
    posted_.pop_front();
    if (std::shared_ptr<Window> window = Hold(next.window)) {
      Dispatch(window, next.message, next.wParam, next.lParam);
      ++delivered;
    }
  }
  pumping_ = false;
  return delivered;
}

LRESULT WindowSystem::DefWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<Window> window = Hold(handle);
  if (!window) return 0;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      // Draws nothing; the pair only completes the paint cycle for windows that do not handle
      // WM_PAINT.
      if (BeginPaint(handle, &paint)) EndPaint(handle, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 0;
    case WM_SETTEXT:
      window->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      return TRUE;
    case kWmGetText: {
      char* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer || wParam == 0) return 0;
      // One byte is kept for the terminator, so a buffer of 5 takes at most 4 bytes of text. The
      // cut is moved to a character boundary so that no UTF-8 sequence is split.
      int count = SnapToCharBoundary(
          window->text, static_cast<int>(std::min<size_t>(window->text.size(), wParam - 1)));
      std::memcpy(buffer, window->text.data(), static_cast<size_t>(count));
      buffer[count] = '\0';
      return count;
    }
    case kWmGetTextLength:
      return static_cast<LRESULT>(window->text.size());
    case WM_SETFONT:
      window->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(static_cast<uintptr_t>(lParam))) InvalidateWindow(*window, nullptr, false);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(window->font);
    case WM_CLOSE:
      DestroyWindow(handle);
      return 0;
    case WM_CONTEXTMENU:
    // An unhandled context menu or wheel message climbs the parent chain until some window handles
    // it; a top-level window answers 0.
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      return window->parent ? SendMessage(window->parent, message, wParam, lParam) : 0;
    case WM_SETCURSOR:
      // The parent is asked first and can claim the cursor with TRUE. Otherwise this window sets
      // its shape last, so an edit field's I-beam replaces the arrow its parent may have set.
      if (window->parent && SendMessage(window->parent, message, wParam, lParam)) return TRUE;
      if (LOWORD(static_cast<uintptr_t>(lParam)) == HTCLIENT && IsValidWindow(handle)) {
        SetCursorShape(window->edit ? kIdcIbeam : kIdcArrow);
      }
      return FALSE;
    // The position arrives in client coordinates, but WM_CONTEXTMENU carries screen coordinates,
    // which stay right while the message climbs to the parents.
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(handle, &p);
      return SendMessage(handle, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(handle),
                         MAKELPARAM(p.x, p.y));
    }
    default:
      return 0;
  }
}

// ---- Timers ----

UINT_PTR WindowSystem::SetTimer(HWND handle, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  uint64_t serial = 0;
  if (handle) {
    serial = Serial(handle);
    if (!serial) return 0;
  } else {
    // Without a window the caller's id is ignored and a fresh one assigned, so separate callers
    // cannot replace each other's timers. These timers are keyed under serial 0.
    id = nextFreeTimerId_++;
  }
  auto timer = std::make_unique<Timer>();
  timer->window = serial;
  timer->handle = handle;
  timer->id = id;
  // A period of 0 would keep the timer due at the same moment for ever, and DeliverTimersFor would
  // not end.
  timer->period = std::max<uint64_t>(1, elapseMs);
  timer->due = nowMs_ + timer->period;
  timer->order = ++timerOrder_;
  timer->proc = proc;
  // Setting the same id on the same window again replaces the timer and starts its wait afresh.
  timers_[{serial, id}] = std::move(timer);
  // Id 0 is valid on a window, but 0 also means failure, so 1 is returned instead. KillTimer still
  // needs the original 0.
  return id ? id : 1;
}

BOOL WindowSystem::KillTimer(HWND handle, UINT_PTR id) {
  uint64_t serial = handle ? Serial(handle) : 0;
  if (handle && !serial) return FALSE;
  return timers_.erase({serial, id}) ? TRUE : FALSE;
}

// Painting happens once, after all timers, with the flag still set, so neither a timer nor a paint
// handler can move the clock through here.
bool WindowSystem::Advance(uint64_t milliseconds) {
  if (advancing_) {
    Log("advance: refused while timers are being delivered");
    return false;
  }
  advancing_ = true;
  DeliverTimersFor(milliseconds);
  PaintInvalidWindows();
  advancing_ = false;
  return true;
}

// For a wait that runs inside a handler. Clearing pumping_ lets posted messages flow although an
// outer pump is active, and setting advancing_ keeps Advance refused. Both are put back
// afterwards, so the outer loops go on as before. Nothing is painted here.
void WindowSystem::RunModalLoop(uint64_t milliseconds) {
  const bool wasPumping = pumping_;
  const bool wasAdvancing = advancing_;
  pumping_ = false;
  advancing_ = true;
  DeliverTimersFor(milliseconds);
  pumping_ = wasPumping;
  advancing_ = wasAdvancing;
}

void WindowSystem::DeliverTimersFor(uint64_t milliseconds) {
  // If the sum wraps, the target becomes the largest time that can be represented.
  uint64_t target =
      nowMs_ + milliseconds < nowMs_ ? std::numeric_limits<uint64_t>::max() : nowMs_ + milliseconds;
  Pump();
  for (;;) {
    Timer* next = nullptr;
    // Searched afresh for every delivery, because a callback can add, move or remove timers. The
    // earliest due time wins, then the lowest order. From time 0, a 30 ms timer advanced by 100
    // fires at 30, 60 and 90 and is next due at 120.
    for (auto& [key, timer] : timers_) {
      if (timer->due > target) continue;
      if (!next || timer->due < next->due ||
          (timer->due == next->due && timer->order < next->order)) {
        next = timer.get();
      }
    }
    if (!next) break;
    // A modal loop inside a timer may have moved the clock past this one's due time.
    nowMs_ = std::max(nowMs_, next->due);
    // Re-armed before the call, so that a KillTimer or SetTimer inside it wins.
    next->due = nowMs_ + next->period;
    // Goes behind other timers due at the same time. As the next due time counts from the current
    // clock, ticks missed during a modal loop are not made up: due at 30 with the clock at 100, a
    // 30 ms timer next fires at 130.
    next->order = ++timerOrder_;
    // Taken out before the call, since the callback may kill the timer and free its record.
    HWND handle = next->handle;
    UINT_PTR id = next->id;
    TIMERPROC proc = next->proc;
    if (next->window && !IsValidWindow(handle)) {
      timers_.erase({next->window, id});
      continue;
    }
    if (proc) {
      proc(handle, WM_TIMER, id, static_cast<DWORD>(nowMs_));
    } else {
      SendMessage(handle, WM_TIMER, id, 0);
    }
    // Messages posted by this timer arrive before the next timer fires.
    Pump();
  }
  // A modal loop inside a callback may have passed the target already, and the clock must not run
  // backwards.
  nowMs_ = std::max(nowMs_, target);
  Pump();
}

// ---- Invalidation and painting ----

void WindowSystem::InvalidateWindow(Window& window, const RECT* rect, bool children) {
  RECT client{0, 0, window.Width(), window.Height()};
  RECT area = rect ? IntersectRects(*rect, client) : client;
  if (!IsEmptyRect(area)) {
    // Only one rectangle is kept, so two small corners make a large update: {0,0,10,10} and
    // {90,90,100,100} become {0,0,100,100}. An area outside the client changes nothing.
    window.update = window.hasUpdate ? UnionRects(window.update, area) : area;
    window.hasUpdate = true;
  }
  if (!children) return;
  for (HWND child : window.children) {
    // Children are invalidated whole, whatever part of the parent was asked for.
    if (Window* c = FindWindowObject(child)) InvalidateWindow(*c, nullptr, true);
  }
}

BOOL WindowSystem::InvalidateRect(HWND handle, const RECT* rect, BOOL) {
  Window* w = FindWindowObject(handle);
  if (!w) return FALSE;
  InvalidateWindow(*w, rect, false);
  return TRUE;
}

// Paints this window at once if it is visible and has an update, but not its children. TRUE means
// only that the window exists.
BOOL WindowSystem::UpdateWindow(HWND handle) {
  std::shared_ptr<Window> w = Hold(handle);
  if (!w) return FALSE;
  if (IsWindowVisible(handle) && w->hasUpdate) PaintWindow(w);
  return TRUE;
}

// The rectangle may be null when only the answer is wanted; otherwise it is zeroed when no update
// is waiting.
BOOL WindowSystem::GetUpdateRect(HWND handle, RECT* rect, BOOL /*erase*/) const {
  const Window* w = FindWindowObject(handle);
  const bool waiting = w != nullptr && w->hasUpdate && !IsEmptyRect(w->update);
  if (rect) *rect = waiting ? w->update : RECT{0, 0, 0, 0};
  return waiting ? TRUE : FALSE;
}

void WindowSystem::PaintWindow(const std::shared_ptr<Window>& window) {
  // Comes first because a changed size replaces the pixels and invalidates the whole window, which
  // the paint area below has to include.
  Surface(*window);
  // While its WM_PAINT runs, GetDC on the window is the paint context, clipped to what is being
  // painted, as on macOS.
  const bool outer = !window->painting;
  // A handler that calls UpdateWindow during its own WM_PAINT ends up here again; the inner call
  // must not replace the paint area or clear the flag while the outer paint still runs.
  if (outer) {
    window->painting = true;
    window->paintArea = window->hasUpdate ? window->update : RECT{0, 0, 0, 0};
  }
  Dispatch(window, WM_PAINT, 0, 0);
  if (outer) window->painting = false;
  // A procedure that did not validate is not asked again until something changes.
  window->hasUpdate = false;
}

int WindowSystem::PaintInvalidWindows() {
  std::vector<std::shared_ptr<Window>> order;
  // Lists parents before their children and skips everything below a hidden window. Painting waits
  // until the list is complete, because handlers may change the tree.
  std::function<void(HWND)> collect = [&](HWND handle) {
    std::shared_ptr<Window> w = Hold(handle);
    if (!w || !w->IsVisible()) return;
    if (w->hasUpdate) order.push_back(w);
    for (HWND child : w->children) collect(child);
  };
  for (HWND top : TopLevelWindows()) collect(top);
  int painted = 0;
  for (const auto& w : order) {
    // An earlier paint in this round may have destroyed, painted or hidden this window.
    if (w->destroyed || !w->hasUpdate || !IsWindowVisible(w->handle)) continue;
    PaintWindow(w);
    ++painted;
  }
  return painted;
}

LICE_MemBitmap* WindowSystem::Surface(Window& window) {
  int w = std::clamp(window.Width(), 0, LICE_MemBitmap::kMaxSide);
  int h = std::clamp(window.Height(), 0, LICE_MemBitmap::kMaxSide);
  if (!window.surface) window.surface = std::make_unique<LICE_MemBitmap>();
  // New pixels start as plain background and need a full repaint, so a change of size also
  // invalidates the window. If the memory cannot be had, the surface becomes 0 by 0.
  if (window.surface->getWidth() != w || window.surface->getHeight() != h) {
    if (!window.surface->resize(w, h)) window.surface->resize(0, 0);
    FillSurfaceBackground(window);
    InvalidateWindow(window, nullptr, false);
  }
  return window.surface.get();
}

void WindowSystem::FillSurfaceBackground(Window& window) {
  // White stands in when the class has no background brush.
  COLORREF color = 0xFFFFFF;
  if (const GdiObject* brush = FindGdi(window.background)) color = brush->color;
  LICE_pixel* bits = window.surface->getBits();
  if (!bits) return;
  // Counts by row span and not by width, so any padding at the end of the rows is filled as well.
  std::fill(bits,
            bits + static_cast<size_t>(window.surface->getRowSpan()) *
                       static_cast<size_t>(window.surface->getHeight()),
            PixelFromColor(color));
}

// ---- Focus, capture and keys ----

HWND WindowSystem::SetFocus(HWND handle) {
  // Null is allowed and takes the focus away from every window; a dead handle changes nothing.
  if (handle && !IsValidWindow(handle)) return nullptr;
  HWND old = IsValidWindow(focus_) ? focus_ : nullptr;
  if (handle == old) return old;
  // Changed before any message goes out, so both handlers already see the new focus.
  focus_ = handle;
  if (old) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
  // The WM_KILLFOCUS handler may have moved the focus again, and then this window must not be told
  // that it has it.
  if (handle && focus_ == handle) {
    SendMessage(handle, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
  return old;
}

HWND WindowSystem::SetCapture(HWND handle) {
  if (!IsValidWindow(handle)) return nullptr;
  HWND old = IsValidWindow(capture_) ? capture_ : nullptr;
  capture_ = handle;
  // Taking the capture again for the same window is silent.
  if (old && old != handle) {
    SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(handle));
  }
  return old;
}

BOOL WindowSystem::ReleaseCapture() {
  HWND old = IsValidWindow(capture_) ? capture_ : nullptr;
  // Cleared before the message, so a handler that releases again finds nothing to release and the
  // calls do not recurse.
  capture_ = nullptr;
  if (old) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

// Reports only whether the key is down now, in the top bit, so a pressed key is negative as a
// short. Key numbers outside 0 to 255 count as released.
short WindowSystem::GetAsyncKeyState(int key) const {
  return key >= 0 && key < 256 && keys_[key] ? static_cast<short>(0x8000) : 0;
}

short WindowSystem::GetKeyState(int key) const { return GetAsyncKeyState(key); }

bool WindowSystem::IsKeyDown(int key) const { return GetAsyncKeyState(key) != 0; }

// ---- Menus ----

HMENU WindowSystem::CreatePopupMenu() {
  auto handle = static_cast<HMENU>(MakeHandle(Kind::kMenu));
  menus_[SerialOf(handle, Kind::kMenu)] = std::make_unique<Menu>();
  return handle;
}

WindowSystem::Menu* WindowSystem::FindMenu(HMENU menu) {
  auto it = menus_.find(SerialOf(menu, Kind::kMenu));
  return it == menus_.end() || !SerialOf(menu, Kind::kMenu) ? nullptr : it->second.get();
}
const WindowSystem::Menu* WindowSystem::FindMenu(HMENU menu) const {
  return const_cast<WindowSystem*>(this)->FindMenu(menu);
}

BOOL WindowSystem::AppendMenu(HMENU menu, UINT flags, UINT_PTR id, const char* text) {
  Menu* m = FindMenu(menu);
  if (!m) return FALSE;
  // For a submenu the id is the handle of another menu, which must already exist.
  if ((flags & MF_POPUP) && !FindMenu(reinterpret_cast<HMENU>(id))) return FALSE;
  m->items.push_back(MenuItem{id, (flags & MF_SEPARATOR) || !text ? "" : text, flags});
  return TRUE;
}

void WindowSystem::InsertMenu(HMENU menu, int position, unsigned int flags, UINT_PTR id,
                              const char* text) {
  Menu* m = FindMenu(menu);
  if (!m) return;
  if ((flags & MF_POPUP) && !FindMenu(reinterpret_cast<HMENU>(id))) return;
  // The flag says how to read the position in this call and is no property of the item, so it is
  // not stored.
  const UINT stored = static_cast<UINT>(flags) & ~MF_BYPOSITION;
  MenuItem item{id, (flags & MF_SEPARATOR) || !text ? "" : text, stored};
  // By position; a position out of range appends. By command: before that command's item.
  size_t at = m->items.size();
  if (flags & MF_BYPOSITION) {
    if (position >= 0 && static_cast<size_t>(position) < m->items.size()) {
      at = static_cast<size_t>(position);
    }
  } else {
    // With commands 10 and 20, position 20 inserts at index 1. If no item has the command, the new
    // one goes to the end.
    for (size_t i = 0; i < m->items.size(); ++i) {
      if (m->items[i].id == static_cast<UINT_PTR>(position)) {
        at = i;
        break;
      }
    }
  }
  m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
}

namespace {
// By command, separators and submenus are passed over, because a submenu's id is a handle and
// could match by chance. The pointer is good only until the list changes.
MenuItem* FindItem(std::vector<MenuItem>& items, UINT item, UINT flags) {
  if (flags & MF_BYPOSITION) return item < items.size() ? &items[item] : nullptr;
  for (MenuItem& i : items) {
    if (!(i.flags & (MF_SEPARATOR | MF_POPUP)) && i.id == item) return &i;
  }
  return nullptr;
}
}  // namespace

DWORD WindowSystem::CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  Menu* m = FindMenu(menu);
  MenuItem* i = m ? FindItem(m->items, item, flags) : nullptr;
  if (!i) return static_cast<DWORD>(-1);
  DWORD old = i->flags & MF_CHECKED;
  // Replaces just the check bit and leaves the item's other flags alone.
  i->flags = (i->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

BOOL WindowSystem::EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  Menu* m = FindMenu(menu);
  MenuItem* i = m ? FindItem(m->items, item, flags) : nullptr;
  // -1 marks a missing item, since 0 is a proper answer: the item was enabled.
  if (!i) return -1;
  BOOL old = static_cast<BOOL>(i->flags & (MF_GRAYED | MF_DISABLED));
  i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

int WindowSystem::GetMenuItemCount(HMENU menu) const {
  const Menu* m = FindMenu(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

BOOL WindowSystem::DestroyMenu(HMENU menu) {
  Menu* m = FindMenu(menu);
  if (!m) return FALSE;
  // The menu is removed before its submenus are followed, so a menu that contains itself is not
  // found a second time and the recursion ends.
  std::vector<MenuItem> items = m->items;
  menus_.erase(SerialOf(menu, Kind::kMenu));
  for (const MenuItem& i : items) {
    if (i.flags & MF_POPUP) DestroyMenu(reinterpret_cast<HMENU>(i.id));
  }
  return TRUE;
}

std::vector<MenuItem> WindowSystem::MenuItems(HMENU menu) const {
  const Menu* m = FindMenu(menu);
  return m ? m->items : std::vector<MenuItem>{};
}

// Shows nothing: the answer comes from a queue filled beforehand, and an empty queue counts as
// cancelled, leaving the colour as it was. The request is recorded either way.
bool WindowSystem::ChooseColor(HWND owner, COLORREF* color, int customCount,
                               COLORREF* customColors) {
  if (color == nullptr) return false;
  ShownColorChooser shown{owner, *color, {}, std::nullopt};
  const int count = customColors != nullptr ? std::max(customCount, 0) : 0;
  shown.customColors.assign(customColors, customColors + count);
  if (!colorAnswers_.empty()) {
    shown.answer = colorAnswers_.front();
    colorAnswers_.pop_front();
  }
  if (shown.answer) {
    *color = *shown.answer & 0xFFFFFFu;
    COLORREF* end = customColors + count;
    // A colour not yet among the custom ones takes the first black slot, as 0 counts as free:
    // {0x112233, 0, 0} with 0x445566 becomes {0x112233, 0x445566, 0}. When no slot is free, the
    // last one is overwritten.
    if (count > 0 && std::find(customColors, end, *color) == end) {
      COLORREF* slot = std::find(customColors, end, 0u);
      *(slot != end ? slot : end - 1) = *color;
    }
  }
  // Read before the record is moved away on the next line.
  const bool confirmed = shown.answer.has_value();
  shownColorChoosers_.push_back(std::move(shown));
  return confirmed;
}

// Answers from a queue as ChooseColor does, where 0 or an empty queue means dismissed, and records
// the menu with the answer that took effect.
int WindowSystem::TrackPopupMenu(HMENU menu, UINT flags, int x, int y, HWND owner) {
  const Menu* m = FindMenu(menu);
  if (!m) return FALSE;
  ShownMenu shown{m->items, POINT{x, y}, flags, owner, 0};
  int answer = 0;
  if (!menuAnswers_.empty()) {
    answer = menuAnswers_.front();
    menuAnswers_.pop_front();
  }
  if (answer != 0) {
    // Only an enabled command item of this menu or its submenus can be chosen.
    std::function<bool(const Menu&)> offered = [&](const Menu& menuToSearch) {
      for (const MenuItem& i : menuToSearch.items) {
        if (i.flags & MF_POPUP) {
          if (const Menu* sub = FindMenu(reinterpret_cast<HMENU>(i.id)); sub && offered(*sub)) {
            return true;
          }
        } else if (!i.IsSeparator() && !i.IsGrayed() && static_cast<long long>(i.id) == answer) {
          return true;
        }
      }
      return false;
    };
    if (!offered(*m)) {
      Log("menu answer " + std::to_string(answer) + " is no enabled item; the menu is dismissed");
      answer = 0;
    }
  }
  shown.answer = answer;
  shownMenus_.push_back(shown);
  if (flags & TPM_RETURNCMD) return answer;
  // The command is posted, so the owner receives it at the next pump and not inside this call.
  if (answer && IsValidWindow(owner)) {
    PostMessage(owner, WM_COMMAND, static_cast<WPARAM>(answer), 0);
  }
  return answer ? TRUE : FALSE;
}

// ---- Clipboard and global memory ----

BOOL WindowSystem::OpenClipboard(HWND) {
  // The clipboard is one shared flag with no owner: a second open fails until it is closed, even
  // from the same window.
  if (clipboardOpen_) return FALSE;
  clipboardOpen_ = true;
  return TRUE;
}

BOOL WindowSystem::CloseClipboard() {
  if (!clipboardOpen_) return FALSE;
  clipboardOpen_ = false;
  return TRUE;
}

BOOL WindowSystem::EmptyClipboard() {
  if (!clipboardOpen_) return FALSE;
  clipboard_.clear();
  return TRUE;
}

HANDLE WindowSystem::SetClipboardData(UINT format, HANDLE data) {
  if (!clipboardOpen_ || format != CF_TEXT) return nullptr;
  auto it = globals_.find(SerialOf(data, Kind::kGlobal));
  if (!SerialOf(data, Kind::kGlobal) || it == globals_.end()) return nullptr;
  const std::vector<char>& bytes = it->second;
  // Copies up to the first zero byte but never beyond the block. The block is then erased, so the
  // returned handle means success only and can no longer be locked.
  clipboard_.assign(bytes.data(), strnlen(bytes.data(), bytes.size()));
  globals_.erase(it);  // the clipboard owns what it is given
  return data;
}

HANDLE WindowSystem::GetClipboardData(UINT format) {
  if (!clipboardOpen_ || format != CF_TEXT) return nullptr;
  // Each call frees the block the last one returned, so a pointer to clipboard text is good only
  // until the next call.
  if (clipboardHandle_) GlobalFree(clipboardHandle_);
  clipboardHandle_ = GlobalAlloc(GMEM_MOVEABLE, clipboard_.size() + 1);
  std::memcpy(GlobalLock(clipboardHandle_), clipboard_.c_str(), clipboard_.size() + 1);
  GlobalUnlock(clipboardHandle_);
  return clipboardHandle_;
}

std::string WindowSystem::ClipboardText() const { return clipboard_; }
void WindowSystem::SetClipboardText(std::string text) { clipboard_ = std::move(text); }

HGLOBAL WindowSystem::GlobalAlloc(UINT, size_t size) {
  if (size > (size_t{1} << 30)) return nullptr;
  HGLOBAL handle = MakeHandle(Kind::kGlobal);
  // One extra zero byte is kept behind the caller's block, so text that fills it completely is
  // still terminated. GlobalSize takes it off again: a request for 10 stores 11 and reports 10.
  globals_[SerialOf(handle, Kind::kGlobal)] = std::vector<char>(size + 1, '\0');
  return handle;
}

// Locks are not counted. The pointer stays good until the block is freed or given to the
// clipboard.
void* WindowSystem::GlobalLock(HGLOBAL memory) {
  auto it = globals_.find(SerialOf(memory, Kind::kGlobal));
  if (!SerialOf(memory, Kind::kGlobal) || it == globals_.end()) return nullptr;
  return it->second.data();
}

BOOL WindowSystem::GlobalUnlock(HGLOBAL memory) {
  return globals_.count(SerialOf(memory, Kind::kGlobal)) ? TRUE : FALSE;
}

size_t WindowSystem::GlobalSize(HGLOBAL memory) const {
  auto it = globals_.find(SerialOf(memory, Kind::kGlobal));
  if (!SerialOf(memory, Kind::kGlobal) || it == globals_.end()) return 0;
  return it->second.size() - 1;
}

// Null means success and the handle itself means failure, as in Win32. Forgetting the clipboard's
// block here keeps GetClipboardData from freeing it again.
HGLOBAL WindowSystem::GlobalFree(HGLOBAL memory) {
  if (memory == clipboardHandle_) clipboardHandle_ = nullptr;
  if (!SerialOf(memory, Kind::kGlobal) || !globals_.erase(SerialOf(memory, Kind::kGlobal))) {
    return memory;
  }
  return nullptr;
}

// ---- Cursor and screen ----

HCURSOR WindowSystem::LoadCursor(const char* name) {
  // The name is a cursor number carried in a pointer, so it must not be read as text. The same
  // number serves as the handle.
  auto number = reinterpret_cast<uintptr_t>(name);
  static constexpr int kKnown[] = {kIdcArrow, kIdcIbeam, kIdcSizeWe, kIdcSizeNs, kIdcHand};
  for (int known : kKnown) {
    if (number == static_cast<uintptr_t>(known)) return reinterpret_cast<HCURSOR>(number);
  }
  return nullptr;
}

HCURSOR WindowSystem::SetCursor(HCURSOR cursor) {
  auto old = reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(cursorShape_));
  cursorShape_ = static_cast<int>(reinterpret_cast<uintptr_t>(cursor));
  return cursorShape_ == 0 && !old ? nullptr : old;
}

BOOL WindowSystem::GetCursorPos(POINT* point) const {
  if (!point) return FALSE;
  *point = cursor_;
  return TRUE;
}

int WindowSystem::GetSystemMetrics(int index) const {
  switch (index) {
    case SM_CXSCREEN:
      return kScreenWidth;
    case SM_CYSCREEN:
      return kScreenHeight;
    case SM_CXVSCROLL:
      return 15;
    default:
      return 0;
  }
}

// There is a single screen, so the rectangle that should pick the nearest one is ignored.
void WindowSystem::GetViewPort(RECT* result, const RECT*, bool workArea) const {
  if (!result) return;
  *result = workArea ? kWorkArea : RECT{0, 0, kScreenWidth, kScreenHeight};
}

// ---- REAPER's windows, docker and screensets ----

void WindowSystem::CreateReaperWindows() {
  HBRUSH background = CreateSolidBrush(kReaperBackground);
  WNDCLASS reaper{};
  reaper.hbrBackground = background;
  // Both classes are registered without a procedure, so DefWindowProc handles their messages. The
  // arrange class reuses the same record, and its procedure is filled in only after this loop.
  for (const char* name : {"REAPERwnd", "REAPERDocker"}) {
    reaper.lpszClassName = name;
    RegisterClass(&reaper);
  }
  reaper.lpszClassName = "REAPERTrackListWindow";
  reaper.lpfnWndProc = &ArrangeWindowProc;
  RegisterClass(&reaper);
  mainWindow_ =
      CreateWindowEx(0, "REAPERwnd", "REAPER", WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE,
                     kWorkArea.left, kWorkArea.top, kWorkArea.right - kWorkArea.left,
                     kWorkArea.bottom - kWorkArea.top, nullptr, nullptr, nullptr);
  int width = kWorkArea.right - kWorkArea.left;
  int height = kWorkArea.bottom - kWorkArea.top;
  // The docker's strip is taken from the bottom of the main window for good; the arrange view does
  // not grow while the docker is hidden.
  constexpr int kDockerHeight = 400;
  arrangeWindow_ =
      CreateWindowEx(0, "REAPERTrackListWindow", "trackview", WS_CHILD | WS_VISIBLE, 0, 0, width,
                     height - kDockerHeight, mainWindow_,
                     reinterpret_cast<HMENU>(static_cast<intptr_t>(kArrangeId)), nullptr);
  // Made without WS_VISIBLE; it appears when a docked window is activated.
  dockerWindow_ = CreateWindowEx(0, "REAPERDocker", "Docker", WS_CHILD, 0, height - kDockerHeight,
                                 width, kDockerHeight, mainWindow_, nullptr, nullptr);
}

void WindowSystem::LayoutDocker() {
  RECT client{};
  GetClientRect(dockerWindow_, &client);
  for (const Docked& d : docked_) {
    SetWindowPos(d.window, nullptr, 0, 0, client.right, client.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void WindowSystem::DockWindowAddEx(HWND handle, const char* name, const char* ident,
                                   bool allowShow) {
  // The main window contains the docker, so neither of them can be docked in it.
  if (!IsValidWindow(handle) || handle == mainWindow_ || handle == dockerWindow_) return;
  auto it = std::find_if(docked_.begin(), docked_.end(),
                         [&](const Docked& d) { return d.window == handle; });
  if (it == docked_.end()) {
    SetParent(handle, dockerWindow_);
    docked_.push_back(Docked{handle, name ? name : "", ident ? ident : ""});
    LayoutDocker();
  } else {
    // Docking a window again only renames it; its place in the list and its parent stay.
    it->name = name ? name : "";
    it->ident = ident ? ident : "";
  }
  if (allowShow) DockWindowActivate(handle);
}

void WindowSystem::DockWindowRemove(HWND handle) {
  auto it = std::find_if(docked_.begin(), docked_.end(),
                         [&](const Docked& d) { return d.window == handle; });
  if (it == docked_.end()) return;
  docked_.erase(it);
  // A window that is being destroyed may be removed from inside its own WM_DESTROY; it is then
  // neither hidden nor moved, as ReleaseWindow will unlink it.
  if (Window* w = FindWindowObject(handle); w && !w->destroying) {
    ShowWindow(handle, SW_HIDE);
    SetParent(handle, nullptr);
  }
  if (activeDocked_ == handle) {
    activeDocked_ = nullptr;
    // The window docked longest takes the place of the active one. When another window was active,
    // it simply stays.
    if (!docked_.empty()) DockWindowActivate(docked_.front().window);
  }
  if (docked_.empty()) ShowWindow(dockerWindow_, SW_HIDE);
}

void WindowSystem::DockWindowActivate(HWND handle) {
  if (!IsValidWindow(handle)) return;
  bool isDocked = std::any_of(docked_.begin(), docked_.end(),
                              [&](const Docked& d) { return d.window == handle; });
  // A window outside the docker is just shown, and the docker is left alone.
  if (!isDocked) {
    ShowWindow(handle, SW_SHOW);
    return;
  }
  ShowWindow(dockerWindow_, SW_SHOW);
  for (const Docked& d : docked_) {
    // Docked windows share the same area, so all but the active one are hidden.
    if (d.window != handle) ShowWindow(d.window, SW_HIDE);
  }
  ShowWindow(handle, SW_SHOW);
  activeDocked_ = handle;
}

// There is a single docker with index 0, and it never floats. Only the docked window itself
// counts; for its children the answer is -1.
int WindowSystem::DockIsChildOfDock(HWND handle, bool* isFloatingDocker) const {
  if (isFloatingDocker) *isFloatingDocker = false;
  for (const Docked& d : docked_) {
    if (d.window == handle) return 0;
  }
  return -1;
}

void WindowSystem::RegisterScreenset(const char* id, ScreensetCallback callback, void* param) {
  if (!id || !callback) return;
  // An id is registered at most once: a new callback replaces the old one and moves to the end of
  // the list.
  UnregisterScreenset(id);
  screensets_.push_back(Screenset{id, callback, param});
}

void WindowSystem::UnregisterScreenset(const char* id) {
  if (!id) return;
  screensets_.erase(std::remove_if(screensets_.begin(), screensets_.end(),
                                   [&](const Screenset& s) { return s.id == id; }),
                    screensets_.end());
}

std::vector<std::string> WindowSystem::ScreensetIds() const {
  std::vector<std::string> ids;
  for (const Screenset& s : screensets_) ids.push_back(s.id);
  return ids;
}

int WindowSystem::SaveScreenset(int slot) {
  std::map<std::string, std::vector<char>> saved;
  std::vector<Screenset> registered = screensets_;  // a callback may unregister
  for (const Screenset& s : registered) {
    // Asks for the size first, then for the data. The reply is limited to 65536 and 256 bytes are
    // added, so a state of 100 bytes gets a buffer of 356 and one that grew a little in between
    // still fits.
    LRESULT size = s.callback(kScreensetActionGetSize, s.id.c_str(), s.param, nullptr, 0);
    std::vector<char> block(static_cast<size_t>(std::clamp<LRESULT>(size, 0, 65536)) + 256);
    LRESULT written = s.callback(kScreensetActionSaveState, s.id.c_str(), s.param, block.data(),
                                 static_cast<int>(block.size()));
    // A reply of 0, a negative one or one larger than the buffer saves nothing for this id.
    if (written > 0 && static_cast<size_t>(written) <= block.size()) {
      block.resize(static_cast<size_t>(written));
      saved[s.id] = std::move(block);
    }
  }
  int count = static_cast<int>(saved.size());
  // Replaces the whole slot, so ids saved there earlier but not written this time are gone.
  savedScreensets_[slot] = std::move(saved);
  return count;
}

int WindowSystem::LoadScreenset(int slot) {
  auto it = savedScreensets_.find(slot);
  // -1 sets an unused slot apart from a saved one for which no callback was registered, which
  // gives 0.
  if (it == savedScreensets_.end()) return -1;
  std::vector<Screenset> registered = screensets_;
  int count = 0;
  for (const Screenset& s : registered) {
    auto block = it->second.find(s.id);
    // A screenset the slot knows nothing about is still called, with no data, and is counted as
    // well.
    if (block == it->second.end()) {
      s.callback(kScreensetActionLoadState, s.id.c_str(), s.param, nullptr, 0);
    } else {
      // The callback gets a writable pointer, so it works on a copy and the slot can be loaded
      // again unchanged.
      std::vector<char> copy = block->second;
      s.callback(kScreensetActionLoadState, s.id.c_str(), s.param, copy.data(),
                 static_cast<int>(copy.size()));
    }
    ++count;
  }
  AfterInput();
  return count;
}

}  // namespace vlt3::windowing
