// Everything the editor works on, filled once at start and handed to its routines.
#pragma once

#include "console/console.h"
#include "editor/screen_progress.h"
#include "fields/field_table.h"
#include "fields/name_tables.h"
#include "savedata/character_record.h"
#include "savedata/item_names.h"
#include "savedata/save_file.h"
#include "savedata/save_write.h"

namespace keldoran {

struct EditorState {
  EditorState(Console& console, GameFiles& files) : console(console), files(files), progress(console) {}
  Console& console;
  GameFiles& files;
  ScreenProgress progress;  // "SAVING" and the pause while a save works
  FieldTable fieldTable;
  NameTables names;
  ItemNameTable itemNames;
  Roster roster;
  int currentIndex = 1;
  CharacterRecord record;  // the record buffer
  RecordSnapshot seen;     // what the save file held at its place when it was read or last saved
  bool backupMade = false;  // the first save of a run makes the backup first
};

}  // namespace keldoran
