#include "savedata/save_file.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "console/io_check.h"
#include "console/signals.h"

namespace keldoran {
namespace {

constexpr std::size_t kSearchBuffer = 256 * 1024;

bool IsLetterOrDigit(std::uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// Sequential bytes of an open file through one fixed buffer.
class ByteStream {
 public:
  explicit ByteStream(OpenFile& file) : file_(file), buffer_(new std::uint8_t[kSearchBuffer]) {}

  // The unread part of the buffer, refilled when empty; empty at the end of the file.
  bool Fill() {
    if (position_ < length_) return true;
    CheckTermination();  // a long search still ends promptly when asked to
    fileOffset_ += static_cast<std::int64_t>(length_);
    length_ = file_.Read(buffer_.get(), kSearchBuffer, fileOffset_);
    position_ = 0;
    return length_ != 0;
  }
  int Next() {
    if (!Fill()) return -1;
    return buffer_[position_++];
  }
  const std::uint8_t* data() const { return buffer_.get() + position_; }
  std::size_t available() const { return length_ - position_; }
  void Skip(std::size_t n) { position_ += n; }
  std::int64_t Offset() const { return fileOffset_ + static_cast<std::int64_t>(position_); }

 private:
  OpenFile& file_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::int64_t fileOffset_ = 0;
  std::size_t length_ = 0;
  std::size_t position_ = 0;
};

}  // namespace

std::int64_t SearchName(OpenFile& file, std::string_view name) {
  ByteStream stream(file);
  if (name.empty()) {
    // Nothing can match, but the whole file is still read.
    while (stream.Fill()) stream.Skip(stream.available());
    return -1;
  }
  const auto first = static_cast<std::uint8_t>(name[0]);
  while (stream.Fill()) {
    const void* hit = std::memchr(stream.data(), first, stream.available());
    if (hit == nullptr) {
      stream.Skip(stream.available());
      continue;
    }
    stream.Skip(static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - stream.data()) + 1);
    const std::int64_t start = stream.Offset() - 1;
    std::size_t k = 1;
    for (; k < name.size(); ++k) {
      int c = stream.Next();
      if (c != static_cast<std::uint8_t>(name[k])) break;  // also the end of the file
    }
    // The byte that ended a failed attempt has been consumed: the next
    // possible start is the byte after it.
    if (k == name.size()) return start;
  }
  return -1;
}

SearchResult FindCharacter(Console& console, FileOps& files, std::string_view typedName) {
  WriteAt(console, "PLEASE WAIT", 0, 23, colours::kBlinkingWhite);
  UpdateScreen(console);  // it covers the search, which may take a while
  OpenFile file(files, kSaveFileName, true);
  std::int64_t offset = SearchName(file, typedName);
  file.Close();
  SearchResult result;
  result.nameFound = offset >= 0;
  result.nameOffset = result.nameFound ? offset : 0;
  return result;
}

void LoadRoster(FileOps& files, std::int64_t nameOffset, Roster& roster, int& currentIndex) {
  OpenFile file(files, kSaveFileName, true);
  const std::int64_t size = file.Size();
  for (RosterEntry& entry : roster) entry.name.clear();
  std::uint8_t block[kRecordSize];
  // The roster holds seven; blocks beyond the seventh are left alone.
  for (int k = 1; k <= kRosterSize; ++k) {
    const std::int64_t offset = nameOffset + static_cast<std::int64_t>(kRecordSize) * (k - 1);
    std::size_t n = file.Read(block, kRecordSize, offset);
    RosterEntry& entry = roster[static_cast<std::size_t>(k - 1)];
    for (std::size_t i = 0; i < std::min(n, record::kNameLength); ++i) {
      if (IsLetterOrDigit(block[i])) entry.name.push_back(static_cast<char>(block[i]));
    }
    entry.recordOffset = offset;
    if (n < kRecordSize || offset + static_cast<std::int64_t>(kRecordSize) >= size) break;
  }
  currentIndex = 1;
  file.Close();
}

void ReadCharacter(FileOps& files, std::int64_t offset, CharacterRecord& record) {
  OpenFile file(files, kSaveFileName, true);
  std::uint8_t block[kRecordSize];
  std::size_t n = file.Read(block, kRecordSize, offset);
  std::memcpy(record.bytes.data(), block, n);
  file.Close();
}

void WriteCharacter(Console& console, FileOps& files, std::int64_t offset, const CharacterRecord& record) {
  WriteAt(console, "SAVING", 36, 23, colours::kBlinkingWhite);
  Delay(console, kSaveWaitMs);

  OpenFile file(files, kSaveFileName, true);
  const std::int64_t size = file.Size();
  // Of a record that the end of the file cut short, only the part inside the file is written back.
  const std::size_t count =
      offset >= size ? 0 : static_cast<std::size_t>(std::min<std::int64_t>(kRecordSize, size - offset));
  // What the file holds now, to put back if the device refuses part of the write.
  std::uint8_t original[kRecordSize];
  const std::size_t originalCount = file.Read(original, count, offset);

  std::size_t written = 0;
  int error = 0;
  while (written < count) {
    std::size_t put = 0;
    error = files.Write(file.fd(), record.bytes.data() + written, count - written,
                        offset + static_cast<std::int64_t>(written), &put);
    if (error != 0 || put == 0) break;
    written += put;
  }
  if (written < count) {
    // Leave the record as it was rather than half new, half old.
    std::size_t restored = 0;
    while (restored < std::min(written, originalCount)) {
      std::size_t put = 0;
      if (files.Write(file.fd(), original + restored, std::min(written, originalCount) - restored,
                      offset + static_cast<std::int64_t>(restored), &put) != 0 || put == 0) {
        break;
      }
      restored += put;
    }
    files.Sync(file.fd());
    FailIo(error != 0 ? MapErrno(error) : kShortWriteCode);
  }
  CheckIo(files.Sync(file.fd()));
  file.Close();

  WriteAt(console, "      ", 36, 23, colours::kBlack);
}

}  // namespace keldoran
