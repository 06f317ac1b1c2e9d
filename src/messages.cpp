// The messages of input/output error codes.
#include "messages.h"

namespace quickfp {

std::string InOutErrorMessage(int code) {
  switch (code) {
    case 2:
      return "The specified file was not found";
    case 3:
      return "Invalid file name - %s";  // verbatim: the name is never filled in
    case 4:
      return "Too many open files";
    case 5:
      return "File access denied";
    case 100:
      return "Read beyond end of file";
    case 101:
      return "Disk full";
    case 106:
      return "Invalid numeric input";
    default:
      return UnlistedErrorMessage(code);
  }
}

std::string UnlistedErrorMessage(int code) {
  return "I/O error " + std::to_string(code);
}

}  // namespace quickfp
