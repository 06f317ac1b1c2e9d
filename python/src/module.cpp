// quickfp._quickfp: the fingerprint for Python, one file or many in threads,
// and qfpsum's own listing, lines and messages for quickfp.dask.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <quickfp/batch.h>
#include <quickfp/list_format.h>
#include <quickfp/name_bytes.h>
#include <quickfp/name_messages.h>
#include <quickfp/version.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "directory_list.h"
#include "file_iterator.h"
#include "file_request.h"
#include "fingerprint_call.h"
#include "folder.h"
#include "folder_chain.h"
#include "python_paths.h"

namespace quickfp::python {

namespace {

// A folder's id as Python holds it: (device, number).
using IdTuple = std::pair<std::uint64_t, std::uint64_t>;

// The ids of `folder` and the folders above it, the root's first.
py::list IdsOf(FolderRef folder) {
  std::vector<FolderId> ids;
  for (; folder; folder = folder.Parent()) ids.push_back(folder.Id());
  py::list listed;
  for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
    listed.append(py::make_tuple(id->device, id->number));
  }
  return listed;
}

// The entries of the folder `names` below the walk's root `root`, each folder
// opened in the one before it as qfpsum's walk opens them (never through a
// link; the last one checked against `number`, the number its parent's
// listing gave it, where that is not 0), in the order the walk takes them:
// (name, is_directory, number) each; the OSError that stopped or cut the
// listing, or None; and the ids of the folders listed and above it, the
// root's first (empty where it could not be opened).
py::tuple ListInWalkOrder(const py::bytes& root,
                          const std::vector<std::string>& names,
                          std::uint64_t number, const py::bytes& shown) {
  DirectoryEntries entries;
  std::vector<std::size_t> order;
  std::error_code error;
  FolderRef folder;
  {
    const py::gil_scoped_release release;
    FolderChain folders(names.size() + 1);
    int code = 0;
    folder = folders.OpenRoot(std::string(root), code);
    for (std::size_t i = 0; folder && i < names.size(); ++i) {
      folder = folders.OpenChild(folder, names[i],
                                 i + 1 == names.size() ? number : 0, code);
    }
    const std::intptr_t handle =
        folder ? folders.Open(folder, code) : FolderChain::kNoHandle;
    error = handle == FolderChain::kNoHandle
                ? std::error_code(code, std::system_category())
                : ListDirectory(handle, entries);
    order.resize(entries.Size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return NameBefore(entries.Name(a), entries.Name(b));
    });
  }
  py::list listed(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::size_t at = order[i];
    listed[i] =
        py::make_tuple(py::bytes(NativeString(entries.Name(at))),
                       py::bool_(entries.IsDirectory(at)), entries.Number(at));
  }
  py::object failure = py::none();
  if (error) {
    failure = py::reinterpret_borrow<py::object>(PyExc_OSError)(
        error.value(), error.message(), shown);
  }
  return py::make_tuple(listed, failure, IdsOf(folder));
}

// A folder a walk listed, as _fingerprint_listed is given it: its names
// below the root, and the ids of the folders from the root down to it.
using ListedFolder = std::pair<std::vector<std::string>, std::vector<IdTuple>>;
// A file for _fingerprint_listed: the index of its folder (-1: opened by its
// path), and its whole name, of which the name in the folder is the end
// from `name_at`.
struct ListedFile {
  std::int64_t folder;
  std::string path;
  std::size_t name_at;
};

// The FolderRefs of `folders` below the walk's root `root`, one node for
// each folder and its ids, so that readers moving between them climb as
// the walk's own readers do.
std::vector<FolderRef> FolderRefs(const std::string& root,
                                  const std::vector<ListedFolder>& folders) {
  std::map<std::vector<std::pair<std::string, IdTuple>>, FolderRef> made;
  std::vector<FolderRef> refs;
  refs.reserve(folders.size());
  for (const auto& [names, ids] : folders) {
    FolderRef ref;
    if (ids.size() == names.size() + 1) {
      std::vector<std::pair<std::string, IdTuple>> key;
      for (std::size_t i = 0; i < ids.size(); ++i) {
        key.emplace_back(i == 0 ? root : names[i - 1], ids[i]);
        FolderRef& node = made[key];
        if (!node) {
          const FolderId id{ids[i].first, ids[i].second};
          node = i == 0 ? FolderRef::Root(root, id)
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
                           const std::vector<ListedFolder>& folders,
                           const std::vector<ListedFile>& files,
                           unsigned jobs) {
  std::vector<FileResult> results;
  {
    const py::gil_scoped_release release;
    const std::vector<FolderRef> refs = FolderRefs(std::string(root), folders);
    results.reserve(files.size());
    std::size_t next = 0;
    FingerprintRequests(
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
  module.def("_list_in_walk_order", &ListInWalkOrder, py::arg("root"),
             py::arg("names"), py::arg("number"), py::arg("shown"));
  module.def(
      "_fingerprint_listed",
      [](const py::bytes& root, const std::vector<ListedFolder>& folders,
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
