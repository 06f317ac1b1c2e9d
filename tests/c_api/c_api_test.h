/* What the C interface's test checks, and what differs by platform. */
#ifndef QUICKFP_C_API_TEST_H_
#define QUICKFP_C_API_TEST_H_

#include <stdio.h>

/* Checks that fail are counted and named; the run goes on. */
extern int failures;
#define CHECK(condition)                                               \
  do {                                                                 \
    if (!(condition)) {                                                \
      ++failures;                                                      \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, \
              #condition);                                             \
    }                                                                  \
  } while (0)

/* The OS's code for a file that does not exist, and whether `text` is the
 * OS's text for it. */
int MissingFileError(void);
int IsMissingFileText(const char* text);

/* The checks of this platform's own paths, in the folder `dir`. */
void PlatformTests(const char* dir);

#endif /* QUICKFP_C_API_TEST_H_ */
