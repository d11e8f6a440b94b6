// Decodes registers and fetch slots, and bounds every address in them by its allocation.
#include "commands/context_state.h"

#include <cstring>

#include "k17/find_row.h"
#include "os/memory.h"

namespace k17::kernel {
namespace {

using namespace packets;
using gpu::Format;
using microcode::DataFormat;
using enum gpu::Swizzle;

constexpr struct TargetFormat {
    ColorFormat code;
    ByteSwap swap;
    Format format;
} kTargetFormats[] = {
    {ColorFormat::Bits4444, ByteSwap::None, Format::Rgba4444},
    {ColorFormat::Bits4444, ByteSwap::MoveAlpha, Format::Argb4444},
    {ColorFormat::Bits1555, ByteSwap::None, Format::Argb1555},
    {ColorFormat::Bits565, ByteSwap::None, Format::Rgb565},
    {ColorFormat::Bits8888, ByteSwap::ExchangeRedBlue, Format::Rgba8888},
    {ColorFormat::Bits8888, ByteSwap::None, Format::Bgra8888},
    {ColorFormat::Bits8888, ByteSwap::MoveAlpha, Format::Abgr8888},
    {ColorFormat::Bits888, ByteSwap::None, Format::Bgr888},
};

constexpr struct TextureFormat {
    DataFormat code;
    Format format;
    std::array<gpu::Swizzle, 6> selected;  // by FetchSelect: the texel's fields from the lowest up
} kTextureFormats[] = {
    {DataFormat::Fmt8, Format::L8, {Red, Zero, Zero, One, Zero, One}},
    {DataFormat::Fmt1_5_5_5, Format::Argb1555, {Blue, Green, Red, Alpha, Zero, One}},
    {DataFormat::Fmt5_6_5, Format::Rgb565, {Blue, Green, Red, One, Zero, One}},
    {DataFormat::Fmt8_8_8_8, Format::Rgba8888, {Red, Green, Blue, Alpha, Zero, One}},
    {DataFormat::Fmt4_4_4_4, Format::Argb4444, {Blue, Green, Red, Alpha, Zero, One}},
};

constexpr struct VertexFormat {
    DataFormat code;
    gpu::VertexType signed_type, unsigned_type;
    int components;
} kVertexFormats[] = {
    {DataFormat::Fmt16_16, gpu::VertexType::Short, gpu::VertexType::UnsignedShort, 2},
    {DataFormat::Fmt16_16_16_16, gpu::VertexType::Short, gpu::VertexType::UnsignedShort, 4},
    {DataFormat::Fmt32_32Float, gpu::VertexType::Float, gpu::VertexType::Float, 2},
    {DataFormat::Fmt32_32_32_32Float, gpu::VertexType::Float, gpu::VertexType::Float, 4},
};

gpu::Rect rect_between(uint32_t top_left, uint32_t bottom_right) {
    const auto x = [](uint32_t word) { return static_cast<int>(corner::kX.get(word)); };
    const auto y = [](uint32_t word) { return static_cast<int>(corner::kY.get(word)); };
    return {x(top_left), y(top_left), x(bottom_right), y(bottom_right)};
}

// The rows of that width and pitch, in pixels, that lie inside the allocation at the address.
gpu::Image image_at(uint32_t address, Format format, int width, int pitch) {
    const std::span<std::byte> memory = gpu_memory_at(address & kPageMask);
    const size_t row = gpu::row_bytes(format, width);
    const size_t row_pitch = gpu::row_bytes(format, pitch);
    if (memory.empty() || pitch == 0) return {};
    const size_t rows = memory.size() < row ? 0 : (memory.size() - row) / row_pitch + 1;
    return {.data = memory.data(),
            .format = format,
            .width = width,
            .height = static_cast<int>(std::min<size_t>(rows, gpu::kMaxImageSize)),
            .row_pitch = static_cast<int32_t>(row_pitch)};
}

template <typename Constant>
Constant slot_constant(std::span<const uint32_t> fetch_words, uint32_t slot) {
    static_assert(sizeof(Constant) <= kFetchSlotWords * sizeof(uint32_t));
    Constant words;
    std::memcpy(&words, &fetch_words[slot * kFetchSlotWords], sizeof words);
    return words;
}

gpu::Wrap wrap_of(uint32_t code) {
    return TextureWrap{code} == TextureWrap::Repeat ? gpu::Wrap::Repeat : gpu::Wrap::Clamp;
}

gpu::Filter filter_of(uint32_t code) {
    return TextureFilter{code} == TextureFilter::Linear ? gpu::Filter::Linear
                                                        : gpu::Filter::Nearest;
}

}  // namespace

std::span<std::byte> gpu_memory_at(uint32_t address) {
    size_t available;
    auto* start = static_cast<std::byte*>(ResolvePhysMem(address, &available));
    return {start, available};
}

gpu::RenderState ContextState::render_state() const {
    const ContextState& reg = *this;
    gpu::RenderState state;
    // Programs export window coordinates. This viewport only widens the pixels of a shifted
    // surface.
    const int widening = 1 << surface_info::kShift.get(reg[Register::SurfaceInfo]);
    state.transform.viewport = {.x = -widening, .y = -1, .width = 2 * widening, .height = 2};
    state.transform.clip = false;
    state.transform.integer_pixel_centers =
        !(reg[Register::VertexControl] & kVertexControlHalfPixelCenters);
    state.raster.scissor =
        gpu::kEverywhere &
        rect_between(reg[Register::ScreenTopLeft], reg[Register::ScreenBottomRight]) &
        rect_between(reg[Register::ScissorTopLeft], reg[Register::ScissorBottomRight]);
    state.raster.last_pixel = reg[Register::LineControl] & kLineControlLastPixel;
    state.color.write_mask = reg[Register::ColorMask] & gpu::kAllChannels;
    return state;
}

// No register holds the surface's height: drawing ends where its allocation does.
std::optional<gpu::Image> ContextState::color_target(const gpu::Rect& scissor) const {
    const uint32_t surface = (*this)[Register::SurfaceInfo];
    const uint32_t color = (*this)[Register::ColorInfo];
    const int pitch =
        static_cast<int>(surface_info::kPitch.get(surface) << surface_info::kShift.get(surface));
    for (const TargetFormat& row : kTargetFormats) {
        if (row.code != ColorFormat{color_info::kFormat.get(color)} ||
            row.swap != ByteSwap{color_info::kSwap.get(color)})
            continue;
        const gpu::Image image = image_at(color, row.format, std::min(pitch, scissor.x1), pitch);
        if (image.data) return image;
    }
    return std::nullopt;
}

bool ContextState::read_texture(uint32_t slot, gpu::Texture& out) const {
    const auto words = slot_constant<TextureConstant>(fetch_words, slot);
    const TextureFormat* format =
        find_row(kTextureFormats, &TextureFormat::code, texture::kFormat.get(words.address));
    if (!format || FetchKind{kFetchKind.get(words.layout)} != FetchKind::Texture) return false;

    const int height = static_cast<int>(texture::kLastRow.get(words.size)) + 1;
    gpu::Image& image = out.images[0][0];
    image = image_at(words.address, format->format,
                     static_cast<int>(texture::kLastColumn.get(words.size)) + 1,
                     static_cast<int>(texture::kPitch.get(words.layout) * texture::kPitchUnit));
    if (image.height < height) return false;
    image.height = height;
    out.level_count = 1;
    out.sampler.wrap = {wrap_of(texture::kWrapX.get(words.layout)),
                        wrap_of(texture::kWrapY.get(words.layout))};
    out.sampler.mag_filter = filter_of(texture::kMagFilter.get(words.sampling));
    out.sampler.min_filter = filter_of(texture::kMinFilter.get(words.sampling));
    for (size_t channel = 0; channel < out.sampler.swizzle.size(); ++channel) {
        const uint32_t selector = texture::kSelectors[channel].get(words.sampling);
        if (selector >= format->selected.size()) return false;
        out.sampler.swizzle[channel] = format->selected[selector];
    }
    return true;
}

std::optional<std::span<const std::byte>> ContextState::vertex_bytes(uint32_t slot) const {
    const auto words = slot_constant<VertexConstant>(fetch_words, slot);
    const uint32_t start = words.address & ~kFetchKind.mask();
    const uint32_t length = words.end - start;
    const std::span<const std::byte> memory = gpu_memory_at(start);
    if (FetchKind{kFetchKind.get(words.address)} != FetchKind::Vertices || length > memory.size())
        return std::nullopt;
    return memory.first(length);
}

std::optional<gpu::VertexStream> stream_of(const microcode::FetchInstruction& fetch) {
    namespace field = microcode::vertex_fetch;
    const VertexFormat* format =
        find_row(kVertexFormats, &VertexFormat::code, fetch.get(field::kDataFormat));
    if (!format || fetch.has(field::kOffset)) return std::nullopt;
    return gpu::VertexStream{
        .stride = fetch.get(field::kStride) * uint32_t{sizeof(uint32_t)},
        .type = fetch.has(field::kSigned) ? format->signed_type : format->unsigned_type,
        .components = format->components,
        .normalized = !fetch.has(field::kInteger)};
}

}  // namespace k17::kernel
