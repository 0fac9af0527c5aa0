#include "editor/editor_screen.h"

#include "editor/field_presenter.h"

namespace keldoran {

// Each later test overrides the earlier ones, so the group starts must rise in this order: spells,
// equipment, skills. Fields before the first spell stay light cyan.
int LabelColour(int field) {
  int colour = colours::kLightCyan;
  if (field >= kFirstSpellField) colour = colours::kLightGreen;
  if (field >= kFirstEquipmentField) colour = colours::kLightMagenta;
  if (field >= kFirstSkillField) colour = colours::kBrown;
  return colour;
}

void DrawRoster(Console& console, const Roster& roster, int currentIndex, int highlight) {
  for (int i = 1; i <= 6; ++i) {
    MoveCursor(console, 8, static_cast<std::uint8_t>(17 + i));
    // The caller picks the highlight: steady in the editor, blinking while a character is being
    // chosen.
    SetColour(console, static_cast<std::uint8_t>(i == currentIndex ? highlight : colours::kLightBlue));
    WriteText(console, roster[static_cast<std::size_t>(i - 1)].name);
  }
}

void DrawEditorScreen(EditorState& state) {
  Console& console = state.console;
  ClearScreen(console);
  WriteAt(console, "SKILLS", 58, 1, colours::kBrown);
  WriteAt(console, "SPELLS", 16, 9, colours::kLightGreen);
  WriteAt(console, "EQUIPMENT", 32, 9, colours::kLightMagenta);
  WriteAt(console, kMakersNotice, 56, 23, colours::kDarkGrey);
  for (int field = 1; field <= kFieldCount; ++field) {
    const FieldDescriptor& row = state.fieldTable[static_cast<std::size_t>(field)];
    SetColour(console, static_cast<std::uint8_t>(LabelColour(field)));
    MoveCursor(console, static_cast<std::uint8_t>(row.column & 0xFF), static_cast<std::uint8_t>(row.row & 0xFF));
    WriteText(console, row.label);
    SetColour(console, colours::kLightGrey);
    // The value has no cursor move of its own: it continues where the label ended, so it must
    // follow the label directly.
    WriteValueText(console, state.names, state.record, field);
  }
  DrawRoster(console, state.roster, state.currentIndex, colours::kLightRed);
  WriteAt(console, kKeyHelp, 3, 25, colours::kYellow);
}

}  // namespace keldoran
