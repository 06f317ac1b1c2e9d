// What the platform takes as a path: the bounds of a name read from a list,
// and the failure that says a file is missing.
#ifndef QUICKFP_PATH_RULES_H_
#define QUICKFP_PATH_RULES_H_

#include <quickfp/native_text.h>

#include <cstddef>
#include <string>

namespace quickfp {

/// The most code units one path may have, its terminating NUL excluded
/// (PATH_MAX less one on Linux, the long-path limit less one on Windows).
std::size_t MaxPathUnits();

/// The most bytes of a list that can make a name of MaxPathUnits() units:
/// a reader holds no more of a name than this.
std::size_t MaxNameBytes();

/// The OS's words for a path longer than it takes.
std::string PathTooLongText();

/// Why `name`, read from a list, cannot be a path (it holds a NUL, or it is
/// longer than one path may be; `cut` when the list's name was longer than
/// MaxNameBytes()): the reason as a failed name reports it, or "".
std::string NameFault(NativeStringView name, bool cut);

/// True when the OS's code `error`, from opening a file, says that no file
/// has that name.
bool IsMissingFile(int error);

/// Drops from `line`, a name read from a list of lines, the CR a Windows
/// text line ends in, on Windows, where no name holds a CR; elsewhere a CR
/// is the name's own and stays.
void DropTextLineEnd(std::string& line);

}  // namespace quickfp

#endif  // QUICKFP_PATH_RULES_H_
