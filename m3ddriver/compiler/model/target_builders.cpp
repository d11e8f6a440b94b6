// The IR that the translator asks this GPU's target for: conditions and vertex fetches.
#include <cmath>

#include "core/ir.h"
#include "frontend/frontend.h"
#include "frontend/ir_emitter.h"
#include "model/shader_key.h"
#include "model/target_hw.h"

namespace k17::sc {
namespace {

// The comparison that is false when a relation holds.
struct InverseComparison {
    Op floatOp;
    Op integerOp;
    bool swapped;
};

// By il::Relation.
constexpr InverseComparison kInverseComparisons[] = {
    {Op::SetE, Op::IntSetE, false},    // not equal
    {Op::SetNe, Op::IntSetNe, false},  // equal
    {Op::SetGt, Op::IntSetGt, true},   // greater or equal
    {Op::SetGe, Op::IntSetGe, true},   // greater
    {Op::SetGt, Op::IntSetGt, false},  // less or equal
    {Op::SetGe, Op::IntSetGe, false},  // less
};

const InverseComparison& InverseOf(int relation, Compiler* compiler) {
    if (relation < 0 || relation >= std::ssize(kInverseComparisons))
        CompilerAbort(compiler, Status::BadProgram);
    return kInverseComparisons[relation];
}

Source ComparedOperand(Cfg* cfg, IlRegisterRef reference, Swizzle select, const il::Token* group) {
    return {.reg = Reg(CfgOutputSlot(cfg, reference.type), reference.number),
            .select = select,
            .group = group};
}

// Appends a comparison into one component, and returns the condition that holds when it is false.
IrInstruction* CompareAndTest(Emitter emit, Op op, bool swapped, const Source& a, const Source& b,
                              int component) {
    const Reg result =
        emit.Value(op, {swapped ? b : a, swapped ? a : b}, WriteMask::Only(component));
    IrInstruction* condition = BuildInst(emit.cfg, Op::IfZeroTest, {}, {result[component]});
    condition->setCompareKind(CompareKind::Equal);
    return condition;
}

void SetFetchComponents(IrInstruction* fetch, Swizzle codes) {
    for (int c = 0; c < kComponents; ++c) {
        fetch->dest().mask[c] = codes[c] == FetchRequest::kSkip ? Write::Keep : Write::Result;
        switch (codes[c]) {
        case FetchRequest::kOwn:
        case FetchRequest::kSkip:
            fetch->resultSelect[c] = c;
            break;
        case FetchRequest::kZero:
            fetch->resultSelect[c] = kSelectZero;
            break;
        case FetchRequest::kOne:
            fetch->resultSelect[c] = kSelectOne;
            break;
        default:
            fetch->resultSelect[c] = codes[c] - FetchRequest::kFirstComponent;
            break;
        }
    }
}

// Rounded to nearest, a multiple of the divisor could come out just short of its whole quotient.
float ReciprocalRoundedUp(float divisor) {
    const float nearest = 1.0f / divisor;
    return double{nearest} * divisor < 1.0 ? std::nextafter(nearest, 1.0f) : nearest;
}

Source FetchIndex(Cfg* cfg, const FetchRequest& request) {
    // Making the vertex index register appends its definition, which has to precede the fetch.
    const Source index = request.indexTokens ? SourceOf(cfg, request.indexTokens)
                                             : Reg(GetVReg(cfg->regTable, RegKind::SI, 0))[kX];
    if (request.element == -1 || !KeyQueryCode30(request.element, cfg->compiler)) return index;

    // The element advances once for every few vertices.
    const auto divisor = static_cast<float>(KeyQueryWord13(request.element, cfg->compiler));
    Emitter emit(cfg, request.block);
    const Reg quotient = emit.Value(Op::Mul, {index, Float(ReciprocalRoundedUp(divisor))});
    return emit.Value(Op::Floor, {quotient})[kX];
}

}  // namespace

IrInstruction* TargetHw::TargetBuildCondition(int relation, IlRegisterRef a, IlRegisterRef b,
                                              Swizzle select, IlReader* reader, Block* block,
                                              Compiler* owner) {
    Cfg* cfg = owner->cfg;
    const InverseComparison& inverse = InverseOf(relation, owner);
    return CompareAndTest({cfg, block}, inverse.floatOp, inverse.swapped,
                          ComparedOperand(cfg, a, select, IlSourceGroup(reader, 0)),
                          ComparedOperand(cfg, b, select, IlSourceGroup(reader, 1)), kW);
}

IrInstruction* TargetHw::TargetBuildConditionLiteral(int relation, IlRegisterRef a,
                                                     std::uint32_t literal, Swizzle select,
                                                     IlReader* reader, Block* block,
                                                     Compiler* owner) {
    Cfg* cfg = owner->cfg;
    const InverseComparison& inverse = InverseOf(relation, owner);
    const Source value =
        ComparedOperand(cfg, a, select, reader ? IlSourceGroup(reader, 0) : nullptr);
    return CompareAndTest({cfg, block}, inverse.integerOp, inverse.swapped, value, Int(literal),
                          kX);
}

IrInstruction* TargetHw::TargetEmitFetch(Cfg* cfg, const FetchRequest& request) {
    const Source index = FetchIndex(cfg, request);
    int fetches = 0;
    StubSetOne(&fetches);
    IrInstruction* fetch = nullptr;
    for (int offset = 0; offset < fetches; ++offset) {
        fetch =
            BuildInst(cfg, Op::VertexFetch, RegisterOf(cfg, &request.destinationToken), {index});
        fetch->classData.fetch.fetchConstant = request.element;
        fetch->classData.fetch.elementOffset = offset;
        SetFetchComponents(fetch, Swizzle(request.componentCodes));
        AppendTranslatedInst(cfg, fetch, request.block);
    }
    return fetch;
}

// Called while SSA form is built, so the index is given by its definer.
IrInstruction* TargetHw::TargetCreateInputLoad(int number, Compiler* owner) {
    IrInstruction* fetch = InstCreate(Op::VertexFetch, owner);
    fetch->classData.fetch.fetchConstant = number;
    fetch->dest().number = number;
    IrInstruction* vertexIndex = CfgParameterDecl(owner->cfg, 0);
    InstAddUse(fetch, 1, vertexIndex, false, owner);
    InstCountUse(vertexIndex, owner->cfg);
    fetch->operand(1).select = Swizzle::Splat(kX);
    return fetch;
}

}  // namespace k17::sc
