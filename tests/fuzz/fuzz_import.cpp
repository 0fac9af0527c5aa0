// Any document through the import's reading and checking, against a sample
// party in memory (no files are written): it ends in problems or a plan,
// never a crash; a plan changes only the bytes that the fields and the
// editor's rules reach, never a name or a level, and each value it sets
// directly lies within its field's limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "fields/field_values.h"
#include "program/party_document.h"
#include "tests/support/memory_files.h"
#include "tools/sample.h"

namespace {

using namespace keldoran;

struct Setup {
  Party party;
  std::unique_ptr<PartyTables> tables = std::make_unique<PartyTables>();
  bool reached[kRecordSize] = {};  // the bytes a field or a rule may change
  Setup() {
    testing::MemoryFiles memory;
    memory.files[kSaveFileName] = sample::MakeSaveFile(sample::Options{}).bytes;
    const std::string items = sample::MakeItemList();
    memory.files[kItemListName] = std::vector<std::uint8_t>(items.begin(), items.end());
    GameFiles files(memory);
    files.readOnly = true;
    class NoProgress final : public Progress {
      void Pause(int) override {}
      void WaitingForLock() override {}
    } progress;
    if (!ReadParty(progress, files, "TAVISH", &party)) std::abort();
    BuildFieldTable(tables->fieldTable, tables->names);
    LoadItemNames(files, tables->itemNames);
    CharacterRecord probe;
    for (int field = 2; field <= kFieldCount; ++field) {
      if (field == 5) continue;  // the level is never changed
      const ValueBinding binding = BindField(probe, field);
      const std::uint8_t* cell = binding.byteRef ? binding.byteRef.at : binding.wordRef ? binding.wordRef.at : binding.longRef.at;
      const std::size_t width = binding.byteRef ? 1 : binding.wordRef ? 2 : 4;
      for (std::size_t i = 0; i < width; ++i) reached[static_cast<std::size_t>(cell - probe.bytes.data()) + i] = true;
    }
    for (std::size_t i = 0; i < record::kArmorCopyCount; ++i) reached[record::kArmorCopies + i] = true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Setup setup;
  if (size > kMaxDocumentSize) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ImportRequest request;
  Problems problems;
  ParseDocument(text, "fuzz", &request, &problems);
  if (problems.Any() != !problems.messages.empty() || request.members.size() > 7) std::abort();
  if (problems.Any()) return 0;
  ImportPlan plan;
  PlanImport(request, setup.party, *setup.tables, "fuzz", &plan, &problems);
  if (problems.Any() != !problems.messages.empty()) std::abort();
  if (problems.Any()) return 0;
  for (const MemberChange& change : plan.members) {
    const CharacterRecord& before = change.member->record;
    if (change.record.bytes == before.bytes || change.changes.empty()) std::abort();
    for (std::size_t i = 0; i < kRecordSize; ++i) {
      if (change.record.bytes[i] != before.bytes[i] && !setup.reached[i]) std::abort();
    }
    for (const FieldChange& field : change.changes) {
      const std::int32_t upper = setup.tables->fieldTable[static_cast<std::size_t>(field.field)].upperBound;
      // The rules only lower a current value to its maximum.
      const bool lowered = field.after < field.before;
      if (!lowered && (field.after < LowerLimit(field.field) || field.after > upper)) std::abort();
    }
  }
  return 0;
}
