// The error codes that standard output's failures carry, and their messages.
#ifndef QUICKFP_MESSAGES_H_
#define QUICKFP_MESSAGES_H_

#include "fixed_text.h"

namespace quickfp {

/// The codes of the message table, and those the platforms give a meaning.
inline constexpr int kFileNotFound = 2;
inline constexpr int kInvalidFileName = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kReadBeyondEnd = 100;
inline constexpr int kDiskFull = 101;
inline constexpr int kNoHandle = 105;  ///< no usable standard output handle
inline constexpr int kInvalidNumericInput = 106;
inline constexpr int kBrokenPipe = 232;  ///< the pipe is being closed

/// A message, held in place.
using MessageText = FixedText<char, 48>;

/// The message for an error code of the table, else "I/O error N".
MessageText InOutErrorMessage(int code);

/// "I/O error N", for a code that must not be looked up in the table.
MessageText UnlistedErrorMessage(int code);

}  // namespace quickfp

#endif  // QUICKFP_MESSAGES_H_
