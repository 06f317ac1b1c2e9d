// The existence test on Windows: the rule over GetFileAttributesW,
// FindFirstFileW and CreateFileW.
#include <windows.h>

#include "existence_rule.h"
#include "file_exists.h"

namespace quickfp {

namespace {

// Answers the existence test by handing Win32 results to ExistsByWindowsRule, which decides which
// queries run and in what order. FileExists wraps the caller's path in a query object that lives
// for that one call.
static_assert(kErrorFileNotFound == ERROR_FILE_NOT_FOUND &&
              kErrorPathNotFound == ERROR_PATH_NOT_FOUND &&
              kErrorSharingViolation == ERROR_SHARING_VIOLATION &&
              kErrorInvalidName == ERROR_INVALID_NAME &&
              kAttributeDirectory == FILE_ATTRIBUTE_DIRECTORY &&
              kAttributeReparsePoint == FILE_ATTRIBUTE_REPARSE_POINT);

class Win32Queries final : public ExistenceQueries {
 public:
  explicit Win32Queries(const wchar_t* name) : name_(name) {}

  std::optional<std::uint32_t> Attributes(std::uint32_t& error) override {
    const DWORD attributes = ::GetFileAttributesW(name_);
    if (attributes != INVALID_FILE_ATTRIBUTES) return attributes;
    // Read straight after the failed call, before another Win32 call can overwrite it; the rule
    // branches on this code.
    error = ::GetLastError();
    return std::nullopt;
  }

  std::optional<std::uint32_t> SearchedAttributes() override {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW(name_, &data);
    if (find == INVALID_HANDLE_VALUE) return std::nullopt;
    ::FindClose(find);
    return data.dwFileAttributes;
  }

  std::uint32_t OpenForReading() override {
    // Without FILE_FLAG_OPEN_REPARSE_POINT the open goes to the link's target, so a dangling link
    // fails. A target already open for writing gives 32, which the rule counts as existing.
    HANDLE file = ::CreateFileW(name_, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ::GetLastError();
    ::CloseHandle(file);
    return 0;
  }

 private:
  // Borrowed from the caller, so it must outlive this object.
  const wchar_t* name_;
};

}  // namespace

bool FileExists(const NativeChar* path) {
  Win32Queries queries(path);
  return ExistsByWindowsRule(queries);
}

}  // namespace quickfp
