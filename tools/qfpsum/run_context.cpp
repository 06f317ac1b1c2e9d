// What the modes of a qfpsum run share.
#include "run_context.h"

#include <quickfp/fingerprint.h>
#include <quickfp/list_format.h>
#include <quickfp/walk.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <span>

#include "file_window.h"
#include "path_rules.h"
#include "sum_messages.h"
#include "system_info.h"

namespace quickfp {

NativeStringView ShownPath(const Run& run, NativeStringView name) {
  if (run.bare_walk && name.size() > 2 && name[0] == NativeChar('.') &&
      name[1] == std::filesystem::path::preferred_separator &&
      !EqualsAscii(name.substr(2), "-")) {
    name.remove_prefix(2);
  }
  return name;
}

bool LeftOut(const Run& run, const NativeString& name, bool listed) {
  if (!listed && !run.own_files.empty() &&
      run.own_files.Holds(-1, name, 0, 0)) {
    return true;
  }
  if (run.excluded.empty()) return false;
  std::string bytes = OutputBytes(name);
  // A separator where names need no escapes (Windows), else a plain byte
  // whatever -z says of the lines.
  if (!NamesNeedEscapes()) std::replace(bytes.begin(), bytes.end(), '\\', '/');
  while (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
  while (bytes.starts_with("./")) bytes.erase(0, 2);
  // ".", ".." and "/" name where a walk starts, never what it leaves out.
  const std::string_view last =
      std::string_view(bytes).substr(bytes.rfind('/') + 1);
  if (last.empty() || last == "." || last == "..") return false;
  return run.excluded.Excludes(bytes, run.excluded.has_directory_patterns() &&
                                          IsDirectory(name.c_str()));
}

char LineEnd(const Run& run) { return run.options.zero ? '\0' : '\n'; }

FileResult FingerprintStandardInput() {
  ListInput input = ListInput::StandardInput();
  WindowBuffer window;
  std::array<char, 65536> rest;
  FileResult result;
  std::size_t held = 0;
  std::int64_t size = 0;
  for (;;) {
    char* into = held < window.size()
                     ? reinterpret_cast<char*>(window.data()) + held
                     : rest.data();
    const std::size_t room =
        held < window.size() ? window.size() - held : rest.size();
    const std::optional<std::size_t> got = input.Read(into, room, result.error);
    if (!got) {
      result.status = FileStatus::kReadFailed;
      return result;
    }
    if (*got == 0) break;
    if (held < window.size()) held += *got;
    size += static_cast<std::int64_t>(*got);
  }
  result.size = size;
  result.fingerprint =
      FingerprintText(SumWindow(std::span(window.data(), held)));
  return result;
}

ReadBytes ReadsOf(ListInput& stream) {
  return [&stream](char* buffer, std::size_t count, int& error) {
    return stream.Read(buffer, count, error);
  };
}

std::optional<ListInput> OpenList(NativeStringView name) {
  if (EqualsAscii(name, "-")) return ListInput::StandardInput();
  int error = 0;
  std::optional<ListInput> stream =
      ListInput::Open(NativeString(name).c_str(), error);
  if (!stream) WarnName(name, SystemErrorText(error));
  return stream;
}

std::size_t MaxCheckLine() { return kMaxLineHead + 2 * MaxNameBytes() + 1; }

std::uint64_t CountAhead(
    const std::vector<NativeString>& lists, char separator, std::size_t longest,
    const std::function<bool(std::string_view record, bool cut)>& counts) {
  std::uint64_t count = 0;
  for (const NativeString& list : lists) {
    if (EqualsAscii(list, "-") || !ListInput::IsRegularFile(list.c_str())) {
      return 0;
    }
    int error = 0;
    std::optional<ListInput> stream = ListInput::Open(list.c_str(), error);
    if (!stream) return 0;
    RecordReader reader(ReadsOf(*stream), separator, longest);
    std::string record;
    while (reader.Next(record, error)) {
      if (counts(record, reader.Cut())) ++count;
    }
    if (error != 0) return 0;
  }
  return count;
}

}  // namespace quickfp
