#include "program/party_commands.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "console/platform.h"
#include "console/printable.h"
#include "console/signals.h"
#include "fields/field_values.h"
#include "program/party.h"
#include "program/party_document.h"
#include "program/platform.h"
#include "program/program_flow.h"
#include "savedata/save_write.h"

namespace keldoran {
namespace {

// Shows nothing; its waits end the run when it is asked to end.
class QuietProgress final : public Progress {
 public:
  void Pause(int milliseconds) override {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (CheckTermination(); Clock::now() < until; CheckTermination()) {
      std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(10), until - Clock::now()));
    }
  }
  void WaitingForLock() override { CheckTermination(); }
};

// One line on standard error, every control character in it escaped.
// One line of words on standard error, escaped whole.
void Say(const std::string& line) { WriteToStream(stderr, ForStandardError(line) + "\n"); }

void SayProblems(const Problems& problems) {
  for (const std::string& message : problems.messages) Say("keldoran: " + message);
  if (problems.count > problems.messages.size()) {
    Say("keldoran: and " + std::to_string(problems.count - problems.messages.size()) + " more, not listed");
  }
  Say("keldoran: nothing was written");
}

// The item names, where the list is there; without it the items have no names.
void LoadItemNamesIfThere(GameFiles& files, ItemNameTable& items) {
  try {
    LoadItemNames(files, items);
  } catch (const IoFailure& failure) {
    const bool missing = failure.site == CallSite{Activity::kItemList, Call::kOpen} &&
                         files.ops.NotFound(failure.error) && failure.candidates.empty();
    if (!missing) throw;
    for (std::string& name : items) name.clear();
    const std::string folder = CurrentFolder();
    Say("keldoran: no " + failure.path + " (in any case of its letters) in " + (folder.empty() ? "this folder" : folder) +
        "; the items have no names");
  }
}

// The party and the tables its values are named by; false, said, when the name is not there.
bool ReadAll(GameFiles& files, const std::string& name, Party* party, PartyTables* tables) {
  QuietProgress progress;
  if (!ReadParty(progress, files, name, party)) {
    Say(NotFoundHint(name, files.saveFile, LocaleUsesUtf8()));
    return false;
  }
  BuildFieldTable(tables->fieldTable, tables->names);
  LoadItemNamesIfThere(files, tables->itemNames);
  return true;
}

int Print(const std::string& text) {
  if (std::string why; !WriteOutput(text, &why)) {
    Say("keldoran: standard output: " + why);
    return kStatusOutputFailed;
  }
  return 0;
}

int ShowOrExport(const PartyCommand& command, GameFiles& files) {
  Party party;
  auto tables = std::make_unique<PartyTables>();
  if (!ReadAll(files, command.name, &party, tables.get())) return kStatusNotFound;
  if (command.action == PartyCommand::Action::kShow) return Print(PartyText(party, *tables, OutputUsesUtf8()));
  return Print(ExportDocument(party, *tables, files.saveFile));
}

// "member 2 MIRELLE, STR: 15 -> 18", with the name of a coded value.
std::string ChangesText(const ImportPlan& plan, const PartyTables& tables, bool utf8) {
  std::string out;
  for (const MemberChange& change : plan.members) {
    for (const FieldChange& field : change.changes) {
      auto value = [&](const CharacterRecord& record, std::int32_t number) {
        std::string text = FieldText(record, tables, field.field, utf8);
        return std::to_string(number) + (text.empty() || text == std::to_string(number) ? "" : " (" + text + ")");
      };
      out += MemberWords(*change.member) + ", " + std::string(FieldKey(field.field)) + ": " +
             value(change.member->record, field.before) + " -> " + value(change.record, field.after) + "\n";
    }
  }
  return out;
}

int Import(const PartyCommand& command, GameFiles& files) {
  const std::string label = command.document == "-" ? "standard input" : command.document;
  ImportRequest request;
  Problems problems;
  {
    std::string text;
    if (std::string why; !ReadDocument(command.document, kMaxDocumentSize, &text, &why)) {
      Say("keldoran: " + label + ": " + why);
      return 2;
    }
    if (text.size() > kMaxDocumentSize) {
      Say("keldoran: " + label + ": larger than " + std::to_string(kMaxDocumentSize / (1024 * 1024)) +
          " MiB, which no party's document is; nothing was written");
      return kStatusDocumentInvalid;
    }
    ParseDocument(text, label, &request, &problems);
  }
  std::string name = command.name;
  if (!problems.Any() && !command.nameGiven) {
    if (!request.party) {
      problems.Add(label + ": the document has no \"party\", the name its first member is found by; add it, or "
                           "give --name NAME");
    } else if (!PcTextFromUtf8(*request.party, &name)) {
      problems.Add(label + ":" + std::to_string(request.partyAt.line) + ":" + std::to_string(request.partyAt.column) +
                   ": \"party\" holds a character that the game's names cannot hold");
    }
  }
  if (problems.Any()) {
    SayProblems(problems);
    return kStatusDocumentInvalid;
  }
  Party party;
  auto tables = std::make_unique<PartyTables>();
  if (!ReadAll(files, name, &party, tables.get())) return kStatusNotFound;
  ImportPlan plan;
  PlanImport(request, party, *tables, label, &plan, &problems);
  if (problems.Any()) {
    SayProblems(problems);
    return kStatusDocumentInvalid;
  }
  if (!plan.changedSince.empty() && !command.force) {
    std::string members;
    for (const PartyMember* member : plan.changedSince) members += (members.empty() ? "" : ", ") + MemberWords(*member);
    Say("keldoran: " + files.saveFile + " has changed since the document was exported (" + members +
        "): the game or the editor saved meanwhile; nothing was written. Export the party again, or give --force "
        "to write the document's values over the new ones");
    return kFileChangedCode;
  }
  if (!command.dryRun && !plan.members.empty()) {
    std::vector<RecordWrite> writes;
    for (const MemberChange& change : plan.members) {
      PartyMember& member = party.members[static_cast<std::size_t>(change.member - party.members.data())];
      writes.push_back(RecordWrite{member.offset, &change.record, &member.seen, MemberWords(member)});
    }
    QuietProgress progress;
    // No pause: nothing is typed meanwhile. The backup is the run's, before its one save.
    WriteRecords(progress, files, writes, SaveOptions{0, true});
  }
  return Print(ChangesText(plan, *tables, OutputUsesUtf8()));
}

}  // namespace

CommandEnding RunPartyCommand(const PartyCommand& command, FileOps& ops) {
  GameFiles files(ops);
  files.saveFile = command.saveFile;
  files.saveNamed = command.saveNamed;
  files.readOnly = command.action != PartyCommand::Action::kImport || command.dryRun;
  CommandEnding ending;
  try {
    ending.status = command.action == PartyCommand::Action::kImport ? Import(command, files) : ShowOrExport(command, files);
  } catch (const IoFailure& failure) {
    // Standard output keeps only the output: the report goes with the words.
    ending.status = failure.code;
    Say(FormatRuntimeError(failure));
    for (const std::string& line : DescribeFailure(failure)) Say(line);
    if (std::string advice = Advice(failure, files, CurrentFolder()); !advice.empty()) Say(advice);
  } catch (const ProgramExit& exit) {
    ending.status = exit.status;
    ending.signal = exit.signal;
  } catch (const std::bad_alloc&) {
    ending = CommandEnding{128 + SIGABRT, SIGABRT};
    Say("keldoran: out of memory");
  } catch (const std::exception& error) {
    ending = CommandEnding{128 + SIGABRT, SIGABRT};
    Say(std::string("keldoran: internal error (") + error.what() + ")");
  } catch (...) {
    ending = CommandEnding{128 + SIGABRT, SIGABRT};
    Say("keldoran: internal error");
  }
  std::fflush(stderr);
  return ending;
}

}  // namespace keldoran
