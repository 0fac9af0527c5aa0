#include "savedata/name_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "console/signals.h"
#include "savedata/platform.h"

namespace keldoran {
namespace {

// Sequential bytes of an open file through the search's one buffer.
class ByteStream {
 public:
  ByteStream(OpenFile& file, std::size_t size) : file_(file), buffer_(file.ops(), size) {}

  // The unread part of the buffer, refilled when empty; empty at the end of the file.
  bool Fill() {
    if (position_ < length_) return true;
    CheckTermination();  // a long search still ends promptly when asked to
    fileOffset_ += static_cast<std::int64_t>(length_);
    length_ = file_.Read(buffer_.data(), buffer_.size(), fileOffset_);
    position_ = 0;
    return length_ != 0;
  }
  int Next() {
    if (!Fill()) return -1;
    return buffer_.data()[position_++];
  }
  const std::uint8_t* data() const { return buffer_.data() + position_; }
  std::size_t available() const { return length_ - position_; }
  void Skip(std::size_t n) { position_ += n; }
  std::int64_t Offset() const { return fileOffset_ + static_cast<std::int64_t>(position_); }

 private:
  OpenFile& file_;
  SearchBuffer buffer_;
  std::int64_t fileOffset_ = 0;
  std::size_t length_ = 0;
  std::size_t position_ = 0;
};

// From block on, in steps of 64 bytes while a whole step and one byte more
// remain: the first step holding a byte a followed by a byte b. Returns the
// step's start and sets *pairs to one bit per such a (none: nothing left).
using FindPairsFunction = std::size_t (*)(const std::uint8_t* data, std::size_t n, std::size_t block, std::uint8_t a,
                                          std::uint8_t b, std::uint64_t* pairs);

#if defined(__SSE2__)
std::size_t FindPairsSse2(const std::uint8_t* data, std::size_t n, std::size_t block, std::uint8_t a,
                          std::uint8_t b, std::uint64_t* pairs) {
  const __m128i wantedA = _mm_set1_epi8(static_cast<char>(a));
  const __m128i wantedB = _mm_set1_epi8(static_cast<char>(b));
  for (; block + 65 <= n; block += 64) {
    const auto* at = reinterpret_cast<const __m128i*>(data + block);
    const auto* after = reinterpret_cast<const __m128i*>(data + block + 1);
    auto lane = [&](int k) {
      return _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(at + k), wantedA),
                           _mm_cmpeq_epi8(_mm_loadu_si128(after + k), wantedB));
    };
    __m128i l0 = lane(0), l1 = lane(1), l2 = lane(2), l3 = lane(3);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(l0, l1), _mm_or_si128(l2, l3))) == 0) continue;
    auto bits = [](__m128i l) { return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(l))); };
    *pairs = bits(l0) | bits(l1) << 16 | bits(l2) << 32 | bits(l3) << 48;
    return block;
  }
  *pairs = 0;
  return block;
}

__attribute__((target("avx2"))) std::size_t FindPairsAvx2(const std::uint8_t* data, std::size_t n,
                                                          std::size_t block, std::uint8_t a, std::uint8_t b,
                                                          std::uint64_t* pairs) {
  const __m256i wantedA = _mm256_set1_epi8(static_cast<char>(a));
  const __m256i wantedB = _mm256_set1_epi8(static_cast<char>(b));
  for (; block + 65 <= n; block += 64) {
    const auto* at = reinterpret_cast<const __m256i*>(data + block);
    const auto* after = reinterpret_cast<const __m256i*>(data + block + 1);
    __m256i l0 = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(at), wantedA),
                                  _mm256_cmpeq_epi8(_mm256_loadu_si256(after), wantedB));
    __m256i l1 = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(at + 1), wantedA),
                                  _mm256_cmpeq_epi8(_mm256_loadu_si256(after + 1), wantedB));
    if (_mm256_testz_si256(_mm256_or_si256(l0, l1), _mm256_or_si256(l0, l1))) continue;
    *pairs = static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(l0))) |
             static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(l1))) << 32;
    return block;
  }
  *pairs = 0;
  return block;
}

// The best pair scan this processor runs.
FindPairsFunction BestFindPairs() {
  static const FindPairsFunction best = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? FindPairsAvx2 : FindPairsSse2;
  }();
  return best;
}
#endif

struct ScanResult {
  enum Kind { kDone, kFound, kStraddle } kind;
  std::size_t at;  // the match, or the attempt that needs bytes past the buffer
};

// Runs the one-pass match over the bytes of one buffer, for every attempt that
// fits inside it. In ordinary data the first letter of a name recurs every few
// hundred bytes, so candidates are taken from a bit mask of 64 bytes at a time
// rather than from a library call per candidate.
ScanResult ScanBuffer(const std::uint8_t* data, std::size_t n, std::string_view name, FindPairsFunction findPairs) {
  const auto first = static_cast<std::uint8_t>(name[0]);
  const std::size_t length = name.size();
  std::size_t next = 0;  // bytes before it were consumed by a failed attempt
  // Tries the attempt at i; returns true when it decides the scan.
  auto attempt = [&](std::size_t i, ScanResult* result) {
    if (i + length > n) {
      *result = {ScanResult::kStraddle, i};
      return true;
    }
    std::size_t k = 1;
    while (k < length && data[i + k] == static_cast<std::uint8_t>(name[k])) ++k;
    if (k == length) {
      *result = {ScanResult::kFound, i};
      return true;
    }
    next = i + k + 1;  // the byte that ended the attempt is passed over too
    return false;
  };
  ScanResult result{ScanResult::kDone, 0};
  std::size_t tail = 0;
#if defined(__SSE2__)
  std::size_t block = 0;
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(first));
  auto mask64 = [](const std::uint8_t* p, __m128i b) {
    const auto* at = reinterpret_cast<const __m128i*>(p);
    auto bits = [&](int lane) {
      return static_cast<std::uint64_t>(
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(at + lane), b))));
    };
    return bits(0) | bits(1) << 16 | bits(2) << 32 | bits(3) << 48;
  };
  const auto second = length >= 2 ? static_cast<std::uint8_t>(name[1]) : first;
  if (length >= 2 && second != first) {
    // Most candidates fail on the second byte, consuming only it; that matters
    // only when it is itself the first byte, in a run of them. So the bytes
    // are taken in pairs, and a run before a pair decides by its parity
    // whether the pair's start is tested at all.
    auto tested = [&](std::size_t j) {  // data[j] is the first byte and j >= next
      std::size_t r = j;
      while (r > next && data[r - 1] == first) --r;
      return (j - r) % 2 == 0;
    };
    for (;;) {
      std::uint64_t pairs = 0;
      block = findPairs(data, n, block, first, second, &pairs);
      if (pairs == 0) break;
      while (pairs != 0) {
        std::size_t i = block + static_cast<std::size_t>(__builtin_ctzll(pairs));
        pairs &= pairs - 1;
        if (i >= next && (i == next || data[i - 1] != first || tested(i)) && attempt(i, &result)) return result;
      }
      block += 64;
    }
    tail = std::max(block, next);
    // A tested first byte just before the tail that failed on its second byte consumed the tail's first.
    if (tail > next && tail < n && data[tail - 1] == first && data[tail] != second && tested(tail - 1)) ++tail;
  } else {
    for (; block + 64 <= n; block += 64) {
      std::uint64_t mask = mask64(data + block, wanted);
      while (mask != 0) {
        std::size_t i = block + static_cast<std::size_t>(__builtin_ctzll(mask));
        mask &= mask - 1;
        if (i >= next && attempt(i, &result)) return result;
      }
    }
    tail = std::max(block, next);
  }
#else
  (void)findPairs;  // there is no pair scan without SSE2: every byte goes to memchr
#endif
  for (std::size_t i = tail; i < n;) {
    const void* hit = std::memchr(data + i, first, n - i);
    if (hit == nullptr) break;
    i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data);
    if (attempt(i, &result)) return result;
    i = next;
  }
  return result;
}

}  // namespace

bool HasVectorScan() {
#if defined(__SSE2__)
  return true;
#else
  return false;
#endif
}

std::int64_t SearchName(OpenFile& file, std::string_view name, std::size_t bufferSize, PairScan scan) {
#if defined(__SSE2__)
  const FindPairsFunction findPairs = scan == PairScan::kSse2 ? FindPairsSse2 : BestFindPairs();
#else
  (void)scan;
  const FindPairsFunction findPairs = nullptr;
#endif
  ByteStream stream(file, bufferSize);
  while (stream.Fill()) {
    if (name.empty()) {  // nothing can match, but the whole file is still read
      stream.Skip(stream.available());
      continue;
    }
    ScanResult result = ScanBuffer(stream.data(), stream.available(), name, findPairs);
    if (result.kind == ScanResult::kFound) return stream.Offset() + static_cast<std::int64_t>(result.at);
    if (result.kind == ScanResult::kDone) {
      stream.Skip(stream.available());
      continue;
    }
    // An attempt that runs past the buffer goes on byte by byte across the refill.
    stream.Skip(result.at + 1);
    const std::int64_t start = stream.Offset() - 1;
    std::size_t k = 1;
    while (k < name.size() && stream.Next() == static_cast<std::uint8_t>(name[k])) ++k;  // -1 at the end
    if (k == name.size()) return start;
  }
  return -1;
}

}  // namespace keldoran
