// Operands on POSIX: the shell has expanded their wildcards.
#include "operand_wildcards.h"

namespace quickfp {

std::vector<NativeString> ExpandOperands(
    const std::vector<NativeString>& operands, const UnmatchedOperand&) {
  return operands;
}

}  // namespace quickfp
