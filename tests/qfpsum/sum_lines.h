// What the end-to-end suites of qfpsum read from its lines.
#ifndef QUICKFP_TESTS_QFPSUM_SUM_LINES_H_
#define QUICKFP_TESTS_QFPSUM_SUM_LINES_H_

#include <string>

namespace quickfp::testing_support {

/// The names of qfpsum's lines `lines` ("FINGERPRINT SIZE  NAME", each
/// ended by a newline), one a line, in their order.
inline std::string Names(const std::string& lines) {
  std::string names;
  std::size_t at = 0;
  while (at < lines.size()) {
    const std::size_t end = lines.find('\n', at);
    const std::size_t gap = lines.find("  ", at);
    names += lines.substr(gap + 2, end - gap - 2) + "\n";
    at = end + 1;
  }
  return names;
}

/// quickfp -md5's report `report` (two lines, each ended by CR LF) as
/// qfpsum's line shows it before the name: the two on one, a space between.
inline std::string FiguresOfReport(const std::string& report) {
  const std::size_t first = report.find("\r\n");
  if (first == std::string::npos) return "";
  const std::size_t second = report.find("\r\n", first + 2);
  return report.substr(0, first) + " " +
         report.substr(first + 2, second - first - 2);
}

}  // namespace quickfp::testing_support

#endif  // QUICKFP_TESTS_QFPSUM_SUM_LINES_H_
