// A window system with the interface bound to it, and a window class that records every
// message and lets a test act inside its procedure.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/windowing/window_system.h"
#include "platform/gfx/bitmap.h"
#include "platform/winapi/winapi.h"

namespace vlt3::test {

// A plain copy of the arguments. A pointer in lParam may be dead once the message has been
// handled, so a test that needs what it points to copies it inside the hook.
struct SeenMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Shared by all tests in the program, because a window procedure is a plain function with no
// fixture to reach; WindowTest clears it for each test.
inline std::vector<SeenMessage>& SeenMessages() {
  static std::vector<SeenMessage> seen;
  return seen;
}

// Runs inside the recording procedure; answers true when it handled the message.
using MessageHook = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
inline MessageHook& Hook() {
  static MessageHook hook;
  return hook;
}

inline LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Recorded before the hook runs, so messages the hook itself causes come later in the list.
  SeenMessages().push_back(SeenMessage{window, message, wParam, lParam});
  LRESULT result = 0;
  // Calling an empty std::function throws, hence the first test.
  if (Hook() && Hook()(window, message, wParam, lParam, &result)) return result;
  return DefWindowProc(window, message, wParam, lParam);
}

inline constexpr const char* kRecordingClass = "Vlt3Recording";

class WindowTest : public ::testing::Test {
 protected:
  // system_ is a member, so it already exists when this body attaches SWELL and registers the
  // class.
  WindowTest() {
    SWELL_dllMain(nullptr, vlt3::winapi::kSwellAttach,
                  reinterpret_cast<void*>(&vlt3::windowing::SwellLookup));
    SeenMessages().clear();
    Hook() = nullptr;
    WNDCLASS recording{};
    recording.lpfnWndProc = &RecordingProc;
    recording.lpszClassName = kRecordingClass;
    RegisterClass(&recording);
  }
  ~WindowTest() override {
    // Hooks capture locals of the test body by reference, and those are gone by now. The hook is
    // emptied before the detach and before system_ is destroyed, so that no late message can reach
    // them.
    Hook() = nullptr;
    SWELL_dllMain(nullptr, vlt3::winapi::kSwellDetach, nullptr);
  }

  HWND MakeTop(int x, int y, int w, int h, DWORD style = WS_VISIBLE) {
    return CreateWindowEx(0, kRecordingClass, "top", style, x, y, w, h, nullptr, nullptr, nullptr,
                          nullptr);
  }
  // For a child window the menu argument carries its control id.
  HWND MakeChild(HWND parent, int id, int x, int y, int w, int h, DWORD style = WS_VISIBLE) {
    return CreateWindowEx(0, kRecordingClass, "child", WS_CHILD | style, x, y, w, h, parent,
                          reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  }
  std::vector<UINT> MessagesTo(HWND window) const {
    std::vector<UINT> list;
    for (const SeenMessage& m : SeenMessages()) {
      if (m.window == window) list.push_back(m.message);
    }
    return list;
  }
  int Count(HWND window, UINT message) const {
    int n = 0;
    for (const SeenMessage& m : SeenMessages()) n += m.window == window && m.message == message;
    return n;
  }
  // The composed pixel of a window at a client point, as 0xRRGGBB.
  unsigned PixelAt(HWND window, int x, int y) {
    LICE_MemBitmap shot;
    // Real results are masked to 24 bits, so 0xFFFFFFFF cannot be mistaken for a colour, not even
    // for white.
    if (!system_.TryCapture(window, &shot) || x < 0 || y < 0 || x >= shot.getWidth() ||
        y >= shot.getHeight()) {
      return 0xFFFFFFFFu;
    }
    return shot.getBits()[y * shot.getRowSpan() + x] & 0xFFFFFFu;
  }

  vlt3::windowing::WindowSystem system_;
};

}  // namespace vlt3::test
