// Finds the tokens of a register group, and reads and changes their fields.
#include "frontend/il_operand.h"

#include <utility>

#include "core/compiler.h"
#include "model/target.h"

namespace k17::sc {
namespace {

using il::RegisterType;
using il::Token;

// Where targets without a fog register keep the fog coordinate.
constexpr int kFoldedFogRegister = 15;

// `indexTokens` tells the length of an index register's group from its first token.
Token* ParsePart(Token* token, int extraTokens, int (*indexTokens)(Token), IlRegisterPart* part) {
    *part = {token};
    Token* next = token + 1;
    if (IlHasModifier(token)) part->modifier = next++;
    next += extraTokens;
    if (part->addressing() == il::Relative::Index) {
        part->relative = next++;
    } else if (part->byRegister()) {
        part->relative = next;
        next += 1 + indexTokens(*next);
    }
    if (il::reg::kHasImmediate.test(*token)) {
        part->immediate = next++;
        part->value = static_cast<int>(*part->immediate);
    } else if (!part->byRegister()) {
        part->value = static_cast<int>(il::reg::kNumber.get(*token));
    }
    return next;
}

}  // namespace

Token* IlParseRegisterGroup(Token* group, IlSourceParts* parts) {
    const auto alwaysOne = [](Token) { return 1; };
    Token* next = ParsePart(group, 0, alwaysOne, &(*parts)[0]);
    if (il::reg::kSecondDimension.test(*group)) next = ParsePart(next, 0, alwaysOne, &(*parts)[1]);
    return next;
}

IlRegisterPart IlParseDestination(Token* group) {
    IlRegisterPart part;
    ParsePart(group, IlDstExtraTokens(*group), IlDstIndexTokens, &part);
    return part;
}

int IlDstExtraTokens(Token destination) {
    return il::reg::kSecondDimension.test(destination) &&
           IsOneOf(il::TypeOf(destination), RegisterType::Input, RegisterType::InputControlPoint,
                   RegisterType::OutputControlPoint);
}

int IlDstIndexTokens(Token indexRegister) {
    const bool secondDimension = il::RelativeOf(indexRegister) == il::Relative::None &&
                                 il::reg::kSecondDimension.test(indexRegister);
    return il::reg::kHasModifier.test(indexRegister) + secondDimension +
           il::reg::kHasImmediate.test(indexRegister);
}

int IlRegisterNumber(const Token* group, const Compiler* compiler) {
    if (il::TypeOf(*group) == RegisterType::Fog &&
        compiler->target->has(Capability::FoldTextureInputType)) {
        return kFoldedFogRegister;
    }
    return static_cast<std::int16_t>(il::reg::kNumber.get(*group));
}

bool IlDstWritesConstant(const Token* group) {
    for (int c = 0; c < kComponents; ++c) {
        if (IsOneOf(IlDstComponentMode(group, c), il::Write::Zero, il::Write::One)) return true;
    }
    return false;
}

int IlSrcComponentSelect(const Token* group, int component) {
    if (component < 0 || component >= kComponents) return -1;
    return static_cast<int>(il::src::SelectOf(component).get(IlSrcModifier(group)));
}

bool IlIsMemoryRegister(RegisterType type) {
    return IsOneOf(type, RegisterType::IndexedTemp, RegisterType::Persistent, RegisterType::Global);
}

bool IlSourceIsSpecialRegister(const Token* group) {
    const RegisterType type = il::TypeOf(*group);
    return IlIsMemoryRegister(type) ||
           IsOneOf(type, RegisterType::ConstantBuffer, RegisterType::This);
}

int IlOperandRegisterRepeat(il::Opcode opcode, int position) {
    using enum il::Opcode;
    static constexpr struct {
        il::Opcode opcode;
        std::array<int, 4> repeats;
    } kMatrixOperands[] = {
        {Determinant, {0, 3, 0, 0}}, {Transpose, {3, 3, 0, 0}}, {Matrix4x4, {0, 0, 3, 0}},
        {Matrix3x4, {0, 0, 3, 0}},   {Matrix4x3, {0, 0, 2, 0}}, {Matrix3x3, {0, 0, 2, 0}},
        {Matrix3x2, {0, 0, 1, 0}},
    };
    for (const auto& row : kMatrixOperands) {
        if (row.opcode == opcode && position < std::ssize(row.repeats))
            return row.repeats[position];
    }
    return 0;
}

bool IlHasExtraSourcePair(Token instruction) {
    using enum il::Opcode;
    const il::Opcode opcode = il::OpcodeOf(instruction);
    if (IsOneOf(opcode, SampleInfo, SamplePosition)) {
        return il::instruction::kQueryIndexed.test(instruction);
    }
    const bool resourceAccess =
        il::InRange(opcode, ResourceLoad, ResourceSampleCompareLodZero) ||
        opcode == ResourceGather ||
        il::InRange(opcode, ResourceSampleCompareLod, ResourceSampleCompareBias) ||
        il::InRange(opcode, ResourceGatherCompare, ResourceGatherOffsetCompare);
    return resourceAccess && il::instruction::kIndexedResource.test(instruction);
}

void IlRewriteRegister(Token* group, RegisterType type, int number, Compiler* compiler) {
    // Beyond 16 bits the numbers of the translator's temporaries would meet the program's own.
    if (!std::in_range<std::int16_t>(number)) CompilerAbort(compiler, Status::ProgramTooLong);
    *group = il::RegisterToken(type, number) | (*group & il::reg::kHasModifier.mask());
}

}  // namespace k17::sc
