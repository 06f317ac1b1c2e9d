/* fingerprint_c PATH...: the two lines quickfp -md5 prints, for each file,
 * from the C interface (libquickfp.so.1). */
#include <quickfp/quickfp.h>
#include <stdio.h>

int main(int argc, char** argv) {
  int i;
  for (i = 1; i < argc; ++i) {
    quickfp_result result;
    if (quickfp_fingerprint(argv[i], &result) != QUICKFP_OK) {
      char why[256];
      quickfp_failure_text(&result, why, sizeof why);
      fprintf(stderr, "%s: %s\n", argv[i], why);
      return 1;
    }
    printf("%s\r\n%lld\r\n", result.fingerprint, (long long)result.size);
  }
  return 0;
}
