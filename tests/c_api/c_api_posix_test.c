/* The C interface's paths on POSIX: bytes, whatever their encoding. */
#include <errno.h>
#include <quickfp/quickfp.h>
#include <stdio.h>
#include <string.h>

#include "c_api_test.h"

int MissingFileError(void) { return ENOENT; }

int IsMissingFileText(const char* text) {
  return strcmp(text, "No such file or directory") == 0;
}

void PlatformTests(const char* dir) {
  /* A name that is not UTF-8 reaches the OS as its bytes. */
  char path[512];
  sprintf(path, "%s/not-utf8-\xff\xfe", dir);
  FILE* file = fopen(path, "wb");
  CHECK(file != NULL);
  if (file == NULL) return;
  fputs("0123456789", file);
  fclose(file);
  quickfp_result result;
  CHECK(quickfp_fingerprint(path, &result) == QUICKFP_OK);
  CHECK(result.size == 10 && strcmp(result.fingerprint, "5700") == 0);
}
