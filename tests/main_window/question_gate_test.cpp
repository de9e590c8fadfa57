// Work deferred while the window holds a question open runs once, after the answer.
#include "main_window/question_gate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vlt3 {
namespace {

// A false return tells the caller that the gate did not take the work, so it should run now.
// Nothing is recorded in that case.
TEST(QuestionGate, NothingWaitsWhileNoQuestionIsOpen) {
  QuestionGate gate;
  EXPECT_FALSE(gate.IsOpen());
  EXPECT_FALSE(gate.DeferTimer(56514));
  EXPECT_FALSE(gate.DeferLoad({}));
  EXPECT_FALSE(gate.HasDeferredWork());
}

TEST(QuestionGate, TimersAndLoadsWaitOnceEachUntilTheLastScopeCloses) {
  QuestionGate gate;
  {
    QuestionGate::Scope asking(gate);
    {
      QuestionGate::Scope nested(gate);
      EXPECT_TRUE(gate.DeferTimer(56516));
    }
    // Closing the inner scope does not open the way: the gate counts as open until the outer scope
    // ends too.
    EXPECT_TRUE(gate.IsOpen());
    // Forty ticks of one timer and ten of the other, at ticks 0, 4 and so on up to 36, must leave
    // one entry each.
    for (int tick = 0; tick < 40; ++tick) {
      EXPECT_TRUE(gate.DeferTimer(56516));
      if (tick % 4 == 0) {
        EXPECT_TRUE(gate.DeferTimer(56514));
      }
    }
    EXPECT_TRUE(gate.DeferLoad({false, true, false}));
    EXPECT_TRUE(gate.DeferLoad({false, false, true}));
    // Taking while a question is open yields nothing and also loses nothing, as the same work is
    // handed out below.
    EXPECT_TRUE(gate.TakeDeferredTimers().empty()) << "nothing runs before the answer";
    EXPECT_FALSE(gate.TakeDeferredLoad());
  }
  EXPECT_FALSE(gate.IsOpen());
  // The order is that of first deferral: 56516 was put off in the nested scope, before 56514 ever
  // came up.
  EXPECT_EQ(gate.TakeDeferredTimers(), (std::vector<std::uint64_t>{56516, 56514}));
  const std::optional<DeferredLoadRequest> load = gate.TakeDeferredLoad();
  ASSERT_TRUE(load);
  // The two waiting loads merge into one, and a flag is set when either asked for it: {false,
  // true, false} and {false, false, true} give false, true, true.
  EXPECT_FALSE(load->reloadAfterReaperUndoRedo);
  EXPECT_TRUE(load->stateReset);
  EXPECT_TRUE(load->skipMarkerAdoption);
  EXPECT_FALSE(gate.HasDeferredWork());
}

}  // namespace
}  // namespace vlt3
