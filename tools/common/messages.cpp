// The messages of input/output error codes.
#include "messages.h"

namespace quickfp {

// Picks a literal by code and copies it into a fixed buffer, allocating nothing; kNoHandle (105)
// has no case, so it becomes "I/O error 105".
MessageText InOutErrorMessage(int code) {
  const char* listed = nullptr;
  switch (code) {
    case kFileNotFound:
      listed = "The specified file was not found";
      break;
    case kInvalidFileName:
      listed = "Invalid file name - %s";  // verbatim: never filled in
      break;
    case kTooManyOpenFiles:
      listed = "Too many open files";
      break;
    case kAccessDenied:
      listed = "File access denied";
      break;
    case kReadBeyondEnd:
      listed = "Read beyond end of file";
      break;
    case kDiskFull:
      listed = "Disk full";
      break;
    case kInvalidNumericInput:
      listed = "Invalid numeric input";
      break;
    default:
      return UnlistedErrorMessage(code);
  }
  MessageText text;
  text.AppendAscii(listed);
  return text;
}

// Skips the table because a raw errno can collide with it: EIO is 5, which the table reads as
// kAccessDenied.
MessageText UnlistedErrorMessage(int code) {
  MessageText text;
  // Never cut: 10 characters plus at most 11 for a 32-bit int, within 48.
  text.AppendAscii("I/O error ").AppendDecimal(code);
  return text;
}

}  // namespace quickfp
