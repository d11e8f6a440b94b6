// The handheld's screen: windows, bitmaps, device contexts and the blits between them.
// Handles are small integers, and every call refuses one that is stale or of another kind.
#pragma once

#include "os/base.h"

using HWND = void*;
using HDC = void*;
using HBITMAP = void*;
using HGDIOBJ = void*;

inline constexpr int kScreenWidth = 800;
inline constexpr int kScreenHeight = 480;

struct RECT {
    LONG left, top, right, bottom;
};

// Windows have no frame, and do not cover one another: the last blit wins.
K17_API HWND DisplayCreateWindow(int x, int y, int width, int height);
K17_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
K17_API BOOL DestroyWindow(HWND window);
K17_API BOOL IsWindow(HWND window);
K17_API BOOL GetClientRect(HWND window, RECT* rect);

// What the user sees: a rectangle of a window, or of the screen for a null window, as tight rows of
// R, G, B, 255 bytes from the top. Fails unless all of it is on the screen.
K17_API BOOL DisplayReadPixels(HWND window, int x, int y, int width, int height, void* rgba);

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;

K17_API int GetSystemMetrics(int index);

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr DWORD DIB_RGB_COLORS = 0;
inline constexpr DWORD SRCCOPY = 0xCC0020;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // negative when the top row comes first
    uint16_t biPlanes;
    uint16_t biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    DWORD bmiColors[4];  // with BI_BITFIELDS, the red, green and blue masks
};

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    uint16_t bmPlanes;
    uint16_t bmBitsPixel;
    void* bmBits;
};

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;  // its height keeps the sign that the bitmap was made with
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};
static_assert(sizeof(void*) != 4 || sizeof(DIBSECTION) == 84);

// 8, 16, 24 or 32 bits a pixel, with rows padded to four bytes. Blits refuse 8-bit bitmaps.
K17_API HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, DWORD usage, void** bits,
                                 HANDLE section, DWORD offset);
K17_API BOOL DeleteObject(HGDIOBJ bitmap);
// Fills a BITMAP or a DIBSECTION, by `size`, and answers the bytes stored.
K17_API int GetObjectW(HGDIOBJ bitmap, int size, void* object);

// A null window gives the screen's context.
K17_API HDC GetDC(HWND window);
K17_API int ReleaseDC(HWND window, HDC dc);
K17_API HDC CreateCompatibleDC(HDC dc);
K17_API BOOL DeleteDC(HDC dc);
// Answers the bitmap that was selected before, or null on failure.
K17_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ bitmap);

inline constexpr int HORZSIZE = 4;  // millimetres
inline constexpr int VERTSIZE = 6;
inline constexpr int HORZRES = 8;  // pixels
inline constexpr int VERTRES = 10;

K17_API int GetDeviceCaps(HDC dc, int index);

// SRCCOPY is the only operation. Both clip to the source and the target.
K17_API BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int source_x,
                    int source_y, DWORD operation);
// `source_y` counts from the row that comes first in memory. Answers the source's height, or 0.
K17_API int StretchDIBits(HDC target, int x, int y, int width, int height, int source_x,
                          int source_y, int source_width, int source_height, const void* bits,
                          const BITMAPINFO* info, DWORD usage, DWORD operation);

// The display driver's escapes. The first two bracket a blit out of GPU memory.
inline constexpr int kEscapeBeginGpuBlit = 0x3D002;
inline constexpr int kEscapeEndGpuBlit = 0x3D003;
// Describes the selected bitmap. Fails for one that the GPU cannot read in place, which needs a
// format of the list below and rows of a multiple of 32 pixels.
inline constexpr int kEscapeDescribePixmap = 0x3D1001;

struct DisplayBlitEscape {
    void* cpu_address;
    uint32_t gpu_address;
};

enum class DisplayPixmapFormat : uint32_t {
    R5G6B5 = 0,
    A1R5G5B5 = 1,
    A4R4G4B4 = 2,
    X1R5G5B5 = 3,
    X8R8G8B8 = 4,
    A8R8G8B8 = 5,
    PackedYuvA = 6,
    PackedYuvB = 7,
    ThreePlaneYuv = 8,
    TwoPlaneYuv = 10,
};

struct DisplayPixmapInfo {
    int32_t width;
    int32_t height;
    int32_t pitch;
    DisplayPixmapFormat format;
    void* cpu_address;
    uint32_t gpu_address;  // 0 unless the bitmap is in video memory
};
static_assert(sizeof(void*) != 4 || sizeof(DisplayPixmapInfo) == 24);

// Answers a positive value on success, 0 for an unknown escape and -1 on failure.
K17_API int ExtEscape(HDC dc, int escape, int input_size, const void* input, int output_size,
                      void* output);

// A top-down bitmap in video memory, laid out for the GPU: each plane is padded to 32 by 32 pixels
// and starts on a page.
K17_API HBITMAP DisplayCreateVideoBitmap(int width, int height, DisplayPixmapFormat format,
                                         void** bits);
