// The working directory, on Windows.
#include <windows.h>

#include "working_directory.h"

namespace quickfp {

int ChangeDirectory(const NativeString& directory) {
  return ::SetCurrentDirectoryW(directory.c_str()) != 0
             ? 0
             : static_cast<int>(::GetLastError());
}

}  // namespace quickfp
