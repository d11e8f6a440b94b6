// The EGL shim with the real drivers, hub and ES shims, seen from the profiler's end.
#include <gmock/gmock.h>

#include <bit>
#include <cstddef>
#include <string>

#include "gles2_helpers.h"
#include "k17/egl_trace_format.h"
#include "k17/es2_trace_format.h"
#include "k17/trace_record.h"
#include "new_watch.h"
#include "os/loader.h"
#include "scripted_shim.h"
#include "trace_session.h"

namespace k17::test {
namespace {

using namespace k17::trace;
using namespace k17::trace::egl;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr uint32_t kGetErrorCall = 0x02050002, kGetProcAddressCall = 0x02050007,
                   kChooseConfigCall = 0x02050009, kCreatePbufferCall = 0x0205000d,
                   kSwapBuffersCall = 0x02050019, kWaitClientCall = 0x02050024;

// The link drops the connection for a message that names no API.
constexpr uint32_t kCommandOfNoApi = 0x05020002;

// The ES shims are not selected, so they only register.
class EglTrace : public testing::Test {
protected:
    void start(const EglSetup& setup = {}) {
        app.emplace(setup);
        pc.accept_device();
        pc.send(hub::kConnect);
        pc.send(kFrameSleep, {0});
        registration = swap();
    }

    // Starts an endless capture with these switches on, and answers its first records.
    Records capture(const Words& switches) {
        for (const uint32_t command : switches) pc.send(command, {1});
        pc.send(hub::kCapture, {hub::kCaptureForever});
        return swap();
    }

    Records swap() {
        pc.settle();
        app->swap();
        return pc.read_all();
    }

    TraceSession pc;
    std::optional<EglSession> app;
    Records registration;
    const uint32_t thread = y3dToolsDrvGetThreadID();
};

TEST_F(EglTrace, HandshakeRegistersTheHubThenEglThenEs) {
    start();
    ASSERT_THAT(
        ids_of(registration),
        ElementsAre(hub::kVersions, hub::kApplication, hub::kCommandList, hub::kRegistrationEnd,
                    kVersions, kDriverInfo, kCommandList, kMetricList, es2::kVersions,
                    es2::kDriverInfo, es2::kCommandList, es2::kLimits));
    // The extension string follows the driver info, padded to whole words.
    const std::string extensions = eglQueryString(app->display, EGL_EXTENSIONS);
    const uint32_t info_bytes = sizeof(DriverInfo) + (extensions.size() + 3) / 4 * 4;
    EXPECT_THAT(sizes_of(registration),
                ElementsAre(16, 132, 36, 0, 24, info_bytes, 64, 4, 40, 2568, 228, 260));
    EXPECT_EQ(pc.packets().front().sequence, 0u);
    const Record info = with_id(registration, kDriverInfo).at(0);
    EXPECT_EQ(info.word(0), 1u);
    EXPECT_EQ(info.word(1), registration[0].instance);
    EXPECT_STREQ(reinterpret_cast<const char*>(&info.payload[offsetof(DriverInfo, vendor)]),
                 "Tarvix, Inc");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&info.payload[sizeof(DriverInfo)]),
                          extensions.size()),
              extensions);
}

TEST_F(EglTrace, CallsAreRecordedWithTheirArguments) {
    start();
    capture({kLogCalls});
    const EGLint red[] = {EGL_RED_SIZE, 5, EGL_NONE};
    std::vector<EGLint> endless(60, EGL_RED_SIZE);
    endless.push_back(EGL_NONE);
    // The longest list recorded has 51 words, EGL_NONE the last; one more is too long.
    std::vector<EGLint> longest(50, EGL_RED_SIZE), too_long(51, EGL_RED_SIZE);
    longest.push_back(EGL_NONE);
    for (int ends = 0; ends < 2; ++ends) too_long.push_back(EGL_NONE);
    EGLint count;
    eglGetError();
    eglChooseConfig(app->display, red, nullptr, 3, &count);
    eglChooseConfig(app->display, endless.data(), nullptr, 3, &count);
    eglChooseConfig(app->display, longest.data(), nullptr, 3, &count);
    eglChooseConfig(app->display, too_long.data(), nullptr, 3, &count);
    eglCreatePbufferSurface(app->display, app->config, nullptr);
    eglGetProcAddress("glFoo!");
    eglGetProcAddress(nullptr);
    eglQueryDisplay(app->display, EGL_DISPLAY_INITIALIZED_BRENNIC, &count);  // has no shim

    const Records calls = pc.read_all();
    ASSERT_THAT(ids_of(calls), ElementsAre(kGetErrorCall, kChooseConfigCall, kChooseConfigCall,
                                           kChooseConfigCall, kChooseConfigCall, kCreatePbufferCall,
                                           kGetProcAddressCall, kGetProcAddressCall));
    EXPECT_THAT(calls[0].words(), ElementsAre(thread));
    EXPECT_THAT(calls[1].words(), ElementsAre(thread, 1, 3, EGL_RED_SIZE, 5, EGL_NONE));
    EXPECT_THAT(calls[2].words(), ElementsAre(thread, 1, 3));
    Words with_longest = {thread, 1, 3};
    with_longest.insert(with_longest.end(), longest.begin(), longest.end());
    EXPECT_EQ(calls[3].words(), with_longest);
    EXPECT_THAT(calls[4].words(), ElementsAre(thread, 1, 3));
    EXPECT_THAT(calls[5].words(), ElementsAre(thread, 1, 11, 2));
    EXPECT_EQ(calls[6].payload.size(), 11u);
    EXPECT_EQ(calls[7].payload.size(), 5u);
    EXPECT_EQ(profiler::describe(calls[2]), "EGL eglChooseConfig 0x1 0x1 0x3");

    pc.send(kSelectShims, {0});
    EXPECT_THAT(swap(), IsEmpty());
}

TEST_F(EglTrace, SwitchingOnDumpsEverythingOnce) {
    constexpr EGLint kPbufferType = 0xFFFA;  // what eglQuerySurface answers for EGL_SURFACE_TYPE
    start({.width = 20, .height = 10});
    EGLint configs = 0;
    eglGetConfigs(app->display, nullptr, 0, &configs);
    const EGLImageKHR image = eglCreateSharedImageBRENNIC(app->display, nullptr, nullptr, nullptr);
    const Words switches = {kLogImages, kLogContexts, kLogSurfaces, kLogDisplays, kLogCurrentState};
    const Records dump = capture(switches);
    ASSERT_THAT(ids_of(dump), ElementsAre(hub::kCaptureStarted, hub::kFrameStart, kCurrentState,
                                          kDisplay, kSurface, kContext, kImage));
    EXPECT_THAT(dump[2].words(), ElementsAre(thread, 1, 1, 1, 1, EGL_OPENGL_ES_API, EGL_SUCCESS));
    EXPECT_EQ(dump[3].payload.size(), 16u + 4 * configs);
    EXPECT_EQ(dump[4].payload.size(), 108u);
    EXPECT_EQ(Words({dump[4].word(3), dump[4].word(4), dump[4].word(5)}),
              Words({kPbufferType, 20, 10}));
    EXPECT_THAT(dump[5].words(), ElementsAre(1, 1, 11, EGL_OPENGL_ES_API, 2));
    EXPECT_THAT(ids_of(capture(switches)), ElementsAre(hub::kFrameEnd, hub::kFrameStart));

    eglDestroySurface(app->display, app->create_pbuffer(1, 1));
    eglDestroyImageKHR(app->display, image);
    EXPECT_THAT(ids_of(pc.read_all()), ElementsAre(kSurface, kSurfaceDestroyed, kImageDestroyed));
}

TEST_F(EglTrace, DumpsLeaveTheApplicationsErrorAlone) {
    hide_library(L"vgcore.dll");  // so two of the surface record's queries fail
    start();
    capture({kLogSurfaces, kLogCurrentState});
    EXPECT_FALSE(eglSurfaceAttrib(app->display, app->surface, EGL_WIDTH, 1));
    EXPECT_EQ(eglGetError(), EGL_BAD_ATTRIBUTE);
    EXPECT_FALSE(eglMakeCurrent(app->display, app->surface, nullptr, app->context));
    EXPECT_THAT(pc.read_all(), IsEmpty());

    eglBindAPI(EGL_OPENGL_ES_API);  // described before the call, so with the pending error
    EXPECT_EQ(pc.read_all().at(0).word(6), uint32_t{EGL_BAD_MATCH});
    app->create_pbuffer(1, 1);
    EXPECT_EQ(eglGetError(), EGL_SUCCESS);
}

TEST_F(EglTrace, FailedCallThatEndsAFrameKeepsItsError) {
    start();
    pc.send(kWaitAtFrameEnd, {1});
    pc.send(hub::kSelectCounter, {to_word(Y3DToolsMonitorQueueId::Sampling), 1, 0, 0});
    pc.send(hub::kSamplingOn, {0, 3, 1});
    pc.settle(kDelimitEverything);
    app->swap();
    EXPECT_FALSE(eglSwapBuffers(app->display, EGL_NO_SURFACE));
    EXPECT_EQ(eglGetError(), EGL_BAD_SURFACE);
    EXPECT_FALSE(eglMakeCurrent(app->display, app->surface, nullptr, app->context));
    EXPECT_EQ(eglGetError(), EGL_BAD_MATCH);
}

TEST_F(EglTrace, FramesAreCapturedInColourAndDepth) {
    start({.width = 320, .height = 240});
    capture({kCaptureColor, kCaptureDepth});
    glClearColor(1, 0, 1, 1);
    glClearDepthf(1);
    glClearStencil(0x5A);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    const Records images = with_id(swap(), kFrameImage);
    ASSERT_EQ(images.size(), 2u);
    const Words color = images[0].words(), depth = images[1].words();
    EXPECT_THAT(std::span(color).first(10),
                ElementsAre(to_word(ImageContent::Color), to_word(ImageChannels::Rgba), 8, 8, 8, 8,
                            320, 240, 320 * 4, 320 * 4 * 240));
    EXPECT_EQ(std::ranges::count(color, 0xFFFF00FF), 320 * 240);
    EXPECT_THAT(std::span(depth).first(10), ElementsAre(to_word(ImageContent::DepthStencil),
                                                        to_word(ImageChannels::DepthStencil), 24, 8,
                                                        0, 0, 320, 240, 320 * 4, 320 * 4 * 240));
    EXPECT_EQ(std::ranges::count(depth, 0xFFFFFF5A), 320 * 240);
}

TEST_F(EglTrace, CaptureIgnoresAndKeepsTheApplicationsReadState) {
    start(
        {.width = 3, .height = 3, .config = config_for(ColorFormat::Rgb565, DepthFormat::Depth16)});
    capture({kCaptureColor, kCaptureStencil});
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glBindFramebuffer(GL_FRAMEBUFFER, 5);

    const Records images = with_id(swap(), kFrameImage);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(std::ranges::count(images[0].words(), 0xFF00FF00), 9);
    // The stencil switch brings the depth image: here 16 bits a pixel and no stencil, all far
    // plane.
    EXPECT_THAT(images[1].words(),
                ElementsAre(to_word(ImageContent::Depth), to_word(ImageChannels::Depth), 16, 0, 0,
                            0, 3, 3, 3 * 2, 3 * 2 * 3, ~0u, ~0u, ~0u, ~0u));
    GLint alignment, framebuffer;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(std::pair(alignment, framebuffer), std::pair(8, 5));
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST_F(EglTrace, SurfaceThatCannotBeMadeCurrentIsNotCaptured) {
    start();
    const EGLint size[] = {EGL_WIDTH, 8, EGL_HEIGHT, 8, EGL_NONE};
    eglCreatePbufferSurface(app->display, config_for(ColorFormat::Rgb565), size);
    app->create_pbuffer(4, 4);
    Words widths;
    for (const Record& image : with_id(capture({kLogSurfaces, kCaptureColor}), kFrameImage))
        widths.push_back(image.word(6));
    EXPECT_THAT(widths, ElementsAre(4, 64));
    EXPECT_EQ(eglGetCurrentSurface(EGL_DRAW), app->surface);
}

TEST_F(EglTrace, SurfaceDestroyedWhileCurrentIsNotLostToACapture) {
    start();
    app->create_pbuffer(4, 4);
    eglDestroySurface(app->display, app->surface);
    const Records images = with_id(capture({kLogSurfaces, kCaptureColor}), kFrameImage);
    EXPECT_EQ(eglGetCurrentSurface(EGL_DRAW), app->surface);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].word(6), 64u);
}

TEST_F(EglTrace, OverridesSkipSwapsAndCalls) {
    start({.window = true});
    capture({kLogCalls, kSkipSwap});
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    pc.send(kSkipCalls, {1});
    EXPECT_THAT(ids_of(swap()), ElementsAre(kSwapBuffersCall, hub::kFrameEnd, hub::kFrameStart));
    EXPECT_EQ(app->window_pixel(0, 0), (Rgba{0, 0, 0, 255}));

    EXPECT_TRUE(eglWaitNative(0));
    pc.send(hub::kReset);
    EXPECT_THAT(ids_of(swap()), ElementsAre(hub::kFrameEnd, hub::kCaptureStopped, hub::kResetDone));
    swap();
    EXPECT_EQ(app->window_pixel(0, 0), (Rgba{255, 0, 0, 255}));
}

TEST_F(EglTrace, SwapIntervalOverrideIsAppliedAndUndone) {
    const auto note = +[](uint32_t, int interval) { ShimNotes::add(std::to_string(interval)); };
    substitute_library(L"ddi.dll", {{L"SetSwapInterval", export_of(note)}});
    start();
    pc.send(kOverrideSwapInterval, {1, 0x101});
    swap();
    pc.send(kOverrideSwapInterval, {0, 1});
    swap();
    EXPECT_THAT(ShimNotes::take(), ElementsAre("1", "0"));
}

TEST_F(EglTrace, FrameRateCountsSwapsSinceTheLastReport) {
    start();
    pc.send(kFrameRate, {1});
    swap();
    swap();
    const HMODULE shim = LoadLibraryW(L"egltrace.dll");
    const auto update_metrics = reinterpret_cast<decltype(Y3DToolsLibraryTable::DrvUpdateMetrics)>(
        GetProcAddressW(shim, L"yeglToolsDrvUpdateMetrics"));
    for (const uint32_t elapsed_ms : {0, 500, 500})
        update_metrics(y3dToolsGetInstancePtr(nullptr)->egl_tools, elapsed_ms);
    FreeLibrary(shim);

    const Records rates = pc.read_all();
    ASSERT_THAT(ids_of(rates), ElementsAre(kFrameRate, kFrameRate));
    EXPECT_THAT(rates[0].words(), ElementsAre(1, std::bit_cast<uint32_t>(6.0f)));
    EXPECT_THAT(rates[1].words(), ElementsAre(1, 0));
}

// No exception leaves the shim: without memory there is no instance and no hub reference, and a
// frame goes uncounted.
TEST(EglTraceMemory, RunningOutMakesNoInstanceAndCountsNoFrame) {
    const HMODULE shim = LoadLibraryW(L"egltrace.dll");
    const auto entry = [shim](const wchar_t* name) { return GetProcAddressW(shim, name); };
    const auto init = reinterpret_cast<void (*)(EGLDisplay)>(entry(L"yeglToolsInit"));
    const auto release = reinterpret_cast<void (*)(EGLDisplay)>(entry(L"yeglToolsRelease"));
    const auto instance = reinterpret_cast<decltype(Y3DToolsLibraryTable::GetInstancePtr)>(
        entry(L"yeglToolsGetInstancePtr"));
    const auto new_frame =
        reinterpret_cast<void (*)(void*, EGLDisplay, EGLSurface)>(entry(L"yeglToolsDrvNewFrame"));
    const auto display = reinterpret_cast<EGLDisplay>(1);
    Y3DToolsInstance* hub = y3dToolsInit();  // keeps the hub, so that the shim's init only counts
    ASSERT_NE(hub, nullptr);
    int refused = 0;
    {
        NewWatch watch("libegltrace");
        init(display);
        refused = watch.refused;
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(instance(0), nullptr);
    y3dToolsRelease(hub);
    EXPECT_EQ(y3dToolsGetInstancePtr(nullptr), nullptr);

    init(display);
    void* tools = instance(0);
    ASSERT_NE(tools, nullptr);
    {
        NewWatch watch("libegltrace");
        new_frame(tools, display, reinterpret_cast<EGLSurface>(2));
        refused = watch.refused;
    }
    EXPECT_GT(refused, 0);
    release(display);
    EXPECT_EQ(y3dToolsGetInstancePtr(nullptr), nullptr);
    FreeLibrary(shim);
}

TEST_F(EglTrace, CounterSamplesFollowTheWorkDrawn) {
    constexpr uint32_t kScanConversion = 2, kPixelsWritten = 3;
    start();
    use_color_program(kRed);
    pc.send(hub::kSelectCounter,
            {to_word(Y3DToolsMonitorQueueId::Sampling), 1, kScanConversion, kPixelsWritten});
    pc.send(hub::kSamplingOn, {0, 3, 1});
    swap();

    Words pixels;
    for (const int quads : {1, 3, 0, 0, 0}) {
        for (int i = 0; i < quads; ++i) draw_quad();
        for (const Record& sample : with_id(swap(), hub::kCounterSample))
            pixels.push_back(sample.word(offsetof(Y3DToolsCounterSample, value) / 4));
    }
    EXPECT_THAT(pixels, ElementsAre(64 * 64, 3 * 64 * 64, 0));
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST_F(EglTrace, TwoThreadsGiveAStreamThatParses) {
    constexpr size_t kSwaps = 100;
    start();
    capture({kLogCalls});
    const auto swap_often = [](EGLDisplay display, EGLSurface surface) {
        for (size_t i = 0; i < kSwaps; ++i) eglSwapBuffers(display, surface);
    };
    std::thread other([&] {
        const EGLSurface surface = app->create_pbuffer(8, 8);
        app->make_current(surface, app->create_context(Api::Es2));
        swap_often(app->display, surface);
    });
    swap_often(app->display, app->surface);
    other.join();
    EXPECT_EQ(with_id(pc.read_all(), kSwapBuffersCall).size(), 2 * kSwaps);
}

TEST_F(EglTrace, ApplicationOutlivesAMisbehavingPeer) {
    start({.width = 320, .height = 240});
    capture({kLogCalls, kCaptureColor});
    const std::function<void()> faults[] = {
        [&] {
            pc.send_header({kCommandOfNoApi, 0, 0});
        },
        [&] {
            pc.send_header({kLogCalls, UINT32_MAX, 0});
        },
        [&] { pc.disconnect(true); }, [] {},  // the peer goes on not reading
    };
    for (const auto& fault : faults) {
        fault();
        wait_until(
            [this] {
                app->swap();
                return pc.accept({}, TraceSession::Mode::Silent);
            },
            "the next connection");
    }
    clear_to(kRed);
    EXPECT_THAT(read_pixels(1, 1), ElementsAre(kRed));
}

TEST_F(EglTrace, TerminateReturnsAmidCommandsAndCallsAndTracingStartsAgain) {
    start();
    capture({kLogCalls});
    std::thread chatter([&] {
        while (pc.send(kSelectShims, {1}) && pc.send(kLogCalls, {1})) {
        }
    });
    std::jthread caller([](std::stop_token stop) {
        while (!stop.stop_requested()) eglWaitClient();
    });
    pc.read_until(kWaitClientCall);
    app.reset();
    caller = {};
    chatter.join();
    EXPECT_EQ(y3dToolsGetInstancePtr(nullptr), nullptr);
    EXPECT_EQ(load_count(L"egltrace.dll"), 0);

    start();
    EXPECT_EQ(registration.size(), 12u);
}

using EglTraceDeathTest = EglTrace;

TEST_F(EglTraceDeathTest, ExitWithTheLinkRunningIsClean) {
    const auto exit_in_mid_capture = [this] {
        start();
        capture({kLogCalls});
        std::exit(3);
    };
    EXPECT_EXIT(exit_in_mid_capture(), testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace k17::test
