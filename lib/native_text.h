// The platform's own text, by the name the library's own files include.
#ifndef QUICKFP_LIB_NATIVE_TEXT_H_
#define QUICKFP_LIB_NATIVE_TEXT_H_

#include <quickfp/native_text.h>

#endif  // QUICKFP_LIB_NATIVE_TEXT_H_
