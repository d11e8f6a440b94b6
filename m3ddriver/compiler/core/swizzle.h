// The three per-component words of the IR and their algebra. Each has one byte for x, y, z and w,
// x lowest; they are distinct types because a write mask says "written" with 0, a set with 1.
#pragma once

#include <array>
#include <cstdint>

namespace k17::sc {

// Component numbers, and the selector of a position that reads nothing.
inline constexpr std::uint8_t kX = 0, kY = 1, kZ = 2, kW = 3, kUnused = 4;
// Past the components, a fetch's component map, an export plan or an interpolation code may ask for
// a constant.
inline constexpr std::uint8_t kSelectZero = 5, kSelectOne = 6;
inline constexpr int kComponents = 4;

enum class Write : std::uint8_t { Result = 0, Keep = 1, Zero = 2, One = 3 };

template <typename Self, typename Lane>
struct ComponentWord {
    std::array<Lane, kComponents> lanes{};

    constexpr ComponentWord() = default;
    constexpr ComponentWord(Lane x, Lane y, Lane z, Lane w) : lanes{x, y, z, w} {}
    constexpr explicit ComponentWord(std::uint32_t word) {
        for (int k = 0; k < kComponents; ++k) lanes[k] = static_cast<Lane>(word >> 8 * k & 0xff);
    }

    // The word whose component k is lane(k).
    template <typename Function>
    static constexpr Self From(Function lane) {
        Self result;
        for (int k = 0; k < kComponents; ++k) result[k] = static_cast<Lane>(lane(k));
        return result;
    }

    constexpr Lane& operator[](int k) { return lanes[k]; }
    constexpr Lane operator[](int k) const { return lanes[k]; }
    constexpr std::uint32_t word() const {
        std::uint32_t word = 0;
        for (int k = 0; k < kComponents; ++k) word |= static_cast<std::uint32_t>(lanes[k]) << 8 * k;
        return word;
    }
    constexpr bool operator==(const ComponentWord&) const = default;
};

// Of a source: the component that feeds each position of the result, or kUnused.
struct Swizzle : ComponentWord<Swizzle, std::uint8_t> {
    using ComponentWord::ComponentWord;

    static constexpr Swizzle Identity() { return {kX, kY, kZ, kW}; }
    static constexpr Swizzle Splat(int c) {
        return From([c](int) { return c; });
    }
    static constexpr Swizzle None() { return Splat(kUnused); }
    constexpr bool uses(int k) const { return lanes[k] < kUnused; }
};

// Of a destination: what becomes of each component. All four take the result by default.
struct WriteMask : ComponentWord<WriteMask, Write> {
    using ComponentWord::ComponentWord;

    static constexpr WriteMask All() { return {}; }
    static constexpr WriteMask None() { return Only(kUnused); }
    static constexpr WriteMask Only(int c) {
        return From([c](int k) { return k == c ? Write::Result : Write::Keep; });
    }
    // With the result or with a constant.
    constexpr bool writes(int k) const { return lanes[k] != Write::Keep; }
};

// A set of components, empty by default: a non-zero byte is a member.
struct CompSet : ComponentWord<CompSet, std::uint8_t> {
    using ComponentWord::ComponentWord;

    static constexpr CompSet All() { return {1, 1, 1, 1}; }
    static constexpr CompSet None() { return {}; }
    static constexpr CompSet Only(int c) { return FromBits(1u << c); }
    static constexpr CompSet FromBits(unsigned bits) {
        return From([bits](int k) { return bits >> k & 1; });
    }
    constexpr bool has(int k) const { return lanes[k] != 0; }
    constexpr unsigned bits() const { return has(0) | has(1) << 1 | has(2) << 2 | has(3) << 3; }
    constexpr int count() const { return has(0) + has(1) + has(2) + has(3); }
    constexpr bool empty() const { return word() == 0; }
    constexpr CompSet operator|(CompSet other) const { return FromBits(bits() | other.bits()); }
    constexpr CompSet operator&(CompSet other) const { return FromBits(bits() & other.bits()); }
    constexpr CompSet operator~() const { return FromBits(~bits()); }
};

// Reading through `inner` and then through `outer`.
constexpr Swizzle SwizzleCompose(Swizzle inner, Swizzle outer) {
    return Swizzle::From([&](int k) { return outer.uses(k) ? inner[outer[k]] : outer[k]; });
}

constexpr int SwizzleFirstSelector(Swizzle s) {
    for (int k = 0; k < kComponents; ++k) {
        if (s[k] != kUnused) return s[k];
    }
    return -1;
}

constexpr Swizzle SwizzleFillFrom(Swizzle a, Swizzle b) {
    return Swizzle::From([&](int k) { return a[k] == kUnused ? b[k] : a[k]; });
}

constexpr Swizzle SwizzleFillFirst(Swizzle s) {
    const int first = SwizzleFirstSelector(s);
    return first < 0 ? s : SwizzleFillFrom(s, Swizzle::Splat(first));
}

// No position is used by both with different values.
constexpr bool SwizzleCompatible(Swizzle a, Swizzle b) {
    return SwizzleFillFrom(a, b) == SwizzleFillFrom(b, a);
}

// `a` equals `b` wherever `b` is used.
constexpr bool SwizzleCovers(Swizzle a, Swizzle b) { return SwizzleFillFrom(b, a) == a; }

// Also true when no position is used.
constexpr bool SwizzleIsSplat(Swizzle s) {
    const Swizzle filled = SwizzleFillFirst(s);
    return filled == Swizzle::Splat(filled[0]);
}

// The one component that all used positions select, or -1.
constexpr int SwizzleSingleSelector(Swizzle s) {
    return SwizzleIsSplat(s) ? SwizzleFirstSelector(s) : -1;
}

constexpr int SwizzleSingleSelector2(Swizzle s) { return SwizzleSingleSelector(s); }

constexpr bool SwizzleIsIdentityWhereUsed(Swizzle s) {
    return SwizzleCovers(Swizzle::Identity(), s);
}

constexpr Swizzle SwizzleRestrictToMask(Swizzle s, CompSet positions) {
    return Swizzle::From([&](int k) { return positions.has(k) ? s[k] : kUnused; });
}

constexpr Swizzle SwizzleIdentityForMask(WriteMask mask) {
    return Swizzle::From([&](int k) { return mask[k] == Write::Result ? k : kUnused; });
}

constexpr bool IsConstantWrite(Write write) { return write == Write::Zero || write == Write::One; }

// In these three, a component that `a` sets to a constant stays as it is.
constexpr WriteMask MaskIntersect(WriteMask a, WriteMask b) {
    return WriteMask::From(
        [&](int k) { return b[k] == Write::Keep && !IsConstantWrite(a[k]) ? Write::Keep : a[k]; });
}

constexpr WriteMask MaskUnion(WriteMask a, WriteMask b) {
    return WriteMask::From([&](int k) {
        return b[k] == Write::Result && !IsConstantWrite(a[k]) ? Write::Result : a[k];
    });
}

constexpr WriteMask MaskSubtract(WriteMask a, WriteMask b) {
    return WriteMask::From(
        [&](int k) { return a[k] == b[k] && !IsConstantWrite(a[k]) ? Write::Keep : a[k]; });
}

// The component that takes the result while the other three are kept, or -1.
constexpr int MaskSingleComponent(WriteMask mask) {
    for (int k = 0; k < kComponents; ++k) {
        if (mask == WriteMask::Only(k)) return k;
    }
    return -1;
}

constexpr bool MaskIsSingle(WriteMask mask) { return MaskSingleComponent(mask) >= 0; }

constexpr int MaskFirstWritten(WriteMask mask) {
    for (int k = 0; k < kComponents; ++k) {
        if (mask.writes(k)) return k;
    }
    return -1;
}

constexpr int MaskFirstUnwritten(WriteMask mask) {
    for (int k = 0; k < kComponents; ++k) {
        if (!mask.writes(k)) return k;
    }
    return -1;
}

constexpr bool MaskHasThreePlus(CompSet set) {
    return set.has(kW) || (set.has(kX) && set.has(kY) && set.has(kZ));
}

// The components written at all.
constexpr CompSet MaskFromWriteMask(WriteMask mask) {
    return CompSet::From([&](int k) { return mask.writes(k); });
}

// The components written with the result.
constexpr CompSet CompSetFromMask(WriteMask mask) {
    return CompSet::From([&](int k) { return mask[k] == Write::Result; });
}

constexpr WriteMask MaskRestrict(WriteMask mask, CompSet set) {
    return WriteMask::From([&](int k) { return set.has(k) ? mask[k] : Write::Keep; });
}

constexpr WriteMask MaskFromCompSet(CompSet set) { return MaskRestrict(WriteMask::All(), set); }

// The members of the set that the mask leaves unwritten.
constexpr CompSet MaskSelect(WriteMask mask, CompSet set) {
    return CompSet::From([&](int k) { return mask.writes(k) ? 0 : set[k]; });
}

// The source components that the selectors name.
constexpr CompSet MaskFromSwizzle(Swizzle s) {
    CompSet set;
    for (int k = 0; k < kComponents; ++k) {
        if (s.uses(k)) set[s[k]] = 1;
    }
    return set;
}

constexpr WriteMask MaskOfSwizzlePositions(Swizzle s) {
    return WriteMask::From([&](int k) { return s.uses(k) ? Write::Result : Write::Keep; });
}

// Also counts a position that holds a constant's code (above kUnused).
constexpr WriteMask MaskOfSwizzlePositions2(Swizzle s) {
    return WriteMask::From([&](int k) { return s[k] != kUnused ? Write::Result : Write::Keep; });
}

constexpr WriteMask MaskOfSwizzleSources(Swizzle s) { return MaskFromCompSet(MaskFromSwizzle(s)); }

// A constant's code names no source component, so here the two forms agree.
constexpr WriteMask MaskOfSwizzleSources2(Swizzle s) { return MaskOfSwizzleSources(s); }

}  // namespace k17::sc
