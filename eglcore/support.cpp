// The support functions that eglcore exports for client libraries.
#include "call.h"
#include "os/memory.h"

using namespace k17::egl;

namespace {

const HANDLE kCurrentProcess = to_handle(0x42);

egl_context* current_context(egl_client_api api) {
    const egl_thread_state* thread = egl_current_thread_state();
    if (!thread) return nullptr;
    if (api == egl_client_api::OpenVg) return thread->vg.context;
    egl_context* context = thread->gl.context;
    if (!context) return nullptr;
    const auto its_api = context->client_version == 1 ? egl_client_api::Es1 : egl_client_api::Es2;
    return api == its_api ? context : nullptr;
}

}  // namespace

void* eglAlloc(size_t size) { return os_malloc(size); }

void eglFree(void* block) { os_free(block); }

void* eglRealloc(void* block, size_t size) { return os_realloc(block, size); }

static_assert(sizeof(void*) != 4 || sizeof(egl_executable) == 2 * 4);

egl_executable* eglAllocExecutable(void* /*unused*/, size_t size) {
    k17::OsPtr<egl_executable> executable = k17::os_make<egl_executable>();
    void* reserved = executable ? VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS) : nullptr;
    if (!reserved) return nullptr;
    *executable = {VirtualAlloc(reserved, size, MEM_COMMIT, PAGE_EXECUTE_READWRITE), size};
    if (executable->address) return executable.release();
    VirtualFree(reserved, 0, MEM_RELEASE);
    return nullptr;
}

void eglFreeExecutable(void* /*unused*/, egl_executable* executable) {
    if (!executable) return;
    VirtualFree(executable->address, executable->size, MEM_DECOMMIT);
    VirtualFree(executable->address, 0, MEM_RELEASE);
    k17::os_delete(executable);
}

size_t eglGetExecutableSize(const egl_executable* executable) {
    return executable ? executable->size : 0;
}

void* eglGetExecutableData(const egl_executable* executable) {
    return executable ? executable->address : nullptr;
}

int eglICacheFlush(void* address, uint32_t size) {
    return FlushInstructionCache(kCurrentProcess, address, size);
}

void* eglGetContext(egl_client_api api) {
    const egl_context* context = current_context(api);
    return context ? context->client : nullptr;
}

void eglSetContext(egl_client_api api, void* client_context) {
    egl_context* context = current_context(api);
    if (!context || context->is_vg()) return;
    const ObjectLock share_group(context);
    context->client = client_context;
}

void eglAcquireMutex(egl_client_api api) {
    if (egl_context* context = current_context(api)) EnterCriticalSection(&context->lock->section);
}

void eglReleaseMutex(egl_client_api api) {
    if (egl_context* context = current_context(api)) LeaveCriticalSection(&context->lock->section);
}

int eglIsVGImageInUse(uint32_t image) {
    const GlobalLock lock;
    for (const egl_thread_state* thread = globals.threads; thread; thread = thread->next)
        if (image && thread->vg.draw && thread->vg.draw->vg_image == image) return 1;
    return 0;
}

int eglLockSurface() { return 1; }

int eglReleaseSurface(int value) { return value; }
