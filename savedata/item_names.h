// The names of the game's items, read once from "equiplis.dat".
#pragma once

#include <array>
#include <string>

#include "savedata/game_files.h"

namespace keldoran {

constexpr int kItemCount = 601;  // items 0..600
constexpr std::size_t kItemNameLength = 22;

using ItemNameTable = std::array<std::string, kItemCount>;

// How the lines of the list end, as far as it was read.
enum class ItemListLineEnds {
  kCarriageReturns,  // as the game's own list: CR LF (or a list of one line)
  kLineFeedsOnly,    // line feeds and no carriage return: a list an unpacker
                     // converted, read as one line, so no item has a name
};

// Line n + 1 names item n. A carriage return ends a line (with a line feed
// right after it), byte 26 ends the list, and only 22 characters of a line
// count. Says how the lines end, so that the caller can tell the user why a
// converted list names nothing; nothing is shown here.
ItemListLineEnds LoadItemNames(GameFiles& files, ItemNameTable& table);

}  // namespace keldoran
