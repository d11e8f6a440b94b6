// Software conversion between texel codes.
#pragma once

#include <array>
#include <cstdint>

namespace k17::es2 {

using Rgba8 = std::array<uint8_t, 4>;

// Widens a channel by repeating its upper bits. `value` may carry other bits above the channel.
template <int Bits>
constexpr uint8_t widen(uint32_t value) {
    value &= (1u << Bits) - 1;
    return static_cast<uint8_t>(value << (8 - Bits) | value >> (2 * Bits - 8));
}

constexpr Rgba8 unpack_565(uint32_t word) {
    return {widen<5>(word >> 11), widen<6>(word >> 5), widen<5>(word), 255};
}

constexpr uint16_t pack_565(const Rgba8& c) {
    return static_cast<uint16_t>((c[0] & 0xF8) << 8 | (c[1] & 0xFC) << 3 | c[2] >> 3);
}

constexpr uint16_t pack_4444(const Rgba8& c) {
    return static_cast<uint16_t>((c[0] & 0xF0) << 8 | (c[1] & 0xF0) << 4 | (c[2] & 0xF0) |
                                 c[3] >> 4);
}

constexpr uint16_t load_word(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// Whether the code can be a source or a destination of a conversion.
bool is_convertible(int32_t code);

// Converts `count` texels in one pass, with a loop of its own for each pair of codes.
using RowConverter = void (*)(const uint8_t* source, uint8_t* destination, int32_t count);
// Which loops a converter may be: those that every host runs, or one written for the vector
// instructions of this host where it has them. Both write the same bytes.
enum class RowLoops : uint8_t { Portable, HostVectors };
// Null unless both codes are convertible.
RowConverter row_converter(int32_t source_code, int32_t destination_code, RowLoops loops);

// The general conversion, texel by texel through function pointers: what each row converter must
// match. Fails, writing nothing, unless both codes are convertible.
bool es2_convert_texels(const uint8_t* source, uint8_t* destination, int32_t count,
                        int32_t source_code, int32_t destination_code);

// Rows of texels in memory.
struct TexelRows {
    const uint8_t* data;
    int32_t code;
    int32_t row_length;  // in texels
    int32_t alignment_log2;
};

// Copies `width` x `rows` texels from (x, y) on into tight rows, converting them if the codes
// differ. The slices of a volume count as further rows.
bool es2_copy_texel_rect(const TexelRows& source, int32_t x, int32_t y, int32_t width, int32_t rows,
                         int32_t destination_code, uint8_t* destination);

}  // namespace k17::es2
