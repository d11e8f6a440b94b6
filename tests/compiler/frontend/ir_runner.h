// Runs freshly translated, straight-line IR, for sequences that this GPU cannot execute. Arithmetic
// comes from the opcodes' constant evaluators; memory and textures are the test's to play.
#pragma once

#include <functional>
#include <map>
#include <optional>

#include "core/ir.h"

namespace k17::test::frontend {

using Bits = std::array<std::uint32_t, 4>;

struct IrRunner {
    // Sources count from 1, and have their selectors and modifiers applied.
    using Sources = std::array<Bits, 6>;
    // Without an answer the destination stays as it is.
    using Device = std::function<std::optional<Bits>(const sc::IrInstruction&, const Sources&)>;

    Bits& operator()(sc::RegKind kind, int number) { return registers[{kind, number}]; }
    Bits& Temp(int number) { return (*this)(sc::RegKind::R, number); }

    // `device` gets every instruction that is no plain arithmetic.
    void Run(const sc::Cfg* cfg, const Device& device);

    std::map<std::pair<sc::RegKind, int>, Bits> registers;
};

}  // namespace k17::test::frontend
