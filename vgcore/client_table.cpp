// The table through which eglcore calls the binding, and the library's entry.
#include "binding.h"
#include "k17/sysport.h"
#include "os/loader.h"

constinit Binding binding = {};

namespace {

vg_context_wrapper& wrapper_of(void* context) { return *static_cast<vg_context_wrapper*>(context); }

// What has succeeded is kept, so that another attempt does not repeat it.
bool start() {
    os_lib_handle*& es1core = binding.es1core;
    for (int* slot : {&binding.es_slot, &binding.vg_slot}) {
        if (*slot < 0) *slot = os_tls_alloc();
        if (*slot < 0) return false;
    }
    if (!es1core) es1core = os_lib_map("es1core.dll");
    if (es1core && !binding.es.create_context) {
        const auto getter = reinterpret_cast<client_api_getter>(
            os_lib_getaddr(es1core, "oglGetClientAPIFunctions"));
        if (getter) getter(&binding.es);
    }
    return binding.es.create_context != nullptr;
}

int vg_client_is_image(void* context, uint32_t image) {
    return context && k17::vg::find_image(wrapper_of(context).engine_context, image);
}

int vg_client_finish(void*) {
    vgFinish();
    return 1;
}

int vg_client_flush(void*) {
    vgFlush();
    return 1;
}

void* vg_client_pass_6(void* value) { return value; }
int vg_client_true_7(void*, uint32_t) { return 1; }
void* vg_client_pass_8(void* value, uint32_t) { return value; }
void* vg_client_pass_19(void* value) { return value; }

int vg_client_image_bind(void* context, uint32_t image) {
    if (!context || !image) return 0;
    k17::vg::reference_image(image);
    return 1;
}

int vg_client_image_unbind(void*, uint32_t image) {
    if (!image) return 0;
    k17::vg::unreference_image(image);
    return 1;
}

int vg_client_image_in_use(void* context, uint32_t handle) {
    const auto image = context ? k17::vg::find_image(nullptr, handle) : nullptr;
    return image ? image->in_use.load() : 0;
}

int vg_client_forward_13() { return binding.es.constant_zero(); }
void vg_client_vgflush() { vgFlush(); }
void vg_client_vgfinish() { vgFinish(); }

void vg_client_surface_buffer_index(void* context, int32_t* index) {
    if (context) binding.es.get_buffer_index(wrapper_of(context).es_context, index);
}

void vg_client_set_surface_buffer(void* context, claim_buffer_fn claim) {
    if (context) binding.es.set_claim_buffer(wrapper_of(context).es_context, claim);
}

int vg_client_api_kind() { return kVgOnOpenGlEs; }

void vg_client_surface_layout(int32_t layout[3], const egl_surface_desc* descriptor) {
    binding.es.surface_layout(layout, descriptor);
}

int vg_client_alloc_graphics_memory(void* context, uint32_t size, pvl_memdesc* memory) {
    return context ? binding.es.alloc_graphics_memory(wrapper_of(context).es_context, size, memory)
                   : PVL_FAILURE;
}

}  // namespace

K17_PASSIVE_LIBRARY_ENTRY(vg_dll_main)

void* vg_port_es_entry(const char* name) { return os_lib_getaddr(binding.es1core, name); }

K17_API void ovgGetClientAPIFunctions(vg_client_table* table) {
    if (!table || !start()) return;
    *table = {.create_context = vg_client_create_context,
              .is_image = vg_client_is_image,
              .destroy_context = vg_client_destroy_context,
              .finish_context = vg_client_finish,
              .flush_context = vg_client_flush,
              .make_current = vg_client_make_current,
              .lose_current = vg_client_pass_6,
              .bind_image_target = vg_client_true_7,
              .unbind_image_target = vg_client_pass_8,
              .retain_image = vg_client_image_bind,
              .release_image = vg_client_image_unbind,
              .describe_image = vg_client_create_image_pbuffer,
              .image_in_use = vg_client_image_in_use,
              .constant_zero = vg_client_forward_13,
              .flush = vg_client_vgflush,
              .finish = vg_client_vgfinish,
              .get_buffer_index = vg_client_surface_buffer_index,
              .set_claim_buffer = vg_client_set_surface_buffer,
              .swap = vg_client_swap,
              .update_surface = vg_client_pass_19,
              .alloc_surface = vg_client_alloc_surface,
              .free_surface = vg_client_free_surface,
              .api_kind = vg_client_api_kind,
              .surface_layout = vg_client_surface_layout,
              .alloc_graphics_memory = vg_client_alloc_graphics_memory};
}
