// What Windows takes as a path: 32767 UTF-16 units with the NUL (the long
// paths' limit), and the codes of a missing file.
#include <windows.h>

#include "path_rules.h"
#include "system_info.h"

namespace quickfp {

std::size_t MaxPathUnits() { return 32766; }

// UTF-8 takes at most three bytes for one UTF-16 unit.
std::size_t MaxNameBytes() { return 3 * MaxPathUnits(); }

std::string PathTooLongText() {
  return SystemErrorText(ERROR_FILENAME_EXCED_RANGE);
}

bool IsMissingFile(int error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Lists made by cmd (dir /b > list) and by most Windows editors end their
// lines in CR LF.
void DropTextLineEnd(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace quickfp
