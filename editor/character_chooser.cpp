/*
 * Runs the party list as a small modal loop: each key moves the index, the list is redrawn, and
 * Enter ends it. The index is a reference into the editor state, so moves take effect at once,
 * while the record buffer is replaced only after Enter.
 */
#include "editor/character_chooser.h"

#include "editor/editor_screen.h"

namespace keldoran {
namespace {

void DrawList(Console& console, int currentIndex, const Roster& roster) {
  DrawRoster(console, roster, currentIndex, colours::kBlinkingLightRed);
  // Entry 7 has no row: the cursor then rests on row 24.
  MoveCursor(console, 8, static_cast<std::uint8_t>(17 + currentIndex));
}

}  // namespace

void ChooseCharacter(EditorState& state) {
  Console& console = state.console;
  const Roster& roster = state.roster;
  int& currentIndex = state.currentIndex;
  DrawList(console, currentIndex, roster);
  for (;;) {
    std::uint8_t key = ReadKeyCode(console);
    if (key == keys::kDown) {
      ++currentIndex;
      // The range test comes first, as it guards the lookup; an empty name also stops the move.
      if (currentIndex > kRosterSize || roster[static_cast<std::size_t>(currentIndex - 1)].name.empty()) {
        --currentIndex;
      }
    } else if (key == keys::kUp) {
      --currentIndex;
      if (currentIndex < 1) currentIndex = 1;
    }
    DrawList(console, currentIndex, roster);
    if (key == keys::kEnter) break;
  }
  ReadCharacter(state.files, roster[static_cast<std::size_t>(currentIndex - 1)].recordOffset, state.record, &state.seen);
  DrawEditorScreen(state);
}

}  // namespace keldoran
