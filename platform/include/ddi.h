// The display driver's flip entries, which eglcore looks up by name in "ddi.dll". `context` is the
// render back end's identifier of a context.
//
// A flip is requested before its frame is finished, so it is only queued. The back end claims a
// free buffer once the frame is complete, and that is when the frame reaches the screen.
#pragma once

#include "display.h"

struct FlipRequest {
    void* cpu_address;
    uint32_t gpu_address;
    HWND window;
    int32_t width;
    int32_t stride;  // pixels
    int32_t height;
    const BITMAPINFO* format;
};
static_assert(sizeof(void*) != 4 || sizeof(FlipRequest) == 28);

K17_API void InitializeFlipping(uint32_t context);
K17_API void TerminateFlipping(uint32_t context);
// `rebound` marks the first flip after the context was made current with a window.
K17_API void ScreenUpdateByFlip(uint32_t context, const FlipRequest* request, int rebound);
// Shows the queued flip of the finished buffer at `gpu_address`. Answers whether there was one.
K17_API uint32_t ClaimFreeBuffer(uint32_t context, uint32_t gpu_address);
K17_API void SetSwapInterval(uint32_t context, int interval);
