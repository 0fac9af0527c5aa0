// The names of the game's items, read once from "equiplis.dat".
#pragma once

#include <array>
#include <string>

#include "savedata/game_files.h"

namespace keldoran {

constexpr int kItemCount = 601;  // items 0..600
constexpr std::size_t kItemNameLength = 22;

using ItemNameTable = std::array<std::string, kItemCount>;

// Line n + 1 names item n. A carriage return ends a line (with a line feed
// right after it), byte 26 ends the list, and only 22 characters of a line count.
void LoadItemNames(GameFiles& files, ItemNameTable& table);

}  // namespace keldoran
