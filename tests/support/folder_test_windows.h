// The fixture of the Windows tests that make files: a folder of the test's
// own, made and emptied by the Win32 calls themselves.
#ifndef QUICKFP_TESTS_FOLDER_TEST_WINDOWS_H_
#define QUICKFP_TESTS_FOLDER_TEST_WINDOWS_H_

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace quickfp::testing_support {

/// A test with a fresh folder in the temporary folder; what Dir and File
/// made in it is removed at the test's end, and the folder with it.
class WindowsFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    ASSERT_NE(::GetTempPathW(MAX_PATH + 1, temp), 0u);
    // A new name: one a test left behind is passed over.
    const std::wstring stem = std::wstring(temp) + L"quickfp-test-" +
                              std::to_wstring(::GetCurrentProcessId()) + L"-";
    for (unsigned n = 0;; ++n) {
      dir_ = stem + std::to_wstring(n);
      if (::CreateDirectoryW(dir_.c_str(), nullptr)) break;
      ASSERT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    }
    made_.push_back(dir_);
  }
  void TearDown() override {
    // Deepest first: in the reverse order they were made.
    for (auto made = made_.rbegin(); made != made_.rend(); ++made) {
      if (!::DeleteFileW(made->c_str())) ::RemoveDirectoryW(made->c_str());
    }
  }

  /// The path of `name` in the test's folder.
  std::wstring Path(const std::wstring& name) const {
    return dir_ + L"\\" + name;
  }

  /// Makes the folder `name` and returns its path.
  std::wstring Dir(const std::wstring& name) {
    const std::wstring path = Path(name);
    EXPECT_TRUE(::CreateDirectoryW(path.c_str(), nullptr));
    made_.push_back(path);
    return path;
  }

  /// Writes `bytes` to the file `name`, made afresh, and returns its path.
  std::wstring File(const std::wstring& name, const std::string& bytes) {
    const std::wstring path = Path(name);
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done,
                nullptr);
    ::CloseHandle(file);
    if (made_.back() != path) made_.push_back(path);
    return path;
  }

  std::wstring dir_;
  std::vector<std::wstring> made_;  ///< what the test made, in order
};

}  // namespace quickfp::testing_support

#endif  // QUICKFP_TESTS_FOLDER_TEST_WINDOWS_H_
