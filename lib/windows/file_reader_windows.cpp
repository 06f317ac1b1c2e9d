// The reader on Windows: one file at a time.
#include "file_reader.h"

namespace quickfp {

std::unique_ptr<FileReader> FileReader::Create(unsigned /*readers*/) {
  return std::make_unique<OneAtATimeReader>();
}

}  // namespace quickfp
