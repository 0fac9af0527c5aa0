/*
 * Plays a queue of keys, interrupts and checks. The building calls append to it and return the
 * device, so they can be chained; ReadKey takes steps from the front, and Present keeps a copy of
 * the screen for the test to inspect.
 */
#include "tests/support/scripted_device.h"

#include "console/signals.h"

namespace keldoran::testing {

ScriptedDevice& ScriptedDevice::Type(std::string_view characters) {
  for (char c : characters) script_.push_back({Kind::Key, DosKey{static_cast<std::uint8_t>(c), 0}, {}});
  return *this;
}

ScriptedDevice& ScriptedDevice::Press(std::uint8_t scan) {
  script_.push_back({Kind::Key, DosKey{0, scan}, {}});
  return *this;
}

ScriptedDevice& ScriptedDevice::Code(std::uint8_t code) {
  script_.push_back({Kind::Key, DosKey{code, 0}, {}});
  return *this;
}

ScriptedDevice& ScriptedDevice::Interrupt() {
  script_.push_back({Kind::Interrupt, {}, {}});
  return *this;
}

ScriptedDevice& ScriptedDevice::Then(std::function<void()> check) {
  script_.push_back({Kind::Check, {}, std::move(check)});
  return *this;
}

int ScriptedDevice::Present(const Screen& screen) {
  shown = screen;
  return presentError;
}

int ScriptedDevice::ReadKey(std::optional<DosKey>* key) {
  if (readError != 0) return readError;
  while (!script_.empty() && script_.front().kind == Kind::Check) {
    // Copied and removed before it runs, so a check may itself add steps or clear the script.
    Step check = script_.front();
    script_.pop_front();
    check.check();
  }
  // Throws instead of waiting, so a program that wants more keys than planned ends the test rather
  // than hanging it.
  if (script_.empty()) throw ScriptExhausted{};
  Step step = script_.front();
  script_.pop_front();
  switch (step.kind) {
    case Kind::Interrupt:
      // Returns without setting the key.
      RaiseInterrupt();
      return 0;
    case Kind::Key:
    case Kind::Check:
      break;
  }
  *key = step.key;
  return 0;
}

// Drops pending checks and interrupts along with the keys.
void ScriptedDevice::DiscardTypeAhead() { script_.clear(); }

std::string RowText(const Screen& screen, int row, int fromColumn, int toColumn) {
  std::string text;
  for (int column = fromColumn; column <= toColumn; ++column) {
    text.push_back(static_cast<char>(screen.At(column, row).character));
  }
  return text;
}

}  // namespace keldoran::testing
