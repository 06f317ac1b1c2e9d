// What the entry needs of the process: start-up, arguments and the module.
#ifndef QUICKFP_HOST_PROCESS_H_
#define QUICKFP_HOST_PROCESS_H_

#include <quickfp/native_text.h>

#include <cstdint>
#include <vector>

namespace quickfp {

/// Readies the process for the run: a closed pipe must not end it unreported.
void StartUp();

/// The command-line arguments, argument 0 (the program) first.
class ProgramArguments {
 public:
  /// The process's arguments; `argc` and `argv` are main's, which a platform
  /// that hands over one command line ignores.
  ProgramArguments(int argc, char** argv);
  /// The number of arguments, argument 0 included.
  [[nodiscard]] std::size_t Count() const;
  /// Argument `index`, or the empty text beyond the last one.
  [[nodiscard]] NativeStringView At(std::size_t index) const;

 private:
  int argc_;
  char** argv_;
  std::vector<NativeString> split_;  // where the command line is split here
};

/// The file name, without its directory, of the running executable; where
/// its path cannot be read, that of the name the process was started as
/// (main's `argv[0]`, or the command line's first token). Allocates nothing:
/// the view lives as long as the process.
NativeStringView ModuleFileName(int argc, char** argv) noexcept;

/// The offset of `address` from the start of the running executable's image.
std::uint64_t ModuleOffset(const void* address) noexcept;

}  // namespace quickfp

#endif  // QUICKFP_HOST_PROCESS_H_
