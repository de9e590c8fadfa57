// The container's half of committing a cell edit: the typed text normalised, the product edit
// gate held around the change, the outcome reported, the table refreshed and the main window asked
// to record the change, which it may refuse.
#include <optional>
#include <string>
#include <utility>

#include "platform/winapi/winapi.h"
#include "ui/input_formatters.h"
#include "views/view_container.h"

namespace vlt3 {
namespace {

// Ends a product commit that its begin function opened, on every way out of the commit,
// exceptions included.
class ScopedProductEditGate {
 public:
  ScopedProductEditGate(const ViewContainer::ProductEditGateBegin& begin,
                        ViewContainer::ProductEditGateEnd end)
      : end_(std::move(end)) {
    if (begin) context_ = begin(error_);
  }
  ~ScopedProductEditGate() {
    if (context_ != nullptr && end_) end_();
  }
  ScopedProductEditGate(const ScopedProductEditGate&) = delete;
  ScopedProductEditGate& operator=(const ScopedProductEditGate&) = delete;

  ModelMutationContext* Context() const { return context_; }
  const std::string& Error() const { return error_; }

 private:
  ViewContainer::ProductEditGateEnd end_;
  ModelMutationContext* context_ = nullptr;
  std::string error_;
};

// A comma between digits is a decimal point typed under another locale: "2,75" is 2.75 s, where
// the time grammar would read two numbers and add 2 s and 75 s.
std::string WithCommaDecimals(std::string text) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == ',' && isDigit(text[i - 1]) && isDigit(text[i + 1])) text[i] = '.';
  }
  return text;
}

}  // namespace

void ViewContainer::KeepEditorForCorrection() {
  if (IsShowingEditor()) SetFocus(editorHost_.SingleLineEditor());
  if (window_ != nullptr) InvalidateRect(window_, nullptr, FALSE);
}

void ViewContainer::CommitActiveEdit() {
  if (!HasActiveEdit()) return;
  // Closing the session below must not disturb what the commit reads.
  const CellEditSession session = session_;
  // Ends the edit with nothing applied, the status bar saying why.
  const auto closeSaying = [this](const char* status) {
    ShowStatus(status);
    CloseSessionQuietly();
    NotifyClosedAndInvalidate();
  };
  std::string text = IsShowingEditor() ? editorHost_.CurrentText() : std::string();
  // An untouched editor applies nothing: its text is what the cell held when it opened, and
  // committing it would write that back over a change made since (a peer's edit, an undo) or
  // copy it onto every selected row. Typed back to that text after such a change, it is the
  // value the user means.
  if (text == session.startText && session.fadeTargetsEvent == session.startFadeTargetsEvent &&
      !(editorHost_.HasUserEdits() && SessionCellChangedSinceOpen())) {
    closeSaying("");
    return;
  }
  if (session.timecodeEdit || session.durationEdit) text = WithCommaDecimals(std::move(text));
  if (session.timecodeEdit) {
    std::string canonical;
    if (!ui::TimecodeInputFormatter::TryNormalizeCommitText(text, session.frameRate, canonical)) {
      ShowStatus(kNotATimecodeText);
      KeepEditorForCorrection();
      return;
    }
    text = std::move(canonical);
  } else if (session.durationEdit) {
    std::string canonical;
    if (!ui::DurationInputFormatter::TryNormalizeCommitText(text, canonical)) {
      // Guessed at, it would store 0 s or a stray number and report success.
      ShowStatus(kNotADurationText);
      KeepEditorForCorrection();
      return;
    }
    text = std::move(canonical);
  }
  if (project_ == nullptr) {
    CloseSessionQuietly();
    NotifyClosedAndInvalidate();
    return;
  }

  // The item was deleted, or the cell now writes to another cue (a peer, an undo): the typed
  // text was meant for what the editor opened on and must not land elsewhere.
  if (const char* change = SessionTargetChange()) {
    closeSaying(change);
    return;
  }

  const ScopedProductEditGate gate(gateBegin_, gateEnd_);
  if (gate.Context() == nullptr) {
    closeSaying(!gateBegin_ || gate.Error().empty() ? kProductEditUnavailableText
                                                    : gate.Error().c_str());
    return;
  }

  ShowProject& project = *project_;
  // Kept so that a change the project refuses to take can be put back.
  std::optional<ShowProject> before;
  if (onEditCommitted_) before.emplace(project);

  const ui::CellEditCommitTarget target{session.view, session.column, session.entityId,
                                        session.frameRate, session.fadeTargetsEvent};
  std::vector<std::string> selectedTracks;
  if (session.view == ui::TableView::kTracks) selectedTracks = SelectedTrackIdsInVisualOrder();
  ui::CellEditCommitInputs inputs;
  inputs.gateContext = gate.Context();
  inputs.absoluteTimes = session.absoluteTimes;
  inputs.selectedTrackIdsInVisualOrder = &selectedTracks;
  inputs.nativeApplier = applyNativeMarkerRegionCell_ ? &applyNativeMarkerRegionCell_ : nullptr;
  const ui::CellEditCommitOutcome outcome =
      ui::ApplyCommittedCellText(project, target, text, inputs);

  ShowStatus(outcome.result.message.c_str());
  if (!outcome.result.changed && !outcome.result.message.empty() && !outcome.skipped) {
    KeepEditorForCorrection();
    return;
  }

  CloseSessionQuietly();
  if (outcome.result.changed) {
    table_.SyncFromProject(project);
    if (!outcome.native && !outcome.undoLabel.empty() && onEditCommitted_) {
      EditCommittedHandler committed = onEditCommitted_;
      if (!committed(outcome.undoLabel.c_str()) && before) {
        // The main window has shown why; the table must not keep rows of the refused change.
        project = std::move(*before);
        table_.SyncFromProject(project);
      }
    }
  }
  NotifyClosedAndInvalidate();
}

}  // namespace vlt3
