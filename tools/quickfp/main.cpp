// quickfp: prints a cheap fingerprint of a file and its size.
#include "driver.h"
#include "host_process.h"
#include "standard_streams.h"

int main(int argc, char** argv) {
  quickfp::StartUp();
  quickfp::TextOutput out(quickfp::StandardOutputSink());
  return quickfp::RunTool(argc, argv, out);
}
