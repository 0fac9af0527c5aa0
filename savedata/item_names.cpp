#include "savedata/item_names.h"

#include <cstdint>

#include "console/signals.h"

namespace keldoran {
namespace {

constexpr int kEndOfList = 26;
constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;
constexpr int kEndOfFile = -1;

// Text-file reading with one byte of look-ahead.
class TextReader {
 public:
  explicit TextReader(OpenFile& file) : file_(file) {}
  int Peek() {
    if (position_ == length_) {
      CheckTermination();  // a huge line is skipped to its end; that still ends promptly when asked to
      offset_ += static_cast<std::int64_t>(length_);
      length_ = file_.Read(buffer_, sizeof buffer_, offset_);
      position_ = 0;
      if (length_ == 0) return kEndOfFile;
    }
    return buffer_[position_];
  }
  void Take() {
    const std::uint8_t taken = buffer_[position_++];
    carriageReturns_ = carriageReturns_ || taken == kCarriageReturn;
    lineFeeds_ = lineFeeds_ || taken == kLineFeed;
  }
  // Whether the bytes taken so far hold line feeds but no carriage return.
  bool LineFeedsOnly() const { return lineFeeds_ && !carriageReturns_; }
  bool AtEndOfList() {
    int next = Peek();
    return next == kEndOfFile || next == kEndOfList;
  }

 private:
  OpenFile& file_;
  std::uint8_t buffer_[8192];
  std::int64_t offset_ = 0;
  std::size_t length_ = 0;
  std::size_t position_ = 0;
  bool carriageReturns_ = false;
  bool lineFeeds_ = false;
};

}  // namespace

ItemListLineEnds LoadItemNames(GameFiles& files, ItemNameTable& table) {
  OpenFile file(files.ops, &files.itemList, false, Activity::kItemList);
  TextReader reader(file);
  for (std::string& name : table) name.clear();
  // Lines after item 600 have no entry; they are not read.
  for (std::size_t n = 0; n < table.size() && !reader.AtEndOfList(); ++n) {
    std::string& name = table[n];
    for (int c = reader.Peek(); name.size() < kItemNameLength && c != kCarriageReturn && c != kEndOfList &&
                                c != kEndOfFile;
         c = reader.Peek()) {
      name.push_back(static_cast<char>(c));
      reader.Take();
    }
    for (int c = reader.Peek(); c != kEndOfList && c != kEndOfFile; c = reader.Peek()) {
      reader.Take();
      if (c == kCarriageReturn) {
        if (reader.Peek() == kLineFeed) reader.Take();
        break;
      }
    }
  }
  file.Close();
  return reader.LineFeedsOnly() ? ItemListLineEnds::kLineFeedsOnly : ItemListLineEnds::kCarriageReturns;
}

}  // namespace keldoran
