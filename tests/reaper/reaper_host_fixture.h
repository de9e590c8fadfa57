// A fresh simulated REAPER for each wrapper test, with the wrappers' functions fetched from it.
#pragma once

#include <gtest/gtest.h>

#include "host/reaper_host.h"
#include "reaper/reaper_api.h"

namespace vlt3::reaper::test {

class ReaperHostTest : public testing::Test {
 protected:
  void SetUp() override { InitAPI(host.Info()); }
  void TearDown() override { InitAPI(nullptr); }
  // Fetches again after functions were removed from the host.
  void Refetch() { InitAPI(host.Info()); }
  host::HostProject& Project() { return *host.CurrentProject(); }

  host::Host host{host::HostOptions{"", host::kDefaultAppVersion, 41}};
};

}  // namespace vlt3::reaper::test
