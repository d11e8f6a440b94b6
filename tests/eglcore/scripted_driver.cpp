// The scripted client libraries and flip driver, and the entries that this program overrides.
#include "scripted_driver.h"

#include <bit>

#include "k17/sysport.h"

namespace k17::test {
namespace {

using std::to_string;

constexpr uint32_t kBackendId = 5;

struct Context {
    int32_t buffer_index = 0;
};

// Of a surface, or of the VGImage.
struct VgRecord {
    pvl_memdesc memory = {};
};

void* create_context(const egl_client_callbacks* callbacks, uint32_t* backend_id) {
    script().callbacks = callbacks;
    ++script().live_contexts;
    *backend_id = kBackendId;
    return new Context;
}

void destroy_context(void* context) {
    script().record("destroy_context");
    --script().live_contexts;
    delete static_cast<Context*>(context);
}

bool accept_surface(void* context, const egl_surface_desc& desc) {
    const std::scoped_lock lock(script().mutex);
    script().last_desc = desc;
    if (script().refuse_make_current || desc.width <= 0 || desc.height <= 0) return false;
    static_cast<Context*>(context)->buffer_index = 0;
    return true;
}

void get_buffer_index(void* context, int32_t* index) {
    *index = static_cast<Context*>(context)->buffer_index;
}

void swap(const char* api, void* context, uint32_t mode, int32_t* finished) {
    script().record(api + (".swap " + to_string(mode)));
    int32_t& index = static_cast<Context*>(context)->buffer_index;
    *finished = std::exchange(index, index ^ 1);
}

int allocate(void*, uint32_t size, pvl_memdesc* memory) {
    return pvl_memory_alloc(PVL_DEVICE_ANY, size, PVL_MEMFLAGS_ALIGN_PAGE, memory);
}

template <typename Record>
Record* new_record() {
    if (script().refuse_surface_record) return nullptr;
    ++script().live_records;
    return new Record{};
}

void free_vg_record(void* surface) {
    auto* record = static_cast<VgRecord*>(surface);
    if (record->memory.gpuaddr) pvl_memory_free(&record->memory);
    --script().live_records;
    delete record;
}

int describe_image(void*, uint32_t, egl_surface_desc* desc) {
    if (script().refuse_description) return 0;
    // The image's 50 rows, padded to 64, of 100 pixels of four bytes, padded to 512 bytes.
    constexpr int32_t kPitch = 512, kPaddedRows = 64;
    VgRecord* record = new_record<VgRecord>();
    allocate(nullptr, kPitch * kPaddedRows, &record->memory);
    *desc = {.width = 100,
             .height = 50,
             .red_size = 8,
             .green_size = 8,
             .blue_size = 8,
             .alpha_size = 8,
             .red_position = 24,
             .green_position = 16,
             .blue_position = 8,
             .pitch = kPitch,
             .vg_alpha_format = EGL_VG_ALPHA_FORMAT_PRE,
             .vg_colorspace = EGL_VG_COLORSPACE_sRGB,
             .color_buffers = {&record->memory, &record->memory},
             .vg_surface = record};
    return 1;
}

int note(const char* call) {
    script().record(call);
    return 1;
}

void fill_vg_table(vg_client_table* table) {
    *table = {.create_context = [](void*, uint32_t, const egl_client_callbacks* callbacks,
                                   uint32_t* id) { return create_context(callbacks, id); },
              .is_image = [](void*, uint32_t image) -> int { return image == kVgImage; },
              .destroy_context = destroy_context,
              .finish_context = [](void*) { return note("vg.finish_context"); },
              .make_current = [](void* context, egl_surface_desc* desc) -> int {
                  return accept_surface(context, *desc);
              },
              .bind_image_target = [](void*, uint32_t) { return note("vg.bind_image_target"); },
              .unbind_image_target =
                  [](void* context, uint32_t) {
                      note("vg.unbind_image_target");
                      return context;
                  },
              .retain_image = [](void*, uint32_t) { return note("vg.retain_image"); },
              .release_image = [](void*, uint32_t) { return note("vg.release_image"); },
              .describe_image = describe_image,
              .image_in_use = [](void*, uint32_t) { return script().image_busy.load(); },
              .finish = [] { note("vg.finish"); },
              .get_buffer_index = get_buffer_index,
              .set_claim_buffer = [](void*, claim_buffer_fn) { note("vg.set_claim_buffer"); },
              .swap = [](void* context, uint32_t mode,
                         int32_t* index) { swap("vg", context, mode, index); },
              .alloc_surface = []() -> void* { return new_record<VgRecord>(); },
              .free_surface = free_vg_record,
              .api_kind = [] { return kVgOnOpenGlEs; },
              .alloc_graphics_memory = allocate};
}

int bind_tex_image(void*, const void* pixels, int32_t width, int32_t height, int format, int32_t,
                   int) {
    const auto* texels = static_cast<const uint8_t*>(pixels);
    const int size = width * height * (format == kClientTexImageRgb ? 3 : 4);
    script().last_texels.assign(texels, texels + size);
    return note("es.bind_tex_image");
}

void initialize_flipping(uint32_t id) { script().record("InitializeFlipping " + to_string(id)); }
void terminate_flipping(uint32_t id) { script().record("TerminateFlipping " + to_string(id)); }
void set_swap_interval(uint32_t, int value) { script().record("interval " + to_string(value)); }
void flip(uint32_t, const FlipRequest* request, int rebound) {
    script().record("flip " + to_string(rebound));
    const std::scoped_lock lock(script().mutex);
    script().last_flip = *request;
}

}  // namespace

Script& script() {
    static Script& instance = *new Script;  // eglcore calls until the process ends
    return instance;
}

std::vector<std::string> Script::take_calls() {
    const std::scoped_lock lock(mutex);
    return std::exchange(calls, {});
}

void Script::record(std::string call) {
    const std::scoped_lock lock(mutex);
    calls.push_back(std::move(call));
}

void fill_es_table(client_api_table* table) {
    *table = {
        .create_context =
            [](void*, void*, uint32_t, uint32_t tls_index, const egl_client_callbacks* callbacks,
               uint32_t* id) {
                script().tls_index = tls_index;
                return create_context(callbacks, id);
            },
        .destroy_context = destroy_context,
        .make_current = [](void* context, const egl_surface_desc* draw,
                           const egl_surface_desc*) { return accept_surface(context, *draw) - 1; },
        .lose_current = [](void* value) { return value; },
        .update_surface = [](void* value) { return value; },
        .flush = [] { note("es.flush"); },
        .finish = [] { note("es.finish"); },
        .get_integer = [](int, int32_t* texture) { *texture = 9; },
        .scissor =
            [](int32_t, int32_t, int32_t width, int32_t height) {
                script().record("es.scissor " + to_string(width) + " " + to_string(height));
            },
        .viewport =
            [](int32_t, int32_t, int32_t width, int32_t height) {
                script().record("es.viewport " + to_string(width) + " " + to_string(height));
            },
        .bind_tex_image = bind_tex_image,
        .release_tex_image =
            [](void* context, uint32_t, int32_t) {
                note("es.release_tex_image");
                return context;
            },
        .texture_in_use = [](void*, uint32_t) { return script().texture_replaced.load(); },
        .constant_zero = [] { return 0; },
        .get_proc_address = [](const char* name) -> client_proc {
            script().record(std::string("lookup ") + name);
            return nullptr;
        },
        .get_buffer_index = get_buffer_index,
        .set_claim_buffer = [](void*, claim_buffer_fn) { note("es.set_claim_buffer"); },
        .swap = [](void* context, uint32_t mode,
                   int32_t* index) { swap("es", context, mode, index); },
        .alloc_surface = new_record<es2_surface>,
        .free_surface =
            [](es2_surface* surface) {
                --script().live_records;
                delete surface;
            },
        .surface_layout = [](int32_t*, const egl_surface_desc*) {},
        .alloc_graphics_memory = allocate};
}

void script_the_neighbours() {
    substitute_library(L"es1core.dll", {{L"oglGetClientAPIFunctions", export_of(fill_es_table)}});
    substitute_library(L"es2core.dll", {{L"ogl2GetClientAPIFunctions", export_of(fill_es_table)}});
    substitute_library(L"vgcore.dll", {{L"ovgGetClientAPIFunctions", export_of(fill_vg_table)}});
    substitute_library(L"ddi.dll", {{L"InitializeFlipping", export_of(initialize_flipping)},
                                    {L"TerminateFlipping", export_of(terminate_flipping)},
                                    {L"ScreenUpdateByFlip", export_of(flip)},
                                    {L"SetSwapInterval", export_of(set_swap_interval)}});
    hide_library(L"egltrace.dll");
}

ScriptedEgl::ScriptedEgl() {
    script_the_neighbours();
    display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EXPECT_TRUE(eglInitialize(display, nullptr, nullptr));
}

ScriptedEgl::~ScriptedEgl() {
    eglReleaseThread();
    eglTerminate(display);
    EXPECT_EQ(script().gpu_bytes, 0);
    EXPECT_EQ(script().live_contexts, 0);
    EXPECT_EQ(script().live_records, 0);
}

EGLSurface ScriptedEgl::pbuffer(int width, int height, std::vector<EGLint> more) {
    more.insert(more.end(), {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE});
    return eglCreatePbufferSurface(display, config, more.data());
}

EGLSurface ScriptedEgl::window_surface(int width, int height) {
    window = DisplayCreateWindow(0, 0, width, height);
    return eglCreateWindowSurface(display, config, window, nullptr);
}

EGLContext ScriptedEgl::context(Api api, EGLContext share) {
    eglBindAPI(api == Api::OpenVg ? EGL_OPENVG_API : EGL_OPENGL_ES_API);
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, api == Api::Es2 ? 2 : 1, EGL_NONE};
    return eglCreateContext(display, config, share, version);
}

EGLint ScriptedEgl::query(EGLSurface surface, EGLint attribute) {
    EGLint value = -99;
    eglQuerySurface(display, surface, attribute, &value);
    return value;
}

HBITMAP make_bitmap(int width, int height, int bits, std::vector<DWORD> masks, void** pixels) {
    BITMAPINFO info{{sizeof(BITMAPINFOHEADER), width, height, 1, static_cast<uint16_t>(bits),
                     masks.empty() ? BI_RGB : BI_BITFIELDS}};
    std::ranges::copy(masks, info.bmiColors);
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, pixels, nullptr, 0);
}

}  // namespace k17::test

using k17::test::script;

int pvl_memory_alloc(uint32_t device_id, uint32_t size, uint32_t flags, pvl_memdesc* memory) {
    if (script().gpu_bytes + size > script().gpu_budget) return PVL_FAILURE_OUTOFMEM;
    const int result = K17_REAL(pvl_memory_alloc)(device_id, size, flags, memory);
    if (result == PVL_SUCCESS) script().gpu_bytes += memory->size;
    return result;
}

int pvl_memory_free(pvl_memdesc* memory) {
    script().gpu_bytes -= memory->size;
    return K17_REAL(pvl_memory_free)(memory);
}

int pvl_library_open(uint32_t flags) {
    if (script().refuse_library_open) return PVL_FAILURE;
    script().open_flags = flags;
    ++script().library_opens;
    return K17_REAL(pvl_library_open)(flags);
}

int pvl_library_close() {
    --script().library_opens;
    return K17_REAL(pvl_library_close)();
}

pvl_device_handle pvl_device_open(uint32_t device_id, uint32_t flags) {
    if (script().refused_devices >> device_id & 1) return 0;
    return K17_REAL(pvl_device_open)(device_id, flags);
}

int GetDeviceCaps(HDC dc, int index) {
    if (index == VERTSIZE && script().screen_height_mm) return script().screen_height_mm;
    return K17_REAL(GetDeviceCaps)(dc, index);
}

int ExtEscape(HDC dc, int escape, int input_size, const void* input, int size, void* output) {
    const int result = K17_REAL(ExtEscape)(dc, escape, input_size, input, size, output);
    if (escape == kEscapeDescribePixmap && result > 0) {
        void*& address = static_cast<DisplayPixmapInfo*>(output)->cpu_address;
        address = static_cast<char*>(address) + script().pixmap_offset;
    }
    return result;
}
