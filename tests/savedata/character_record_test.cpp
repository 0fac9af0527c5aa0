/*
 * Pins the character record's layout: numbers stored low byte first at even or odd offsets, cells
 * at fixed places.
 */
#include "savedata/character_record.h"

#include <gtest/gtest.h>

namespace keldoran {
namespace {

TEST(CharacterRecordTest, ValuesAreLittleEndianAndUnaligned) {
  CharacterRecord r;
  SetU16(r, record::kAge, 0x1234);  // odd offset 9
  EXPECT_EQ(r.bytes[9], 0x34);
  EXPECT_EQ(r.bytes[10], 0x12);
  SetI32(r, record::kExperience, -2);
  EXPECT_EQ(r.bytes[12], 0xFE);
  EXPECT_EQ(r.bytes[15], 0xFF);
  EXPECT_EQ(GetI32(r, record::kExperience), -2);
  // Gold starts at byte 20, so a 1 in byte 21 counts 256.
  r.bytes[21] = 0x01;
  EXPECT_EQ(GetI32(r, record::kGold), 0x100);
}

TEST(CharacterRecordTest, OffsetsOfTheRepeatedCells) {
  EXPECT_EQ(record::SpellCurrent(0), 40u);
  EXPECT_EQ(record::SpellMaximum(5), 62u);
  // Items count from 1, 12 bytes apart: 64 + 19 * 12 = 292.
  EXPECT_EQ(record::ItemNumber(1), 64u);
  EXPECT_EQ(record::ItemNumber(20), 292u);
  EXPECT_EQ(record::kSkills + record::kSkillCount, 410u);
}

}  // namespace
}  // namespace keldoran
