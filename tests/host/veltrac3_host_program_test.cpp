// veltrac3-host driven by scripts, as a user or a later test drives it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "host/command_shell.h"
#include "host_test_support.h"

namespace vlt3::host {
namespace {

// Runs veltrac3-host as a child process on scripts written to a scratch folder, then compares its
// exit code, output and error text. RunHost does the work for these tests: it forks, sends both
// streams to files, waits, and reads the files into a ProgramRun. The exit codes seen here are 0
// for a run without errors, 1 when a command or the start-up failed, and 2 for a bad command line.
// Two tests skip the process and feed a CommandShell from string streams, which lets them look at
// the Host afterwards.
struct ProgramRun {
  // Stays -1 when the program did not exit by itself, for example when a signal ended it, so it
  // equals none of the codes expected below.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the program with the arguments, its output in files, and waits at most 60 s.
ProgramRun RunHost(const test::ScratchFolder& scratch, std::vector<std::string> args) {
  // Output goes to files and not to pipes: the parent reads only after the end, and a full pipe
  // would block the child. The names repeat from run to run, which is harmless because each run
  // truncates them and the earlier text was already copied.
  std::string outPath = scratch.File("stdout.txt");
  std::string errPath = scratch.File("stderr.txt");
  // The first argument is the program's own path by convention, and execv below also takes the
  // path from there.
  args.insert(args.begin(), VLT3_HOST_PROGRAM);
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // With standard input at /dev/null the program reads an end of file at once, so it cannot hang
    // waiting for someone to type.
    int in = open("/dev/null", O_RDONLY);
    dup2(out, 1);
    dup2(err, 2);
    dup2(in, 0);
    // execv wants pointers to writable text with a null pointer at the end. They point into args,
    // which must not change between here and the call.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv failed. _exit leaves without running the exit handlers or flushing the
    // buffers copied from the test process, which would otherwise print its pending output twice.
    _exit(127);
  }
  ProgramRun run;
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // With WNOHANG the call returns 0 while the child is still running, so the loop can watch the
  // deadline between naps of 10 ms.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // The killed child still has to be collected, or it would stay behind as a zombie. Its
      // status then normally shows a signal and not an exit, which keeps exitCode at -1.
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "veltrac3-host did not finish within 60 s";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.out = test::ReadWholeFile(outPath);
  run.err = test::ReadWholeFile(errPath);
  return run;
}

TEST(Veltrac3HostProgramTest, OpensAddsSavesReopensAndLists) {
  test::ScratchFolder scratch;
  std::string start = scratch.File("start.rpp");
  std::string show = scratch.File("show.rpp");
  std::string script = scratch.File("script.txt");
  test::WriteWholeFile(start, "<REAPER_PROJECT 0.1 \"7.71/linux-x86_64\" 1\r\n>\r\n");
  // The script saves under a second name and opens that file in another tab, so the listing at the
  // end comes from what was written to disk and not from the project edited in memory.
  test::WriteWholeFile(script,
                       "# a first show\n"
                       "open " +
                           start +
                           "\n"
                           "add-track Lights\n"
                           "add-marker 1.5 \"First cue\"\n"
                           "add-region 4 8 Chorus\n"
                           "save " +
                           show +
                           "\n"
                           "open --tab " +
                           show +
                           "\n"
                           "markers\n"
                           "quit\n");
  ProgramRun run = RunHost(scratch, {"--empty", "--no-extension", "--quiet", "--resource-dir",
                                     scratch.File("res"), "--script", script});
  // The closing quit asks for nothing to be discarded, so an exit code of 0 also shows that the
  // save left no unsaved changes.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Tabs count from 0, so the reopened show is in tab 1 beside the project it was made from.
  EXPECT_NE(run.out.find("opened " + show + " in tab 1: 1 track(s), 2 marker(s)/region(s)\n"),
            std::string::npos)
      << run.out;
  // The leading 0 is the index in time order and the 1 after "marker" its number. The region below
  // also has number 1, as regions are numbered apart, and sits on lane 1.
  EXPECT_NE(run.out.find("0 marker 1 1.5 \"First cue\" lane 0 color 0 {"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("1 region 1 4-8 Chorus lane 1 color 0 {"), std::string::npos) << run.out;
}

TEST(Veltrac3HostProgramTest, BadCommandsAreReportedAndChangeNothing) {
  test::ScratchFolder scratch;
  std::string script = scratch.File("script.txt");
  test::WriteWholeFile(script,
                       "add-marker 2 Keep\n"
                       "frobnicate\n"
                       "add-marker two Lost\n"
                       "add-region 5 1\n"
                       "open\n"
                       "markers\n"
                       "quit\n"
                       "add-marker 1e309 Huge\n"
                       "select-track 4294967296\n"
                       "quit --discard\n");
  ProgramRun run = RunHost(scratch, {"--empty", "--no-extension", "--quiet", "--resource-dir",
                                     scratch.File("res"), "--script", script});
  // One failed command is enough for exit code 1, even though the later commands ran and the final
  // quit succeeded.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "error: line 2: unknown command 'frobnicate' (type 'help' for the list)\n"
            "error: line 3: add-marker: the position must be a number of seconds, got 'two'\n"
            "error: line 4: add-region: the end lies before the start\n"
            "error: line 5: open: the project file path is missing (see 'help')\n"
            "error: line 7: quit: unsaved changes in tab 0 (unsaved); save, or use 'quit "
            "--discard'\n"
            "error: line 8: add-marker: the position is out of range, got '1e309'\n"
            "error: line 9: select-track: the track number is out of range, got '4294967296'\n");
  // The listing runs after the first four errors, and of the three add commands before it only the
  // valid one may have left a trace.
  EXPECT_NE(run.out.find("0 marker 1 2 Keep lane 0"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Lost"), std::string::npos) << run.out;
}

TEST(Veltrac3HostProgramTest, LoadsTheExtensionBeforeItOpensTheProject) {
  test::ScratchFolder scratch;
  std::string show = scratch.File("show.rpp");
  std::string script = scratch.File("script.txt");
  // The block inside EXTENSIONS is handed to the extension's handler while the project is read.
  // Had the project been opened first, no handler would have been there to take it.
  test::WriteWholeFile(show,
                       "<REAPER_PROJECT 0.1 \"7.71/linux-x86_64\" 1\r\n  <EXTENSIONS\r\n"
                       "    <FIXTURE\r\n      VALUE hello\r\n    >\r\n  >\r\n>\r\n");
  // Undone back to the state the project was opened with, the handler gets its block again.
  test::WriteWholeFile(script, "undo-point Change\nundo\next-state Fixture\n");
  ProgramRun run =
      RunHost(scratch, {"--extension", VLT3_FIXTURE_EXTENSION, "--quiet", "--resource-dir",
                        scratch.File("res"), "--script", script, show});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The value appears only if the handler received its block, and kept or regained it through the
  // undo.
  EXPECT_NE(run.out.find("Fixture value = hello\n"), std::string::npos) << run.out;
}

TEST(Veltrac3HostProgramTest, HelpListsTheCommands) {
  test::ScratchFolder scratch;
  ProgramRun run = RunHost(scratch, {"--help"});
  EXPECT_EQ(run.exitCode, 0);
  for (const char* command :
       {"open [--tab]", "save [PATH]", "add-track", "add-marker", "add-region", "cursor",
        "time-selection", "play", "stop", "undo", "redo", "history", "markers", "ext-state",
        "load-extension", "quit"}) {
    EXPECT_NE(run.out.find(command), std::string::npos) << command;
  }
  // A bad command line gives 2, which callers can tell from the 1 of a failed script. The message
  // names the option that was not understood.
  ProgramRun bad = RunHost(scratch, {"--bogus"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.err, "veltrac3-host: unknown option '--bogus' (see --help)\n");
  ProgramRun two = RunHost(scratch, {"--no-extension", "first.rpp", "second.rpp"});
  EXPECT_EQ(two.exitCode, 2);
  EXPECT_EQ(two.err, "veltrac3-host: only one project may be given (see --help)\n");
}

TEST(Veltrac3HostProgramTest, StartsOnTheDemoShowWithTheBuiltExtension) {
  test::ScratchFolder scratch;
  std::string script = scratch.File("script.txt");
  test::WriteWholeFile(script, "markers\nregistrations\n");
  // Neither a project, --empty nor an extension option is given, so the program has to fall back
  // on its demo show and the built extension. The script has no quit either; reaching its end
  // finishes the run normally.
  ProgramRun run = RunHost(scratch, {"--resource-dir", scratch.File("res"), "--script", script});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("demo show opened as a new project"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("ReaperPluginEntry returned 1"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"Lights up\""), std::string::npos) << run.out;
  // The registration list shows that the extension did more than return from its entry point: its
  // menu hook is in place.
  EXPECT_NE(run.out.find("hookcustommenu\n"), std::string::npos) << run.out;

  // --quiet leaves what the commands print alone.
  ProgramRun quiet =
      RunHost(scratch, {"--quiet", "--resource-dir", scratch.File("res"), "--script", script});
  EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
  // Searching backwards from position 0 matches only at the very start, so this demands that
  // nothing is printed before the first marker.
  EXPECT_EQ(quiet.out.rfind("0 marker 0 2 \"Lights up\" ", 0), 0u) << quiet.out;
  EXPECT_EQ(quiet.out.find("demo show"), std::string::npos) << quiet.out;
  EXPECT_EQ(quiet.out.find("simulating REAPER"), std::string::npos) << quiet.out;
}

// The shell's roads into the extension: the Extensions menu, keys through the accelerators,
// the save-file dialog's answers, and the REAPER version of the run.
TEST(Veltrac3HostProgramTest, DrivesTheExtensionThroughMenuKeysAndDialogs) {
  test::ScratchFolder scratch;
  std::string script = scratch.File("script.txt");
  // The wrong menu path stands between two good ones, so the last of them shows that the failure
  // harmed nothing. The answer for the save-file dialog is given before the action that opens it,
  // and the extension is unloaded last, when all its registrations must go.
  test::WriteWholeFile(script,
                       "advance 1\n"
                       "extensions-menu\n"
                       "extensions-menu \"Veltrac3/Show UI\"\n"
                       "extensions-menu \"Veltrac3/No such entry\"\n"
                       "extensions-menu \"Veltrac3/Show UI\"\n"
                       "key K\n"
                       "accelerator\n"
                       "save-file-answer cancel\n"
                       "action VLT3_SaveDiagnosticLog\n"
                       "unload-extension\n");
  ProgramRun run = RunHost(scratch, {"--quiet", "--reaper-version", "7.72/linux-x86_64",
                                     "--resource-dir", scratch.File("res"), "--script", script});
  EXPECT_EQ(run.exitCode, 1) << run.err;  // the one entry that does not exist
  // Entries below a submenu are indented by two spaces, and the path in the script joins both
  // levels with a slash.
  EXPECT_NE(run.out.find("----\nVeltrac3\n  Show UI\n  Save diagnostic log...\n  Events\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("ran \"Veltrac3/Show UI\"\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("the Extensions menu has no entry 'No such entry' here"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("accelerator answered -666\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" handled\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("extension unloaded; 0 registration(s) left\n"), std::string::npos)
      << run.out;

  // The same script runs again without --quiet, because the start-up line that names the simulated
  // version is held back by that option. Only this line is checked, not the exit code.
  ProgramRun noisy = RunHost(scratch, {"--reaper-version", "7.70/linux-x86_64", "--empty",
                                       "--resource-dir", scratch.File("res"), "--script", script});
  EXPECT_NE(noisy.out.find("simulating REAPER 7.70/linux-x86_64"), std::string::npos) << noisy.out;
}

// The global ext-state is read from the resource folder given; a missing extension is noted
// and passed over, and one that cannot be loaded stops the program before any command.
TEST(Veltrac3HostProgramTest, TheResourceFolderAndExtensionOptionsAreHonoured) {
  test::ScratchFolder scratch;
  const std::string resources = scratch.File("res");
  // The folder must exist before the file can be written into it, and the file before the program
  // starts, since that is when it is read.
  std::filesystem::create_directories(resources);
  test::WriteWholeFile(resources + "/reaper-extstate.ini", "[Show]\nlast=Intro\n");
  const std::string script = scratch.File("script.txt");
  test::WriteWholeFile(script, "global-ext-state Show\n");
  const std::string missing = scratch.File("missing.so");
  const std::string notALibrary = scratch.File("text.so");
  // The file exists but is no shared library, so it gets past the check for existence and fails
  // only when loaded.
  test::WriteWholeFile(notALibrary, "not a library\n");
  struct Case {
    std::string extension;
    int exitCode;
    std::string note;  // in the output
    // Whether the script's command printed its line, which tells a run that carried on from one
    // that stopped early.
    bool ranScript;
  };
  const Case cases[] = {
      {"", 0, "no extension loaded (--no-extension)\n", true},
      {missing, 0, "no extension loaded: " + missing + " does not exist\n", true},
      {notALibrary, 1, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    std::vector<std::string> args = {"--empty", "--resource-dir", resources, "--script", script};
    if (c.extension.empty()) {
      args.push_back("--no-extension");
    } else {
      args.insert(args.end(), {"--extension", c.extension});
    }
    ProgramRun run = RunHost(scratch, args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.out.find(c.note), std::string::npos) << run.out;
    // Both sides are booleans, so the check works in both directions: where the program stops at
    // the extension, the line must not appear.
    EXPECT_EQ(run.out.find("Show last = Intro\n") != std::string::npos, c.ranScript) << run.out;
    if (c.exitCode != 0) {
      EXPECT_EQ(run.err.rfind("veltrac3-host: ", 0), 0u) << run.err;
    }
  }
}

TEST(Veltrac3HostProgramTest, RefusesOutOfRangeValuesAndMalformedCommandsClearly) {
  test::ScratchFolder scratch;
  std::string script = scratch.File("script.txt");
  std::string longName(10000, 'x');
  std::string missingFolder = scratch.File("missing") + "/show.rpp";
  test::WriteWholeFile(script,
                       "answer 9\n"
                       "add-marker -5\n"
                       "cursor -3\n"
                       "add-region 5 5\n"
                       "add-marker 1 \"Intro\n" +
                           longName +
                           "\n"
                           "save " +
                           missingFolder + "\n" + std::string(kMaxCommandBytes + 1, 'y') +
                           "\n"
                           "time-selection 4 2\n"
                           "offset -3600\n"
                           "save ~/home-show.rpp\n"
                           "quit\n");
  const char* savedHome = std::getenv("HOME");
  // Copied into a string at once, because the pointer from getenv may no longer be valid after
  // setenv.
  std::string home = savedHome ? savedHome : "";
  // Set before the run, since the child inherits the environment when it is forked. The ~ in the
  // script then leads into the scratch folder and not into a real home.
  setenv("HOME", scratch.Path().c_str(), 1);
  ProgramRun run = RunHost(scratch, {"--empty", "--no-extension", "--quiet", "--resource-dir",
                                     scratch.File("res"), "--script", script});
  setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "error: line 1: answer: the button must be 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 "
            "Ignore, 6 Yes or 7 No, got 9\n"
            "error: line 2: add-marker: the position must not lie before 0, got '-5'\n"
            "error: line 3: cursor: the position must not lie before 0, got '-3'\n"
            "error: line 4: add-region: a region needs an end after its start (use add-marker "
            "for a point)\n"
            "error: line 5: a quote in the command is never closed: 'add-marker 1 \"Intro'\n"
            "error: line 6: unknown command '" +
                std::string(60, 'x') +
                "...' (10000 bytes) (type 'help' for the list)\n"
                "error: line 7: save: cannot write " +
                missingFolder +
                ": No such file or directory\n"
                "error: line 8: the command is longer than 64 KiB, the most a command may have\n");
  // A time selection is kept in order, as REAPER keeps it; the start offset may be negative.
  EXPECT_NE(run.out.find("time selection 2 4\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("offset -3600\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("saved " + scratch.File("home-show.rpp") + "\n"), std::string::npos)
      << run.out;
}

TEST(Veltrac3HostProgramTest, ScriptLinesOverTheLimitAreRefusedWholeWhereverTheCutFalls) {
  struct Case {
    const char* what;
    std::string line;
    size_t tracks;  // after the line
    std::string err;
  };
  const std::string tooLong =
      "error: line 1: the command is longer than 64 KiB, the most a command may have\n";
  // In the first two cases a cut at the limit would leave "add-track" and blanks, a valid command
  // that adds a track without the name. The line must be refused whole, so no track is made. In
  // the third only trailing blanks lie past the limit, so nothing is lost and the track is added.
  const Case cases[] = {
      {"cut among blanks", "add-track" + std::string(kMaxCommandBytes, ' ') + "named", 0, tooLong},
      {"cut among tabs", "add-track" + std::string(kMaxCommandBytes, '\t') + "named", 0, tooLong},
      {"only blanks past the limit", "add-track named" + std::string(kMaxCommandBytes, ' '), 1, ""},
  };
  for (const Case& c : cases) {
    // A new host for each case, so the track count starts from 0 and shows what this line alone
    // did.
    Host host{HostOptions{.randomSeed = 7}};
    std::ostringstream out, err;
    CommandShell shell(host, out, err);
    std::istringstream in(c.line + "\n");
    shell.Run(in, false);
    EXPECT_EQ(host.CurrentProject()->tracks.size(), c.tracks) << c.what;
    // Compares only the text before the first warning. Without one, find returns npos and substr
    // takes the whole text.
    EXPECT_EQ(err.str().substr(0, err.str().find("warning:")), c.err) << c.what;
  }
}

// A command that cannot do what it was asked says so, and one that can does not refuse.
TEST(Veltrac3HostProgramTest, ShellReportsEveryRefusalAndNoSuccessAsOne) {
  Host host{HostOptions{.randomSeed = 7}};
  std::ostringstream out, err;
  CommandShell shell(host, out, err);
  // Three of the six lines ask for something impossible: two names for one track, an unknown frame
  // rate and a library that does not exist. The other three must pass without an error.
  std::istringstream in(
      "new\n"
      "close\n"
      "add-track one two\n"
      "frame-rate 99\n"
      "load-extension /nonexistent/reaper_none.so\n"
      "time-selection\n");
  // Run returns how many commands failed, matching the three error lines compared below.
  EXPECT_EQ(shell.Run(in, false), 3);
  // The new tab was closed again, which leaves the first project. The checks after it show that
  // the refused commands changed neither its tracks nor its frame rate.
  EXPECT_EQ(host.Projects().size(), 1u);
  EXPECT_TRUE(host.CurrentProject()->tracks.empty());
  EXPECT_EQ(host.CurrentProject()->frameBase, 30);
  EXPECT_FALSE(host.IsExtensionLoaded());
  EXPECT_EQ(err.str(),
            "error: line 3: add-track: expected 0 to 1 argument(s), got 2 (see 'help')\n"
            "error: line 4: frame-rate: unknown rate '99' (23.976, 24, 25, 29.97df, 29.97nd, 30, "
            "48, 50 or 60)\n"
            "error: line 5: load-extension: cannot load /nonexistent/reaper_none.so: "
            "/nonexistent/reaper_none.so: cannot open shared object file: No such file or "
            "directory\n");
  // Only the commands that worked write here. With no arguments, time-selection prints the current
  // selection, 0 to 0, and does not count as incomplete.
  EXPECT_EQ(out.str(),
            "new project in tab 1\n"
            "closed; tab 0 is current\n"
            "time selection 0 0\n");
}

TEST(Veltrac3HostProgramTest, RefusesFoldersAndDevicesAsProjects) {
  test::ScratchFolder scratch;
  ProgramRun folder = RunHost(scratch, {"--no-extension", "--quiet", "--resource-dir",
                                        scratch.File("res"), scratch.Path().string()});
  EXPECT_EQ(folder.exitCode, 1);
  EXPECT_EQ(folder.err,
            "veltrac3-host: " + scratch.Path().string() + " is a folder, not a project file\n");
  // Reading /dev/zero never comes to an end, so it has to be refused by its kind before any of it
  // is read. Otherwise the run would last until RunHost kills it after 60 seconds.
  ProgramRun device = RunHost(
      scratch, {"--no-extension", "--quiet", "--resource-dir", scratch.File("res"), "/dev/zero"});
  EXPECT_EQ(device.exitCode, 1);
  EXPECT_EQ(device.err,
            "veltrac3-host: /dev/zero is not a regular file (a device, pipe or socket), so it "
            "cannot be a project\n");
}

}  // namespace
}  // namespace vlt3::host
