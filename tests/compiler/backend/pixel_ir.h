// A pixel program written directly in the IR, as one block, for running single passes of the back
// end on it.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "backend/backend.h"
#include "compiler_session.h"
#include "core/ir.h"
#include "microcode_runner.h"

namespace k17::sc {

// This GPU's target, with switches for what it never does.
class AdjustableTarget : public TargetHw {
public:
    explicit AdjustableTarget(Compiler* owner) : TargetHw(false, owner) {}

    bool TargetReorderExports() override { return reorderExports; }
    int TargetMaxTemps(Compiler*) override { return registers; }

    bool reorderExports = false;
    int registers = 64;
};

struct Read {
    // Selectors are four of "xyzw_", or one that stands for all.
    Read(IrInstruction* value, std::string_view selects = "xyzw");
    Read operator-() const;

    IrOperand operand;
};

class PixelIr {
public:
    explicit PixelIr(const std::function<void(AdjustableTarget&)>& adjust = {});
    // With a target derived from AdjustableTarget.
    template <typename Target>
    explicit PixelIr(std::type_identity<Target>) {
        target = &session_.UseTarget<Target>();
        SetUp();
    }

    // The interpolant in the next register.
    IrInstruction* Input();
    // Appends an instruction that writes the named components of a temporary of its own. Its
    // sources' other positions are blanked.
    IrInstruction* Add(Op op, std::string_view written, const std::vector<Read>& sources,
                       IrInstruction* previous = nullptr);
    // Gives the instruction a physical register.
    IrInstruction* In(int reg, IrInstruction* inst);
    IrInstruction* Export(Read value);

    // Runs the scheduler. The answer has the opcodes of each word, in order.
    std::vector<std::vector<Op>> Schedule();
    void AssignRegisters();
    // Register assignment and emission, without the scheduler: each instruction gets a word, unless
    // it is grouped by hand.
    std::vector<std::uint32_t> Assemble();
    test::Float4 Run(const test::MicrocodeInputs& inputs);
    // What the steps abort with, or Status::Ok.
    Status StatusOf(const std::function<void()>& steps);

    std::vector<IrInstruction*> All(Op op) const;

    Compiler* compiler;
    AdjustableTarget* target;
    Cfg* cfg;
    Block* body;
    std::unique_ptr<d3dm_program_output> output = std::make_unique<d3dm_program_output>();

private:
    void SetUp();

    test::CompilerSession session_;
    std::array<ConstantEntry, 64> literals_{};
    int inputCount_ = 0;
    std::vector<std::uint32_t> image_;
};

}  // namespace k17::sc
