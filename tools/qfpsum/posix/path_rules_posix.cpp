// What POSIX takes as a path: PATH_MAX bytes with the NUL, and ENOENT.
#include <cerrno>
#include <climits>

#include "path_rules.h"
#include "system_info.h"

namespace quickfp {

std::size_t MaxPathUnits() { return PATH_MAX - 1; }

std::size_t MaxNameBytes() { return MaxPathUnits(); }

std::string PathTooLongText() { return SystemErrorText(ENAMETOOLONG); }

bool IsMissingFile(int error) { return error == ENOENT; }

void DropTextLineEnd(std::string& /*line*/) {}

}  // namespace quickfp
