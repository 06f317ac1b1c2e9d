// The files below a directory, in the order qfpsum lists them, the folders
// listed ahead on threads of their own where asked.
//
// One thread, the walk's, calls Next and hands the names on in the walk's
// order; helpers list the folders it comes to next. Invariants:
// - The way down (stack_, path_) is the walk's: it alone changes it, and
//   only under mutex_; helpers read it only under mutex_. A directory's
//   folder, entries and order never change once it is on the way down, so
//   the walk reads them without the lock.
// - Each subfolder is listed once, by whoever takes it. A helper takes the
//   subfolder at its directory's `announced` position, which only grows,
//   and puts its Ahead at the back of the directory's `ahead`; the walk,
//   come to a subfolder, takes the front of `ahead` if it is that one, or
//   else raises `announced` past it and lists it itself. The walk comes to
//   a directory's subfolders in order, and helpers take them in order, so
//   `ahead` is sorted and its front is the next the walk comes to.
// - Every Ahead taken is finished: its helper marks it listed, with the
//   listing or what stopped it, before it takes another or returns, and
//   alone touches it until then; the walk waits only on an Ahead taken.
//   The walk leaves a directory only once it came to each of its entries,
//   so a directory left has no Ahead.
// - Bounded: helpers take a folder only while fewer than kFoldersAhead
//   Ahead exist and those listed hold fewer than kNamesAhead entries, and
//   they look only kSearchedLevels up the way down; each lists through its
//   own chain of folders, in a table of descriptors of its own where the
//   system gives one.
// - The destructor sets stopping_ and joins the helpers, each of which
//   returns once it has marked what it took listed, before any member dies.
#include "tree_walk.h"

#include <algorithm>
#include <type_traits>

#include "file_table.h"

namespace quickfp {

namespace {

// Folders listed or being listed ahead of the walk, and their entries.
constexpr std::size_t kFoldersAhead = 64;
constexpr std::size_t kNamesAhead = 16384;
// Directories of the way down, from the deepest, whose subfolders helpers
// list: a walk a million deep costs no more than a shallow one.
constexpr std::size_t kSearchedLevels = 64;
// Jobs for each helper, and the most helpers. The walk's own thread lists
// what no helper took; each helper is a job the files do not have. Measured
// on 15 CPUs, warm: -r is 5-10 % faster with no helper from 4 to 10 jobs,
// and 4 % faster with one than with two at 15; with nothing cached (the
// folders too), one helper makes -j 8 7 % faster than none.
constexpr unsigned kJobsPerHelper = 8;
constexpr unsigned kMostHelpers = 3;
// Descriptors the walk's threads may hold together: where all threads share
// one table, the readers leave 64 to the rest of the process (its standard
// streams, an audit's list, the walk).
constexpr std::size_t kWalkDescriptors = 32;

}  // namespace

unsigned TreeWalk::HelpersFor(unsigned jobs) {
  return std::min(kMostHelpers, jobs / kJobsPerHelper);
}

TreeWalk::TreeWalk(NativeStringView root, FailureHandler failed,
                   const WalkRules* rules, unsigned helpers)
    : impl_(std::make_unique<Impl>(root, std::move(failed), rules, helpers)) {}

TreeWalk::~TreeWalk() = default;

bool TreeWalk::Next(FileRequest& file) { return impl_->Next(file); }

std::size_t TreeWalk::Helpers() const { return impl_->Helpers(); }

TreeWalk::Impl::Impl(NativeStringView root, FailureHandler failed,
                     const WalkRules* rules, unsigned helpers)
    : failed_(std::move(failed)), path_(root) {
  // The way down grows by moving, never copying, the Ahead helpers fill.
  static_assert(std::is_nothrow_move_constructible_v<Directory>);
  static_assert(kWalkHeldFolders + kMostHelpers * kHelperHeldFolders <=
                kWalkDescriptors);
  place_ = WalkPlace::Of(path_, rules);
  FolderListing listing;
  ListFolder(folders_, {FolderRef(), {}, 0, path_, true}, place_, listing,
             scratch_);
  if (listing.folder) place_.root_device = listing.folder.Id().device;
  Enter(listing);
  if (stack_.empty()) return;
  const Directory& top = stack_.back();
  const bool has_folders = std::any_of(
      top.order.begin(), top.order.end(),
      [&](const OrderedEntry& e) { return top.entries.IsDirectory(e.index); });
  if (!has_folders) return;
  helpers_.reserve(helpers);
  for (unsigned i = 0; i < helpers; ++i) {
    try {
      helpers_.emplace_back([this] { Help(); });
    } catch (...) {
      // No thread or no memory for one: the walk lists what the helpers
      // that started do not, and stops them whatever it throws.
      break;
    }
  }
}

TreeWalk::Impl::~Impl() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void TreeWalk::Impl::Enter(FolderListing& listing) {
  if (!listing.folder) {
    if (listing.failure) failed_(path_, listing.failure);
    return;
  }
  if (place_.rules != nullptr &&
      LoopsBack(listing.folder.Id(), stack_,
                [](const Directory& above) { return above.folder.Id(); })) {
    failed_(path_, LoopError());
    return;
  }
  if (listing.failure) {
    failed_(path_, listing.failure);
    if (listing.entries.Size() == 0) return;
  }
  Directory listed{std::move(listing.folder),
                   0,
                   std::move(listing.entries),
                   std::move(listing.order),
                   0,
                   0,
                   {}};
  {
    const std::lock_guard lock(mutex_);
    EndWithSeparator(path_);
    listed.prefix_length = path_.size();
    stack_.push_back(std::move(listed));
  }
  if (!helpers_.empty()) work_.notify_all();
}

bool TreeWalk::Impl::TakeAhead(std::size_t position, FolderListing& listing) {
  std::unique_lock lock(mutex_);
  Directory& top = stack_.back();
  if (top.ahead.empty() || top.ahead.front().position != position) {
    top.announced = std::max(top.announced, position + 1);
    return false;
  }
  Ahead& front = top.ahead.front();
  listed_.wait(lock, [&] { return front.listed; });
  const std::exception_ptr failure = front.failure;
  names_ahead_ -= front.listing.entries.Size();
  listing = std::move(front.listing);
  top.ahead.pop_front();
  --folders_ahead_;
  lock.unlock();
  if (!helpers_.empty()) work_.notify_one();  // room for one more folder
  if (failure) std::rethrow_exception(failure);
  return true;
}

bool TreeWalk::Impl::Next(FileRequest& file) {
  while (!stack_.empty()) {
    Directory& top = stack_.back();
    if (top.next == top.order.size()) {
      const std::lock_guard lock(mutex_);
      stack_.pop_back();
      if (!stack_.empty()) path_.resize(stack_.back().prefix_length);
      continue;
    }
    const std::size_t position = top.next++;
    const std::size_t entry = top.order[position].index;
    const NativeStringView name = top.entries.Name(entry);
    if (!top.entries.IsDirectory(entry)) {
      file.path.assign(path_).append(name);
      file.folder = top.folder;
      file.name_at = path_.size();
      return true;
    }
    FolderListing listing;
    if (!TakeAhead(position, listing)) {
      const FolderToList folder{
          top.entries.IsLink(entry) ? FolderRef() : top.folder,
          NativeString(name), top.entries.Number(entry),
          NativeString(path_).append(name)};
      ListFolder(folders_, folder, place_, listing, scratch_);
    }
    {
      const std::lock_guard lock(mutex_);
      path_.append(name);
    }
    Enter(listing);  // may move `top`
    const std::lock_guard lock(mutex_);
    path_.resize(stack_.back().prefix_length);
  }
  return false;
}

bool TreeWalk::Impl::TakeWork(FolderToList& folder, Ahead*& ahead) {
  if (folders_ahead_ >= kFoldersAhead || names_ahead_ >= kNamesAhead) {
    return false;
  }
  const std::size_t lowest =
      stack_.size() > kSearchedLevels ? stack_.size() - kSearchedLevels : 0;
  for (std::size_t level = stack_.size(); level-- > lowest;) {
    Directory& directory = stack_[level];
    const DirectoryEntries& entries = directory.entries;
    std::size_t& at = directory.announced;
    while (at < directory.order.size() &&
           !entries.IsDirectory(directory.order[at].index)) {
      ++at;
    }
    if (at == directory.order.size()) continue;
    // All that may run out of memory first, so that nothing is half taken.
    const std::size_t entry = directory.order[at].index;
    const NativeStringView name = entries.Name(entry);
    folder.parent = entries.IsLink(entry) ? FolderRef() : directory.folder;
    folder.name.assign(name);
    folder.number = entries.Number(entry);
    folder.path.assign(path_, 0, directory.prefix_length).append(name);
    ahead = &directory.ahead.emplace_back();
    ahead->position = static_cast<std::uint32_t>(at);
    ++at;
    ++folders_ahead_;
    return true;
  }
  return false;
}

void TreeWalk::Impl::Help() {
  UseOwnFileTable();
  try {
    FolderChain chain(kHelperHeldFolders);
    NativeString scratch;
    FolderToList folder;
    Ahead* ahead = nullptr;
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [&] { return stopping_ || TakeWork(folder, ahead); });
      if (stopping_) return;
      lock.unlock();
      std::exception_ptr failure;
      try {
        ListFolder(chain, folder, place_, ahead->listing, scratch);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      ahead->failure = failure;
      ahead->listed = true;
      names_ahead_ += ahead->listing.entries.Size();
      listed_.notify_one();
    }
  } catch (...) {
    // Memory ran out before a folder was taken: the walk lists the rest.
  }
}

}  // namespace quickfp
