// The product commit that brackets every edit of the live model.
#include "main_window/main_window.h"

namespace vlt3 {

bool MainWindow::BeginRelease4ProductCommit(std::string& error) {
  error = kProductEditUnavailableText;
  return false;
}

void MainWindow::EndRelease4ProductCommit(bool /*committed*/, bool /*changed*/) {}

void MainWindow::ReleaseRelease4ProductCommit() {}

std::optional<ShowProject> MainWindow::FoldRelease4ProductCandidate(const ShowProject& /*edited*/,
                                                                    bool& projectionChanged,
                                                                    std::string& error) {
  projectionChanged = false;
  error = kProductEditUnavailableText;
  return std::nullopt;
}

bool MainWindow::FinishGuardedInPlaceProductChange(ProductCommitScope& /*scope*/, bool changed) {
  return changed;
}

ModelMutationContext* MainWindow::BeginShellProductEdit(std::string& error) {
  error = kProductEditUnavailableText;
  return nullptr;
}

void MainWindow::ReleaseShellProductEdit() {}

ReaProject* MainWindow::CurrentRelease4ProjectHandle() const { return nullptr; }

MainWindow::ProductCommitScope::ProductCommitScope(MainWindow& window) : window_(window) {
  error_ = kProductEditUnavailableText;
}

MainWindow::ProductCommitScope::~ProductCommitScope() = default;

ModelMutationContext* MainWindow::ProductCommitScope::Context() const { return nullptr; }

const ShowProject* MainWindow::ProductCommitScope::BeforeProduct() const { return nullptr; }

void MainWindow::ProductCommitScope::Release() { (void)window_; }

}  // namespace vlt3
