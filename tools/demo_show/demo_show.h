// The demo show: two timecodes (the second an hour in), tracks with their sequences, events with
// cues, and regions; and the REAPER project that carries it.
#pragma once

#include <string>

#include "model/show_project.h"

namespace vlt3::demo {

ShowProject BuildDemoShow();
// Writes the demo project to the path; false with the reason otherwise.
bool WriteDemoProject(const std::string& path, std::string* error);

}  // namespace vlt3::demo
