// The copy of the save file that the first save of a run makes first.
#pragma once

#include "savedata/file_ops.h"

namespace keldoran {

inline constexpr const char* kBackupName = "savegame.dbs.bak";
// Where the copy is written before it replaces the backup; one left by a run
// that was killed during the copy is replaced by the next.
inline constexpr const char* kBackupTempName = "savegame.dbs.bak.tmp";

// Copies "savegame.dbs" as it is now to "savegame.dbs.bak", with the save
// file's owner, group and permission bits (never setuid, setgid or sticky):
// into a new temporary file, synced, renamed over the old backup, and the
// folder synced. The caller holds the save file's lock. On failure the old
// backup stays, no temporary file is left, and the failure is thrown.
void MakeBackup(FileOps& files);

}  // namespace keldoran
