// The files the program works on, in the game's folder: read and written by
// the save data, named by the reports of its failures.
#pragma once

#include <string>

namespace keldoran {

inline constexpr const char* kSaveFileName = "savegame.dbs";
inline constexpr const char* kItemListName = "equiplis.dat";
inline constexpr const char* kBackupName = "savegame.dbs.bak";
// Where the backup is written before it replaces the old one; one left by a
// run that was killed during its copy is removed by the next, under the lock.
inline constexpr const char* kBackupTempName = "savegame.dbs.bak.tmp";

// The names the two files were found under in this run's folder: the names
// above, or entries that differ from them only in case, as DOS finds a file.
// Every later open of the run, and the words of its failures, use them.
struct FoundNames {
  std::string saveFile = kSaveFileName;
  std::string itemList = kItemListName;
  std::string Backup() const { return saveFile + ".bak"; }
  std::string BackupTemporary() const { return saveFile + ".bak.tmp"; }
};

}  // namespace keldoran
