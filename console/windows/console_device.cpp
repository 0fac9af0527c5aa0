/*
 * Shows the screen model in a Windows console window and turns console key events into DOS keys.
 * Open checks the console, records how it was found and changes its modes; Present and ReadKey
 * then do the work until Restore gives it back. Draw compares against presented_, the last screen
 * written, and places cells relative to left_ and top_, which ResetForSize takes from the window.
 * Size changes and interrupts travel as flags, set while events are read and acted on later. Most
 * calls report failure as a Windows error code, with 0 for success.
 */
#include "console/windows/console_device.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "console/cp437.h"
#include "console/key_decoder.h"
#include "console/platform.h"
#include "console/signals.h"
#include "console/windows/signals.h"

namespace keldoran {
namespace {

const wchar_t* const kTooSmall = L"KELDORAN needs a console of at least 80 columns and 25 rows.";

// Callers take 0 for success, so a failed call that left no error code is reported as a general
// failure.
int LastError() {
  DWORD error = GetLastError();
  return error != 0 ? static_cast<int>(error) : ERROR_GEN_FAILURE;
}

std::optional<PcKey> NamedKey(WORD virtualKey) {
  switch (virtualKey) {
    case VK_UP: return PcKey::kUp;
    case VK_DOWN: return PcKey::kDown;
    case VK_LEFT: return PcKey::kLeft;
    case VK_RIGHT: return PcKey::kRight;
    case VK_HOME: return PcKey::kHome;
    case VK_END: return PcKey::kEnd;
    case VK_PRIOR: return PcKey::kPgUp;
    case VK_NEXT: return PcKey::kPgDn;
    case VK_INSERT: return PcKey::kInsert;
    case VK_DELETE: return PcKey::kDelete;
    case VK_TAB: return PcKey::kTab;
    case VK_RETURN: return PcKey::kEnter;
    case VK_ESCAPE: return PcKey::kEsc;
    case VK_BACK: return PcKey::kBackspace;
    default: break;
  }
  // Relies on both the virtual key codes and PcKey having F1 to F12 in sequence: VK_F3 is 2 past
  // VK_F1, so it gives kF1 + 2.
  if (virtualKey >= VK_F1 && virtualKey <= VK_F12) return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (virtualKey - VK_F1));
  return std::nullopt;
}

// One key event as a PC reports it, from the same table as the Unix decoder.
std::optional<DosKey> Translate(const KEY_EVENT_RECORD& event) {
  // Named keys are settled first, since Enter, Tab, Esc and Backspace also carry a character and
  // would otherwise be taken as typed text.
  const DWORD state = event.dwControlKeyState;
  const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  const bool shift = (state & SHIFT_PRESSED) != 0;
  const wchar_t typed = event.uChar.UnicodeChar;
  if (std::optional<PcKey> named = NamedKey(event.wVirtualKeyCode); named) {
    // One modifier counts, with Alt before Ctrl before Shift: Ctrl+Shift+Left is reported as
    // Ctrl+Left.
    Modifier modifier = alt ? Modifier::kAlt : ctrl ? Modifier::kCtrl : shift ? Modifier::kShift : Modifier::kNone;
    return PcKeyCode(*named, modifier);
  }
  // AltGr (Ctrl and Alt together) types characters on many layouts.
  if (alt && !(ctrl && typed != 0)) {
    // The layout gives the key's unshifted character, whatever Alt did to the typed one. The mask
    // drops the high bit that marks a dead key.
    UINT base = MapVirtualKeyW(event.wVirtualKeyCode, MAPVK_VK_TO_CHAR) & 0x7FFF;
    if (base == 0) base = typed;
    if (base == 0 || base > 0x7F) return std::nullopt;
    // The mapping yields capitals for letter keys, so Alt+A arrives as 'A' and is looked up as
    // 'a'.
    return AltWithCharacter(static_cast<std::uint8_t>(std::towlower(static_cast<wint_t>(base))));
  }
  if (typed != 0) {
    // ASCII, control codes included, passes unchanged; other characters need a place in the PC's
    // set, or the key is dropped.
    int code = typed < 0x80 ? static_cast<int>(typed) : Cp437FromUnicode(typed);
    if (code <= 0) return std::nullopt;
    return DosKey{static_cast<std::uint8_t>(code), 0};
  }
  if (ctrl && event.wVirtualKeyCode == '2') return DosKey{0, 3};  // Ctrl+@
  return std::nullopt;  // Shift, Ctrl, Alt and the lock keys on their own
}

}  // namespace

// Measures the visible window, not the buffer behind it, which may be far taller. The edges are
// inclusive: Left 0 and Right 79 make 80 columns.
bool WindowsConsoleDevice::WindowSize(int* columns, int* rows) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return false;
  *columns = info.srWindow.Right - info.srWindow.Left + 1;
  *rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  return true;
}

std::unique_ptr<ConsoleDevice> OpenSystemConsole(std::string* why) { return WindowsConsoleDevice::Open(why); }

void KeepWindowToBeRead() {
  // No other process on the console: it is a window of the program's own,
  // which closes as the program ends (a shell would share it).
  DWORD processes[2];
  // Room for two is enough, because only a count of exactly 1 matters. A failure returns 0 and
  // leaves here too.
  if (GetConsoleProcessList(processes, 2) != 1) return;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // Without a console on standard input no key could ever arrive, so there is no wait.
  if (!GetConsoleMode(in, &mode)) return;
  const wchar_t* const kPrompt = L"Press any key to close this window.";
  DWORD done = 0;
  // Standard output may be redirected to a file, where WriteConsoleW fails; standard error may
  // still be the console.
  if (!WriteConsoleW(out, kPrompt, static_cast<DWORD>(wcslen(kPrompt)), &done, nullptr)) {
    WriteConsoleW(GetStdHandle(STD_ERROR_HANDLE), kPrompt, static_cast<DWORD>(wcslen(kPrompt)), &done, nullptr);
  }
  // Keys typed before the prompt do not close it.
  FlushConsoleInputBuffer(in);
  // With line input off, a single key ends the wait without Enter, and Ctrl+C comes as a key as
  // well.
  SetConsoleMode(in, ENABLE_EXTENDED_FLAGS);
  for (;;) {
    // The wake event may be null; then only the input handle is waited for.
    HANDLE waits[2] = {in, SignalWakeEvent()};
    const DWORD woke = WaitForMultipleObjects(waits[1] != nullptr ? 2 : 1, waits, FALSE, INFINITE);
    if (woke != WAIT_OBJECT_0) break;  // Ctrl+Break, the window closed, or a failure
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!ReadConsoleInputW(in, &record, 1, &got)) break;
    // Key releases are skipped, among them that of a key still held down when the prompt appeared.
    if (got == 0 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
    // Shift, Ctrl, Alt and the lock keys on their own are no key to press.
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL || key == VK_NUMLOCK ||
        key == VK_SCROLL || key == VK_LWIN || key == VK_RWIN) {
      continue;
    }
    break;
  }
  WriteConsoleW(out, L"\r\n", 2, &done, nullptr);
  // Every way out of the loop is a break, so the input mode found at the start is put back after a
  // failure too.
  SetConsoleMode(in, mode);
}

std::unique_ptr<WindowsConsoleDevice> WindowsConsoleDevice::Open(std::string* why) {
  // The size is checked before anything is changed, so a refusal here leaves the console as it
  // was.
  int columns = 0;
  int rows = 0;
  if (!WindowSize(&columns, &rows)) {
    *why = "needs an interactive console on standard input and standard output";
    return nullptr;
  }
  if (columns < kScreenColumns || rows < kScreenRows) {
    *why = "needs a console of at least 80 columns and 25 rows; this one has " + std::to_string(columns) + " x " +
           std::to_string(rows);
    return nullptr;
  }
  auto device = std::unique_ptr<WindowsConsoleDevice>(new WindowsConsoleDevice());
  device->in_ = GetStdHandle(STD_INPUT_HANDLE);
  device->out_ = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD inMode = 0;
  DWORD outMode = 0;
  if (!GetConsoleMode(device->in_, &inMode) || !GetConsoleMode(device->out_, &outMode)) {
    *why = "needs an interactive console on standard input and standard output";
    return nullptr;
  }
  // Collects the modes, cursor and colours while they are still untouched; Restore hands this same
  // record to GiveBack.
  ConsoleAsFound& found = device->found_;
  found.in = device->in_;
  found.out = device->out_;
  found.inMode = inMode;
  found.outMode = outMode;
  if (CONSOLE_CURSOR_INFO cursor{}; GetConsoleCursorInfo(device->out_, &cursor)) {
    found.cursorSize = cursor.dwSize;
    found.cursorVisible = cursor.bVisible != FALSE;
  }
  if (CONSOLE_SCREEN_BUFFER_INFO info{}; GetConsoleScreenBufferInfo(device->out_, &info)) {
    found.attributes = info.wAttributes;
  }
  // Must come before the first change below, so that the record is in place for as long as the
  // console is altered. Restore withdraws it only after GiveBack.
  SetCrashRestore(found);
  // Keys one by one, unechoed; Ctrl+C an ordinary key; size changes reported.
  SetConsoleMode(device->in_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  // The cursor fills the lower 25 percent of its cell and is visible.
  CONSOLE_CURSOR_INFO cursor{25, TRUE};
  SetConsoleCursorInfo(device->out_, &cursor);
  // Sets the window's origin, without which Draw would not know where to put the cells.
  device->ResetForSize();
  return device;
}

WindowsConsoleDevice::~WindowsConsoleDevice() {
  // presented_ is the last screen drawn, so leaving without an explicit Restore keeps that
  // picture.
  if (!restored_) Restore(presented_);
}

// Takes the window's place and size anew. It does not redraw the model: it marks presented_ as
// invalid, so the next Draw writes all the cells.
int WindowsConsoleDevice::ResetForSize() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(out_, &info)) return LastError();
  // The window can lie anywhere in the buffer: with Top at 100, screen row 1 is buffer row 100.
  left_ = info.srWindow.Left;
  top_ = info.srWindow.Top;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  tooSmall_ = columns < kScreenColumns || rows < kScreenRows;
  presentedValid_ = false;
  if (tooSmall_) {
    DWORD done = 0;
    COORD home{static_cast<SHORT>(left_), static_cast<SHORT>(top_)};
    // Row by row within the window: the buffer may be wider than it.
    for (int row = 0; row < rows; ++row) {
      COORD start{static_cast<SHORT>(left_), static_cast<SHORT>(top_ + row)};
      FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(columns), start, &done);
      FillConsoleOutputAttribute(out_, 7, static_cast<DWORD>(columns), start, &done);
    }
    // Cut to the window's width: in a window 40 columns wide the first 40 characters are shown,
    // and nothing spills past its edge.
    const DWORD length = static_cast<DWORD>(std::min<std::size_t>(wcslen(kTooSmall), static_cast<std::size_t>(columns)));
    if (!WriteConsoleOutputCharacterW(out_, kTooSmall, length, home, &done)) return LastError();
  }
  return 0;
}

// Finds the smallest rectangle that holds all the differences and writes it in one call. Changes
// at column 10, row 3 and column 40, row 5 send columns 10 to 40 of rows 3 to 5, unchanged cells
// between them included.
int WindowsConsoleDevice::Draw(const Screen& screen) {
  // Only the rows and columns that changed are written.
  int firstRow = kScreenRows + 1, lastRow = 0, firstColumn = kScreenColumns + 1, lastColumn = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (presentedValid_ && presented_.At(column, row) == screen.At(column, row)) continue;
      firstRow = std::min(firstRow, row);
      lastRow = std::max(lastRow, row);
      firstColumn = std::min(firstColumn, column);
      lastColumn = std::max(lastColumn, column);
    }
  }
  // lastRow is still 0 when no cell differed; then only the cursor is moved.
  if (lastRow != 0) {
    // Static keeps these 2000 cells off the stack. The calls share them, so Draw must not run on
    // two threads at once.
    static CHAR_INFO cells[kScreenRows * kScreenColumns];
    // The whole grid is filled although only the rectangle is written, because the source position
    // below counts within a full 80x25 array.
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        const Cell& cell = screen.At(column, row);
        CHAR_INFO& out = cells[(row - 1) * kScreenColumns + column - 1];
        out.Char.UnicodeChar = static_cast<WCHAR>(Cp437Glyph(cell.character));
        // The console's attribute bits are the PC's, but bit 7 brightens the
        // background instead of blinking: blink shows steady.
        out.Attributes = static_cast<WORD>(cell.attribute & 0x7F);
      }
    }
    SMALL_RECT area{static_cast<SHORT>(left_ + firstColumn - 1), static_cast<SHORT>(top_ + firstRow - 1),
                    static_cast<SHORT>(left_ + lastColumn - 1), static_cast<SHORT>(top_ + lastRow - 1)};
    if (!WriteConsoleOutputW(out_, cells, COORD{kScreenColumns, kScreenRows},
                             COORD{static_cast<SHORT>(firstColumn - 1), static_cast<SHORT>(firstRow - 1)}, &area)) {
      // Part of the rectangle may have been written, so presented_ can no longer be trusted and
      // the next Draw sends everything.
      presentedValid_ = false;
      return LastError();
    }
    // Recorded only after a successful write, or later comparisons would skip cells that never
    // reached the console.
    presented_ = screen;
    presentedValid_ = true;
  }
  COORD cursor{static_cast<SHORT>(left_ + screen.cursorColumn - 1), static_cast<SHORT>(top_ + screen.cursorRow - 1)};
  if (!SetConsoleCursorPosition(out_, cursor)) return LastError();
  return 0;
}

int WindowsConsoleDevice::Present(const Screen& screen) {
  // The flag is cleared first, so however often it was set, one bell sounds per call.
  if (beep_) {
    beep_ = false;
    DWORD done = 0;
    WriteConsoleW(out_, L"\a", 1, &done, nullptr);
  }
  // Comes before drawing, so that Draw uses the new origin and the new verdict on the size.
  if (TestAndClearResize()) {
    if (int error = ResetForSize(); error != 0) return error;
  }
  // A window that is too small counts as success: its message is already there, and the program
  // can go on until it grows.
  return tooSmall_ ? 0 : Draw(screen);
}

// Takes what is waiting and does not block: it asks for the count first, since ReadConsoleInputW
// would wait on an empty queue.
int WindowsConsoleDevice::ReadInputEvents() {
  DWORD waiting = 0;
  if (!GetNumberOfConsoleInputEvents(in_, &waiting)) return LastError();
  while (waiting > 0) {
    INPUT_RECORD records[64];
    DWORD got = 0;
    if (!ReadConsoleInputW(in_, records, std::min<DWORD>(waiting, 64), &got)) return LastError();
    // The count is unsigned, so subtracting more than is left would wrap round and keep the loop
    // going.
    waiting -= std::min(waiting, got);
    for (DWORD i = 0; i < got; ++i) {
      // Only noted here; tooSmall_ and the window's origin change when Present next runs.
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) NoteResize();
      if (records[i].EventType != KEY_EVENT || !records[i].Event.KeyEvent.bKeyDown) continue;
      // Ctrl+Break as a key, as some consoles (Wine's window) deliver it.
      if (records[i].Event.KeyEvent.wVirtualKeyCode == VK_CANCEL) {
        RaiseInterrupt();
        continue;
      }
      std::optional<DosKey> key = Translate(records[i].Event.KeyEvent);
      // Keys typed while the console is too small to show the editor are dropped.
      if (!key || tooSmall_) continue;
      // A held key may come as one event with a count: 3 adds the key three times, and 0 still
      // adds it once.
      for (WORD n = std::max<WORD>(1, records[i].Event.KeyEvent.wRepeatCount); n > 0; --n) keys_.Add(*key);
    }
  }
  return 0;
}

int WindowsConsoleDevice::ReadKey(std::optional<DosKey>* key) {
  // The wait step returns an error code, 0 when the wake event ended it, or nothing once events
  // were read. Those events may hold no key at all, such as releases.
  return keys_.Next(key, [&]() -> std::optional<int> {
    HANDLE waits[2] = {in_, SignalWakeEvent()};
    // If both are signalled, the lower index is reported, so input is read before the wake event
    // is noticed.
    DWORD woke = WaitForMultipleObjects(waits[1] != nullptr ? 2 : 1, waits, FALSE, INFINITE);
    if (woke == WAIT_FAILED) return LastError();
    if (woke == WAIT_OBJECT_0 + 1) return 0;  // the control handler: the caller looks at the flags
    if (int error = ReadInputEvents(); error != 0) return error;
    return std::nullopt;
  });
}

// Gathers keys without waiting, which also lets a Ctrl+Break delivered as a key raise the
// interrupt while no ReadKey is under way.
void WindowsConsoleDevice::Poll() { ReadInputEvents(); }

void WindowsConsoleDevice::DiscardTypeAhead() {
  // Typed keys can be in two places: still in the console's queue, or already translated in keys_.
  // Both are emptied.
  FlushConsoleInputBuffer(in_);
  keys_.Clear();
}

// Returns the milliseconds still to wait, or 0 when the time is up. Woken 200 ms into a delay of
// 500, it returns about 300, and the caller can look at the flags before waiting on.
int WindowsConsoleDevice::Delay(int milliseconds) {
  HANDLE wake = SignalWakeEvent();
  // With no event to wait for, the delay is slept through and cannot be cut short.
  if (wake == nullptr) {
    Sleep(static_cast<DWORD>(milliseconds));
    return 0;
  }
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  // Only the control handler's event cuts the wait short.
  if (WaitForSingleObject(wake, static_cast<DWORD>(milliseconds)) != WAIT_OBJECT_0) return 0;
  const ULONGLONG now = GetTickCount64();
  return now >= end ? 0 : static_cast<int>(std::max<ULONGLONG>(end - now, 1));
}

void WindowsConsoleDevice::Restore(const Screen& screen) {
  if (restored_) return;
  // Set first, so that a second call or the destructor does nothing.
  restored_ = true;
  if (!tooSmall_) Draw(screen);
  // The message fills the window's top row, so the cursor goes to the row below it and later
  // output does not overwrite it.
  if (tooSmall_) SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(left_), static_cast<SHORT>(top_ + 1)});
  GiveBack(found_);
  ClearCrashRestore();
}

}  // namespace keldoran
