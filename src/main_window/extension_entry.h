// The extension's front door: what REAPER calls when it loads and unloads the shared library,
// and the callbacks the load registers (actions, default keys, hooks, the Extensions menu).
#pragma once

#include <functional>
#include <memory>

#include "main_window/main_window.h"
#include "reaper/sdk/reaper_plugin.h"

namespace vlt3 {

// Load when the record is non-null (1 after a complete load, else 0), unload when it is null
// (always 0). The exported ReaperPluginEntry forwards here.
int ExtensionEntry(REAPER_PLUGIN_HINSTANCE instance, reaper_plugin_info_t* rec);

// The one main window; made when none exists. Null when it could not be made.
MainWindow* EnsureMainWindow();
MainWindow* ExistingMainWindow();

// The command id REAPER gave an action of the extension, 0 when it was refused or unknown.
int ExtensionCommandId(const char* commandName);

// Replaces how the window is made, for tests of a failing construction; empty restores it.
using MainWindowFactory = std::function<std::unique_ptr<MainWindow>()>;
void SetMainWindowFactoryForTesting(MainWindowFactory factory);

}  // namespace vlt3
