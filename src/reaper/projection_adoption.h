// Takes edits the user made in REAPER to the markers that project events back into the show
// model: a moved marker moves its event (or all selected events by one common amount), a marker
// renamed in exactly one part changes the event's token, target cue or the cue's name, and a
// deleted marker deletes its event with the cue made for it. In the lane-per-track mode foreign
// markers left on a projection lane go back to REAPER's ordinary lane. Apart from that return
// only the model changes; storing it is the caller's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/show_project.h"
#include "reaper/event_projection.h"
#include "reaper/native_markers.h"

namespace vlt3::reaper {

inline constexpr char kConflictingProjectionMovesStatus[] =
    "Conflicting selected projection marker moves rejected";
inline constexpr char kProjectionTextEditRejectedStatus[] = "Projection marker text edit rejected";
inline constexpr char kProjectionDeleteRejectedStatus[] = "Projection marker delete rejected";
inline constexpr char kProjectionDeleteAmbiguousStatus[] =
    "Projection marker delete rejected: ambiguous binding";
inline constexpr char kProjectionDeletesSkippedStatus[] =
    "Projection marker deletions skipped: not every REAPER marker could be read";
inline constexpr char kForeignMarkerReturnFailedStatus[] =
    "Foreign marker return to the ordinary lane failed";

struct EventNativeProjectionAdoptionResult {
  bool changed = false;
  std::string status;  // empty when there is nothing to report
  std::vector<std::string> deletedEventIds;
  std::vector<std::string> refusedDeleteEventIds;  // marker gone, event kept
  std::vector<std::string> movedEventIds;          // the common move's events, then single moves
  std::vector<std::string> textEditedEventIds;
  std::vector<std::string> rejectedTextEditEventIds;  // ascending
  std::vector<std::string> returnedForeignMarkerGuids;
};

// One reading of a renamed marker: the part that changed and its new text.
struct ParsedProjectionTextEdit {
  ProjectionTextField field = ProjectionTextField::kToken;
  std::string text;
};

// Reads REAPER's markers itself; an empty result when the profile projects nothing or REAPER
// offers no marker reads.
EventNativeProjectionAdoptionResult AdoptEventNativeProjectionMarkerMoves(ShowProject& model);
// `observed` as just read from REAPER; `allRead` tells whether that reading got every object.
// A bound marker missing from the list counts as deleted only when everything was read and
// REAPER's own lookup by its GUID no longer finds it. `projected`, when given, is the model the
// marker names were written from, where `model` has since gained events that change which cues
// other events fire; names are read against its texts.
EventNativeProjectionAdoptionResult AdoptEventNativeProjectionMarkerMoves(
    ShowProject& model, const std::vector<NativeMarkerRegionProperties>& observed, bool allRead,
    const ShowProject* projected = nullptr);

// Every way the name can be the joined parts with exactly one token, cue-number or cue-name
// part replaced by another non-empty text. Adoption takes a rename only when there is one.
std::vector<ParsedProjectionTextEdit> FindProjectionTextEditCandidates(
    const std::vector<ProjectionTextPart>& parts, std::string_view name);

}  // namespace vlt3::reaper
