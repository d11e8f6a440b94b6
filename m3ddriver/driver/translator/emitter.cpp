// Appends instructions to a program.
#include "translator/emitter.h"

namespace k17::d3dm {
namespace {

// The vertex's place in the destination of a processed-vertex draw.
constexpr fft_register kExportTarget{il::RegisterType::VertexIndex, 2};

void push(fft_program& program, il::Token token) {
    if (program.status == fft_status::Success && !token_vector_push(program.tokens, token))
        fft_fail(program, fft_status::OutOfMemory);
}

}  // namespace

void fft_fail(fft_program& program, fft_status status) {
    if (program.status != fft_status::Success) return;
    program.status = status;
    fft_report_failure(status);
}

void fft_program_begin(fft_program& program, il::Stage stage) {
    push(program, il::kHeaderWord);
    push(program, il::VersionToken(stage));
}

fft_status fft_program_end(fft_program& program) {
    fft_emit(program, il::InstructionToken(il::Opcode::End));
    return program.status;
}

fft_operand& fft_allocate(fft_program& program, OperandKind kind, fft_operand& operand) {
    const fft_status status = fft_reg_alloc(program.regmap, program.max_temps, kind, operand);
    if (status != fft_status::Success) fft_fail(program, status);
    return operand;
}

void fft_emit(fft_program& program, il::Token instruction,
              std::initializer_list<fft_group> operands) {
    push(program, instruction);
    for (const fft_group& operand : operands) fft_emit_operand(program, operand);
}

void fft_emit_operand(fft_program& program, fft_group operand) {
    push(program, operand.reg);
    if (operand.has_modifier()) push(program, operand.modifier);
}

void fft_emit_if(fft_program& program, fft_source a, il::Relation relation, fft_source b) {
    fft_emit(program, il::InstructionToken(il::Opcode::If, static_cast<uint32_t>(relation)),
             {a, b});
}

void fft_emit_else(fft_program& program) {
    fft_emit(program, il::InstructionToken(il::Opcode::Else));
}

void fft_emit_endif(fft_program& program) {
    fft_emit(program, il::InstructionToken(il::Opcode::EndIf));
}

void fft_emit_export(fft_program& program, uint32_t element, fft_source value) {
    fft_emit(program, il::InstructionToken(il::Opcode::MemoryExport, element),
             {kExportTarget["xyzw"], value});
}

}  // namespace k17::d3dm
