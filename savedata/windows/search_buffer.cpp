// The search's buffer on Windows: page-aligned, of the size that stays in the
// processor's cache (large pages need a privilege users do not have).
#include "savedata/platform.h"

#include <new>

namespace keldoran {
namespace {

constexpr std::align_val_t kPageAlignment{4096};
constexpr std::size_t kSmallBufferSize = 128 * 1024;

}  // namespace

SearchBuffer::SearchBuffer(FileOps&, std::size_t wanted) : size_(wanted == kSearchBufferSize ? kSmallBufferSize : wanted) {
  data_ = static_cast<std::uint8_t*>(::operator new[](size_, kPageAlignment));
}

SearchBuffer::~SearchBuffer() {
  if (!mapped_) ::operator delete[](data_, kPageAlignment);  // never mapped here
}

}  // namespace keldoran
