// REAPER's functions as the host serves them through GetFunc. Each one is counted, can be
// removed or made to fail or return a chosen value, and checks the handles it is given.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "host/host_window_system.h"
#include "reaper/sdk/reaper_functions.h"
#include "reaper_host.h"

namespace vlt3::host {
namespace {

namespace sdk = vlt3::reaper::sdk;

// Callers hand REAPER "NeedBig" buffers without a size; REAPER's own callers use 4096 bytes.
constexpr int kNeedBigSize = 4096;

// Lets a string literal be a template argument. N counts the closing NUL, which View leaves off:
// "GetTrack" gives N = 9 and a view of 8 characters.
template <size_t N>
struct FunctionName {
  char text[N];
  constexpr FunctionName(const char (&name)[N]) { std::copy_n(name, N, text); }
  constexpr std::string_view View() const { return {text, N - 1}; }
};

// Adds one argument's text to a call's log line. The separator depends on `out` being non-empty,
// so each branch has to add some text, which is why null pointers and unknown types get a word of
// their own.
template <typename T>
void AppendArgument(std::string& out, T value) {
  if (!out.empty()) out += ", ";
  if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
    out += value ? "\"" + std::string(value) + "\"" : "null";
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_arithmetic_v<T>) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    // If the conversion fails, the appended range is empty and nothing from the unset buffer
    // reaches the log.
    out.append(buffer, ec == std::errc() ? end : buffer);
  } else if constexpr (std::is_pointer_v<T>) {
    out += value ? "ptr" : "null";
  } else {
    out += "?";
  }
}

// Turns a kReturn fault into the function's own return type. Numbers and bools come from
// fault.value, strings from fault.text; without a text, and for other pointer types, the real
// result stands. A returned string points into the fault, so it lives no longer than the fault's
// text does.
template <typename R>
R Override(const CallFault& fault, R result) {
  if constexpr (std::is_same_v<R, bool>) {
    return fault.value != 0;
  } else if constexpr (std::is_arithmetic_v<R>) {
    return static_cast<R>(fault.value);
  } else if constexpr (std::is_same_v<R, const char*>) {
    return fault.text ? fault.text->c_str() : result;
  } else {
    return result;
  }
}

// Declared without a body: the specialization below takes Impl's signature apart, so anything but
// a plain function pointer fails to compile.
template <FunctionName Name, auto Impl>
struct Served;

template <FunctionName Name, typename R, typename... A, R (*Impl)(A...)>
struct Served<Name, Impl> {
  // Has exactly Impl's signature, so its address can be handed out in Impl's place. The order
  // matters: the call is noted first, then a kFail fault may end it, then Impl runs, and last a
  // kReturn fault may replace the result.
  static R Call(A... args) {
    Host* host = Host::Current();
    // Without a host, Impl must not run, since H() dereferences Host::Current() unchecked. The
    // caller gets a zero, false or null result.
    if (!host) return R();
    std::string arguments;
    // The texts are built only when calls are logged; otherwise NoteCall gets an empty string and
    // the call costs no formatting. The comma fold keeps the arguments in order.
    if (host->IsCallLogging()) (AppendArgument(arguments, args), ...);
    host->NoteCall(Name.View(), std::move(arguments));
    const CallFault* fault = host->TakeFaultFor(Name.View());
    // A failing call returns before Impl, so it changes nothing in the project. A kReturn fault
    // further down differs: Impl has already done its work and just the returned value is swapped.
    if (fault && fault->kind == FaultKind::kFail) return R();
    if constexpr (std::is_void_v<R>) {
      Impl(args...);
    } else {
      R result = Impl(args...);
      // The fault is looked up anew after Impl has run instead of reusing the pointer taken before
      // it.
      fault = host->FaultFor(Name.View());
      if (fault && fault->kind == FaultKind::kReturn) return Override<R>(*fault, result);
      return result;
    }
  }
};

template <typename Fn, FunctionName Name, auto Impl>
std::pair<const std::string, void*> Entry() {
  // The cast to void* below erases the signature, so this is the last place where a difference
  // between Impl and the SDK's type can be caught.
  static_assert(std::is_same_v<decltype(Impl), Fn>, "served function differs from REAPER's");
  return {std::string(Name.View()), reinterpret_cast<void*>(&Served<Name, Impl>::Call)};
}

// Does no null check. Served::Call has already returned when there is no current host, so the
// functions in impl can rely on one.
Host& H() { return *Host::Current(); }
// Turns a caller's project handle into the host's project. The result may be null, which whoever
// uses it has to handle.
HostProject* P(ReaProject* project) { return H().ResolveProject(project); }

// Copies what fits and ends it with a NUL: "abcdef" into a size of 4 leaves "abc". A null buffer
// or a size of zero or less is ignored, so callers may pass optional buffers straight on.
void CopyOut(const std::string& text, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), count);
  buffer[count] = '\0';
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The setters below refuse infinities and
// NaN before they come here, as those have no integer result.
int Round(double value) { return static_cast<int>(std::lround(value)); }

// "RULER_LANE_COLOR:3" -> ("RULER_LANE_COLOR", 3)
bool SplitIndexedKey(const char* desc, std::string* key, int* index) {
  // Accepting null here lets GetSetProjectInfo_String pass its key on unchecked.
  if (!desc) return false;
  std::string_view text(desc);
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return false;
  *key = std::string(text.substr(0, colon));
  // The key has been written by now even if the number does not parse, so callers must go by the
  // return value and not by the key.
  return TryParseRppInt(text.substr(colon + 1), index);
}

// Two digits are the least width, not a limit: 7 gives "07" and 125 gives "125", so long hour
// counts stay whole.
std::string TwoDigits(long long value) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%02lld", value);
  return buffer;
}

// Time texts are made from whole numbers, so no locale can change them.
std::string FormatClock(double seconds, bool withHours) {
  // The sign is kept apart and the rest works on the magnitude, because / and % on a negative
  // number would give negative parts.
  bool negative = seconds < 0;
  // Rounding to whole milliseconds before splitting lets a carry run through the fields: 59.9996 s
  // becomes 60000 ms and prints as "1:00.000", not as 60 seconds.
  long long millis = std::llround(std::fabs(seconds) * 1000.0);
  long long s = millis / 1000;
  char buffer[64];
  // Hours show from 3600 s on even when not asked for: 3661.5 gives "1:01:01.500".
  if (withHours || s >= 3600) {
    std::snprintf(buffer, sizeof(buffer), "%s%lld:%02lld:%02lld.%03lld", negative ? "-" : "",
                  s / 3600, (s / 60) % 60, s % 60, millis % 1000);
  } else {
    std::snprintf(buffer, sizeof(buffer), "%s%lld:%02lld.%03lld", negative ? "-" : "", s / 60,
                  s % 60, millis % 1000);
  }
  return buffer;
}

// Gives measure.beat.hundredths with measure and beat counted from 1. At tempo 120 in 4/4, 2.5 s
// is 5 quarter notes, so one full measure and one beat have passed: "2.2.00".
std::string FormatMeasures(const HostProject& project, double seconds) {
  double quarterNotes = seconds * project.tempo / 60.0;
  double perMeasure = project.timeSignatureNum * 4.0 / project.timeSignatureDenom;
  // floor, not truncation, keeps the beat part from going negative before time zero: at tempo 120
  // in 4/4, -0.5 s is -1 quarter note, measure -1 with 3 beats passed, shown as "0.4.00".
  long long measure = static_cast<long long>(std::floor(quarterNotes / perMeasure));
  // Beats are counted in the signature's denominator: in 6/8 a measure is 3 quarter notes long and
  // holds 6 beats.
  double beats = (quarterNotes - measure * perMeasure) * project.timeSignatureDenom / 4.0;
  long long hundredths = std::llround(beats * 100.0);
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%lld.%lld.%02lld", measure + 1, hundredths / 100 + 1,
                hundredths % 100);
  return buffer;
}

std::string FormatPosition(const HostProject& project, double position, int mode) {
  // The project's time offset goes into the clock, seconds, sample and frame texts. The measure
  // texts use the bare position.
  double shown = position + project.timeOffset;
  // A negative mode means the mode the project's ruler shows.
  if (mode < 0) mode = project.rulerMode;
  bool drop = false;
  double rate = project.FrameRate(&drop);
  switch (mode) {
    case 1:
      return FormatMeasures(project, position) + " / " + FormatClock(shown, false);
    case 2:
    case 6:
    case 10:
      return FormatMeasures(project, position);
    case 3: {
      // The sign is taken from the rounded value, so -0.0001 s prints "0.000" without a minus.
      long long millis = std::llround(shown * 1000.0);
      char buffer[64];
      std::snprintf(buffer, sizeof(buffer), "%s%lld.%03lld", millis < 0 ? "-" : "",
                    std::llabs(millis) / 1000, std::llabs(millis) % 1000);
      return buffer;
    }
    case 4:
      // Samples are counted at a fixed 48000 per second, not at a rate of the project: 1.5 s gives
      // 72000.
      return std::to_string(std::llround(shown * 48000.0));
    case 5: {
      // Frames pass at the real rate and are counted at the nominal one; drop-frame skips
      // frame numbers 0 and 1 of every minute but each tenth.
      long long frames = std::llround(std::fabs(shown) * rate);
      // The nominal count of frames in a displayed second; a frame base that is not positive
      // counts as 30.
      long long perSecond = project.frameBase > 0 ? project.frameBase : 30;
      if (drop) {
        long long dropped = 2;
        // With a base of 30 and a rate of 30000/1001, ten minutes hold 17982 real frames. That is
        // 18 fewer than the 18000 labels, which are the two skipped in nine of the ten minutes.
        long long perTenMinutes = std::llround(rate * 600);
        long long perMinute = perSecond * 60 - dropped;
        long long tens = frames / perTenMinutes;
        long long rest = frames % perTenMinutes;
        frames += dropped * 9 * tens;
        // The first minute of each ten keeps its full 1800 labels and the others have 1798, hence
        // the shift by `dropped` before dividing. Frame 1799 stays 00:00:59;29; frame 1800 gives
        // 1798 / 1798 = 1, becomes 1802 and reads 00:01:00;02.
        if (rest > dropped) frames += dropped * ((rest - dropped) / perMinute);
      }
      long long s = frames / perSecond;
      return std::string(shown < 0 ? "-" : "") + TwoDigits(s / 3600) + ":" +
             TwoDigits((s / 60) % 60) + ":" + TwoDigits(s % 60) + (drop ? ";" : ":") +
             TwoDigits(frames % perSecond);
    }
    case 8:
      // A running frame count at the real rate; no numbers are skipped here, even for drop-frame.
      return std::to_string(std::llround(shown * rate));
    default:
      return FormatClock(shown, false);
  }
}

namespace impl {

// Redraws are counted by the host, nothing else to do without a screen.
void UpdateArrange() { ++H().MarkerLaneCallCounts().redraws; }
void UpdateTimeline() { ++H().MarkerLaneCallCounts().redraws; }
void PreventUIRefresh(int count) { H().PreventUiRefresh(count); }

void Undo_BeginBlock2(ReaProject* proj) { H().BeginUndoBlock(P(proj)); }
void Undo_EndBlock2(ReaProject* proj, const char* desc, int flags) {
  H().EndUndoBlock(P(proj), desc, flags);
}
void Undo_OnStateChange2(ReaProject* proj, const char* desc) {
  // This form has no state mask to pass on, so the undo point covers all states; the Ex2 form
  // below hands over the caller's mask.
  H().AddUndoPoint(P(proj), desc, UNDO_STATE_ALL);
}
void Undo_OnStateChangeEx2(ReaProject* proj, const char* desc, int whichStates, int) {
  H().AddUndoPoint(P(proj), desc, whichStates);
}
const char* Undo_CanUndo2(ReaProject* proj) {
  HostProject* project = P(proj);
  // undoPosition is the index of the present state, and an entry's description names the step that
  // led to it. With undoPosition 2, undo names entry 2 and redo entry 3; entry 0 has no step
  // before it. The returned text belongs to that entry.
  if (!project || project->undoPosition == 0) return nullptr;
  return project->undo[project->undoPosition].description.c_str();
}
const char* Undo_CanRedo2(ReaProject* proj) {
  HostProject* project = P(proj);
  // Adding 1 on the left avoids size() - 1, which would wrap around to a huge number for an empty
  // list.
  if (!project || project->undoPosition + 1 >= project->undo.size()) return nullptr;
  return project->undo[project->undoPosition + 1].description.c_str();
}
int Undo_DoUndo2(ReaProject* proj) { return H().Undo(P(proj)) ? 1 : 0; }
int Undo_DoRedo2(ReaProject* proj) { return H().Redo(P(proj)) ? 1 : 0; }

ReaProject* EnumProjects(int idx, char* buffer, int size) {
  Host& host = H();
  HostProject* project = nullptr;
  // Any negative index stands for the current project; from 0 on it is a place in the host's list.
  // An index past the end gives null, which is how a caller's loop over the projects ends.
  if (idx < 0) {
    project = host.CurrentProject();
  } else if (idx < static_cast<int>(host.Projects().size())) {
    project = host.Projects()[static_cast<size_t>(idx)].get();
  }
  if (!project) return nullptr;
  CopyOut(project->path, buffer, size);
  return Host::Handle(project);
}
void Main_SaveProject(ReaProject* proj, bool forceSaveAs) {
  HostProject* project = P(proj);
  if (!project) return;
  // A project without a path cannot be saved here, nor can one under a new name. The call leaves
  // only a log line, as it has no result to report through.
  if (forceSaveAs || project->path.empty()) {
    H().Log("Main_SaveProject: the host has no save-as dialog; the project was not saved");
    return;
  }
  std::string error;
  if (!H().SaveProject(project, "", &error)) H().Log("Main_SaveProject: " + error);
}
void MarkProjectDirty(ReaProject* proj) {
  if (HostProject* project = P(proj)) project->dirty = true;
}
int IsProjectDirty(ReaProject* proj) {
  HostProject* project = P(proj);
  return project && project->dirty ? 1 : 0;
}
int GetProjectStateChangeCount(ReaProject* proj) {
  HostProject* project = P(proj);
  return project ? project->changeCount : 0;
}
ReaProject* GetCurrentProjectInLoadSave() {
  HostProject* project = H().ProjectInLoadSave();
  return project ? Host::Handle(project) : nullptr;
}

const char* GetAppVersion() { return H().AppVersion().c_str(); }
HWND__* GetMainHwnd() { return H().Info()->hwnd_main; }
KbdSectionInfo* SectionFromUniqueID(int id) { return id == 0 ? H().MainSection() : nullptr; }
int NamedCommandLookup(const char* name) { return name ? H().LookupCommand(name) : 0; }
int CountActionShortcuts(KbdSectionInfo* section, int command) {
  // Shortcuts exist just for the main section; any other section, null included, counts as having
  // none.
  if (section != H().MainSection()) return 0;
  return static_cast<int>(H().ShortcutsFor(command).size());
}
bool GetActionShortcutDesc(KbdSectionInfo* section, int command, int index, char* buffer,
                           int size) {
  if (section != H().MainSection()) return false;
  const std::vector<Shortcut>& list = H().ShortcutsFor(command);
  // Valid indexes run from 0 to CountActionShortcuts - 1. An unusable buffer is refused here,
  // because CopyOut would ignore it silently and the call would still return true.
  if (index < 0 || index >= static_cast<int>(list.size()) || !buffer || size <= 0) return false;
  CopyOut(list[static_cast<size_t>(index)].description, buffer, size);
  return true;
}
int ShowMessageBox(const char* text, const char* title, int type) {
  return H().ShowMessageBox(text, title, type);
}
int plugin_register(const char* name, void* info) { return H().Register(name, info); }
bool AddExtensionsMainMenu() {
  H().RequestExtensionsMenu();
  return true;
}

// REAPER's precise clock: the host's virtual clock, so time passes only with "advance".
double time_precise() { return static_cast<double>(H().Windows().NowMs()) / 1000.0; }

double TimeMap_curFrameRate(ReaProject* proj, bool* dropFrame) {
  HostProject* project = P(proj);
  // Without a project, *dropFrame is left as the caller had it.
  if (!project) return 0;
  return project->FrameRate(dropFrame);
}
double GetProjectTimeOffset(ReaProject* proj, bool roundToFrame) {
  HostProject* project = P(proj);
  if (!project) return 0;
  if (!roundToFrame) return project->timeOffset;
  double rate = project->FrameRate(nullptr);
  // Rounds to the nearest whole frame and back to seconds: at 25 frames per second, 1.01 s is
  // 25.25 frames, so 25 frames and 1.0 s.
  return std::round(project->timeOffset * rate) / rate;
}

// Offsets of the project configuration variables the host exposes.
enum ConfigVariable { kFrameBase = 1, kFrameDrop = 2, kTimeOffset = 3 };

// Gives the number that projectconfig_var_addr takes to find the variable. It is a ConfigVariable
// and not a byte distance, so it has no meaning elsewhere. 0 means not found, which is why the
// enum starts at 1.
int projectconfig_var_getoffs(const char* name, int* size) {
  struct Variable {
    const char* name;
    int offset;
    int size;
  };
  // The sizes must agree with the fields that projectconfig_var_addr points to, since a caller
  // relies on them when it reads or writes through that pointer.
  static constexpr Variable kVariables[] = {{"projfrbase", kFrameBase, 4},
                                            {"projfrdrop", kFrameDrop, 4},
                                            {"projtimeoffs", kTimeOffset, 8}};
  // Cleared first, so each way of not finding the variable reports size 0. A hidden name gets the
  // same answer as an unknown one.
  if (size) *size = 0;
  if (!name || H().IsProjectConfigVariableHidden(name)) return 0;
  for (const Variable& v : kVariables) {
    if (std::strcmp(v.name, name) == 0) {
      if (size) *size = v.size;
      return v.offset;
    }
  }
  return 0;
}
// The pointer leads straight into the live project: a write through it takes effect at once and
// raises no change count. It must not be kept beyond the project's life.
void* projectconfig_var_addr(ReaProject* proj, int offset) {
  HostProject* project = P(proj);
  if (!project) return nullptr;
  switch (offset) {
    case kFrameBase:
      return &project->frameBase;
    case kFrameDrop:
      return &project->frameDrop;
    case kTimeOffset:
      return &project->timeOffset;
    default:
      return nullptr;
  }
}

// Screen x of the arrange window's client edges; false without the window.
bool ArrangeClientSpan(int* left, int* width) {
  windowing::WindowSystem* windows = &H().Windows();
  // Both outputs stay as they were when there is no window, so the caller has to give them
  // starting values.
  if (!windows->ArrangeWindow()) return false;
  RECT client{};
  windows->GetClientRect(windows->ArrangeWindow(), &client);
  POINT origin{0, 0};
  // Moves the client area's own corner (0, 0) to the screen, which gives its left edge in the same
  // coordinates as the caller's x. The width below is at least 1 so that it can be divided by.
  windows->ClientToScreen(windows->ArrangeWindow(), &origin);
  *left = origin.x;
  *width = std::max(1, static_cast<int>(client.right - client.left));
  return true;
}
// Both screen x zero means the whole view; otherwise the times at those screen positions.
void GetSet_ArrangeView2(ReaProject* proj, bool isSet, int screenXStart, int screenXEnd,
                         double* startInOut, double* endInOut) {
  HostProject* project = P(proj);
  if (!project) return;
  int left = 0, width = 1;
  const bool whole = screenXStart == 0 && screenXEnd == 0;
  const bool hasSpan = ArrangeClientSpan(&left, &width);
  const double span = project->arrangeViewEnd - project->arrangeViewStart;
  // Maps a screen x to a time in proportion. With a view of 10 to 20 s, left 100 and width 500, x
  // 350 gives 10 + 250 / 500 * 10 = 15 s.
  auto timeAt = [&](int x) {
    return project->arrangeViewStart + static_cast<double>(x - left) / width * span;
  };
  if (!isSet) {
    // When reading, either pointer may be null and is then skipped; setting needs both.
    if (startInOut)
      *startInOut = whole || !hasSpan ? project->arrangeViewStart : timeAt(screenXStart);
    if (endInOut) *endInOut = whole || !hasSpan ? project->arrangeViewEnd : timeAt(screenXEnd);
    return;
  }
  // An empty or reversed range is refused along with infinities and NaN, so the view keeps a
  // length above zero.
  if (!startInOut || !endInOut || !std::isfinite(*startInOut) || !std::isfinite(*endInOut) ||
      !(*endInOut > *startInOut)) {
    return;
  }
  // Two equal screen positions cannot fix a scale and would divide by zero below, so the times are
  // then taken as the edges of the whole view.
  if (whole || !hasSpan || screenXEnd == screenXStart) {
    project->arrangeViewStart = *startInOut;
    project->arrangeViewEnd = *endInOut;
  } else {
    // The times given at two screen positions fix the linear map over the whole client.
    const double perPixel = (*endInOut - *startInOut) / (screenXEnd - screenXStart);
    // With left 100 and width 500, the times 12 and 14 s at x 200 and 300 give 0.02 s per pixel.
    // The view then starts at 12 - 100 * 0.02 = 10 s and ends at 10 + 500 * 0.02 = 20 s.
    project->arrangeViewStart = *startInOut - (screenXStart - left) * perPixel;
    project->arrangeViewEnd = project->arrangeViewStart + width * perPixel;
  }
  windowing::WindowSystem& windows = H().Windows();
  if (windows.ArrangeWindow()) windows.InvalidateRect(windows.ArrangeWindow(), nullptr, FALSE);
}

double GetCursorPosition() {
  HostProject* project = H().CurrentProject();
  return project ? project->cursor : 0;
}
double SnapToGrid(ReaProject* proj, double position) {
  HostProject* project = P(proj);
  if (!project || !std::isfinite(position)) return position;
  // The grid is one quarter note, whatever the time signature. At tempo 120 that is 0.5 s, so 1.3
  // s snaps to 1.5 s.
  double beat = 60.0 / project->tempo;
  return std::round(position / beat) * beat;
}
// Returns the beats passed since the start of the measure, in units of the denominator; the
// measure itself counts from 0. In 6/8 at tempo 120, 2 s is 4 quarter notes: measure 1, 2 beats
// into it, 8 full beats in all.
double TimeMap2_timeToBeats(ReaProject* proj, double position, int* measures, int* measureLength,
                            double* fullBeats, int* denominator) {
  HostProject* project = P(proj);
  if (!project) return 0;
  double quarterNotes = position * project->tempo / 60.0;
  double perMeasure = project->timeSignatureNum * 4.0 / project->timeSignatureDenom;
  double measure = std::floor(quarterNotes / perMeasure);
  if (measures) *measures = static_cast<int>(measure);
  if (measureLength) *measureLength = project->timeSignatureNum;
  if (fullBeats) *fullBeats = quarterNotes * project->timeSignatureDenom / 4.0;
  if (denominator) *denominator = project->timeSignatureDenom;
  return (quarterNotes - measure * perMeasure) * project->timeSignatureDenom / 4.0;
}
double TimeMap_GetMeasureInfo(ReaProject* proj, int measure, double* qnStart, double* qnEnd,
                              int* numerator, int* denominator, double* tempo) {
  HostProject* project = P(proj);
  if (!project) return 0;
  double perMeasure = project->timeSignatureNum * 4.0 / project->timeSignatureDenom;
  // REAPER marks none of these optional: they are written whatever the caller passed.
  *qnStart = measure * perMeasure;
  *qnEnd = (measure + 1) * perMeasure;
  *numerator = project->timeSignatureNum;
  *denominator = project->timeSignatureDenom;
  *tempo = project->tempo;
  // Quarter notes to seconds: in 6/8 at tempo 120, measure 2 starts at quarter note 6, which is 3
  // s. One tempo and one signature hold for the whole project, so no map has to be searched.
  return measure * perMeasure * 60.0 / project->tempo;
}
void GetSet_LoopTimeRange2(ReaProject* proj, bool isSet, bool isLoop, double* start, double* end,
                           bool) {
  HostProject* project = P(proj);
  if (!project || !start || !end) return;
  // The references pick the loop or the time selection once, so the code below serves both for
  // reading and for writing.
  double& first = isLoop ? project->loopStart : project->selectionStart;
  double& last = isLoop ? project->loopEnd : project->selectionEnd;
  if (!isSet) {
    *start = first;
    *end = last;
    return;
  }
  if (!std::isfinite(*start) || !std::isfinite(*end)) return;
  // A range given backwards is turned round: 8 and 3 are stored as 3 to 8. The caller's own values
  // are not changed.
  first = std::min(*start, *end);
  last = std::max(*start, *end);
  ++project->changeCount;
}
void SetEditCurPos(double time, bool, bool seekPlay) {
  HostProject* project = H().CurrentProject();
  if (!project || !std::isfinite(time)) return;
  project->cursor = time;
  // The play position moves only if the caller asked for it and the project is not stopped. While
  // it is stopped, GetPlayPosition answers with the cursor anyway.
  if (seekPlay && project->playState != 0) project->playPosition = time;
}
int GetPlayState() {
  HostProject* project = H().CurrentProject();
  return project ? project->playState : 0;
}
double GetPlayPosition() {
  HostProject* project = H().CurrentProject();
  if (!project) return 0;
  return project->playState != 0 ? project->playPosition : project->cursor;
}
void format_timestr_pos(double position, char* buffer, int size, int mode) {
  HostProject* project = H().CurrentProject();
  if (!project || !buffer || size <= 0) return;
  CopyOut(FormatPosition(*project, position, mode), buffer, size);
}

int CountTracks(ReaProject* proj) {
  HostProject* project = P(proj);
  return project ? static_cast<int>(project->tracks.size()) : 0;
}
MediaTrack* GetTrack(ReaProject* proj, int index) {
  HostProject* project = P(proj);
  if (!project || index < 0 || index >= static_cast<int>(project->tracks.size())) return nullptr;
  return Host::Handle(project->tracks[static_cast<size_t>(index)].get());
}
MediaTrack* GetSelectedTrack(ReaProject* proj, int index) {
  HostProject* project = P(proj);
  if (!project || index < 0) return nullptr;
  for (auto& track : project->tracks) {
    // The order of the two tests matters: && skips the countdown for unselected tracks, so the
    // index counts selected ones alone. With tracks 2 and 5 selected, index 1 finds track 5.
    if (track->selected && index-- == 0) return Host::Handle(track.get());
  }
  return nullptr;
}
void SetOnlyTrackSelected(MediaTrack* handle) {
  HostProject* project = nullptr;
  // FindTrack also fills in the project that holds the track. That makes `project` usable below
  // once a track was found, and selections in other projects stay untouched.
  HostTrack* chosen = H().FindTrack(handle, &project);
  if (!chosen) return;
  for (auto& track : project->tracks) track->selected = track.get() == chosen;
  ++project->changeCount;
}
double GetMediaTrackInfo_Value(MediaTrack* handle, const char* parameter) {
  HostProject* project = nullptr;
  HostTrack* track = H().FindTrack(handle, &project);
  if (!track || !parameter) return 0;
  constexpr int kTrackHeight = 60;
  std::string_view name(parameter);
  int index = project->FindTrackIndex(track);
  if (name == "IP_TRACKNUMBER") return index + 1;
  if (name == "I_SELECTED") return track->selected ? 1 : 0;
  // A track without a set top is placed as if the ones above it were 60 high each: the third track
  // is at 120. A set laneHeight changes I_WNDH alone; I_TCPH stays 60.
  if (name == "I_TCPY") return track->laneTop ? *track->laneTop : index * kTrackHeight;
  if (name == "I_WNDH" && track->laneHeight) return *track->laneHeight;
  if (name == "I_TCPH" || name == "I_WNDH") return kTrackHeight;
  return 0;
}
GUID* GetTrackGUID(MediaTrack* handle) {
  HostTrack* track = H().FindTrack(handle);
  // Points at the track's own GUID, not at a copy, so it is good only as long as the track is. A
  // track marked guidUnreadable answers like an unknown one.
  return track && !track->guidUnreadable ? &track->guid : nullptr;
}
void guidToString(const GUID* guid, char* destination) {
  if (!destination) return;
  if (!guid) {
    destination[0] = '\0';
    return;
  }
  // REAPER's signature gives no buffer size; callers are expected to bring 64 bytes.
  CopyOut(FormatGuid(*guid), destination, 64);
}
bool GetSetMediaTrackInfo_String(MediaTrack* handle, const char* parameter, char* text, bool set) {
  HostProject* project = nullptr;
  HostTrack* track = H().FindTrack(handle, &project);
  if (!track || !parameter || !text) return false;
  std::string_view name(parameter);
  if (name == "P_NAME") {
    if (set) {
      // Checked when the name is set, because a text that no token can hold could not be written
      // to the project file later.
      if (!CanWriteRppToken(text)) {
        H().Log("a track name a project file cannot hold was refused");
        return false;
      }
      track->name = text;
      project->MarkChanged();
    } else {
      CopyOut(track->name, text, kNeedBigSize);
    }
    return true;
  }
  if (name == "GUID") {
    if (!set) {
      CopyOut(FormatGuid(track->guid), text, kNeedBigSize);
      return true;
    }
    GUID guid{};
    // Parsed into a local first, so a text that is no GUID leaves the track's own in place.
    if (!TryParseGuid(text, &guid)) return false;
    track->guid = guid;
    project->MarkChanged();
    return true;
  }
  return false;
}

bool HasExtState(const char* section, const char* key) {
  if (!section || !key) return false;
  const ExtStateMap& state = H().GlobalExtState();
  auto it = state.find(section);
  // Tells a stored empty value from a missing one, which GetExtState answers alike with an empty
  // text.
  return it != state.end() && it->second.count(key) > 0;
}
const char* GetExtState(const char* section, const char* key) {
  if (!section || !key) return "";
  const ExtStateMap& state = H().GlobalExtState();
  auto it = state.find(section);
  if (it == state.end()) return "";
  auto value = it->second.find(key);
  return value == it->second.end() ? "" : value->second.c_str();
}
void SetExtState(const char* section, const char* key, const char* value, bool persist) {
  // Sections and keys must not be empty. A null value is stored as an empty one and does not
  // delete the key.
  if (!section || !key || !*section || !*key) return;
  H().SetGlobalExtState(section, key, value ? value : "", persist);
}
void DeleteExtState(const char* section, const char* key, bool persist) {
  if (!section || !key) return;
  H().DeleteGlobalExtState(section, key, persist);
}
const char* GetResourcePath() { return H().ResourcePath().c_str(); }

int GetProjExtState(ReaProject* proj, const char* extname, const char* key, char* buffer,
                    int size) {
  // Done before any check, so a caller that ignores the result still finds a terminated, empty
  // text after each early return.
  if (buffer && size > 0) buffer[0] = '\0';
  HostProject* project = P(proj);
  if (!project || !extname || !key) return 0;
  auto section = project->extState.find(extname);
  if (section == project->extState.end()) return 0;
  auto value = section->second.find(key);
  if (value == section->second.end()) return 0;
  CopyOut(value->second, buffer, size);
  if (buffer && size > 0) {
    // Counts what was really copied, without the NUL: a value of 10 bytes into a buffer of 4
    // counts 3.
    H().NoteExtStateBytesHandedOut(std::min(value->second.size(), static_cast<size_t>(size - 1)));
  }
  // The length is that of the whole value even if the buffer cut it short, so a result of at least
  // `size` tells the caller to try again with a larger one. It is capped at the largest int.
  return static_cast<int>(std::min<size_t>(value->second.size(), 0x7fffffff));
}
int SetProjExtState(ReaProject* proj, const char* extname, const char* key, const char* value) {
  HostProject* project = P(proj);
  if (!project || !extname || !*extname) return 0;
  // A section name is a block tag in the file, a key the first token of a line.
  std::string_view sectionName(extname);
  // A tag cannot be quoted, so a section name with a blank is refused, while a key may have blanks
  // because a token can be quoted.
  if (sectionName.find_first_of(" \t\r\n") != std::string_view::npos ||
      (key && *key && !CanWriteRppToken(key))) {
    H().Log("an ext-state name a project file cannot hold was refused");
    return 0;
  }
  auto& section = project->extState[extname];
  // No key clears the section and no value removes the key. Either may act on a section that the
  // [] above has just made; the empty one is dropped again below.
  if (!key || !*key) {
    section.clear();
  } else if (!value || !*value) {
    section.erase(key);
  } else {
    section[key] = value;
  }
  // Read before the erase, which destroys the map that `section` refers to.
  int size = static_cast<int>(section.size());
  if (section.empty()) project->extState.erase(extname);
  return size;
}

Host::MarkerLaneCalls& Calls() { return H().MarkerLaneCallCounts(); }

int GetNumRegionsOrMarkers(ReaProject* proj) {
  ++Calls().markerReads;
  HostProject* project = P(proj);
  if (!project) return 0;
  // A shortfall makes the project report fewer markers than it holds, 5 with a shortfall of 2
  // giving 3, and never fewer than none. Lookups by index still go by the real list.
  const int count = static_cast<int>(project->markers.size()) - project->markerCountShortfall;
  return std::max(count, 0);
}
ProjectMarker* GetRegionOrMarker(ReaProject* proj, int index, const char* guidText) {
  ++Calls().markerReads;
  HostProject* project = P(proj);
  if (!project) return nullptr;
  // A GUID text takes precedence: the index is then ignored, also when the GUID is malformed or
  // matches nothing.
  if (guidText && *guidText) {
    GUID guid{};
    if (!TryParseGuid(guidText, &guid)) return nullptr;
    HostMarker* marker = project->FindMarkerByGuid(guid);
    if (marker && project->IsMarkerGuidShared(guid)) {
      // Files may repeat a GUID; picking one of the markers would be a guess.
      H().Log("GUID " + std::string(guidText) +
              " belongs to more than one marker or region; the lookup finds none");
      return nullptr;
    }
    return marker && !marker->unreachable ? Host::Handle(marker) : nullptr;
  }
  if (index < 0 || index >= static_cast<int>(project->markers.size())) return nullptr;
  HostMarker* marker = project->markers[static_cast<size_t>(index)];
  // An unreachable marker keeps its place in the list, so the indexes of the others do not shift,
  // but no handle is given out for it.
  return marker->unreachable ? nullptr : Host::Handle(marker);
}
double GetRegionOrMarkerInfo_Value(ReaProject* proj, ProjectMarker* handle, const char* key) {
  ++Calls().markerReads;
  HostProject* project = P(proj);
  HostMarker* m = H().FindMarker(project, handle);
  if (!m || !key) return 0;
  std::string_view name(key);
  if (name == "B_ISREGION") return m->isRegion ? 1 : 0;
  if (name == "D_STARTPOS") return m->start;
  // A plain marker has no length, so its end is its start.
  if (name == "D_ENDPOS") return m->isRegion ? m->end : m->start;
  if (name == "I_NUMBER") return m->number;
  // The place in the project's list, which is independent of the number shown to the user
  // (I_NUMBER).
  if (name == "I_INDEX") return project->FindMarkerIndex(m);
  if (name == "I_CUSTOMCOLOR") return m->color;
  if (name == "I_DISPLAYEDCOLOR") {
    // Color 0 means none was set. The marker's own color goes first, then its lane's, then a
    // default that differs for regions and markers.
    if (m->color != 0) return m->color;
    int lane = m->lane;
    if (lane >= 0 && lane < static_cast<int>(project->lanes.size()) &&
        project->lanes[static_cast<size_t>(lane)].color != 0) {
      return project->lanes[static_cast<size_t>(lane)].color;
    }
    return m->isRegion ? 0x1A0A0A0 : 0x1C00000;  // the host theme's defaults
  }
  if (name == "I_LANENUMBER") return m->lane;
  if (name == "B_HIDDEN") return m->hidden ? 1 : 0;
  if (name == "B_VISIBLE") {
    // A marker shows only if neither it nor its lane is hidden; B_HIDDEN tells of the marker's own
    // flag alone. A lane number outside the list hides nothing.
    bool laneHidden = m->lane >= 0 && m->lane < static_cast<int>(project->lanes.size()) &&
                      project->lanes[static_cast<size_t>(m->lane)].hidden;
    return m->hidden || laneHidden ? 0 : 1;
  }
  if (name == "B_UISEL") return m->selected ? 1 : 0;
  return 0;
}
double SetRegionOrMarkerInfo_Value(ReaProject* proj, ProjectMarker* handle, const char* key,
                                   double value) {
  ++Calls().markerWrites;
  HostProject* project = P(proj);
  HostMarker* m = H().FindMarker(project, handle);
  // The write has been counted by now, so refused writes are in the count as well. The function
  // reports success as 1 and refusal as 0, because REAPER's signature returns a double.
  if (!m || !key || !std::isfinite(value)) return false;
  std::string_view name(key);
  if (name == "D_STARTPOS") {
    // A region never starts after its end.
    if (m->isRegion && value > m->end) return false;
    m->start = value;
    // Keeps a plain marker's end equal to its start. Both are set before RepositionMarker, so it
    // sees the marker in its new state.
    if (!m->isRegion) m->end = value;
    project->RepositionMarker(m);
  } else if (name == "D_ENDPOS") {
    // A region may end where it starts but not before. For a plain marker the end cannot be set at
    // all.
    if (!m->isRegion || value < m->start) return false;
    m->end = value;
  } else if (name == "I_NUMBER") {
    if (Round(value) < 0) return false;
    project->SetMarkerNumber(m, Round(value));
  } else if (name == "I_LANENUMBER") {
    int lane = Round(value);
    if (lane < 0 || lane >= static_cast<int>(project->lanes.size())) return false;
    m->lane = lane;
  } else if (name == "I_CUSTOMCOLOR") {
    m->color = Round(value);
  } else if (name == "B_UISEL") {
    m->selected = value != 0;
    // Selecting raises the change count alone and returns before MarkChanged, unlike the edits in
    // the other branches.
    ++project->changeCount;
    return true;
  } else if (name == "B_HIDDEN") {
    m->hidden = value != 0;
  } else {
    return false;
  }
  project->MarkChanged();
  return true;
}
bool GetSetRegionOrMarkerInfo_String(ReaProject* proj, ProjectMarker* handle, const char* key,
                                     char* text, bool set) {
  // The conditional yields the counter itself, so the increment reaches the chosen one. It comes
  // before the checks, so failed calls count too.
  ++(set ? Calls().markerWrites : Calls().markerReads);
  HostProject* project = P(proj);
  HostMarker* m = H().FindMarker(project, handle);
  if (!m || !key || !text) return false;
  std::string_view name(key);
  if (name == "P_NAME") {
    if (set) {
      if (!CanWriteRppToken(text)) {
        H().Log("a marker name a project file cannot hold was refused");
        return false;
      }
      m->name = text;
      project->MarkChanged();
    } else {
      CopyOut(m->name, text, kNeedBigSize);
    }
    return true;
  }
  // The GUID can be read but not set; a try to set it ends in the false at the bottom. Reads can
  // be made to fail for one marker or for the whole project.
  if (name == "GUID" && !set) {
    if (m->unreadable || project->markerGuidReadsFail) return false;
    CopyOut(FormatGuid(m->guid), text, kNeedBigSize);
    return true;
  }
  return false;
}
int AddProjectMarker2(ReaProject* proj, bool isRegion, double position, double regionEnd,
                      const char* name, int wantNumber, int color) {
  // Tested before the counter, so a refused name is not counted as a creation. No name at all is
  // allowed and stands for an empty one.
  if (name && !CanWriteRppToken(name)) {
    H().Log("a marker name a project file cannot hold was refused");
    return -1;
  }
  ++Calls().markerCreations;
  HostMarker* marker =
      H().AddMarker(P(proj), isRegion, position, regionEnd, name ? name : "", wantNumber, color);
  // The number the marker really got, which the caller should use instead of wantNumber.
  return marker ? marker->number : -1;
}
bool DeleteProjectMarkerByIndex(ReaProject* proj, int index) {
  ++Calls().markerDeletions;
  HostProject* project = P(proj);
  if (!project || index < 0 || index >= static_cast<int>(project->markers.size())) return false;
  project->EraseMarker(static_cast<size_t>(index));
  project->MarkChanged();
  return true;
}

double GetSetProjectInfo(ReaProject* proj, const char* desc, double value, bool isSet) {
  HostProject* project = P(proj);
  if (!project || !desc) return 0;
  int count = static_cast<int>(project->lanes.size());
  const bool laneKey = std::strncmp(desc, "RULER_LANE_", 11) == 0;
  // Calls are sorted by the 11 characters of the key's prefix alone, before the rest of the key is
  // checked.
  if (laneKey) ++(isSet ? Calls().laneWrites : Calls().laneReads);
  // This key has no ":index", so it must be answered before SplitIndexedKey, which would refuse
  // it.
  if (std::strcmp(desc, "RULER_LANE_COUNT") == 0) return count;
  std::string key;
  int index = -1;
  if (!SplitIndexedKey(desc, &key, &index) || index < 0) return 0;
  // Handled before the range check below, because here an index equal to the count is valid.
  if (key == "RULER_LANE_ORDER") {
    if (!isSet) return index < count ? index : 0;
    // Ordering the lane one past the last makes it.
    if (index == count) {
      // The call was counted as a write above; it is moved to the creations instead, so that it
      // counts once. With 3 lanes, setting "RULER_LANE_ORDER:3" adds the fourth.
      --Calls().laneWrites;
      ++Calls().laneCreations;
      H().AppendRulerLane(project);
    }
    return index <= count ? value : 0;
  }
  if (index >= count) return 0;
  HostRulerLane& lane = project->lanes[static_cast<size_t>(index)];
  if (!isSet) {
    if (key == "RULER_LANE_COLOR") return lane.color;
    if (key == "RULER_LANE_HIDDEN") return lane.hidden ? 1 : 0;
    if (key == "RULER_LANE_LOCKED") return lane.locked ? 1 : 0;
    // The reverse of HIDDEN and for reading only; setting it falls through to the unknown keys
    // below.
    if (key == "RULER_LANE_VISIBLE") return lane.hidden ? 0 : 1;
    if (key == "RULER_LANE_DEFAULT") return lane.defaultFor;
    if (key == "RULER_LANE_TIMEBASE") return lane.timebase;
    return 0;
  }
  if (!std::isfinite(value)) return 0;
  if (key == "RULER_LANE_COLOR") {
    lane.color = Round(value);
  } else if (key == "RULER_LANE_HIDDEN") {
    lane.hidden = value != 0;
  } else if (key == "RULER_LANE_LOCKED") {
    lane.locked = value != 0;
  } else if (key == "RULER_LANE_DEFAULT") {
    // Only the two low bits are kept. Each bit belongs to one lane at most, so it is taken from
    // the others first: if lane A has 3 and lane B is set to 1, A keeps 2 and B has 1. Setting 0
    // takes nothing from other lanes.
    int bits = Round(value) & 3;
    for (HostRulerLane& other : project->lanes) other.defaultFor &= ~bits;
    lane.defaultFor = bits;
  } else if (key == "RULER_LANE_TIMEBASE") {
    lane.timebase = Round(value);
  } else {
    // An unknown key returns before MarkChanged, so it leaves the project unchanged.
    return 0;
  }
  project->MarkChanged();
  return value;
}
bool GetSetProjectInfo_String(ReaProject* proj, const char* desc, char* text, bool isSet) {
  if (desc && std::strncmp(desc, "RULER_LANE_", 11) == 0) {
    ++(isSet ? Calls().laneWrites : Calls().laneReads);
  }
  HostProject* project = P(proj);
  std::string key;
  int index = -1;
  // The last colon splits the key, as in GetSetProjectInfo, and the index must name an existing
  // lane; no lane is made here.
  if (!project || !text || !SplitIndexedKey(desc, &key, &index) || index < 0 ||
      index >= static_cast<int>(project->lanes.size())) {
    return false;
  }
  HostRulerLane& lane = project->lanes[static_cast<size_t>(index)];
  if (key == "RULER_LANE_NAME") {
    if (isSet) {
      if (!CanWriteRppToken(text)) {
        H().Log("a ruler lane name a project file cannot hold was refused");
        return false;
      }
      lane.name = text;
      project->MarkChanged();
    } else {
      CopyOut(lane.name, text, kNeedBigSize);
    }
    return true;
  }
  if (key == "RULER_LANE_GUID" && !isSet) {
    CopyOut(FormatGuid(lane.guid), text, kNeedBigSize);
    return true;
  }
  return false;
}

}  // namespace impl

// One name serves three times: with Fn added as the SDK's type, as the text looked up, and as the
// function in impl. Serving another function takes a definition in impl and a line in the table
// below.
#define VLT3_SERVE(fn) Entry<sdk::fn##Fn, #fn, &impl::fn>()

}  // namespace

const std::map<std::string, void*, std::less<>>& ServedFunctions() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. std::less<> allows lookups by string_view without making a string. plugin_register has
  // its entry spelled out because its SDK type does not follow the macro's naming.
  static const std::map<std::string, void*, std::less<>> kTable = {
      VLT3_SERVE(UpdateArrange),
      VLT3_SERVE(UpdateTimeline),
      VLT3_SERVE(PreventUIRefresh),
      VLT3_SERVE(Undo_BeginBlock2),
      VLT3_SERVE(Undo_EndBlock2),
      VLT3_SERVE(Undo_OnStateChange2),
      VLT3_SERVE(Undo_OnStateChangeEx2),
      VLT3_SERVE(Undo_CanUndo2),
      VLT3_SERVE(Undo_CanRedo2),
      VLT3_SERVE(Undo_DoUndo2),
      VLT3_SERVE(Undo_DoRedo2),
      VLT3_SERVE(EnumProjects),
      VLT3_SERVE(Main_SaveProject),
      VLT3_SERVE(MarkProjectDirty),
      VLT3_SERVE(IsProjectDirty),
      VLT3_SERVE(GetProjectStateChangeCount),
      VLT3_SERVE(GetCurrentProjectInLoadSave),
      VLT3_SERVE(GetAppVersion),
      VLT3_SERVE(GetMainHwnd),
      VLT3_SERVE(SectionFromUniqueID),
      VLT3_SERVE(NamedCommandLookup),
      VLT3_SERVE(CountActionShortcuts),
      VLT3_SERVE(GetActionShortcutDesc),
      VLT3_SERVE(ShowMessageBox),
      Entry<sdk::PluginRegisterFn, "plugin_register", &impl::plugin_register>(),
      VLT3_SERVE(AddExtensionsMainMenu),
      VLT3_SERVE(time_precise),
      VLT3_SERVE(TimeMap_curFrameRate),
      VLT3_SERVE(GetProjectTimeOffset),
      VLT3_SERVE(projectconfig_var_getoffs),
      VLT3_SERVE(projectconfig_var_addr),
      VLT3_SERVE(GetCursorPosition),
      VLT3_SERVE(GetSet_ArrangeView2),
      VLT3_SERVE(SnapToGrid),
      VLT3_SERVE(TimeMap2_timeToBeats),
      VLT3_SERVE(TimeMap_GetMeasureInfo),
      VLT3_SERVE(GetSet_LoopTimeRange2),
      VLT3_SERVE(SetEditCurPos),
      VLT3_SERVE(GetPlayState),
      VLT3_SERVE(GetPlayPosition),
      VLT3_SERVE(format_timestr_pos),
      VLT3_SERVE(CountTracks),
      VLT3_SERVE(GetTrack),
      VLT3_SERVE(GetSelectedTrack),
      VLT3_SERVE(SetOnlyTrackSelected),
      VLT3_SERVE(GetMediaTrackInfo_Value),
      VLT3_SERVE(GetTrackGUID),
      VLT3_SERVE(guidToString),
      VLT3_SERVE(GetSetMediaTrackInfo_String),
      VLT3_SERVE(HasExtState),
      VLT3_SERVE(GetExtState),
      VLT3_SERVE(SetExtState),
      VLT3_SERVE(DeleteExtState),
      VLT3_SERVE(GetResourcePath),
      VLT3_SERVE(GetProjExtState),
      VLT3_SERVE(SetProjExtState),
      VLT3_SERVE(GetNumRegionsOrMarkers),
      VLT3_SERVE(GetRegionOrMarker),
      VLT3_SERVE(GetRegionOrMarkerInfo_Value),
      VLT3_SERVE(SetRegionOrMarkerInfo_Value),
      VLT3_SERVE(GetSetRegionOrMarkerInfo_String),
      VLT3_SERVE(AddProjectMarker2),
      VLT3_SERVE(DeleteProjectMarkerByIndex),
      VLT3_SERVE(GetSetProjectInfo),
      VLT3_SERVE(GetSetProjectInfo_String),
  };
  return kTable;
}

// Names a key with macOS's modifier words: the control flag shows as Cmd and the Windows flag as
// Control. Flags 0x0D with key 'S' give "Cmd+Shift+S".
std::string DescribeAccelerator(unsigned char flags, unsigned short key) {
  constexpr unsigned char kVirtKey = 0x01, kShift = 0x04, kControl = 0x08, kAlt = 0x10, kWin = 0x20;
  std::string text;
  if (flags & kControl) text += "Cmd+";
  if (flags & kAlt) text += "Opt+";
  if (flags & kShift) text += "Shift+";
  if (flags & kWin) text += "Control+";
  // Without the virtual-key flag, the key is a character. This must come before the key tables, as
  // the codes overlap: 0x25 is '%' as a character but the Left key as a virtual key.
  if (!(flags & kVirtKey) && key >= 0x21 && key < 0x7F) {
    return text + static_cast<char>(key);
  }
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
    return text + static_cast<char>(key);
  }
  // Function keys lie in one run, 0x70 for F1 up to 0x87 for F24; the number pad's digits follow
  // the same pattern from 0x60.
  if (key >= 0x70 && key <= 0x87) return text + "F" + std::to_string(key - 0x70 + 1);
  if (key >= 0x60 && key <= 0x69) return text + "Num " + std::to_string(key - 0x60);
  struct Named {
    unsigned short key;
    const char* name;
  };
  static constexpr Named kNames[] = {
      {0x08, "Backspace"}, {0x09, "Tab"},      {0x0D, "Enter"}, {0x1B, "Esc"},    {0x20, "Space"},
      {0x21, "PageUp"},    {0x22, "PageDown"}, {0x23, "End"},   {0x24, "Home"},   {0x25, "Left"},
      {0x26, "Up"},        {0x27, "Right"},    {0x28, "Down"},  {0x2D, "Insert"}, {0x2E, "Delete"},
      {0xBB, "+"},         {0xBC, ","},        {0xBD, "-"},     {0xBE, "."}};
  for (const Named& named : kNames) {
    if (named.key == key) return text + named.name;
  }
  char buffer[16];
  // A key without a name still gets a distinct text, its code in hexadecimal with at least two
  // digits.
  std::snprintf(buffer, sizeof(buffer), "0x%02X", key);
  return text + buffer;
}

}  // namespace vlt3::host
