// Reads arbitrary bytes as a marker's display number (first two bytes) and name. The reading
// must only ever give a valid cue number, finite non-negative times and a known token, and an
// import of such a marker keeps the show consistent.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "model/model_lookups.h"
#include "model/validation_policies.h"
#include "reaper/marker_import.h"

namespace {

// Aborts instead of using assert, so a broken expectation ends the run as a crash the fuzzer
// records, even in builds that define NDEBUG.
void Check(bool condition) {
  if (!condition) std::abort();
}

// An absent time passes; a present one must be zero or more, and the finite test also turns away
// NaN and infinity.
void CheckTime(const std::optional<double>& seconds) {
  Check(!seconds || (std::isfinite(*seconds) && *seconds >= 0));
}

// The track refers to the sequence by the id "seq", so the two literals must stay equal. No events
// are added here, which the final count relies on.
vlt3::ShowProject BuildShow() {
  vlt3::ShowProject project = vlt3::ShowProject::CreateEmpty();
  project.EnsureDefaults();
  vlt3::Sequence& sequence = project.sequences.emplace_back();
  sequence.id = "seq";
  vlt3::Timecode& timecode = project.timecodes.emplace_back();
  timecode.id = "tc";
  vlt3::TimecodeTrack& track = timecode.tracks.emplace_back();
  track.id = "trk";
  track.name = "Lights";
  track.sequenceId = "seq";
  return project;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Guards both the read of data[1] and the unsigned size - 2, which would wrap for shorter
  // inputs.
  if (size < 2) return 0;
  // Low byte first, then narrowed to 16 signed bits so that negative numbers occur too: FF FF
  // gives -1, 01 00 gives 1.
  const int number = static_cast<std::int16_t>(data[0] | (data[1] << 8));
  const std::string_view name(reinterpret_cast<const char*>(data + 2), size - 2);
  const vlt3::reaper::NativeMarkerEventParseResult parsed =
      vlt3::reaper::ParseVeltracMarkerText(name, number);
  Check(!parsed.cueNumber || vlt3::IsValidCueNumber(*parsed.cueNumber));
  CheckTime(parsed.fade);
  CheckTime(parsed.delay);
  const bool targetsCue = parsed.token == "Go" || parsed.token == "Goto";
  Check(targetsCue || parsed.token == "Top" || parsed.token == "Off" || parsed.token == "Kill" ||
        parsed.token == "On");
  // Only Go and Goto may carry a cue number, cue name or command; with another token all three
  // must be empty.
  Check(targetsCue || (!parsed.cueNumber && parsed.cueName.empty() && parsed.command.empty()));

  vlt3::ShowProject project = BuildShow();
  vlt3::NativeMarkerRegion marker;
  marker.guid = "{fuzz}";
  marker.name = std::string(name);
  marker.displayNumber = number;
  marker.startSeconds = 12;
  marker.endSeconds = 12;
  vlt3::DisplayProfile profile;
  profile.nativeImportEnabled = true;
  const vlt3::reaper::NativeMarkerEventImportResult result =
      vlt3::reaper::ImportNativeMarkersAsEvents(project, {marker}, profile, {}, 0.0);
  Check(result.importedCount + result.skippedCount == 1);
  // The show started without events, so its total must equal the number reported as imported, 0 or
  // 1.
  Check(project.CountEvents() == static_cast<std::size_t>(result.importedCount));
  return 0;
}
