// veltrac3-host: plays REAPER for the Veltrac3 extension, driven by commands.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "command_shell.h"
#include "interactive_session.h"
#include "reaper_host.h"

namespace {

// The options are spelled out here, while the commands come from ShellCommands, so a command added
// to that list shows up in the help by itself.
void PrintUsage(std::ostream& out) {
  out << "usage: veltrac3-host [options] [PROJECT.rpp]\n"
         "\n"
         "Plays REAPER for a REAPER extension: loads it, opens PROJECT (or, without one, the\n"
         "demo show as a new unsaved project) and runs commands, one a line, from --script or\n"
         "from standard input. Reading standard input, time passes as on a clock while the host\n"
         "waits for a command, so the extension's timers keep serving; in a script only\n"
         "'advance' moves it.\n"
         "\n"
         "options:\n"
         "  --script FILE        run the commands in FILE instead of reading standard input\n"
         "  --extension PATH     load this extension library (default: the built Veltrac3)\n"
         "  --no-extension       load no extension\n"
         "  --reaper-version V    the REAPER version to report (default 7.71/linux-x86_64)\n"
         "  --resource-dir DIR   REAPER's resource folder (global ext-state file); default\n"
         "                       $HOME/.config/veltrac3-host\n"
         "  --empty              start with an empty project instead of the demo show\n"
         "  --quiet              do not print the host's own notes\n"
         "  --help               show this text and the commands\n"
         "\n"
         "commands:\n";
  for (const auto& help : vlt3::host::ShellCommands()) {
    out << "  " << help.usage << "\n      " << help.summary << "\n";
  }
}

// An unset HOME and an empty one are treated alike: the folder is then "./.config/veltrac3-host",
// relative to where the host was started.
std::string DefaultResourceDir() {
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/veltrac3-host";
}

}  // namespace

// Exits with 2 for a wrong command line, with 1 when the extension, project or script can't be
// opened or a command failed, and with 0 otherwise. The order is fixed: options, host, extension,
// project, commands.
int main(int argc, char** argv) {
  std::string script, project, resourceDir = DefaultResourceDir(), appVersion;
  std::string extension = VLT3_HOST_DEFAULT_EXTENSION;
  bool noExtension = false, empty = false, quiet = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Captures `i` by reference, so taking the value also steps the loop past it. The next
    // argument is taken whatever it looks like, even if it starts with a dash. With none left, the
    // process ends here with 2.
    auto value = [&](const char* option) -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "veltrac3-host: " << option << " needs a value (see --help)\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      PrintUsage(std::cout);
      return 0;
    } else if (arg == "--script") {
      script = value("--script");
    } else if (arg == "--extension") {
      extension = value("--extension");
    } else if (arg == "--no-extension") {
      noExtension = true;
    } else if (arg == "--reaper-version") {
      appVersion = value("--reaper-version");
    } else if (arg == "--resource-dir") {
      resourceDir = value("--resource-dir");
    } else if (arg == "--empty") {
      empty = true;
    } else if (arg == "--quiet") {
      // Known options have to be compared before the dash test below, which refuses whatever else
      // starts with '-'. A project whose name starts so can be given as "./-name.rpp".
      quiet = true;
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "veltrac3-host: unknown option '" << arg << "' (see --help)\n";
      return 2;
    } else if (project.empty()) {
      project = arg;
    } else {
      std::cerr << "veltrac3-host: only one project may be given (see --help)\n";
      return 2;
    }
  }

  vlt3::host::HostOptions options;
  options.resourcePath = resourceDir;
  // Without --reaper-version the default that HostOptions brings stays in place.
  if (!appVersion.empty()) options.appVersion = appVersion;
  vlt3::host::Host host(options);
  // The host's own notes; --quiet leaves only what commands print and errors.
  std::ostringstream discarded;
  // `notes` is a reference, so `discarded` has to live as long as notes are written. Errors go to
  // std::cerr directly and are seen with --quiet too.
  std::ostream& notes = quiet ? static_cast<std::ostream&>(discarded) : std::cout;
  if (!quiet)
    host.SetLogSink([](const std::string& line) { std::cerr << "host: " << line << "\n"; });
  notes << "veltrac3-host: simulating REAPER " << host.AppVersion() << "; resource folder "
        << resourceDir << "\n";

  // REAPER loads extensions at start-up, before it makes or opens the first project; the tab
  // the host starts with only stands in until then and is replaced or loaded over below.
  if (noExtension) {
    notes << "no extension loaded (--no-extension)\n";
  } else if (extension.empty()) {
    // An empty path or a missing library is only noted and the host goes on without an extension.
    // A library that exists but fails to load ends the run with 1.
    notes << "no extension loaded: the Veltrac3 extension is not built yet\n";
  } else if (!std::filesystem::exists(extension)) {
    notes << "no extension loaded: " << extension << " does not exist\n";
  } else {
    std::string error;
    if (!host.LoadExtension(extension, &error)) {
      std::cerr << "veltrac3-host: " << error << "\n";
      return 1;
    }
    notes << "loaded " << extension << "; ReaperPluginEntry returned "
          << host.ExtensionEntryResult() << "\n";
  }

  std::string error;
  if (!project.empty()) {
    if (!host.OpenProject(project, false, &error)) {
      std::cerr << "veltrac3-host: " << error << "\n";
      return 1;
    }
    notes << "project " << host.CurrentProject()->path << "\n";
  } else if (!empty) {
    if (!host.OpenProjectTemplate(VLT3_HOST_DEMO_PROJECT, &error)) {
      std::cerr << "veltrac3-host: " << error << "\n";
      return 1;
    }
    // Closed after the template has opened, when index 0 is still the start-up tab. Closing first
    // would make the index mean another tab.
    host.CloseProject(0, &error);  // the start-up tab
    notes << "demo show opened as a new project (save it with 'save PATH')\n";
  } else {
    host.NewProject();
    host.CloseProject(0, &error);  // the start-up tab
  }

  vlt3::host::CommandShell shell(host, std::cout, std::cerr);
  int errors = 0;
  if (!script.empty()) {
    std::error_code ec;
    std::ifstream in(script);
    // On Linux a folder can be opened as an input stream and fails only when read, so it is asked
    // for by itself. Otherwise a folder would pass for an empty script.
    if (!in || std::filesystem::is_directory(script, ec)) {
      std::cerr << "veltrac3-host: cannot open script " << script << "\n";
      return 1;
    }
    errors = shell.Run(in, false);
  } else {
    // As REAPER runs: the window is up, and time passes while the user thinks.
    ReportInteractiveStart(host, std::cout);
    // The prompt appears only when standard input is a terminal, so piped commands leave the
    // output free of "> ".
    errors = shell.RunFollowingWallClock(STDIN_FILENO, isatty(STDIN_FILENO) != 0);
  }
  // The count is reduced to 0 or 1 because an exit status keeps just its low 8 bits on Linux and
  // macOS: 256 errors returned as they are would look like success.
  return errors == 0 ? 0 : 1;
}
