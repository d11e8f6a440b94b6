// One program of a compile: its blocks, registers and special instructions, and what the passes
// record about it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "core/block.h"
#include "core/vreg.h"
#include "frontend/il_state.h"

namespace k17::sc {

struct ExportComponentRecord;
struct ExportRecord;
struct InterferenceGraph;

enum class CfgFlag : std::uint32_t {
    Translated = 0x1,
    Ssa = 0x4,
    RegistersDropped = 0x8,
    UseLists = 0x40,
    HasReflect = 0x80,
    NodesMapped = 0x200,  // Destination numbers are graph nodes.
    Overflowed = 0x400,
    Finalized = 0x800,
    LivenessComputed = 0x1000,
    RegisterTaken = 0x2000,
    LiteralSlotsAssigned = 0x4000,
    OutputLowering = 0x10000,
    StopAtEmit = 0x20000,
    EmitInIf = 0x40000,
    EmitInLoop = 0x80000,
    EmitEndsBlock = 0x100000,
    StopAtEmitMerged = 0x200000,
    HasTextureFetch = 0x400000,
    InputsSpilled = 0x800000,
    UnevenOutputChain = 0x1000000,
    HasMemoryAccess = 0x2000000,
    FirstEmitInLoop = 0x4000000,
    LoopIndexOutsideLoop = 0x8000000,
    ManyRenderTargets = 0x10000000,
    ExportsThroughMemory = 0x20000000,
};

enum class IndexFlag : std::uint32_t {
    RangeCSet = 0x1,
    RangeASet = 0x2,
    VertexInputs = 0x4,
    VertexInputsByAddress = 0x8,
    Interpolants = 0x10,
    Outputs = 0x20,
    ScratchRegisters = 0x40,
};

struct RegisterRange {
    std::int32_t first = INT32_MAX;
    std::int32_t last = -1;

    bool empty() const { return last < first; }
    int size() const { return empty() ? 0 : last - first + 1; }
};

enum class Dimension : std::int32_t {
    Unknown = 0,
    D1 = 1,
    D2 = 2,
    D3 = 3,
    Cube = 4,
    D2Msaa = 5,
    FourComponent = 6,
    Buffer = 7,
    D1Array = 8,
    D2Array = 9,
    D2PlusW = 10,
    CubePlusW = 11,
    CubeArray = 12,
};

struct SamplerInfo {
    // As declared: one or two dimensions, or any other code for three.
    static constexpr std::int32_t kOneDimension = 1;
    static constexpr std::int32_t kTwoDimensions = 2;

    std::int32_t dimensionCode = 0;
    Dimension type = Dimension::Unknown;
    bool scale = false;
};

enum class ResourceKind : std::int32_t { Typed = 0, Raw = 1, Structured = 2 };

struct ResourceInfo {
    ResourceKind kind = ResourceKind::Typed;
    Dimension dimension = Dimension::Unknown;
    std::int32_t useCount = 0;
    IrInstruction* constant = nullptr;
    std::int32_t tempNumber = 0;
};

// What a component of a register holds before the program writes it.
enum class DefaultMode : std::int32_t { Undefined = 0, Zero = 1, One = 2 };

enum class ThreadIdMode : std::int32_t { Unchosen = 0, Divided = 1, Flat = 2, Direct = 3 };
// A program of this many instructions or more is given flat ids by the hardware, to save the
// divisions, unless an option or the target chooses otherwise.
inline constexpr int kDividedIdInstructionLimit = 600;

struct ThreadGroup {
    std::uint32_t size = 1;  // Flattened.
    std::array<std::uint32_t, 3> dimensions{1, 1, 1};
    std::array<std::uint32_t, 2> dispatch{};  // 0 when unset.
    ThreadIdMode idMode = ThreadIdMode::Unchosen;
};

inline constexpr int kRegisterClasses = 4;
// The class of the temporaries, the only one on a target with one class; and that of the second
// file, which kind Rt names.
inline constexpr int kTempClass = 0, kSecondFileClass = 1;

// Which hardware registers are taken, and where the allocated temporaries are.
struct RegisterPool {
    BitVector* freeRegs = nullptr;
    BitVector* assignableRegs = nullptr;  // Clear for those withheld from register assignment.
    std::array<std::int32_t, kRegisterClasses> classStart{};
    std::array<std::int32_t, kRegisterClasses> classEnd{};
    std::int32_t tempBase = 0;          // Added to the allocation counter to give a node number.
    std::int32_t* tempClass = nullptr;  // By node number, like `tempReg`.
    std::int32_t* tempReg = nullptr;    // The hardware register, or -1.
    std::int32_t tempCapacity = 0;
    std::int32_t tempCount = 0;   // The next record of RegPoolTakeRegister.
    std::int32_t tempsMade = 0;   // Virtual temporaries.
    std::int32_t tempsMade2 = 0;  // The graph nodes: those and the precoloured registers.
};

// The indexed temporary arrays of the IL.
struct TempArrays {
    BitVector* arraysInUse = nullptr;
    std::int32_t arrayBits = 32;
    PtrArray<std::int32_t>* arraySizes = nullptr;  // By array number; made on first use.
    BitVector* arraysFixed = nullptr;              // Those that already have their registers.
    IrInstruction* scratchDecl = nullptr;
    std::int32_t spillCount = 0;
};

struct Cfg : RegisterPool, TempArrays {
    explicit Cfg(Compiler* compiler);

    bool has(CfgFlag flag) const { return flags.has(flag); }

    Compiler* compiler;
    Stage stage = Stage::Vertex;
    Flags<CfgFlag> flags;
    std::int32_t stamp = 0;    // Raised by a walk that marks instructions or blocks as seen.
    std::int32_t useBase = 0;  // Raising it resets every use count at once.

    // The graph. The order arrays count from 1; any change of the block list drops them.
    List<Block> blocks;
    EntryBlock* entryBlock = nullptr;
    Block* firstBodyBlock = nullptr;  // Set once the scheduler has moved the declarations there.
    Block* exitBlock = nullptr;
    Block** dfsOrder = nullptr;
    Block** revOrder = nullptr;
    Block** order2 = nullptr;  // Depth-first postorder.
    Block** levelOrder = nullptr;
    std::int32_t orderCount = 0;
    BitVector* blockIdBits;
    PtrArray<SubrEntryBlock*> subroutines;

    // Registers and special instructions. The lists may hold instructions that are no longer live.
    VRegTable* regTable;
    PtrArray<IrInstruction*> instVector;  // Those with an effect beyond their value.
    PtrArray<IrInstruction*> instVector2;
    PtrArray<IrInstruction*> constList;
    PtrArray<IrInstruction*> inputLoads;
    PtrArray<IrInstruction*> returnInsts;
    PtrArray<IrInstruction*> paramDecls;  // By hardware register; 0 holds the vertex index.
    std::int32_t phiCount = 0;
    std::int32_t valueCount = 0;        // Entries that value numbering has made.
    BitVector* globalValues = nullptr;  // By VReg::tempNumber, until the phis are placed.
    bool memoryUsed = false;
    IrInstruction* defaultValue = nullptr;

    IlState il{compiler->irArena()};

    // Declarations.
    SamplerInfo* inputTable = nullptr;  // By sampler number.
    std::int32_t inputTableSize = 0;
    std::int32_t highestSampler = -1;
    ResourceInfo* extraTable = nullptr;  // By resource number; null when the target has none.
    std::int32_t extraTableSize = 0;
    std::array<DefaultMode, kComponents> tempDefaults{};
    std::array<DefaultMode, kComponents> otherDefaults{};
    PtrArray<std::uint32_t> immediateBuffer;
    ThreadGroup threadGroup;
    std::int32_t constBias = -1;      // The highest literal register of the stage merged in front.
    std::int32_t pixelIndexMax = -1;  // The highest input register.
    std::uint32_t pixelIndexMask = 0;

    // Relatively indexed registers: C holds interpolants, A vertex inputs and B temporaries.
    Flags<IndexFlag> idxFlags;
    RegisterRange declaredInterpolants;  // All that were declared, should no range be given.
    RegisterRange declaredVertexInputs;
    RegKind rangeKind = RegKind::PIVO;
    RegisterRange rangeC, rangeA, rangeB;
    std::int32_t offsetC = 0, offsetA = 0, offsetB = 0;  // Hardware base less first number.

    // Exports.
    IrInstruction* finalInst = nullptr;    // Allocates the parameter or colour exports.
    IrInstruction* finalInst2 = nullptr;   // Allocates the position exports.
    IrInstruction* finalSource = nullptr;  // What `finalInst` has to follow.
    IrInstruction* ecExport = nullptr;
    IrInstruction* ezsExport = nullptr;
    IrInstruction* omskExport = nullptr;
    IrInstruction* ezExport = nullptr;
    IrInstruction* rtaExport = nullptr;
    IrInstruction* vpaExport = nullptr;
    IrInstruction* otherExport = nullptr;  // Its presence suppresses the default colour export.
    IrInstruction* epExport = nullptr;
    IrInstruction* esExport = nullptr;
    IrInstruction* efExport = nullptr;
    bool efSeen = false;
    bool esSeen = false;
    bool vertexKillSeen = false;  // The point-size export also carries a kill flag.
    bool positionToMemory = false;
    std::int32_t exportCount = 0;
    std::int32_t chainLimit = 1;
    IrInstruction* barrierTemplate = nullptr;

    // Export packing; the lists are made by SSA renaming when the target packs.
    PtrArray<ExportComponentRecord*>* exportComponentList = nullptr;
    PtrArray<ExportRecord*>* generalExportList = nullptr;
    PtrArray<ExportRecord*>* colourExportList = nullptr;
    PtrArray<ExportRecord*>* fogExportList = nullptr;
    std::int32_t packedValueCount = 0;
    std::int32_t removedExportCount = 0;

    // Register assignment.
    std::int32_t precolouredCount = 0;
    std::int32_t* precolouredIndex = nullptr;
    std::int32_t coalescedMoves = 0;
    std::int32_t coalesceRounds = 0;
    std::int32_t assignRounds = 0;
    std::int32_t registerStage = 0;
    InterferenceGraph* graph = nullptr;
    std::int32_t scratchSlotCount = 0;
    bool scratchRenumbered = false;

    // Emission.
    bool leadingInstruction = false;  // The program starts with a fetch or an allocation.
    std::array<std::int32_t, 7> statistics{};
};

// Notes that an input register of a pixel program is in use: it raises the highest one, and sets
// its bit in the mask, which covers only the first registers.
inline void CfgNotePixelInput(Cfg* cfg, int reg) {
    cfg->pixelIndexMax = std::max(cfg->pixelIndexMax, reg);
    if (reg >= 0 && reg < std::numeric_limits<decltype(cfg->pixelIndexMask)>::digits)
        cfg->pixelIndexMask |= 1u << reg;
}

// A program without blocks, which becomes the compiler's current one.
Cfg* CfgNew(Compiler* compiler);
// Gives it the register pool, the declaration tables, the entry and exit blocks and the registers.
void CfgSetUp(Cfg* cfg);
void CfgDtor(Cfg* cfg);

// Despite its name, puts the block first.
void CfgAppendBlock(Cfg* cfg, Block* block);
void CfgInsertBlockBefore(Cfg* cfg, Block* position, Block* block);
void CfgInsertBlockAfter(Cfg* cfg, Block* position, Block* block);
void CfgRenumberBlocks(Cfg* cfg);

// Entries 1 to `orderCount` hold the blocks that the entry block reaches.
void CfgSetOrder(Cfg* cfg, Block* const* blocks, int count);
void CfgSetOrder2(Cfg* cfg, Block* const* blocks, int count);
Block** CfgBlockOrder(Cfg* cfg);       // Depth-first preorder.
Block** CfgBlockOrderArray(Cfg* cfg);  // The same, reversed.
void CfgBlockLevels(Cfg* cfg);
// Every block of the list, deepest first, from entry 1; a null entry ends it.
Block** CfgLevelOrder(Cfg* cfg);
void CfgPropagateBlockFlags(Cfg* cfg);

void CfgAddInst(Cfg* cfg, IrInstruction* inst);
void CfgAddInst2(Cfg* cfg, IrInstruction* inst);
void CfgAddOutput(Cfg* cfg, IrInstruction* inst);
void CfgRemoveInst(Cfg* cfg, IrInstruction* inst);
// Before SSA form: ties an instruction to its registers, or to those they redirect to. An operand
// may give just a kind and a number.
void CfgRegisterInst(Cfg* cfg, IrInstruction* inst);

VReg* CfgDefaultRegister(Cfg* cfg);
// The register kind of an IL register type; aborts for a type that the stage lacks.
RegKind CfgOutputSlot(Cfg* cfg, int ilRegisterType);
int CfgTableSizes(Target* target, Compiler* compiler);
void CfgMarkFetchResource(Compiler* compiler, IrInstruction* inst);
bool ProgramIsVertexLike(const Cfg* cfg);
// Whether this is the first or the second half of two stages compiled into one program.
bool CfgUsesIndexedTemps(const Cfg* cfg);
bool CfgUsesIndexedConsts(const Cfg* cfg);

// Code tables. Outside its range the first answers -1, the others the generic code.
int OpcodeTableA(RegKind kind);        // The IL register type of a kind.
int OpcodeTableB(int ilUsage);         // The semantic type of a declared usage.
int OpcodeTableC(int ilRegisterType);  // The semantic type of a register type.
int OpcodeTableD(int semanticType);    // The usage that the driver sees.
int OpcodeTableE(RegKind kind);        // The semantic type of a kind.

// Calls `visit` for every live instruction in list order, block markers included. It may remove
// the instruction, and does not meet what it inserts directly behind it.
template <typename Visitor>
void ForEachInstruction(const Cfg* cfg, Visitor visit) {
    for (Block* block : cfg->blocks) {
        for (IrInstruction* inst : block->insts) {
            if (inst->live()) visit(inst);
        }
    }
}

}  // namespace k17::sc
