// The name search: what the one-pass scan finds, at every place of a file
// and of the read buffer, with either vector code.
#include "savedata/name_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/save_folder_fixture.h"
#include "tests/support/search_reference.h"

namespace keldoran {
namespace {

using testing::ReferenceSearch;
using testing::ToBytes;

class NameSearchTest : public testing::SaveFolderTest {};

TEST_F(NameSearchTest, SearchFindsWhatTheOnePassScanFinds) {
  const std::tuple<const char*, const char*, std::int64_t> cases[] = {
      {"xAAB", "AB", -1},     {"AXAB", "AB", 2},     {"ABABC", "ABC", -1}, {"xxBOB", "BOB", 2},
      {"xxBO", "BOO", -1},    {"BOBxx", "BOB", 0},   {"abc", "", -1},      {"", "A", -1},
      {"xBOB", "bob", -1},    {"xxAAB", "A", 2},     {"AAAB", "AAB", -1},  {"xABxAB", "AB", 1},
  };
  for (auto [bytes, name, expected] : cases) {
    SCOPED_TRACE(std::string(bytes) + " / " + name);
    EXPECT_EQ(Search(ToBytes(bytes), name), expected);
    EXPECT_EQ(ReferenceSearch(ToBytes(bytes), name), expected);
  }
  EXPECT_EQ(testing::RowText(console.screen, 23, 35, 45), "PLEASE WAIT");
  EXPECT_EQ(ops.openFiles(), 0);

  // The same quirks at every place of a file and of its read buffer, a run of
  // the first letter included: a failed attempt passes over the byte it failed on.
  std::vector<std::pair<std::size_t, std::size_t>> places;  // file size, position
  // The read buffer is one huge page of 2 MiB, or 128 KiB where the system
  // grants none: the edges of both.
  for (std::size_t size : {std::size_t{1000}, std::size_t{300 * 1024}, kSearchBufferSize + 1000}) {
    for (std::size_t edge : {std::size_t{0}, std::size_t{64}, size, std::size_t{128 * 1024}, std::size_t{256 * 1024},
                             kSearchBufferSize}) {
      for (std::size_t at = edge > 80 ? edge - 80 : 0; at < edge + 8; ++at) {
        if (at + 4 < size) places.emplace_back(size, at);
      }
    }
  }
  for (auto [size, at] : places) {
    {
      Bytes bytes(size, '.');
      std::copy_n("ZZB", 3, bytes.begin() + static_cast<std::ptrdiff_t>(at));
      ASSERT_EQ(Search(bytes, "ZB"), -1) << size << " " << at;
      std::copy_n("ZZZB", 4, bytes.begin() + static_cast<std::ptrdiff_t>(at));
      ASSERT_EQ(Search(bytes, "ZB"), static_cast<std::int64_t>(at + 2)) << size << " " << at;
    }
  }
}

// With the vector code the machine has, and with SSE2 alone on one with AVX2 too.
TEST_F(NameSearchTest, SearchAgreesWithTheScanOnRandomFilesAcrossBufferEdges) {
  std::mt19937 random(3);
  for (int round = 0; round < 300; ++round) {
    const bool sse2Only = round % 2 == 1;
    // The name starts with a byte that is rare in the filler, and runs of it
    // are sown before its second byte, so that attempts fail in every way,
    // deep into the file and across the edges of the read buffer.
    std::string name = "Z";
    for (std::size_t n = 1 + random() % 5; n > 0; --n) name.push_back("ZZAB"[random() % 4]);
    Bytes bytes(200 * 1024 + random() % (120 * 1024));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random() % 40 == 0 ? 'Z' : "AB"[random() % 2]);
    for (std::size_t at = random() % 700; at + 8 < bytes.size(); at += 1 + random() % 700) {
      std::size_t run = 1 + random() % 5;
      for (std::size_t i = 0; i < run; ++i) bytes[at + i] = 'Z';
      bytes[at + run] = static_cast<std::uint8_t>(name.size() > 1 ? name[1] : 'A');
    }
    if (round % 3 != 2) {
      std::size_t edge = (round % 2 ? 128 : 64) * 1024 * (1 + round % 3);
      std::size_t at = edge - 4 + random() % 8;
      for (std::size_t i = 0; i < name.size() && at + i < bytes.size(); ++i) bytes[at + i] = name[i];
    }
    SCOPED_TRACE(name + (sse2Only ? " (SSE2)" : ""));
    EXPECT_EQ(Search(bytes, name, sse2Only ? PairScan::kSse2 : PairScan::kBest), ReferenceSearch(bytes, name));
  }
}

}  // namespace
}  // namespace keldoran
