// Odd texts through the REAPER side: a name set in the model reaches its projection marker, reads
// back from that marker as no edit, comes back from the stored state as it was set, and a marker
// renamed to such a text renames the cue to exactly that text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/cue_edits.h"
#include "model/native_mirror.h"
#include "projected_show_fixture.h"
#include "reaper/model_load.h"
#include "reaper/native_markers.h"
#include "reaper/projection_adoption.h"
#include "reaper/utf8_cut.h"

namespace vlt3::reaper {
namespace {

std::string Repeat(const std::string& piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

struct OddName {
  const char* what;
  std::string text;
};

std::vector<OddName> OddNames() {
  return {
      {"accented letters",
       "\xC3\x9C"
       "ber Caf\xC3\xA9"},
      {"an emoji", "\xF0\x9F\x8E\x86 Finale"},
      {"double and outer spaces", " Act  two "},
      {"every allowed symbol", "!@#%()_+:><'/=-`."},
      {"a name longer than REAPER's text buffer, in three-byte characters",
       "x" + Repeat("\xE2\x82\xAC", 2000)},
      {"a long name in four-byte characters", Repeat("\xF0\x9F\x8E\xB5", 1500)},
  };
}

class OddTextProjectionTest : public test::ProjectedShowTest {
 protected:
  void Commit(const ShowProject& previous, const char* label) {
    const ProjectActionCommitReceipt receipt =
        CommitActionCandidateWithEventProjection(model, previous, label);
    ASSERT_TRUE(receipt.committed) << receipt.message;
  }
};

TEST_F(OddTextProjectionTest, CueNamesReachTheMarkerAndComeBackUnchanged) {
  for (const OddName& name : OddNames()) {
    SCOPED_TRACE(name.what);
    ResetShow();
    const ShowProject previous = model;
    const ModelMutationResult set = SetCueName(model, "cue-1", name.text);
    ASSERT_TRUE(set.changed) << set.error;
    Commit(previous, "VLT3: Rename cue");

    const std::string projected(CutAtUtf8Boundary("Goto 1 " + name.text, 4095));
    ASSERT_NE(MarkerOf("ev-1"), nullptr);
    EXPECT_EQ(MarkerOf("ev-1")->name, projected);

    // REAPER holds what was written: reading it back is no rename.
    const EventNativeProjectionAdoptionResult unchanged =
        AdoptEventNativeProjectionMarkerMoves(model);
    EXPECT_FALSE(unchanged.changed);
    EXPECT_EQ(unchanged.status, "");
    EXPECT_EQ(FindCue(model, "cue-1")->name, name.text);
    EXPECT_EQ(FindCue(StoredModel(), "cue-1")->name, name.text);

    // Renamed in REAPER from a plain name to the odd one.
    ResetShow();
    MarkerOf("ev-1")->name = "Goto 1 " + name.text;
    const EventNativeProjectionAdoptionResult renamed =
        AdoptEventNativeProjectionMarkerMoves(model);
    if ("Goto 1 " + name.text == projected) {
      EXPECT_TRUE(renamed.changed);
      EXPECT_EQ(renamed.textEditedEventIds, std::vector<std::string>{"ev-1"});
      EXPECT_EQ(FindCue(model, "cue-1")->name, name.text);
    }
  }
}

// REAPER hands a name of 4096 bytes or more over cut to its buffer, wherever the cut falls.
TEST_F(OddTextProjectionTest, PlainMarkerNamesAreReadWholeOrCutBetweenCharacters) {
  for (const OddName& name : OddNames()) {
    SCOPED_TRACE(name.what);
    ResetShow();
    host::HostMarker* marker = host.AddMarker(&Project(), false, 50, 50, name.text, -1, 0);
    ASSERT_NE(marker, nullptr);
    std::string guid;
    for (const NativeMarkerRegionProperties& read : EnumerateNativeMarkerRegions()) {
      if (read.start == 50) {
        EXPECT_EQ(read.name, CutAtUtf8Boundary(name.text, 4095));
        guid = read.guid;
      }
    }
    ASSERT_FALSE(guid.empty());

    std::string message;
    LoadUiProjectModel(model, &message);
    EXPECT_EQ(message.find("mirror not updated"), std::string::npos) << message;
    const NativeMarkerRegion* mirrored = FindNativeMarkerRegionByGuid(model, guid);
    ASSERT_NE(mirrored, nullptr) << message;
    EXPECT_EQ(mirrored->name, CutAtUtf8Boundary(name.text, 4095));
  }
}

}  // namespace
}  // namespace vlt3::reaper
