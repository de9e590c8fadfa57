// The shell's commands that drive windows as a user would: list them, click, drag, wheel,
// press keys, type, answer popup menus, take screenshots and switch screensets.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "command_shell.h"
#include "reaper_host.h"

namespace vlt3::host {

const std::vector<CommandHelp>& WindowCommands();
bool IsWindowCommand(const std::string& command);
// Runs one window command; false with the reason in error when it failed.
bool RunWindowCommand(Host& host, const std::vector<std::string>& args, std::ostream& out,
                      std::string* error);

}  // namespace vlt3::host
