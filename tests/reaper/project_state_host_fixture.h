// A simulated REAPER with both the wrappers and the project state store attached, its chunk
// handler registered, so that commits, undo and redo run as they do in REAPER.
#pragma once

#include <string>
#include <vector>

#include "persistence/project_state_store.h"
#include "reaper_host_fixture.h"

namespace vlt3::reaper::test {

class ProjectStateHostTest : public ReaperHostTest {
 protected:
  void SetUp() override {
    ReaperHostTest::SetUp();
    ProjectStateStore::InitReaperAPI(host.Info());
    host.Info()->Register("projectconfig", ProjectStateStore::ProjectConfigRegistration());
  }
  void TearDown() override {
    host.Info()->Register("-projectconfig", ProjectStateStore::ProjectConfigRegistration());
    ProjectStateStore::InitReaperAPI(nullptr);
    ReaperHostTest::TearDown();
  }

  static ShowProject Model(const std::string& name) {
    ShowProject model = ShowProject::CreateEmpty();
    model.project_name = name;
    return model;
  }
  // The project name of the model stored in the current project, or the store's refusal.
  static std::string StoredName() {
    ShowProject model;
    std::string status;
    if (!ProjectStateStore::Load(nullptr, model, status)) return "<" + status + ">";
    return model.project_name;
  }
  std::vector<std::string> UndoLabels() {
    std::vector<std::string> labels;
    for (size_t i = 1; i < Project().undo.size(); ++i) {
      labels.push_back(Project().undo[i].description);
    }
    return labels;
  }
};

}  // namespace vlt3::reaper::test
