// The version of the quickfp library these headers belong to. CMake reads
// the project's version from here, so the two never differ.
#ifndef QUICKFP_VERSION_H_
#define QUICKFP_VERSION_H_

#define QUICKFP_VERSION_MAJOR 1
#define QUICKFP_VERSION_MINOR 0
#define QUICKFP_VERSION_PATCH 0
/// "MAJOR.MINOR.PATCH".
#define QUICKFP_VERSION_STRING "1.0.0"
/// MAJOR * 10000 + MINOR * 100 + PATCH, for comparisons in #if.
#define QUICKFP_VERSION_NUMBER                                   \
  (QUICKFP_VERSION_MAJOR * 10000 + QUICKFP_VERSION_MINOR * 100 + \
   QUICKFP_VERSION_PATCH)

#endif  // QUICKFP_VERSION_H_
