// What IL translation keeps in the Cfg. Most of it serves stages and register files that this GPU
// lacks; a Target that has them fills in the parameters before translation.
#pragma once

#include <array>
#include <cstdint>

#include "core/instruction.h"

namespace k17::sc {

// A register by name; CfgRegisterInst finds or makes it.
struct RegisterName {
    RegKind kind = RegKind::None;
    int number = -1;
    VReg* known = nullptr;  // Given for one under construction, which no look-up would find.

    explicit operator bool() const { return kind != RegKind::None; }
};

// The outputs of a hull program that hold one sort of tessellation factor.
struct FactorRange {
    int first = INT32_MAX;
    int last = -1;
    int component = 0;
};

enum class PatchDomain { Line, Triangle, Quad };
enum class HullPhase { None, ControlPoints, Fork, Join };

// The hull and domain stages keep their patches in local memory, 16 bytes to a register.
struct PatchLayout {
    int inputControlPoints = 0;
    int outputControlPoints = 0;
    int stage4Stride = 0;  // The registers of one output control point.
    int patchConstants = 0;
    PatchDomain stage4Domain = PatchDomain::Line;
    HullPhase stage4Layout = HullPhase::None;
    bool inputsAreArrays = false;
    FactorRange stage4RangeA;  // Edge factors.
    FactorRange stage4RangeB;  // Inside factors.

    // Byte addresses, computed on first use.
    RegisterName inputBase;
    RegisterName stage4ControlBase;
    RegisterName stage4Base;     // Of the patch constants.
    RegisterName stage4Counter;  // Of the patch's factors.
    // Moves the size of the patch constants, which is known only at the end of translation.
    IrInstruction* sizeMove = nullptr;
};

struct LocalMemory {
    bool perThreadRows = false;
    int size = 0;
    int rows = 0;
    int registerNumber = 0;
};

inline constexpr int kExportSlots = 32;

struct IlState {
    explicit IlState(Arena* arena)
        : emitCopies(arena), cachedInputs(arena), constantArrays(arena) {}

    bool projectedSampling = false;  // The current instruction leaves its division to the sampler.
    std::uint32_t mainEndControl = 0;
    PatchLayout patch;
    LocalMemory localMemory;
    IrInstruction* sharedConstant = nullptr;
    IrInstruction* fetchConstantBlock = nullptr;
    int fetchConstantCount = 0;  // 0 to 4 stand for 1, 2, 3, 4 and 6.

    // Where the first of two chained programs left its outputs.
    std::array<IrInstruction*, kExportSlots> exportSlots{};
    PtrArray<InstList*> emitCopies;                    // By emit number.
    PtrArray<PtrArray<IrInstruction*>*> cachedInputs;  // By stream + 1, then by element.
    PtrArray<std::int32_t> constantArrays;             // Sizes by buffer number.
};

}  // namespace k17::sc
