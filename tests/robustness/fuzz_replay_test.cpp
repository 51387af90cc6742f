// The fuzz target linked in, run once on every file of the folders named in
// FUZZ_INPUT_FOLDERS (separated by ':'): the seed corpus and the inputs that
// once found a fault. A fault shows as a sanitizer report or as the target's
// own abort, and fails the test that replays that input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Inputs() {
  std::vector<fs::path> inputs;
  const std::string folders = FUZZ_INPUT_FOLDERS;
  size_t start = 0;
  while (start <= folders.size()) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const fs::path folder = folders.substr(start, end - start);
    std::error_code error;
    if (fs::is_directory(folder, error)) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
      }
    }
    start = end + 1;
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

// "corpus_mono16_44100_wav": the folder's name and the file's, letters and
// digits kept, anything else an underscore.
std::string TestName(const fs::path& input) {
  std::string name = input.parent_path().parent_path().filename().string() + "_" + input.filename().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class FuzzReplayTest : public testing::TestWithParam<fs::path> {
 protected:
  static void SetUpTestSuite() {
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(nullptr, nullptr);
  }
};

TEST_P(FuzzReplayTest, RunsCleanly) {
  const test_files::Bytes input = test_files::ReadBytes(GetParam().string());
  EXPECT_EQ(LLVMFuzzerTestOneInput(input.data(), input.size()), 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzReplayTest, testing::ValuesIn(Inputs()),
                         [](const auto& test) { return TestName(test.param); });

}  // namespace
