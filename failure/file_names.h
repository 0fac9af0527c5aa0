// The files the program works on, in the current folder: read and written by
// the save data, named by the reports of its failures.
#pragma once

namespace keldoran {

inline constexpr const char* kSaveFileName = "savegame.dbs";
inline constexpr const char* kItemListName = "equiplis.dat";
inline constexpr const char* kBackupName = "savegame.dbs.bak";
// Where the backup is written before it replaces the old one; one left by a
// run that was killed during its copy is removed by the next, under the lock.
inline constexpr const char* kBackupTempName = "savegame.dbs.bak.tmp";

}  // namespace keldoran
