// A new project in the simulated REAPER host, taken as the main window takes it.
#pragma once

#include "host/reaper_host.h"
#include "persistence/project_state_store.h"

namespace vlt3::test {

// REAPER begins a load without lines for every new project; the main window then finds that
// load pending and ends it as a project with no stored model, before it loads or saves one.
inline host::HostProject* NewProjectAsMainWindowTakesIt(host::Host& host) {
  host::HostProject* project = host.NewProject();
  ProjectStateStore::ResolvePendingProjectStateAsMissing(host::Host::Handle(project));
  return project;
}

}  // namespace vlt3::test
