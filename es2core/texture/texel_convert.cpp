// Every conversion passes through RGBA, in bytes or in floats. Halves travel as floats, which hold
// them exactly.
#include "texture/texel_convert.h"

#include <bit>

#include "texture/texel_format.h"

namespace k17::es2 {
namespace {

// One code's texels: its stride, and how one is read and written.
template <int32_t Code, int Stride, auto Read, auto Write>
struct TexelCodec {
    using Texel = decltype(Read(nullptr));
    static constexpr int32_t kCode = Code;
    static constexpr int kStride = Stride;
    static Texel read(const uint8_t* in) { return Read(in); }
    static void write(const Texel& texel, uint8_t* out) { Write(texel, out); }
};

// Reads and writes runs of texels.
template <class Texel>
struct Codec {
    int32_t code;
    int32_t stride;
    void (*read)(const uint8_t* in, std::span<Texel> texels);
    void (*write)(std::span<const Texel> texels, uint8_t* out);
};

// Builds the loops around the functions for one texel, so that those are inlined.
template <class Of>
constexpr auto codec() {
    using Texel = typename Of::Texel;
    return Codec<Texel>{Of::kCode, Of::kStride,
                        [](const uint8_t* in, std::span<Texel> texels) {
                            for (Texel& texel : texels)
                                texel = Of::read(std::exchange(in, in + Of::kStride));
                        },
                        [](std::span<const Texel> texels, uint8_t* out) {
                            for (const Texel& texel : texels)
                                Of::write(texel, std::exchange(out, out + Of::kStride));
                        }};
}

constexpr int kZero = -1;
constexpr int kFull = -2;

// Each argument is the byte that holds R, G, B or A, or a constant.
template <int... Places>
Rgba8 read_bytes(const uint8_t* in) {
    const auto channel = [in](int place) -> uint8_t {
        return place >= 0 ? in[place] : place == kFull ? 255 : 0;
    };
    return {channel(Places)...};
}

// Each argument is the channel that goes into the next byte, or kFull.
template <int... Channels>
void write_bytes(const Rgba8& texel, uint8_t* out) {
    const auto byte = [&](int channel) -> uint8_t { return channel >= 0 ? texel[channel] : 255; };
    ((*out++ = byte(Channels)), ...);
}

template <Rgba8 (*Unpack)(uint32_t)>
Rgba8 read_word(const uint8_t* in) {
    return Unpack(load_word(in));
}

template <uint16_t (*Pack)(const Rgba8&)>
void write_word(const Rgba8& texel, uint8_t* out) {
    const uint16_t word = Pack(texel);
    std::memcpy(out, &word, sizeof word);
}

constexpr Rgba8 unpack_4444(uint32_t word) {
    return {widen<4>(word >> 12), widen<4>(word >> 8), widen<4>(word >> 4), widen<4>(word)};
}

constexpr Rgba8 unpack_5551(uint32_t word) {
    return {widen<5>(word >> 11), widen<5>(word >> 6), widen<5>(word >> 1),
            static_cast<uint8_t>(word & 1 ? 255 : 0)};
}

constexpr uint16_t pack_5551(const Rgba8& c) {
    return static_cast<uint16_t>((c[0] & 0xF8) << 8 | (c[1] & 0xF8) << 3 | (c[2] & 0xF8) >> 2 |
                                 c[3] >> 7);
}

template <int Channels>
Color read_floats(const uint8_t* in) {
    Color texel = {0, 0, 0, 1};
    std::memcpy(texel.data(), in, Channels * sizeof(float));
    return texel;
}

template <int Channels>
void write_floats(const Color& texel, uint8_t* out) {
    std::memcpy(out, texel.data(), Channels * sizeof(float));
}

template <int Channels>
Color read_halves(const uint8_t* in) {
    Color texel = {0, 0, 0, 1};
    for (int i = 0; i < Channels; ++i) texel[i] = dw_half_float_to_float(load_word(in + 2 * i));
    return texel;
}

template <int Channels>
void write_halves(const Color& texel, uint8_t* out) {
    uint16_t halves[Channels];
    for (int i = 0; i < Channels; ++i) halves[i] = dw_float_to_half_float(texel[i]);
    std::memcpy(out, halves, sizeof halves);
}

template <class... Of>
struct CodecList {};

using Rgb888 = TexelCodec<DW_TEXEL_RGB888, 3, read_bytes<0, 1, 2, kFull>, write_bytes<0, 1, 2>>;
using Rgbx8888 =
    TexelCodec<DW_TEXEL_RGBX8888, 4, read_bytes<0, 1, 2, kFull>, write_bytes<0, 1, 2, kFull>>;
using Rgba8888 = TexelCodec<DW_TEXEL_RGBA8888, 4, read_bytes<0, 1, 2, 3>, write_bytes<0, 1, 2, 3>>;

using ByteCodecs =
    CodecList<TexelCodec<DW_TEXEL_L8, 1, read_bytes<0, 0, 0, kFull>, write_bytes<0>>,
              TexelCodec<DW_TEXEL_A8, 1, read_bytes<kZero, kZero, kZero, 0>, write_bytes<3>>,
              TexelCodec<DW_TEXEL_LA8, 2, read_bytes<0, 0, 0, 1>, write_bytes<0, 3>>,
              TexelCodec<DW_TEXEL_RGB565, 2, read_word<unpack_565>, write_word<pack_565>>,
              TexelCodec<DW_TEXEL_RGBA4444, 2, read_word<unpack_4444>, write_word<pack_4444>>,
              TexelCodec<DW_TEXEL_RGBA5551, 2, read_word<unpack_5551>, write_word<pack_5551>>,
              Rgbx8888, Rgba8888,
              TexelCodec<DW_TEXEL_BGRA8888, 4, read_bytes<2, 1, 0, 3>, write_bytes<2, 1, 0, 3>>,
              Rgb888>;

using FloatCodecs = CodecList<TexelCodec<DW_TEXEL_RGB16F, 6, read_halves<3>, write_halves<3>>,
                              TexelCodec<DW_TEXEL_RGBX16F, 8, read_halves<3>, write_halves<4>>,
                              TexelCodec<DW_TEXEL_RGBA16F, 8, read_halves<4>, write_halves<4>>,
                              TexelCodec<DW_TEXEL_RGB32F, 12, read_floats<3>, write_floats<3>>,
                              TexelCodec<DW_TEXEL_RGBX32F, 16, read_floats<3>, write_floats<4>>,
                              TexelCodec<DW_TEXEL_RGBA32F, 16, read_floats<4>, write_floats<4>>>;

template <class Texel, class... Of>
constexpr std::array<Codec<Texel>, sizeof...(Of)> table_of(CodecList<Of...>) {
    return {codec<Of>()...};
}

constexpr auto kByteCodecs = table_of<Rgba8>(ByteCodecs{});
constexpr auto kFloatCodecs = table_of<Color>(FloatCodecs{});

// Nothing is clamped on the way to bytes: 1.5 becomes 126.
template <class To, class From>
To change_class(const From& texel) {
    if constexpr (std::is_same_v<To, From>) {
        return texel;
    } else if constexpr (std::is_same_v<To, Rgba8>) {
        return {unit_to_byte(texel[0]), unit_to_byte(texel[1]), unit_to_byte(texel[2]),
                unit_to_byte(texel[3])};
    } else {
        constexpr float kStep = 1.0f / 255.0f;
        return {texel[0] * kStep, texel[1] * kStep, texel[2] * kStep, texel[3] * kStep};
    }
}

// One loop for one pair of codes, with the reading, the change of class and the writing inlined.
template <class From, class To>
void convert_row(const uint8_t* in, uint8_t* out, int32_t count) {
    using Texel = typename To::Texel;
    int32_t i = 0;
    if constexpr (From::kCode == DW_TEXEL_RGB888 &&
                  (To::kCode == DW_TEXEL_RGBX8888 || To::kCode == DW_TEXEL_RGBA8888) &&
                  std::endian::native == std::endian::little) {
        // The commonest conversion, eight texels at a time. An 8-byte load at an even texel holds
        // that texel and the next whole, and two such loads fill the halves of one 16-byte vector,
        // whose lanes then move the second texel of each up by a byte. The last load reaches two
        // bytes past the eighth texel, so the texels at the end of a row take the loop below.
        using Pair = uint64_t __attribute__((vector_size(16)));
        constexpr uint64_t kFirst = 0x0000'0000'00FF'FFFF, kSecond = 0x00FF'FFFF'0000'0000;
        constexpr uint64_t kOpaque = 0xFF00'0000'FF00'0000;
        constexpr int kTexels = 8;
        for (; i + kTexels + 1 <= count; i += kTexels, in += 3 * kTexels, out += 4 * kTexels) {
            for (int quarter = 0; quarter < kTexels / 4; ++quarter) {
                uint64_t low, high;
                std::memcpy(&low, in + 12 * quarter, sizeof low);
                std::memcpy(&high, in + 12 * quarter + 6, sizeof high);
                const Pair words = {low, high};
                const Pair texels = (words & kFirst) | (words << 8 & kSecond) | kOpaque;
                std::memcpy(out + 16 * quarter, &texels, sizeof texels);
            }
        }
    }
    for (; i < count; ++i, in += From::kStride, out += To::kStride)
        To::write(change_class<Texel>(From::read(in)), out);
}

#if defined(__x86_64__)
// With AVX2, eight RGB texels from one 32-byte load: a permute of its words gives each 128-bit half
// the bytes of four texels, a byte shuffle within each half spreads them, and the opaque alpha
// goes over each texel's fourth byte, which holds its third again. The load reaches eight bytes
// past the 24 that it converts.
[[gnu::target("avx2")]] inline void widen_eight_rgb_avx2(const uint8_t* in, uint8_t* out) {
    using Words = uint32_t __attribute__((vector_size(32)));
    using Bytes = uint8_t __attribute__((vector_size(32)));
    constexpr uint32_t kOpaque = 0xFF00'0000;
    Words words;
    std::memcpy(&words, in, sizeof words);
    const auto halves =
        reinterpret_cast<Bytes>(__builtin_shufflevector(words, words, 0, 1, 2, 2, 3, 4, 5, 5));
    const auto spread = reinterpret_cast<Words>(__builtin_shufflevector(
        halves, halves, 0, 1, 2, 2, 3, 4, 5, 5, 6, 7, 8, 8, 9, 10, 11, 11,  // the first half
        16, 17, 18, 18, 19, 20, 21, 21, 22, 23, 24, 24, 25, 26, 27, 27));   // the second
    const Words texels = spread | kOpaque;
    std::memcpy(out, &texels, sizeof texels);
}

// Sixteen texels a turn while the second load stays within the run, then eight; the last texels
// of a run, ten at most, take the portable loop.
template <class To>
[[gnu::target("avx2")]] void convert_rgb_row_avx2(const uint8_t* in, uint8_t* out, int32_t count) {
    constexpr int kTexels = 8;
    constexpr int kLoadTexels = 11;  // whole texels that the 32 bytes of a load reach into
    int32_t i = 0;
    for (; i + kTexels + kLoadTexels <= count;
         i += 2 * kTexels, in += 6 * kTexels, out += 8 * kTexels) {
        widen_eight_rgb_avx2(in, out);
        widen_eight_rgb_avx2(in + 3 * kTexels, out + 4 * kTexels);
    }
    for (; i + kLoadTexels <= count; i += kTexels, in += 3 * kTexels, out += 4 * kTexels)
        widen_eight_rgb_avx2(in, out);
    convert_row<Rgb888, To>(in, out, count - i);
}
#endif

// The loop of this host's vector instructions for the pair, or null.
RowConverter host_vector_loop(int32_t source_code, int32_t destination_code) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && source_code == Rgb888::kCode) {
        if (destination_code == Rgbx8888::kCode) return convert_rgb_row_avx2<Rgbx8888>;
        if (destination_code == Rgba8888::kCode) return convert_rgb_row_avx2<Rgba8888>;
    }
#else
    (void)source_code;
    (void)destination_code;
#endif
    return nullptr;
}

struct RowConversion {
    int32_t from;
    int32_t to;
    RowConverter convert;
};

template <class... A, class... B>
CodecList<A..., B...> join(CodecList<A...>, CodecList<B...>);
using AllCodecs = decltype(join(ByteCodecs{}, FloatCodecs{}));

template <class From, class... To, size_t N>
constexpr void add_conversions_from(std::array<RowConversion, N>& table, size_t& next,
                                    CodecList<To...>) {
    ((table[next++] = {From::kCode, To::kCode, convert_row<From, To>}), ...);
}

template <class... Of>
constexpr auto every_conversion(CodecList<Of...> list) {
    std::array<RowConversion, sizeof...(Of) * sizeof...(Of)> table{};
    size_t next = 0;
    (add_conversions_from<Of>(table, next, list), ...);
    return table;
}

constexpr auto kRowConversions = every_conversion(AllCodecs{});

template <class From, class To>
void convert(const Codec<From>& from, const Codec<To>& to, const uint8_t* in, uint8_t* out,
             int32_t count) {
    constexpr int32_t kRun = 64;
    From read[kRun];
    To changed[kRun];
    for (int32_t done = 0; done < count; done += kRun) {
        const size_t run = std::min(kRun, count - done);
        from.read(in + done * from.stride, {read, run});
        std::transform(read, read + run, changed, change_class<To, From>);
        to.write({changed, run}, out + done * to.stride);
    }
}

// Calls `use` with the code's codec, of either class. False when there is none.
template <class Use>
bool with_codec(int32_t code, Use use) {
    if (const auto* bytes = find_row(kByteCodecs, &Codec<Rgba8>::code, code)) return use(*bytes);
    const auto* floats = find_row(kFloatCodecs, &Codec<Color>::code, code);
    return floats && use(*floats);
}

}  // namespace

bool is_convertible(int32_t code) {
    return with_codec(code, [](const auto&) { return true; });
}

bool es2_convert_texels(const uint8_t* source, uint8_t* destination, int32_t count,
                        int32_t source_code, int32_t destination_code) {
    return with_codec(source_code, [&](const auto& from) {
        return with_codec(destination_code, [&](const auto& to) {
            convert(from, to, source, destination, count);
            return true;
        });
    });
}

RowConverter row_converter(int32_t source_code, int32_t destination_code, RowLoops loops) {
    if (loops == RowLoops::HostVectors) {
        if (const RowConverter convert = host_vector_loop(source_code, destination_code))
            return convert;
    }
    for (const RowConversion& row : kRowConversions) {
        if (row.from == source_code && row.to == destination_code) return row.convert;
    }
    return nullptr;
}

bool es2_copy_texel_rect(const TexelRows& source, int32_t x, int32_t y, int32_t width, int32_t rows,
                         int32_t destination_code, uint8_t* destination) {
    const int64_t source_pitch = row_pitch(source.code, source.row_length, source.alignment_log2);
    const int64_t destination_pitch = row_pitch(destination_code, width, 0);
    const uint8_t* first = source.data + row_pitch(source.code, x, 0);
    const RowConverter convert = row_converter(source.code, destination_code, RowLoops::Portable);
    if (source.code != destination_code && !convert) return false;
    for (int32_t row = 0; row < rows; ++row) {
        const uint8_t* in = first + (y + row) * source_pitch;
        uint8_t* out = destination + row * destination_pitch;
        if (source.code == destination_code)
            std::copy_n(in, destination_pitch, out);
        else
            convert(in, out, width);
    }
    return true;
}

}  // namespace k17::es2
