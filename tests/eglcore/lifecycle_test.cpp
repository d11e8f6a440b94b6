// Start-up, teardown, displays and threads.
#include <latch>
#include <thread>

#include "heap_watch.h"
#include "k17/sysport.h"
#include "scripted_driver.h"

namespace k17::test {
namespace {

using testing::ElementsAre;

using Lifecycle = ScriptedEgl;

void on_another_thread(auto work) { std::thread(work).join(); }

TEST(StartUp, SettingsBecomeOpenFlags) {
    for (const PanelFlag0 flag : {PanelFlag0::LogPm4, PanelFlag0::LogPm4Memory,
                                  PanelFlag0::LogDumpx, PanelFlag0::InfiniteFastHardware})
        get_panel_settings()->flags0.set(flag);
    eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EXPECT_EQ(script().open_flags, PVL_OPEN_LOG_PACKETS | PVL_OPEN_LOG_PACKET_MEMORY |
                                       PVL_OPEN_LOG_DUMPX | PVL_OPEN_INFINITE_FAST_HARDWARE);
}

TEST(StartUp, NeedsOneDeviceAndClosesOnlyWhatItOpened) {
    EXPECT_TRUE(eglReleaseThread());
    EXPECT_EQ(script().library_opens, 0);

    script().refuse_library_open = true;
    EXPECT_EGL_FAILURE(eglGetDisplay(EGL_DEFAULT_DISPLAY), EGL_BAD_ALLOC);
    EXPECT_EQ(script().library_opens, 0);

    script().refuse_library_open = false;
    script().refused_devices = 1 << PVL_DEVICE_3D | 1 << PVL_DEVICE_VECTOR;
    EXPECT_FALSE(eglGetDisplay(EGL_DEFAULT_DISPLAY));
    EXPECT_EQ(script().library_opens, 0);

    script().refused_devices = 1 << PVL_DEVICE_3D;
    EXPECT_EQ(eglGetDisplay(EGL_DEFAULT_DISPLAY), handle(1));
}

TEST(StartUpDeathTest, ExitTerminatesDisplaysBehindAnUninitialisedOne) {
    const auto exit_with_a_context = [] {
        script_the_neighbours();
        substitute_library(L"ddi.dll",
                           {{L"TerminateFlipping", export_of(+[](uint32_t) { _Exit(7); })}});
        new EglSession;
        eglGetDisplay(handle(4));
        std::exit(0);
    };
    EXPECT_EXIT(exit_with_a_context(), testing::ExitedWithCode(7), "");
}

TEST_F(Lifecycle, ErrorsArePerThreadAndReadOnce) {
    EXPECT_FALSE(eglWaitNative(0));
    on_another_thread([] { EXPECT_EQ(eglGetError(), EGL_SUCCESS); });
    EXPECT_EQ(eglGetError(), EGL_BAD_PARAMETER);
    EXPECT_EQ(eglGetError(), EGL_SUCCESS);

    on_another_thread([] {
        HeapWatch heap;
        heap.exhausted = true;
        EXPECT_EGL_FAILURE(eglWaitGL(), EGL_BAD_ALLOC);
        EXPECT_EQ(eglGetError(), EGL_SUCCESS);
    });
}

TEST_F(Lifecycle, DisplayAnswersItsVersionAndStrings) {
    EGLint major = 0, minor = 0, value = -1;
    EXPECT_TRUE(eglInitialize(display, &major, &minor));
    EXPECT_EQ(std::pair(major, minor), std::pair(1, 3));
    EXPECT_STREQ(eglQueryString(display, EGL_VENDOR), "Tarvix, Inc");
    EXPECT_THAT(eglQueryString(display, EGL_EXTENSIONS), testing::EndsWith(" EGL_KHR_image "));
    EXPECT_EGL_FAILURE(eglQueryString(display, 0), EGL_BAD_PARAMETER);

    const EGLDisplay other = eglGetDisplay(handle(4));
    EXPECT_EQ(other, handle(5));
    EXPECT_EGL_FAILURE(eglQueryString(other, EGL_VENDOR), EGL_NOT_INITIALIZED);
    EXPECT_EQ(eglGetCurrentDisplay(), other);
    EXPECT_TRUE(eglQueryDisplay(other, EGL_DISPLAY_INITIALIZED_BRENNIC, &value));
    EXPECT_EQ(value, 0);
    EGLDisplay listed[3] = {};
    EXPECT_TRUE(eglGetDisplays(listed, 3, &value));
    EXPECT_THAT(listed, ElementsAre(other, display, nullptr));
}

TEST_F(Lifecycle, StaleAndGarbageHandlesGiveErrors) {
    const EGLSurface surface = pbuffer(), stale_surface = pbuffer();
    const EGLContext live = context(), stale_context = context();
    eglDestroySurface(display, stale_surface);
    eglDestroyContext(display, stale_context);
    // On a 64-bit host the last one has the low half of a valid handle.
    for (void* bad : {handle(2), handle(0xdeadbeef), handle(~(UINTPTR_MAX >> 1) | 1)}) {
        EGLint value;
        EXPECT_EGL_FAILURE(eglInitialize(bad, nullptr, nullptr), EGL_BAD_DISPLAY);
        EXPECT_EGL_FAILURE(eglMakeCurrent(bad, surface, surface, live), EGL_BAD_DISPLAY);
        EXPECT_EGL_FAILURE(bind(bad, live), EGL_BAD_SURFACE);
        EXPECT_EGL_FAILURE(bind(surface, bad), EGL_BAD_CONTEXT);
        EXPECT_EGL_FAILURE(eglQuerySurface(display, bad, EGL_WIDTH, &value), EGL_BAD_SURFACE);
        EXPECT_EGL_FAILURE(eglDestroySurface(display, bad), EGL_BAD_SURFACE);
        EXPECT_EGL_FAILURE(eglSwapBuffers(display, bad), EGL_BAD_SURFACE);
        EXPECT_EGL_FAILURE(eglDestroyContext(display, bad), EGL_BAD_CONTEXT);
        EXPECT_EGL_FAILURE(context(Api::Es2, bad), EGL_BAD_CONTEXT);
        EXPECT_EGL_FAILURE(eglCreateWindowSurface(display, config, bad, nullptr),
                           EGL_BAD_NATIVE_WINDOW);
        EXPECT_EGL_FAILURE(eglQueryImageKHR(display, bad, EGL_BITMAP_PITCH_KHR, &value),
                           EGL_BAD_PARAMETER);
    }
}

TEST_F(Lifecycle, LastTerminateUnloadsAndInvalidatesTheDisplay) {
    context();
    EXPECT_EQ(load_count(L"es2core.dll"), 1);
    EXPECT_EQ(load_count(L"es1core.dll") + load_count(L"vgcore.dll"), 0);
    EXPECT_TRUE(eglTerminate(display));
    EXPECT_EQ(load_count(L"es2core.dll"), 0);
    EXPECT_EQ(script().library_opens, 0);
    EXPECT_EQ(eglGetCurrentDisplay(), EGL_NO_DISPLAY);
    EXPECT_EGL_FAILURE(eglInitialize(display, nullptr, nullptr), EGL_BAD_DISPLAY);
    EXPECT_TRUE(eglInitialize(eglGetDisplay(EGL_DEFAULT_DISPLAY), nullptr, nullptr));
}

TEST_F(Lifecycle, TerminateKeepsTheDriverForWhatIsCurrent) {
    ASSERT_TRUE(bind(pbuffer(), context()));
    void* client = os_tls_read(script().tls_index);
    EXPECT_TRUE(eglTerminate(display));
    EXPECT_TRUE(eglWaitClient());
    EXPECT_EQ(os_tls_read(script().tls_index), client);
    EXPECT_EQ(load_count(L"es2core.dll"), 1);

    EXPECT_TRUE(release());
    EXPECT_EQ(script().live_contexts, 0);
    EXPECT_EQ(load_count(L"es2core.dll"), 0);
    EXPECT_EQ(script().library_opens, 0);
}

TEST_F(Lifecycle, AnotherThreadsObjectsOutliveTerminateUntilItEnds) {
    const EGLSurface surface = pbuffer();
    const EGLContext theirs = context();
    std::latch bound(1), terminated(1);
    std::thread worker([&] {
        EXPECT_TRUE(bind(surface, theirs));
        bound.count_down();
        terminated.wait();
    });
    bound.wait();
    EXPECT_EGL_FAILURE(bind(pbuffer(), theirs), EGL_BAD_ACCESS);
    EXPECT_EGL_FAILURE(bind(surface, context()), EGL_BAD_ACCESS);
    EXPECT_TRUE(eglTerminate(display));
    EXPECT_EQ(script().gpu_bytes, 32 * 32 * 4);
    EXPECT_EQ(script().live_contexts, 1);

    terminated.count_down();
    worker.join();
    EXPECT_EQ(script().live_contexts, 0);
    EXPECT_EQ(script().library_opens, 0);
}

TEST_F(Lifecycle, TerminateClearsOtherThreadsCurrentDisplay) {
    std::latch looked_up(1), terminated(1);
    std::thread worker([&] {
        eglQueryString(display, EGL_VENDOR);
        looked_up.count_down();
        terminated.wait();
        EXPECT_EQ(eglGetCurrentDisplay(), EGL_NO_DISPLAY);
    });
    looked_up.wait();
    eglTerminate(display);
    terminated.count_down();
    worker.join();
}

TEST_F(Lifecycle, ThreadsMayFightOverObjectsAndTheDisplay) {
    std::atomic<EGLSurface> latest_surface = nullptr;
    std::atomic<EGLContext> latest_context = nullptr;
    std::atomic<int> bindings = 0;
    std::vector<std::jthread> threads;
    for (int id = 0; id < 4; ++id) {
        threads.emplace_back([&, id] {
            for (int round = 0; round < 150; ++round) {
                eglInitialize(eglGetDisplay(EGL_DEFAULT_DISPLAY), nullptr, nullptr);
                const EGLSurface own = pbuffer();
                const EGLSurface other = latest_surface.exchange(own);
                const EGLContext shared = context(Api::Es2, round % 2 ? latest_context.load() : 0);
                const EGLContext taken = latest_context.exchange(shared);
                bindings += eglMakeCurrent(display, own, other, taken) + bind(own, shared);
                query(other, EGL_WIDTH);
                eglDestroySurface(display, other);
                eglDestroyContext(display, taken);
                if (round % 7 == id) eglReleaseThread();
                if (round % 31 == id) eglTerminate(display);
            }
        });
    }
    threads.clear();
    EXPECT_GT(bindings, 0);
}

TEST_F(Lifecycle, UnfitClientLibrariesAreRefusedAndTriedAgain) {
    const auto without_a_slot = +[](client_api_table* table) {
        fill_es_table(table);
        table->constant_zero = nullptr;
    };
    substitute_library(L"es2core.dll", {{L"ogl2GetClientAPIFunctions", export_of(without_a_slot)}});
    EXPECT_EGL_FAILURE(context(), EGL_BAD_ALLOC);

    hide_library(L"vgcore.dll");
    EXPECT_EGL_FAILURE(eglBindAPI(EGL_OPENVG_API), EGL_BAD_ALLOC);
    substitute_library(L"vgcore.dll",
                       {{L"ovgGetClientAPIFunctions", export_of(+[](vg_client_table*) {})}});
    EXPECT_EGL_FAILURE(eglBindAPI(EGL_OPENVG_API), EGL_BAD_ALLOC);
    EXPECT_EQ(eglQueryAPI(), EGLenum{EGL_OPENGL_ES_API});

    script_the_neighbours();
    EXPECT_TRUE(context());
    EXPECT_TRUE(context(Api::OpenVg));
}

}  // namespace
}  // namespace k17::test
