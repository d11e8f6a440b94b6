// The exported entries, the tables behind them, the tracing switch and the lookup by name.
#include "k17/dispatch.h"

#include "call.h"
#include "client_libraries.h"
#include "displays.h"
#include "k17/shim_library.h"
#include "os/loader.h"

namespace {

enum class Slot {
#define EGL_ENTRY(result, name, parameters, arguments) name,
#include "k17/egl_entries.inc"
    Count
};
static_assert(static_cast<int>(Slot::Count) == 61);

const k17::dispatch::Row kDriverTable[] = {
#define EGL_ENTRY(result, name, parameters, arguments) K17_DISPATCH_ROW(yeglDrvAPI_, name)
#include "k17/egl_entries.inc"
};

using egl_jump_table = k17::dispatch::Tables<Slot>;

egl_jump_table tables(kDriverTable);

constexpr k17::dispatch::ModuleCalls loader{LoadLibraryW, FreeLibrary, GetProcAddressW};

void egl_load_shim_table(void* library) {
    load_exported_shims(tables, loader, library, L"yeglShimAPI_");
}

constinit k17::dispatch::ShimLibrary<Slot> egltrace(
    tables, egl_load_shim_table, {L"egltrace.dll", L"yeglToolsInit", L"yeglToolsRelease"}, loader);

}  // namespace

#define EGL_ENTRY(result, name, parameters, arguments) \
    K17_DISPATCH_EXPORT(tables, Slot, result, name, parameters, arguments)
// These load and free the shim library, so they cannot run inside it.
#define EGL_DIRECT_ENTRY(result, name, parameters, arguments) \
    K17_API result name parameters { return yeglDrvAPI_##name arguments; }
#define EGL_HIDDEN_ENTRY(result, name, parameters, arguments)
#include "k17/egl_entries.inc"

void yeglToolsJumpTableSelectTarget(int32_t target) { tables.select(target); }

void k17::egl::start_tracing(EGLDisplay display) { egltrace.add_user(display); }

void k17::egl::stop_tracing(EGLDisplay display) { egltrace.remove_user(display); }

client_proc yeglDrvAPI_eglGetProcAddress(const char* name) {
    const auto row = [](const char* extension, auto* function) {
        return k17::dispatch::Row{extension, reinterpret_cast<client_proc>(function)};
    };
    const k17::dispatch::Row extensions[] = {
        row("eglCreateSharedImageBRENNIC", yeglDrvAPI_eglCreateSharedImageBRENNIC),
        row("eglQueryImageBRENNIC", eglQueryImageKHR),
        row("eglCreatePbufferFromClientBuffer", eglCreatePbufferFromClientBuffer),
        row("eglCreateImageKHR", eglCreateImageKHR),
        row("eglDestroyImageKHR", eglDestroyImageKHR),
        row("eglQueryImageKHR", eglQueryImageKHR),
    };
    const k17::egl::Call call;
    if (!name) return nullptr;
    for (const auto& [extension, address] : extensions)
        if (os_strcmp(name, extension) == 0) return address;
    if (!call) return nullptr;

    const k17::egl::egl_context* context = call.thread().gl.context;
    const client_api_table* table = k17::egl::load_es_table(context ? context->client_version : 1);
    return table ? table->get_proc_address(name) : nullptr;
}
