// The main check of the shader compiler: a program is compiled, its microcode validated and run on
// the interpreter, and every output compared with what the IL evaluator says.
#pragma once

#include <cstdint>
#include <string>

#include "compiler_session.h"
#include "il_evaluator.h"
#include "il_random.h"
#include "microcode_runner.h"

namespace k17::test {

struct Comparison {
    sc::CompileResult result = sc::CompileResult::Ok;
    std::string fault;  // Empty when the program compiled and every output agreed.
    int compared = 0;   // Output components that the evaluator could pin down.
    int open = 0;       // Output components that the IL leaves open, NaN operands among them.

    // Too many instructions, literals or registers for the GPU.
    bool refusedForSize() const {
        return result == sc::CompileResult::Failed || result == sc::CompileResult::OutOfRegisters;
    }
};

// Where a run of one vertex or pixel first leaves what the evaluator allows, or empty; the
// components judged and those left open are counted. `links` tells where a vertex's outputs went.
std::string FirstDifference(const il::Evaluation& expected, const MicrocodeOutputs& actual,
                            bool pixel, const sc::d3dm_compile_block& links, Comparison& counts);

// What a driver would load for the session's latest program.
MicrocodeState LoadConstants(const CompilerSession& session, const il::Environment& environment);

// Runs several vertices or pixels side by side, so that their branches diverge. The constants are
// those of il::RandomEnvironment(inputSeed, edition).
Comparison CompareWithEvaluator(CompilerSession& session, const il::Program& program,
                                std::uint64_t inputSeed, il::Edition edition = il::Edition::First);

// For a program that failed the comparison: the shortest one found that still does, with its fault
// and its microcode.
std::string DescribeFailure(CompilerSession& session, il::Program program, std::uint64_t inputSeed,
                            il::Edition edition = il::Edition::First);

}  // namespace k17::test
