// The copy of the save file that the first save of a run makes first.
#pragma once

#include "failure/file_names.h"
#include "savedata/file_ops.h"

namespace keldoran {

// Where the copy is written before it replaces the backup; one left by a run
// that was killed during the copy is replaced by the next.
inline constexpr const char* kBackupTempName = "savegame.dbs.bak.tmp";

// Copies "savegame.dbs" as it is now to "savegame.dbs.bak", with the save
// file's permission bits: into a new temporary file, synced, renamed over the
// old backup, and the folder synced. On failure the old backup stays, no
// temporary file is left, and the failure is thrown.
void MakeBackup(FileOps& files);

}  // namespace keldoran
