// The copy of the save file that the first save of a run makes first.
#pragma once

#include "failure/file_names.h"
#include "savedata/file_ops.h"

namespace keldoran {

// Copies the save file (as found: "savegame.dbs" or a name that differs in
// case) as it is now to its name plus ".bak", with the save file's owner,
// group and permission bits (never setuid, setgid or sticky): into a new
// temporary file (the name plus ".bak.tmp"), synced, renamed over the old
// backup, and the folder synced. The caller holds the save file's lock. On
// failure the old backup stays, no temporary file is left, and the failure
// is thrown.
void MakeBackup(FileOps& files);

}  // namespace keldoran
