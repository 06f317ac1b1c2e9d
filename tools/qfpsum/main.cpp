// qfpsum: quickfp fingerprints of many files in one run, or a check of them.
#include <vector>

#include "host_process.h"
#include "sum_tool.h"

int main(int argc, char** argv) {
  quickfp::StartUp();
  const quickfp::ProgramArguments arguments(argc, argv);
  std::vector<quickfp::NativeStringView> args;
  for (std::size_t i = 1; i < arguments.Count(); ++i) {
    args.push_back(arguments.At(i));
  }
  return quickfp::RunSum(args);
}
