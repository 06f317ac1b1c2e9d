// A worker thread's own table of open files.
#ifndef QUICKFP_FILE_TABLE_H_
#define QUICKFP_FILE_TABLE_H_

namespace quickfp {

/// Gives the calling thread a table of open files of its own, holding only
/// the standard streams, where the OS has one a thread, so that its opens
/// and closes take no lock that the process's other threads contend for;
/// elsewhere does nothing. Only for a thread that uses no descriptor it did
/// not open itself but the standard streams.
void UseOwnFileTable();

}  // namespace quickfp

#endif  // QUICKFP_FILE_TABLE_H_
