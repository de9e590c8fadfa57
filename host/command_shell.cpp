/*
 * Runs a text session against the host, one command per line. Run reads bounded lines and hands
 * them to Execute, which trims and tokenizes a line and passes the words to Dispatch. Dispatch
 * checks the arguments, acts on the host or its current project and prints the result. A failing
 * command fills an error text and returns false, and Report then writes and counts it, so the
 * session goes on after errors. Commands about windows and the colour theme are passed on to their
 * own modules.
 */
#include "command_shell.h"

#include <cmath>
#include <cstdlib>
#include <istream>
#include <ostream>

#include "color_theme.h"
#include "host/windowing/window_system.h"
#include "window_commands.h"

namespace vlt3::host {
namespace {

// What a typed rate name stores in the project's frameBase and frameDrop. The drop value is needed
// to tell rates of one base apart: 29.97df, 29.97nd and 30 all have base 30, with 1, 2 and 0.
struct FrameRateName {
  const char* name;
  int base;
  int drop;
};
constexpr FrameRateName kFrameRates[] = {{"23.976", 24, 2},  {"24", 24, 0},      {"25", 25, 0},
                                         {"29.97df", 30, 1}, {"29.97nd", 30, 2}, {"30", 30, 0},
                                         {"48", 48, 0},      {"50", 50, 0},      {"60", 60, 0}};

// A typed text as an error shows it: whole when short, cut when long.
std::string Shown(const std::string& text) {
  // Counts bytes. A text of 75 bytes shows its first 60, then "...' (75 bytes)", so a huge
  // argument cannot flood the error output.
  constexpr size_t kShown = 60;
  if (text.size() <= kShown) return "'" + text + "'";
  return "'" + text.substr(0, kShown) + "...' (" + std::to_string(text.size()) + " bytes)";
}

std::string TooLongText() {
  return "the command is longer than " + std::to_string(kMaxCommandBytes / 1024) +
         " KiB, the most a command may have";
}

// The timeline starts at 0: REAPER's own commands place nothing before it.
bool ParseSeconds(const std::vector<std::string>& args, size_t index, const char* what,
                  double* value, std::string* error, bool mayBeNegative = false) {
  if (index >= args.size()) {
    *error = args[0] + ": " + what + " is missing (see 'help')";
    return false;
  }
  // The parser gives one failure for two causes, so the text is looked at again to tell a number
  // that is too large from one that is no number.
  if (!TryParseRppDouble(args[index], value)) {
    *error = args[0] + ": " + what +
             (IsRppNumberOutOfRange(args[index]) ? " is out of range, got "
                                                 : " must be a number of seconds, got ") +
             Shown(args[index]);
    return false;
  }
  // The value is already stored when this refuses it, so callers parse into a local variable and
  // touch the project only after success.
  if (*value < 0 && !mayBeNegative) {
    *error = args[0] + ": " + what + " must not lie before 0, got " + Shown(args[index]);
    return false;
  }
  return true;
}

// "~" and "~/..." stand for the home folder, as in a shell; other paths are the user's own,
// relative ones against the folder the host was started in.
std::string ExpandUserPath(const std::string& path) {
  // Tests the start of the path alone, so "~name/x" stays as typed. With HOME set to /home/u,
  // "~/a.rpp" becomes "/home/u/a.rpp" and "~" becomes "/home/u".
  if (path != "~" && path.rfind("~/", 0) != 0) return path;
  const char* home = std::getenv("HOME");
  // Without a usable HOME the "~" is kept, since dropping it would turn "~/a" into "/a" at the
  // root.
  if (!home || !*home) return path;
  return std::string(home) + path.substr(1);
}

// Win32 message box answers: IDOK to IDNO.
constexpr int kFirstAnswer = 1;
constexpr int kLastAnswer = 7;

// Checks that the argument is there and is a whole number that fits, nothing more. Negative values
// pass, so each caller tests the range that its own list allows.
bool ParseIndex(const std::vector<std::string>& args, size_t index, const char* what, int* value,
                std::string* error) {
  if (index >= args.size()) {
    *error = args[0] + ": " + what + " is missing (see 'help')";
    return false;
  }
  if (!TryParseRppInt(args[index], value)) {
    *error = args[0] + ": " + what +
             (IsRppIntOutOfRange(args[index]) ? " is out of range, got "
                                              : " must be a whole number, got ") +
             Shown(args[index]);
    return false;
  }
  return true;
}

// Counts the arguments after the command name, so min and max leave out args[0]. The list must not
// be empty, or the subtraction would wrap around to a huge count.
bool ExpectArgs(const std::vector<std::string>& args, size_t min, size_t max, std::string* error) {
  size_t given = args.size() - 1;
  if (given < min || given > max) {
    *error =
        args[0] + ": expected " +
        (min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max)) +
        " argument(s), got " + std::to_string(given) + " (see 'help')";
    return false;
  }
  return true;
}

std::string ProjectLabel(const HostProject& project) {
  return project.path.empty() ? "(unsaved)" : project.path;
}

}  // namespace

const std::vector<CommandHelp>& ShellCommands() {
  static const std::vector<CommandHelp> kCommands = {
      {"help", "list the commands"},
      {"new", "open a new empty project in a new tab"},
      {"open [--tab] [--discard] PATH",
       "open a project file in the current tab (--tab: in a new tab; --discard: drop unsaved "
       "changes of the current one)"},
      {"save [PATH]", "save the current project (under PATH: save as)"},
      {"close [--discard]", "close the current project tab"},
      {"projects", "list the open project tabs"},
      {"tab INDEX", "make project tab INDEX current"},
      {"tracks", "list the tracks"},
      {"add-track [NAME]", "add a track at the end"},
      {"select-track NUMBER", "select only track NUMBER (1 is the first)"},
      {"markers", "list markers and regions in REAPER's index order"},
      {"add-marker POSITION [NAME]", "add a marker (seconds)"},
      {"add-region START END [NAME]", "add a region (seconds)"},
      {"delete-marker INDEX", "delete the marker or region at index INDEX of 'markers'"},
      {"cursor [POSITION]", "print or move the edit cursor (seconds)"},
      {"arrange-view [START END]", "print or set the arrange view's time range (seconds)"},
      {"track-lane NUMBER [TOP HEIGHT | default]",
       "print or set track NUMBER's lane in the arrange view (pixels)"},
      {"time-selection [START END | clear]", "print, set or clear the time selection"},
      {"offset [SECONDS]", "print or set the project start time offset"},
      {"frame-rate [23.976|24|25|29.97df|29.97nd|30|48|50|60]",
       "print or set the project frame rate"},
      {"play", "start playback at the edit cursor"},
      {"pause", "pause or resume playback"},
      {"stop", "stop playback"},
      {"advance MILLISECONDS", "let time pass (moves the play position while playing)"},
      {"undo", "undo the last undo point"},
      {"redo", "redo the next undo point"},
      {"undo-point DESCRIPTION", "record an undo point"},
      {"history", "list the undo history (* marks the current state)"},
      {"ext-state [SECTION]", "print the project's ext-state"},
      {"global-ext-state [SECTION]", "print the global ext-state"},
      {"action NAME|ID", "run an action through the extension's command hooks"},
      {"answer BUTTON [after MILLISECONDS]",
       "queue the answer of the next message box (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, "
       "6 Yes, 7 No), given once that much time has passed with the box open"},
      {"load-extension PATH", "load a REAPER extension shared library"},
      {"unload-extension", "unload the extension"},
      {"registrations", "list the extension's registrations still in force"},
      {"extensions-menu [PATH]",
       "list the Extensions menu, or run its entry at PATH (texts joined by '/')"},
      {"save-file-answer PATH|cancel", "queue the answer of the next save-file dialog"},
      {"accelerator", "print what the accelerators answered for the last key"},
      {"quit [--discard]", "leave (refused while a project has unsaved changes)"},
  };
  // Built once, on the first call, from the shell's own list followed by the window and theme
  // commands; 'help' prints them in this order. It must stay below kCommands, which it copies.
  static const std::vector<CommandHelp> kWithWindows = [] {
    std::vector<CommandHelp> all = kCommands;
    all.insert(all.end(), WindowCommands().begin(), WindowCommands().end());
    all.insert(all.end(), ColorThemeCommands().begin(), ColorThemeCommands().end());
    return all;
  }();
  return kWithWindows;
}

// The shell keeps using the caller's streams, so they must outlive it. Results go to out, errors
// and warnings to err.
CommandShell::CommandShell(Host& host, std::ostream& out, std::ostream& err)
    : host_(host), out_(out), err_(err) {}

// Returns true for blank lines and for lines whose first visible character is '#', as these are no
// failures. A line number of 0 leaves the number out of the error.
bool CommandShell::Execute(const std::string& line, int lineNumber) {
  size_t start = line.find_first_not_of(" \t\r");
  if (start == std::string::npos || line[start] == '#') return true;
  std::string text = line.substr(start);
  // Drops trailing blanks and the carriage return of files with Windows line ends, which would
  // otherwise count towards the length limit and show up in error texts.
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) {
    text.pop_back();
  }
  bool unclosedQuote = false;
  std::vector<std::string> args = TokenizeRppLine(text, &unclosedQuote);
  std::string error;
  // Length is tested before the quote, because an overlong line is cut while being read and may
  // have lost its closing quote there. The length is then the true cause to report.
  if (text.size() > kMaxCommandBytes) {
    error = TooLongText();
  } else if (unclosedQuote) {
    error = "a quote in the command is never closed: " + Shown(text);
  } else if (Dispatch(args, &error)) {
    return true;
  }
  Report(error, lineNumber);
  return false;
}

// Each call adds one to the count that Run returns. The flush makes the message appear at once,
// even if the program stops soon after.
void CommandShell::Report(const std::string& error, int lineNumber) {
  ++errors_;
  err_ << "error: ";
  if (lineNumber > 0) err_ << "line " << lineNumber << ": ";
  err_ << error << "\n";
  err_.flush();
}

namespace {

// One line, at most limit + 1 bytes of it kept; the rest of an overlong line is skipped.
// *cutCommand tells when the skipped rest held more than blanks, so that what was kept is not
// the whole command, whatever the kept part's own length.
bool ReadBoundedLine(std::istream& in, std::string* line, size_t limit, bool* cutCommand) {
  line->clear();
  *cutCommand = false;
  // Reads from the buffer directly, byte by byte, so the rest of an overlong line can be thrown
  // away without ever being stored.
  std::streambuf* buffer = in.rdbuf();
  bool any = false;
  while (true) {
    int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      // A last line without a line break still counts as a line. False comes back only when the
      // input ended before a single byte was read.
      return any;
    }
    any = true;
    if (c == '\n') return true;
    // Keeps one byte beyond the limit so that Execute can see the excess: with a limit of 4, up to
    // 5 bytes are kept, and a length of 5 means too long.
    if (line->size() <= limit) {
      line->push_back(static_cast<char>(c));
    } else if (c != ' ' && c != '\t' && c != '\r') {
      *cutCommand = true;
    }
  }
}

}  // namespace

// Ends at quit or at the end of the input, and returns the number of errors reported by this shell
// so far, including those of earlier calls.
int CommandShell::Run(std::istream& in, bool prompt) {
  std::string line;
  int number = 0;
  while (!quit_) {
    if (prompt) out_ << "> " << std::flush;
    bool cutCommand = false;
    if (!ReadBoundedLine(in, &line, kMaxCommandBytes, &cutCommand)) break;
    // Typed sessions get 0, which hides the number in errors. Scripts count each line read, blank
    // and comment lines too, so the number matches the script.
    const int lineNumber = prompt ? 0 : ++number;
    // The kept part must not run, as it may look complete. With enough leading blanks it trims
    // down to a short text or to nothing, and Execute's own length test would miss the cut.
    if (cutCommand) {
      Report(TooLongText(), lineNumber);
      continue;
    }
    Execute(line, lineNumber);
  }
  // Running out of input cannot be refused as 'quit' can, so unsaved work gets a warning here. It
  // does not raise the error count.
  if (!quit_) {
    std::string which;
    if (HasUnsavedProjects(&which)) {
      err_ << "warning: the session ended with unsaved changes in " << which << "\n";
    }
  }
  return errors_;
}

// Fills which with a list such as "tab 0 (unsaved), tab 2 /a/b.rpp" and answers whether it holds
// anything. The indexes are those that 'projects' prints and 'tab' takes.
bool CommandShell::HasUnsavedProjects(std::string* which) const {
  which->clear();
  const auto& projects = host_.Projects();
  for (size_t i = 0; i < projects.size(); ++i) {
    if (!projects[i]->dirty) continue;
    if (!which->empty()) *which += ", ";
    *which += "tab " + std::to_string(i) + " " + ProjectLabel(*projects[i]);
  }
  return !which->empty();
}

// Tries the commands one after another, so the shell's own names win over those of the window and
// theme modules. Expects at least one word in args. On false, *error holds the message for Report.
bool CommandShell::Dispatch(const std::vector<std::string>& args, std::string* error) {
  const std::string& command = args[0];
  // Fetched before the command runs. A command that changes the current tab has to ask the host
  // again before it prints anything about the new project.
  HostProject* project = host_.CurrentProject();

  if (command == "help") {
    for (const CommandHelp& help : ShellCommands()) {
      out_ << "  " << help.usage << "\n      " << help.summary << "\n";
    }
    return true;
  }
  if (command == "new") {
    if (!ExpectArgs(args, 0, 0, error)) return false;
    host_.NewProject();
    out_ << "new project in tab " << host_.CurrentProjectIndex() << "\n";
    return true;
  }
  if (command == "open") {
    bool newTab = false, discard = false;
    std::string path;
    // Options may stand before or after the path. An unknown option is not refused as such: the
    // first word that is neither --tab nor --discard is taken as the path.
    for (size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--tab") {
        newTab = true;
      } else if (args[i] == "--discard") {
        discard = true;
      } else if (path.empty()) {
        path = ExpandUserPath(args[i]);
      } else {
        *error = "open: only one path may be given";
        return false;
      }
    }
    if (path.empty()) {
      *error = "open: the project file path is missing (see 'help')";
      return false;
    }
    // Only opening in the current tab would replace the project, so --tab needs no check for
    // unsaved changes.
    if (!newTab && project && project->dirty && !discard) {
      *error =
          "open: the current project has unsaved changes; save it, or use 'open --tab' "
          "or 'open --discard'";
      return false;
    }
    if (!host_.OpenProject(path, newTab, error)) {
      *error = "open: " + *error;
      return false;
    }
    // Asks again, because the pointer taken at the start belongs to the project that was current
    // before opening.
    HostProject* opened = host_.CurrentProject();
    out_ << "opened " << opened->path << " in tab " << host_.CurrentProjectIndex() << ": "
         << opened->tracks.size() << " track(s), " << opened->markers.size()
         << " marker(s)/region(s)\n";
    return true;
  }
  if (command == "save") {
    if (!ExpectArgs(args, 0, 1, error)) return false;
    // Without an argument an empty path goes to the host. The project's own path is printed
    // afterwards, so the output shows where it now belongs.
    if (!host_.SaveProject(project, args.size() > 1 ? ExpandUserPath(args[1]) : "", error)) {
      *error = "save: " + *error;
      return false;
    }
    out_ << "saved " << project->path << "\n";
    return true;
  }
  if (command == "close") {
    if (!ExpectArgs(args, 0, 1, error)) return false;
    // Any other word is refused rather than ignored, so a mistyped option gets an error of its
    // own.
    bool discard = args.size() > 1 && args[1] == "--discard";
    if (args.size() > 1 && !discard) {
      *error = "close: unknown option " + Shown(args[1]);
      return false;
    }
    if (project && project->dirty && !discard) {
      *error = "close: the project has unsaved changes; save it or use 'close --discard'";
      return false;
    }
    if (!host_.CloseProject(host_.CurrentProjectIndex(), error)) return false;
    out_ << "closed; tab " << host_.CurrentProjectIndex() << " is current\n";
    return true;
  }
  if (command == "projects") {
    const auto& projects = host_.Projects();
    for (size_t i = 0; i < projects.size(); ++i) {
      out_ << (static_cast<int>(i) == host_.CurrentProjectIndex() ? "* " : "  ") << i << " "
           << ProjectLabel(*projects[i]) << (projects[i]->dirty ? " [modified]" : "") << "\n";
    }
    return true;
  }
  if (command == "tab") {
    int index = 0;
    if (!ExpectArgs(args, 1, 1, error) || !ParseIndex(args, 1, "the tab index", &index, error)) {
      return false;
    }
    if (!host_.SelectProject(index)) {
      *error = "tab: there is no project tab " + args[1];
      return false;
    }
    out_ << "tab " << index << " is current\n";
    return true;
  }
  if (command == "tracks") {
    PrintTracks();
    return true;
  }
  if (command == "add-track") {
    if (!ExpectArgs(args, 0, 1, error)) return false;
    // Checked before the track is added, so a refused name leaves the project as it was.
    if (args.size() > 1 && !CanWriteRppToken(args[1])) {
      *error = "add-track: a project file cannot hold this name";
      return false;
    }
    HostTrack* track = host_.AddTrack(project, args.size() > 1 ? args[1] : "");
    host_.AddUndoPoint(project, "Insert new track", UNDO_STATE_TRACKCFG);
    out_ << "track " << project->tracks.size() << " " << FormatGuid(track->guid) << "\n";
    return true;
  }
  if (command == "select-track") {
    int number = 0;
    if (!ExpectArgs(args, 1, 1, error) ||
        !ParseIndex(args, 1, "the track number", &number, error)) {
      return false;
    }
    // Track numbers start at 1, as 'tracks' prints them, while the list starts at 0. With three
    // tracks, 1 to 3 are accepted and 3 means element 2.
    if (number < 1 || number > static_cast<int>(project->tracks.size())) {
      *error = "select-track: there is no track " + args[1] + " (the project has " +
               std::to_string(project->tracks.size()) + ")";
      return false;
    }
    // Goes over every track, so selecting one also clears the others. The change counter rises,
    // but this command records no undo point.
    for (size_t i = 0; i < project->tracks.size(); ++i) {
      project->tracks[i]->selected = static_cast<int>(i) == number - 1;
    }
    ++project->changeCount;
    out_ << "track " << number << " selected\n";
    return true;
  }
  if (command == "markers") {
    PrintMarkers();
    return true;
  }
  if (command == "add-marker" || command == "add-region") {
    bool region = command == "add-region";
    double start = 0, end = 0;
    // The name follows the times: args[3] for a region, args[2] for a marker. The same number
    // gives the allowed count, 2 to 3 arguments for a region and 1 to 2 for a marker.
    size_t nameIndex = region ? 3 : 2;
    if (!ExpectArgs(args, nameIndex - 1, nameIndex, error) ||
        !ParseSeconds(args, 1, region ? "the start" : "the position", &start, error) ||
        (region && !ParseSeconds(args, 2, "the end", &end, error))) {
      return false;
    }
    if (region && end < start) {
      *error = "add-region: the end lies before the start";
      return false;
    }
    // Has its own message because equal times are a likely slip with a simple way out: a marker.
    if (region && end == start) {
      *error = "add-region: a region needs an end after its start (use add-marker for a point)";
      return false;
    }
    std::string name = args.size() > nameIndex ? args[nameIndex] : "";
    if (!CanWriteRppToken(name)) {
      *error = command + ": a project file cannot hold this name";
      return false;
    }
    HostMarker* marker = host_.AddMarker(project, region, start, end, name, -1, 0);
    host_.AddUndoPoint(project, region ? "Insert region" : "Insert marker", UNDO_STATE_MISCCFG);
    out_ << (region ? "region " : "marker ") << marker->number << " " << FormatGuid(marker->guid)
         << "\n";
    return true;
  }
  if (command == "delete-marker") {
    int index = 0;
    if (!ExpectArgs(args, 1, 1, error) || !ParseIndex(args, 1, "the index", &index, error)) {
      return false;
    }
    // INDEX is the position that 'markers' prints first, counted from 0. It is not the marker's
    // number, which can differ.
    if (index < 0 || index >= static_cast<int>(project->markers.size())) {
      *error = "delete-marker: there is no marker or region at index " + args[1];
      return false;
    }
    project->EraseMarker(static_cast<size_t>(index));
    project->MarkChanged();
    host_.AddUndoPoint(project, "Remove marker", UNDO_STATE_MISCCFG);
    out_ << "deleted index " << index << "\n";
    return true;
  }
  if (command == "arrange-view") {
    if (args.size() != 1 && args.size() != 3) {
      *error = "arrange-view: give START END, or nothing to print";
      return false;
    }
    if (args.size() == 3) {
      double start = 0, end = 0;
      if (!ParseSeconds(args, 1, "the start", &start, error) ||
          !ParseSeconds(args, 2, "the end", &end, error)) {
        return false;
      }
      // Written as a negation so that values that cannot be compared, such as NaN, are refused
      // along with equal and reversed ones.
      if (!(end > start)) {
        *error = "arrange-view: the end must be after the start";
        return false;
      }
      project->arrangeViewStart = start;
      project->arrangeViewEnd = end;
    }
    out_ << "arrange-view " << FormatRppNumber(project->arrangeViewStart) << " "
         << FormatRppNumber(project->arrangeViewEnd) << "\n";
    return true;
  }
  if (command == "track-lane") {
    int number = 0;
    if (!ExpectArgs(args, 1, 3, error) ||
        !ParseIndex(args, 1, "the track number", &number, error)) {
      return false;
    }
    if (number < 1 || number > static_cast<int>(project->tracks.size())) {
      *error = "track-lane: there is no track " + args[1];
      return false;
    }
    HostTrack& track = *project->tracks[static_cast<size_t>(number - 1)];
    // The word count picks the case: two words print, three must end in 'default', and four set
    // the lane.
    if (args.size() == 3) {
      if (args[2] != "default") {
        *error = "track-lane: give TOP HEIGHT, or 'default'";
        return false;
      }
      track.laneTop.reset();
      track.laneHeight.reset();
    } else if (args.size() == 4) {
      double top = 0, height = 0;
      // Both numbers are parsed before either is stored, so a bad HEIGHT cannot leave a new TOP
      // behind.
      if (!TryParseRppDouble(args[2], &top) || !TryParseRppDouble(args[3], &height)) {
        *error = "track-lane: TOP and HEIGHT must be numbers of pixels";
        return false;
      }
      track.laneTop = top;
      track.laneHeight = height;
    }
    out_ << "track-lane " << number;
    if (track.laneTop && track.laneHeight) {
      out_ << " " << FormatRppNumber(*track.laneTop) << " " << FormatRppNumber(*track.laneHeight);
    } else {
      out_ << " default";
    }
    out_ << "\n";
    return true;
  }
  if (command == "cursor") {
    if (!ExpectArgs(args, 0, 1, error)) return false;
    if (args.size() > 1) {
      double position = 0;
      if (!ParseSeconds(args, 1, "the position", &position, error)) return false;
      project->cursor = position;
    }
    out_ << "cursor " << FormatRppNumber(project->cursor) << "\n";
    return true;
  }
  if (command == "time-selection") {
    if (!ExpectArgs(args, 0, 2, error)) return false;
    if (args.size() == 2) {
      if (args[1] != "clear") {
        *error = "time-selection: give START END, or 'clear'";
        return false;
      }
      // A cleared selection is stored as 0 to 0, and it prints that way too.
      project->selectionStart = project->selectionEnd = 0;
      ++project->changeCount;
    } else if (args.size() == 3) {
      double start = 0, end = 0;
      if (!ParseSeconds(args, 1, "the start", &start, error) ||
          !ParseSeconds(args, 2, "the end", &end, error)) {
        return false;
      }
      // The ends may come in either order: "time-selection 8 3" stores 3 to 8. This differs from
      // 'add-region' and 'arrange-view', which refuse a reversed range.
      project->selectionStart = std::min(start, end);
      project->selectionEnd = std::max(start, end);
      ++project->changeCount;
    }
    out_ << "time selection " << FormatRppNumber(project->selectionStart) << " "
         << FormatRppNumber(project->selectionEnd) << "\n";
    return true;
  }
  if (command == "offset") {
    if (!ExpectArgs(args, 0, 1, error)) return false;
    if (args.size() > 1) {
      double offset = 0;
      // The last argument allows values below 0, since an offset shifts the shown time and is no
      // place on the timeline.
      if (!ParseSeconds(args, 1, "the offset", &offset, error, true)) return false;
      project->timeOffset = offset;
      host_.AddUndoPoint(project, "Project settings", UNDO_STATE_MISCCFG);
    }
    out_ << "offset " << FormatRppNumber(project->timeOffset) << "\n";
    return true;
  }
  if (command == "frame-rate") {
    if (!ExpectArgs(args, 0, 1, error)) return false;
    if (args.size() > 1) {
      const FrameRateName* found = nullptr;
      for (const FrameRateName& rate : kFrameRates) {
        // Compares text, not numbers, so "24.0" is unknown although "24" is listed.
        if (args[1] == rate.name) found = &rate;
      }
      if (!found) {
        *error = "frame-rate: unknown rate " + Shown(args[1]) +
                 " (23.976, 24, 25, 29.97df, 29.97nd, 30, 48, 50 or 60)";
        return false;
      }
      project->frameBase = found->base;
      project->frameDrop = found->drop;
      host_.AddUndoPoint(project, "Project settings", UNDO_STATE_MISCCFG);
    }
    bool drop = false;
    double rate = project->FrameRate(&drop);
    // Rounds to three decimals, so a rate of 23.976023976 prints as 23.976.
    out_ << "frame rate " << FormatRppNumber(std::round(rate * 1000) / 1000)
         << (drop ? " drop-frame" : "") << "\n";
    return true;
  }
  if (command == "play" || command == "pause" || command == "stop") {
    if (!ExpectArgs(args, 0, 0, error)) return false;
    if (command == "play") host_.Play();
    if (command == "pause") host_.Pause();
    if (command == "stop") host_.Stop();
    // Reads the state after the call, because 'pause' can also resume and the command name alone
    // does not tell the outcome.
    const char* state = project->playState == kPlaying  ? "playing"
                        : project->playState == kPaused ? "paused"
                                                        : "stopped";
    out_ << state << " at " << FormatRppNumber(project->playPosition) << "\n";
    return true;
  }
  if (command == "advance") {
    double millis = 0;
    if (!ExpectArgs(args, 1, 1, error)) return false;
    if (!TryParseRppDouble(args[1], &millis) || millis < 0) {
      *error = (IsRppNumberOutOfRange(args[1])
                    ? "advance: the time is out of range, got "
                    : "advance: the time must be a number of milliseconds of 0 or more, got ") +
               Shown(args[1]);
      return false;
    }
    // The command takes milliseconds and the host seconds: 1500 becomes 1.5.
    host_.Advance(millis / 1000.0);
    out_ << "play position "
         << FormatRppNumber(project->playState ? project->playPosition : project->cursor) << "\n";
    return true;
  }
  if (command == "undo" || command == "redo") {
    if (!ExpectArgs(args, 0, 0, error)) return false;
    // Taken before the step, because undoPosition moves with it. Undo names the entry at the
    // current position and redo the one after it; the bounds test keeps redo from reading past the
    // end of the list.
    std::string description = command == "undo"
                                  ? project->undo[project->undoPosition].description
                                  : (project->undoPosition + 1 < project->undo.size()
                                         ? project->undo[project->undoPosition + 1].description
                                         : "");
    bool done = command == "undo" ? host_.Undo(project) : host_.Redo(project);
    if (!done) {
      *error = command + ": nothing to " + command;
      return false;
    }
    out_ << command << " " << QuoteRppToken(description) << "\n";
    return true;
  }
  if (command == "undo-point") {
    if (!ExpectArgs(args, 1, 1, error)) return false;
    host_.AddUndoPoint(project, args[1].c_str(), UNDO_STATE_ALL);
    out_ << "undo point " << QuoteRppToken(args[1]) << "\n";
    return true;
  }
  if (command == "history") {
    PrintHistory();
    return true;
  }
  if (command == "ext-state" || command == "global-ext-state") {
    if (!ExpectArgs(args, 0, 1, error)) return false;
    // Both commands share one printer and differ in the map they pass. An empty section name means
    // all sections.
    PrintExtState(command == "ext-state" ? project->extState : host_.GlobalExtState(),
                  args.size() > 1 ? args[1] : "");
    return true;
  }
  if (command == "action") {
    if (!ExpectArgs(args, 1, 1, error)) return false;
    int id = host_.LookupCommand(args[1]);
    // An id of 0 stands for a name that was not found. An action that was found but that no hook
    // handled is not an error; the output says "not handled".
    if (id == 0) {
      *error = "action: no action is registered as " + Shown(args[1]);
      return false;
    }
    bool handled = host_.RunAction(id);
    out_ << "action " << id << (handled ? " handled" : " not handled") << "\n";
    return true;
  }
  if (command == "answer") {
    int answer = 0;
    if (!ExpectArgs(args, 1, 3, error) || !ParseIndex(args, 1, "the button", &answer, error)) {
      return false;
    }
    double afterMs = 0;
    // The delay needs both of its words, so "answer 6 after" is refused although the count test
    // lets it through. The upper bound of 1e9 ms, about 11.6 days, also keeps the rounding below
    // within range.
    if (args.size() > 2 &&
        (args.size() != 4 || args[2] != "after" || !TryParseRppDouble(args[3], &afterMs) ||
         afterMs < 0 || afterMs > 1e9)) {
      *error = "answer: expected \"answer BUTTON [after MILLISECONDS]\"";
      return false;
    }
    if (answer < kFirstAnswer || answer > kLastAnswer) {
      *error =
          "answer: the button must be 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes or "
          "7 No, got " +
          args[1];
      return false;
    }
    // Rounds to whole milliseconds: 2.5 becomes 3. A delay of 0.4 becomes 0 and is then left out
    // of the printed line.
    const auto waitMs = static_cast<uint64_t>(std::llround(afterMs));
    host_.QueueMessageBoxAnswer(answer, waitMs);
    out_ << "next message box answers " << answer;
    if (waitMs > 0) out_ << " after " << waitMs << " ms";
    out_ << "\n";
    return true;
  }
  if (command == "load-extension") {
    if (!ExpectArgs(args, 1, 1, error)) return false;
    if (!host_.LoadExtension(ExpandUserPath(args[1]), error)) {
      *error = "load-extension: " + *error;
      return false;
    }
    // The entry point's result is printed as it is and does not decide whether the command
    // succeeds, so a script has to look at the output for it.
    out_ << "extension loaded; ReaperPluginEntry returned " << host_.ExtensionEntryResult() << "\n";
    return true;
  }
  if (command == "unload-extension") {
    if (!ExpectArgs(args, 0, 0, error)) return false;
    if (!host_.IsExtensionLoaded()) {
      *error = "unload-extension: no extension is loaded";
      return false;
    }
    host_.UnloadExtension();
    // Counted after unloading, so anything above 0 shows registrations that outlived the
    // extension.
    out_ << "extension unloaded; " << host_.LiveRegistrations().size() << " registration(s) left\n";
    return true;
  }
  if (command == "registrations") {
    for (const Registration& r : host_.LiveRegistrations()) out_ << r.name << "\n";
    return true;
  }
  if (command == "extensions-menu") {
    if (!ExpectArgs(args, 0, 1, error)) return false;
    if (args.size() == 2) {
      if (!host_.PickExtensionsMenuItem(args[1], error)) {
        *error = "extensions-menu: " + *error;
        return false;
      }
      out_ << "ran " << QuoteRppToken(args[1]) << "\n";
      return true;
    }
    HMENU menu = host_.ShowExtensionsMenu();
    if (!menu) {
      *error = "extensions-menu: no extension added the Extensions menu";
      return false;
    }
    PrintMenu(menu, 0);
    return true;
  }
  if (command == "save-file-answer") {
    if (!ExpectArgs(args, 1, 1, error)) return false;
    // An empty answer stands for cancelling the dialog. A file really named "cancel" can be given
    // as "./cancel".
    host_.QueueSaveFileAnswer(args[1] == "cancel" ? "" : ExpandUserPath(args[1]));
    out_ << "next save-file dialog answers " << QuoteRppToken(args[1]) << "\n";
    return true;
  }
  if (command == "accelerator") {
    if (!ExpectArgs(args, 0, 0, error)) return false;
    out_ << "accelerator answered " << host_.LastAcceleratorAnswer();
    if (host_.LastKeyAction() != 0) out_ << "; ran action " << host_.LastKeyAction();
    out_ << "\n";
    return true;
  }
  if (command == "quit" || command == "exit") {
    if (!ExpectArgs(args, 0, 1, error)) return false;
    bool discard = args.size() > 1 && args[1] == "--discard";
    if (args.size() > 1 && !discard) {
      *error = command + ": unknown option " + Shown(args[1]);
      return false;
    }
    std::string which;
    // With --discard the projects are not looked at. Otherwise one unsaved tab is enough to
    // refuse, even if it is not the current one.
    if (!discard && HasUnsavedProjects(&which)) {
      *error = command + ": unsaved changes in " + which + "; save, or use 'quit --discard'";
      return false;
    }
    // Only sets the flag; Run sees it before reading the next line, and skips its warning about
    // unsaved changes.
    quit_ = true;
    return true;
  }
  if (IsWindowCommand(command)) return RunWindowCommand(host_, args, out_, error);
  if (IsColorThemeCommand(command)) return RunColorThemeCommand(args, out_, error);
  *error = "unknown command " + Shown(command) + " (type 'help' for the list)";
  return false;
}

// Numbers tracks from 1, as 'select-track' and 'track-lane' expect them.
void CommandShell::PrintTracks() {
  HostProject* project = host_.CurrentProject();
  for (size_t i = 0; i < project->tracks.size(); ++i) {
    const HostTrack& track = *project->tracks[i];
    out_ << i + 1 << " " << QuoteRppToken(track.name) << " " << FormatGuid(track.guid)
         << (track.selected ? " selected" : "") << "\n";
  }
}

// Prints the index from 0 for 'delete-marker', followed by the marker's own number. The end is
// printed for regions alone, as in "0 region 1 2-5".
void CommandShell::PrintMarkers() {
  HostProject* project = host_.CurrentProject();
  for (size_t i = 0; i < project->markers.size(); ++i) {
    const HostMarker& m = *project->markers[i];
    out_ << i << " " << (m.isRegion ? "region " : "marker ") << m.number << " "
         << FormatRppNumber(m.start);
    if (m.isRegion) out_ << "-" << FormatRppNumber(m.end);
    out_ << " " << QuoteRppToken(m.name) << " lane " << m.lane << " color " << m.color << " "
         << FormatGuid(m.guid) << (m.selected ? " selected" : "") << (m.hidden ? " hidden" : "")
         << "\n";
  }
}

// Prints depth first, with two spaces per level, so a submenu's entries follow right below the
// entry that opens it.
void CommandShell::PrintMenu(HMENU__* menu, int depth) {
  for (const windowing::MenuItem& item : host_.Windows().MenuItems(menu)) {
    out_ << std::string(static_cast<size_t>(depth) * 2, ' ');
    if (item.IsSeparator()) {
      out_ << "----\n";
      continue;
    }
    out_ << item.text;
    if (item.IsGrayed()) out_ << " (grayed)";
    if (item.IsChecked()) out_ << " (checked)";
    out_ << "\n";
    // For an entry with MF_POPUP the id holds the submenu's handle instead of a command number, as
    // in Win32, so the cast is valid only behind this test.
    if (item.flags & MF_POPUP) PrintMenu(reinterpret_cast<HMENU>(item.id), depth + 1);
  }
}

void CommandShell::PrintHistory() {
  HostProject* project = host_.CurrentProject();
  for (size_t i = 0; i < project->undo.size(); ++i) {
    // Entry 0 is the state before any undo point, so it gets a fixed text instead of its
    // description. The star marks undoPosition, where 'undo' would start.
    out_ << (i == project->undoPosition ? "* " : "  ") << i << " "
         << (i == 0 ? "(initial state)" : QuoteRppToken(project->undo[i].description)) << "\n";
  }
}

// A section that does not exist prints nothing and raises no error, so empty output can mean an
// unknown name as well as no stored keys.
void CommandShell::PrintExtState(const ExtStateMap& state, const std::string& section) {
  auto print = [&](const std::string& name, const ExtStateKeys& keys) {
    for (const auto& [key, value] : keys) {
      // Values may hold line breaks; escaping them keeps one entry per line for scripts that read
      // the output.
      out_ << name << " " << key << " = " << EscapeToOneLine(value) << "\n";
    }
  };
  if (section.empty()) {
    for (const auto& [name, keys] : state) print(name, keys);
  } else if (auto it = state.find(section); it != state.end()) {
    print(it->first, it->second);
  }
}

}  // namespace vlt3::host
