// Any record and any keys through the whole editor, on files in memory: no
// access out of bounds; in the file only the party's records change, never a
// name, never its length; after an adjustment no hit points, stamina or spell
// points above their maxima.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "editor/edit_loop.h"
#include "editor/editor_screen.h"
#include "editor/editor_state.h"
#include "tests/support/memory_files.h"
#include "tests/support/scripted_device.h"
#include "tools/sample.h"

namespace {

using namespace keldoran;

constexpr std::int64_t kPartyAt = 100;
constexpr std::uint8_t kExtended[16] = {72, 80, 73, 81, 75, 77, 115, 116, 82, 79, 71, 83, 59, 15, 28, 1};

void CheckMaxima(const CharacterRecord& r) {
  if (GetU16(r, record::kHitPoints) > GetU16(r, record::kHitPointsMax)) std::abort();
  if (GetU16(r, record::kStamina) > GetU16(r, record::kStaminaMax)) std::abort();
  for (int realm = 0; realm < 6; ++realm) {
    if (GetU16(r, record::SpellCurrent(realm)) > GetU16(r, record::SpellMaximum(realm))) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The party: up to seven records from the input, after some bytes of their own.
  const std::size_t members = 1 + data[0] % 7;
  std::vector<std::uint8_t> save(static_cast<std::size_t>(kPartyAt), 'z');
  std::size_t used = 1;
  for (std::size_t m = 0; m < members; ++m) {
    std::uint8_t record[kRecordSize] = {};
    std::size_t take = std::min(kRecordSize, size - used);
    std::memcpy(record, data + used, take);
    used += take;
    record[0] = static_cast<std::uint8_t>('A' + m);  // a name, so that the roster reaches the member
    save.insert(save.end(), record, record + kRecordSize);
  }
  save.insert(save.end(), 50, 'y');
  const std::vector<std::uint8_t> before = save;

  testing::MemoryFiles memory;
  GameFiles files(memory);
  memory.files[kSaveFileName] = save;
  std::string items = sample::MakeItemList();
  memory.files[kItemListName].assign(items.begin(), items.end());

  // The keys, with a check before each of them of what the ones before did.
  testing::ScriptedDevice device;
  Console console(device);
  auto state = std::make_unique<EditorState>(console, files);
  bool inChooser = false;
  bool adjusted = false;
  for (std::size_t i = used; i < size; ++i) {
    const std::uint8_t byte = data[i];
    const bool extended = byte >= 0xF0;
    const std::uint8_t code = extended ? kExtended[byte & 0x0F] : byte;
    if (code == 0) continue;  // no key delivers a bare zero
    if (adjusted && !inChooser) device.Then([&] { CheckMaxima(state->record); });
    if (extended) {
      device.Press(code);
    } else {
      device.Code(code);
    }
    if (inChooser) {
      if (code == 13) {
        inChooser = false;
        adjusted = false;
      }
    } else if (code == 9) {
      inChooser = true;
    } else if (code == 75 || code == 77 || code == 115 || code == 116) {
      adjusted = true;
    } else if (code == 79) {
      break;
    }
  }
  SetupScreen(console);
  BuildFieldTable(state->fieldTable, state->names);
  LoadItemNames(files, state->itemNames);
  LoadRoster(files, kPartyAt, state->roster, state->currentIndex);
  ReadCharacter(files, state->roster[0].recordOffset, state->record, &state->seen);
  try {
    DrawEditorScreen(*state);
    EditLoop(*state);
    if (adjusted && !inChooser) CheckMaxima(state->record);
  } catch (const testing::ScriptExhausted&) {
  }

  const std::vector<std::uint8_t>& after = memory.files[kSaveFileName];
  if (after.size() != before.size()) std::abort();
  for (std::size_t i = 0; i < after.size(); ++i) {
    // Every block from the party on is a record the roster may hold, the bytes after the last one too.
    const bool inParty = i >= static_cast<std::size_t>(kPartyAt);
    const bool name = inParty && (i - static_cast<std::size_t>(kPartyAt)) % kRecordSize < record::kNameLength;
    if (after[i] != before[i] && (!inParty || name)) std::abort();
  }
  if (memory.openFiles() != 0) std::abort();
  return 0;
}
