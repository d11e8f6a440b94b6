// Spells macro programs as expressions, which flatten into their words at compile time:
//
//     Inst(Op::MulAdd, Dst.Only("xyz"), -T2["yzxw"], T1["zxyw"], T0)
//
// A selector of one letter repeats it in all four components.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <string_view>

#include "core/swizzle.h"
#include "frontend/macro_words.h"
#include "model/ir_opcodes.h"

namespace k17::sc::macro {

constexpr std::uint32_t ComponentOf(char letter) { return std::string_view("xyzw").find(letter); }

constexpr MacroWord SelectorBytes(std::string_view letters) {
    const auto select = [=](int c) { return ComponentOf(letters[c % letters.size()]); };
    return MacroWord{Swizzle::From(select).word()};
}

constexpr MacroWord MaskBytes(std::string_view written) {
    const auto mode = [=](int c) {
        return written.find("xyzw"[c]) == std::string_view::npos ? Write::Keep : Write::Result;
    };
    return MacroWord{WriteMask::From(mode).word()};
}

template <std::size_t N>
struct Words {
    std::array<MacroWord, N> words;

    constexpr operator const MacroWord*() const { return words.data(); }

    constexpr auto operator[](const char* selector) const {
        return After(MacroWord::Selector, SelectorBytes(selector));
    }
    constexpr auto Only(const char* written) const {
        return After(MacroWord::Mask, MaskBytes(written));
    }
    constexpr auto operator-() const { return After(MacroWord::Negate); }
    constexpr auto Abs() const { return After(MacroWord::Absolute); }

    template <typename... Prefix>
    constexpr auto After(Prefix... prefix) const {
        Words<sizeof...(Prefix) + N> result{{prefix...}};
        for (std::size_t i = 0; i < N; ++i) result.words[sizeof...(Prefix) + i] = words[i];
        return result;
    }
};

// A word with its arguments.
template <typename... Arguments>
constexpr Words<1 + sizeof...(Arguments)> Word(MacroWord word, Arguments... arguments) {
    return {{word, static_cast<MacroWord>(arguments)...}};
}

template <std::size_t... N>
constexpr auto Join(const Words<N>&... pieces) {
    Words<(N + ...)> result{};
    std::size_t count = 0;
    const auto add = [&](const auto& piece) {
        for (MacroWord word : piece.words) result.words[count++] = word;
    };
    (add(pieces), ...);
    return result;
}

constexpr auto Program(const auto&... pieces) {
    return Join(Word(MacroWord::Begin), pieces..., Word(MacroWord::End));
}

// The destination, then the sources.
constexpr auto Inst(Op opcode, const auto&... operands) {
    return Join(Word(MacroWord::Instruction, opcode), operands...);
}

constexpr auto Choose(MacroTest test, const auto& whenTrue, const auto&... whenFalse) {
    return Join(Word(MacroWord::Test, test), Word(MacroWord::Then), whenTrue,
                Word(MacroWord::Otherwise), whenFalse..., Word(MacroWord::EndTest));
}

constexpr auto Imm(float value) {
    return Word(MacroWord::Immediate, std::bit_cast<std::uint32_t>(value));
}

constexpr auto Imm(float x, float y, float z, float w) {
    return Word(MacroWord::ImmediateVector, std::bit_cast<std::uint32_t>(x),
                std::bit_cast<std::uint32_t>(y), std::bit_cast<std::uint32_t>(z),
                std::bit_cast<std::uint32_t>(w));
}

constexpr Words<1> WordAt(MacroWord first, unsigned offset) {
    return Word(MacroWord{static_cast<std::uint32_t>(first) + offset});
}

constexpr auto Dst = Word(MacroWord::Dst);
constexpr auto Src0 = Word(MacroWord::Src0);
constexpr auto Src1 = Word(MacroWord::Src1);
constexpr auto Src2 = Word(MacroWord::Src2);
constexpr auto DstRow(unsigned row) { return WordAt(MacroWord::Dst, row); }
constexpr auto Src0Row(unsigned row) { return row ? WordAt(MacroWord::Src0Row1, row - 1) : Src0; }
constexpr auto Src1Row(unsigned row) { return WordAt(MacroWord::Src1, row); }

constexpr auto T0 = WordAt(MacroWord::Temp0, 0);
constexpr auto T1 = WordAt(MacroWord::Temp0, 1);
constexpr auto T2 = WordAt(MacroWord::Temp0, 2);
constexpr auto T3 = WordAt(MacroWord::Temp0, 3);
constexpr auto T4 = WordAt(MacroWord::Temp0, 4);
constexpr auto T5 = WordAt(MacroWord::Temp0, 5);
constexpr auto T6 = WordAt(MacroWord::Temp0, 6);
constexpr auto T7 = WordAt(MacroWord::Temp0, 7);
constexpr auto T8 = WordAt(MacroWord::Temp0, 8);

}  // namespace k17::sc::macro
