// The fixture of every test that makes files: a folder of the test's own.
#ifndef QUICKFP_TESTS_FOLDER_TEST_H_
#define QUICKFP_TESTS_FOLDER_TEST_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace quickfp::testing_support {

/// A test with a fresh folder, removed with all it holds at the test's end.
class FolderTest : public testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    // A new name, by the same calls on every OS.
    std::random_device random;
    do {
      dir_ = fs::temp_directory_path() /
             ("quickfp-test-" + std::to_string(random()));
    } while (!fs::create_directory(dir_));
    // Readable by the unprivileged user that some cases run as.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  /// Writes `bytes` to the file `name` below the folder, making the folders
  /// on its way, and returns its path.
  std::filesystem::path File(const std::filesystem::path& name,
                             const std::string& bytes) const {
    std::filesystem::path path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::filesystem::path dir_;
};

}  // namespace quickfp::testing_support

#endif  // QUICKFP_TESTS_FOLDER_TEST_H_
