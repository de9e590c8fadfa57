// The simulated REAPER's marker list keeps REAPER's order and numbering while it answers
// lookups from its index, also after the list was edited behind it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/reaper_host.h"

namespace vlt3::host {
namespace {

class HostMarkerIndexTest : public testing::Test {
 protected:
  HostProject& Project() { return *host.CurrentProject(); }
  HostMarker* Add(double start, const char* name, bool region = false, int number = -1) {
    return host.AddMarker(&Project(), region, start, region ? start + 1 : start, name, number, 0);
  }
  std::string Order() {
    std::string names;
    for (size_t i = 0; i < Project().markers.size(); ++i) {
      const HostMarker* marker = Project().markers[i];
      EXPECT_EQ(Project().FindMarkerIndex(marker), static_cast<int>(i));
      EXPECT_EQ(Project().FindMarkerByGuid(marker->guid), marker);
      names += marker->name;
    }
    return names;
  }
  void Move(HostMarker* marker, double start) {
    marker->start = marker->end = start;
    Project().RepositionMarker(marker);
  }

  Host host{HostOptions{"", kDefaultAppVersion, 7}};
};

TEST_F(HostMarkerIndexTest, OrderNumbersAndLookupsMatchAPlainWalk) {
  HostMarker* a = Add(1, "a");
  HostMarker* b = Add(2, "b");
  HostMarker* c = Add(2, "c");
  HostMarker* d = Add(3, "d");
  EXPECT_EQ(Order(), "abcd");
  EXPECT_EQ(d->number, 4);

  // Equal positions keep the order they had, as a stable sort of the whole list would.
  Move(a, 2);
  EXPECT_EQ(Order(), "abcd");
  Move(d, 2);
  EXPECT_EQ(Order(), "abcd");
  Move(a, 2.5);
  EXPECT_EQ(Order(), "bcda");
  Move(a, 0.5);
  EXPECT_EQ(Order(), "abcd");
  Move(b, 9);
  EXPECT_EQ(Order(), "acdb");

  // Numbers: freed ones are handed out again, lowest first, per kind.
  Project().EraseMarker(static_cast<size_t>(Project().FindMarkerIndex(c)));
  EXPECT_EQ(Add(5, "e")->number, 3);
  EXPECT_EQ(Add(6, "f")->number, 5);
  EXPECT_EQ(Add(7, "r", true)->number, 1);
  EXPECT_EQ(Add(8, "s", true, 1)->number, 2);  // 1 is taken by a region already
  Project().SetMarkerNumber(a, 9);
  EXPECT_EQ(Add(9, "g")->number, 1);
  EXPECT_TRUE(Project().IsMarkerNumberUsed(false, 9, nullptr));
  EXPECT_FALSE(Project().IsMarkerNumberUsed(false, 9, a));

  // Edited behind the index: erased in place, the handle no longer answers.
  ASSERT_EQ(Project().markers[0], a);
  Project().markers.erase(Project().markers.begin());
  EXPECT_EQ(Project().FindMarkerByHandle(a), nullptr);
  Order();
  EXPECT_FALSE(Project().IsMarkerNumberUsed(false, 9, nullptr));
  EXPECT_EQ(Project().NextFreeMarkerNumber(false), 6);
}

}  // namespace
}  // namespace vlt3::host
