// The files named on the command line or in a --files-from list, walked
// under -r and fingerprinted in batches: what a print and an audit share.
#ifndef QUICKFP_FINGERPRINT_NAMES_H_
#define QUICKFP_FINGERPRINT_NAMES_H_

#include <quickfp/batch.h>

#include <cstdint>
#include <functional>
#include <string_view>

#include "run_context.h"

namespace quickfp {

/// What a mode does with the result of each file, in the order of the
/// names, its name as the run shows it; called after the warning of a
/// file that failed.
using FileTaker =
    std::function<void(std::string_view name, const FileResult& result)>;

/// Fingerprints every file the run names, handing each result to `take`;
/// false when one failed, or a name or a folder could not be read.
bool FingerprintAll(Run& run, const FileTaker& take);

/// The names of the --files-from list, counted ahead; 0 (not known) where a
/// name may stand for more files (-r) or for none (--exclude).
std::uint64_t CountListed(const Run& run);

}  // namespace quickfp

#endif  // QUICKFP_FINGERPRINT_NAMES_H_
