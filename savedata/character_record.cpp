/*
 * Reads and writes numbers byte by byte, lowest byte first, whatever the machine's own byte order.
 * Nothing here checks bounds: the caller must pass room for the whole cell.
 */
#include "savedata/character_record.h"

namespace keldoran {

std::uint8_t GetU8(const std::uint8_t* at) { return at[0]; }

std::uint16_t GetU16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

std::int32_t GetI32(const std::uint8_t* at) {
  // Unsigned, because a high byte of 0x80 or more would not fit an int once shifted by 24. The
  // bytes FE FF FF FF give 0xFFFFFFFE, which becomes -2.
  std::uint32_t value = static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
                        (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
  return static_cast<std::int32_t>(value);
}

void SetU8(std::uint8_t* at, std::uint8_t value) { at[0] = value; }

void SetU16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void SetI32(std::uint8_t* at, std::int32_t value) {
  auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>((bits >> (8 * i)) & 0xFF);
}

}  // namespace keldoran
