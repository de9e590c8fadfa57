/*
 * Words the main window's update server messages and tests whether a show model survives being
 * stored. The text functions depend on their arguments alone and share no state. The model check
 * is separate: it writes the candidate with the state codec and reads it back into a scratch
 * model.
 */
#include "main_window/sync_server_status.h"

#include "persistence/project_state_codec.h"

namespace vlt3 {

using reaper::SyncServerEventKind;

std::string SyncServerStartStatusText(bool listening, std::uint16_t boundPort,
                                      std::uint16_t configuredPort, std::string_view reason,
                                      std::string_view detail) {
  // Tested first, so a reason passed along with a listening server is ignored.
  if (listening) return "MA Update server listening on port " + std::to_string(boundPort);
  if (reason == "disabled") return kSyncServerStoppedText;
  std::string text = "MA Update server could not listen on port " + std::to_string(configuredPort);
  const std::string_view why = detail.empty() ? reason : detail;
  if (!why.empty()) text.append(": ").append(why);
  return text;
}

std::vector<std::string> SyncServerEventStatusTexts(const reaper::SyncServerEvent& event) {
  std::vector<std::string> texts;
  for (const reaper::SyncServerNotice& notice : event.notices) {
    // Notices with other codes add no text.
    if (notice.code == reaper::kNoticeClientConnected) {
      texts.push_back(kSyncClientConnectedPrefix + notice.detail);
    }
  }
  switch (event.kind) {
    case SyncServerEventKind::kRefused:
    case SyncServerEventKind::kFailed: {
      std::string text = "MA Update server failed";
      // Reason and detail are each optional: with "bind" and "in use" the text ends in "failed:
      // bind (in use)".
      if (!event.reason.empty()) text.append(": ").append(event.reason);
      if (!event.detail.empty()) text.append(" (").append(event.detail).append(")");
      texts.push_back(std::move(text));
      break;
    }
    case SyncServerEventKind::kSessionClosed:
      texts.emplace_back("MA Update session closed");
      break;
    case SyncServerEventKind::kGenerationCommitted:
      texts.emplace_back("MA Update generation committed");
      break;
    default:
      break;
  }
  return texts;
}

std::string_view PeerMailboxServerStatusText(bool enabled, bool listening) {
  if (!enabled) return "Stopped";
  return listening ? "Listening" : "Not listening";
}

// Only the reader's verdict counts; the model read back is dropped. `error` is written on refusal
// and left alone on success.
bool ValidateRelease4Candidate(const ShowProject& candidate, std::string& error) {
  ShowProject readBack;
  std::string status;
  if (ProjectStateCodec::Deserialize(ProjectStateCodec::Serialize(candidate), readBack, status)) {
    return true;
  }
  error = std::move(status);
  return false;
}

}  // namespace vlt3
