// The copy of the save file that the first save of a run makes first.
#pragma once

#include "failure/file_names.h"
#include "savedata/file_ops.h"

namespace keldoran {

// Copies the save file (as found, "savegame.dbs") as it is now to its name
// with ".bak" added, with the save file's permission bits: into a new
// temporary file (".bak.tmp"; one left by a run that was killed during the
// copy is replaced by the next), synced, renamed over the old backup, and the
// folder synced. On failure the old backup stays, no
// temporary file is left, and the failure is thrown.
void MakeBackup(FileOps& files);

}  // namespace keldoran
