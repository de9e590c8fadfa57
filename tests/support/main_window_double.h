// A stand-in for the main window as a view container sees it: the product edit gate, the status
// bar, the native marker/region handler, and the edit commit into a simulated REAPER host with
// one undo point per edit. Every callback is logged in order.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/product_identity_index.h"
#include "model/show_project.h"
#include "views/cell_edit_commit.h"

namespace vlt3::host {
class Host;
}

namespace vlt3::test {

// What the double shows when the project did not take a committed edit.
inline constexpr char kProjectModelCommitFailedText[] = "Project model commit failed";

class MainWindowDouble {
 public:
  MainWindowDouble();
  ~MainWindowDouble();
  MainWindowDouble(const MainWindowDouble&) = delete;
  MainWindowDouble& operator=(const MainWindowDouble&) = delete;

  // Wires the REAPER layer and the project state store to the host, as the extension's entry
  // does; commits then go into the host's current project. Without a host every commit takes.
  void ConnectHost(host::Host& host);
  void DisconnectHost();
  // The model the container edits; the one a commit stores.
  void BindModel(ShowProject* model) { model_ = model; }

  // Product edit gate. Begin lends a context over the bound model (the same one while it is
  // open), or refuses with the configured text (which may be empty).
  ModelMutationContext* BeginProductEdit(std::string& error);
  void EndProductEdit();
  void RefuseProductEdit(std::string error) { gateRefusal_ = std::move(error); }
  void AllowProductEdit() { gateRefusal_.reset(); }
  int GateBeginCount() const { return gateBegins_; }
  int GateEndCount() const { return gateEnds_; }
  bool IsGateOpen() const { return context_ != nullptr; }

  // The status bar.
  void OnStatusMessage(const char* text);
  const std::vector<std::string>& StatusMessages() const { return statusMessages_; }
  std::string LastStatusMessage() const;

  // The native marker/region handler; the applier set here answers, an empty one gives
  // {false, ""}.
  void SetNativeApplier(ui::NativeMarkerRegionCellApplier applier) {
    nativeApplier_ = std::move(applier);
  }
  ui::TableCellApplyResult ApplyNativeMarkerRegionCell(const std::string& entityId, int column,
                                                       const std::string& text, double frameRate);
  const ui::NativeMarkerRegionCellApplier& NativeApplier() const { return nativeApplier_; }

  // Commits the bound model with one undo point carrying the label; false, with the failure text
  // shown, when the project refused it. An empty label commits nothing and takes.
  bool OnEditCommitted(const char* undoLabel);
  // Makes every later commit report a refusal without reaching the host.
  void RefuseCommits(bool refuse) { refuseCommits_ = refuse; }
  const std::vector<std::string>& CommittedLabels() const { return committedLabels_; }
  const std::string& LastCommitError() const { return lastCommitError_; }

  void OnEditClosed();
  int EditClosedCount() const { return editClosed_; }

  // Every callback in order: "gate begin", "gate refused", "gate end", "status: <text>",
  // "native <id> <column>", "committed: <label>", "commit failed: <label>", "closed".
  const std::vector<std::string>& EventLog() const { return eventLog_; }
  void ClearLogs();

 private:
  host::Host* host_ = nullptr;
  ShowProject* model_ = nullptr;
  std::unique_ptr<ModelMutationContext> context_;
  std::optional<std::string> gateRefusal_;
  int gateBegins_ = 0;
  int gateEnds_ = 0;
  int nextProductId_ = 0;
  std::vector<std::string> statusMessages_;
  ui::NativeMarkerRegionCellApplier nativeApplier_;
  bool refuseCommits_ = false;
  std::vector<std::string> committedLabels_;
  std::string lastCommitError_;
  int editClosed_ = 0;
  std::vector<std::string> eventLog_;
};

}  // namespace vlt3::test
