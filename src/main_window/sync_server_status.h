// What the main window shows of the MA update server: the outcome of a start, the texts of a
// service pass, the switch's state, and the check of a peer's candidate before it is committed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/show_project.h"
#include "sync/sync_hooks.h"

namespace vlt3 {

inline constexpr char kSyncServerStoppedText[] = "MA Update server stopped";
inline constexpr char kSyncServerPortRefusedText[] =
    "MA Update server port must be a whole number from 1 to 65535";
inline constexpr char kSyncClientConnectedPrefix[] = "MA Update client connected from ";
inline constexpr char kActiveProjectChangedText[] = "active REAPER project changed";
inline constexpr char kProjectChangedText[] =
    "REAPER changed project - reopen the edit in the current project";
// When no model was read from the current project and its stored text gives no reason.
inline constexpr char kProjectModelNotLoadedText[] = "Project model is not loaded";

// "MA Update server listening on port <bound>", "MA Update server stopped" for a disabled
// start, else "MA Update server could not listen on port <configured>" with ": " and the
// detail, or the reason when the detail is empty.
std::string SyncServerStartStatusText(bool listening, std::uint16_t boundPort,
                                      std::uint16_t configuredPort, std::string_view reason,
                                      std::string_view detail);

// The texts a service pass shows, in order: the connected client's address, then the pass's own
// outcome (failure, closed session, committed generation). Empty when there is nothing to show.
std::vector<std::string> SyncServerEventStatusTexts(const reaper::SyncServerEvent& event);

// "Stopped" when switched off, else "Listening" or "Not listening".
std::string_view PeerMailboxServerStatusText(bool enabled, bool listening);

// Refuses, with the state reader's text, a model the reader would refuse once stored, so that a
// peer's table cannot leave the project with a model that no longer loads.
bool ValidateRelease4Candidate(const ShowProject& candidate, std::string& error);

}  // namespace vlt3
