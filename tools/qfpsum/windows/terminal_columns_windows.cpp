// The width of standard error's console on Windows: its window's.
#include <windows.h>

#include "terminal_columns.h"

namespace quickfp {

std::size_t ErrorTerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info = {};
  if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info)) {
    return 0;
  }
  const SHORT columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? static_cast<std::size_t>(columns) : 0;
}

}  // namespace quickfp
