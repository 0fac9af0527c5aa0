#include "savedata/item_names.h"

#include <gtest/gtest.h>

#include "failure/io_check.h"
#include "tests/support/failure_code.h"
#include "tests/support/faulty_files.h"
#include "tests/support/scratch_folder.h"

namespace keldoran {
namespace {

ItemNameTable Load(const std::string& text, ItemListLineEnds* ends = nullptr) {
  testing::ScratchFolder folder;
  folder.Write(kItemListName, text);
  testing::FaultyFiles ops;
  GameFiles files(ops);
  ItemNameTable table;
  table[7] = "stale";
  const ItemListLineEnds found = LoadItemNames(files, table);
  if (ends != nullptr) *ends = found;
  EXPECT_EQ(ops.openFiles(), 0);
  return table;
}

TEST(ItemNamesTest, LinesFollowTheirRules) {
  struct Case {
    std::string file;
    std::vector<std::string> entries;  // entries 0.. that must match; the rest are empty
  };
  const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
  // A CR ends a line even without LF, while a lone LF is ordinary text: the a to l case is one
  // line, cut after 22 characters, which are eleven pairs ending in k. Byte 0x1a ends the list but
  // keeps the text before it, hence TW.
  const Case cases[] = {
      {"NONE\r\nALPHA\r\nBETA", {"NONE", "ALPHA", "BETA"}},
      {thirty + "\r\nNEXT\r\n", {thirty.substr(0, 22), "NEXT"}},
      {thirty.substr(0, 22) + "\r\nX", {thirty.substr(0, 22), "X"}},
      {"A\r\n\r\nC\r\n", {"A", "", "C"}},
      {"A\r\n\r\n", {"A", ""}},
      {"A\rB\r\nC", {"A", "B", "C"}},
      {"ONE\r\nTW\x1aO\r\nTHREE", {"ONE", "TW"}},
      {"\x1a" "ONE", {}},
      {"a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\n", {"a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\n"}},
      {"", {}},
      {"  SPACED  \r\n", {"  SPACED  "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ItemNameTable table = Load(c.file);
    for (std::size_t n = 0; n < table.size(); ++n) {
      EXPECT_EQ(table[n], n < c.entries.size() ? c.entries[n] : "") << "entry " << n;
    }
  }
}

// A list whose lines end in line feeds alone is read as one line all the
// same, and told apart, as far as the list reaches (not past a byte 26), from
// one with carriage returns anywhere or without line ends at all.
TEST(ItemNamesTest, LineFeedsWithoutCarriageReturnsAreTold) {
  const std::pair<std::string, ItemListLineEnds> cases[] = {
      {"NONE\nSWORD\nAXE\n", ItemListLineEnds::kLineFeedsOnly},
      {"NONE\nSWORD", ItemListLineEnds::kLineFeedsOnly},
      {"\n", ItemListLineEnds::kLineFeedsOnly},
      {"NONE\r\nSWORD\r\n", ItemListLineEnds::kCarriageReturns},
      {"NONE\nSWORD\nAXE\r\n", ItemListLineEnds::kCarriageReturns},
      {"NONE\rSWORD\r", ItemListLineEnds::kCarriageReturns},
      {"NONE", ItemListLineEnds::kCarriageReturns},
      {"", ItemListLineEnds::kCarriageReturns},
      {"NONE\x1a\nSWORD\n", ItemListLineEnds::kCarriageReturns},
  };
  for (const auto& [file, expected] : cases) {
    SCOPED_TRACE(file);
    ItemListLineEnds ends{};
    ItemNameTable table = Load(file, &ends);
    EXPECT_EQ(ends, expected);
  }
  ItemListLineEnds ends{};
  std::string many;
  for (int n = 0; n < 700; ++n) many += "ITEM" + std::to_string(n) + "\n";
  ItemNameTable table = Load(many, &ends);
  EXPECT_EQ(ends, ItemListLineEnds::kLineFeedsOnly);
  EXPECT_EQ(table[0], many.substr(0, kItemNameLength));
  EXPECT_EQ(table[1], "");
}

TEST(ItemNamesTest, OnlyItems0To600AreTaken) {
  std::string text;
  for (int n = 0; n < 700; ++n) text += "ITEM" + std::to_string(n) + "\r\n";
  ItemNameTable table = Load(text);
  EXPECT_EQ(table[0], "ITEM0");
  EXPECT_EQ(table[600], "ITEM600");
}

TEST(ItemNamesTest, AMissingListFailsWithCode2) {
  testing::ScratchFolder folder;
  testing::FaultyFiles ops;
  GameFiles files(ops);
  ItemNameTable table;
  EXPECT_EQ(testing::FailureCode([&] { LoadItemNames(files, table); }), 2);
}

}  // namespace
}  // namespace keldoran
