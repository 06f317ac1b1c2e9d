// qfpsum's audit: how the files named differ from a saved list.
#ifndef QUICKFP_AUDIT_MODE_H_
#define QUICKFP_AUDIT_MODE_H_

#include "run_context.h"

namespace quickfp {

/// Opens the saved list of --audit and reads it on a thread of its own;
/// false, after a message, when it cannot be read.
bool StartAudit(Run& run);

/// Compares every file the run names with the saved list, the differences
/// written as they are settled; false when a file failed.
bool AuditAll(Run& run);

/// Ends an audit: the differences held back, the names missing, the
/// summary; `differs` tells whether anything differs. With --update, when
/// something differs, the saved list rewritten to the files as they are,
/// unless some file of the run failed (not `all_done`). False, after a
/// message, when the saved list could not be read or updated.
bool FinishAudit(Run& run, bool all_done, bool& differs);

}  // namespace quickfp

#endif  // QUICKFP_AUDIT_MODE_H_
