// A console device for tests: keys come from a script, the screen is read
// from the model, and nothing waits.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace keldoran::testing {

// Thrown when the code under test asks for a key the script does not have.
struct ScriptExhausted {};

class ScriptedDevice final : public ConsoleDevice {
 public:
  ScriptedDevice& Type(std::string_view characters);
  ScriptedDevice& Press(std::uint8_t scan);  // an extended key
  ScriptedDevice& Code(std::uint8_t code);   // an ordinary key by its code
  ScriptedDevice& Interrupt();               // the interrupt key
  // Runs a check when the program next waits for a key, then goes on with the script.
  ScriptedDevice& Then(std::function<void()> check);

  int Present(const Screen& screen) override;
  void Beep() override { ++beeps; }
  int ReadKey(std::optional<DosKey>* key) override;
  void DiscardTypeAhead() override;
  int Delay(int milliseconds) override {
    delays.push_back(milliseconds);
    return 0;
  }

  Screen shown;  // the model as the display last showed it
  int beeps = 0;
  int presentError = 0;  // what every Present returns
  int readError = 0;     // what every ReadKey returns, without a key
  std::vector<int> delays;
  std::size_t keysLeft() const { return script_.size(); }

 private:
  enum class Kind { Key, Interrupt, Check };
  struct Step {
    Kind kind;
    DosKey key;
    std::function<void()> check;
  };
  std::deque<Step> script_;
};

// The characters of a row between two columns, both included.
std::string RowText(const Screen& screen, int row, int fromColumn = 1, int toColumn = kScreenColumns);

}  // namespace keldoran::testing
