// Operands on Windows: a pattern in the last component is expanded with
// FindFirstFileExW, as Windows programs expand theirs.
#include <quickfp/walk.h>
#include <windows.h>

#include <algorithm>

#include "name_bytes.h"
#include "open_windows.h"
#include "operand_wildcards.h"

namespace quickfp {

namespace {

// The length of the directory part of `operand`, its separator included:
// up to the last backslash or slash, or past a drive's colon.
std::size_t DirectoryLength(std::wstring_view operand) {
  const std::size_t last = operand.find_last_of(L"\\/");
  if (last != std::wstring_view::npos) return last + 1;
  return operand.size() >= 2 && operand[1] == L':' ? 2 : 0;
}

// Appends the names `pattern` matches, after `directory`, to `names`;
// returns the error when it matches none.
std::error_code Expand(const std::wstring& pattern, std::wstring_view directory,
                       std::vector<NativeString>& names) {
  std::wstring storage;
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileExW(
      LongPath(pattern.c_str(), storage), FindExInfoBasic, &data,
      FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    return {static_cast<int>(::GetLastError()), std::system_category()};
  }
  const std::size_t first = names.size();
  do {
    const std::wstring_view name(data.cFileName);
    if (name == L"." || name == L"..") continue;
    names.push_back(std::wstring(directory).append(name));
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  if (names.size() == first) {
    return {ERROR_FILE_NOT_FOUND, std::system_category()};
  }
  std::sort(names.begin() + static_cast<std::ptrdiff_t>(first), names.end(),
            [](const NativeString& a, const NativeString& b) {
              return NameBefore(a, b);
            });
  return {};
}

}  // namespace

std::vector<NativeString> ExpandOperands(
    const std::vector<NativeString>& operands,
    const UnmatchedOperand& unmatched) {
  std::vector<NativeString> expanded;
  expanded.reserve(operands.size());
  for (const NativeString& operand : operands) {
    const std::size_t directory = DirectoryLength(operand);
    if (operand.find_first_of(L"*?", directory) == NativeString::npos) {
      expanded.push_back(operand);
      continue;
    }
    const std::error_code error = Expand(
        operand, std::wstring_view(operand).substr(0, directory), expanded);
    if (error) unmatched(operand, error);
  }
  return expanded;
}

}  // namespace quickfp
