// The game's files that a run works on, as the program found them in the
// game's folder, with the file operations that reach them: one value, made by
// the program flow and handed to whatever opens a file.
#pragma once

#include <string>

#include "savedata/file_ops.h"

namespace keldoran {

inline constexpr const char* kSaveFileName = "savegame.dbs";
inline constexpr const char* kItemListName = "equiplis.dat";

struct GameFiles {
  explicit GameFiles(FileOps& ops) : ops(ops) {}
  FileOps& ops;
  // The names above or, as DOS finds a file, entries that differ from them
  // only in case: set by the first open of each, used by every later one.
  std::string saveFile = kSaveFileName;
  std::string itemList = kItemListName;
  // A save file named by the user (any name, a copy or the backup): opened
  // by that name only, never looked up in another case.
  bool saveNamed = false;
  // For what only reads the party: the save is opened for reading alone. The
  // editor opens it for writing at every read, so that a save it may not
  // write is told at the start, not at the first Insert.
  bool readOnly = false;
  // The copy of the save as it was before the run's first save.
  std::string Backup() const { return saveFile + ".bak"; }
};

}  // namespace keldoran
