#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/show_project.h"

namespace vlt3::test {

// Every broken invariant of the model, one text each; empty when the model is sound.
std::vector<std::string> CollectModelInvariantViolations(const ShowProject& project);

// For EXPECT_TRUE/ASSERT_TRUE after each operation of an end-to-end test.
::testing::AssertionResult CheckModelInvariants(const ShowProject& project);

}  // namespace vlt3::test
