// Microcode written by hand, at compile time:
//
//     ImageBuilder<4>{}
//         .exec(CfOp::ExecEnd, {Alu().vector(VectorOp::Mul, out(0), r(0), c(3, "xxxx"))})
//         .dwords();
#pragma once

#include <initializer_list>
#include <string_view>

#include "microcode.h"

namespace k17::microcode::build {

constexpr uint32_t channel_of(char letter) { return letter == 'w' ? 3 : letter - 'x'; }

struct Source {
    enum class Bank { Register, Constant, Literal };
    enum class Index { None, Loop, Address };

    Bank bank = Bank::Register;
    uint32_t number = 0;
    std::string_view channels = "xyzw";  // the last letter stands for those left out
    bool negate = false;
    bool absolute = false;
    Index index = Index::None;

    constexpr uint32_t channel(size_t position) const {
        return channel_of(position < channels.size() ? channels[position] : channels.back());
    }
    constexpr Source operator-() const {
        return {bank, number, channels, !negate, absolute, index};
    }
    constexpr Source abs() const { return {bank, number, channels, negate, true, index}; }
    constexpr Source by(Index by) const { return {bank, number, channels, negate, absolute, by}; }
};

constexpr Source r(uint32_t number, std::string_view channels = "xyzw") {
    return {Source::Bank::Register, number, channels};
}
constexpr Source c(uint32_t number, std::string_view channels = "xyzw") {
    return {Source::Bank::Constant, number, channels};
}
constexpr Source k(uint32_t number, std::string_view channels = "xyzw") {
    return {Source::Bank::Literal, number, channels};
}

struct Target {
    uint32_t number = 0;
    std::string_view channels;
    bool is_export = false;
    bool clamp = false;

    constexpr Target clamped() const { return {number, channels, is_export, true}; }
};

constexpr Target to(uint32_t number, std::string_view channels = "xyzw") {
    return {number, channels};
}
constexpr Target out(uint32_t number, std::string_view channels = "xyzw") {
    return {number, channels, true};
}
inline constexpr Target nowhere{};

// One slot of a clause.
struct Slot {
    Instruction word;
    bool is_fetch = false;
    bool waits = false;

    constexpr Slot waiting() const { return {word, is_fetch, true}; }
    constexpr Slot when(bool predicate) const {
        Slot slot = *this;
        slot.word.set(is_fetch ? fetch::kPredicated : alu::kPredicated, true);
        slot.word.set(is_fetch ? fetch::kPredicateSense : alu::kPredicateSense, predicate);
        return slot;
    }
};

// An ALU word; give the vector half before the scalar one.
struct Alu : Slot {
    constexpr Alu() : Slot{alu::nop()} {}

    template <typename... Sources>
    constexpr Alu& vector(VectorOp op, Target target, Sources... sources) {
        set_half(alu::kVector, target).word.set(alu::kVector.opcode, op);
        uint32_t slot = 0;
        (set_source(slot++, sources), ...);
        return *this;
    }

    constexpr Alu& move(Target target, Source source) {
        return vector(VectorOp::Max, target, source, source);
    }

    // The source's first two letters are the operands.
    constexpr Alu& scalar(ScalarOp op, Target target, Source source) {
        set_half(alu::kScalar, target).word.set(alu::kScalar.opcode, op);
        set_source(alu::kScalarSlot, source);
        word.set(alu::kScalarSource.swizzle,
                 make_swizzle(source.channel(1), 1, 2, source.channel(0)));
        return *this;
    }

    // For the constant forms, whichever of the two opcodes is given.
    constexpr Alu& scalar(ScalarOp op, Target target, Source constant, Source reg) {
        scalar(op, target, constant);
        word.set(alu::kScalarSource.swizzle_of(alu::kScalarSecondChannel), reg.channel(0));
        alu::set_spread_register(word, reg.number);
        return *this;
    }

private:
    constexpr Alu& set_half(const alu::Half& half, Target target) {
        uint32_t mask = 0;
        for (char letter : target.channels) mask |= 1u << channel_of(letter);
        word.set(half.write_mask, mask).set(half.clamp, target.clamp);
        if (target.is_export) word.set(alu::kExport, true);
        word.set(target.is_export ? alu::kVector.destination : half.destination, target.number);
        return *this;
    }

    constexpr void set_source(uint32_t slot, Source source) {
        const alu::Source& fields = alu::kSources[slot];
        const bool is_register = source.bank == Source::Bank::Register;
        word.set(fields.operand, source.number).set(fields.is_register, is_register);
        word.set(fields.negate, source.negate);
        word.set(fields.swizzle, make_swizzle(source.channel(0), source.channel(1),
                                              source.channel(2), source.channel(3)));
        if (source.absolute) word.set(fields.absolute, true);
        if (source.bank == Source::Bank::Literal) word.set(alu::kConstantMode, alu::kLiteralBank);
        if (source.index == Source::Index::None) return;
        word.set(is_register ? fields.relative : alu::constant_relative_flag(word, slot), true);
        if (source.index == Source::Index::Address) word.set(alu::kIndexByAddressRegister, true);
    }
};

// `selects` has one of "xyzw01_" for each channel of the destination register.
constexpr Slot fetch_slot(FetchOp op, uint32_t constant, uint32_t destination,
                          std::string_view selects, Source source) {
    FetchInstruction word;
    word.set(fetch::kOpcode, op).set(fetch::kConstantIndex, constant);
    word.set(fetch::kDestination, destination).set(fetch::kSource, source.number);
    for (uint32_t i = 0; i < kChannels; ++i) {
        word.set(fetch::destination_select(i), std::string_view("xyzw01?_").find(selects[i]));
    }
    if (op == FetchOp::Vertex) {
        word.set(vertex_fetch::kSourceChannel, source.channel(0)).set(vertex_fetch::kSingle, true);
        return {word, true};
    }
    for (uint32_t i = 0; i < 3; ++i) word.set(texture_fetch::source_channel(i), source.channel(i));
    word.set(texture_fetch::kAllFilters, ~0u).set(texture_fetch::kUseComputedLod, true);
    word.set(texture_fetch::kPixelCentre, true);
    return {word, true};
}

constexpr CfInstruction control(CfOp op, uint32_t target = 0) {
    return CfInstruction{}.set(cf::kOpcode, op).set(cf::kTarget, target);
}
constexpr CfInstruction alloc(AllocType type, uint32_t size = 0) {
    return control(CfOp::Alloc).set(cf::kAllocType, type).set(cf::kAllocSize, size);
}

// Collects an image of at most `Units` units; those left over stay zero.
template <size_t Units>
class ImageBuilder {
public:
    constexpr ImageBuilder& add(CfInstruction instruction) {
        control_.at(control_count_++) = instruction;
        return *this;
    }

    constexpr ImageBuilder& exec(CfOp op, std::initializer_list<Slot> clause) {
        return exec(op, std::span<const Slot>(clause));
    }

    constexpr ImageBuilder& exec(CfOp op, std::span<const Slot> clause) {
        CfInstruction instruction = control(op).set(cf::kExecAddress, word_count_);
        uint32_t sequence = 0;
        uint32_t index = 0;
        for (const Slot& slot : clause) {
            if (slot.is_fetch) sequence |= cf::fetch_slot_bit(index);
            if (slot.waits) sequence |= cf::wait_slot_bit(index);
            words_.at(word_count_++) = slot.word;
            ++index;
        }
        return add(instruction.set(cf::kExecCount, index).set(cf::kExecSequence, sequence));
    }

    constexpr std::array<uint32_t, Units * kUnitDwords> dwords() const {
        std::array<uint32_t, Units * kUnitDwords> image{};
        const uint32_t control_units = (control_count_ + 1) / kCfPerUnit;
        for (uint32_t i = 0; i < control_count_; ++i) {
            CfInstruction instruction = control_[i];
            if (is_exec(instruction.op())) {
                instruction.set(cf::kExecAddress,
                                instruction.get(cf::kExecAddress) + control_units);
            }
            store_cf(image, i, instruction);
        }
        for (uint32_t i = 0; i < word_count_ * kUnitDwords; ++i) {
            image.at(control_units * kUnitDwords + i) =
                words_[i / kUnitDwords].words[i % kUnitDwords];
        }
        return image;
    }

private:
    std::array<CfInstruction, Units * kCfPerUnit> control_{};
    std::array<Instruction, Units> words_{};
    uint32_t control_count_ = 0;
    uint32_t word_count_ = 0;
};

}  // namespace k17::microcode::build
