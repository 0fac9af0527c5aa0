#include "editor/value_adjustment.h"

#include <cstdint>

#include "fields/field_values.h"

namespace keldoran {
namespace {

// A step of 5 gives 5 for "+", -5 for "-", 50 for "++" and -50 for "--".
std::int16_t Amount(std::int16_t step, std::string_view op) {
  int amount = step;
  if (op == "++" || op == "--") amount *= 10;
  if (op == "-" || op == "--") amount = -amount;
  return static_cast<std::int16_t>(amount);
}

// Stores the stepped value when it lies in [lower, upperBound]; reports whether it did.
bool Step(const ValueBinding& binding, bool armor, std::int16_t amount, std::int32_t upperBound) {
  if (binding.byteRef) {
    // Armor bytes are signed: 0xFB is read as -5, not 251, and the mask below turns -5 back into
    // 0xFB.
    std::int16_t stored = armor ? static_cast<std::int8_t>(binding.byteRef.Get()) : binding.byteRef.Get();
    auto next = static_cast<std::int16_t>(stored + amount);
    const std::int16_t lower = armor ? -5 : 0;
    if (next < lower || static_cast<std::int32_t>(next) > upperBound) return false;
    binding.byteRef.Set(static_cast<std::uint8_t>(next & 0xFF));
    return true;
  }
  if (binding.wordRef) {
    // The sum is made in 32 bits, so 65535 + 10 is 65545 and meets the upper bound instead of
    // wrapping to 9.
    std::int32_t next = static_cast<std::int32_t>(binding.wordRef.Get()) + amount;
    if (next < 0 || next > upperBound) return false;
    binding.wordRef.Set(static_cast<std::uint16_t>(next & 0xFFFF));
    return true;
  }
  if (binding.longRef) {
    // Two's-complement wrap, as the 32-bit cell would do it.
    auto next = static_cast<std::int32_t>(static_cast<std::uint32_t>(binding.longRef.Get()) +
                                          static_cast<std::uint32_t>(static_cast<std::int32_t>(amount)));
    // A sum past the largest value wraps to a negative one and is refused here.
    if (next < 0 || next > upperBound) return false;
    binding.longRef.Set(next);
    return true;
  }
  return false;
}

}  // namespace

void AdjustField(EditorState& state, int fieldNumber, std::string_view op, const ValueBinding& binding) {
  const FieldDescriptor& row = state.fieldTable[static_cast<std::size_t>(
      fieldNumber >= 1 && fieldNumber <= kFieldCount ? fieldNumber : 0)];
  const bool armor = FieldKind(fieldNumber) == ValueKind::Armor;
  const bool accepted = Step(binding, armor, Amount(row.step, op), row.upperBound);
  if (!accepted) WriteAt(state.console, "ERROR!!!", 0, 23, colours::kBlinkingWhite);
  KeepConsistent(state.record, accepted && armor);
}

}  // namespace keldoran
