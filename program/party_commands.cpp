#include "program/party_commands.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <thread>

#include "console/platform.h"
#include "console/printable.h"
#include "console/signals.h"
#include "program/party.h"
#include "program/party_document.h"
#include "program/platform.h"
#include "program/program_flow.h"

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
void Say(const std::string& words) {
  std::fprintf(stderr, "%s\n", Printable(words, LocaleUsesUtf8()).c_str());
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

}  // namespace

CommandEnding RunPartyCommand(const PartyCommand& command, FileOps& ops) {
  GameFiles files(ops);
  files.saveFile = command.saveFile;
  files.saveNamed = command.saveNamed;
  files.readOnly = true;
  CommandEnding ending;
  try {
    ending.status = ShowOrExport(command, files);
  } catch (const IoFailure& failure) {
    // Standard output keeps only the output: the report goes with the words.
    ending.status = failure.code;
    Say(FormatRuntimeError(failure));
    std::string words = DescribeFailure(failure);
    if (std::string advice = Advice(failure, files, CurrentFolder()); !advice.empty()) words += "\n" + advice;
    Say(words);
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
