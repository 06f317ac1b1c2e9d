// The width of the terminal that standard error shows on.
#ifndef QUICKFP_TERMINAL_COLUMNS_H_
#define QUICKFP_TERMINAL_COLUMNS_H_

#include <cstddef>

namespace quickfp {

/// The columns of the terminal standard error is, as it is now; 0 when it
/// cannot tell.
std::size_t ErrorTerminalColumns();

}  // namespace quickfp

#endif  // QUICKFP_TERMINAL_COLUMNS_H_
