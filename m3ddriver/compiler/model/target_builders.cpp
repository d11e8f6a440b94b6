// The IR that the translator asks this GPU's target for: conditions and vertex fetches.
#include "core/ir.h"
#include "frontend/frontend.h"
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

VReg* RegisterOf(Cfg* cfg, IlRegisterRef reference) {
    return GetVReg(cfg->regTable, CfgOutputSlot(cfg, reference.type), reference.number);
}

VReg* RegisterOf(Cfg* cfg, const il::Token* group) {
    return RegisterOf(
        cfg, {IlRegisterNumber(group, cfg->compiler), static_cast<int>(il::TypeOf(*group))});
}

void SetIlSource(IrInstruction* inst, int i, VReg* reg, Swizzle select, const il::Token* group) {
    InstSetOperand(inst, i, reg);
    TranslateSourceModifiers(&select, group, i, inst);
}

// Appends the comparison, writing one component, and returns the condition that holds when it is
// false.
IrInstruction* AppendAndTest(IrInstruction* compare, int component, Block* block, Cfg* cfg) {
    VReg* result = VRegNewTemp(cfg->regTable);
    InstSetOperand(compare, 0, result);
    compare->dest().mask = WriteMask::Only(component);
    AppendTranslatedInst(cfg, compare, block);

    IrInstruction* condition = InstCreate(Op::IfZeroTest, cfg->compiler);
    InstSetOperand(condition, 1, result);
    condition->operand(1).select = Swizzle::Splat(component);
    condition->setCompareKind(CompareKind::Equal);
    return condition;
}

// The codes of FetchRequest::componentCodes, and the entries of a fetch's component map that stand
// for constants.
constexpr std::uint8_t kCodeOwn = 0, kCodeSkip = 1, kCodeZero = 2, kCodeOne = 3,
                       kCodeFirstComponent = 4;
constexpr std::uint8_t kMapZero = 5, kMapOne = 6;

void SetFetchComponents(IrInstruction* fetch, Swizzle codes) {
    for (int c = 0; c < kComponents; ++c) {
        fetch->dest().mask[c] = codes[c] == kCodeSkip ? Write::Keep : Write::Result;
        switch (codes[c]) {
        case kCodeOwn:
        case kCodeSkip:
            fetch->resultSelect[c] = c;
            break;
        case kCodeZero:
            fetch->resultSelect[c] = kMapZero;
            break;
        case kCodeOne:
            fetch->resultSelect[c] = kMapOne;
            break;
        default:
            fetch->resultSelect[c] = codes[c] - kCodeFirstComponent;
            break;
        }
    }
}

void SetFetchIndex(IrInstruction* inst, const FetchRequest& request, Cfg* cfg) {
    if (request.indexTokens) {
        SetIlSource(inst, 1, RegisterOf(cfg, request.indexTokens), Swizzle::Identity(),
                    request.indexTokens);
    } else {
        InstSetOperand(inst, 1, GetVReg(cfg->regTable, RegKind::SI, 0));
        inst->operand(1).select = Swizzle::Splat(kX);
    }
}

// The index of an element that advances once for every few vertices.
VReg* AppendSteppedIndex(const FetchRequest& request, Cfg* cfg) {
    const float step = 1.0f / static_cast<float>(KeyQueryWord13(request.element, cfg->compiler));
    VReg* scaled = VRegNewTemp(cfg->regTable);
    IrInstruction* multiply =
        InstBuildBinary(Op::Mul, scaled, WriteMask::All(), nullptr, Swizzle::Identity(), nullptr,
                        Swizzle::Identity(), cfg);
    SetFetchIndex(multiply, request, cfg);
    SetOperandImmediateF32(multiply, cfg, 2, step, step, step, step);
    AppendTranslatedInst(cfg, multiply, request.block);

    VReg* index = VRegNewTemp(cfg->regTable);
    AppendTranslatedInst(
        cfg, InstBuildUnary(Op::Floor, index, WriteMask::All(), scaled, Swizzle::Identity(), cfg),
        request.block);
    return index;
}

}  // namespace

IrInstruction* TargetHw::TargetBuildCondition(int relation, IlRegisterRef a, IlRegisterRef b,
                                              Swizzle select, IlReader* reader, Block* block,
                                              Compiler* owner) {
    Cfg* cfg = owner->cfg;
    const InverseComparison& inverse = InverseOf(relation, owner);
    IrInstruction* compare = InstCreate(inverse.floatOp, owner);
    SetIlSource(compare, inverse.swapped ? 2 : 1, RegisterOf(cfg, a), select,
                IlSourceGroup(reader, 0));
    SetIlSource(compare, inverse.swapped ? 1 : 2, RegisterOf(cfg, b), select,
                IlSourceGroup(reader, 1));
    return AppendAndTest(compare, kW, block, cfg);
}

IrInstruction* TargetHw::TargetBuildConditionLiteral(int relation, IlRegisterRef a,
                                                     std::uint32_t literal, Swizzle select,
                                                     IlReader* reader, Block* block,
                                                     Compiler* owner) {
    Cfg* cfg = owner->cfg;
    const InverseComparison& inverse = InverseOf(relation, owner);
    IrInstruction* compare = InstCreate(inverse.integerOp, owner);
    SetIlSource(compare, inverse.swapped ? 2 : 1, RegisterOf(cfg, a), select,
                reader ? IlSourceGroup(reader, 0) : nullptr);
    SetOperandImmediateI32(compare, cfg, inverse.swapped ? 1 : 2, literal, literal, literal,
                           literal);
    return AppendAndTest(compare, kX, block, cfg);
}

IrInstruction* TargetHw::TargetEmitFetch(Cfg* cfg, const FetchRequest& request) {
    const bool stepped = request.element != -1 && KeyQueryCode30(request.element, compiler);
    VReg* steppedIndex = stepped ? AppendSteppedIndex(request, cfg) : nullptr;
    VReg* destination = RegisterOf(cfg, &request.destinationToken);

    int fetches = 0;
    StubSetOne(&fetches);
    IrInstruction* fetch = nullptr;
    for (int offset = 0; offset < fetches; ++offset) {
        fetch = InstBuildUnary(Op::VertexFetch, destination, WriteMask::All(), steppedIndex,
                               Swizzle::Splat(kX), cfg);
        if (!stepped) SetFetchIndex(fetch, request, cfg);
        fetch->fetch.fetchConstant = request.element;
        fetch->fetch.elementOffset = offset;
        SetFetchComponents(fetch, Swizzle(request.componentCodes));
        AppendTranslatedInst(cfg, fetch, request.block);
    }
    return fetch;
}

// Called while SSA form is built, so the index is given by its definer.
IrInstruction* TargetHw::TargetCreateInputLoad(int number, Compiler* owner) {
    IrInstruction* fetch = InstCreate(Op::VertexFetch, owner);
    fetch->fetch.fetchConstant = number;
    fetch->dest().number = number;
    IrInstruction* vertexIndex = CfgParameterDecl(owner->cfg, 0);
    InstAddUse(fetch, 1, vertexIndex, false, owner);
    InstCountUse(vertexIndex, owner->cfg);
    fetch->operand(1).select = Swizzle::Splat(kX);
    return fetch;
}

}  // namespace k17::sc
