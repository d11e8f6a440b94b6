// The table of virtual registers, with the hashing of its literal pools.
#include <bit>
#include <utility>

#include "core/cfg.h"
#include "model/target.h"

namespace k17::sc {
namespace {

constexpr std::uint32_t kInitialBuckets = 16;
// The outputs of the first of two merged stages lie behind those of the second.
constexpr int kMergedOutputBias = 32;

std::uint32_t HashRegister(VReg* reg) {
    return static_cast<std::uint32_t>(reg->number) + static_cast<std::uint32_t>(reg->kind);
}

int CompareRegisters(VReg* a, VReg* b) {
    return a->kind != b->kind || a->number != b->number || a->variant != b->variant;
}

// A sum, so that the order of the values does not matter. Floats end in many zero bits, which the
// bucket mask would see alone.
template <int Count>
std::uint32_t HashLiteral(IrInstruction* literal) {
    std::uint32_t sum = 0;
    for (int c = 0; c < Count; ++c) sum += literal->classData.literal.components[c].value;
    if (sum == 0) return 0;
    const auto zeros = static_cast<std::uint32_t>(std::countr_zero(sum));
    return sum >> zeros ^ zeros;
}

int FindValue(const LiteralRecord& record, TypedConstant wanted) {
    if (wanted.tag == LiteralTag::Reference) return -1;
    for (int c = 0; c < kComponents; ++c) {
        if (record.known(c) && record.components[c].value == wanted.value) return c;
    }
    return -1;
}

template <int Count>
int CompareLiterals(IrInstruction* stored, IrInstruction* key) {
    if (!stored->live() || !key->live()) return 1;
    Swizzle positions = Swizzle::None();
    for (int k = 0; k < Count; ++k) {
        const int position =
            FindValue(stored->classData.literal, key->classData.literal.components[k]);
        if (position < 0) return 1;
        positions[k] = static_cast<std::uint8_t>(position);
    }
    stored->operand(1).select = positions;
    return 0;
}

template <int Count>
void InitLiteralPool(VRegTable* table) {
    HashSetInit(table->Pool(Count), table->compiler->irArena(), CompareLiterals<Count>,
                HashLiteral<Count>, kInitialBuckets);
}

// A client that merges stages gives each its own output record; CompilerCompile never does.
bool MergesStages(const Cfg* cfg) {
    const CompilerHandle* handle = cfg->compiler->handle;
    return handle && handle->outputs[0] != handle->outputs[1];
}

bool IsSecondMergedStage(const Cfg* cfg) {
    return cfg->flags.hasAny(CfgFlag::StopAtEmit, CfgFlag::EmitEndsBlock,
                             CfgFlag::StopAtEmitMerged);
}

}  // namespace

void VRegTableInit(VRegTable* table, bool isVertex) {
    Compiler* compiler = table->compiler;
    Arena* arena = compiler->irArena();
    HashSetInit(&table->regs, arena, CompareRegisters, HashRegister, kInitialBuckets);
    InitLiteralPool<1>(table);
    InitLiteralPool<2>(table);
    InitLiteralPool<3>(table);
    InitLiteralPool<4>(table);
    ArenaArrayInit(&table->list1, arena);
    ArenaArrayInit(&table->list2, arena);
    table->keyReg = ArenaNew<VReg>(arena, 0, RegKind::R, 0, compiler);
    table->keyInst = InstCreate(Op::ConstantLoad, compiler);
    table->isVertex = isVertex;
    table->tempLimit = compiler->target->TargetMaxTemps(compiler);
    compiler->regSerial = 0;
    compiler->tempCounter = 1;
    compiler->constRegCounter = 0;
}

void VRegTableClearAll(VRegTable* table) {
    HashIter<VReg*> iter;
    for (HashIterInit(&iter, &table->regs); iter.current; HashIterNext(&iter)) {
        ArenaDelete(iter.current);
    }
}

void VRegTableDtor(VRegTable* table) {
    if (!table->regs.buckets) return;
    VRegTableClearAll(table);
    HashSetClear(&table->regs);
}

void VRegKeyNormalize(const VRegTable* table, RegKind* kind, int* number) {
    // A negative alias number stands for none.
    if (*kind != RegKind::PIVO || *number < 0) return;
    if (*number != table->epAliasNumber && *number != table->esAliasNumber) return;
    *kind = *number == table->epAliasNumber ? RegKind::EP : RegKind::ES;
    *number = 0;
}

VReg* VRegFind(VRegTable* table, RegKind kind, int number, int variant) {
    VRegKeyNormalize(table, &kind, &number);
    VReg* key = table->keyReg;
    key->kind = kind;
    key->number = number;
    key->variant = variant;
    return HashSetFind(&table->regs, key);
}

VReg* VRegCreate(VRegTable* table, RegKind kind, int number, int variant) {
    VRegKeyNormalize(table, &kind, &number);
    VReg* reg = RegKindCreate(number, kind, variant, table->compiler);
    HashSetInsert(&table->regs, reg);
    return reg;
}

VReg* VRegNewTemp(VRegTable* table) {
    return VRegCreate(table, RegKind::R, table->compiler->NewSyntheticNumber());
}

VReg* GetVReg(VRegTable* table, RegKind kind, int number, int variant) {
    const Cfg* cfg = table->compiler->cfg;
    if (!cfg->has(CfgFlag::Translated)) {
        if (kind == RegKind::PIVO && CfgUsesIndexedTemps(cfg)) number += kMergedOutputBias;
        if (kind == RegKind::K && number >= 0 && CfgUsesIndexedConsts(cfg)) {
            number += cfg->constBias + 1;
        }
    }
    VReg* found = VRegFind(table, kind, number, variant);
    return found ? found : VRegCreate(table, kind, number, variant);
}

bool CfgUsesIndexedTemps(const Cfg* cfg) { return MergesStages(cfg) && !IsSecondMergedStage(cfg); }

bool CfgUsesIndexedConsts(const Cfg* cfg) { return MergesStages(cfg) && IsSecondMergedStage(cfg); }

bool IsRelIndexKindGroup(const VRegTable*, RegKind kind) {
    return IsOneOf(kind, RegKind::RTA, RegKind::CLD, RegKind::CUD, RegKind::VPA);
}

}  // namespace k17::sc
