/*
 * Plays the main window for tests and writes each callback to one event log, so a test can check
 * order across the gate, status, native and commit calls. An edit runs between BeginProductEdit
 * and EndProductEdit, which share one context over the bound model. A commit then hands that model
 * to the connected host, or merely records the label when there is none. The connected host must
 * outlive this object or be disconnected first, because the destructor still calls it.
 */
#include "support/main_window_double.h"

#include <cstdint>

#include "host/reaper_host.h"
#include "persistence/project_state_store.h"
#include "reaper/reaper_api.h"
#include "reaper/state_commit.h"

namespace vlt3::test {

MainWindowDouble::MainWindowDouble() = default;

MainWindowDouble::~MainWindowDouble() { DisconnectHost(); }

void MainWindowDouble::ConnectHost(host::Host& host) {
  // Takes the registration off an earlier host before the pointer to it is lost; on a first call
  // this does nothing.
  DisconnectHost();
  host_ = &host;
  reaper::InitAPI(host.Info());
  ProjectStateStore::InitReaperAPI(host.Info());
  host.Info()->Register("projectconfig", ProjectStateStore::ProjectConfigRegistration());
}

void MainWindowDouble::DisconnectHost() {
  if (host_ == nullptr) return;
  // The leading minus is REAPER's form for removing a registration. It goes through host_, so the
  // pointer is cleared last.
  host_->Info()->Register("-projectconfig", ProjectStateStore::ProjectConfigRegistration());
  ProjectStateStore::InitReaperAPI(nullptr);
  reaper::InitAPI(nullptr);
  host_ = nullptr;
}

ModelMutationContext* MainWindowDouble::BeginProductEdit(std::string& error) {
  ++gateBegins_;
  if (gateRefusal_.has_value() || model_ == nullptr) {
    // With only the model missing, the text is empty, so callers must test the returned pointer
    // and not the error.
    error = gateRefusal_.value_or("");
    eventLog_.push_back("gate refused");
    return nullptr;
  }
  eventLog_.push_back("gate begin");
  if (context_ == nullptr) {
    // Numbered canonical ids, so tests can name the cues an edit creates.
    context_ =
        std::make_unique<ModelMutationContext>(*model_, [this]() -> std::optional<std::string> {
          // The counter belongs to the window, not the context, so ids go on rising when a later
          // edit opens a new context. The first id is G, then zeros, then 1, kProductIdLength
          // characters in all.
          const std::string digits = std::to_string(++nextProductId_);
          std::string id = "G";
          id.append(kProductIdLength - 1 - digits.size(), '0');
          return id + digits;
        });
  }
  return context_.get();
}

void MainWindowDouble::EndProductEdit() {
  ++gateEnds_;
  eventLog_.push_back("gate end");
  // One end closes the gate, however many begins came before it; pointers lent until then dangle.
  context_.reset();
}

void MainWindowDouble::OnStatusMessage(const char* text) {
  statusMessages_.emplace_back(text != nullptr ? text : "");
  eventLog_.push_back("status: " + statusMessages_.back());
}

std::string MainWindowDouble::LastStatusMessage() const {
  return statusMessages_.empty() ? std::string() : statusMessages_.back();
}

ui::TableCellApplyResult MainWindowDouble::ApplyNativeMarkerRegionCell(const std::string& entityId,
                                                                       int column,
                                                                       const std::string& text,
                                                                       double frameRate) {
  eventLog_.push_back("native " + entityId + " " + std::to_string(column));
  if (!nativeApplier_) return {};
  return nativeApplier_(entityId, column, text, frameRate);
}

bool MainWindowDouble::OnEditCommitted(const char* undoLabel) {
  const std::string label = undoLabel != nullptr ? undoLabel : "";
  // Returns before lastCommitError_ is cleared, so the error of an earlier failed commit stays
  // readable.
  if (label.empty()) {
    eventLog_.push_back("committed: ");
    return true;
  }
  lastCommitError_.clear();
  bool taken = !refuseCommits_ && model_ != nullptr;
  if (refuseCommits_) lastCommitError_ = "commits refused";
  if (model_ == nullptr) lastCommitError_ = "no model bound";
  if (taken && host_ != nullptr) {
    std::int32_t changeCount = -1;
    taken =
        reaper::CommitProjectStateChange(*model_, label.c_str(), &changeCount, &lastCommitError_);
  }
  if (!taken) {
    eventLog_.push_back("commit failed: " + label);
    // Logs a second event, so the status entry follows the failure entry.
    OnStatusMessage(kProjectModelCommitFailedText);
    return false;
  }
  committedLabels_.push_back(label);
  eventLog_.push_back("committed: " + label);
  return true;
}

void MainWindowDouble::OnEditClosed() {
  ++editClosed_;
  eventLog_.push_back("closed");
}

// Empties only the records. The host, model, open context, refusals, id counter and last commit
// error stay as they were.
void MainWindowDouble::ClearLogs() {
  statusMessages_.clear();
  committedLabels_.clear();
  eventLog_.clear();
  gateBegins_ = 0;
  gateEnds_ = 0;
  editClosed_ = 0;
}

}  // namespace vlt3::test
