// The one table of format codes.
#include "formats.h"

#include <algorithm>

#include "drawmill.h"

namespace k17::drawmill {
namespace {

using gpu::Format;

struct Codes {
    Format format;
    int32_t texel;
    int32_t surface = DW_SURFACE_NONE;
};

constexpr Codes kCodes[] = {
    {Format::Rgba8888, DW_TEXEL_RGBA8888, DW_SURFACE_RGBA8888},
    {Format::Rgbx8888, DW_TEXEL_RGBX8888, DW_SURFACE_RGBX8888},
    {Format::Bgra8888, DW_TEXEL_BGRA8888, DW_SURFACE_BGRA8888},
    {Format::Rgb565, DW_TEXEL_RGB565, DW_SURFACE_RGB565},
    {Format::Rgba4444, DW_TEXEL_RGBA4444, DW_SURFACE_RGBA4444},
    {Format::Argb4444, DW_TEXEL_ARGB4444, DW_SURFACE_ARGB4444},
    {Format::Rgba5551, DW_TEXEL_RGBA5551, DW_SURFACE_RGBA5551},
    {Format::Argb1555, DW_TEXEL_ARGB1555, DW_SURFACE_ARGB1555},
    {Format::Depth16, DW_TEXEL_DEPTH16, DW_SURFACE_DEPTH16},
    {Format::Depth24, DW_TEXEL_DEPTH32, DW_SURFACE_DEPTH24},
    {Format::Depth24Stencil8, DW_TEXEL_DEPTH24_STENCIL8, DW_SURFACE_DEPTH24_STENCIL8},
    {Format::Rgbx16F, DW_TEXEL_RGBX16F, DW_SURFACE_RGB16F},
    {Format::Rgba16F, DW_TEXEL_RGBA16F, DW_SURFACE_RGBA16F},
    {Format::L8, DW_TEXEL_L8},
    {Format::A8, DW_TEXEL_A8},
    {Format::La8, DW_TEXEL_LA8},
    {Format::Rgb888, DW_TEXEL_RGB888},
    {Format::Rgb10A2, DW_TEXEL_RGB10_A2},
    {Format::Rgb10X2, DW_TEXEL_RGB10_X2},
    {Format::L16F, DW_TEXEL_L16F},
    {Format::A16F, DW_TEXEL_A16F},
    {Format::La16F, DW_TEXEL_LA16F},
    {Format::Rgb16F, DW_TEXEL_RGB16F},
    {Format::L32F, DW_TEXEL_L32F},
    {Format::A32F, DW_TEXEL_A32F},
    {Format::La32F, DW_TEXEL_LA32F},
    {Format::Rgb32F, DW_TEXEL_RGB32F},
    {Format::Rgbx32F, DW_TEXEL_RGBX32F},
    {Format::Rgba32F, DW_TEXEL_RGBA32F},
    {Format::KtcRgb, DW_TEXEL_KTC_RGB},
    {Format::KtcExplicitAlpha, DW_TEXEL_KTC_EXPLICIT_ALPHA},
    {Format::KtcInterpolatedAlpha, DW_TEXEL_KTC_INTERPOLATED_ALPHA},
    {Format::NrxOneChannel, DW_TEXEL_NRX_ONE_CHANNEL},
    {Format::NrxTwoChannels, DW_TEXEL_NRX_TWO_CHANNELS},
    {Format::Etc1, DW_TEXEL_ETC1},
    {Format::Yuyv, DW_TEXEL_YUYV},
    {Format::Uyvy, DW_TEXEL_UYVY},
    {Format::Yv12, DW_TEXEL_YV12},
    {Format::Nv21, DW_TEXEL_NV21},
    {Format::Nv16, DW_TEXEL_YUV422},
};

std::optional<Format> find_format(int32_t Codes::*column, int32_t code) {
    const Codes* row = std::ranges::find(kCodes, code, column);
    if (row == std::end(kCodes)) return std::nullopt;
    return row->format;
}

int32_t find_code(int32_t Codes::*column, Format format) {
    const Codes* row = std::ranges::find(kCodes, format, &Codes::format);
    return row == std::end(kCodes) ? 0 : row->*column;
}

}  // namespace

std::optional<Format> texel_format(int32_t code) { return find_format(&Codes::texel, code); }

std::optional<Format> surface_format(int32_t code) {
    return code == DW_SURFACE_NONE ? std::nullopt : find_format(&Codes::surface, code);
}

int32_t texel_code(Format format) { return find_code(&Codes::texel, format); }
int32_t surface_code(Format format) { return find_code(&Codes::surface, format); }

}  // namespace k17::drawmill
