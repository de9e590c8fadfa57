// The command language of veltrac3-host: one command a line, from a script or a terminal.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "reaper_host.h"

namespace vlt3::host {

struct CommandHelp {
  const char* usage;
  const char* summary;
};

const std::vector<CommandHelp>& ShellCommands();

// Longer command lines are refused; no command needs more.
inline constexpr size_t kMaxCommandBytes = 64 * 1024;

class CommandShell {
 public:
  CommandShell(Host& host, std::ostream& out, std::ostream& err);

  // Runs one line; false when it failed (the message went to err). Nothing changes on failure.
  bool Execute(const std::string& line, int lineNumber = 0);
  // Runs every line until quit or the end; returns the number of failed commands.
  int Run(std::istream& in, bool prompt);
  // The same from a file descriptor, with the host's time following the wall clock while it
  // waits for a line (interactive_session.cpp).
  int RunFollowingWallClock(int fd, bool prompt);
  bool IsQuitRequested() const { return quit_; }
  int ErrorCount() const { return errors_; }

 private:
  bool Dispatch(const std::vector<std::string>& args, std::string* error);
  // Counts a failed command and prints why.
  void Report(const std::string& error, int lineNumber);
  void PrintMarkers();
  void PrintTracks();
  void PrintHistory();
  void PrintMenu(HMENU__* menu, int depth);
  void PrintExtState(const ExtStateMap& state, const std::string& section);
  bool HasUnsavedProjects(std::string* which) const;

  Host& host_;
  std::ostream& out_;
  std::ostream& err_;
  bool quit_ = false;
  int errors_ = 0;
};

}  // namespace vlt3::host
