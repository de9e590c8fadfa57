/*
 * Backs the host's run without a script. ReportInteractiveStart lets the windows paint, then
 * prints them and the listening TCP addresses, found by matching the process's open socket inodes
 * against the kernel's TCP table. RunFollowingWallClock then alternates between running whole
 * lines from its buffer and a short poll of the input, and after each poll moves the host's clock
 * by the real time that has gone by. The clock stands still while buffered commands run one after
 * another.
 */
#include "interactive_session.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>

#include "command_shell.h"
#include "host/windowing/window_system.h"
#include "platform/gfx/bitmap.h"

namespace vlt3::host {

namespace {

constexpr int kPollMs = 10;
constexpr char kListenState[] = "0A";

// Reads the links under /proc/self/fd. A descriptor whose link can't be read is skipped, and if
// the folder itself can't be opened the set is empty, so no listener is reported.
std::set<std::string> SocketInodes() {
  std::set<std::string> inodes;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    const std::string target = std::filesystem::read_symlink(entry.path(), linkError).string();
    if (!linkError && target.rfind("socket:[", 0) == 0 && target.back() == ']') {
      // Cuts the 8 characters of "socket:[" and the closing bracket: "socket:[12345]" has 14
      // characters, so 14 - 9 = 5 are taken from position 8, giving "12345".
      inodes.insert(target.substr(8, target.size() - 9));
    }
  }
  return inodes;
}

// "0100007F:BB80" (the address as the kernel's 32-bit value, low byte first) to "127.0.0.1:48000".
std::string DottedAddress(const std::string& hex) {
  const std::size_t colon = hex.find(':');
  if (colon != 8) return hex;
  unsigned address = 0, port = 0;
  if (std::sscanf(hex.c_str(), "%8x:%4x", &address, &port) != 2) return hex;
  return std::to_string(address & 0xFF) + "." + std::to_string((address >> 8) & 0xFF) + "." +
         std::to_string((address >> 16) & 0xFF) + "." + std::to_string(address >> 24) + ":" +
         std::to_string(port);
}

// Shown, and more than one colour in its pixels.
bool IsPainted(const windowing::WindowSystem& windows, HWND window, int* width, int* height) {
  LICE_MemBitmap pixels(1, 1);
  // The size is written once the capture has worked, even for a window that then proves to be a
  // single colour, so a caller may use it after a true answer.
  if (!windows.IsVisibleOnScreen(window) || !windows.TryCapture(window, &pixels)) return false;
  *width = pixels.getWidth();
  *height = pixels.getHeight();
  const LICE_pixel* bits = pixels.getBits();
  const int count = pixels.getRowSpan() * pixels.getHeight();
  for (int i = 1; i < count; ++i) {
    if (bits[i] != bits[0]) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> ProcessTcpListeners() {
  const std::set<std::string> inodes = SocketInodes();
  std::vector<std::string> listeners;
  std::ifstream table("/proc/self/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::array<std::string, 10> field;
    // The columns are split at blanks. Paired values joined by a colon count as one, which puts
    // the inode tenth, at index 9. A short line leaves the later strings empty, and they match
    // nothing.
    for (std::string& value : field) fields >> value;
    // sl, local address, remote address, state, queues, timer, retransmits, uid, timeout, inode
    if (field[3] == kListenState && inodes.count(field[9]) > 0) {
      listeners.push_back(DottedAddress(field[1]));
    }
  }
  return listeners;
}

void ReportInteractiveStart(Host& host, std::ostream& out) {
  // Must come before the windows are listed, since they open and paint in this time.
  host.Advance(0.1);
  windowing::WindowSystem& windows = host.Windows();
  for (HWND window : windows.TopLevelWindows()) {
    int width = 0, height = 0;
    if (window == windows.MainWindow() || !IsPainted(windows, window, &width, &height)) continue;
    const RECT place = windows.ScreenRect(window);
    out << "window \"" << windows.Text(window) << "\" painted, " << width << "x" << height << " at "
        << place.left << "," << place.top << "\n";
  }
  const std::vector<std::string> listeners = ProcessTcpListeners();
  for (const std::string& address : listeners) out << "listening on TCP " << address << "\n";
  if (listeners.empty()) out << "no TCP listener\n";
  out.flush();
}

// Returns the shell's error count once a command has quit or the input has ended and its buffer is
// used up.
int CommandShell::RunFollowingWallClock(int fd, bool prompt) {
  using Clock = std::chrono::steady_clock;
  std::string pending;        // read and not yet run, lines ending in '\n'
  std::size_t lineBytes = 0;  // of the last, unfinished line in `pending`
  bool cutting = false;       // dropping the rest of an overlong line
  bool ended = false;
  int number = 0;
  Clock::time_point last = Clock::now();
  if (prompt) out_ << "> " << std::flush;
  while (!quit_) {
    const std::size_t newline = pending.find('\n');
    // After the end of input, a last line without '\n' still runs: `newline` is npos then, so the
    // substring takes everything left.
    if (newline != std::string::npos || (ended && !pending.empty())) {
      const std::string line = pending.substr(0, newline);
      pending.erase(0, newline == std::string::npos ? pending.size() : newline + 1);
      Execute(line, prompt ? 0 : ++number);
      if (prompt && !quit_) out_ << "> " << std::flush;
      continue;
    }
    if (ended) break;
    pollfd wait{fd, POLLIN, 0};
    const int ready = ::poll(&wait, 1, kPollMs);
    // Time passes as it does outside, so timers serve the network while nobody types.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last);
    if (elapsed.count() > 0) {
      // Moves on by whole milliseconds and not to the present moment. Of 10.7 ms, 10 are passed to
      // the host and 0.7 stay to be counted in the next round, so the clock does not fall behind.
      last += elapsed;
      host_.Advance(static_cast<double>(elapsed.count()) / 1000.0);
    }
    if (ready <= 0) continue;
    char chunk[4096];
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // End of input and a lasting read error are treated alike: the loop goes round again to run
    // what is still buffered, then stops.
    if (got <= 0) {
      ended = true;
      continue;
    }
    for (ssize_t i = 0; i < got; ++i) {
      const char c = chunk[i];
      if (c == '\n') {
        pending += c;
        lineBytes = 0;
        cutting = false;
      } else if (!cutting) {
        pending += c;
        // One byte past the limit is kept, so that the command is refused as too long.
        cutting = ++lineBytes > kMaxCommandBytes;
      }
    }
  }
  if (!quit_) {
    std::string which;
    if (HasUnsavedProjects(&which)) {
      err_ << "warning: the session ended with unsaved changes in " << which << "\n";
    }
  }
  return errors_;
}

}  // namespace vlt3::host
