// The copy of the save file that the first save of a run makes first.
#pragma once

#include <string>

#include "savedata/file_ops.h"

namespace keldoran {

// Copies the open save file, as it is now, to backupName: its data (holes
// stay holes), its owner, group, permission bits (never setuid, setgid or
// sticky) and access list, so that the copy grants no one more than the
// save. The copy is made in a temporary file of its own, which no other run
// can touch, synced, renamed over the old backup, and the folder synced. The
// caller holds the save file's lock. On failure the old backup stays, no
// temporary file is left, and the failure is thrown.
void MakeBackup(OpenFile& save, const std::string& backupName);

}  // namespace keldoran
