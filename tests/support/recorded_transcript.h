#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vlt3::test {

// Compares a transcript the code under test wrote with the one recorded at `path`, line by line,
// and names the first line that differs. With the environment variable `rewriteVariable` set to
// "1" the recording is rewritten first: only for an intended change of behaviour.
inline void ExpectRecordedTranscript(const std::string& actual, const char* path,
                                     const char* rewriteVariable) {
  if (const char* rewrite = std::getenv(rewriteVariable);
      rewrite != nullptr && std::string(rewrite) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
  }
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file) << path;
  std::stringstream expected;
  expected << file.rdbuf();

  const auto lines = [](const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      result.push_back(line);
    }
    return result;
  };
  const std::vector<std::string> want = lines(expected.str());
  const std::vector<std::string> got = lines(actual);
  for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) {
    ASSERT_EQ(got[i], want[i]) << "first difference at line " << i + 1;
  }
  EXPECT_EQ(got.size(), want.size());
}

}  // namespace vlt3::test
