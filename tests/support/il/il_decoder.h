// Splits an IL program into instructions, and prints it. Independent of the compiler's reader, and
// limited to the opcodes and operand forms that this GPU can run; anything else throws.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "frontend/il_tokens.h"

namespace k17::il {

struct DecodedOperand {
    RegisterType type;
    int number;
    Token modifier;  // the neutral one when the program has none
    std::optional<Token> index;
    std::optional<Token> immediate;  // the base of a relative access, or an array's size
};

struct DecodedInstruction {
    Opcode opcode;  // MatrixMultiply is already resolved
    Token token;
    std::optional<DecodedOperand> dst;
    std::vector<DecodedOperand> sources;
    std::vector<Token> trailing;
    std::size_t begin = 0;  // its tokens in the program
    std::size_t end = 0;
};

// Everything before the end instruction.
std::vector<DecodedInstruction> Decode(std::span<const Token> program);

// One indented line for each instruction.
std::string Listing(std::span<const Token> program);

std::string RegisterName(RegisterType type, int number);
std::string OpcodeName(Opcode opcode);

// Every opcode that Decode reads; MatrixMultiply stands as the forms that it resolves to.
std::vector<Opcode> DecodableOpcodes();

}  // namespace k17::il
