// The catalogue of IR opcodes: each one's class, channel rule, flags and operand counts.
#include "model/opcode_table.h"

#include "core/swizzle.h"

namespace k17::sc {
namespace {

using enum Op;
using Class = OpClass;
using Rule = ChannelRule;

constexpr std::int8_t kKeep = -1;

struct Shape {
    OpRange opcodes;
    Class classId;
    std::int8_t dstCount;
    std::int8_t srcCount;
    Rule rule = Rule::Componentwise;
};

constexpr Shape Unary(OpRange opcodes, Rule rule = Rule::Componentwise) {
    return {opcodes, Class::Unary, 1, 1, rule};
}
constexpr Shape Binary(OpRange opcodes, Rule rule = Rule::Componentwise) {
    return {opcodes, Class::Binary, 1, 2, rule};
}
constexpr Shape Ternary(OpRange opcodes, Rule rule = Rule::Componentwise) {
    return {opcodes, Class::Ternary, 1, 3, rule};
}
constexpr Shape Reserved(OpRange opcodes) { return {opcodes, Class::None, kKeep, kKeep}; }
constexpr Shape Fetch(OpRange opcodes, std::int8_t sources, Rule rule = Rule::TextureFetch) {
    return {opcodes, Class::TextureFetch, 1, sources, rule};
}
constexpr Shape MultiFetch(OpRange opcodes, std::int8_t sources) {
    return {opcodes, Class::TextureFetchMulti, 1, sources, Rule::TextureFetch};
}

// A later row overrides an earlier one.
constexpr Shape kShapes[] = {
    {CfCall, Class::None, 0, 0, Rule::All},
    {CfReturn, Class::Return, 0, 0, Rule::All},
    Reserved({CfJump, CfAlloc}),

    Binary({Add, Mul}),
    Ternary(MulAdd),
    Unary({Floor, Frac}),
    Binary(Max),
    Unary(Max4),
    Binary(Min),
    Unary(Trunc),
    Binary(Cube),
    Binary(Dot3, Rule::Dot3),
    Binary(Dot4, Rule::Dot4),
    Ternary(Dot2Add, Rule::Dot2),
    Binary(Dst),
    {{KillE, KillNe}, Class::VectorKill, 1, 2},
    Ternary({CndE, CndGt}),
    Binary({SetE, SetNe}),
    {MovA, Class::AddressLoad, 1, 1},
    Binary({PredSetEPush, PredSetGePush}),
    {Export, Class::Export, 0, 1},
    {Move, Class::Move, 1, 1},
    Ternary(Lit, Rule::Lit),

    Binary({AddS, MulS}),
    Unary({Exp, LogIeee}),
    {FloorS, Class::Unary, kKeep, kKeep},
    Binary({MaxS, MinS}),
    Unary({RecipClamp, TruncS}),
    Binary({AddConst0, SubConst1}),
    Unary({Sin, Cos}),
    {{KillES, KillOneS}, Class::ScalarKill, 1, 1},
    Unary({PredSetE, PredSetNe}),
    {{PredSetGt, PredSetGe}, Class::Binary, 1, 1},
    Unary({PredSetInv, PredSetPop}),
    {PredSetClr, Class::Nullary, 1, 0},
    Unary({PredSetRestore, SetES}),
    Binary(SetGtS),
    Unary(SetGeS),
    Reserved(SetNeS),
    {{AddPrev, SubPrev}, Class::Binary, 1, 1},
    Binary(MulPrev2),
    {{MovAS, MovAFloor}, Class::AddressLoad, 1, 1},
    {ExportS, Class::Export, 0, 1},
    {MoveS, Class::Move, 1, 1},

    {VertexFetch, Class::VertexFetch, 1, 1, Rule::VertexFetch},
    Fetch({Sample, SampleBias}, 1),
    Fetch(GetGradient, 1, Rule::Gradient),
    Fetch(SetFilter4Weights, 1, Rule::Componentwise),
    Fetch(SampleComponentwise, 1, Rule::SampleComponentwise),
    MultiFetch(SampleGradients, 3),

    {ConstantLoad, Class::ConstantLoad, 1, 0},
    {PredicateScratch, Class::PredicateScratch, 1, 0},
    Reserved({ReservedA, ReservedE}),
    {InputDecl, Class::InputDecl, 1, 0},
    {LoopCounter, Class::LoopCounter, 1, 1, Rule::All},
    {LoopValue, Class::LoopValue, 1, 1, Rule::All},
    {GatherBlock, Class::GatherBlock, 1, 0, Rule::All},
    {SetIndex, Class::SetIndex, 1, 1},
    {Anchor, Class::Anchor, 1, 0},
    {MoveVariant, Class::MoveVariant, 1, 1},
    {BlockBegin, Class::BlockBegin, 0, 0},
    {BlockEnd, Class::BlockEnd, 0, 0},
    {IfCompare, Class::IfCompare, 0, 2},
    {IfZeroTest, Class::IfZeroTest, 0, 1},
    {IfRegister, Class::IfRegister, 0, 1, Rule::All},
    {Phi, Class::Phi, 1, 0},
    Reserved({ReservedF, ReservedK}),
    {{AllocPosition, AllocParameter}, Class::Allocation, 1, 0},
    {{CombineUnaryA, CombineUnaryB}, Class::CombineUnary, 1, 1},
    {{CombineSub, CombineAdd}, Class::CombineBinary, 1, 2},
    Ternary(VectorTernary),
    {{FetchAluA, FetchAluBS}, Class::FetchAlu, 1, 1, Rule::FetchAlu},
    {Gather, Class::Gather, 1, 0, Rule::Gather},
    Ternary(Dot3Add, Rule::Dot3Add),
    {InputLoad, Class::InputLoad, 1, 0},
    Reserved(ReservedL),
    {MovAFloorV, Class::AddressLoad, 1, 1},
    Unary({ScalarUnaryA, ScalarUnaryC}),
    Ternary({MulAddS, CndGtS}),
    Fetch(SampleLod, 1),
    Fetch(SampleUnruled, 1, Rule::Componentwise),
    Binary({CompareFormA, CompareFormD}),
    {TernaryByOperand, Class::TernaryByOperand, 1, 3, Rule::All},
    {Load, Class::Load, 1, 2, Rule::Load},
    {Store, Class::Store, 1, 2, Rule::Store},
    {Undefined, Class::Undefined, 1, 0, Rule::All},
    Unary(ExportScalar),
    Binary(ExportFogBlend),
    {ConstantWindow, Class::ConstantWindow, 1, 0},
    Reserved(ReservedM),

    Binary({MulIeee, SetNeMask}),
    Unary({UnaryA, UnaryB}),
    Reserved(ReservedN),
    {{MovAIndexed, MovAIndexedB}, Class::AddressLoad, 1, 1},
    Binary({And, IntSetNe}),
    Unary(Not),
    {{IntKillGt, UintKillGe}, Class::VectorKill, 1, 2},
    Binary({BinaryA, BinaryE}),
    Reserved(ReservedO),
    {{IntKillE, IntKillNe}, Class::VectorKill, 1, 2},
    Binary({BinaryF, BinaryK}),
    Unary({UnaryC, UnaryF}),
    Binary({BinaryL, BinaryM}),
    Ternary({TernaryA, TernaryC}),
    Unary(UnaryG),
    Binary(BinaryN),
    Binary(Dot4Ieee, Rule::Dot4),
    Binary(Dot3Ieee, Rule::Dot3),
    Unary({FloatToInt, UintToFloat}),
    Binary({ShiftRightArith, UintMulHigh}),
    Unary({UnaryH, UnaryI}),
    Ternary({IntCndE, IntCndGe}),
    Unary({UnaryJ, UnaryK}),
    Ternary(Dot2AddIeee, Rule::Dot2),
    Ternary({MulAddIeee, TernaryH}),
    {{DotPairs, DotPairsIeee}, Class::DotPairs, 1, 8, Rule::Dot4},
    Unary(OutputChainA),
    {ReturnA, Class::Return, 0, 0, Rule::All},
    {ExportPrevious, Class::ExportPrevious, 1, 1, Rule::ExportPrevious},
    {LoopSetup, Class::LoopSetup, 1, 1, Rule::All},
    {ConstantBufferLoad, Class::Load, 1, 2, Rule::All},

    Fetch({FetchA, FetchG}, 1),
    Fetch(ResourceQueryA, 2),
    MultiFetch(FetchGradientsA, 3),
    MultiFetch(FetchGradientsB, 3),
    {BufferLoad, Class::VertexFetch, 1, 1, Rule::VertexFetch},
    {BufferQuery, Class::VertexFetch, 1, 2, Rule::VertexFetch},
    Unary(OutputChainStart),
    {ReturnB, Class::Return, 0, 0, Rule::All},
    Unary({OutputChainB, FloatToUint}),
    Fetch(FetchH, 1),
    Fetch(ResourceQueryB, 2),
    {MemoryDefinition, Class::MemoryDefinition, 1, 0},
    {ImmediateBufferLoad, Class::VertexFetch, 1, 1, Rule::VertexFetch},
    {TempArrayDefinition, Class::TempArrayDefinition, 1, 0},
    Fetch({IndexedFetchA, FetchPairB}, 2),
    MultiFetch(IndexedFetchC, 4),
    MultiFetch(IndexedFetchI, 4),
    Fetch(FetchI, 1),
    Fetch(FetchJ, 1),
    Fetch({DoublyIndexedFetchA, DoublyIndexedFetchN}, 3),
    MultiFetch(DoublyIndexedFetchC, 5),
    Fetch(DoublyIndexedFetchE, 4),
    MultiFetch(DoublyIndexedFetchI, 5),
    Fetch(DoublyIndexedFetchL, 4),
    Fetch(DoublyIndexedFetchN, 4),
    Unary(WindowIndex),
    Fetch({FetchInfoA, FetchInfoB}, 0),
    Fetch(FetchK, 1),

    Binary({WideA, WideM}, Rule::Wide),
    Unary(WideA, Rule::Wide),
    Unary({WideD, WideE}, Rule::Wide),
    Unary(WideG, Rule::Wide),
    Ternary(WideK, Rule::Wide),

    {ResourceLoad, Class::ResourceLoad, 1, 2, Rule::ResourceLoad},
    {ResourceReturn, Class::ResourceReturn, 1, 1, Rule::ResourceReturn},
    {Synchronise, Class::Synchronise, 1, 0, Rule::Synchronise},
    {ResourceAccessA, Class::ResourceAccessA, 1, 2, Rule::ResourceAccessA},
    {{ResourceStoreA, ResourceStoreN}, Class::ResourceStore, 1, 2, Rule::ResourceStore},
    {ResourceAccessB, Class::ResourceAccessB, 1, 2, Rule::ResourceAccessB},
    Unary({ResourceUnaryA, ResourceUnaryB}, Rule::ResourceUnary),
    {{ResourceCounterA, ResourceCounterB}, Class::ResourceCounter, 1, 1, Rule::ResourceCounter},
    {ResourceCounterC, Class::ResourceCounter, 0, 1, Rule::ResourceCounter},
    {{LocalRead, LocalReadB}, Class::LocalRead, 1, 1, Rule::LocalMemory},
    {LocalReadPair, Class::LocalReadPair, 1, 2, Rule::LocalMemory},
    {{LocalStore, LocalUpdateJ}, Class::LocalStore, 1, 2, Rule::LocalMemory},
    {LocalStorePair, Class::LocalStorePair, 1, 3, Rule::LocalMemory},
    {LocalStorePairB, Class::LocalStorePair, 1, 2, Rule::LocalMemory},
    {LocalUpdateTernary, Class::LocalUpdateTernary, 1, 3, Rule::LocalMemory},
    {{LocalExchangeA, LocalExchangeK}, Class::LocalExchange, 1, 2, Rule::LocalMemory},
    {LocalExchangeTernary, Class::LocalExchangeTernary, 1, 3, Rule::LocalMemory},

    Binary({WholeVectorA, WholeVectorF}, Rule::All),
    Unary(WholeVectorC, Rule::All),
    {WholeVectorD, Class::WholeVector, 1, 1, Rule::All},
    {WholeVectorE, Class::WholeVector, 1, 2, Rule::All},
    Ternary(WholeVectorG, Rule::All),
    Binary({UintDiv, UintMod}),
    Ternary(IntMulAdd),
    Unary({UnaryL, UnaryO}),
    Ternary({TernaryI, TernaryJ}),
    Ternary({UintDivTernary, UintModTernary}),
    {JumpTable, Class::JumpTable, 0, 1, Rule::All},
};

constexpr OpRange kRecordResourceUse[] = {
    {Sample, SampleMs},
    GetCompTexLod,
    {SampleBiasA, SampleGradients},
    {SampleLod, SampleUnruled},
    {FetchA, FetchG},
    {IndexedFetchA, DoublyIndexedFetchN},
    FetchK,
};

// These need derivatives, so all four pixels of a quad must reach them.
constexpr OpRange kSchedulingBarriers[] = {
    Sample,
    {SampleShadowMap, SampleMs},
    {SampleBiasA, SampleBias},
    {FetchAluA, FetchAluBS},
    SampleUnruled,
    FetchB,
    {IndexedFetchA, IndexedFetchB},
    IndexedFetchF,
    {FetchI, DoublyIndexedFetchB},
    DoublyIndexedFetchF,
    {DoublyIndexedFetchK, DoublyIndexedFetchN},
    FetchK,
};

constexpr OpRange kReadAlsoW[] = {
    SampleMs,
    GetCompTexLod,
    {FetchA, FetchC},
    FetchE,
    FetchGradientsB,
    {IndexedFetchC, IndexedFetchD},
    {IndexedFetchF, IndexedFetchG},
    IndexedFetchI,
    {FetchJ, FetchPairB},
    {DoublyIndexedFetchC, DoublyIndexedFetchD},
    {DoublyIndexedFetchF, DoublyIndexedFetchG},
    DoublyIndexedFetchI,
    {DoublyIndexedFetchM, DoublyIndexedFetchN},
};
constexpr OpRange kReadAlsoXyw[] = {
    {SampleBiasA, SampleBias}, SampleLod, IndexedFetchB, DoublyIndexedFetchB};
constexpr OpRange kReadAlsoZw[] = {
    FetchF, FetchG, IndexedFetchH, IndexedFetchJ, DoublyIndexedFetchH, DoublyIndexedFetchJ};

void InstallShapes(OpcodeTable& table) {
    for (const Shape& shape : kShapes) {
        table.ForEach(shape.opcodes, [&](OpcodeInfo& info) {
            info.opcode = static_cast<Op>(&info - table.entries.data());
            info.classId = shape.classId;
            info.channelRule = shape.rule;
            info.dstCount = shape.dstCount;
            info.srcCount = shape.srcCount;
        });
    }
}

void InstallFetchProperties(OpcodeTable& table) {
    const auto addFlag = [&](const auto& ranges, std::uint32_t flag) {
        for (OpRange range : ranges)
            table.ForEach(range, [&](OpcodeInfo& info) { info.infoFlags |= flag; });
    };
    addFlag(kRecordResourceUse, kInfoRecordsResourceUse);
    addFlag(kSchedulingBarriers, kInfoSchedulingBarrier);

    const auto readAlso = [&](const auto& ranges, CompSet channels) {
        const auto bits = static_cast<std::uint8_t>(channels.bits());
        for (OpRange range : ranges)
            table.ForEach(range, [&](OpcodeInfo& info) { info.extraReadChannels = bits; });
    };
    readAlso(kReadAlsoW, {0, 0, 0, 1});
    readAlso(kReadAlsoXyw, {1, 1, 0, 1});
    readAlso(kReadAlsoZw, {0, 0, 1, 1});
}

OpcodeInfo Variant(OpcodeInfo info, Class classId, std::int8_t srcCount) {
    info.classId = classId;
    info.srcCount = srcCount;
    return info;
}

void InstallVariants(OpcodeTable& table) {
    table.unaryLit = Variant(table[Lit], Class::Unary, 1);
    for (int i = 0; i < std::ssize(table.binaryPredicateSet); ++i) {
        table.binaryPredicateSet[i] =
            Variant(table.entries[static_cast<int>(PredSetE) + i], Class::Binary, 2);
    }
    for (int i = 0; i < std::ssize(table.binaryFetchAlu); ++i) {
        table.binaryFetchAlu[i] =
            Variant(table.entries[static_cast<int>(FetchAluA) + i], Class::Binary, 2);
    }
    table.loadB = Variant(table[Load], Class::LoadB, 2);
    table.loadC = Variant(table[Load], Class::LoadC, 2);
    table.storeB = Variant(table[Store], Class::StoreB, 2);
}

struct BuiltTable : OpcodeTable {
    BuiltTable() {
        InstallShapes(*this);
        InstallFetchProperties(*this);
        InstallInitialisers(*this);
        InstallEvaluators(*this);
        InstallSimplifiers(*this);
        InstallVariants(*this);
    }
};

}  // namespace

const OpcodeTable& TheOpcodeTable() {
    static const BuiltTable table;
    return table;
}

void OpcodeTableInit() { TheOpcodeTable(); }

const OpcodeInfo* OpcodeInfoGet(Op opcode) {
    if (!InRange(opcode, CfCall, JumpTable)) return nullptr;
    const OpcodeInfo& info = TheOpcodeTable().entries[static_cast<int>(opcode)];
    return info.opcode == opcode ? &info : nullptr;
}

}  // namespace k17::sc
