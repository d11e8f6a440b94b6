// The one object of a compiler instance: callbacks, target, arenas, options, limits, and the state
// that decides whether a failed compile is tried again with other settings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/arena.h"
#include "core/client.h"
#include "core/options.h"
#include "core/status.h"

namespace k17::sc {

struct Cfg;
class Target;
class TargetHolder;

// Survives across the attempts of one compile.
struct RetryState {
    Compiler* compiler = nullptr;
    int attempts = 0;  // Retries so far.
    bool retryRequested = false;
    bool forceRegisterMode = false;  // The scheduler orders for register pressure.
    bool forbidRegisterMode = false;
    bool inlineSubroutines = false;
    bool constantHungryPasses = false;  // Late passes may spend constant registers.
    bool spillInputs = false;
    bool indexedTempFallback = false;
    bool placeTempArrays = false;
    int largestUnrollProduct = 0;
    int unrollBudget = 0;
    int largestSpillCount = 0;
};

struct CompilerLimits {
    static constexpr int kNone = INT32_MAX;

    int valueRecordLimit = kNone;
    int combinerFoldLimit = kNone;
    int coalesceRoundLimit = kNone;
    int coalesceMoveLimit = kNone;
    int assignRoundLimit = 64;
    int splitLimit = kNone;
    int retryLimit = 32;
};

// Reset before each program.
struct ProgramCounters {
    int instSerial = 0;  // Of the next instruction; the size of serial-indexed arrays.
    int blockCounter = 0;
    int regSerial = 0;
    int tempCounter = 1;  // The next VReg::tempNumber.
    int constRegCounter = 0;
    int syntheticCounter = 0;  // The last number of a compiler-made temporary; counts down.
    int allocCounter = -1;     // The highest virtual register number after SSA exit.
    int cbiCounter = 0;        // Shared by CBI and SBI.
    int cliCounter = 0;
    int vliCounter = 0;
    int oliCounter = 0;
    int tbiCounter = 0;
    int triCounter = 0;
    std::uint32_t lastValueNumber = 0;
    int loopConstantSlot = -1;  // The KI register shared by counted loops.
};

enum class ArenaId { Compile = 0, Ir = 1, Pass = 2 };
inline constexpr int kArenaCount = static_cast<int>(ArenaId::Pass) + 1;

// Mode word 0 holds the speculation mode that the client's option bits choose; word 1 stays 0.
inline constexpr int kSpeculationModeWord = 0;
inline constexpr std::array<int, 2> kDefaultModeWords{1, 0};

enum class RegisterAssignmentMode { Colouring = 0, Preassigned = 1 };

inline constexpr int kMaxPrograms = 20;

struct Compiler : ProgramCounters {
    Status status = Status::Ok;
    RetryState retry;
    Target* target = nullptr;
    TargetHolder* holder = nullptr;
    ClientCallbacks client{};
    std::array<Arena*, kArenaCount> arenas{};
    CompilerHandle* handle = nullptr;

    std::array<int, kMaxPrograms> programLength{};  // In 32-bit words.
    std::array<void*, kMaxPrograms> microcodeBuffer{};
    d3dm_program_output* output = nullptr;
    int programIndex = 0;

    OptionSet options;
    std::array<int, 2> modeWords = kDefaultModeWords;
    CompilerLimits limits;
    RegisterAssignmentMode registerAssignmentMode = RegisterAssignmentMode::Colouring;
    Cfg* cfg = nullptr;  // Null between programs.

    // Lives for one attempt.
    Arena* compileArena() const { return arenas[static_cast<int>(ArenaId::Compile)]; }
    // The graph, its instructions and the microcode.
    Arena* irArena() const { return arenas[static_cast<int>(ArenaId::Ir)]; }
    // Scratch memory, emptied between passes.
    Arena* passArena() const { return arenas[static_cast<int>(ArenaId::Pass)]; }

    // A register number that no IL temporary has.
    int NewSyntheticNumber() { return --syntheticCounter; }
};

// Leaves a status other than Ok when memory runs out.
Compiler* CompilerInit(void* memory, const ClientCallbacks& callbacks);
// Drops the target made at initialisation and, unless `dropOnly`, makes the holder's targets.
void CompilerConfigure(Compiler* compiler, bool dropOnly);
void CompilerReset(Compiler* compiler);
void CompilerSetDefaults(Compiler* compiler);
void CompilerBeginProgram(Compiler* compiler);
void CompilerEnsureArena(Compiler* compiler, ArenaId id);
void CompilerFreeState(Compiler* compiler, bool alsoTarget);

// All attempts of one compile; answers the status of the last.
Status CompilerRun(Compiler* compiler, d3dm_program_output* output, const d3dm_compile_input* input,
                   CompilerHandle* handle);

void CompileOptions(Compiler* compiler, const RegisterSet<64>& interfaceBits);
bool CompilerOption(const Compiler* compiler, Option option);
bool CompilerTargetFeature(Compiler* compiler);
bool CompilerStageIs(const Compiler* compiler, int which, int value);
// Allocates and records the microcode buffer of a program.
void* CompilerTargetQuery(Compiler* compiler, std::size_t size, int programIndex);

[[noreturn]] void CompilerAbort(Compiler* compiler, Status status);
// Zero-filled client memory, to be given back with CompilerFree.
void* CompilerAllocOrAbort(Compiler* compiler, std::size_t size);
void CompilerFree(Compiler* compiler, void* block);

void RetryStateInit(RetryState* retry);
void CompilerRetryPolicy(RetryState* retry, Status status);

}  // namespace k17::sc
