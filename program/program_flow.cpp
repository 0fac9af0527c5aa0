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
  WriteAt(console, "MOLBEK", 34, 8, colours::kLightCyan);
  WriteAt(console, kContactStreet, 30, 9, colours::kLightRed);
  WriteAt(console, kContactTown, 30, 10, colours::kLightRed);
  WriteAt(console, "Thank You..", 50, 20, colours::kYellow);
  WaitForEnter(console);
}

std::string NotFoundHint(std::string_view typedName, const std::string& saveFile, bool utf8) {
  // Short enough for the last row, so that the last screen does not scroll.
  std::string line = "keldoran: '" + PcTextForLocale(typedName, utf8) + "' is not in " + saveFile;
  const bool small = std::any_of(typedName.begin(), typedName.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  return line + (small ? "; the game stores names in capitals." : ".");
}

int RunProgram(Console& console, GameFiles& files, std::string* words) {
  ShowTitleScreen(console);
  std::string typedName = PromptForName(console);
  ScreenProgress searching(console);
  SearchResult found = FindCharacter(searching, files, typedName);
  if (!found.nameFound) {
    WriteAt(console, "Character Not Found!!!", 29, 23, colours::kBlinkingWhite);
    WaitForEnter(console);
    if (words != nullptr) *words = NotFoundHint(typedName, files.saveFile, LocaleUsesUtf8());
    return 0;
  }
  // The editor's tables are large; they live for the rest of the run.
  auto state = std::make_unique<EditorState>(console, files);
  BuildFieldTable(state->fieldTable, state->names);
  LoadItemNames(files, state->itemNames);
  ClearScreen(console);
  LoadRoster(files, found.nameOffset, state->roster, state->currentIndex);
  ReadCharacter(files, state->roster[0].recordOffset, state->record, &state->seen);
  DrawEditorScreen(*state);
  EditLoop(*state);
  ShowClosingScreen(console);
  return 0;
}

std::string Advice(const IoFailure& failure, const GameFiles& files, const std::string& folder) {
  // Only the first look at each game file: later ones find it where it was.
  const bool firstOpen = failure.site.call == Call::kOpen && (failure.site.activity == Activity::kSearch ||
                                                              failure.site.activity == Activity::kItemList);
  if (!firstOpen || !failure.candidates.empty()) return "";
  if (files.ops.NotFound(failure.error)) {
    return "keldoran: no " + failure.path + " (in any case of its letters) in " + (folder.empty() ? "this folder" : folder) +
           "; start keldoran in the game's own folder, or name it: keldoran FOLDER";
  }
  if (failure.site.activity == Activity::kSearch && files.ops.AccessDenied(failure.error)) {
    return "keldoran: " + failure.path + " may not be written: " + MakeWritableAdvice(failure.path);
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
  try {
    ending.status = RunProgram(console, files, &ending.words);
  } catch (const IoFailure& failure) {
    ending.status = failure.code;
    ending.reported = true;
    ending.words = DescribeFailure(failure);
    if (std::string advice = Advice(failure, files, CurrentFolder()); !advice.empty()) ending.words += "\n" + advice;
    if (!ReportRuntimeError(console, failure)) ending.report = FormatRuntimeError(failure);
  } catch (const ProgramExit& exit) {
    ending.status = exit.status;
    ending.signal = exit.signal;
  } catch (...) {
    // A fault of the program's own: it still gives the terminal back, says
    // so in one line, and ends as an abort does.
    ending.status = 128 + SIGABRT;
    ending.signal = SIGABRT;
    ending.words = "keldoran: internal error";
    try {
      throw;
    } catch (const std::bad_alloc&) {
      ending.words = "keldoran: out of memory";
    } catch (const std::exception& error) {
      ending.words += std::string(" (") + error.what() + ")";
    } catch (...) {
    }
  }
  return ending;
}

void SayWhatIsLeft(const Ending& ending) {
  if (!ending.report.empty() && (std::printf("%s\n", ending.report.c_str()) < 0 || std::fflush(stdout) != 0)) {
    std::fprintf(stderr, "%s\n", ending.report.c_str());
  }
  if (!ending.words.empty()) std::fprintf(stderr, "%s\n", Printable(ending.words, LocaleUsesUtf8()).c_str());
}

}  // namespace keldoran
