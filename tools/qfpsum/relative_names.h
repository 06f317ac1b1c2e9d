// The names --relative writes: each walked name below the operand it was
// found under, the operand's own name left out.
#ifndef QUICKFP_RELATIVE_NAMES_H_
#define QUICKFP_RELATIVE_NAMES_H_

#include <quickfp/native_text.h>

namespace quickfp {

/// The name `path` is written by under --relative, found walking the folder
/// `root` (a walk's names begin with its root and, unless the root ends in
/// one, a separator): the part below `root`.
NativeStringView NameBelow(NativeStringView path, NativeStringView root);

/// The name the file operand `name` is written by under --relative: its
/// last component ("-", standard input, stays "-").
NativeStringView LastComponent(NativeStringView name);

}  // namespace quickfp

#endif  // QUICKFP_RELATIVE_NAMES_H_
