// Encodes instructions and operands as IL tokens.
#include "il_builder.h"

#include <bit>
#include <utility>

namespace k17::il {
namespace {

constexpr std::string_view kSelectLetters = "xyzw01";

}  // namespace

Token& Operand::Modifier(Token neutral) {
    if (!modifier_) modifier_ = neutral;
    return *modifier_;
}

Operand Operand::operator[](std::string_view selects) const {
    Operand result = *this;
    for (unsigned c = 0; c < 4; ++c) {
        src::SelectOf(c).set(result.Modifier(src::kIdentity),
                             kSelectLetters.find(selects[c % selects.size()]));
    }
    return result;
}

Operand Operand::Negate(std::string_view components) const {
    Operand result = *this;
    for (char letter : components) {
        result.Modifier(src::kIdentity) ^= src::Negate(kSelectLetters.find(letter)).mask();
    }
    return result;
}

Operand Operand::With(Field modifier, unsigned value) const {
    Operand result = *this;
    modifier.set(result.Modifier(src::kIdentity), value);
    return result;
}

Operand Operand::Only(std::string_view components) const {
    char modes[] = "____";
    for (char letter : components) modes[kSelectLetters.find(letter)] = letter;
    return Modes(modes);
}

Operand Operand::Modes(std::string_view modes) const {
    Operand result = *this;
    for (unsigned c = 0; c < 4; ++c) {
        const Write mode = modes[c] == '_'   ? Write::Keep
                           : modes[c] == '0' ? Write::Zero
                           : modes[c] == '1' ? Write::One
                                             : Write::Result;
        dst::Mode(c).set(result.Modifier(dst::kWriteAll), mode);
    }
    return result;
}

Operand Operand::Saturate() const {
    Operand result = *this;
    dst::kSaturate.set(result.Modifier(dst::kWriteAll), 1);
    return result;
}

Operand Operand::Scaled(Scale scale) const {
    Operand result = *this;
    dst::kScale.set(result.Modifier(dst::kWriteAll), scale);
    return result;
}

Operand Operand::Addressed(Relative mode, Program tokens) const {
    Operand result = *this;
    reg::kRelative.set(result.register_, mode);
    result.relative_ = std::move(tokens);
    return result;
}

Operand Operand::ByLoop() const { return Addressed(Relative::Index, {index::kLoopCounter(1)}); }

Operand Operand::ByAddress(unsigned addressRegister, unsigned component) const {
    return Addressed(Relative::Index,
                     {index::kAddressRegister(addressRegister) | index::kComponent(component)});
}

Operand Operand::ByRegister(unsigned temp, unsigned component) const {
    Program group;
    R(temp)[kSelectLetters.substr(component, 1)].AppendTo(group);
    return Addressed(Relative::Register, group);
}

Operand Operand::Immediate(unsigned value) const {
    Operand result = *this;
    result.immediate_ = value;
    return result;
}

Operand Operand::Element(const Operand& element) const {
    Operand result = *this;
    element.AppendTo(result.element_);
    return result;
}

void Operand::AppendTo(Program& tokens) const {
    tokens.push_back(register_ | reg::kHasModifier(modifier_.has_value()) |
                     reg::kHasImmediate(immediate_.has_value()) |
                     reg::kSecondDimension(!element_.empty()));
    if (modifier_) tokens.push_back(*modifier_);
    tokens.insert(tokens.end(), relative_.begin(), relative_.end());
    if (immediate_) tokens.push_back(*immediate_);
    tokens.insert(tokens.end(), element_.begin(), element_.end());
}

Builder& Builder::Op(Opcode opcode, Operand dst, const std::vector<Operand>& sources,
                     unsigned control) {
    tokens_.push_back(InstructionToken(opcode, control));
    dst.AppendTo(tokens_);
    for (const Operand& source : sources) source.AppendTo(tokens_);
    return *this;
}

Builder& Builder::Do(Opcode opcode, const std::vector<Operand>& sources, unsigned control) {
    tokens_.push_back(InstructionToken(opcode, control));
    for (const Operand& source : sources) source.AppendTo(tokens_);
    return *this;
}

Builder& Builder::Raw(std::initializer_list<Token> tokens) {
    for (Token token : tokens) tokens_.push_back(token);
    return *this;
}

Builder& Builder::PixelInput(Operand input) {
    constexpr unsigned kAllComponentsUsed = 0x55;
    return Op(Opcode::DeclarePixelInput, input, {}, kAllComponentsUsed);
}

Builder& Builder::Sampler(unsigned sampler, SamplerType type) {
    return Raw(
        {InstructionToken(Opcode::DeclareSampler, sampler) | instruction::kSamplerType(type)});
}

Builder& Builder::Define(Operand constant, Vec4 value) {
    Op(Opcode::DefineLiteral, constant, {});
    for (float component : value) tokens_.push_back(std::bit_cast<Token>(component));
    return *this;
}

Builder& Builder::DefineLoop(Operand constant, int count, int start, int step) {
    return Op(Opcode::DefineLiteral, constant, {})
        .Raw({Token(count), Token(start), Token(step), 0});
}

Builder& Builder::DefineBool(Operand constant, bool value) {
    return Op(Opcode::DefineBool, constant, {}).Raw({value});
}

Program Builder::Finish() const {
    Program program = tokens_;
    program.push_back(InstructionToken(Opcode::End));
    return program;
}

}  // namespace k17::il
