// The search's buffer on Unix: one huge page where the system grants it.
#include "savedata/platform.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

namespace keldoran {
namespace {

constexpr std::align_val_t kPageAlignment{4096};
// Without a huge page, the buffer that stays in the processor's cache.
constexpr std::size_t kSmallBufferSize = 128 * 1024;

#if defined(MADV_HUGEPAGE)
// No page faults and one TLB entry for the whole buffer.
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
static_assert(kHugePage == kSearchBufferSize);

// Whether the system grants huge pages to memory that asks for them: the
// kernel's setting, where it has one to read (else madvise decides).
bool HugePagesGranted(FileOps& files) {
  int fd = -1;
  if (files.Open("/sys/kernel/mm/transparent_hugepage/enabled", false, &fd) != 0) return true;
  char text[128] = {};
  std::size_t got = 0;
  const bool read = files.Read(fd, text, sizeof text - 1, 0, &got) == 0;
  files.Close(fd);  // a setting only read loses nothing on a failed close
  return !read || std::strstr(text, "[never]") == nullptr;
}

// A huge page: mapped with room to spare, then trimmed to an aligned 2 MiB.
std::uint8_t* MapHugePage() {
  void* mapped = mmap(nullptr, 2 * kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto start = reinterpret_cast<std::uintptr_t>(mapped);
  std::uintptr_t aligned = (start + kHugePage - 1) & ~static_cast<std::uintptr_t>(kHugePage - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  if (std::uintptr_t end = start + 2 * kHugePage; end > aligned + kHugePage) {
    munmap(reinterpret_cast<void*>(aligned + kHugePage), end - aligned - kHugePage);
  }
  auto* page = reinterpret_cast<std::uint8_t*>(aligned);
  if (madvise(page, kHugePage, MADV_HUGEPAGE) == 0) return page;
  munmap(page, kHugePage);
  return nullptr;
}
#endif

}  // namespace

SearchBuffer::SearchBuffer(FileOps& files, std::size_t wanted) : size_(wanted) {
#if defined(MADV_HUGEPAGE)
  if (wanted == kSearchBufferSize && HugePagesGranted(files)) {
    data_ = MapHugePage();
    mapped_ = data_ != nullptr;
    if (mapped_) return;
  }
#else
  (void)files;
#endif
  if (wanted == kSearchBufferSize) size_ = kSmallBufferSize;
  data_ = static_cast<std::uint8_t*>(::operator new[](size_, kPageAlignment));
}

SearchBuffer::~SearchBuffer() {
  if (mapped_) {
    munmap(data_, size_);
  } else {
    ::operator delete[](data_, kPageAlignment);
  }
}

}  // namespace keldoran
