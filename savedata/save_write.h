// Writing one character back into the save file, guarded against every other
// writer of it: another run of the editor, and the game.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "savedata/character_record.h"
#include "savedata/game_files.h"
#include "savedata/save_file.h"

namespace keldoran {

constexpr int kSaveWaitMs = 3000;
// How long a save waits for another program's lock before it gives up (033).
constexpr int kLockWaitMs = 10000;

// Shows "SAVING", opens the save file once and takes its lock (waiting while
// another run saves, at most kLockWaitMs), makes the backup when asked, waits
// the rest of the three seconds, writes the record at the offset through that
// one descriptor and blanks the message. Only the bytes seen were read there
// are written, so the file never grows; nothing is written (116) unless the
// file still holds every one of them (the game or another run saved
// meanwhile), nor once the program is asked to end. A file put in the save's
// place meanwhile (the game saves by renaming a new one over it) is saved
// into as well, under the same guard, or the save ends with 116. Afterwards
// seen holds what was written.
void WriteCharacter(Console& console, GameFiles& files, std::int64_t offset, const CharacterRecord& record,
                    RecordSnapshot& seen, bool makeBackup = false);

}  // namespace keldoran
