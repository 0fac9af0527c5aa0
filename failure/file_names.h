// The files the program works on, in the current folder: read and written by
// the save data, named by the reports of its failures.
#pragma once

namespace keldoran {

inline constexpr const char* kSaveFileName = "savegame.dbs";
inline constexpr const char* kItemListName = "equiplis.dat";
inline constexpr const char* kBackupName = "savegame.dbs.bak";

}  // namespace keldoran
