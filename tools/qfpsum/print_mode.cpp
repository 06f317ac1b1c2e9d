// qfpsum's print: the line of each file named.
#include "print_mode.h"

#include "fingerprint_names.h"

namespace quickfp {

bool PrintAll(Run& run) {
  return FingerprintAll(
      run, [&run](std::string_view name, const FileResult& result) {
        if (result.status != FileStatus::kOk) return;
        run.sink.Write(FileRecord{result.fingerprint, result.size, name});
      });
}

}  // namespace quickfp
