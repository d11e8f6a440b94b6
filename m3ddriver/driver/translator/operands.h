// The operands of IL instructions, already encoded. `reg["xyz0"]` reads a register through lane
// selects, `-source` negates it, and `reg.lanes("xy")` writes some of its lanes.
#pragma once

#include <array>
#include <string_view>

#include "frontend/il_tokens.h"

namespace k17::d3dm {

// A register number that has not been assigned.
inline constexpr int32_t kAbsent = -1;

inline constexpr int kLaneCount = 4;
inline constexpr std::string_view kSelectNames = "xyzw01";

// What each lane reads.
struct Selects : std::array<il::Select, kLaneCount> {
    constexpr Selects(il::Select x, il::Select y, il::Select z, il::Select w) : array{x, y, z, w} {}
    constexpr explicit Selects(il::Select all) : Selects(all, all, all, all) {}
    consteval Selects(const char (&names)[kLaneCount + 1]) : array{} {
        for (int lane = 0; lane < kLaneCount; ++lane)
            (*this)[lane] = static_cast<il::Select>(kSelectNames.find(names[lane]));
    }
};

// Which lanes are written.
struct Lanes : std::array<bool, kLaneCount> {
    consteval Lanes(const char* names) : array{} {
        for (; *names; ++names) (*this)[kSelectNames.find(*names)] = true;
    }

    static constexpr Lanes only(int lane) {
        Lanes lanes = "";
        lanes[lane] = true;
        return lanes;
    }
};

// A register token, and the modifier token that follows it where it says so.
struct fft_group {
    il::Token reg;
    il::Token modifier;

    constexpr bool has_modifier() const { return il::reg::kHasModifier.test(reg); }
    constexpr void add_modifier(il::Token bits) {
        reg |= il::reg::kHasModifier(1);
        modifier |= bits;
    }
};

struct fft_source : fft_group {
    constexpr fft_source with(il::Token bits) const {
        fft_source changed = *this;
        changed.add_modifier(bits);
        return changed;
    }
    constexpr fft_source operator-() const { return with(il::src::kNegateAll); }
};

struct fft_dest : fft_group {
    constexpr fft_dest saturated(il::Scale scale = il::Scale::None) const {
        fft_dest changed = *this;
        changed.add_modifier(il::dst::kSaturate(1) | il::dst::kScale(scale));
        return changed;
    }
};

constexpr fft_source fft_encode_source(il::RegisterType type, int32_t number, Selects selects) {
    fft_source source{{il::RegisterToken(type, number),
                       il::SourceModifier(selects[0], selects[1], selects[2], selects[3])}};
    if (source.modifier != il::src::kIdentity) source.add_modifier(0);
    return source;
}

// The colour registers get a modifier even when all their lanes are written.
constexpr fft_dest fft_encode_dest(il::RegisterType type, int32_t number, Lanes lanes) {
    using enum il::RegisterType;
    fft_dest dest{{il::RegisterToken(type, number), 0}};
    for (int lane = 0; lane < kLaneCount; ++lane) dest.modifier |= il::dst::Mode(lane)(lanes[lane]);
    if (dest.modifier != il::dst::kWriteAll || type == PrimaryColour || type == SecondaryColour ||
        type == ColourOutput) {
        dest.add_modifier(0);
    }
    return dest;
}

struct fft_register {
    il::RegisterType type;
    int32_t number;

    constexpr fft_source operator[](Selects selects) const {
        return fft_encode_source(type, number, selects);
    }
    constexpr fft_dest lanes(Lanes written) const { return fft_encode_dest(type, number, written); }
    constexpr fft_dest without_modifier() const {
        return {{il::RegisterToken(type, number), il::dst::kWriteAll}};
    }
    constexpr operator fft_source() const { return (*this)["xyzw"]; }
    constexpr operator fft_dest() const { return lanes("xyzw"); }
};

constexpr fft_register temp_register(int32_t number) { return {il::RegisterType::Temp, number}; }
constexpr fft_register constant_register(int32_t number) {
    return {il::RegisterType::FloatConstant, number};
}
constexpr fft_register interpolant(int32_t number) {
    return {il::RegisterType::Interpolant, number};
}

}  // namespace k17::d3dm
