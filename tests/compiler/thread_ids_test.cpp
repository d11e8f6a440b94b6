// The ids of a compute thread, which the core derives from whichever of them the hardware gives.
#include <gmock/gmock.h>

#include <array>
#include <map>
#include <span>

#include "core/pipeline.h"
#include "core_fixture.h"

namespace k17::sc {
namespace {

// Pads groups to a multiple of 16 threads. An id that the hardware gives has a parameter register
// of its own, numbered as below.
struct ComputeTarget : TargetHw {
    enum Parameter { kAbsoluteFlat, kThreadFlat, kGroupFlat, kThread, kGroup };

    using TargetHw::TargetHw;
    int TargetAlignWidth(Compiler*) override { return 16; }
    bool TargetInputModeFlag() override { return mode == ThreadIdMode::Direct; }
    int TargetInputSlotIndex(Swizzle*, RegKind kind, Compiler*) override {
        if (mode == ThreadIdMode::Divided) return kAbsoluteFlat;
        if (mode == ThreadIdMode::Direct) return kind == RegKind::T_BID ? kGroup : kThread;
        if (kind == RegKind::A_TIDF) return kAbsoluteFlat;
        return kind == RegKind::T_BIDF ? kGroupFlat : kThreadFlat;
    }

    ThreadIdMode mode = ThreadIdMode::Divided;
};

class ThreadIds : public CoreFixture, public testing::WithParamInterface<ThreadIdMode> {
protected:
    using Vector = std::array<std::uint32_t, 4>;

    // Runs the entry block. A division is judged by its last instruction, which carries both
    // operands.
    std::map<const VReg*, Vector> Evaluate(std::span<const Vector> parameters) {
        std::map<const VReg*, Vector> values;
        for (const IrInstruction* inst : cfg->entryBlock->insts) {
            Vector result = values[inst->dest().reg];
            for (int c = 0; c < kComponents; ++c) {
                if (!DestWritesComponent(inst, c)) continue;
                ChannelValue sources[4] = {};
                for (int i = 1; i <= std::min(inst->srcCount, 3); ++i) {
                    sources[i] = values[inst->operand(i).reg][inst->operand(i).select[c] % 4];
                }
                if (inst->is(Op::PredicateScratch)) result[c] = parameters[inst->dest().number][c];
                if (InstIsConstant(inst)) result[c] = inst->classData.literal.components[c].value;
                if (inst->is(OpClass::Move)) result[c] = sources[1];
                if (inst->is(Op::IntAdd)) result[c] = sources[1] + sources[2];
                if (inst->is(Op::UintMulLow)) result[c] = sources[1] * sources[2];
                if (inst->is(Op::UintDivTernary)) result[c] = sources[1] / sources[2];
                if (inst->is(Op::UintModTernary)) result[c] = sources[1] % sources[2];
            }
            values[inst->dest().reg] = result;
        }
        return values;
    }
};

TEST_P(ThreadIds, AgreeWhicheverOfThemTheHardwareGives) {
    const ThreadIdMode mode = UseTarget<ComputeTarget>().mode = GetParam();
    if (mode == ThreadIdMode::Flat) compiler->instSerial = kDividedIdInstructionLimit;
    cfg->threadGroup = {.size = 24, .dimensions = {2, 3, 4}, .dispatch = {5, 2}};
    const VReg* absolute = GetVReg(cfg->regTable, RegKind::A_TID, 0);
    const VReg* flat = GetVReg(cfg->regTable, RegKind::A_TIDF, 0);
    EXPECT_EQ(cfg->threadGroup.idMode, mode);

    // Thread 17 = (1, 2, 2) of group 13 = (3, 0, 1).
    const std::uint32_t groupStride = mode == ThreadIdMode::Divided ? 32 : 24;
    const Vector parameters[] = {{13 * groupStride + 17}, {17}, {13}, {1, 2, 2}, {3, 0, 1}};
    auto values = Evaluate(parameters);
    EXPECT_EQ(values[flat][kX], 13u * 24 + 17);
    EXPECT_THAT(std::span(values[absolute]).first(3), testing::ElementsAre(7u, 2u, 6u));
}

INSTANTIATE_TEST_SUITE_P(Modes, ThreadIds,
                         testing::Values(ThreadIdMode::Divided, ThreadIdMode::Flat,
                                         ThreadIdMode::Direct));

}  // namespace
}  // namespace k17::sc
