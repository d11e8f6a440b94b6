// What the tests of other targets share: the generic inputs and outputs of the extended IL, a
// runner whose r1 holds indices, and a target that reads its constants from buffers.
#pragma once

#include "frontend/ir_runner.h"
#include "frontend/translated.h"

namespace k17::test::frontend {

inline const il::Operand kInput(il::RegisterType::Input, 0);

inline il::Operand Input(unsigned n) { return {il::RegisterType::Input, n}; }
inline il::Operand Output(unsigned n) { return {il::RegisterType::Output, n}; }

// r1 is (0, 1, 2, 3) in every test that addresses by a register.
inline IrRunner RunnerWithIndices(Bits systemValues = {}) {
    IrRunner runner;
    runner.Temp(1) = {0, 1, 2, 3};
    runner(sc::RegKind::P, 0) = systemValues;
    return runner;
}

// Has the extended IL, and takes the driver's constants from buffer 0, its only one.
struct BufferTarget : TestTarget {
    explicit BufferTarget(sc::Compiler* owner) : TestTarget(owner) {
        capabilityFlags |=
            unsigned(sc::Capability::ExtendedIl) | unsigned(sc::Capability::ExtendedOperands);
    }
    bool TargetConstantsDirect() override { return false; }
    int TargetConstantBufferRegister(sc::Compiler*) override { return 0; }
    int TargetConstantBufferLimit() override { return 1; }
    bool TargetSupportsClamp() override { return false; }
    bool TargetIlOpcodeFlag() override { return true; }
};

}  // namespace k17::test::frontend
