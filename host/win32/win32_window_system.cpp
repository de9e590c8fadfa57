/*
 * Builds a small set of real Win32 windows, a main window holding an arrange area above a docker
 * strip, and manages the windows docked into that strip. Construction publishes the object through
 * a global pointer, which is how the plain arrange window procedure reaches it to record input.
 * Nothing is dispatched in the background: queued messages move when Pump or Advance runs, and
 * keys pass the filter before they reach a window. Docked windows become children of the docker,
 * and the docked list decides when the strip is hidden. Menus and screensets are exposed as plain
 * lists.
 */
#include "host/win32/win32_window_system.h"

#include <algorithm>

namespace vlt3::windowing {
namespace {

// Borrowed pointer to the latest live instance, set by the constructor and cleared by the
// destructor.
WindowSystem* g_current = nullptr;
SaveFileDialog g_saveFileDialog = nullptr;

constexpr COLORREF kReaperBackground = RGB(0x33, 0x33, 0x33);
constexpr wchar_t kMainClass[] = L"REAPERwnd";
constexpr wchar_t kArrangeClass[] = L"REAPERTrackListWindow";
constexpr wchar_t kDockerClass[] = L"REAPERDocker";

std::string Utf8(const wchar_t* text, int units) {
  if (text == nullptr || units <= 0) return {};
  // The first call only measures and the second writes. Because the length is explicit, no
  // terminator is counted: one unit of L"é" gives 2 bytes.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(std::max(0, bytes)), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text, units, out.data(), bytes, nullptr, nullptr);
  return out;
}

bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

bool IsPointerMessage(UINT message) {
  // The three messages compared singly have values outside the WM_MOUSEFIRST to WM_MOUSELAST
  // range.
  return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_MOUSELEAVE ||
         message == WM_CONTEXTMENU || message == WM_SETCURSOR;
}

// REAPER's arrange procedure: paints its background and keeps the input it was given.
LRESULT CALLBACK ArrangeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Recording doesn't consume the message; it still goes on to DefWindowProcW.
  if (IsPointerMessage(message) || IsKeyMessage(message)) {
    if (WindowSystem* system = WindowSystem::Current()) {
      system->NoteArrangeMessage(message, wParam, lParam);
    }
  }
  if (message == WM_PAINT) {
    PAINTSTRUCT paint{};
    // BeginPaint validates the update region. Without it Windows would keep producing WM_PAINT and
    // the loop in Pump would not run dry.
    HDC dc = BeginPaint(window, &paint);
    HBRUSH brush = CreateSolidBrush(kReaperBackground);
    FillRect(dc, &paint.rcPaint, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK DockerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) {
    RECT client{};
    ::GetClientRect(window, &client);
    // Direct children all get the full client area, so docked windows lie on top of one another
    // and keep their Z order.
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
      SetWindowPos(child, nullptr, 0, 0, client.right, client.bottom,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterOnce(const wchar_t* name, WNDPROC proc) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  // A window class belongs to the process and outlives the WindowSystem that registered it, so a
  // later instance finds it here and reuses it.
  if (GetClassInfoExW(GetModuleHandleW(nullptr), name, &existing)) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = proc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = name;
  RegisterClassExW(&windowClass);
}

}  // namespace

void SetSaveFileDialog(SaveFileDialog dialog) { g_saveFileDialog = dialog; }
SaveFileDialog CurrentSaveFileDialog() { return g_saveFileDialog; }

void* SwellLookup(const char*) { return nullptr; }

WindowSystem::WindowSystem() : startMs_(GetTickCount64()) {
  if (g_current != nullptr) Log("a second window system replaces the first");
  // Set before any window is created, so that ArrangeProc can already find this object.
  g_current = this;
  RegisterOnce(kMainClass, &DefWindowProcW);
  RegisterOnce(kArrangeClass, &ArrangeProc);
  RegisterOnce(kDockerClass, &DockerProc);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  mainWindow_ = CreateWindowExW(0, kMainClass, L"REAPER", WS_OVERLAPPEDWINDOW, 0, 0, kMainWidth,
                                kMainHeight, nullptr, nullptr, instance, nullptr);
  RECT client{};
  ::GetClientRect(mainWindow_, &client);
  // With a client height of 700 and a docker height of 200, the arrange area takes rows 0 to 499
  // and the docker starts at 500. For a child window the menu argument carries its control id.
  arrangeWindow_ =
      CreateWindowExW(0, kArrangeClass, L"trackview", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                      client.right, client.bottom - kDockerHeight, mainWindow_,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kArrangeId)), instance, nullptr);
  // Created without WS_VISIBLE: the strip stays hidden until a docked window is activated.
  dockerWindow_ =
      CreateWindowExW(0, kDockerClass, L"Docker", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0,
                      client.bottom - kDockerHeight, client.right, kDockerHeight, mainWindow_,
                      nullptr, instance, nullptr);
  ShowWindow(mainWindow_, SW_SHOWNOACTIVATE);
  UpdateWindow(mainWindow_);
  Pump();
}

WindowSystem::~WindowSystem() {
  // Destroying the main window also destroys its children, including windows still docked. The
  // global pointer stays set until the remaining messages are pumped, and is cleared only if no
  // newer instance has taken it over.
  if (mainWindow_ != nullptr && IsWindow(mainWindow_)) DestroyWindow(mainWindow_);
  Pump();
  if (g_current == this) g_current = nullptr;
}

WindowSystem* WindowSystem::Current() { return g_current; }

void WindowSystem::Log(const std::string& line) {
  logLines_.push_back(line);
  if (logSink_) logSink_(line);
}

uint64_t WindowSystem::NowMs() const { return GetTickCount64() - startMs_; }

int WindowSystem::Pump() {
  int count = 0;
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // Keys eaten by the filter count too, so the result is messages removed from the queue, not
    // messages dispatched.
    ++count;
    // REAPER offers every key to the extensions' accelerators first; 1 eats it.
    if (IsKeyMessage(message.message) && keyFilter_ && keyFilter_(&message) == 1) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return count;
}

bool WindowSystem::Advance(uint64_t milliseconds) {
  // The deadline is fixed once, so early wake-ups don't stretch the wait. Advance(50) at tick 1000
  // ends at 1050; a message at 1020 is pumped and the next wait is 30. Zero still pumps once.
  const uint64_t deadline = GetTickCount64() + milliseconds;
  for (;;) {
    Pump();
    const uint64_t now = GetTickCount64();
    if (now >= deadline) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
  }
}

std::vector<MenuItem> WindowSystem::MenuItems(HMENU menu) const {
  std::vector<MenuItem> items;
  // An invalid menu gives -1, so the loop is skipped and the list is empty.
  const int count = GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    wchar_t text[512] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_STRING;
    info.dwTypeData = text;
    // On input this is the buffer capacity, on return the text length, so it must be set again for
    // each item.
    info.cch = static_cast<UINT>(std::size(text) - 1);
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) continue;
    MenuItem item;
    item.id = info.wID;
    item.text = Utf8(text, static_cast<int>(info.cch));
    if ((info.fType & MFT_SEPARATOR) != 0) item.flags |= MF_SEPARATOR;
    if ((info.fState & MFS_CHECKED) != 0) item.flags |= MF_CHECKED;
    if ((info.fState & MFS_DISABLED) != 0) item.flags |= MF_GRAYED;
    items.push_back(std::move(item));
  }
  return items;
}

void WindowSystem::NoteArrangeMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  arrangeMessages_.push_back(ArrangeMessage{message, wParam, lParam});
}

// Needed after an add because the docker itself hasn't changed size, so DockerProc gets no WM_SIZE
// to fit the newcomer.
void WindowSystem::LayoutDocker() {
  RECT client{};
  ::GetClientRect(dockerWindow_, &client);
  for (const Docked& docked : docked_) {
    SetWindowPos(docked.window, nullptr, 0, 0, client.right, client.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void WindowSystem::DockWindowAddEx(HWND window, const char* name, const char* ident,
                                   bool allowShow) {
  if (!IsWindow(window) || window == mainWindow_ || window == dockerWindow_) return;
  auto it = std::find_if(docked_.begin(), docked_.end(),
                         [&](const Docked& d) { return d.window == window; });
  if (it == docked_.end()) {
    // A docked window is a child of the docker, as in REAPER.
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    // Windows expects the child style to be in place before SetParent attaches a former top-level
    // window. DockWindowRemove goes the other way, detaching first and then restoring WS_POPUP.
    SetWindowLongPtrW(window, GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CHILD);
    SetParent(window, dockerWindow_);
    docked_.push_back(Docked{window, name != nullptr ? name : "", ident != nullptr ? ident : ""});
    LayoutDocker();
  } else {
    // Adding a docked window again only renames it; it is neither reparented nor listed twice.
    it->name = name != nullptr ? name : "";
    it->ident = ident != nullptr ? ident : "";
  }
  if (allowShow) DockWindowActivate(window);
}

void WindowSystem::DockWindowRemove(HWND window) {
  auto it = std::find_if(docked_.begin(), docked_.end(),
                         [&](const Docked& d) { return d.window == window; });
  if (it == docked_.end()) return;
  // The entry goes even if the window has already been destroyed; only the calls on the handle
  // need it alive.
  docked_.erase(it);
  if (IsWindow(window)) {
    ShowWindow(window, SW_HIDE);
    SetParent(window, nullptr);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    SetWindowLongPtrW(window, GWL_STYLE, (style & ~static_cast<LONG_PTR>(WS_CHILD)) | WS_POPUP);
  }
  if (docked_.empty()) ShowWindow(dockerWindow_, SW_HIDE);
}

void WindowSystem::DockWindowActivate(HWND window) {
  if (!IsWindow(window)) return;
  const bool isDocked = std::any_of(docked_.begin(), docked_.end(),
                                    [&](const Docked& d) { return d.window == window; });
  // A docked window can't be seen while its parent is hidden, so the strip is shown too. SW_SHOWNA
  // leaves the active window unchanged.
  if (isDocked) ShowWindow(dockerWindow_, SW_SHOWNA);
  ShowWindow(window, SW_SHOWNA);
}

int WindowSystem::DockIsChildOfDock(HWND window, bool* isFloatingDocker) const {
  if (isFloatingDocker != nullptr) *isFloatingDocker = false;
  // The walk starts at the window itself, so the docker and anything nested in it give 0, the
  // index of the single docker. A null window gives -1.
  for (HWND w = window; w != nullptr; w = GetParent(w)) {
    if (w == dockerWindow_) return 0;
  }
  return -1;
}

void WindowSystem::RegisterScreenset(const char* id, ScreensetCallback callback, void* param) {
  if (id == nullptr) return;
  // Registering an id again replaces its callback and parameter.
  screensets_[id] = Screenset{callback, param};
}

void WindowSystem::UnregisterScreenset(const char* id) {
  if (id != nullptr) screensets_.erase(id);
}

std::vector<std::string> WindowSystem::ScreensetIds() const {
  std::vector<std::string> ids;
  for (const auto& [id, screenset] : screensets_) ids.push_back(id);
  return ids;
}

}  // namespace vlt3::windowing
