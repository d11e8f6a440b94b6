// How a compile ends: the internal status that passes abort with, and the code the client sees.
#pragma once

#include <cstdint>

namespace k17::sc {

enum class Status : std::int32_t {
    Ok = 0,
    ResourceLimit = 1,  // A constant-buffer or input register beyond the target's bound.
    OutOfMemory = 2,
    OutOfRegisters = 3,
    ProgramTooLong = 4,
    BadSampler = 5,
    LoopsTooDeep = 6,
    BoolConstantLimit = 7,
    FloatConstantLimit = 8,
    IntConstantLimit = 9,
    OutOfConstants = 10,
    SchedulerLimit = 11,
    BadVersion = 12,
    BadProgram = 13,  // Malformed input, or an index outside one of the compiler's tables.
    UnsupportedCondition = 14,
    UnsupportedIndexing = 15,
    NoPosition = 16,
    NoInputSlot = 17,
    UnsupportedOpcode = 18,
    UnsupportedOperand = 19,
    OutOfInputRegisters = 20,
    UnsupportedDeclaration = 21,
    Retry = 22,  // Asks for another attempt after a successful emission; never a result.
};

enum class CompileResult : std::int32_t {
    Ok = 0,
    ResourceLimit = 1,
    OutOfMemory = 2,
    BadArgument = 3,
    BadProgram = 4,
    Failed = 5,
    BadSampler = 6,
    LoopsTooDeep = 7,
    BoolConstantLimit = 8,
    FloatConstantLimit = 9,
    IntConstantLimit = 10,
    SchedulerLimit = 11,
    BadVersion = 12,
    UnsupportedCondition = 13,
    UnsupportedIndexing = 14,
    NoPosition = 15,
    NoInputSlot = 16,
    UnsupportedOpcode = 17,
    UnsupportedOperand = 18,
    OutOfInputRegisters = 19,
    OutOfRegisters = 20,
    UnsupportedDeclaration = 21,
};

CompileResult CompilerMapStatus(Status status);

// Thrown by CompilerAbort and caught at the compile entry; the status stays in the Compiler.
struct CompileAborted {};

}  // namespace k17::sc
