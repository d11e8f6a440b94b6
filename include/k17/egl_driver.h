// What eglcore exports besides the EGL API: the driver functions behind its dispatch table, the
// tracing switch, and support functions for client libraries.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstddef>
#include <cstdint>

#include "k17/export.h"

#define EGL_ENTRY(result, name, parameters, arguments) K17_API result yeglDrvAPI_##name parameters;
#include "k17/egl_entries.inc"

// 1 sends the exported entries through egltrace's shims, any other value straight to the driver.
K17_API void yeglToolsJumpTableSelectTarget(int32_t target);
// Replaces the thread's pending error, and answers the one that it had.
K17_API EGLint yeglToolsExchangeError(EGLint error);
// Whether the thread's binding of the bound API is all that keeps a destroyed surface alive.
K17_API int yeglToolsHoldsDestroyedSurface();

K17_API void* eglAlloc(size_t size);
K17_API void eglFree(void* block);
K17_API void* eglRealloc(void* block, size_t size);

// Memory that may hold generated CPU code.
struct egl_executable {
    void* address;
    size_t size;
};

K17_API egl_executable* eglAllocExecutable(void* unused, size_t size);
K17_API void eglFreeExecutable(void* unused, egl_executable* executable);
K17_API size_t eglGetExecutableSize(const egl_executable* executable);
K17_API void* eglGetExecutableData(const egl_executable* executable);
K17_API int eglICacheFlush(void* address, uint32_t size);

enum class egl_client_api : int32_t { Es1 = 0, OpenVg = 1, Es2 = 2 };

// These act on the calling thread's current context of the API, and do nothing without one.
K17_API void* eglGetContext(egl_client_api api);
K17_API void eglSetContext(egl_client_api api, void* client_context);
K17_API void eglAcquireMutex(egl_client_api api);
K17_API void eglReleaseMutex(egl_client_api api);

// Whether any thread draws into a pbuffer made from the VGImage.
K17_API int eglIsVGImageInUse(uint32_t image);

// Neither locks anything: the first answers 1, the second its argument.
K17_API int eglLockSurface();
K17_API int eglReleaseSurface(int value);
