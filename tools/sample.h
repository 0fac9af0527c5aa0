// A synthetic party and item list: every name and number is invented here.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "savedata/character_record.h"

namespace keldoran::sample {

struct Member {
  std::string name;  // at most 7 characters
  std::uint16_t level = 1;
};

struct Options {
  std::size_t leadingBytes = 4096;
  std::size_t trailingBytes = 2048;
  std::vector<Member> members = {{"TAVISH", 7}, {"MIRELLE", 6}, {"ORBAN", 8}, {"QUILLA", 5}, {"ZEPH", 6}};
  std::uint32_t seed = 1;
};

struct SaveImage {
  std::vector<std::uint8_t> bytes;
  std::int64_t nameOffset = 0;  // where the first member's record begins
};

// A plausible character: every interpreted field filled, the rest random.
CharacterRecord MakeCharacter(std::mt19937& random, const Member& member);

// Leading bytes, the party's records and trailing bytes. The leading bytes
// never hold the first name's first byte, so nothing before the party can
// take part in a match.
SaveImage MakeSaveFile(const Options& options);

// 601 invented item names, CR LF line ends.
std::string MakeItemList();

// Writes savegame.dbs and equiplis.dat into a folder; returns false on failure.
bool WriteSample(const std::string& folder, const Options& options);

bool WriteFile(const std::string& path, const void* data, std::size_t size);

}  // namespace keldoran::sample
