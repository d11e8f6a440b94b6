// The compiler as its client sees it: the callback table, the records of one compile, and the five
// calls. A handle serves one thread at a time; separate handles are independent.
#pragma once

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "core/options.h"
#include "core/status.h"

namespace k17::sc {

inline constexpr std::uint32_t kInterfaceRequest = 50;
inline constexpr std::uint32_t kInterfaceVersion = 4;

enum class Stage : std::int32_t {
    Vertex = 0,
    Pixel = 1,
    Geometry = 2,
    Compute = 3,
    Hull = 4,
    Domain = 5,
};

enum class FileMode : std::int32_t { Read = 1, Write = 2, Update = 3 };

// The compiler calls only `allocate` and `free`; `log` and `allocateOut` may be null.
struct ClientCallbacks {
    std::int32_t clientWordA;
    std::int32_t clientWordB;
    std::uint32_t version;            // CompilerQueryVersion(kInterfaceRequest).
    std::int32_t vertexProgramLimit;  // In instruction units; 0 for the default.
    std::int32_t pixelProgramLimit;
    std::uint32_t reserved[5];
    std::int32_t clientWordC;
    void* user;
    void* (*allocate)(void* user, std::size_t size);  // Zero-filled, aligned for any type.
    int (*free)(void* user, void* block);
    int (*query)(void* user, std::uint32_t key, std::uint32_t* result);
    void (*log)(void* user, const char* prefix, const char* format, ...);
    void* (*open)(void* user, const char* name, FileMode mode);
    int (*close)(void* user, void* file);
    std::size_t (*write)(void* user, void* file, const void* buffer, std::size_t size);
    std::size_t (*read)(void* user, void* file, void* buffer, std::size_t size);
    void* (*allocateOut)(void* user, std::size_t size, void** result);
};

// Bit n is bit n % 32 of word n / 32. Numbers outside the set are never members.
template <int Bits>
struct RegisterSet {
    static constexpr int kWordBits = 32;

    std::array<std::uint32_t, Bits / kWordBits> words;

    static constexpr bool holds(int n) { return n >= 0 && n < Bits; }
    constexpr bool test(int n) const {
        return holds(n) && (words[n / kWordBits] >> n % kWordBits & 1) != 0;
    }
    constexpr void set(int n) {
        if (holds(n)) words[n / kWordBits] |= 1u << n % kWordBits;
    }
    constexpr void clear(int n) {
        if (holds(n)) words[n / kWordBits] &= ~(1u << n % kWordBits);
    }
};

// The usages of an interface row that the compiler and the client tell apart. Position and point
// size stand for the fixed exports.
enum InterfaceUsage : std::uint8_t {
    kUsagePosition = 0,
    kUsagePointSize = 1,
    kUsageColour = 2,
    kUsageFog = 4,
    kUsageGeneric = 6,
};

// One row of a program's interface: a pixel input, a vertex output or a vertex input.
struct d3dm_link_record {
    static constexpr std::uint8_t kDefaultValueMask = 0x03;  // The value of a missing output.
    static constexpr std::uint8_t kFlagC = 0x04;
    static constexpr std::uint8_t kFlagAClear = 0x08;
    static constexpr std::uint32_t kComponentAbsent = 8;

    std::uint8_t usage;
    std::int8_t usageIndex;
    std::int8_t slot;    // The interpolator; for a vertex input, its register.
    std::uint8_t flags;  // For a vertex input, its fetch constant.
    std::array<std::uint32_t, 4> componentMap;
};
static_assert(sizeof(d3dm_link_record) == 20);

inline constexpr int kMaxLinkRecords = 48;
inline constexpr int kMaxVertexInputs = 16;

struct ShaderKey;

struct d3dm_compile_block {
    std::uint32_t isVertex;
    std::uint32_t exportMissingOutputs;  // Pixel inputs that the program lacks get defaults.
    std::array<d3dm_link_record, kMaxLinkRecords> links;  // The inputs of the pixel program.
    std::uint32_t linkCount;
    std::uint32_t positionToMemory;
    const ShaderKey* key;
};

using ConstantVector = std::array<std::uint32_t, 4>;

struct IntConstantRecord {
    std::uint16_t type;
    std::uint16_t reg;
    ConstantVector values;
};

// The constant tables have a slot per stage group: vertex-like stages and geometry read the first,
// the others the second.
struct d3dm_compile_input {
    std::array<const ConstantVector*, 4> floatConstants;
    std::array<std::uint32_t, 4> floatCount;
    std::array<const std::uint32_t*, 4> boolConstants;
    std::array<std::uint32_t, 4> boolCount;
    std::array<const IntConstantRecord*, 4> intConstants;
    std::array<std::uint32_t, 4> intCount;
    RegisterSet<128> disabledSamplers;  // Sampling through one of these yields 0.
    const d3dm_compile_block* block;
    const std::uint32_t* tokens;
    std::uint32_t tokenCount;
    RegisterSet<64> optionBits;  // By InterfaceBit.
    // The constant registers that the compiler may take for itself.
    RegisterSet<256> freeFloatConstants;
    RegisterSet<256> freeIntConstants;
    RegisterSet<256> freeBoolConstants;
    std::uint32_t clientWord;
};
static_assert(sizeof(void*) != 4 || sizeof(d3dm_compile_input) == 58 * 4);

// Any other value is the id of a constant that the driver supplies, with its index in `index`.
enum class EntryKind : std::int32_t {
    Integer = 0,
    Float = 1,
    Boolean = 2,
    // Fetch-constant entries: by the form of the fetch descriptor.
    FetchWhole = 22,
    FetchPart = 23,
    FetchWholePaired = 24,
    FetchPartPaired = 25,
    FetchIndexedFlagged = 26,
    FetchIndexed = 27,
    FetchDoublyIndexedFlagged = 29,
    FetchDoublyIndexed = 30,
};

// One component of a constant register that the program expects to be loaded.
struct ConstantEntry {
    std::int32_t reg;
    std::int32_t component;
    EntryKind kind;
    std::int32_t detail;
    std::int32_t index;
    std::int32_t secondIndex;
    std::uint32_t value;
    std::array<std::int32_t, 4> extra;
};
static_assert(sizeof(ConstantEntry) == 44);

// A constant register that the program defines for itself.
struct ConstantRow {
    std::int32_t reg;
    ConstantVector values;
};

// The client sets `capacity` and `items`; an entry that does not fit is dropped.
template <typename T>
struct OutputList {
    std::uint32_t capacity;
    std::uint32_t count;
    T* items;

    T* begin() const { return items; }
    T* end() const { return items + count; }
    // A new zeroed entry, or null when the list is full or absent.
    T* append() { return items && count < capacity ? &(items[count++] = T{}) : nullptr; }
};

struct VertexFetchRecord {
    std::int32_t fetchConstant;
    std::uint32_t byteOffset;  // Of the fetch word, from the start of the microcode.
    std::uint32_t elementOffset;
    std::array<std::uint32_t, 4> componentMap;
};
static_assert(sizeof(VertexFetchRecord) == 28);

struct ProgramUsage {
    RegisterSet<256> floatConstantsRead;  // CompilerMarkInput.
    RegisterSet<256> intConstantsRead;    // CompilerMarkTemp.
    RegisterSet<256> boolConstantsRead;   // CompilerMarkOutput.
    RegisterSet<256> indexBases;          // CompilerMarkSourceRegister.
    RegisterSet<256> loadedRegisters;     // OutputAddInput and OutputMarkRegister.
    std::uint32_t markCount;              // Calls of OutputMarkRegister.
    RegisterSet<128> inputs;
    RegisterSet<128> outputs;
    RegisterSet<32> samplers;
    RegisterSet<32> resources;
    std::array<RegisterSet<128>, 32> inputComponents;
    std::array<std::uint16_t, 128> outputUseCounts;
    std::array<RegisterSet<128>, 4> outputComponents;
    RegisterSet<128> constantsUsed;
};

struct ProgramCounts {
    std::uint32_t instructions;  // Including control flow.
    std::uint32_t registers;
    std::uint32_t maxLoopDepth;
    std::uint32_t alu;
    std::uint32_t fetches;
    std::uint32_t controlFlow;
};

// The seven pixel result words, in order.
struct PixelResults {
    std::uint32_t registerCount;  // The top register in use.
    std::uint32_t exportCount;
    std::uint32_t exportSeen;
    std::uint32_t reserved;
    std::uint32_t mode;
    std::uint32_t exportRegister;
    std::uint32_t registerBump;
};

// The five vertex result words, in order.
struct VertexResults {
    std::uint32_t outputCount;
    std::uint32_t registerCount;  // The top register in use.
    std::uint32_t exportCount;
    std::uint32_t mode;
    std::uint32_t positionToMemory;
};

inline constexpr int kMaxProgramUnits = 512;
inline constexpr int kMaxMicrocodeWords = 3 * kMaxProgramUnits;
inline constexpr int kMaxVertexFetches = 64;

// What the compiler reports about the program, apart from its constants.
struct CompiledProgram {
    ProgramUsage usage;
    std::uint32_t microcodeBytes;
    std::array<std::uint32_t, kMaxMicrocodeWords> microcode;
    ProgramCounts counts;
    std::uint32_t usesKill;
    std::uint32_t entryCount;  // Rows of the stage's own interface table.
    std::uint32_t pixelInputCount;
    std::uint32_t vertexInputCount;
    std::uint32_t vertexOutputCount;
    std::array<d3dm_link_record, kMaxLinkRecords> vertexOutputs;
    std::uint32_t vertexFetchCount;
    std::array<VertexFetchRecord, kMaxVertexFetches> vertexFetches;
    PixelResults pixel;
    VertexResults vertex;
};

// Zeroed by the client, which also sets up the lists it wants.
struct d3dm_program_output : CompiledProgram {
    OutputList<ConstantEntry> floatLiterals;  // The literal table.
    OutputList<ConstantEntry> intLiterals;
    OutputList<ConstantEntry> boolLiterals;
    OutputList<ConstantRow> floatDefinitions;
    OutputList<ConstantRow> intDefinitions;
    OutputList<ConstantRow> boolDefinitions;
    Stage stage;
    std::uint32_t version;
    // The inputs of either stage. For a vertex program the client first gives, by fetch constant,
    // the usage and usage index of each stream element.
    std::array<d3dm_link_record, kMaxLinkRecords> inputs;
};

struct Compiler;

struct CompilerHandle {
    int (*free)(void* user, void* block);
    void* user;
    Compiler* compiler;
    std::int32_t clientWordA;
    void* (*allocateOut)(void* user, std::size_t size, void** result);
    std::int32_t clientWordB;
    std::uint32_t version;
    // By stage group (pixel, vertex-like, geometry, compute); valid during one compile only.
    std::array<const d3dm_compile_input*, 4> inputs;
    std::array<d3dm_program_output*, 4> outputs;
};

// Null for a missing callback, a null `init` or a lack of memory. With a version other than
// kInterfaceVersion the handle is made, and every compile on it answers BadVersion.
CompilerHandle* CompilerCreate(const ClientCallbacks* callbacks, const void* init,
                               std::uint32_t flags);
CompileResult CompilerDestroy(CompilerHandle* handle);
// The handle stays usable after any failure.
CompileResult CompilerCompile(CompilerHandle* handle, const d3dm_compile_input* input,
                              d3dm_program_output* output);
std::uint32_t CompilerQueryVersion(std::uint32_t requested);
using LineWriter = void (*)(void* user, const char* prefix, const char* format,
                            std::va_list arguments);
// Reserved for a token listing; answers `handle` and prints nothing.
CompilerHandle* CompilerQueryPassthrough(CompilerHandle* handle, const void* tokens,
                                         std::size_t size, LineWriter writeLine);

}  // namespace k17::sc
