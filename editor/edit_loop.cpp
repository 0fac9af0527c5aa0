#include "editor/edit_loop.h"

#include "editor/character_chooser.h"
#include "editor/field_presenter.h"
#include "editor/value_adjustment.h"

namespace keldoran {
namespace {

constexpr std::string_view kBlankMessageRow = "                             ";  // columns 26..54

bool IsEditorKey(std::uint8_t code) {
  switch (code) {
    case keys::kUp: case keys::kDown: case keys::kPgUp: case keys::kPgDn:
    case keys::kRight: case keys::kLeft: case keys::kCtrlRight: case keys::kCtrlLeft:
    case keys::kInsert: case keys::kTab: case keys::kEnd:
      return true;
    default:
      return false;
  }
}

}  // namespace

void EditLoop(EditorState& state) {
  Console& console = state.console;
  int selected = 1;
  for (;;) {
    WriteAt(console, kBlankMessageRow, 0, 22, colours::kBlack);
    SetColour(console, colours::kLightRed);
    ShowField(state, selected);
    const FieldDescriptor& row = state.fieldTable[static_cast<std::size_t>(selected)];
    MoveCursor(console, static_cast<std::uint8_t>(ValueColumn(row) & 0xFF), static_cast<std::uint8_t>(row.row & 0xFF));

    std::uint8_t key;
    do {
      key = ReadKeyCode(console);
    } while (!IsEditorKey(key));

    WriteAt(console, kBlankMessageRow, 0, 23, colours::kBlack);
    SetColour(console, colours::kLightGrey);
    ValueBinding binding = ShowField(state, selected);

    switch (key) {
      case keys::kUp: --selected; break;
      case keys::kDown: ++selected; break;
      case keys::kPgUp: selected = 1; break;
      case keys::kPgDn: selected = kFieldCount; break;
      case keys::kRight: AdjustField(state, selected, "+", binding); break;
      case keys::kLeft: AdjustField(state, selected, "-", binding); break;
      case keys::kCtrlRight: AdjustField(state, selected, "++", binding); break;
      case keys::kCtrlLeft: AdjustField(state, selected, "--", binding); break;
      case keys::kInsert:
        WriteCharacter(state.progress, state.files, state.roster[static_cast<std::size_t>(state.currentIndex - 1)].recordOffset,
                       state.record, state.seen, !state.backupMade);
        state.backupMade = true;
        break;
      case keys::kTab: ChooseCharacter(state); break;
      default: break;
    }
    if (selected < 1) selected = 1;
    if (selected > kFieldCount) selected = kFieldCount;
    if (key == keys::kEnd) return;
  }
}

}  // namespace keldoran
