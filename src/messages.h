// The messages of input/output error codes.
#ifndef QUICKFP_MESSAGES_H_
#define QUICKFP_MESSAGES_H_

#include <string>

namespace quickfp {

/// The message for an error code of the table, else "I/O error N".
std::string InOutErrorMessage(int code);

/// "I/O error N", for a code that must not be looked up in the table.
std::string UnlistedErrorMessage(int code);

}  // namespace quickfp

#endif  // QUICKFP_MESSAGES_H_
