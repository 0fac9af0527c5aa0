// Any bytes from a terminal, with the waits for more running out anywhere: no
// crash, nothing half received for ever, and every key one that the PC
// keyboard's table can give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "console/key_decoder.h"

namespace {

std::set<std::uint16_t> PossibleKeys() {
  std::set<std::uint16_t> keys;
  auto add = [&](keldoran::DosKey key) { keys.insert(static_cast<std::uint16_t>(key.code << 8 | key.scan)); };
  for (int key = 0; key <= static_cast<int>(keldoran::PcKey::kBackspace); ++key) {
    for (int modifier = 0; modifier <= static_cast<int>(keldoran::Modifier::kAlt); ++modifier) {
      add(keldoran::PcKeyCode(static_cast<keldoran::PcKey>(key), static_cast<keldoran::Modifier>(modifier)));
    }
  }
  for (int c = 0; c < 256; ++c) {
    if (auto alt = keldoran::AltWithCharacter(static_cast<std::uint8_t>(c)); alt) add(*alt);
    if (c != 0) add(keldoran::DosKey{static_cast<std::uint8_t>(c), 0});  // typed characters
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::set<std::uint16_t> possible = PossibleKeys();
  if (size == 0) return 0;
  keldoran::KeyDecoder decoder((data[0] & 1) != 0);
  std::vector<keldoran::DosKey> out;
  for (std::size_t i = 1; i < size; ++i) {
    // A byte 0xFE stands for a wait that ran out.
    if (data[i] == 0xFE) {
      decoder.Timeout(out);
    } else {
      decoder.Feed(data[i], out);
    }
  }
  // A key ends at the first wait that runs out; a terminal's report that is
  // cut short, within a few more.
  for (int wait = 0; wait < 64 && decoder.Waiting(); ++wait) decoder.Timeout(out);
  if (decoder.Waiting()) std::abort();
  for (keldoran::DosKey key : out) {
    if (possible.count(static_cast<std::uint16_t>(key.code << 8 | key.scan)) == 0) std::abort();
  }
  return 0;
}
