// Sources that have to be fetched or loaded: two-dimensional and indexed inputs, constant buffers
// and memory registers.
#include "core/block_graph.h"
#include "core/reg_pool.h"
#include "frontend/operands.h"
#include "model/target.h"

namespace k17::sc {
namespace {

using il::RegisterType;
using il::Token;

// The fetch indices arrive in the hardware registers from here on.
constexpr int kFirstFetchRegister = 2;
constexpr int kSourcesPerGather = 3;

bool InputsAreCached(const Cfg* cfg) {
    return cfg->flags.hasAny(CfgFlag::StopAtEmit, CfgFlag::StopAtEmitMerged,
                             CfgFlag::EmitEndsBlock);
}

// The system value that indexes the fetches of one input stream.
Source StreamIndex(Cfg* cfg, int stream) {
    Target* target = cfg->compiler->target;
    const Reg reg(RegKind::SI, target->TargetSamplerIndex(stream, cfg->compiler));
    return reg[target->TargetSamplerComponents(stream, cfg->compiler)];
}

void EmitFetch(Emitter& emit, Reg result, int element, const Source& index) {
    emit(Op::VertexFetch, result, {index})->classData.fetch.fetchConstant = element;
}

PtrArray<IrInstruction*>* CacheList(Cfg* cfg, int list) {
    PtrArray<IrInstruction*>*& loads = *PtrArrayAt(&cfg->il.cachedInputs, list);
    if (!loads) loads = PtrArrayNew<IrInstruction*>(cfg->compiler->irArena());
    return loads;
}

Reg CachedInput(Cfg* cfg, const IlRegisterPart& stream, const IlRegisterPart& element) {
    Target* target = cfg->compiler->target;
    const bool shared = target->TargetIndexedFetchFlag(cfg->flags.word(), *element.token);
    const int streamNumber = IlRegisterNumber(stream.token, cfg->compiler);
    const int elementNumber = IlRegisterNumber(element.token, cfg->compiler);
    IrInstruction*& load =
        *PtrArrayAt(CacheList(cfg, shared ? 0 : streamNumber + 1), elementNumber);
    if (!load) {
        load = BuildInst(cfg, Op::InputLoad, NewTemp(cfg), {});
        load->flags0.clear(InstFlag::NoIssueSlot);
        load->classData.auxWord = elementNumber;
        load->classData.slotNumber = streamNumber;
        load->classData.fetch.loadWord = 1;
        AppendTranslatedInst(cfg, load, cfg->entryBlock);
    }
    return Reg(load->dest());
}

Reg FetchDirect(Emitter& emit, int stream, int element, const FetchCorrection& correction) {
    Compiler* compiler = emit.cfg->compiler;
    const Reg result = NewTemp(emit.cfg);
    EmitFetch(emit, result, element, StreamIndex(emit.cfg, stream));
    if (element == correction.element) {
        Swizzle select(stream);
        const Reg value(RegKind::SI, compiler->target->TargetKindAIndex(&select, compiler));
        emit(Op::Move, result.Masked(correction.mask), {value[select]});
    }
    return result;
}

Reg FetchFromIndexedStream(Emitter& emit, const IlRegisterPart& stream,
                           const IlRegisterPart& element) {
    Cfg* cfg = emit.cfg;
    const Reg result = NewTemp(cfg);
    const int baseOffset = element.byRegister() ? 0 : stream.value;
    IndexedFetchSource(emit, stream.relative, baseOffset, result, cfg->il.fetchConstantCount);
    if (!element.byRegister()) {
        EmitFetch(emit, result, element.value, result[kX]);
        return result;
    }
    const Reg offset = NewTemp(cfg);
    Source index = SourceOf(cfg, element.relative);
    if (element.value != 0) {
        emit(Op::IntAdd, offset.Only(kX), {Int(element.value), index});
        index = offset[kX];
    }
    emit(Op::ShiftLeft, offset.Only(kX), {index, Int(kLog2Components)});
    emit(Op::IntAdd, result.Only(kX), {result[kX], offset[kX]});
    EmitFetch(emit, result, 0, result[kX]);
    return result;
}

Reg FetchIndexedElement(Emitter& emit, int stream, const IlRegisterPart& element) {
    Cfg* cfg = emit.cfg;
    cfg->compiler->target->TargetFetchHook(1);
    const Source index = SourceOf(cfg, element.relative);
    if (InputsAreCached(cfg)) {
        const PtrArray<IrInstruction*>* loads = CacheList(cfg, 0);
        if (loads->empty() || !loads->front() || loads->front()->srcCount == 0) {
            CompilerAbort(cfg->compiler, Status::BadProgram);
        }
        const Reg address = emit.Value(Op::IntAdd, {index, Int(element.value)});
        return emit.Value(Op::Load, {Reg(loads->front()->operand(1)), address[kX]});
    }
    const Reg result = emit.Value(Op::ShiftLeft, {index, Int(kLog2Components)});
    if (element.value != 0) {
        emit(Op::IntAdd, result, {result, Int(std::uint32_t(element.value) << kLog2Components)});
    }
    emit(Op::IntAdd, result, {result, StreamIndex(cfg, stream)});
    EmitFetch(emit, result, 0, result[kX]);
    return result;
}

// Copies a stream's index into the fixed register where an index register can find it.
Reg PlaceFetchIndex(Emitter& home, int stream) {
    Cfg* cfg = home.cfg;
    const Reg reg(RegKind::P, kFirstFetchRegister + stream);
    if (!RegPoolIsFree(cfg, reg.number)) CompilerAbort(cfg->compiler, Status::OutOfInputRegisters);
    home(Op::Move, reg.Only(kX), {StreamIndex(cfg, stream)});
    RegPoolMarkUsed(cfg, reg.number);
    RegPoolWithhold(cfg, reg.number);
    Emitter(cfg, cfg->entryBlock)(Op::PredicateScratch, reg, {});
    return reg;
}

// The gathers keep those registers alive up to each indexed read.
IrInstruction* GatherFetchIndices(Cfg* cfg, int countCode) {
    constexpr int kCounts[] = {1, 2, 3, 4, 6};
    const int count = countCode >= 0 && countCode < std::ssize(kCounts) ? kCounts[countCode] : 0;
    Emitter home(cfg, BlockSucc(cfg->entryBlock, 0));
    IrInstruction* first = BuildInst(cfg, Op::GatherBlock, Reg(RegKind::BLK, 0), {});
    IrInstruction* second = count > kSourcesPerGather
                                ? BuildInst(cfg, Op::GatherBlock, Reg(RegKind::BLK, 1), {})
                                : nullptr;
    for (int stream = 0; stream < count; ++stream) {
        IrInstruction* gather = stream < kSourcesPerGather ? first : second;
        SetSource(cfg, gather, gather->srcCount + 1, PlaceFetchIndex(home, stream)[kX]);
    }
    home.Add(first);
    if (!second) return first;
    SetSource(cfg, second, second->srcCount + 1, Reg(first->dest()));
    return home.Add(second);
}

Op LoadOpcodeFor(RegisterType type) {
    if (type == RegisterType::ImmediateBuffer) return Op::ImmediateBufferLoad;
    return IsOneOf(type, RegisterType::ConstantBuffer, RegisterType::This,
                   RegisterType::IndexedConstantBuffer)
               ? Op::ConstantBufferLoad
               : Op::Load;
}

}  // namespace

Reg TranslateRelativeInputOperand(Emitter& emit, Token* group) {
    Cfg* cfg = emit.cfg;
    cfg->idxFlags.set(cfg->stage == Stage::Vertex ? IndexFlag::VertexInputsByAddress
                                                  : IndexFlag::Outputs);
    const Reg address = IndexPlusImmediate(emit, IlParseSource(group)[0]);
    const Reg input = NewIndexRegister(cfg, RegKind::TBI, 0);
    emit.SetIntegerIndex(input, address[kX]);
    return input;
}

Reg TranslateFetchOperand(Emitter& emit, Token* group, const FetchCorrection& correction) {
    Cfg* cfg = emit.cfg;
    const auto [stream, element] = IlParseSource(group);
    if (stream.addressing() == il::Relative::Index || element.addressing() == il::Relative::Index) {
        CompilerAbort(cfg->compiler, Status::UnsupportedIndexing);
    }
    if (stream.byRegister()) return FetchFromIndexedStream(emit, stream, element);

    const int streamNumber = IlRegisterNumber(stream.token, cfg->compiler);
    if (element.byRegister()) return FetchIndexedElement(emit, streamNumber, element);
    if (InputsAreCached(cfg)) return CachedInput(cfg, stream, element);
    return FetchDirect(emit, streamNumber, IlRegisterNumber(element.token, cfg->compiler),
                       correction);
}

void IndexedFetchSource(Emitter& emit, const Token* indexGroup, int baseOffset, Reg result,
                        int countCode) {
    Cfg* cfg = emit.cfg;
    if (baseOffset < 0 || baseOffset >= cfg->classEnd[kTempClass])
        CompilerAbort(cfg->compiler, Status::BadProgram);
    IrInstruction*& block = cfg->il.fetchConstantBlock;
    if (!block) block = GatherFetchIndices(cfg, countCode);
    const Reg index = NewIndexRegister(cfg, RegKind::TBI, kFirstFetchRegister + baseOffset);
    emit.SetIntegerIndex(index, SourceOf(cfg, indexGroup));
    emit(Op::Move, result.Only(kX), {index, Reg(block->dest())});
}

Reg TranslateIndexedOperand(Emitter& emit, Token* group, const LoopStack& loops, Reg loopIndex) {
    Compiler* compiler = emit.cfg->compiler;
    const auto [file, element] = IlParseSource(group);
    RegisterType type = file.type();
    int number = IlRegisterNumber(group, compiler);
    if (IlIsMemoryRegister(type)) RequireExtendedIl(emit.cfg);

    if (element.token && file.byRegister()) {
        LoadAddressRegister(emit, file.relative);
        type = RegisterType::IndexedConstantBuffer;
        number = file.value;
    } else if (!element.token && type == RegisterType::ConstantBuffer) {
        number = AddIndexedReserveC(emit.cfg, number);
        StageMarkResource(number, compiler);
    } else if (!element.token && type == RegisterType::This) {
        type = RegisterType::ConstantBuffer;
        number = compiler->target->TargetIlCbRegisterB(compiler);
    }
    return BuildIndexedLoad(emit, element.token ? element : file, number, type, loops, loopIndex);
}

Reg BuildIndexedLoad(Emitter& emit, const IlRegisterPart& addressing, int number, RegisterType type,
                     const LoopStack& loops, Reg loopIndex) {
    Cfg* cfg = emit.cfg;
    const bool indexedFile = type == RegisterType::IndexedConstantBuffer;
    Reg file(indexedFile ? RegKind::CF_INDEX : KindOf(cfg, type), number);
    const Op op = LoadOpcodeFor(type);

    Source address;
    if (addressing.byRegister()) {
        address = IndexOffset(emit, type, IndexSource(cfg, addressing.relative), addressing.value);
        if (indexedFile) file.number = 1;
    } else if (addressing.addressing() == il::Relative::None) {
        address = DirectAddress(type, addressing.value);
    } else {
        if (!loopIndex) CompilerAbort(cfg->compiler, Status::UnsupportedIndexing);
        if (!loops.empty()) loops.back()->loopFlagB = true;
        address = loopIndex;
    }

    const Reg result = NewTemp(cfg);
    IrInstruction* load;
    if (op == Op::ImmediateBufferLoad && addressing.byRegister()) {
        load = BuildInst(cfg, op, result, {address, Reg(file.kind, -1)});
    } else {
        load = BuildInst(cfg, op, result, {file, address});
        if (addressing.byRegister()) LegaliseAddress(emit, load, 2);
    }
    load->classData.fetch.fetchConstant = number;
    emit.Add(load);
    return result;
}

}  // namespace k17::sc
