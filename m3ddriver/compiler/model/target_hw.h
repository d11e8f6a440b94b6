// The target of the GPU that this driver compiles for.
#pragma once

#include "core/client.h"
#include "model/target.h"

namespace k17::sc {

// The literal registers below this number hold constants that every program may read; the
// compiler's own constants follow them.
inline constexpr int kBuiltinLiteralCount = 3;

class TargetHw : public Target {
public:
    // Becomes the compiler's current target. With `fullSetUp` it also gets its models and tables,
    // which may abort.
    TargetHw(bool fullSetUp, Compiler* compiler);

    // The models and tables of a target that was constructed without them.
    void CompleteSetUp();

    Compiler* compiler;
    int scratchCursor = 0;  // The next float constant register for the compiler's own constants.
    IrInstruction* epsFogInst = nullptr;
    int outputDeclCount = 0;
    int pixelExportRegister = 0;
    bool pixelExportSeen = false;
    bool pixelRegisterBump = false;
    bool vertexWritesEs = false;
    bool vertexFlagB = false;
    bool vertexWritesEf = false;

    void TargetCreateMachineModels(Compiler* compiler) override;
    void TargetLoadOpcodeTable() override;
    void TargetBeginCompile(Compiler* compiler) override;
    void TargetLoadBuiltinLiterals(IlReader* reader, Compiler* compiler) override;
    void TargetStageExpansions(int stage, Compiler* compiler) override;
    Assembler* TargetCreateAssembler(Compiler* compiler) override;
    void TargetReportProgramInfo(int programIndex, Compiler* compiler) override;
    void TargetFinishRegisterCount(Compiler* compiler) override;
    void TargetWriteProgramInterface(d3dm_program_output* output, const void* microcode,
                                     Compiler* compiler) override;

    int TargetOpcodeTableSize() override { return kHwOpcodeRows; }
    const OpcodeProperties* TargetOpcodeTableInfo(std::size_t* bytes) override;
    bool TargetOpcodeInfoFlag(Compiler*) override { return true; }

    bool TargetQueryKey(KeyQuery query, int argument, Compiler* compiler) override;
    void TargetQueryKeyData(KeyData data, int index, std::uint32_t* buffer,
                            Compiler* compiler) override;

    int TargetAllocConstant(RegKind kind, int count, int wanted, bool mayFail,
                            Compiler* compiler) override;
    IrInstruction* TargetLiteralLookup(Cfg* cfg, const float* values, Swizzle* select) override;
    bool TargetLiteralMatch(const float*, std::uint32_t*, Swizzle, Compiler*) override {
        return false;
    }
    bool TargetLiteralAllowed(std::uint32_t) override { return false; }
    bool TargetLiteralFits(Swizzle) override { return true; }
    bool TargetLiteralFitsB(Swizzle) override { return true; }

    IrInstruction* TargetBuildCondition(int relation, IlRegisterRef a, IlRegisterRef b,
                                        Swizzle select, IlReader* reader, Block* block,
                                        Compiler* compiler) override;
    IrInstruction* TargetBuildConditionLiteral(int relation, IlRegisterRef a, std::uint32_t literal,
                                               Swizzle select, IlReader* reader, Block* block,
                                               Compiler* compiler) override;
    IrInstruction* TargetEmitFetch(Cfg* cfg, const FetchRequest& request) override;
    IrInstruction* TargetCreateInputLoad(int number, Compiler* compiler) override;
    bool TargetNeedsIndexMaterialise(IrInstruction*, Block*) override { return false; }
    bool TargetKindAllowsClamp(RegKind) override { return true; }
    bool TargetSupportsClamp() override { return true; }

    WriteMask TargetInputComponentMask() override;
    WriteMask TargetOutputComponentMaskA() override;
    void TargetRecordEpsFogInst(IrInstruction* inst) override { epsFogInst = inst; }
    void TargetMarkEpsFogInst(Cfg* cfg) override;
    void TargetDeclareOutput(const InterfaceDeclaration& declaration, Cfg* cfg) override;
    bool TargetExportFlag() override { return true; }
    bool TargetInstQualifies(IrInstruction* inst) override;
    void TargetPixelInputHook(Cfg* cfg) override;
    void TargetVertexInputHook(Cfg* cfg) override;
    void TargetEmitOutputDecls(Cfg* cfg) override;

    void TargetSsaHookA(Compiler*) override {}
    void TargetSsaHookB(Compiler*) override {}
    void TargetChannelValueHook(std::uint32_t, ValueRecord*) override {}
    bool TargetAllowVnRuleB() override { return true; }
    bool TargetMaskRewritable(const IrInstruction*) override { return true; }
    bool TargetModifierFoldAllowed(IrInstruction*, int, Swizzle select) override {
        return TargetLiteralFits(select);
    }
    bool TargetFoldCheck() override { return false; }
    bool TargetFoldThroughTarget(IrInstruction* inst, int index, IrInstruction* definer,
                                 bool absolute, bool negate) override;
    void TargetCombineHook(IrInstruction* inst, RewritePass* pass) override;
    bool TargetFoldHook(IrInstruction* user, int index, IrInstruction* definition,
                        RewritePass* pass) override;
    void TargetIfCleanupHook(Cfg* cfg, Compiler* compiler) override;
    bool TargetLoopInstCheck(IrInstruction* inst, Block* block) override;

    bool TargetSchedDepFlagA() override { return true; }
    bool TargetSchedFlagC() override { return true; }

    int TargetMaxTemps(Compiler*) override { return 64; }
    int TargetTempCount(Cfg*) override { return 1; }  // The vertex index arrives in register 0.
    void TargetGraphVerifyHook(int* available, Compiler* owner) override {
        *available = TargetMaxTemps(owner);
    }

    bool TargetReservedFlagG() override { return false; }
    bool TargetReservedFlagH() override { return false; }
    bool TargetReservedFlagI() override { return false; }
    void TargetReservedHookM() override {}
    void TargetReservedHookN() override {}

    virtual void TargetStage0Expansions(Cfg* cfg, Compiler* compiler);
    virtual void TargetStage1Expansions(Cfg* cfg, Compiler* compiler);
    virtual void TargetAddPixelInputRecord(const InterfaceDeclaration& declaration);
    // Records a vertex fetch; the pixel records are otherwise unused in a vertex program.
    virtual void TargetAddPixelInputRecordB(int constantIndex, int reg, WriteMask written);
    virtual IrInstruction* TargetEpsFogInst() { return epsFogInst; }

private:
    int TakeScratchConstant(Stage stage);
    int TakeFlowConstant(RegKind kind, Stage stage);

    bool cursorsAtTop_ = false;
};

}  // namespace k17::sc
