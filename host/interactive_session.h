// veltrac3-host run without a script: the start shows where the extension's window stands and
// where the process listens, and the clock follows the wall clock while a command is awaited.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "reaper_host.h"

namespace vlt3::host {

// "ADDRESS:PORT" of every TCP listener this process holds, in the system's order.
std::vector<std::string> ProcessTcpListeners();

// Lets the first 100 ms pass, so that the extension's windows open and paint, then prints each
// top-level window besides REAPER's own that is shown with something painted, and each TCP
// listener of the process.
void ReportInteractiveStart(Host& host, std::ostream& out);

}  // namespace vlt3::host
