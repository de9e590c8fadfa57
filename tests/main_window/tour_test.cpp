// The README's tour of the extension, host/demo/tour.txt, run as veltrac3-host runs a script:
// what it prints, what it leaves in REAPER's project, and the pictures it takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/command_shell.h"
#include "platform/gfx/png_io.h"
#include "status_popover_fixture.h"

namespace vlt3::test {
namespace {

class TourTest : public StatusPopoverTest {
 protected:
  // As veltrac3-host starts on the demo show: the extension first, then the demo as a new
  // project; its server on 127.0.0.1 and a port of its own.
  void StartOnTheDemo() {
    Start(nullptr);
    window_->SetPeerMailboxServerBindAddress(reaper::SyncBindAddress::kLoopback);
    ASSERT_TRUE(window_->SetPeerMailboxServerPortFromText(std::to_string(FreeLoopbackPort())));
    ASSERT_TRUE(window_->SetPeerMailboxServerEnabled(true));
    std::string error;
    ASSERT_TRUE(host_->OpenProjectTemplate(VLT3_DEMO_PROJECT, &error)) << error;
    ASSERT_TRUE(host_->CloseProject(0, &error)) << error;
  }
  // Runs the script with the scratch folder as the current one, so its pictures land there.
  int RunTour(std::ostringstream& out, std::ostringstream& err) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(scratch_.Path());
    host::CommandShell shell(*host_, out, err);
    std::ifstream script(VLT3_TOUR_SCRIPT);
    const int errors = shell.Run(script, false);
    std::filesystem::current_path(before);
    return errors;
  }
  LICE_MemBitmap* Picture(const std::string& name) {
    gfx::PngReadResult read = gfx::ReadPngFile((scratch_.Path() / name).string());
    EXPECT_TRUE(read.ok()) << name << ": " << read.error;
    pictures_.push_back(std::move(read.bitmap));
    return pictures_.back().get();
  }
  std::vector<std::unique_ptr<LICE_MemBitmap>> pictures_;
};

// Whether anything is drawn in the band: a pixel that differs from its first one.
bool HasInk(const LICE_IBitmap& picture, const RECT& band) {
  const LICE_pixel first = picture.getBits()[band.top * picture.getRowSpan() + band.left];
  for (int y = band.top; y < band.bottom; ++y) {
    for (int x = band.left; x < band.right; ++x) {
      if (picture.getBits()[y * picture.getRowSpan() + x] != first) return true;
    }
  }
  return false;
}

bool SamePixel(const LICE_IBitmap& a, const LICE_IBitmap& b, POINT at) {
  return a.getBits()[at.y * a.getRowSpan() + at.x] == b.getBits()[at.y * b.getRowSpan() + at.x];
}

TEST_F(TourTest, TheTourRunsOnTheDemoShow) {
  StartOnTheDemo();
  std::ostringstream out, err;
  ASSERT_EQ(RunTour(out, err), 0) << err.str();
  EXPECT_EQ(host_->Windows().Text(host_->Windows().FindWindow("w5")), "Veltrac3");
  const std::string printed = out.str();
  EXPECT_NE(printed.find("  1 \"VLT3: Create event + cue\""), std::string::npos) << printed;
  EXPECT_NE(printed.find("* 2 \"VLT3: Edit event cue name\""), std::string::npos) << printed;
  EXPECT_NE(printed.find("marker 8 4 \"Goto 2.1 Chorus hit\""), std::string::npos) << printed;
  EXPECT_NE(printed.find("Veltrac3 project_state_v1 = VLT3_STATE_V1\\n"), std::string::npos);
  EXPECT_EQ(window_->Model().CountEvents(), 8u);
  EXPECT_EQ(StoredModel().CountEvents(), 8u);
  const ShowProject stored = StoredModel();
  std::string newCueName;
  for (const Sequence& sequence : stored.sequences) {
    for (const Cue& cue : sequence.cues) {
      if (cue.number == 2.1) newCueName = cue.name;
    }
  }
  EXPECT_EQ(newCueName, "Chorus hit");

  const LICE_MemBitmap* demo = Picture("tour-1-demo.png");
  const LICE_MemBitmap* added = Picture("tour-2-new-event.png");
  const LICE_MemBitmap* settings = Picture("tour-3-event-view.png");
  const LICE_MemBitmap* about = Picture("tour-4-about.png");
  const LICE_MemBitmap* undone = Picture("tour-5-undone.png");
  const LICE_MemBitmap* redone = Picture("tour-6-redone.png");
  const LICE_MemBitmap* typed = Picture("tour-7-cue-name.png");
  ASSERT_TRUE(demo && added && settings && about && undone && redone && typed);
  // The events table's fifth row: empty on the demo, the new event's after the add and the redo.
  const RECT fifthRow{380, 208, 1000, 228};
  EXPECT_FALSE(HasInk(*demo, fifthRow));
  EXPECT_TRUE(HasInk(*added, fifthRow));
  EXPECT_FALSE(HasInk(*undone, fifthRow));
  EXPECT_TRUE(HasInk(*redone, fifthRow));
  // The new event's Cue name cell, typed into after the redo.
  EXPECT_FALSE(SamePixel(*redone, *typed, POINT{890, 166}));
  // The popovers above the status bar: event view settings at the right, About at the left.
  EXPECT_FALSE(SamePixel(*demo, *settings, POINT{1100, 680}));
  EXPECT_FALSE(SamePixel(*demo, *about, POINT{200, 680}));
  EXPECT_TRUE(SamePixel(*demo, *undone, POINT{200, 680}));
}

}  // namespace
}  // namespace vlt3::test
