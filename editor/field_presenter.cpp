/*
 * Shows one field's value at its place on the screen and hands back the binding through which it
 * can be changed. It sets no colour, so the caller's colour makes the value look selected or
 * plain.
 */
#include "editor/field_presenter.h"

#include <string>

namespace keldoran {

ValueBinding ShowField(EditorState& state, int fieldNumber) {
  // A number outside the table draws nothing and yields a default binding.
  if (fieldNumber < 1 || fieldNumber > kFieldCount) return ValueBinding{};
  Console& console = state.console;
  const FieldDescriptor& row = state.fieldTable[static_cast<std::size_t>(fieldNumber)];
  MoveCursor(console, static_cast<std::uint8_t>(ValueColumn(row) & 0xFF), static_cast<std::uint8_t>(row.row & 0xFF));
  WriteValueText(console, state.names, state.record, fieldNumber);
  ValueBinding binding = BindField(state.record, fieldNumber);

  if (fieldNumber >= kFirstEquipmentField && fieldNumber <= kLastEquipmentField) {
    MoveCursor(console, kItemNameColumn, kItemNameRow);
    std::uint16_t item = binding.wordRef.Get();
    if (item == 0) {
      // Blanks over the full name length erase the name shown before.
      WriteText(console, std::string(kItemNameLength, ' '));
    } else if (item < kItemCount) {
      WriteText(console, state.itemNames[item]);
    } else {
      // Only a file can hold a number past the list; its line must not show a stale name.
      std::string unknown(kUnknownName);
      // Pads or cuts the text to exactly the name length.
      unknown.resize(kItemNameLength, ' ');
      WriteText(console, unknown);
    }
  }
  return binding;
}

}  // namespace keldoran
