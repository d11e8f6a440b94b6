// Surrounds eglcore with neighbours that draw nothing, but record how they are called and can be
// told to fail: the three client libraries, the flip driver, and a budget of GPU memory.
#pragma once

#include <gmock/gmock.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "ddi.h"
#include "egl_session.h"
#include "k17/egl_driver.h"
#include "k17/egl_surface.h"
#include "k17/panel_settings.h"
#include "k17/vg_client_api.h"
#include "substitute_library.h"

namespace k17::test {

// The one VGImage that the scripted OpenVG knows: 100 by 50, 8888.
inline constexpr uint32_t kVgImage = 7;
inline const EGLClientBuffer kVgImageBuffer = reinterpret_cast<void*>(uintptr_t{kVgImage});

struct Script {
    // The calls since the last time, such as "es.finish" or "es.viewport 320 240".
    std::vector<std::string> take_calls();
    void record(std::string call);

    std::atomic<bool> refuse_make_current = false;
    std::atomic<bool> refuse_surface_record = false;
    std::atomic<bool> refuse_description = false;
    std::atomic<int64_t> gpu_budget = INT64_MAX;
    std::atomic<int> texture_replaced = 0;
    std::atomic<int> image_busy = 0;
    std::atomic<uint32_t> refused_devices = 0;  // bit n: device n
    std::atomic<bool> refuse_library_open = false;
    std::atomic<int> screen_height_mm = 0;  // 0: the display's own
    std::atomic<int> pixmap_offset = 0;     // added to the address that the display reports

    std::atomic<int64_t> gpu_bytes = 0;
    std::atomic<int> live_contexts = 0;
    std::atomic<int> live_records = 0;
    std::atomic<int> library_opens = 0;
    std::atomic<uint32_t> open_flags = 0;
    std::atomic<uint32_t> tls_index = 0;
    std::atomic<const egl_client_callbacks*> callbacks = nullptr;

    std::mutex mutex;
    std::vector<std::string> calls;
    egl_surface_desc last_desc = {};
    FlipRequest last_flip = {};
    std::vector<uint8_t> last_texels;
};

Script& script();
void fill_es_table(client_api_table* table);

// Display 1 is initialised. After the test, terminating must leave nothing allocated.
class ScriptedEgl : public testing::Test {
protected:
    ScriptedEgl();
    ~ScriptedEgl() override;

    EGLSurface pbuffer(int width = 16, int height = 16, std::vector<EGLint> more = {});
    EGLSurface window_surface(int width, int height);  // sets `window`
    EGLContext context(Api api = Api::Es2, EGLContext share = EGL_NO_CONTEXT);
    EGLint query(EGLSurface surface, EGLint attribute);
    EGLBoolean bind(EGLSurface surface, EGLContext with) {
        return eglMakeCurrent(display, surface, surface, with);
    }
    EGLBoolean release() { return bind(EGL_NO_SURFACE, EGL_NO_CONTEXT); }

    EGLDisplay display;
    EGLConfig config = config_for(ColorFormat::Rgba8888);
    HWND window = nullptr;
};

void script_the_neighbours();

inline void* handle(uintptr_t value) { return reinterpret_cast<void*>(value); }

// A bitmap with the given masks, or BI_RGB without. A negative height is top-down.
HBITMAP make_bitmap(int width, int height, int bits, std::vector<DWORD> masks = {},
                    void** pixels = nullptr);

}  // namespace k17::test

#define EXPECT_EGL_FAILURE(call, error)  \
    do {                                 \
        EXPECT_FALSE(call);              \
        EXPECT_EQ(eglGetError(), error); \
    } while (false)
