// Constant registers whose values are known at compile time, from the program or from the client.
#include "core/client_records.h"
#include "frontend/translator.h"

namespace k17::sc {
namespace {

using il::RegisterType;

// Calls visit(type, register number, values) for each of the client's constants of this stage.
template <typename Visitor>
void ForEachClientConstant(const Cfg* cfg, Visitor visit) {
    const CompilerHandle* handle = cfg->compiler->handle;
    const bool vertex = ProgramIsVertexLike(cfg) || cfg->stage == Stage::Geometry;
    for (int i = 0; i < StageInfoCountC(handle, vertex); ++i) {
        visit(RegisterType::BoolConstant, i, ConstantVector{StageInfoWord(handle, vertex, i)});
    }
    for (int i = 0; i < StageInfoCountA(handle, vertex); ++i) {
        const IntConstantRecord& record = StageInfoEntry(handle, vertex, i);
        visit(RegisterType::IntConstant, record.reg, record.values);
    }
    for (int i = 0; i < StageInfoCountB(handle, vertex); ++i) {
        visit(RegisterType::FloatConstant, i, StageInfoVector(handle, vertex, i));
    }
}

LiteralTag TagOf(Cfg* cfg, RegisterType type) {
    switch (type) {
    case RegisterType::BoolConstant:
        return LiteralTag::Boolean;
    case RegisterType::FloatConstant:
        return LiteralTag::Float;
    case RegisterType::IntConstant:
    case RegisterType::Literal:
        return LiteralTag::Integer;
    default:
        CompilerAbort(cfg->compiler, Status::BadProgram);
    }
}

}  // namespace

void IlPrefillConstants(Cfg* cfg, IlReader* reader) {
    ForEachClientConstant(cfg, [&](RegisterType type, int number, const ConstantVector& values) {
        if (type == RegisterType::BoolConstant) IlAddBoolConstant(reader, number, values[0] != 0);
        if (type == RegisterType::IntConstant) IlAddLiteral2(reader, number, values);
        if (type == RegisterType::FloatConstant) IlAddLiteral(reader, number, values);
    });
}

void DefineConstantRegister(Cfg* cfg, RegisterType type, int number,
                            std::span<const std::uint32_t> values, bool create) {
    const LiteralTag tag = TagOf(cfg, type);
    const RegKind kind = KindOf(cfg, type);
    VRegTable* table = cfg->regTable;
    const VReg* reg = create ? GetVReg(table, kind, number) : VRegFind(table, kind, number);
    if (!reg) return;

    IrInstruction* definition = reg->FirstDef();
    const bool boolean = tag == LiteralTag::Boolean;
    const int given = boolean ? 1 : static_cast<int>(values.size());
    if (LiteralPoolAddUnique(table, definition, given, values.data()) && !create) return;
    for (int c = 0; c < (boolean ? kComponents : given); ++c) {
        definition->classData.literal.components[c] = {tag, values[boolean ? 0 : c]};
        definition->classData.literal.setKnown(c, true);
    }
}

void DefineClientConstants(Cfg* cfg) {
    ForEachClientConstant(cfg, [&](RegisterType type, int number, const ConstantVector& values) {
        DefineConstantRegister(cfg, type, number, values, false);
    });
}

}  // namespace k17::sc
