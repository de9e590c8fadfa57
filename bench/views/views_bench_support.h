// What the view benchmarks share: a thread CPU clock and the theme over the headless windows.
#pragma once

#include <chrono>
#include <ctime>

#include "host/windowing/window_system.h"
#include "platform/winapi/winapi.h"
#include "ui/theme_manager.h"

namespace vlt3::bench {

// Thread CPU time: the machine is shared, and waiting for a core is not the paint's cost.
struct Clock {
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<Clock, duration>;
  static time_point now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return time_point(duration(static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec));
  }
};

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The theme's fonts need the window interface, as in the extension.
inline void EnsureTheme() {
  static const bool ready = [] {
    static windowing::WindowSystem system;
    winapi::BindWinApi(&windowing::SwellLookup);
    ui::ThemeManager::Get().ResetForTesting();
    ui::ThemeManager::Get().InitDpi(nullptr);
    return true;
  }();
  (void)ready;
}

}  // namespace vlt3::bench
