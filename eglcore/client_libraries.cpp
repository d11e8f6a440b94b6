// Loads es1core, es2core and vgcore, and makes and destroys their contexts.
#include "client_libraries.h"

#include <bit>

#include "call.h"
#include "flip_driver.h"
#include "images.h"
#include "make_current.h"

namespace k17::egl {
namespace {

enum class Client { Es1, Vg, Es2, Compositor };

struct ClientFile {
    const wchar_t* name;
    const wchar_t* getter;
};

constexpr ClientFile kClientFiles[] = {
    {L"es1core.dll", L"oglGetClientAPIFunctions"},
    {L"vgcore.dll", L"ovgGetClientAPIFunctions"},
    {L"es2core.dll", L"ogl2GetClientAPIFunctions"},
    {L"compositor.dll", L"compGetClientAPIFunctions"},
};

static_assert(sizeof(void*) != 4 || sizeof(egl_client_callbacks) == 3 * 4);
static_assert(sizeof(void*) != 4 || sizeof(es2_surface) == 95 * 4);

constexpr egl_client_callbacks kCallbacks = {egl_image_acquire, egl_image_release,
                                             egl_revalidate_window};

// Answers the getter. A library that is still loaded from an earlier attempt is not counted twice.
void* egl_load_client_api(Client client, HMODULE& module) {
    const ClientFile& file = kClientFiles[static_cast<int>(client)];
    if (!module) module = LoadLibraryW(file.name);
    return module ? GetProcAddressW(module, file.getter) : nullptr;
}

bool is_usable(const client_api_table& table) {
    const auto slots = std::bit_cast<std::array<client_proc, kClientApiSlots>>(table);
    return std::ranges::find(slots, nullptr) == slots.end();
}

// vgcore fills in all of its table or, when es1core is missing, nothing.
bool is_usable(const vg_client_table& table) { return table.create_context != nullptr; }

template <typename Table>
const Table* load_table(Client client, ClientLibrary<Table>& library) {
    if (const Table* loaded = library.table) return loaded;
    const std::scoped_lock lock(globals.library_lock);
    if (const Table* loaded = library.table) return loaded;

    OsPtr<Table> table = os_make<Table>();
    void* getter = table ? egl_load_client_api(client, library.module) : nullptr;
    if (!getter) return nullptr;
    reinterpret_cast<void (*)(Table*)>(getter)(table.get());
    if (!is_usable(*table)) return nullptr;
    return library.table = table.release();
}

template <typename Table>
void release_table(ClientLibrary<Table>& library, bool unload) {
    os_delete(library.table.exchange(nullptr));
    if (unload && library.module) FreeLibrary(std::exchange(library.module, nullptr));
}

void* create_es_context(egl_context& context, void* share) {
    context.es = load_es_table(context.client_version);
    if (!context.es) return nullptr;
    const egl_display& display = *context.display;
    return context.es->create_context(share, to_handle(display.handle), display.devices[k3dDevice],
                                      globals.gl_slot, &kCallbacks, &context.backend_id);
}

void* create_vg_context(egl_context& context, void* share) {
    context.vg = egl_load_vg_table();
    if (!context.vg) return nullptr;
    const int kind = context.vg->api_kind();
    if (!is_one_of(kind, kVgOnFirstDevice, kVgOnSecondDevice, kVgOnOpenGlEs)) return nullptr;
    const pvl_device_handle device =
        context.display->devices[kind == kVgOnSecondDevice ? kVectorDevice : k3dDevice];
    return context.vg->create_context(share, device, &kCallbacks, &context.backend_id);
}

}  // namespace

const client_api_table* load_es_table(EGLint client_version) {
    return client_version == 1 ? load_table(Client::Es1, globals.es1)
                               : load_table(Client::Es2, globals.es2);
}

const vg_client_table* egl_load_vg_table() { return load_table(Client::Vg, globals.vg); }

void release_client_tables(bool unload_libraries) {
    release_table(globals.vg, unload_libraries);
    release_table(globals.es1, unload_libraries);
    release_table(globals.es2, unload_libraries);
}

bool create_client_context(egl_context& context, EGLenum api, const egl_context* share) {
    void* shared_client = share ? share->client : nullptr;
    context.client = api == EGL_OPENVG_API ? create_vg_context(context, shared_client)
                                           : create_es_context(context, shared_client);
    if (context.client) egl_ddi_initialize_flipping(context.backend_id);
    return context.client != nullptr;
}

void destroy_client_context(egl_context& context) {
    if (context.is_vg())
        context.vg->destroy_context(context.client);
    else
        context.es->destroy_context(context.client);
    egl_ddi_terminate_flipping(context.backend_id);
}

void finish_rendering(const egl_context& context) {
    context.is_vg() ? context.vg->finish() : context.es->finish();
}

}  // namespace k17::egl
