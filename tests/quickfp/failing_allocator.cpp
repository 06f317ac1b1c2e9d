// A global allocator that runs out of memory on purpose: every allocation
// from the N-th on fails, N from the environment variable
// QUICKFP_FAIL_ALLOCATIONS_FROM (unset: none fails). Linked into a test build
// of the tool, it makes memory run out at each point of a run in turn.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

// The number of the first allocation that fails, 0 for none; read at the
// first allocation, with no allocation of its own.
std::uint64_t FailFrom() {
  static const std::uint64_t kFailFrom = [] {
    const char* text = std::getenv("QUICKFP_FAIL_ALLOCATIONS_FROM");
    std::uint64_t value = 0;
    for (; text != nullptr && *text >= '0' && *text <= '9'; ++text) {
      value = value * 10 + static_cast<std::uint64_t>(*text - '0');
    }
    return value;
  }();
  return kFailFrom;
}

std::atomic<std::uint64_t> allocations{0};

// Whether the allocation about to be made is one that must fail.
bool MustFail() {
  const std::uint64_t number = ++allocations;
  const std::uint64_t from = FailFrom();
  return from != 0 && number >= from;
}

// Memory aligned to `alignment`, the block's own start stored just below it
// so that Release finds it: the C runtimes share no aligned allocation.
void* Acquire(std::size_t size, std::size_t alignment) noexcept {
  if (MustFail()) return nullptr;
  if (alignment < alignof(std::max_align_t)) {
    alignment = alignof(std::max_align_t);
  }
  const std::size_t extra = alignment + sizeof(void*);
  if (size > SIZE_MAX - extra) return nullptr;
  void* block = std::malloc(size + extra);
  if (block == nullptr) return nullptr;
  void* start = static_cast<char*>(block) + sizeof(void*);
  std::size_t space = size + alignment;
  std::align(alignment, size, start, space);
  static_cast<void**>(start)[-1] = block;
  return start;
}

void Release(void* memory) noexcept {
  if (memory != nullptr) std::free(static_cast<void**>(memory)[-1]);
}

void* AcquireOrThrow(std::size_t size, std::size_t alignment) {
  void* memory = Acquire(size, alignment);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

}  // namespace

// Every replaceable form, so that no allocation escapes the count.

void* operator new(std::size_t size) { return AcquireOrThrow(size, 0); }
void* operator new[](std::size_t size) { return AcquireOrThrow(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AcquireOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AcquireOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Acquire(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Acquire(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t&) noexcept {
  return Acquire(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  return Acquire(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* memory) noexcept { Release(memory); }
void operator delete[](void* memory) noexcept { Release(memory); }
void operator delete(void* memory, std::size_t) noexcept { Release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { Release(memory); }
void operator delete(void* memory, std::align_val_t) noexcept {
  Release(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
  Release(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
  Release(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
  Release(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
  Release(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
  Release(memory);
}
void operator delete(void* memory, std::align_val_t,
                     const std::nothrow_t&) noexcept {
  Release(memory);
}
void operator delete[](void* memory, std::align_val_t,
                       const std::nothrow_t&) noexcept {
  Release(memory);
}
