// qfpsum's messages on standard error: one place makes and writes them.
#ifndef QUICKFP_SUM_MESSAGES_H_
#define QUICKFP_SUM_MESSAGES_H_

#include <quickfp/native_text.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace quickfp {

/// Writes "qfpsum: TEXT" and a newline to standard error, after the lines
/// done and with the progress line erased.
void Warn(std::string_view text);

/// Warns "NAME: REASON", the name shown as ShownName shows it.
void WarnName(NativeStringView name, std::string_view reason);

/// A warning of md5sum's form: "WARNING: 1 line is ..." or "2 lines are
/// ..."; nothing for a count of 0.
void WarnCount(std::size_t count, std::string_view one, std::string_view many,
               std::string_view rest_one, std::string_view rest_many);

/// Warns of a command line qfpsum does not take: the fault, and where to
/// look.
void WarnUsage(std::string_view fault);

/// The bytes of a name as messages show them: quoted where a shell would
/// need it on POSIX; on Windows, whose names hold no control bytes but have
/// '\' and ':' for separators, only where a byte cannot be shown.
std::string ShownName(std::string_view bytes);

/// A name read from a list, as a warning shows it: "..." after the part
/// held of one too long to be held whole.
std::string ShownListName(std::string_view bytes, bool cut);

/// The list `list` as a check's or an audit's warnings name it.
std::string ShownList(NativeStringView list);

}  // namespace quickfp

#endif  // QUICKFP_SUM_MESSAGES_H_
