// Starting and ending every API over and over leaves nothing behind.
#include <GLES/gl.h>
#include <VG/openvg.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "d3dmruntime.h"
#include "gles2_helpers.h"
#include "heap_watch.h"
#include "k17/sysport.h"
#include "n2d.h"
#include "os/loader.h"
#include "os/memory.h"

namespace {

using namespace k17::test;

struct Resources {
    DWORD largest_gpu_block = GetLargestFreePhysMem();
    std::vector<int> free_slots;

    Resources() {
        for (int slot; (slot = os_tls_alloc()) >= 0;) free_slots.push_back(slot);
        for (const int slot : free_slots) os_tls_free(slot);
    }
};

void cycle(Api api, void (*draw_white)()) {
    const EglSession session({.api = api, .width = 8, .height = 8, .window = true});
    draw_white();
    session.swap();
    ASSERT_EQ(session.window_pixel(4, 4), kWhite);
}

void draw_es2() {
    make_rgba_texture(1, 1, &kWhite);
    use_texture_program();
    draw_quad();
}

// This program's gl* names are es2core's.
void draw_es1() {
    const HMODULE es1 = LoadLibraryW(L"es1core.dll");
#define ES1(name) reinterpret_cast<decltype(&name)>(GetProcAddressA(es1, #name))
    ES1(glEnableClientState)(GL_VERTEX_ARRAY);
    ES1(glVertexPointer)(2, GL_FLOAT, 0, kQuad);
    ES1(glDrawArrays)(GL_TRIANGLE_STRIP, 0, 4);
    FreeLibrary(es1);
}

// The image is left for the context to free when it is destroyed.
void draw_vg() {
    const VGfloat white[] = {1, 1, 1, 1};
    ASSERT_NE(vgCreateImage(VG_A_8, 4, 4, VG_IMAGE_QUALITY_BETTER), VG_INVALID_HANDLE);
    vgSetfv(VG_CLEAR_COLOR, 4, white);
    vgClear(0, 0, 8, 8);
}

void cycle_2d() {
    n2d_context* context;
    n2d_surface* surface;
    n2d_surface_desc desc = {.format = N2D_FORMAT_ARGB8888, .width = 8, .height = 8};
    ASSERT_EQ(n2dCreateContext(&context), 0);
    ASSERT_EQ(n2dSurfAlloc(context, &surface, &desc), 0);
    n2dSetDstSurface(context, surface);
    ASSERT_EQ(n2dDrawRect(context, N2D_FILL_GRADIENT), 0);
    n2dSurfFree(context, surface);
    n2dDestroyContext(context, 0);
}

void cycle_d3dm() {
    using namespace k17::d3dm;
    const Runtime runtime;
    Device device(runtime, {8, 8});
    device.add(VertexStreamRecord{0, device.make_vertices<float>(0, {0, 0, 0})});
    device.clear(0).begin_scene().add(DrawRecord{Primitive::Points, 0, 1}).end_scene();
    ASSERT_EQ(device.present().submit(), S_OK);
}

TEST(Cycles, LeaveHeapsGpuMemoryAndSlotsWhereTheyBegan) {
    HeapWatch heap;
    // Keeps the device client open: its last close would free the GPU memory that others forgot.
    n2d_context* bystander;
    ASSERT_EQ(n2dCreateContext(&bystander), 0);
    void (*const cycles[])() = {[] { cycle(Api::Es2, draw_es2); },
                                [] { cycle(Api::Es1, draw_es1); },
                                [] { cycle(Api::OpenVg, draw_vg); }, cycle_2d, cycle_d3dm};
    // es1core and vgcore take their slots once, for the life of the process.
    for (const auto run : cycles) run();

    ASSERT_GT(heap.requests, 0) << "the heap is not being watched";
    const size_t heap_blocks = heap.live.size();
    const Resources before;
    for (size_t i = 0; i < 1000 && !HasFailure(); ++i) cycles[i % std::size(cycles)]();
    const Resources after;
    EXPECT_EQ(heap.live.size(), heap_blocks);
    EXPECT_EQ(after.largest_gpu_block, before.largest_gpu_block);
    EXPECT_EQ(after.free_slots, before.free_slots);
    n2dDestroyContext(bystander, 0);
}

// The teardown at the end of a session unloads the client libraries under EGL's global lock, long
// enough that another thread calling meanwhile sleeps on the lock. Leaving the lock must wake it:
// the thread that tore down makes no further call that could. A thread that misses the deadline
// cannot be joined, so the process ends there.
TEST(Cycles, AThreadWaitingWhileTheDriverEndsIsWoken) {
    using namespace std::chrono_literals;
    for (int round = 0; round < 200; ++round) {
        std::atomic<bool> stop = false;
        std::atomic<bool> finished = false;
        std::thread caller;
        {
            const EglSession session({.api = Api::Es2, .width = 8, .height = 8});
            caller = std::thread([&] {
                // Asks without a state of its own, so that the driver may end meanwhile.
                while (!stop) eglGetError();
                finished = true;
            });
        }
        stop = true;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!finished && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        if (!finished) {
            ADD_FAILURE() << "a thread still waits for EGL's global lock in round " << round;
            std::_Exit(1);
        }
        caller.join();
    }
}

}  // namespace
