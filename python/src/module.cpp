// quickfp._quickfp: the fingerprint for Python, one file or many in threads,
// and qfpsum's own listing, lines and messages for quickfp.dask.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <quickfp/batch.h>
#include <quickfp/list_format.h>
#include <quickfp/name_bytes.h>
#include <quickfp/name_messages.h>
#include <quickfp/version.h>
#include <quickfp/walk.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "file_iterator.h"
#include "fingerprint_call.h"
#include "python_paths.h"

namespace quickfp::python {

namespace {

// A folder's id as Python holds it: (device, number).
using IdTuple = std::pair<std::uint64_t, std::uint64_t>;

// A walk's rules as quickfp.dask gives them to each task: its --exclude
// patterns, -L, -x, and its own output, which it never lists.
class PythonWalkRules {
 public:
  PythonWalkRules(const std::vector<std::string>& exclude, bool follow_links,
                  bool one_file_system,
                  const std::optional<IdTuple>& own_output) {
    // The pattern's escape is the platform's, as qfpsum's is.
    for (const std::string& pattern : exclude) {
      excluded_.Add(pattern, NamesNeedEscapes());
    }
    if (own_output) own_.AddIdentity(own_output->first, own_output->second);
    rules_ = {&excluded_, &own_, follow_links, one_file_system};
  }
  PythonWalkRules(const PythonWalkRules&) = delete;
  PythonWalkRules& operator=(const PythonWalkRules&) = delete;

  [[nodiscard]] const WalkRules& Rules() const { return rules_; }
  // The patterns that left nothing out of the folders listed with them.
  [[nodiscard]] py::list Unmatched() const {
    py::list unmatched;
    for (const std::string& pattern : excluded_.Unmatched()) {
      unmatched.append(py::bytes(pattern));
    }
    return unmatched;
  }

 private:
  ExcludePatterns excluded_;
  OwnFiles own_;
  WalkRules rules_;
};

// The entries of the folder `names` below `base` (a link the walk followed,
// or its root `root` where empty), listed by the library as its walk with
// `rules` lists them (each folder opened in the one before it, never
// through a link; the last one checked against `number`, the number its
// parent's listing gave it, where that is not 0; `above` the ids of the
// folders above `base`, for loops; `root_device` the root's device, for
// -x), in the walk's order: (name, is_directory, number, is_link) each; the
// OSError that stopped or cut the listing, or None; and the ids of the
// folders from `base` down to it (empty where it is not walked).
py::tuple ListInWalkOrder(const py::bytes& root,
                          const std::vector<std::string>& names,
                          std::uint64_t number, const py::bytes& shown,
                          const py::bytes& base,
                          const std::vector<IdTuple>& above,
                          std::uint64_t root_device,
                          const PythonWalkRules* rules) {
  FolderOfWalk folder;
  folder.root = root;
  folder.base = base;
  folder.names.assign(names.begin(), names.end());
  folder.number = number;
  for (const auto& [device, id] : above) {
    folder.way_down.push_back({device, id});
  }
  folder.root_device = root_device;
  ListedFolder listing;
  {
    const py::gil_scoped_release release;
    listing = ListFolder(folder, rules != nullptr ? &rules->Rules() : nullptr);
  }
  py::list listed(listing.entries.size());
  for (std::size_t i = 0; i < listing.entries.size(); ++i) {
    const ListedEntry& entry = listing.entries[i];
    listed[i] =
        py::make_tuple(py::bytes(entry.name), py::bool_(entry.is_folder),
                       entry.number, py::bool_(entry.is_link));
  }
  py::object failure = py::none();
  if (listing.failure) {
    failure = py::reinterpret_borrow<py::object>(PyExc_OSError)(
        listing.failure.value(), listing.failure.message(), shown);
  }
  py::list ids;
  for (const FolderId& id : listing.ids) {
    ids.append(py::make_tuple(id.device, id.number));
  }
  return py::make_tuple(listed, failure, ids);
}

// A folder a walk listed, as _fingerprint_listed is given it: where its
// names begin (a link followed, or the root where empty), its names below
// that, and the ids of the folders from there down to it.
using FolderNames =
    std::tuple<std::string, std::vector<std::string>, std::vector<IdTuple>>;
// A file for _fingerprint_listed: the index of its folder (-1: opened by its
// path), and its whole name, of which the name in the folder is the end
// from `name_at`.
struct ListedFile {
  std::int64_t folder;
  std::string path;
  std::size_t name_at;
};

// The FolderRefs of `folders` of the walk of `root`, one node for
// each folder and its ids, so that readers moving between them climb as
// the walk's own readers do.
std::vector<FolderRef> FolderRefs(const std::string& root,
                                  const std::vector<FolderNames>& folders) {
  std::map<std::vector<std::pair<std::string, IdTuple>>, FolderRef> made;
  std::vector<FolderRef> refs;
  refs.reserve(folders.size());
  for (const auto& [base, names, ids] : folders) {
    FolderRef ref;
    const std::string& start = base.empty() ? root : base;
    if (ids.size() == names.size() + 1) {
      std::vector<std::pair<std::string, IdTuple>> key;
      for (std::size_t i = 0; i < ids.size(); ++i) {
        key.emplace_back(i == 0 ? start : names[i - 1], ids[i]);
        FolderRef& node = made[key];
        if (!node) {
          const FolderId id{ids[i].first, ids[i].second};
          node = i == 0 ? FolderRef::Root(start, id)
                        : FolderRef::Child(ref, names[i - 1], id);
        }
        ref = node;
      }
    }
    refs.push_back(std::move(ref));
  }
  return refs;
}

// The results for `files`, in their order, from `jobs` threads: each file
// opened in the very folder of `folders` its walk listed it in (reached
// from `root` one name at a time, never through a link, each folder checked
// by its id), as qfpsum's walk opens them; (fingerprint, size, None) or
// (None, None, OSError) each.
py::list FingerprintListed(const py::bytes& root,
                           const std::vector<FolderNames>& folders,
                           const std::vector<ListedFile>& files,
                           unsigned jobs) {
  std::vector<FileResult> results;
  {
    const py::gil_scoped_release release;
    const std::vector<FolderRef> refs = FolderRefs(std::string(root), folders);
    results.reserve(files.size());
    std::size_t next = 0;
    FingerprintBatch(
        [&](FileRequest& request) {
          if (next == files.size()) return false;
          const ListedFile& file = files[next++];
          request.path = file.path;
          request.folder = file.folder < 0 ? FolderRef() : refs.at(file.folder);
          request.name_at = file.name_at;
          return true;
        },
        [&](const FileRequest&, const FileResult& result) {
          results.push_back(result);
        },
        BatchOptions{jobs});
  }
  py::list done(results.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    const FileResult& result = results[i];
    done[i] = result.status == FileStatus::kOk
                  ? py::make_tuple(py::str(result.fingerprint), result.size,
                                   py::none())
                  : py::make_tuple(py::none(), py::none(),
                                   FailureOf(result, py::bytes(files[i].path)));
  }
  return done;
}

// qfpsum's line for a file: FINGERPRINT SIZE  NAME, the name escaped as
// qfpsum escapes it.
py::bytes SumLine(const std::string& fingerprint, std::int64_t size,
                  const py::bytes& name) {
  std::string line;
  AppendSumLine(line, fingerprint, size, std::string(name), NamesNeedEscapes());
  return py::bytes(line);
}

// The program whose messages quickfp.dask writes.
constexpr std::string_view kProgram = "qfpsum";

// qfpsum's message of the name `name` that failed for `reason`:
// "qfpsum: NAME: REASON" and a newline, the name quoted as qfpsum quotes it.
py::bytes NameMessage(const py::bytes& name, const std::string& reason) {
  return py::bytes(NameMessageLine(kProgram, std::string(name), reason));
}

}  // namespace

PYBIND11_MODULE(_quickfp, module) {
  module.doc() = "The quickfp fingerprint, of one file or of many in threads.";
  module.attr("__version__") = QUICKFP_VERSION_STRING;
  AddValueTypes(module);
  AddFingerprint(module);
  py::class_<FileIterator>(module, "FileIterator",
                           "The results of fingerprint_files, in order.")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &FileIterator::Next)
      .def("close", &FileIterator::Close,
           "Stops the work and its threads; the iterator ends.")
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](FileIterator& self, const py::args&) {
        self.Close();
        return false;
      });
  module.def(
      "fingerprint_files",
      [](const py::iterable& paths, unsigned jobs) {
        return std::make_unique<FileIterator>(py::iter(paths), jobs);
      },
      py::arg("paths"), py::arg("jobs") = 0,
      "fingerprint_files(paths, jobs=0) -> iterator of FileResult\n\n"
      "The results for the files of `paths` (an iterable of str, bytes or "
      "os.PathLike, read as the results are taken), in their order, from "
      "`jobs` threads (0: one a CPU) that work while Python does other "
      "things. A file that fails is a result whose error is its OSError. "
      "An Exception the iterable raises is raised after the results of the "
      "paths before it; KeyboardInterrupt and other BaseExceptions at once, "
      "the iterator closed. close() (or the end of a with block) stops the "
      "threads; from another thread while a next() runs, it returns at once "
      "and that next() ends the work. In a child of fork() an iterator made "
      "before it raises RuntimeError.");
  py::class_<PythonWalkRules>(module, "_WalkRules")
      .def(py::init<const std::vector<std::string>&, bool, bool,
                    const std::optional<IdTuple>&>(),
           py::arg("exclude"), py::arg("follow_links"),
           py::arg("one_file_system"), py::arg("own_output"))
      .def("unmatched", &PythonWalkRules::Unmatched);
  module.def("_list_in_walk_order", &ListInWalkOrder, py::arg("root"),
             py::arg("names"), py::arg("number"), py::arg("shown"),
             py::arg("base") = py::bytes(),
             py::arg("above") = std::vector<IdTuple>(),
             py::arg("root_device") = 0, py::arg("rules") = nullptr);
  module.def(
      "_fingerprint_listed",
      [](const py::bytes& root, const std::vector<FolderNames>& folders,
         const std::vector<std::tuple<std::int64_t, py::bytes, std::size_t>>&
             files,
         unsigned jobs) {
        std::vector<ListedFile> listed;
        listed.reserve(files.size());
        for (const auto& [folder, path, name_at] : files) {
          listed.push_back({folder, std::string(path), name_at});
        }
        return FingerprintListed(root, folders, listed, jobs);
      },
      py::arg("root"), py::arg("folders"), py::arg("files"), py::arg("jobs"));
  module.def("_sum_line", &SumLine, py::arg("fingerprint"), py::arg("size"),
             py::arg("name"));
  module.def("_name_message", &NameMessage, py::arg("name"), py::arg("reason"));
  module.def(
      "_unmatched_note",
      [](const py::bytes& pattern) {
        return py::bytes(MessageLine(
            kProgram, ExcludePatterns::UnmatchedNote(std::string(pattern))));
      },
      py::arg("pattern"));
  module.def(
      "_shown_name",
      [](const py::bytes& name) {
        return py::bytes(ShownNameOf(std::string(name)));
      },
      py::arg("name"));
  module.def(
      "_is_directory",
      [](const py::bytes& path) {
        return IsDirectory(std::string(path).c_str());
      },
      py::arg("path"));
  module.def("available_cpus", &AvailableCpus,
             "The number of CPUs the process may run on.");
}

}  // namespace quickfp::python
