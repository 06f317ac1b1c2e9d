/* The C interface's paths on Windows: UTF-16 as the OS has them, UTF-8
 * converted, and bytes that are not UTF-8 a failure of their own. */
#include <quickfp/quickfp.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

#include "c_api_test.h"

/* Fingerprints a ten-byte file under a name beyond ASCII, through the UTF-16 and the UTF-8 calls,
   singly and then in batches that mix good and bad paths. Each batch struct is the context its two
   callbacks share: the next callback advances `given`, the take callback advances `taken` and
   clears `in_order` on a mismatch. PlatformTests reads both after the run. */
int MissingFileError(void) { return ERROR_FILE_NOT_FOUND; }

/* Only the ending is checked, because the system's wording depends on its language; empty text
   fails. */
int IsMissingFileText(const char* text) {
  /* The system's words, without its full stop and line end. */
  const size_t length = strlen(text);
  return length > 0 && text[length - 1] != '.' && text[length - 1] != '\n';
}

struct WideBatch {
  const wchar_t* paths[2];
  size_t given;
  size_t taken;
  int in_order;
};

static int NextWide(void* context, const wchar_t** path) {
  struct WideBatch* batch = context;
  if (batch->given == 2) return 0;
  *path = batch->paths[batch->given++];
  return 1;
}

static int TakeWide(void* context, const wchar_t* path,
                    const quickfp_result* result) {
  struct WideBatch* batch = context;
  const size_t i = batch->taken++;
  /* Path 0 is the file that exists, path 1 the missing one. */
  const int expected = i == 0 ? QUICKFP_OK : QUICKFP_OPEN_FAILED;
  if (wcscmp(path, batch->paths[i]) != 0 || result->status != expected) {
    batch->in_order = 0;
  }
  return 0;
}

struct Utf8Batch {
  const char* paths[3];
  size_t given;
  size_t taken;
  int in_order;
};

static int NextUtf8(void* context, const char** path) {
  struct Utf8Batch* batch = context;
  if (batch->given == 3) return 0;
  *path = batch->paths[batch->given++];
  return 1;
}

static int TakeUtf8(void* context, const char* path,
                    const quickfp_result* result) {
  struct Utf8Batch* batch = context;
  const size_t i = batch->taken++;
  if (strcmp(path, batch->paths[i]) != 0) batch->in_order = 0;
  /* The middle path is not UTF-8 and must fail in the conversion; its neighbours must still
     succeed, so one bad path does not end the batch. */
  if (i == 1 ? result->status != QUICKFP_OPEN_FAILED ||
                   result->os_error != ERROR_NO_UNICODE_TRANSLATION
             : result->status != QUICKFP_OK || result->size != 10) {
    batch->in_order = 0;
  }
  return 0;
}

void PlatformTests(const char* dir) {
  /* A name beyond ASCII and beyond the code page: café-中.bin. */
  wchar_t wide[512];
  char utf8[512];
  swprintf(wide, 512, L"%hs\\caf\u00e9-\u4e2d.bin", dir);
  /* The same name in UTF-8: U+00E9 is c3 a9 and U+4E2D is e4 b8 ad, so both spellings reach one
     file. */
  sprintf(utf8, "%s\\caf\xc3\xa9-\xe4\xb8\xad.bin", dir);
  FILE* file = _wfopen(wide, L"wb");
  CHECK(file != NULL);
  if (file == NULL) return;
  fputs("0123456789", file);
  fclose(file);

  quickfp_result result;
  CHECK(quickfp_fingerprint_w(wide, &result) == QUICKFP_OK);
  /* Ten bytes hold one sampled offset, 9, where '9' is 57; the sums 57, 0 and 0 print as "5700". */
  CHECK(result.size == 10 && strcmp(result.fingerprint, "5700") == 0);
  CHECK(quickfp_fingerprint(utf8, &result) == QUICKFP_OK);
  CHECK(result.size == 10 && strcmp(result.fingerprint, "5700") == 0);
  CHECK(quickfp_fingerprint("\xff", &result) == QUICKFP_OPEN_FAILED);
  CHECK(result.os_error == ERROR_NO_UNICODE_TRANSLATION);

  wchar_t missing[512];
  swprintf(missing, 512, L"%hs\\missing-\u4e2d", dir);
  struct WideBatch wide_batch = {{wide, missing}, 0, 0, 1};
  CHECK(quickfp_fingerprint_files_w(NextWide, TakeWide, &wide_batch, 2) ==
        QUICKFP_BATCH_DONE);
  /* `in_order` starts at 1 and stays so if no result arrives, so the count is checked too. */
  CHECK(wide_batch.taken == 2 && wide_batch.in_order);

  struct Utf8Batch utf8_batch = {{utf8, "bad-\xff", utf8}, 0, 0, 1};
  CHECK(quickfp_fingerprint_files(NextUtf8, TakeUtf8, &utf8_batch, 2) ==
        QUICKFP_BATCH_DONE);
  CHECK(utf8_batch.taken == 3 && utf8_batch.in_order);
}
