// fingerprint PATH...: the two lines quickfp -md5 prints, for each file, from
// the library in-process.
#include <quickfp/fingerprint.h>

#include <cstdint>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    try {
      std::int64_t size = 0;
      const std::string fingerprint = quickfp::FileFingerprint(argv[i], size);
      const std::string report =
          fingerprint + "\r\n" + std::to_string(size) + "\r\n";
      std::fwrite(report.data(), 1, report.size(), stdout);
    } catch (const quickfp::Exception& failure) {
      std::fprintf(stderr, "%s: %s: %s\n", argv[i], failure.ClassName(),
                   failure.what());
      return 1;
    }
  }
  return 0;
}
