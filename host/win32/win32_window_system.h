// The host's window system on Windows: REAPER's main window, its arrange child 1000 and the
// docker as real Win32 windows, served to the extension as REAPER serves them there (the
// extension calls user32 itself). Time is the real clock; Advance pumps messages for that long.
// The same names as the headless system, so the host's REAPER side is one body on both.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vlt3::windowing {

inline constexpr int kArrangeId = 1000;
inline constexpr int kMainWidth = 1200;
inline constexpr int kMainHeight = 900;
inline constexpr int kDockerHeight = 400;

using SaveFileDialog = bool (*)(const char* title, const char* initialDir, const char* initialName,
                                const char* filters, char* out, int outSize);
void SetSaveFileDialog(SaveFileDialog dialog);
SaveFileDialog CurrentSaveFileDialog();

// No SWELL on Windows: a module is handed no lookup.
void* SwellLookup(const char* name);
const std::map<std::string, void*, std::less<>>& ReaperWindowFunctionTable();

using ScreensetCallback = LRESULT (*)(int action, const char* id, void* param, void* actionData,
                                      int actionDataSize);

struct MenuItem {
  UINT_PTR id = 0;
  std::string text;
  UINT flags = 0;  // MF_SEPARATOR, MF_CHECKED and MF_GRAYED as the menu holds them

  bool IsSeparator() const { return (flags & MF_SEPARATOR) != 0; }
  bool IsChecked() const { return (flags & MF_CHECKED) != 0; }
  bool IsGrayed() const { return (flags & (MF_GRAYED | MF_DISABLED)) != 0; }
};

// A message that reached REAPER's own arrange procedure (after any subclass passed it on).
struct ArrangeMessage {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

class WindowSystem {
 public:
  WindowSystem();
  ~WindowSystem();
  WindowSystem(const WindowSystem&) = delete;
  WindowSystem& operator=(const WindowSystem&) = delete;

  static WindowSystem* Current();

  void SetLogSink(std::function<void(const std::string&)> sink) { logSink_ = std::move(sink); }
  void Log(const std::string& line);
  const std::vector<std::string>& LogLines() const { return logLines_; }

  HWND MainWindow() const { return mainWindow_; }
  HWND ArrangeWindow() const { return arrangeWindow_; }
  HWND DockerWindow() const { return dockerWindow_; }

  // Milliseconds since the system was made.
  uint64_t NowMs() const;
  // Dispatches messages (keys through the key filter first) for that many milliseconds.
  bool Advance(uint64_t milliseconds);
  void RunModalLoop(uint64_t milliseconds) { Advance(milliseconds); }
  // Dispatches what is queued now; the count dispatched.
  int Pump();

  using KeyFilter = std::function<int(MSG* message)>;
  void SetKeyFilter(KeyFilter filter) { keyFilter_ = std::move(filter); }
  bool IsKeyDown(int virtualKey) const { return GetKeyState(virtualKey) < 0; }

  HMENU CreatePopupMenu() { return ::CreatePopupMenu(); }
  BOOL DestroyMenu(HMENU menu) { return ::DestroyMenu(menu); }
  std::vector<MenuItem> MenuItems(HMENU menu) const;

  BOOL GetClientRect(HWND window, RECT* rect) const { return ::GetClientRect(window, rect); }
  BOOL ClientToScreen(HWND window, POINT* point) const { return ::ClientToScreen(window, point); }
  BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    return ::InvalidateRect(window, rect, erase);
  }

  // What reached REAPER's arrange procedure, for tests to see what the extension passed on.
  const std::vector<ArrangeMessage>& ArrangeMessages() const { return arrangeMessages_; }
  void ClearArrangeMessages() { arrangeMessages_.clear(); }
  void NoteArrangeMessage(UINT message, WPARAM wParam, LPARAM lParam);

  // REAPER's docker: a docked window becomes the docker's child, filling it.
  void DockWindowAddEx(HWND window, const char* name, const char* ident, bool allowShow);
  void DockWindowRemove(HWND window);
  void DockWindowActivate(HWND window);
  int DockIsChildOfDock(HWND window, bool* isFloatingDocker) const;
  void RegisterScreenset(const char* id, ScreensetCallback callback, void* param);
  void UnregisterScreenset(const char* id);
  std::vector<std::string> ScreensetIds() const;

 private:
  void LayoutDocker();

  struct Docked {
    HWND window = nullptr;
    std::string name;
    std::string ident;
  };
  struct Screenset {
    ScreensetCallback callback = nullptr;
    void* param = nullptr;
  };

  HWND mainWindow_ = nullptr;
  HWND arrangeWindow_ = nullptr;
  HWND dockerWindow_ = nullptr;
  uint64_t startMs_ = 0;
  std::vector<Docked> docked_;
  std::map<std::string, Screenset> screensets_;
  std::vector<ArrangeMessage> arrangeMessages_;
  KeyFilter keyFilter_;
  std::function<void(const std::string&)> logSink_;
  std::vector<std::string> logLines_;
};

}  // namespace vlt3::windowing
