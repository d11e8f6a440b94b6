// The wrapper around the client's token array, and the choice of Target by a program's stage.
#include "core/cfg.h"
#include "frontend/il_reader.h"
#include "model/target.h"

namespace k17::sc {
namespace {

struct StageRow {
    StageFlag flag;
    Target* TargetHolder::*target;
    void (TargetHolder::*setUp)();
};

// By stage code.
constexpr StageRow kStages[] = {
    {kStageFlagVertex, &TargetHolder::stage0Target, &TargetHolder::TargetHolderSetupVertex},
    {kStageFlagPixel, &TargetHolder::stage1Target, &TargetHolder::TargetHolderSetupPixel},
    {kStageFlagGeometry, &TargetHolder::stage2Target, &TargetHolder::TargetHolderSetupStage2},
    {kStageFlagCompute, &TargetHolder::stage3Target, &TargetHolder::TargetHolderSetupStage3},
    {kStageFlagHull, &TargetHolder::stage0Target, &TargetHolder::TargetHolderSetupVertex},
    {kStageFlagDomain, &TargetHolder::stage0Target, &TargetHolder::TargetHolderSetupVertex},
};

const StageRow* StageOf(il::Token version) {
    const unsigned code = il::version::kStage.get(version);
    return code < std::size(kStages) ? &kStages[code] : nullptr;
}

}  // namespace

il::Token IlVersionToken(IlProgram tokens, Compiler* compiler) {
    if (tokens.size() < il::kFramingWords) CompilerAbort(compiler, Status::BadProgram);
    return tokens[1];
}

CompileInput::CompileInput(IlProgram tokens, Compiler* owner) : compiler(owner), programs{tokens} {
    if (const StageRow* stage = StageOf(IlVersionToken(tokens, owner))) stageFlags = stage->flag;
}

void CompileInputRelease(CompileInput* input) {
    if (input->morePrograms) ArenaFreeLast(input->compiler->compileArena(), input->morePrograms);
    input->morePrograms = nullptr;
}

std::optional<Stage> CompileInputStage(const CompileInput& input, const TargetHolder& holder) {
    for (std::size_t code = 0; code < std::size(kStages); ++code) {
        const StageRow& row = kStages[code];
        if ((input.stageFlags & row.flag) != 0 && holder.*row.target)
            return static_cast<Stage>(code);
    }
    return std::nullopt;
}

void SelectStageTarget(il::Token version, Compiler* compiler) {
    const StageRow* stage = StageOf(version);
    TargetHolder* holder = compiler->holder;
    if (!stage || !(holder->*stage->target)) CompilerAbort(compiler, Status::BadProgram);
    compiler->cfg->stage = static_cast<Stage>(il::version::kStage.get(version));
    compiler->target = holder->*stage->target;
    (holder->*stage->setUp)();
}

}  // namespace k17::sc
