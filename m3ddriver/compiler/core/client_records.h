// How the passes read the client's constant tables and fill its output record.
#pragma once

#include <cstdint>

#include "core/client.h"
#include "core/reg_kinds.h"

namespace k17::sc {

struct IrInstruction;

// The records of the program being compiled; null for an unknown stage.
d3dm_program_output* CompilerStageInfo(const Compiler* compiler);
const d3dm_compile_input* CompilerStageInput(const Compiler* compiler);

// `vertex` is set for every stage but pixel and compute.
int StageInfoCountA(const CompilerHandle* handle, bool vertex);  // Integer records.
int StageInfoCountB(const CompilerHandle* handle, bool vertex);  // Float constants.
int StageInfoCountC(const CompilerHandle* handle, bool vertex);  // Booleans.
const IntConstantRecord& StageInfoEntry(const CompilerHandle* handle, bool vertex, int index);
const ConstantVector& StageInfoVector(const CompilerHandle* handle, bool vertex, int index);
std::uint32_t StageInfoWord(const CompilerHandle* handle, bool vertex, int index);

// Each answers false when its list is full or absent. A literal goes to the stage's list of
// entries, any other value into the row of its register.
bool OutputAddConstant(CompilerHandle* handle, int reg, std::uint32_t value, int component,
                       d3dm_program_output* output, bool literal);
bool OutputAddIntConstant(CompilerHandle* handle, int reg, std::uint32_t value, int component,
                          d3dm_program_output* output, bool literal);
bool OutputAddBoolConstant(CompilerHandle* handle, int reg, std::uint32_t value, int component,
                           d3dm_program_output* output, bool literal);
bool OutputAddLiteral(CompilerHandle* handle, int reg, int lowHalf, int highHalf, int component,
                      d3dm_program_output* output);
// Also false for an instruction without a fetch descriptor.
bool OutputAddInput(CompilerHandle* handle, const IrInstruction* inst, int component,
                    d3dm_program_output* output);
void OutputMarkRegister(CompilerHandle* handle, bool vertex, int reg);
// Forgets what an abandoned attempt wrote, and keeps what the client set up.
void OutputResetResults(d3dm_program_output* output);

// Despite their names these mark float, integer and boolean constant registers as read.
void CompilerMarkInput(Compiler* compiler, int reg);
void CompilerMarkTemp(Compiler* compiler, int reg);
void CompilerMarkOutput(Compiler* compiler, int reg);
// Marks the base register of a relatively addressed constant source.
void CompilerMarkSourceRegister(Compiler* compiler, const IrInstruction* inst, int source,
                                IndexCode code);

}  // namespace k17::sc
