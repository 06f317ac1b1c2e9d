// What the file stream does the same on every platform.
#include "file_stream.h"

#include <quickfp/exceptions.h>

namespace quickfp {

void FileStream::ReadExactly(std::uint8_t* buffer, std::size_t count) const {
  int error = 0;
  if (Read(buffer, count, error) != count) throw EReadError();
}

}  // namespace quickfp
