// Bitmaps, and the escapes through which the GPU driver learns about them.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "desktop.h"
#include "os/memory.h"

namespace k17::display {
namespace {

constexpr int kGpuTile = 32;  // pixels
// Each chroma plane of a planar YUV format is subsampled this much across and down.
constexpr int kChromaDivisor = 2;

struct VideoFormat {
    DisplayPixmapFormat format;
    PixelLayout layout;  // of the first plane
    int chroma_planes;   // subsampled by kChromaDivisor, with one byte a sample
};

// A DIB section has no alpha mask, so it takes the first row with its layout.
constexpr VideoFormat kVideoFormats[] = {
    {DisplayPixmapFormat::R5G6B5, {2, kMasks565}, 0},
    {DisplayPixmapFormat::X1R5G5B5, {2, kMasks555}, 0},
    {DisplayPixmapFormat::A1R5G5B5, {2, kMasks555}, 0},
    {DisplayPixmapFormat::A4R4G4B4, {2, kMasks444}, 0},
    {DisplayPixmapFormat::X8R8G8B8, {4, kMasks888}, 0},
    {DisplayPixmapFormat::A8R8G8B8, {4, kMasks888}, 0},
    {DisplayPixmapFormat::PackedYuvA, {2, {}}, 0},
    {DisplayPixmapFormat::PackedYuvB, {2, {}}, 0},
    {DisplayPixmapFormat::ThreePlaneYuv, {1, {}}, 2},
    {DisplayPixmapFormat::TwoPlaneYuv, {1, {}}, 2},  // interleaved, in no more room
};

constexpr DWORD round_up(DWORD value, DWORD step) { return (value + step - 1) / step * step; }

DWORD plane_bytes(int pitch, int height) {
    return round_up(pitch * round_up(height, kGpuTile), kPageSize);
}

std::optional<DisplayPixmapFormat> gpu_format_of(const PixelLayout& layout, int pitch) {
    const auto* row = std::ranges::find(kVideoFormats, layout, &VideoFormat::layout);
    if (row == std::end(kVideoFormats) || !layout.masks[0]) return std::nullopt;
    if (pitch % (kGpuTile * layout.bytes) != 0) return std::nullopt;
    return row->format;
}

HBITMAP add_bitmap(Bitmap bitmap, DWORD size, bool video_memory, void** bits) {
    uint32_t physical_address = 0;
    bitmap.bits = AllocPhysMem(size, PAGE_READWRITE, 0, 0, &physical_address);
    if (bits) *bits = bitmap.bits;
    if (!bitmap.bits) return nullptr;
    if (video_memory) bitmap.gpu_address = physical_address;
    return Desktop().add(bitmap);
}

int describe_pixmap(const Bitmap* bitmap, int size, void* output) {
    if (!bitmap || !bitmap->format || !output || size < int{sizeof(DisplayPixmapInfo)}) return -1;
    *static_cast<DisplayPixmapInfo*>(output) = {
        bitmap->header.biWidth, std::abs(bitmap->header.biHeight),
        bitmap->pitch,          *bitmap->format,
        bitmap->bits,           bitmap->gpu_address};
    return 1;
}

}  // namespace

std::optional<PixelLayout> layout_of(const BITMAPINFO& info) {
    const BITMAPINFOHEADER& header = info.bmiHeader;
    if (header.biWidth < 1 || header.biWidth > kMaxExtent || header.biHeight == 0 ||
        header.biHeight < -kMaxExtent || header.biHeight > kMaxExtent)
        return std::nullopt;
    const int bits = header.biBitCount;
    if (header.biCompression == BI_BITFIELDS && (bits == 16 || bits == 32))
        return PixelLayout{bits / 8, {info.bmiColors[0], info.bmiColors[1], info.bmiColors[2]}};
    if (header.biCompression != BI_RGB) return std::nullopt;
    if (bits == 8) return PixelLayout{1, {}};
    if (bits == 16) return PixelLayout{2, kMasks555};
    if (bits == 24 || bits == 32) return PixelLayout{bits / 8, kMasks888};
    return std::nullopt;
}

int dib_pitch(const BITMAPINFOHEADER& header) {
    constexpr DWORD kRowAlignment = sizeof(DWORD);
    return static_cast<int>(round_up(header.biWidth * header.biBitCount / 8, kRowAlignment));
}

}  // namespace k17::display

using namespace k17::display;

HBITMAP CreateDIBSection(HDC /*dc*/, const BITMAPINFO* info, DWORD usage, void** bits,
                         HANDLE section, DWORD /*offset*/) {
    const std::optional<PixelLayout> layout = info ? layout_of(*info) : std::nullopt;
    if (!layout || usage != DIB_RGB_COLORS || section) return nullptr;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const int pitch = dib_pitch(header);
    const Bitmap bitmap{header, *layout, pitch, nullptr, gpu_format_of(*layout, pitch)};
    return add_bitmap(bitmap, plane_bytes(pitch, std::abs(header.biHeight)), false, bits);
}

HBITMAP DisplayCreateVideoBitmap(int width, int height, DisplayPixmapFormat format, void** bits) {
    const auto* row = std::ranges::find(kVideoFormats, format, &VideoFormat::format);
    if (row == std::end(kVideoFormats) || width < 1 || width > kMaxExtent || height < 1 ||
        height > kMaxExtent)
        return nullptr;
    const BITMAPINFOHEADER header{.biSize = sizeof header,
                                  .biWidth = width,
                                  .biHeight = -height,
                                  .biPlanes = 1,
                                  .biBitCount = static_cast<uint16_t>(8 * row->layout.bytes),
                                  .biCompression = BI_BITFIELDS};
    const int pitch = static_cast<int>(round_up(width, kGpuTile)) * row->layout.bytes;
    const DWORD chroma = plane_bytes(static_cast<int>(round_up(width / kChromaDivisor, kGpuTile)),
                                     height / kChromaDivisor);
    return add_bitmap({header, row->layout, pitch, nullptr, format},
                      plane_bytes(pitch, height) + row->chroma_planes * chroma, true, bits);
}

BOOL DeleteObject(HGDIOBJ handle) {
    Desktop desktop;
    const Bitmap* bitmap = desktop.find<Bitmap>(handle);
    if (!bitmap) return FALSE;
    FreePhysMem(bitmap->bits);
    return desktop.remove<Bitmap>(handle);
}

int GetObjectW(HGDIOBJ handle, int size, void* object) {
    Desktop desktop;
    const Bitmap* bitmap = desktop.find<Bitmap>(handle);
    if (!bitmap || !object || size < int{sizeof(BITMAP)}) return 0;
    const BITMAPINFOHEADER& header = bitmap->header;
    DIBSECTION section{.dsBm = {0, header.biWidth, std::abs(header.biHeight), bitmap->pitch, 1,
                                header.biBitCount, bitmap->bits},
                       .dsBmih = header};
    if (header.biCompression == BI_BITFIELDS)
        std::ranges::copy(bitmap->layout.masks, section.dsBitfields);
    const int stored = size < int{sizeof section} ? sizeof(BITMAP) : sizeof section;
    std::memcpy(object, &section, stored);
    return stored;
}

int ExtEscape(HDC dc, int escape, int input_size, const void* input, int output_size,
              void* output) {
    Desktop desktop;
    const DeviceContext* context = desktop.find<DeviceContext>(dc);
    if (!context) return -1;
    switch (escape) {
    case kEscapeBeginGpuBlit:
    case kEscapeEndGpuBlit:
        // Blits read GPU memory through its CPU address, so there is nothing to switch.
        return input && input_size >= int{sizeof(DisplayBlitEscape)} ? 1 : -1;
    case kEscapeDescribePixmap:
        return describe_pixmap(desktop.find<Bitmap>(context->bitmap), output_size, output);
    default:
        return 0;
    }
}
