// The fixture of tests that work in a folder of their own, on every
// platform.
#ifndef QUICKFP_TESTS_TEMP_FOLDER_TEST_H_
#define QUICKFP_TESTS_TEMP_FOLDER_TEST_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace quickfp::testing_support {

/// A test with a fresh folder in the system's temporary folder, `root_`,
/// removed at its end.
class TempFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    do {
      root_ = fs::temp_directory_path() /
              ("quickfp-test-" + std::to_string(std::random_device()()));
    } while (!fs::create_directory(root_));
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path root_;
};

}  // namespace quickfp::testing_support

#endif  // QUICKFP_TESTS_TEMP_FOLDER_TEST_H_
