// Finding, making, packing and reading literal constants, and their hardware registers.
#include "core/literals.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/inst_result.h"
#include "core/ir.h"
#include "model/opcode_info.h"
#include "model/target.h"

namespace k17::sc {
namespace {

// A constant-buffer load reads the buffer through source 1 and the register's index through this.
constexpr int kBufferLoadIndexSource = 2;

bool IsReference(TypedConstant value) { return value.tag == LiteralTag::Reference; }

// Zeros of either sign count as equal.
bool SameValue(std::uint32_t a, std::uint32_t b) { return a == b || ((a | b) & ~kSignBit) == 0; }

bool SameConstant(TypedConstant a, TypedConstant b) {
    const bool floats = a.tag == LiteralTag::Float && b.tag == LiteralTag::Float;
    return floats ? SameValue(a.value, b.value) : a == b;
}

// The position of the value, or the number of values.
std::size_t PositionOf(TypedConstant value, std::span<const TypedConstant> values) {
    std::size_t position = 0;
    while (position < values.size() && !SameConstant(values[position], value)) ++position;
    return position;
}

bool HoldsFloat(const IrInstruction* literal, int c, std::uint32_t bits) {
    const TypedConstant held = literal->classData.literal.components[c];
    return literal->classData.literal.known(c) && held.tag == LiteralTag::Float &&
           SameValue(held.value, bits);
}

// The value of a reference is the driver's, so it is not known here.
void StoreValues(LiteralRecord* record, int first, std::span<const TypedConstant> values) {
    for (const TypedConstant& value : values) {
        record->components[first] = value;
        record->setKnown(first++, !IsReference(value));
    }
}

// The number of components in use when they are the leading ones; all four otherwise.
int PooledCount(const IrInstruction* literal) {
    const unsigned mask = literal->classData.literal.immMask;
    return mask != 0 && std::has_single_bit(mask + 1) ? std::popcount(mask) : kComponents;
}

// A pool hit and packing leave the positions of the values here.
Swizzle& FoundPositions(IrInstruction* literal) { return literal->operand(1).select; }

IrInstruction* FindPooled(VRegTable* table, std::span<const TypedConstant> values) {
    table->keyInst->classData.literal = {};
    StoreValues(&table->keyInst->classData.literal, 0, values);
    return HashSetFind(table->Pool(values.size()), table->keyInst);
}

IrInstruction* DeclareLiteral(Cfg* cfg, RegKind kind, int number) {
    IrInstruction* literal = InstCreate(Op::ConstantLoad, cfg->compiler);
    literal->dest().kind = kind;
    literal->dest().number = number;
    cfg->entryBlock->AddDeclaration(literal);
    return literal;
}

int AllocateSlot(Compiler* compiler, LiteralTag tag, int number) {
    return compiler->target->TargetAllocConstant(RegKind::K, static_cast<int>(tag), number, false,
                                                 compiler);
}

void ReadLiteral(IrInstruction* inst, int i, IrInstruction* literal, Cfg* cfg) {
    if (cfg->has(CfgFlag::Ssa)) {
        InstAddUseIfTracked(inst, i, literal, cfg);
    } else {
        InstSetOperand(inst, i, literal->dest().reg);
    }
}

IrInstruction* TryEncodedLiteral(IrInstruction* inst, Cfg* cfg, int i,
                                 const LiteralValues& values) {
    LiteralBits bits;
    for (int k = 0; k < kComponents; ++k) {
        if (values[k].tag != LiteralTag::Float) return nullptr;
        bits[k] = values[k].value;
    }
    IrInstruction* literal = LiteralEncFindOrCreate(cfg, bits, Swizzle::Identity());
    if (!literal) return nullptr;

    ReadLiteral(inst, i, literal, cfg);
    // The old selectors belong to what the source read before.
    Swizzle& select = inst->operand(i).select;
    select = SwizzleIdentityForMask(MaskOfSwizzlePositions(select));
    if (literal->dest().mask != WriteMask::All()) {
        for (int c : select.lanes) {
            if (c >= kUnused) continue;
            literal->dest().mask[c] = Write::Result;
            literal->aux[c] |= 1 << c;
        }
    }
    return literal;
}

// Sorting the values makes requests for the same set meet in one literal.
std::size_t DistinctDescending(const LiteralValues& values, LiteralValues* distinct) {
    std::size_t count = 0;
    for (const TypedConstant& value : values) {
        if (PositionOf(value, std::span(*distinct).first(count)) == count)
            (*distinct)[count++] = value;
    }
    for (std::size_t pass = 1; pass < count; ++pass) {
        for (std::size_t k = 0; k + pass < count; ++k) {
            if (CompareOrder((*distinct)[k], (*distinct)[k + 1])) {
                std::swap((*distinct)[k], (*distinct)[k + 1]);
            }
        }
    }
    return count;
}

IrOperand* SetTagged(IrInstruction* inst, Cfg* cfg, int i, LiteralTag tag,
                     const LiteralBits& bits) {
    return SetOperandImmediate(inst, cfg, i,
                               {{{tag, bits[0]}, {tag, bits[1]}, {tag, bits[2]}, {tag, bits[3]}}});
}

const IrInstruction* LiteralOfSource(const IrInstruction* inst, int i) {
    const IrOperand& source = inst->operand(i);
    const IrInstruction* def = source.def   ? source.def
                               : source.reg ? source.reg->FirstDef()
                                            : nullptr;
    return def && InstIsConstant(def) ? def : nullptr;
}

// Whether the source reads known literal components that pass accept(position, value) wherever
// `skip` takes the result.
template <typename Accept>
bool AllReadComponents(const IrInstruction* inst, int i, WriteMask skip, Accept accept) {
    const IrInstruction* literal = LiteralOfSource(inst, i);
    if (!literal) return false;
    const Swizzle select = inst->operand(i).select;
    for (int k = 0; k < kComponents; ++k) {
        if (skip[k] != Write::Result || !select.uses(k)) continue;
        const int c = select[k];
        if (!literal->classData.literal.known(c) ||
            !accept(k, literal->classData.literal.components[c]))
            return false;
    }
    return true;
}

bool RemapSelectors(const IrInstruction* literal, const LiteralBits& values, Swizzle* select) {
    for (int k = 0; k < kComponents; ++k) {
        if (!select->uses(k) || HoldsFloat(literal, (*select)[k], values[k])) continue;
        std::uint8_t c = 0;
        while (c < kComponents && !HoldsFloat(literal, c, values[k])) ++c;
        if (c == kComponents) return false;
        (*select)[k] = c;
    }
    return true;
}

// The first live constant of `list2` that holds the values under selectors that `fits` accepts;
// it is then read whole, through those selectors.
template <typename Fits>
IrInstruction* FindDefinedConstant(VRegTable* table, const LiteralBits& values, Swizzle* select,
                                   Fits fits) {
    for (IrInstruction* literal : table->list2) {
        Swizzle remapped = *select;
        if (literal->live() && RemapSelectors(literal, values, &remapped) && fits(remapped)) {
            literal->dest().mask = WriteMask::All();
            *select = remapped;
            return literal;
        }
    }
    return nullptr;
}

bool IsLiveLiteral(const IrInstruction* inst) {
    return inst->live() && InstIsConstant(inst) && inst->dest().kind == RegKind::K;
}

}  // namespace

bool CompareOrder(TypedConstant a, TypedConstant b) {
    if (a.tag != b.tag) return a.tag < b.tag;
    return a.tag == LiteralTag::Float ? a.asFloat() < b.asFloat() : a.value < b.value;
}

IrOperand* SetOperandImmediate(IrInstruction* inst, Cfg* cfg, int i, const LiteralValues& values) {
    if (IrInstruction* encoded = TryEncodedLiteral(inst, cfg, i, values)) return &encoded->dest();

    LiteralValues storage;
    const std::span distinct(storage.data(), DistinctDescending(values, &storage));
    IrOperand& source = inst->operand(i);
    const Swizzle mapping = Swizzle::From([&](int k) -> std::size_t {
        if (source.select[k] == kUnused) return kUnused;
        return PositionOf(values[k], distinct);
    });

    Swizzle positions;
    if (cfg->has(CfgFlag::Ssa)) {
        ReadLiteral(inst, i, LiteralFindOrCreateN(cfg->regTable, distinct, &positions), cfg);
    } else {
        InstSetOperand(inst, i, LiteralRegisterN(cfg->regTable, distinct, &positions));
    }
    source.select = SwizzleCompose(positions, mapping);
    return &source;
}

IrOperand* SetOperandImmediateF32(IrInstruction* inst, Cfg* cfg, int i, float x, float y, float z,
                                  float w) {
    return SetTagged(inst, cfg, i, LiteralTag::Float,
                     std::bit_cast<LiteralBits>(std::array{x, y, z, w}));
}

IrOperand* SetOperandImmediateI32(IrInstruction* inst, Cfg* cfg, int i, std::uint32_t x,
                                  std::uint32_t y, std::uint32_t z, std::uint32_t w) {
    return SetTagged(inst, cfg, i, LiteralTag::Integer, {x, y, z, w});
}

IrOperand* SetOperandImmediateTag1(IrInstruction* inst, Cfg* cfg, int i, std::uint32_t x,
                                   std::uint32_t y, std::uint32_t z, std::uint32_t w) {
    return SetTagged(inst, cfg, i, LiteralTag::Reference, {x, y, z, w});
}

IrInstruction* LiteralFindOrCreateN(VRegTable* table, std::span<const TypedConstant> values,
                                    Swizzle* select) {
    if (IrInstruction* found = FindPooled(table, values)) {
        *select = FoundPositions(found);
        return found;
    }
    Cfg* cfg = table->compiler->cfg;
    const int number = cfg->has(CfgFlag::LiteralSlotsAssigned)
                           ? AllocateSlot(cfg->compiler, values[0].tag, -1)
                           : NextFreeTempNumber(table);
    IrInstruction* literal = DeclareLiteral(cfg, RegKind::K, number);
    StoreValues(&literal->classData.literal, 0, values);
    LiteralPoolInsertVariants(table, PooledCount(literal), literal);
    *select = Swizzle::Identity();
    return literal;
}

VReg* LiteralRegisterN(VRegTable* table, std::span<const TypedConstant> values, Swizzle* select) {
    Compiler* compiler = table->compiler;
    const int count = static_cast<int>(values.size());
    if (IrInstruction* found = FindPooled(table, values)) {
        *select = FoundPositions(found);
        return found->dest().reg;
    }
    if (compiler->target->has(Capability::PackLiterals) &&
        std::ranges::none_of(values, IsReference)) {
        IrInstruction* start = compiler->cfg->entryBlock->declMark;
        if (IrInstruction* packed = LiteralPackInto(start, count, table->keyInst, table)) {
            *select = FoundPositions(packed);
            LiteralPoolInsertVariants(table, PooledCount(packed), packed);
            return packed->dest().reg;
        }
    }
    VReg* reg = VRegCreate(table, RegKind::K, NextFreeTempNumber(table));
    StoreValues(&reg->FirstDef()->classData.literal, 0, values);
    LiteralPoolInsertVariants(table, count, reg->FirstDef());
    *select = Swizzle::Identity();
    return reg;
}

IrInstruction* LiteralPackInto(IrInstruction* start, int count, const IrInstruction* key,
                               VRegTable*) {
    for (IrInstruction* inst = start; inst && !inst->is(OpClass::BlockBegin); inst = inst->Prev()) {
        const int used = PooledCount(inst);
        if (!IsLiveLiteral(inst) || used + count > kComponents) continue;
        // A reference is not marked as known, so its component only looks free.
        if (std::ranges::any_of(inst->classData.literal.components, IsReference)) return nullptr;
        StoreValues(&inst->classData.literal, used,
                    std::span(key->classData.literal.components).first(count));
        FoundPositions(inst) = Swizzle::From([&](int k) { return k < count ? used + k : kUnused; });
        return inst;
    }
    return nullptr;
}

void LiteralPoolInsertVariants(VRegTable* table, int count, IrInstruction* literal) {
    // Every subset of the components, as bits; those of the first n components stand last.
    constexpr unsigned kSubsets[] = {0b1111, 0b1011, 0b1101, 0b1110, 0b1001, 0b1010, 0b1100, 0b1000,
                                     0b0111, 0b0101, 0b0110, 0b0100, 0b0011, 0b0010, 0b0001};
    const LiteralRecord whole = literal->classData.literal;
    for (unsigned subset : std::span(kSubsets).last((1u << count) - 1)) {
        // The pool hashes the leading components, so the subset stands there meanwhile.
        literal->classData.literal = {};
        int size = 0;
        for (int c = 0; c < kComponents; ++c) {
            if ((subset >> c & 1) != 0)
                literal->classData.literal.components[size++] = whole.components[c];
        }
        HashSetInsert(table->Pool(size), literal);
    }
    literal->classData.literal = whole;
}

void LiteralPoolRemove(VRegTable* table, IrInstruction* literal) {
    const int leading = std::min(std::countr_one(literal->classData.literal.immMask), kComponents);
    if (leading > 0) HashSetRemove(table->Pool(leading), literal);
}

IrInstruction* LiteralEncFindOrCreate(Cfg* cfg, const LiteralBits& values, Swizzle select) {
    const auto floats = std::bit_cast<std::array<float, kComponents>>(values);
    std::uint32_t encoding = 0;
    if (!cfg->compiler->target->TargetLiteralMatch(floats.data(), &encoding, select,
                                                   cfg->compiler)) {
        return nullptr;
    }

    VRegTable* table = cfg->regTable;
    LiteralValues wanted;
    for (int k = 0; k < kComponents; ++k) wanted[k] = {LiteralTag::Float, values[k]};
    for (IrInstruction* literal : table->list1) {
        bool matches = literal->live() && literal->classData.literal.encWord == encoding;
        for (int k = 0; k < kComponents; ++k) {
            matches = matches &&
                      (!select.uses(k) || literal->classData.literal.components[k] == wanted[k]);
        }
        if (matches) return literal;
    }

    const int number = NextFreeTempNumber(table);
    IrInstruction* literal = cfg->has(CfgFlag::Ssa)
                                 ? DeclareLiteral(cfg, RegKind::ENC, number)
                                 : VRegCreate(table, RegKind::ENC, number)->FirstDef();
    literal->classData.literal.encWord = encoding;
    StoreValues(&literal->classData.literal, 0, wanted);
    table->list1.push_back(literal);
    return literal;
}

IrInstruction* LiteralConstantRegister(VRegTable* table, RegKind kind, int number) {
    VReg* reg = GetVReg(table, kind, number);
    for (IrInstruction* def : reg->defs) {
        if (def->live()) return def;
    }
    IrInstruction* literal = DeclareLiteral(table->compiler->cfg, kind, number);
    InstSetOperand(literal, 0, reg);
    VRegAddDef(reg, literal);
    VRegSetDestLocation(reg, literal);
    return literal;
}

bool OperandLiteralMatches(const IrInstruction* inst, int i, WriteMask skip,
                           const LiteralBits& values) {
    return AllReadComponents(
        inst, i, skip, [&](int k, TypedConstant read) { return SameValue(read.value, values[k]); });
}

bool OperandLiteralValues(const IrInstruction* inst, int i, WriteMask skip, TypedConstant* out) {
    TypedConstant splat;
    const bool uniform = AllReadComponents(inst, i, skip, [&](int, TypedConstant read) {
        if (splat.tag == LiteralTag::None) splat = read;
        return SameValue(read.value, splat.value);
    });
    if (!uniform || splat.tag == LiteralTag::None) return false;
    if (InstOperandAbsolute(inst, i)) splat.value &= ~kSignBit;
    if (InstOperandNegated(inst, i)) splat.value ^= kSignBit;
    *out = splat;
    return true;
}

bool OperandLiteralNonNegative(const IrInstruction* inst, int i) {
    return AllReadComponents(inst, i, WriteMask::All(), [](int, TypedConstant read) {
        return read.tag == LiteralTag::Float && read.asFloat() >= 0.0f;
    });
}

bool FoldLiteralOperand(const IrInstruction* inst, int i, const IrInstruction* other,
                        Compiler* compiler) {
    const IrInstruction* literal = LiteralOfSource(inst, i);
    if (!literal || !OpInfoCanFold(compiler, other)) return false;
    const RegKind kind = literal->dest().kind;
    const bool negated = InstOperandNegated(inst, i);
    if (kind == RegKind::ENC ? negated : !IsOneOf(kind, RegKind::C, RegKind::K)) return false;

    const WriteMask written = MaskFromCompSet(WrittenLanes(other));
    return AllReadComponents(inst, i, written, [&](int, TypedConstant read) {
        return compiler->target->TargetLiteralAllowed(negated ? read.value ^ kSignBit : read.value);
    });
}

IrInstruction* LiteralFindInPool(VRegTable* table, const LiteralBits& values, Swizzle select) {
    return FindDefinedConstant(table, values, &select,
                               [&](Swizzle remapped) { return remapped == select; });
}

IrInstruction* LiteralFindRemapped(VRegTable* table, const LiteralBits& values, Swizzle* select) {
    return FindDefinedConstant(table, values, select, [&](Swizzle remapped) {
        return table->compiler->target->TargetLiteralFits(remapped);
    });
}

bool LiteralPoolAddUnique(VRegTable* table, IrInstruction* literal, int count,
                          const std::uint32_t* values) {
    if (!table->list2.contains(literal)) {
        table->list2.push_back(literal);
        ++table->listCount;
        return false;
    }
    for (int c = 0; c < count; ++c) {
        if (literal->classData.literal.known(c) &&
            literal->classData.literal.components[c].value != values[c]) {
            return true;
        }
    }
    return false;
}

void AssignConstantSlots(Cfg* cfg, Compiler* compiler) {
    for (IrInstruction* literal : cfg->constList) {
        if (!IsLiveLiteral(literal) || !IsReference(literal->classData.literal.components[0]))
            continue;
        const int slot = AllocateSlot(compiler, LiteralTag::Reference, literal->dest().number);
        literal->dest().number = slot;
        if (!compiler->target->TargetUsesConstantBuffers()) continue;

        // From the back, since a patched load leaves the list.
        for (int u = literal->uses->size() - 1; u >= 0; --u) {
            IrInstruction* user = (*literal->uses)[u];
            if (user->is(Op::ConstantBufferLoad)) {
                SetOperandImmediateI32(user, cfg, kBufferLoadIndexSource, slot, slot, slot, slot);
            }
        }
        literal->flags0.set(InstFlag::Keep);
    }
}

void AssignLiteralSlots(Cfg* cfg, Compiler* compiler) {
    for (IrInstruction* literal : cfg->constList) {
        if (!IsLiveLiteral(literal) || !literal->classData.literal.known(0)) continue;
        literal->dest().number = AllocateSlot(
            compiler, literal->classData.literal.components[0].tag, literal->dest().number);
    }
}

}  // namespace k17::sc
