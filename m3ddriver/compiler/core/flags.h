// A set of bits named by an enumeration whose values are masks.
#pragma once

#include <cstdint>

namespace k17::sc {

template <typename Bit>
class Flags {
public:
    constexpr Flags() = default;
    constexpr explicit Flags(std::uint32_t word) : word_(word) {}

    constexpr bool has(Bit bit) const { return (word_ & Mask(bit)) != 0; }
    template <typename... Bits>
    constexpr bool hasAny(Bits... bits) const {
        return (word_ & Mask(bits...)) != 0;
    }
    template <typename... Bits>
    constexpr void set(Bits... bits) {
        word_ |= Mask(bits...);
    }
    template <typename... Bits>
    constexpr void clear(Bits... bits) {
        word_ &= ~Mask(bits...);
    }
    constexpr void assign(Bit bit, bool on) { on ? set(bit) : clear(bit); }
    constexpr void toggle(Bit bit) { word_ ^= Mask(bit); }
    constexpr std::uint32_t word() const { return word_; }
    constexpr bool operator==(const Flags&) const = default;

private:
    template <typename... Bits>
    static constexpr std::uint32_t Mask(Bits... bits) {
        return (static_cast<std::uint32_t>(Bit{bits}) | ...);
    }

    std::uint32_t word_ = 0;
};

}  // namespace k17::sc
