// qfpsum's run: fingerprints of many files, or a check against saved lists.
#include "sum_tool.h"

#include <quickfp/batch.h>
#include <quickfp/fingerprint.h>
#include <quickfp/list_format.h>
#include <quickfp/name_messages.h>
#include <quickfp/record_reader.h>
#include <quickfp/walk.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <tuple>

#include "audit.h"
#include "audit_run.h"
#include "file_window.h"
#include "host_process.h"
#include "list_input.h"
#include "name_bytes.h"
#include "operand_wildcards.h"
#include "path_rules.h"
#include "progress_meter.h"
#include "standard_input.h"
#include "standard_streams.h"
#include "stop_signals.h"
#include "sum_options.h"
#include "system_info.h"

namespace quickfp {

namespace {

constexpr std::string_view kUsage =
    "Usage: qfpsum [OPTION]... [FILE]...\n"
    "Print or check quickfp fingerprints of files: the sampled sums of each\n"
    "file's first 32765 bytes and its size, one line a file.\n"
    "\n"
    "With no FILE, or when FILE is -, read standard input; with -r and no\n"
    "FILE, walk the working directory, as grep -r does.\n"
    "\n"
    "  -r, --recursive       fingerprint the files below each directory\n"
    "      --files-from=LIST read the names from LIST, one a line (- for\n"
    "                        standard input)\n"
    "  -0, --null            with --files-from, names end in NUL, not newline\n"
    "  -j, --jobs=N          work in N threads (default: one a CPU)\n"
    "  -z, --zero            end each output line with NUL, not newline, and\n"
    "                        disable file name escaping\n"
    "  -c, --check           read fingerprints from the FILEs and check them\n"
    "      --audit=LIST      print how the files differ from the saved LIST:\n"
    "                        changed, new, moved (then from OLD), missing\n"
    "      --exclude=PATTERN leave out what the shell PATTERN matches: its\n"
    "                        last component, or its path below the folder\n"
    "                        walked where PATTERN holds a '/'\n"
    "  -x, --one-file-system with -r, stay on each folder's file system\n"
    "  -L, --follow          with -r, walk into links to folders too\n"
    "      --progress        show the progress on standard error, a terminal\n"
    "\n"
    "The following five options are useful only when checking (--quiet and\n"
    "--status also with --audit; of -w, --quiet and --status the last wins):\n"
    "      --ignore-missing  don't fail or report status for missing files\n"
    "      --quiet           don't print OK for each file that matches\n"
    "      --status          don't output anything, status code shows success\n"
    "      --strict          exit non-zero for improperly formatted lines\n"
    "  -w, --warn            warn about improperly formatted lines\n"
    "\n"
    "      --help            display this help and exit\n"
    "      --version         output version information and exit\n"
    "\n"
    "Each line is the fingerprint, a space, the size in bytes, two spaces and\n"
    "the name. The fingerprint is no digest: files that differ only past the\n"
    "first 32765 bytes, or in bytes it does not sample, check as OK.\n"
    "\n"
    "Exit status: 0 when every file was fingerprinted (or matched), 1 when "
    "one\n"
    "could not be, 2 for a command line that is not understood. With --audit:\n"
    "0 when nothing differs, 1 when something does, 2 after trouble.\n";

constexpr std::string_view kVersion =
    "qfpsum (quickfp) " QUICKFP_VERSION
    "\n"
    "Copyright (c) The quickfp developers. License MIT.\n";

// Standard output could not be written; the run ends at once.
struct OutputFailure {
  int error;
};

// The progress line, erased before anything else goes to the terminal.
ProgressMeter* progress_shown = nullptr;

// Shows a run's meter as progress_shown for as long as the run lives: its
// line is erased as the run ends, however it ends, so that nothing after
// the run (its last words among it) reaches the meter once gone.
class ShownProgress {
 public:
  explicit ShownProgress(ProgressMeter& meter) { progress_shown = &meter; }
  ~ShownProgress() {
    progress_shown->Erase();
    progress_shown = nullptr;
  }
  ShownProgress(const ShownProgress&) = delete;
  ShownProgress& operator=(const ShownProgress&) = delete;
};

// Standard output through a large buffer, written when it fills, at the end
// and before anything goes to standard error; on a terminal at the end of
// each line, the progress line erased before and drawn again after. Only
// whole lines are written, into a pipe in writes of at most PIPE_BUF bytes
// that end at a line end, so that the lines of runs writing into one pipe
// never come between each other's bytes. A line cut by memory running out
// while it was made stays behind.
class SumOutput {
 public:
  static constexpr std::size_t kFlushAt = 1 << 16;

  // Allocates nothing, so that it stands before everything that may fail.
  SumOutput() = default;

  // Readies the buffer; each line, ended by `line_end`, is written when done
  // with `each_line`.
  void Start(bool each_line, char line_end) {
    each_line_ = each_line;
    line_end_ = line_end;
    atomic_limit_ = AtomicOutputLimit();
    buffer_.reserve(kFlushAt + 4096);
  }
  std::string& Buffer() { return buffer_; }
  void LineDone() {
    complete_ = buffer_.size();
    if (each_line_ || complete_ >= kFlushAt) Flush();
  }
  // Writes the whole lines held; throws OutputFailure when that fails.
  void Flush() {
    if (complete_ == 0) return;
    const bool redraw =
        each_line_ && progress_shown != nullptr && progress_shown->shown();
    if (redraw) progress_shown->Erase();
    const int error = WriteHeld();
    buffer_.erase(0, complete_);
    complete_ = 0;
    if (error != 0) throw OutputFailure{error};
    if (redraw) progress_shown->Draw();
  }
  // The last words of a run that must end now: the whole lines held, then
  // `line` (a fixed text) to standard error. Allocates nothing.
  void LastWords(std::string_view line) noexcept {
    if (progress_shown != nullptr) progress_shown->Erase();
    if (complete_ != 0) {
      WriteHeld();
      complete_ = 0;
    }
    WriteLines(StandardStream::kError, line);
  }

 private:
  // Writes the whole lines held: 0, or the OS's code of the write that
  // failed. Allocates nothing.
  int WriteHeld() noexcept {
    std::string_view rest(buffer_.data(), complete_);
    while (!rest.empty()) {
      std::size_t take = rest.size();
      if (atomic_limit_ != 0 && take > atomic_limit_) {
        // The lines that fit whole, or a longer line alone.
        const std::size_t end = rest.rfind(line_end_, atomic_limit_ - 1);
        take =
            end != std::string_view::npos ? end + 1 : rest.find(line_end_) + 1;
        if (take == 0) take = rest.size();  // no line end: never so held
      }
      const int error =
          WriteLines(StandardStream::kOutput, rest.substr(0, take), line_end_);
      if (error != 0) return error;
      rest.remove_prefix(take);
    }
    return 0;
  }

  std::string buffer_;
  std::size_t complete_ = 0;  // the bytes of `buffer_` that are whole lines
  bool each_line_ = false;
  char line_end_ = '\n';
  std::size_t atomic_limit_ = 0;  // the most bytes a write may have, or 0
};

// What a message shows itself after: the run's output, written first.
SumOutput* output_shown = nullptr;

// Writes "qfpsum: TEXT" and a newline to standard error, after the lines
// done.
void Warn(std::string_view text) {
  if (progress_shown != nullptr) progress_shown->Erase();
  if (output_shown != nullptr) output_shown->Flush();
  WriteLines(StandardStream::kError, MessageLine("qfpsum", text));
}

// The bytes of a name as messages show them: quoted where a shell would
// need it on POSIX; on Windows, whose names hold no control bytes but have
// '\' and ':' for separators, only where a byte cannot be shown.
std::string ShownName(std::string_view bytes) { return ShownNameOf(bytes); }

void WarnName(NativeStringView name, std::string_view reason) {
  std::string text = ShownName(OutputBytes(name));
  text.append(": ");
  text.append(reason);
  Warn(text);
}

// A warning of md5sum's form: "WARNING: 1 line is ..." or "2 lines are ...".
void WarnCount(std::size_t count, std::string_view one, std::string_view many,
               std::string_view rest_one, std::string_view rest_many) {
  if (count != 0) Warn(CountWarning(count, one, many, rest_one, rest_many));
}

struct Run {
  Run(const SumOptions& asked, unsigned threads, SumOutput& output)
      : options(asked),
        jobs(threads),
        out(output),
        escape(NamesNeedEscapes() && !asked.zero),
        progress(asked.progress) {}

  SumOptions options;
  unsigned jobs;  // the threads of a batch, resolved from -j
  SumOutput& out;
  bool escape;             // names are escaped: not with -z, nor on Windows
  std::string name_bytes;  // a line's name, kept so that it is not made anew
  ProgressMeter progress;
  std::optional<AuditRun> audit;  // with --audit
  ExcludePatterns excluded;       // --exclude
  OwnFiles own_files;             // never listed
  WalkRules rules;                // of each walk
  bool bare_walk = false;         // -r without operands: "." is walked
};

// The name `name` is shown by: after a bare -r, as grep -r shows it, without
// the "./" of the walk of "." ("./-" keeps it: "-" is standard input).
NativeStringView ShownPath(const Run& run, NativeStringView name) {
  if (run.bare_walk && name.size() > 2 && name[0] == NativeChar('.') &&
      name[1] == std::filesystem::path::preferred_separator &&
      !EqualsAscii(name.substr(2), "-")) {
    name.remove_prefix(2);
  }
  return name;
}

// True when the name given `name` is left out: a name an --exclude pattern
// matches or, unless `listed` (from --files-from, taken as they are, at no
// cost of a call each), one of the run's own files.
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

// What ends each line of standard output: NUL with -z.
char LineEnd(const Run& run) { return run.options.zero ? '\0' : '\n'; }

// Fingerprints standard input as a file: its first bytes are the window, and
// its size is the count of all its bytes.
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

// The names to fingerprint, with every directory walked under -r: on the
// caller's thread with one job, else ahead on a thread of its own.
class NameSource {
 public:
  using Names = std::function<bool(NativeString&)>;
  // Whether the names given so far are all the run's: false while more may
  // come in a later batch.
  using AllGiven = std::function<bool()>;

  // The names `names` gives, from --files-from when `listed`.
  NameSource(Names names, Run& run, bool listed, AllGiven all_given)
      : names_(std::move(names)),
        run_(run),
        listed_(listed),
        all_given_(std::move(all_given)) {}

  // The next name, counted for the progress line.
  bool Next(FileRequest& file) {
    const bool more = NextName(file);
    if (more) {
      ++given_;
      run_.progress.NameGiven();
    } else if (all_given_()) {
      run_.progress.ListingDone();
    }
    return more;
  }

  // Writes the messages of the walks that come before the result of the
  // `done`-th name given (all with SIZE_MAX): the batch hands results on
  // in order, long after the walk has gone past them, and a message
  // follows the lines of the names before it at every -j.
  void ReportBefore(std::size_t done) {
    while (!held_.empty() && held_.front().after <= done) {
      WarnName(ShownPath(run_, held_.front().directory),
               held_.front().error.message());
      held_.pop_front();
    }
  }

  // Whether a directory of the walks could not be read.
  [[nodiscard]] bool Failed() const { return failed_; }

 private:
  bool NextName(FileRequest& file) {
    for (;;) {
      if (walk_ && walk_->Next(file)) return true;
      walk_.reset();
      if (ahead_) {
        std::error_code failure;
        while (ahead_->Next(file, failure)) {
          if (!failure) return true;
          Unreadable(file.path, failure);
        }
        ahead_.reset();
      }
      // A name given is opened by its path.
      file.folder = FolderRef();
      file.name_at = 0;
      NativeString& path = file.path;
      if (!names_(path)) return false;
      if (LeftOut(run_, path, listed_)) continue;
      if (!run_.options.recursive || !IsDirectory(path.c_str())) return true;
      if (run_.jobs > 1) {
        ahead_.emplace(WalkAhead::TreeAt(path, &run_.rules,
                                         TreeWalk::HelpersFor(run_.jobs)));
      } else {
        walk_.emplace(
            path,
            [this](NativeStringView directory, std::error_code error) {
              Unreadable(directory, error);
            },
            &run_.rules);
      }
    }
  }

  void Unreadable(NativeStringView directory, std::error_code error) {
    failed_ = true;
    held_.push_back({given_, NativeString(directory), error});
  }

  // A walk's message, held until the lines of the names before it are out.
  struct Held {
    std::size_t after;  // names given before it
    NativeString directory;
    std::error_code error;
  };

  Names names_;
  Run& run_;
  bool listed_;
  AllGiven all_given_;
  bool failed_ = false;
  std::size_t given_ = 0;
  std::deque<Held> held_;
  std::optional<TreeWalk> walk_;
  std::optional<WalkAhead> ahead_;
};

// Prints the line of one file, or reports why there is none: false then.
bool PrintResult(Run& run, NativeStringView path, const FileResult& result) {
  run.progress.FileDone();
  const NativeStringView name = ShownPath(run, path);
  run.name_bytes.clear();
  AppendOutputBytes(run.name_bytes, name);
  if (result.status != FileStatus::kOk) {
    WarnName(name, FailureText(result));
    // A listed file that is there but cannot be read is not missing; one
    // that is gone is.
    const bool gone =
        result.status == FileStatus::kOpenFailed && IsMissingFile(result.error);
    if (run.audit && !gone) run.audit->TakeFailure(run.name_bytes);
    return false;
  }
  if (run.audit) {
    run.audit->Take(run.name_bytes, result.fingerprint, result.size);
    return true;
  }
  AppendSumLine(run.out.Buffer(), result.fingerprint, result.size,
                run.name_bytes, run.escape, LineEnd(run));
  run.out.LineDone();
  return true;
}

// Prints the lines of the files `names` gives (from --files-from when
// `listed`), the run's last when `all_given` says so; false when one failed.
bool Fingerprint(Run& run, NameSource::Names names,
                 NameSource::AllGiven all_given, bool listed = false) {
  NameSource source(std::move(names), run, listed, std::move(all_given));
  bool all_printed = true;
  std::size_t done = 0;
  FingerprintBatch([&](FileRequest& file) { return source.Next(file); },
                   [&](const FileRequest& file, const FileResult& result) {
                     source.ReportBefore(done++);
                     all_printed =
                         PrintResult(run, file.path, result) && all_printed;
                   },
                   BatchOptions{.jobs = run.jobs, .leave_to_exit = true});
  source.ReportBefore(SIZE_MAX);
  return all_printed && !source.Failed();
}

// The reads of `stream`, as a RecordReader takes them.
ReadBytes ReadsOf(ListInput& stream) {
  return [&stream](char* buffer, std::size_t count, int& error) {
    return stream.Read(buffer, count, error);
  };
}

// A name read from a list, as a warning shows it: "..." after the part held
// of one too long to be held whole.
std::string ShownListName(std::string_view bytes, bool cut) {
  std::string shown = ShownName(bytes);
  if (cut) shown.append("...");
  return shown;
}

// A list fed slowly (a pipe, a terminal) must not hold back the lines of the
// records it gave: when it keeps the run waiting longer than kPatience for
// its next bytes, the batch that reads it ends (MayRead() false then), so
// that the files in flight are done and written; the next batch waits for
// the list as long as it takes. A batch so ends at most once in kPatience of
// waiting.
class ListPatience {
 public:
  static constexpr int kPatience = 50;  // milliseconds

  explicit ListPatience(ListInput& stream) : stream_(stream) {}

  // Whether the batch may read the next record of `reader`: false, ending
  // the batch, when none is held and the list keeps it waiting.
  bool MayRead(const RecordReader& reader) {
    if (!resumed_ && !reader.Holds() && !stream_.AwaitBytes(kPatience)) {
      paused_ = true;
      return false;
    }
    resumed_ = false;
    return true;
  }

  // Whether the batch that reads now ended for a list that kept it waiting.
  [[nodiscard]] bool Paused() const { return paused_; }

  // Whether the last batch ended for a list that kept it waiting; the next
  // MayRead then waits for the list.
  [[nodiscard]] bool TakePause() {
    resumed_ = paused_;
    paused_ = false;
    return resumed_;
  }

 private:
  ListInput& stream_;
  bool paused_ = false;   // the batch ended for a list that kept it waiting
  bool resumed_ = false;  // the next MayRead waits for the list
};

// The names of a list, one a record; empty ones are passed over, and one
// that cannot be a path is a failure of that name. Its batches end as
// ListPatience ends them.
class ListNames {
 public:
  ListNames(Run& run, ListInput& stream, NativeStringView list)
      : run_(run),
        patience_(stream),
        reader_(ReadsOf(stream), run.options.null_separated ? '\0' : '\n',
                MaxNameBytes()),
        list_(list) {}

  bool Next(NativeString& name) {
    int error = 0;
    while (patience_.MayRead(reader_) && reader_.Next(record_, error)) {
      if (!run_.options.null_separated && !reader_.Cut()) {
        DropTextLineEnd(record_);
      }
      // Notepad and PowerShell begin a UTF-8 text with a byte order mark.
      if (first_ && ListsSkipByteOrderMark() &&
          record_.starts_with(kByteOrderMark)) {
        record_.erase(0, kByteOrderMark.size());
      }
      first_ = false;
      if (record_.empty()) continue;
      AssignTextOfBytes(name, record_);
      if (const std::string fault = NameFault(name, reader_.Cut());
          !fault.empty()) {
        failed_ = true;
        Warn(ShownListName(record_, reader_.Cut()) + ": " + fault);
        continue;
      }
      return true;
    }
    if (error != 0) {
      failed_ = true;
      WarnName(list_, SystemErrorText(error));
    }
    return false;
  }

  // Whether the list could not be read to its end, or held a name that
  // cannot be a path.
  [[nodiscard]] bool Failed() const { return failed_; }

  // Whether the last batch ended for a list that kept it waiting.
  [[nodiscard]] bool TakePause() { return patience_.TakePause(); }

  // Whether the list has been read to its end (not only paused).
  [[nodiscard]] bool Ended() const { return !patience_.Paused(); }

 private:
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

  Run& run_;
  ListPatience patience_;
  RecordReader reader_;
  NativeStringView list_;
  std::string record_;
  bool first_ = true;  // the next record is the list's first
  bool failed_ = false;
};

// Opens the list `name` ("-": standard input), or reports why it cannot be.
std::optional<ListInput> OpenList(NativeStringView name) {
  if (EqualsAscii(name, "-")) return ListInput::StandardInput();
  int error = 0;
  std::optional<ListInput> stream =
      ListInput::Open(NativeString(name).c_str(), error);
  if (!stream) WarnName(name, SystemErrorText(error));
  return stream;
}

// Prints the lines of every file named; false when one failed.
bool FingerprintAll(Run& run) {
  if (run.options.files_from) {
    const NativeStringView list = *run.options.files_from;
    std::optional<ListInput> stream = OpenList(list);
    if (!stream) return false;
    ListNames names(run, *stream, list);
    bool all_printed = true;
    do {
      all_printed =
          Fingerprint(
              run, [&names](NativeString& name) { return names.Next(name); },
              [&names] { return names.Ended(); }, true) &&
          all_printed;
      // Every line done goes out while the list keeps the run waiting.
      run.out.Flush();
    } while (names.TakePause());
    return all_printed && !names.Failed();
  }
  std::vector<NativeString> files = run.options.files;
  if (files.empty()) files.push_back(ToNative(run.bare_walk ? "." : "-"));
  // Standard input is read in its turn, between batches of the names
  // around it.
  bool all_printed = true;
  std::size_t index = 0;
  while (index < files.size()) {
    if (EqualsAscii(files[index], "-")) {
      all_printed =
          PrintResult(run, files[index], FingerprintStandardInput()) &&
          all_printed;
      ++index;
      continue;
    }
    all_printed =
        Fingerprint(
            run,
            [&](NativeString& name) {
              if (index == files.size() || EqualsAscii(files[index], "-")) {
                return false;
              }
              name = files[index++];
              return true;
            },
            [&] { return index == files.size(); }) &&
        all_printed;
  }
  return all_printed;
}

// A line of a checked list on its way through the batch: a file to check;
// with a fault, a name that cannot be a path; or, with -w, an improper line
// to warn of. As in md5sum, the name "-" is standard input.
struct CheckEntry {
  SumLine line;
  std::string fault;              // why the name cannot be a path, or ""
  bool cut = false;               // the name is longer than the line held
  std::size_t improper_line = 0;  // the number of an improper line, or 0
  bool standard_input = false;    // the name is "-": standard input is read
};

// The name as a check line shows it: escaped as the list had it.
std::string CheckedName(const Run& run, const CheckEntry& entry) {
  std::string shown;
  AppendName(shown, 0, entry.line.name, run.escape && entry.line.escaped);
  if (entry.cut) shown.append("...");
  return shown;
}

// The longest line of a checked list that is read whole: one whose name
// has every byte escaped, and a CR; the name of a longer one is too long.
std::size_t MaxCheckLine() { return kMaxLineHead + 2 * MaxNameBytes() + 1; }

// What a check of one list counts.
struct CheckCounts {
  std::size_t lines = 0;  // properly formatted
  std::size_t improper = 0;
  std::size_t unreadable = 0;
  std::size_t mismatched = 0;
  std::size_t matched = 0;
};

// The list as a check's warnings name it.
std::string ShownList(NativeStringView list) {
  return EqualsAscii(list, "-") ? "'standard input'"
                                : ShownName(OutputBytes(list));
}

// The summary of a check, in md5sum's words, and whether it failed.
bool CheckFailed(const Run& run, NativeStringView list,
                 const CheckCounts& counts) {
  const SumOptions& options = run.options;
  if (counts.lines == 0) {
    Warn(ShownList(list) + ": no properly formatted fingerprint lines found");
    return true;
  }
  const bool unverified = options.ignore_missing && counts.matched == 0;
  if (!options.status_only) {
    WarnCount(counts.improper, "line", "lines", " is improperly formatted",
              " are improperly formatted");
    WarnCount(counts.unreadable, "listed file", "listed files",
              " could not be read", " could not be read");
    WarnCount(counts.mismatched, "computed fingerprint",
              "computed fingerprints", " did NOT match", " did NOT match");
    if (unverified) Warn(ShownList(list) + ": no file was verified");
  }
  return counts.unreadable != 0 || counts.mismatched != 0 || unverified ||
         (options.strict && counts.improper != 0);
}

// Checks the files of the list `list`; false when the check failed, or the
// list could not be opened or read.
bool CheckList(Run& run, NativeStringView list) {
  std::optional<ListInput> stream = OpenList(list);
  if (!stream) return false;
  const SumOptions& options = run.options;
  const bool list_is_input = EqualsAscii(list, "-");
  RecordReader reader(ReadsOf(*stream), options.zero ? '\0' : '\n',
                      MaxCheckLine());
  ListPatience patience(*stream);
  SavedLines lines(reader, run.escape, options.zero,
                   [&] { return patience.MayRead(reader); });
  std::deque<CheckEntry> expected;  // the lines in flight, oldest first
  CheckCounts counts;
  bool read_failed = false;
  const bool quiet = options.quiet || options.status_only;
  const auto say = [&](const CheckEntry& entry, std::string_view verdict) {
    if (options.status_only) return;
    std::string& out = run.out.Buffer();
    out.append(CheckedName(run, entry)).append(": ").append(verdict);
    out.push_back(LineEnd(run));
    run.out.LineDone();
  };
  // The lines in flight are done and written whenever the list keeps the
  // run waiting.
  const auto next = [&](PathText& path) {
    SavedLine saved;
    int error = 0;
    while (lines.Next(saved, error)) {
      std::optional<SumLine>& line = saved.parsed;
      const bool names_input = line && line->name == "-";
      // Standard input cannot be both the list and a file it names: md5sum
      // takes such a line as improper.
      if (names_input && list_is_input) line.reset();
      CheckEntry entry;
      if (line) {
        ++counts.lines;
        AssignTextOfBytes(path, line->name);
        entry = {std::move(*line), NameFault(path, saved.cut), saved.cut};
        entry.standard_input = names_input;
      } else {
        ++counts.improper;
        if (!options.warn) continue;
        entry.improper_line = saved.number;
      }
      // A line with no file to check holds its place in the batch as
      // the empty path, which fails to open at once: its report comes
      // in its turn, and the lines in flight stay within the batch's.
      if (!entry.fault.empty() || entry.improper_line != 0 ||
          entry.standard_input) {
        path.clear();
      }
      run.progress.NameGiven();
      expected.push_back(std::move(entry));
      return true;
    }
    if (error != 0) {
      read_failed = true;
      Warn(ShownList(list) + ": " + SystemErrorText(error));
    }
    return false;
  };
  const auto done = [&](const PathText& path, const FileResult& batch_result) {
    CheckEntry entry = std::move(expected.front());
    expected.pop_front();
    run.progress.FileDone();
    // Standard input is read here, in its line's turn.
    FileResult input_result;
    const FileResult& result = entry.standard_input
                                   ? (input_result = FingerprintStandardInput())
                                   : batch_result;
    if (entry.improper_line != 0) {
      Warn(ShownList(list) + ": " + std::to_string(entry.improper_line) +
           ": improperly formatted fingerprint line");
    } else if (!entry.fault.empty()) {
      ++counts.unreadable;
      Warn(ShownListName(entry.line.name, entry.cut) + ": " + entry.fault);
      say(entry, "FAILED open or read");
    } else if (result.status != FileStatus::kOk) {
      if (options.ignore_missing && result.status == FileStatus::kOpenFailed &&
          IsMissingFile(result.error)) {
        return;
      }
      ++counts.unreadable;
      WarnName(entry.standard_input ? ToNative("-") : path,
               FailureText(result));
      say(entry, "FAILED open or read");
    } else if (result.fingerprint != entry.line.fingerprint ||
               result.size != entry.line.size) {
      ++counts.mismatched;
      say(entry, "FAILED");
    } else {
      ++counts.matched;
      if (!quiet) say(entry, "OK");
    }
  };
  do {
    FingerprintBatch(next, done,
                     BatchOptions{.jobs = run.jobs, .leave_to_exit = true});
    run.out.Flush();
  } while (patience.TakePause());
  // A list not read to its end has no summary, as in md5sum: its one
  // message is the read's failure.
  if (read_failed) return false;
  return !CheckFailed(run, list, counts);
}

// Checks every list named; false when one check failed.
bool CheckAll(Run& run, const std::vector<NativeString>& lists) {
  bool all_matched = true;
  for (const NativeString& list : lists) {
    all_matched = CheckList(run, list) && all_matched;
  }
  return all_matched;
}

// The files a run of the lists `lists` will do, counted ahead for the
// progress line: the records `counts` takes; 0 (not known) unless every list
// is a regular file, read again from its start, for a pipe, a FIFO or
// standard input can be read once only.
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

// The names of the --files-from list, counted ahead; 0 (not known) where a
// name may stand for more files (-r) or for none (--exclude).
std::uint64_t CountListed(const Run& run) {
  const SumOptions& options = run.options;
  if (options.recursive || !options.excludes.empty()) return 0;
  const bool text = !options.null_separated;
  return CountAhead({*options.files_from}, text ? '\n' : '\0', MaxNameBytes(),
                    [text](std::string_view record, bool cut) {
                      if (text && !cut && record.ends_with('\r')) {
                        record.remove_suffix(1);
                      }
                      return !record.empty();
                    });
}

// The files the checks of `lists` will do, counted ahead: neither comments
// nor blank lines, nor improper lines unless -w warns of them in turn.
std::uint64_t CountChecked(const Run& run,
                           const std::vector<NativeString>& lists) {
  const SumOptions& options = run.options;
  return CountAhead(lists, LineEnd(run), MaxCheckLine(),
                    [&](std::string_view text, bool cut) {
                      if (!options.zero && !cut && text.ends_with('\r')) {
                        text.remove_suffix(1);
                      }
                      if (IsSkippedLine(text)) return false;
                      return options.warn ||
                             ParseSumLine(text, run.escape, cut).has_value();
                    });
}

// Readies what the options ask for beyond the plain run: the patterns, the
// files never listed, the audit's saved list (read whole now). False, after
// a message, when that list cannot be read.
bool StartFeatures(Run& run) {
  const SumOptions& options = run.options;
  for (const NativeString& pattern : options.excludes) {
    // The pattern's escape is the platform's, not the output's: -z changes
    // how lines end, never what a pattern means.
    run.excluded.Add(OutputBytes(pattern), NamesNeedEscapes());
  }
  if (!options.check) run.own_files.AddStandardOutput();
  run.rules = {&run.excluded, &run.own_files, options.follow,
               options.one_file_system};
  if (options.files_from && run.progress.active()) {
    run.progress.SetTotal(CountListed(run));
  }
  if (!options.audit) return true;
  const NativeString& name = *options.audit;
  // Read on a thread of its own, a list that is a folder would fail only
  // once the walk is done.
  if (!EqualsAscii(name, "-") && IsDirectory(name.c_str())) {
    WarnName(name, std::make_error_code(std::errc::is_a_directory).message());
    return false;
  }
  std::optional<ListInput> stream = OpenList(name);
  if (!stream) return false;
  if (!EqualsAscii(name, "-")) run.own_files.AddPath(name.c_str());
  run.audit.emplace(std::move(*stream), MaxCheckLine(), run.escape,
                    options.zero, [&run](const AuditLine& line) {
                      if (run.options.status_only) return;  // --status
                      // A move's two lines are one record: written by a
                      // write of their own, which a pipe takes whole or
                      // not at all (up to its 4096 atomic bytes), so that
                      // a stop does not part them.
                      const bool pair = line.change == AuditChange::kMoved;
                      if (pair) run.out.Flush();
                      AppendAuditLine(run.out.Buffer(), line, run.escape,
                                      LineEnd(run));
                      run.out.LineDone();
                      if (pair) run.out.Flush();
                    });
  return true;
}

// True when the name `listed` of a saved list is one the run leaves out:
// an --exclude pattern matches it, or a folder on its way below the operand
// walked, or with -x it is on another file system than that operand.
bool AuditLeavesOut(const Run& run, std::string_view listed) {
  NativeString path;
  AssignTextOfBytes(path, listed);
  if (run.options.files_from || !run.options.recursive) {
    return LeftOut(run, path, true);
  }
  // On Windows a name's folders end in '\\' as well.
  const std::string_view separators = NamesNeedEscapes() ? "/" : "/\\";
  for (const NativeString& operand : run.options.files) {
    std::string root = OutputBytes(operand);
    if (listed == root) return LeftOut(run, path, false);
    if (root.find_last_of(separators) + 1 != root.size()) {
      root.push_back(separators.back());
    }
    if (!listed.starts_with(root)) continue;
    if (LeftOut(run, operand, false)) return true;
    NativeString prefix;
    AssignTextOfBytes(prefix, root);
    std::string scratch;
    for (std::size_t at = listed.find_first_of(separators, root.size());
         at != std::string_view::npos;
         at = listed.find_first_of(separators, at + 1)) {
      NativeString folder;
      AssignTextOfBytes(folder, listed.substr(0, at));
      if (run.rules.Excludes(folder, prefix.size(), true, scratch)) {
        return true;
      }
    }
    if (run.rules.Excludes(path, prefix.size(), false, scratch)) return true;
    if (!run.options.one_file_system) return false;
    // The nearest folder of the name still there tells its file system.
    const std::optional<DirectoryIdentity> top =
        IdentityOfDirectory(operand.c_str());
    for (std::size_t at = listed.find_last_of(separators);
         top && at != std::string_view::npos && at >= root.size() - 1;
         at = at == 0 ? std::string_view::npos
                      : listed.find_last_of(separators, at - 1)) {
      NativeString folder;
      AssignTextOfBytes(folder, listed.substr(0, at));
      const std::optional<DirectoryIdentity> own =
          IdentityOfDirectory(folder.c_str());
      if (own) return own->device != top->device;
    }
    return false;
  }
  return false;
}

// Ends an audit: the lines held back, the names missing, the summary; the
// status: 2 after trouble (`all_done` false), else 1 when anything differs.
int FinishAudit(Run& run, bool all_done) {
  const NativeString& list = *run.options.audit;
  int error = 0;
  Audit::LeftOut left_out;
  if (!run.excluded.empty() || run.options.one_file_system) {
    left_out = [&run](std::string_view name) {
      return AuditLeavesOut(run, name);
    };
  }
  if (!run.audit->Finish(error, left_out)) {
    WarnName(list, SystemErrorText(error));
    return 2;
  }
  run.out.Flush();
  const SumOptions& options = run.options;
  if (!options.status_only) {
    const ListFaults& faults = run.audit->faults();
    WarnCount(faults.improper, "line", "lines", " is improperly formatted",
              " are improperly formatted");
    if (faults.other_ends != 0) {
      Warn(ShownList(list) +
           (options.zero ? ": its lines end in newline: audit it "
                           "without -z"
                         : ": its lines end in NUL: audit it with -z"));
    }
    // --quiet: a summary only of an audit that found a difference.
    if (!options.quiet || run.audit->counts().Differs()) {
      Warn(AuditSummary(ShownList(list), run.audit->counts()));
    }
  }
  if (!all_done) return 2;
  return run.audit->counts().Differs() ? 1 : 0;
}

// A command line qfpsum does not take: the fault, where to look, status 2.
int UsageError(std::string_view fault) {
  Warn(fault);
  WriteLines(StandardStream::kError,
             "Try 'qfpsum --help' for more information.\n");
  return 2;
}

// The combinations of options that make no sense, or "".
std::string Conflict(const SumOptions& options) {
  // Each option of a check, and whether an audit takes it too.
  const std::tuple<bool, std::string_view, bool> check_only[] = {
      {options.ignore_missing, "ignore-missing", false},
      {options.quiet, "quiet", true},
      {options.status_only, "status", true},
      {options.warn, "warn", false},
      {options.strict, "strict", false}};
  for (const auto& [given, name, audit_too] : check_only) {
    if (given && !options.check && !(audit_too && options.audit)) {
      return "the --" + std::string(name) +
             " option is meaningful only when verifying fingerprints";
    }
  }
  if (options.check && (options.files_from || options.recursive)) {
    return "--files-from and --recursive cannot be used with --check";
  }
  if (options.null_separated && !options.files_from) {
    return "the --null option is meaningful only with --files-from";
  }
  if (options.files_from && !options.files.empty()) {
    return "file operands cannot be combined with --files-from";
  }
  if (options.check && options.audit) {
    return "--audit cannot be used with --check";
  }
  // Another name of standard input, such as /dev/stdin, reads it too.
  const auto is_stdin = [](const NativeString& name) {
    return EqualsAscii(name, "-") || NamesStandardInput(name.c_str());
  };
  if (options.audit && is_stdin(*options.audit) &&
      (options.files_from ? is_stdin(*options.files_from)
                          : (options.files.empty() && !options.recursive) ||
                                std::any_of(options.files.begin(),
                                            options.files.end(), is_stdin))) {
    return "standard input cannot be both the saved list and a file";
  }
  if (options.check && (!options.excludes.empty() || options.follow ||
                        options.one_file_system)) {
    return "--exclude, --follow and --one-file-system cannot be used with "
           "--check";
  }
  return std::string();
}

// Notes each --exclude pattern that left nothing out, most often one
// spelled with the operand's own name; the status stays as it is.
void NoteUnmatchedPatterns(const ExcludePatterns& excluded) {
  for (const std::string& pattern : excluded.Unmatched()) {
    Warn(ExcludePatterns::UnmatchedNote(pattern));
  }
}

// The exit statuses: the run's whole outcome is decided here, in UsageError
// and in FinishAudit, and nowhere else.
constexpr int kAllDone = 0;
constexpr int kSomeFailed = 1;
// A run that trouble ends (memory, a thread, a write): 2 for an audit, whose
// 1 says that something differs.
int trouble_status = kSomeFailed;

// Runs qfpsum on its arguments; may throw OutputFailure, std::bad_alloc and
// std::system_error (a thread that could not start).
int RunSum(int argc, char** argv, SumOutput& out) {
  const ProgramArguments arguments(argc, argv);
  std::vector<NativeStringView> args;
  for (std::size_t i = 1; i < arguments.Count(); ++i) {
    args.push_back(arguments.At(i));
  }
  // As getopt_long: with POSIXLY_CORRECT set, even empty, the options end
  // at the first operand.
  const ParsedOptions parsed =
      ParseSumOptions(args, std::getenv("POSIXLY_CORRECT") != nullptr);
  if (!parsed.error.empty()) return UsageError(parsed.error);
  const SumOptions& options = parsed.options;
  if (options.help || options.version) {
    out.Buffer() = PlatformLines(options.help ? kUsage : kVersion);
    out.LineDone();
    out.Flush();
    return kAllDone;
  }
  if (const std::string conflict = Conflict(options); !conflict.empty()) {
    return UsageError(conflict);
  }
  out.Start(StandardOutputSink().Kind() == OutputKind::kConsole,
            options.zero ? '\0' : '\n');
  const unsigned jobs = options.jobs != 0 ? options.jobs : AvailableCpus();
  Run run(options, jobs, out);
  bool operands_found = true;
  SumOptions expanded = options;
  expanded.files = ExpandOperands(
      options.files,
      [&operands_found](NativeStringView operand, std::error_code error) {
        operands_found = false;
        WarnName(operand, error.message());
      });
  if (!options.files.empty() && expanded.files.empty()) {
    return operands_found ? kAllDone : trouble_status;
  }
  run.options = std::move(expanded);
  run.bare_walk = options.recursive && options.files.empty() &&
                  !options.files_from && !options.check;
  const ShownProgress shown(run.progress);
  if (!StartFeatures(run)) return 2;
  bool all_done = operands_found;
  if (options.check) {
    std::vector<NativeString> lists = run.options.files;
    if (lists.empty()) lists.push_back(ToNative("-"));
    if (run.progress.active()) {
      run.progress.SetTotal(CountChecked(run, lists));
    }
    all_done = CheckAll(run, lists) && all_done;
  } else {
    all_done = FingerprintAll(run) && all_done;
  }
  run.progress.Finish();
  NoteUnmatchedPatterns(run.excluded);
  out.Flush();
  if (run.audit) return FinishAudit(run, all_done);
  return all_done ? kAllDone : kSomeFailed;
}

// "qfpsum: TEXT: REASON" and a newline, without allocating: for the ends of a
// run in which memory may have run out.
void LastWords(SumOutput& out, std::string_view text,
               std::string_view reason = {}) noexcept {
  std::array<char, 160> line{};
  std::size_t length = 0;
  for (const std::string_view part :
       {std::string_view("qfpsum: "), text,
        reason.empty() ? std::string_view() : std::string_view(": "), reason,
        std::string_view("\n")}) {
    const std::size_t room = line.size() - 1 - length;  // the newline stays
    const std::size_t taken = std::min(part.size(), room);
    std::copy_n(part.data(), taken, line.data() + length);
    length += taken;
  }
  if (line[length - 1] != '\n') line[length++] = '\n';
  out.LastWords(std::string_view(line.data(), length));
}

// LastWords with the text `reason()` makes, or without it if memory has run
// out.
template <typename Reason>
void Explain(SumOutput& out, std::string_view text, Reason reason) noexcept {
  try {
    const std::string why = reason();
    LastWords(out, text, why);
  } catch (...) {
    LastWords(out, text);
  }
}

// Whether the command line asks for an audit (--audit or a prefix of it
// that no other option has), seen before anything is allocated: trouble
// from the first allocation on ends with the audit's status.
bool AsksForAudit(int argc, char** argv) noexcept {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg.starts_with("--au")) return true;
  }
  return false;
}

}  // namespace

int SumMain(int argc, char** argv) noexcept {
  CatchStopSignals();
  if (AsksForAudit(argc, argv)) trouble_status = 2;
  SumOutput out;
  output_shown = &out;
  try {
    return RunSum(argc, argv, out);
  } catch (const OutputFailure& failure) {
    Explain(out, "write error", [&] { return SystemErrorText(failure.error); });
  } catch (const std::bad_alloc&) {
    LastWords(out, "memory exhausted");
  } catch (const std::system_error& failure) {
    Explain(out, "cannot create thread",
            [&] { return failure.code().message(); });
  } catch (const std::exception& failure) {
    LastWords(out, failure.what());
  } catch (...) {
    LastWords(out, "unexpected failure");
  }
  return trouble_status;
}

}  // namespace quickfp
