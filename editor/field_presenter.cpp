#include "editor/field_presenter.h"

#include <string>

namespace keldoran {

void WriteValueText(Console& console, const NameTables& names, const CharacterRecord& record, int field) {
  WriteText(console, ValueText(names, record, field));
}

ValueBinding ShowField(EditorState& state, int fieldNumber) {
  if (fieldNumber < 1 || fieldNumber > kFieldCount) return ValueBinding{};
  Console& console = state.console;
  const FieldDescriptor& row = state.fieldTable[static_cast<std::size_t>(fieldNumber)];
  MoveCursor(console, static_cast<std::uint8_t>(ValueColumn(row) & 0xFF), static_cast<std::uint8_t>(row.row & 0xFF));
  WriteValueText(console, state.names, state.record, fieldNumber);
  ValueBinding binding = BindField(state.record, fieldNumber);

  if (fieldNumber >= kFirstEquipmentField && fieldNumber <= kLastEquipmentField) {
    MoveCursor(console, kItemNameColumn, kItemNameRow);
    WriteText(console, ItemText(state.itemNames, binding.wordRef.Get()));
  }
  return binding;
}

}  // namespace keldoran
