/* The 2D blit API: blits, fills, gradients, patterns and lines, drawn by the GPU.
 *
 * Set the surfaces and rectangles of a context, then draw. Solid fills and lines are collected and
 * reach the surface at n2dFlush or n2dFinish; locking a surface does not flush them. One thread
 * uses a context at a time, and creation and destruction must not overlap. Every function answers
 * an N2D_STATUS value.
 *
 * A surface belongs to the context that allocated it, and only that context takes it, until it is
 * freed or the context destroyed. Any other surface, or a destroyed context, gives
 * N2D_STATUS_INVALID and changes nothing. */
#ifndef N2D_H
#define N2D_H

#include <stdint.h>

#ifdef __cplusplus
#define N2D_API extern "C" __attribute__((visibility("default")))
#else
#define N2D_API __attribute__((visibility("default")))
#endif

enum {
    N2D_STATUS_OK = 0,
    N2D_STATUS_FAILED = 1, /* the device could not be opened, or refused the work */
    N2D_STATUS_NOT_SUPPORTED = 2,
    N2D_STATUS_NO_RESOURCES = 3,
    N2D_STATUS_INVALID = 4 /* a missing or locked surface, or a value out of range */
};

/* Channels are named from the most significant bits of a little-endian pixel. */
enum {
    N2D_FORMAT_MASK_1 = 0, /* the two mask formats cannot be allocated */
    N2D_FORMAT_MASK_8 = 2,
    N2D_FORMAT_RGBA4444 = 4,
    N2D_FORMAT_ARGB4444 = 5,
    N2D_FORMAT_ARGB1555 = 6,
    N2D_FORMAT_RGB565 = 8,
    N2D_FORMAT_ARGB8888 = 9,
    N2D_FORMAT_RGBA8888 = 10,
    N2D_FORMAT_ABGR8888 = 11,
    N2D_FORMAT_RGB888 = 12
};

enum {
    /* The description gives the memory: a page-aligned GPU address, and a pitch of a multiple of 32
       pixels. */
    N2D_SURFACE_CALLER_MEMORY = 1,
    /* A clip rectangle takes the place of the surface's bounds and of the destination rectangle. */
    N2D_SURFACE_CLIP_REPLACES = 2,
    /* The surface may live in the context's scratch memory. */
    N2D_SURFACE_SCRATCH = 4
};

/* The ROP decides only which locked surfaces are refused: every blit copies. */
enum {
    N2D_ROP_NOT_PATTERN = 0x0F0F,
    N2D_ROP_NOT_SOURCE = 0x3333,
    N2D_ROP_MASKED_SOURCE = 0xAACC,
    N2D_ROP_SOURCE = 0xCCCC,
    N2D_ROP_PATTERN = 0xF0F0
};

/* From the foreground colour to the background colour. */
enum { N2D_GRADIENT_DOWN = 4, N2D_GRADIENT_RIGHT = 5, N2D_GRADIENT_UP = 6, N2D_GRADIENT_LEFT = 7 };

enum { N2D_STRETCH_NEAREST = 0, N2D_STRETCH_LINEAR = 1 };
enum { N2D_BLEND_NONE = 0, N2D_BLEND_SOURCE_OVER = 1 };
enum { N2D_FILL_SOLID = 1, N2D_FILL_GRADIENT = 2, N2D_FILL_PATTERN = 12 };
/* Draws the line at once, with both its ends; a collected line lacks its last pixel. */
enum { N2D_LINE_SINGLE = 0x20 };

typedef struct n2d_context n2d_context;
typedef struct n2d_surface n2d_surface;

typedef struct n2d_rect {
    int32_t x, y, width, height;
} n2d_rect;

typedef struct n2d_point {
    int32_t x, y;
} n2d_point;

/* n2dSurfAlloc writes the pitch and both addresses back. */
typedef struct n2d_surface_desc {
    int32_t format;
    int32_t width;
    int32_t height;
    int32_t pitch; /* in bytes */
    uint32_t gpu_address;
    void* cpu_address;
    uint32_t flags;
} n2d_surface_desc;

/* At most two contexts exist at a time. */
N2D_API int32_t n2dCreateContext(n2d_context** context);
/* Destroys the context and frees the surfaces it still has, even when it reports that the last
   fills or lines could not be drawn. */
N2D_API int32_t n2dDestroyContext(n2d_context* context, uint32_t flag);

N2D_API int32_t n2dSurfAlloc(n2d_context* context, n2d_surface** surface, n2d_surface_desc* desc);
N2D_API int32_t n2dSurfFree(n2d_context* context, n2d_surface* surface);
N2D_API int32_t n2dSurfLock(n2d_context* context, n2d_surface* surface, void** pixels);
/* Answers N2D_STATUS_NOT_SUPPORTED, also when it has unlocked the surface; N2D_STATUS_INVALID for
   a surface that is not the context's. */
N2D_API int32_t n2dSurfUnlock(n2d_context* context, n2d_surface* surface);
/* Gives the GPU address of the page. */
N2D_API int32_t n2dTranslatePhysaddr(n2d_context* context, void* address, uint32_t* gpu_address);

N2D_API int32_t n2dSetDstSurface(n2d_context* context, n2d_surface* surface);
N2D_API int32_t n2dSetSrcSurface(n2d_context* context, n2d_surface* surface);
N2D_API int32_t n2dSetBrushSurface(n2d_context* context, n2d_surface* surface,
                                   const n2d_point* offset);
N2D_API int32_t n2dSetMaskSurface(n2d_context* context, n2d_surface* surface,
                                  const n2d_point* offset);

/* Rectangles and points lie in the rotated frame of their surface. Null means the whole surface. */
N2D_API int32_t n2dSetSrcRectangle(n2d_context* context, const n2d_rect* rect);
N2D_API int32_t n2dSetDstRectangle(n2d_context* context, const n2d_rect* rect);
N2D_API int32_t n2dSetDstClipRect(n2d_context* context, const n2d_rect* rect);
N2D_API int32_t n2dSetSrcRotate(n2d_context* context, int32_t degrees);
N2D_API int32_t n2dSetDstRotate(n2d_context* context, int32_t degrees);

/* Colours and keys are pixels in the destination surface's format. */
N2D_API int32_t n2dSetFgColor(n2d_context* context, uint32_t color);
N2D_API int32_t n2dSetBgColor(n2d_context* context, uint32_t color);
N2D_API int32_t n2dSetSrcColorkey(n2d_context* context, uint32_t key, int32_t enable);
N2D_API int32_t n2dSetRop(n2d_context* context, int32_t rop);
N2D_API int32_t n2dSetGradientDirection(n2d_context* context, int32_t direction);
N2D_API int32_t n2dSetStretchMode(n2d_context* context, int32_t mode);
N2D_API int32_t n2dSetBlendMode(n2d_context* context, int32_t mode);
N2D_API int32_t n2dSetGlobalAlpha(n2d_context* context, int32_t alpha);

N2D_API int32_t n2dDrawBlit(n2d_context* context);
N2D_API int32_t n2dDrawRect(n2d_context* context, int32_t mode);
N2D_API int32_t n2dDrawLine(n2d_context* context, const n2d_point* start, const n2d_point* end,
                            uint32_t flags);

/* The last arguments of these two, and of n2dDestroyContext, have no effect. */
N2D_API int32_t n2dFlush(n2d_context* context, uint32_t a, uint32_t b);
N2D_API int32_t n2dFinish(n2d_context* context, uint32_t flag);
/* These wait for what has been submitted, and leave collected fills and lines pending. */
N2D_API int32_t n2dWaitForTimestamp(n2d_context* context);
N2D_API int32_t n2dWaitForTimestampAsync(n2d_context* context);
/* Waits for the end of a submission, and stores how many have ended since the last such wait. */
N2D_API int32_t n2dWaitIrq(n2d_context* context, uint32_t* count, uint32_t timeout_ms);

/* These answer N2D_STATUS_NOT_SUPPORTED. */
N2D_API int32_t n2dSetDstColorkey(n2d_context* context, uint32_t key);
N2D_API int32_t n2dDrawArc(n2d_context* context);
N2D_API int32_t n2dGetDisplayInfo(n2d_context* context);
N2D_API int32_t n2dSetDisplaySurface(n2d_context* context);
N2D_API int32_t n2dGetCurrentDisplaySurface(n2d_context* context);

#endif
