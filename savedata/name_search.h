// The search for the typed name in the save file: one pass, front to back,
// that finds what a scan one byte per read finds, vector code where the
// processor has it.
#pragma once

#include <cstdint>
#include <string_view>

#include "savedata/file_ops.h"
#include "savedata/platform.h"

namespace keldoran {

// Which vector code looks for the name's first two bytes: the best this
// processor runs, or SSE2 alone (for tests on machines with AVX2).
enum class PairScan { kBest, kSse2 };

// The offset of the first match that the one-pass scan finds in the open
// file, or -1. A failed attempt passes over every byte it read. Tests may ask
// for another buffer size, to reach the buffer's edges with small files.
std::int64_t SearchName(OpenFile& file, std::string_view name, std::size_t bufferSize = kSearchBufferSize,
                        PairScan scan = PairScan::kBest);

// Whether the build has vector code to choose between.
bool HasVectorScan();

}  // namespace keldoran
