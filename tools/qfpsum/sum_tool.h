// qfpsum's run: fingerprints of many files, or a check against saved lists.
#ifndef QUICKFP_SUM_TOOL_H_
#define QUICKFP_SUM_TOOL_H_

namespace quickfp {

/// Runs qfpsum on main's arguments and returns its exit status: 0 when every
/// name was fingerprinted (or, checking, matched), 1 after a failure (a
/// name, a list, standard output, memory or a thread), 2 for a command line
/// it does not take. Ends by a stop signal's default action when one comes.
int SumMain(int argc, char** argv) noexcept;

}  // namespace quickfp

#endif  // QUICKFP_SUM_TOOL_H_
