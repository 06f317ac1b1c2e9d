// qfpsum: quickfp fingerprints of many files in one run, or a check of them.
#include "host_process.h"
#include "sum_tool.h"

int main(int argc, char** argv) {
  quickfp::StartUp();
  return quickfp::SumMain(argc, argv);
}
