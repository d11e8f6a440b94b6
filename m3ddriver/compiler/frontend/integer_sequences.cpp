// Fixed sequences for unsigned division, and for the threads of a compute program.
#include "frontend/fixed_sequences.h"
#include "model/target.h"

namespace k17::sc {
namespace {

// Local memory beyond this many words is addressed by thread alone.
constexpr int kLocalMemoryWords = 2048;

// The scalar unit computes one component at a time.
void PerComponent(Emitter& emit, Op op, Reg result, const Source& a,
                  const std::optional<Source>& b = {}) {
    for (int c = 0; c < kComponents; ++c) {
        if (b) {
            emit(op, result.Only(c), {a[c], (*b)[c]});
        } else {
            emit(op, result.Only(c), {a[c]});
        }
    }
}

// The definition of a new literal register whose values the driver fills in.
IrInstruction* NewDriverConstant(Cfg* cfg) {
    IrInstruction* constant =
        VRegCreate(cfg->regTable, RegKind::K, NextFreeTempNumber(cfg->regTable))->FirstDef();
    constant->classData.literal.components.fill({LiteralTag::Integer, 0});
    constant->classData.literal.immMask = 0;
    constant->flags0.set(InstFlag::Control);
    return constant;
}

Reg SharedConstant(Cfg* cfg) {
    if (!cfg->il.sharedConstant) cfg->il.sharedConstant = NewDriverConstant(cfg);
    return Reg(cfg->il.sharedConstant->dest());
}

// The integer constant whose x is -1, which counted loops use too.
Reg MinusOneConstant(Cfg* cfg, Compiler* compiler) {
    if (compiler->loopConstantSlot < 0) {
        compiler->loopConstantSlot =
            compiler->target->TargetAllocConstant(RegKind::KI, 3, -1, false, compiler);
    }
    const Reg reg(RegKind::KI, compiler->loopConstantSlot);
    LiteralRecord& literal = Lookup(cfg, reg)->FirstDef()->classData.literal;
    literal.components[kX] = {LiteralTag::Integer, ~0u};
    literal.setKnown(kX, true);
    return reg;
}

bool AddressedByThread(const Cfg* cfg, int alignment) {
    const LocalMemory& memory = cfg->il.localMemory;
    const int rowSize =
        alignment > 0 ? (memory.size + alignment - 1) / alignment * alignment : memory.size;
    return memory.perThreadRows || memory.rows * rowSize > kLocalMemoryWords;
}

}  // namespace

// Refines the hardware's estimate of 2^32 / denominator by its own error, multiplies, and corrects
// a quotient that is one too small.
void EmitUnsignedDivide(Cfg* cfg, VReg* destination, WriteMask mask, VReg* numerator,
                        Swizzle numeratorSelect, VReg* denominator, Swizzle denominatorSelect,
                        bool quotient, Block* block) {
    Emitter emit(cfg, block);
    const Source n = Reg(numerator)[numeratorSelect];
    const Source d = Reg(denominator)[denominatorSelect];
    const Reg estimate = NewTemp(cfg), low = NewTemp(cfg), high = NewTemp(cfg);
    const Reg scratch = NewTemp(cfg), error = NewTemp(cfg), result = NewTemp(cfg);

    PerComponent(emit, Op::UnaryI, estimate, d);
    PerComponent(emit, Op::UintMulLow, low, d, estimate);
    PerComponent(emit, Op::UintMulHigh, high, d, estimate);
    emit(Op::IntSub, scratch, {Int(0), low});
    emit(Op::IntCndE, low, {high, scratch, low});
    PerComponent(emit, Op::UintMulHigh, error, low, estimate);
    emit(Op::IntSub, scratch, {estimate, error});
    emit(Op::IntAdd, low, {error, estimate});
    emit(Op::IntCndE, low, {high, low, scratch});

    const Reg guess = estimate, remainder = high, tooSmall = error;
    PerComponent(emit, Op::UintMulHigh, guess, low, n);
    PerComponent(emit, Op::UintMulLow, scratch, guess, d);
    emit(Op::IntSub, remainder, {n, scratch});
    if (quotient) {
        emit(Op::IntAdd, scratch, {guess, Int(1)});
    } else {
        emit(Op::IntSub, scratch, {remainder, d});
    }
    emit(Op::UintSetGe, tooSmall, {remainder, d});
    emit(Op::IntCndE, result, {tooSmall, quotient ? guess : remainder, scratch});
    // Division by zero gives all ones.
    emit(Op::IntCndE, result, {d, Int(~0u), result});

    emit(Op::MoveS, low, {n});
    emit(Op::MoveS, high, {d});
    emit(quotient ? Op::UintDivTernary : Op::UintModTernary, Reg(destination).Masked(mask),
         {low, high, result});
}

void AttachSharedConstant(IrInstruction* inst, int index, Cfg* cfg) {
    SetSource(cfg, inst, index, SharedConstant(cfg)[kX]);
}

IrInstruction* EmitThreadAddress(Cfg* cfg, Compiler* compiler, IrInstruction** move) {
    Emitter emit(cfg, cfg->entryBlock);
    const Reg address = NewTemp(cfg);
    IrInstruction* group = BuildInst(cfg, Op::And, address.Only(kY), {Reg(RegKind::T_BIDF, 0)[kX]});
    AttachSharedConstant(group, 2, cfg);
    emit.Add(group);
    emit(Op::And, address.Only(kZ),
         {Reg(RegKind::I_TIDF, 0)[kX], Int(compiler->target->TargetAlignWidth(compiler) - 1)});
    const Reg shared = NewIndexRegister(cfg, RegKind::SBI, cfg->il.localMemory.registerNumber);
    IrInstruction* load = emit.SetIntegerIndex(shared, address[kY]);
    *move = emit(Op::Move, address.Only(kX), {shared[kX]});
    return load;
}

IrInstruction* BuildSyncInstruction(Reg temp, IrInstruction* store, Cfg* cfg, Compiler* compiler) {
    IrInstruction* sync = BuildInst(cfg, Op::Synchronise, Reg(RegKind::F_T, 0), {});
    sync->classData.auxWord = 1;
    if (compiler->target->TargetIlDeclFlag()) return sync;

    store->flags0.set(InstFlag::Keep);
    Swizzle select(kX, kY, kZ, kX);
    if (AddressedByThread(cfg, compiler->target->TargetAlignWidth(compiler))) {
        select[kY] = kX;
        VReg* old = store->operand(1).reg;
        if (old && old->IsBufferIndex()) {
            VReg* shared = GetVReg(cfg->regTable, RegKind::SR, cfg->il.localMemory.registerNumber);
            VRegRemoveUse(old, store);
            InstSetOperand(store, 1, shared);
            VRegAddUser(shared, 1, store);
        }
    }
    SetSource(cfg, sync, 1, temp[select]);
    SetSource(cfg, sync, 2, MinusOneConstant(cfg, compiler));
    return sync;
}

void EmitResourceCounterBase(int resource, Cfg* cfg, Compiler* compiler) {
    if (!cfg->extraTable || resource < 0 || resource >= cfg->extraTableSize) {
        CompilerAbort(compiler, Status::BadProgram);
    }
    ResourceInfo& info = cfg->extraTable[resource];
    info.constant = NewDriverConstant(cfg);

    Emitter emit(cfg, cfg->entryBlock);
    const Reg base = NewTemp(cfg);
    emit(Op::ResourceUnaryA, base.Span(kX, kY), {Int(~0u)});
    emit(Op::WholeVectorG, base.Only(kX),
         {Reg(RegKind::H_WID, 0)[kX], Int(compiler->target->TargetAlignWidth(compiler)), base[kX]});
    emit(Op::WholeVectorF, base.Only(kY), {base[kX], Reg(info.constant->dest())[kX]});
    info.tempNumber = base.number;
}

}  // namespace k17::sc
