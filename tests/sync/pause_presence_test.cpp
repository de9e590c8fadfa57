#include "sync/pause_presence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vlt3::reaper::compat::pause {
namespace {

TEST(PausePresenceTest, StoredAtomAndPresence) {
  EXPECT_TRUE(IsStoredAtom("paused"));
  for (const char* text : {"Paused", "paused ", "", "~n", "object"}) {
    EXPECT_FALSE(IsStoredAtom(text)) << text;
  }
  EXPECT_TRUE(StoredPresenceAccepts(ProductObjectKind::kTimecode, "paused"));
  EXPECT_FALSE(StoredPresenceAccepts(ProductObjectKind::kTimecode, "object"));
  for (auto kind : {ProductObjectKind::kTrack, ProductObjectKind::kEvent,
                    ProductObjectKind::kSequence, ProductObjectKind::kCue}) {
    EXPECT_FALSE(StoredPresenceAccepts(kind, "paused")) << static_cast<int>(kind);
  }
}

TEST(PausePresenceTest, StoredRowPauseMarker) {
  struct Case {
    const char* what;
    std::optional<Release4BufferCell> presence;
    bool withCell;
    bool ok;
    bool paused;
  };
  const std::vector<Case> cases = {
      {"no presence", std::nullopt, true, true, false},
      {"object presence with cells", Release4BufferCell{"object", {}}, true, true, false},
      {"pause marker", Release4BufferCell{"paused", {}}, false, true, true},
      {"pause with right side", Release4BufferCell{"paused", "object"}, false, false, true},
      {"pause with a cell", Release4BufferCell{"paused", {}}, true, false, true},
  };
  for (const Case& c : cases) {
    Release4BufferRow row;
    row.identity = "tc";
    row.presence = c.presence;
    if (c.withCell) row.cells["name"] = Release4BufferCell{"A", {}};
    bool paused = !c.paused;
    std::string error;
    EXPECT_EQ(ValidateStoredRow(row, paused, error), c.ok) << c.what;
    EXPECT_EQ(paused, c.paused) << c.what;
    EXPECT_EQ(error, c.ok ? "" : "invalid pause marker") << c.what;
  }
}

}  // namespace
}  // namespace vlt3::reaper::compat::pause
