// Operands with wildcards, which Windows programs expand themselves.
#ifndef QUICKFP_OPERAND_WILDCARDS_H_
#define QUICKFP_OPERAND_WILDCARDS_H_

#include <quickfp/native_text.h>

#include <functional>
#include <system_error>
#include <vector>

namespace quickfp {

/// Called with an operand whose pattern matched nothing, and why.
using UnmatchedOperand = std::function<void(NativeStringView, std::error_code)>;

/// The operands as qfpsum takes them. On Windows, where no shell expands
/// them, an operand with `*` or `?` in its last component (characters no
/// Windows name holds) is replaced by the names FindFirstFileExW matches in
/// its directory, in the walk's order, each after the operand's directory
/// as given; one that matches nothing goes to `unmatched` and is dropped.
/// Elsewhere the operands are returned as they are.
std::vector<NativeString> ExpandOperands(
    const std::vector<NativeString>& operands,
    const UnmatchedOperand& unmatched);

}  // namespace quickfp

#endif  // QUICKFP_OPERAND_WILDCARDS_H_
