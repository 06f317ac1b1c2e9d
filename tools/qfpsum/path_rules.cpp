// What the platform takes as a path: the checks every platform shares.
#include "path_rules.h"

namespace quickfp {

std::string NameFault(NativeStringView name, bool cut) {
  if (name.find(NativeChar('\0')) != NativeStringView::npos) {
    return "Name holds a NUL byte";
  }
  if (cut || name.size() > MaxPathUnits()) return PathTooLongText();
  return std::string();
}

}  // namespace quickfp
