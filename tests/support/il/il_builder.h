// Writes IL programs readably:
//
//     Builder b(Stage::Vertex);
//     b.Stream(V(0), 0);
//     b.Op(Opcode::MulAdd, R(0).Only("xy").Saturate(), {V(0)["wzyx"], -C(3), C(4).Abs()});
//     b.Op(Opcode::Move, Position(), {R(0)["xy01"]});
//     Program tokens = b.Finish();
#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "frontend/il_tokens.h"

namespace k17::il {

using Program = std::vector<Token>;
using Vec4 = std::array<float, 4>;

// A register with the modifiers of a source or of a destination.
class Operand {
public:
    Operand(RegisterType type, unsigned number) : register_(RegisterToken(type, number)) {}

    // Source modifiers. Selects are four of "xyzw01", or one that stands for all.
    Operand operator[](std::string_view selects) const;
    Operand operator-() const { return Negate("xyzw"); }
    Operand Negate(std::string_view components) const;
    Operand Abs() const { return With(src::kAbsolute); }
    Operand With(Field modifier, unsigned value = 1) const;

    // Destination modifiers. Modes are four characters: a letter written, '_' kept, '0' or '1'.
    Operand Only(std::string_view components) const;
    Operand Modes(std::string_view modes) const;
    Operand Saturate() const;
    Operand Scaled(Scale scale) const;

    // Adds the loop counter, or a component of an address register, to the register number.
    Operand ByLoop() const;
    Operand ByAddress(unsigned addressRegister, unsigned component) const;
    // Addresses by an integer in a temporary's component instead.
    Operand ByRegister(unsigned temp, unsigned component) const;
    // The base of a relative access, or the element of a buffer.
    Operand Immediate(unsigned value) const;
    // The second dimension of a source.
    Operand Element(const Operand& element) const;

    void AppendTo(Program& tokens) const;

private:
    Token& Modifier(Token neutral);
    Operand Addressed(Relative mode, Program tokens) const;

    Token register_;
    std::optional<Token> modifier_;
    Program relative_;
    std::optional<Token> immediate_;
    Program element_;
};

inline Operand R(unsigned n) { return {RegisterType::Temp, n}; }
inline Operand C(unsigned n) { return {RegisterType::FloatConstant, n}; }
inline Operand I(unsigned n) { return {RegisterType::IntConstant, n}; }
inline Operand B(unsigned n) { return {RegisterType::BoolConstant, n}; }
inline Operand A(unsigned n) { return {RegisterType::Address, n}; }
inline Operand V(unsigned n) { return {RegisterType::VertexInput, n}; }
inline Operand Interpolant(unsigned n) { return {RegisterType::Interpolant, n}; }
inline Operand Position() { return {RegisterType::Position, 0}; }
inline Operand Colour(unsigned n = 0) { return {RegisterType::ColourOutput, n}; }

class Builder {
public:
    explicit Builder(Stage stage) : tokens_{kHeaderWord, VersionToken(stage)} {}

    Builder& Op(Opcode opcode, Operand dst, const std::vector<Operand>& sources,
                unsigned control = 0);
    // An instruction without a destination.
    Builder& Do(Opcode opcode, const std::vector<Operand>& sources = {}, unsigned control = 0);
    Builder& Raw(std::initializer_list<Token> tokens);

    Builder& Move(Operand dst, Operand source) { return Op(Opcode::Move, dst, {source}); }

    Builder& Stream(Operand dst, unsigned element) {
        return Op(Opcode::DeclareStreamInput, dst, {}, element);
    }
    Builder& PixelInput(Operand input);
    Builder& Sampler(unsigned sampler, SamplerType type = SamplerType::Texture2D);
    Builder& Define(Operand constant, Vec4 value);
    Builder& DefineLoop(Operand constant, int count, int start, int step);
    Builder& DefineBool(Operand constant, bool value);

    Builder& If(Operand a, Relation relation, Operand b) {
        return Test(Opcode::If, a, relation, b);
    }
    Builder& If(Operand boolean) { return Do(Opcode::IfBool, {boolean}); }
    Builder& Else() { return Do(Opcode::Else); }
    Builder& EndIf() { return Do(Opcode::EndIf); }
    Builder& Loop(Operand constant) { return Do(Opcode::Loop, {constant}); }
    Builder& EndLoop() { return Do(Opcode::EndLoop); }
    Builder& Break() { return Do(Opcode::Break); }
    Builder& Continue() { return Do(Opcode::Continue); }
    Builder& BreakIf(Operand a, Relation r, Operand b) { return Test(Opcode::BreakIf, a, r, b); }
    Builder& ContinueIf(Operand a, Relation r, Operand b) {
        return Test(Opcode::ContinueIf, a, r, b);
    }

    // Subroutines follow EndMain, each from its Label to its EndSubroutine.
    Builder& Call(unsigned label) { return Do(Opcode::Call).Raw({label}); }
    Builder& CallIf(Operand boolean, unsigned label) {
        return Do(Opcode::CallIfBool, {boolean}).Raw({label});
    }
    Builder& EndMain() { return Do(Opcode::EndMain); }
    Builder& Label(unsigned label) { return Do(Opcode::Label).Raw({label}); }
    Builder& EndSubroutine() { return Do(Opcode::EndSubroutine); }

    // The tokens so far, and the end instruction.
    Program Finish() const;

private:
    Builder& Test(Opcode opcode, Operand a, Relation relation, Operand b) {
        return Do(opcode, {a, b}, static_cast<unsigned>(relation));
    }

    Program tokens_;
};

}  // namespace k17::il
