// The reader where the build has no io_uring (Windows, and Linux built
// without liburing): one file at a time.
#include "file_reader.h"

namespace quickfp {

std::unique_ptr<FileReader> FileReader::Create(unsigned readers) {
  return std::make_unique<OneAtATimeReader>(
      readers > OneAtATimeReader::kBorrowingReaders);
}

namespace {

// Readers of one file at a time share nothing: each makes its window.
class OneAtATimeGroup final : public ReaderGroup {
 public:
  explicit OneAtATimeGroup(unsigned readers) : readers_(readers) {}
  std::unique_ptr<FileReader> Create() override {
    return FileReader::Create(readers_);
  }

 private:
  unsigned readers_;
};

}  // namespace

std::unique_ptr<ReaderGroup> ReaderGroup::Make(unsigned readers,
                                               bool /*leave_to_exit*/) {
  return std::make_unique<OneAtATimeGroup>(readers);
}

}  // namespace quickfp
