#include "program/program_flow.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include "console/printable.h"
#include "console/platform.h"
#include "editor/edit_loop.h"
#include "editor/editor_screen.h"
#include "editor/editor_state.h"
#include "editor/screen_progress.h"
#include "program/platform.h"
#include "savedata/save_file.h"

namespace keldoran {

void ShowTitleScreen(Console& console) {
  SetupScreen(console);
  WriteAt(console, "-----> KELDORAN <-----", 0, 7, colours::kYellow);
  WriteAt(console, "CRUSADERS OF THE DARK SAVANT character editor", 0, 9, colours::kLightRed);
  WriteAt(console, "MOLBEK Presents...", 0, 1, colours::kLightCyan);
}

std::string PromptForName(Console& console) {
  WriteAt(console, "Please enter the name of your first character in your party (must be in CAPS)", 1, 20,
          colours::kLightGrey);
  WriteAt(console, "----->: ", 5, 21, colours::kLightGrey);
  std::string typed = ReadText(console, kMaxTextLength);
  SkipLine(console);
  return typed;
}

void ShowClosingScreen(Console& console) {
  ClearScreen(console);
  WriteAt(console, "Questions?  Comments?  Suggestions?", 0, 3, colours::kYellow);
  WriteAt(console, "Please write to...", 8, 5, colours::kLightGreen);
  WriteAt(console, kContactName, 30, 7, colours::kLightRed);
  WriteAt(console, "c/o", 30, 8, colours::kLightRed);
  // WriteAt takes the column before the row: "c/o" fills columns 30 to 32, so starting at 34
  // leaves one blank.
  WriteAt(console, "MOLBEK", 34, 8, colours::kLightCyan);
  WriteAt(console, kContactStreet, 30, 9, colours::kLightRed);
  WriteAt(console, kContactTown, 30, 10, colours::kLightRed);
  WriteAt(console, "Thank You..", 50, 20, colours::kYellow);
  WaitForEnter(console);
}

std::string NotFoundHint(std::string_view typedName, const std::string& saveFile, bool utf8) {
  // Short enough for the last row, so that the last screen does not scroll.
  std::string line = "keldoran: '" + PcTextForLocale(typedName, utf8) + "' is not in " + saveFile;
  // One ASCII small letter is enough: "Conan" brings the hint about capitals, "CONAN" only the
  // full stop.
  const bool small = std::any_of(typedName.begin(), typedName.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  return line + (small ? "; the game stores names in capitals." : ".");
}

std::string LineEndsHint(const std::string& itemList) {
  return "keldoran: " + itemList + " has line feeds but no carriage returns, so no item names could be shown; " +
         "convert it: " + LineEndAdvice(itemList);
}

int RunProgram(Console& console, GameFiles& files, std::vector<std::string>* words) {
  ShowTitleScreen(console);
  std::string typedName = PromptForName(console);
  ScreenProgress searching(console);
  SearchResult found = FindCharacter(searching, files, typedName);
  if (!found.nameFound) {
    WriteAt(console, "Character Not Found!!!", 29, 23, colours::kBlinkingWhite);
    WaitForEnter(console);
    if (words != nullptr) words->push_back(NotFoundHint(typedName, files.saveFile, LocaleUsesUtf8()));
    return 0;
  }
  // The editor's tables are large; they live for the rest of the run.
  auto state = std::make_unique<EditorState>(console, files);
  BuildFieldTable(state->fieldTable, state->names);
  // Said once the terminal is given back, however the run ends: the
  // editor shows the names as they were read.
  if (LoadItemNames(files, state->itemNames) == ItemListLineEnds::kLineFeedsOnly && words != nullptr) {
    words->push_back(LineEndsHint(files.itemList));
  }
  ClearScreen(console);
  LoadRoster(files, found.nameOffset, state->roster, state->currentIndex);
  ReadCharacter(files, state->roster[0].recordOffset, state->record, &state->seen);
  DrawEditorScreen(*state);
  EditLoop(*state);
  ShowClosingScreen(console);
  return 0;
}

std::string Advice(const IoFailure& failure, const GameFiles& files, const std::string& folder) {
  const std::string where = folder.empty() ? "this folder" : folder;
  const Activity activity = failure.site.activity;
  const Call call = failure.site.call;
  FileOps& ops = files.ops;
  // Only the first look at each game file: later ones find it where it was.
  if (call == Call::kOpen && (activity == Activity::kSearch || activity == Activity::kItemList)) {
    if (!failure.candidates.empty()) return "";
    if (ops.NotFound(failure.error)) {
      return "keldoran: no " + failure.path + " (in any case of its letters) in " + where +
             "; start keldoran in the game's own folder, or name it: keldoran FOLDER";
    }
    if (activity != Activity::kSearch || !ops.AccessDenied(failure.error)) return "";
    // What keeps the save from being opened for writing.
    FileFacts facts;
    ops.Inspect(failure.path.c_str(), &facts);
    if (facts.immutable || facts.appendOnly) {
      return "keldoran: " + failure.path + " is marked " + (facts.immutable ? "immutable" : "append-only") + ": " +
             ClearFlagAdvice(failure.path, facts.immutable);
    }
    if (!facts.readable) return "keldoran: " + failure.path + " may not be read: " + MakeReadableAdvice(failure.path);
    FileFacts here;
    ops.Inspect(".", &here);
    return "keldoran: " + failure.path + " may not be written: " +
           MakeWritableAdvice(failure.path, here.writable ? "" : where);
  }
  if (activity != Activity::kBackup) return "";
  // The backup's copy is made beside the save, as a new file of the folder.
  if (call == Call::kCreate && ops.AccessDenied(failure.error)) {
    return "keldoran: the backup cannot be made in " + where + ", which takes no new files: " +
           MakeFolderWritableAdvice(where);
  }
  // The copy is renamed over the backup's name: what stands there now.
  if (call == Call::kRename) {
    const std::string backup = files.Backup();
    FileFacts facts;
    ops.Inspect(backup.c_str(), &facts);
    if (facts.folder) {
      return "keldoran: " + backup + " is a folder, where the backup goes: move it away (for example to " + backup +
             ".old) and save again";
    }
    if (facts.exists && facts.otherOwner && ops.AccessDenied(failure.error)) {
      return "keldoran: " + backup + " is another user's, and in " + where +
             " only they (or root) may replace it: have them remove it, and save again";
    }
  }
  return "";
}

bool ReportRuntimeError(Console& console, const IoFailure& failure) {
  return WriteUnchecked(console, FormatRuntimeError(failure) + "\r\n");
}

Ending RunToTheEnd(Console& console, FileOps& ops, const std::string& saveFile, bool saveNamed) {
  Ending ending;
  GameFiles files(ops);
  files.saveFile = saveFile;
  files.saveNamed = saveNamed;
  // What the run found to say on its way, after the words of its end.
  std::vector<std::string> found;
  try {
    ending.status = RunProgram(console, files, &found);
  } catch (const IoFailure& failure) {
    ending.status = failure.code;
    ending.reported = true;
    ending.words = DescribeFailure(failure);
    if (std::string advice = Advice(failure, files, CurrentFolder()); !advice.empty()) ending.words.push_back(advice);
    if (!ReportRuntimeError(console, failure)) ending.report = FormatRuntimeError(failure);
  } catch (const ProgramExit& exit) {
    ending.status = exit.status;
    ending.signal = exit.signal;
  } catch (...) {
    // A fault of the program's own: it still gives the terminal back, says
    // so in one line, and ends as an abort does.
    ending.status = 128 + SIGABRT;
    ending.signal = SIGABRT;
    std::string line = "keldoran: internal error";
    try {
      throw;
    } catch (const std::bad_alloc&) {
      line = "keldoran: out of memory";
    } catch (const std::exception& error) {
      line += std::string(" (") + error.what() + ")";
    } catch (...) {
    }
    ending.words = {line};
  }
  ending.words.insert(ending.words.end(), found.begin(), found.end());
  return ending;
}

void SayWhatIsLeft(const Ending& ending) {
  if (!ending.report.empty() && !WriteToStream(stdout, ending.report + "\n")) WriteToStream(stderr, ending.report + "\n");
  std::string words;
  for (const std::string& line : ending.words) words += ForStandardError(line) + "\n";
  if (!words.empty()) WriteToStream(stderr, words);
}

}  // namespace keldoran
