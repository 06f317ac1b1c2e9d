// The reader where the build has no io_uring (Windows, and Linux built
// without liburing): one file at a time.
#include "file_reader.h"

namespace quickfp {

std::unique_ptr<FileReader> FileReader::Create(unsigned readers) {
  return std::make_unique<OneAtATimeReader>(
      readers > OneAtATimeReader::kBorrowingReaders);
}

}  // namespace quickfp
