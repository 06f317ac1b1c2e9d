// Names of standard input on Windows: none. A pipe there has no name a
// process can open again, and a file named again is read from its start
// by a handle of its own, apart from standard input's.
#include "standard_input.h"

namespace quickfp {

bool NamesStandardInput(const NativeChar*) { return false; }

}  // namespace quickfp
