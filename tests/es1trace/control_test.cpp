// Registration, commands, counters and the life of the tools instance.
#include <future>
#include <random>
#include <thread>

#include "fixture.h"
#include "k17/egl_trace_format.h"
#include "k17/es2_trace_format.h"
#include "k17/trace_record.h"
#include "new_watch.h"
#include "substitute_library.h"

namespace k17::test {
namespace {

void* find_tools() { return tools_entry<void*(uint32_t)>(L"yglToolsGetInstancePtr")(0); }

// The link hands over one record at a time, so longer messages are given to the decoder directly.
void decode(const Words& message) {
    tools_entry<void(const void*, uint32_t)>(L"yglToolsYXDecodeStream")(message.data(),
                                                                        message.size() * 4);
}

void step_counters() {
    tools_entry<void(void*, uint32_t)>(L"yglToolsDrvUpdateMetrics")(find_tools(), 0);
}

TEST_F(Es1Trace, RegistersAndDeregisters) {
    const std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_THAT(ids_of(registration), ElementsAre(kVersions, kDriverInfo, kCommandList));
    ASSERT_THAT(sizes_of(registration),
                ElementsAre(40, 396 + (extensions.size() + 3) / 4 * 4, 160));
    using enum Y3DToolsRecordClass;
    const auto version_of = [](Y3DToolsRecordClass kind) {
        return record_id(Y3DToolsApi::Es1, kind, 1);
    };
    EXPECT_THAT(registration[0].words(),
                ElementsAre(version_of(Registration), 2, version_of(Command), 2, version_of(State),
                            2, version_of(Capture), 2, version_of(Call), 2));
    const Record& info = registration[1];
    const auto text = [&](size_t at) { return reinterpret_cast<const char*>(&info.payload[at]); };
    EXPECT_THAT(first_words(info, 3),
                ElementsAre(info.instance, low_half(y3dToolsGetInstancePtr(nullptr)), 0));
    EXPECT_STREQ(text(12), "Tarvix, Inc.");
    EXPECT_STREQ(text(140), "OpenGL ES-CM 1.1");
    EXPECT_STREQ(text(268), "TVX K17");
    EXPECT_EQ(std::string(text(396), extensions.size()), extensions);
    const Words commands = registration[2].words();
    EXPECT_THAT((Words{commands[0], commands[9], commands[10], commands[39]}),
                ElementsAre(kConnect, kLogBufferData, kSkipRendering, kColorWritesOff));

    tools_entry<void(void*)>(L"yglToolsYXDeregisterFromProfilerApp")(find_tools());
    EXPECT_THAT(ids_of(read()), ElementsAre(kDeregistered));
}

TEST_F(Es1Trace, RejectedCommandEndsItsMessage) {
    // Commands without a setting take any payload.
    const auto unlisted = [](uint32_t item) {
        return record_id(Y3DToolsApi::Es1, Y3DToolsRecordClass::Command, item);
    };
    const std::pair<Words, bool> cases[] = {
        {{unlisted(0x0004), 0, 0}, true},
        {{unlisted(0x000d), 8, 0, 1, 1}, true},
        {{unlisted(0xffff), 0, 0}, true},
        {{kTextureSize, 12, 0, 1, 4096, 0}, true},
        {{kTextureOff, 8, 0, 1, 7}, true},
        {{kTextureFilter, 12, 0, 1, GL_LINEAR_MIPMAP_LINEAR, GL_NEAREST}, true},
        {{kLogCalls, 8, 0, 1, 0}, false},
        {{kConnect, 0, 0}, false},
        {{kSkipNothing, 0, 0}, false},
        {{kSelectCounter, 8, 0, 0, 0}, false},
        {{kTextureOff, 8, 0, 1, 8}, false},
        {{kTextureSize, 12, 0, 1, 2048, 100}, false},
        {{kTextureSize, 12, 0, 1, 8192, 1}, false},
        {{kTextureFilter, 12, 0, 0, 0, GL_NEAREST}, false},
        {{kTextureFilter, 12, 0, 1, GL_NEAREST, GL_LINEAR_MIPMAP_LINEAR}, false},
        {{kLogArrayData, 0xfffffffc, 0}, false},
        {{es2::kLogCalls, 4, 0, 1}, false},
        {{kCurrentValues, 4, 0, 1}, false},
    };
    capture({});
    for (auto [message, accepted] : cases) {
        decode({kLogCalls, 4, 0, 0});
        message.insert(message.end(), {kLogCalls, 4, 0x1234, 2});
        decode(message);
        swap();
        glLoadIdentity();
        EXPECT_EQ(read().size(), accepted ? 1u : 0u) << testing::PrintToString(message);
    }
}

TEST_F(Es1Trace, RandomCommandsWhileTwoThreadsDrawDoNoHarm) {
    capture({kLogCalls});
    const EGLContext second = app.create_context(Api::Es1);
    const EGLSurface second_surface = app.create_pbuffer(kSide, kSide);
    constexpr int kRounds = 10;
    std::jthread drawer([&] {
        app.make_current(second_surface, second);
        for (int frame = 0; frame < 2 * kRounds; ++frame) {
            glEnable(GL_DEPTH_TEST);
            clear_and_draw();
            eglSwapBuffers(app.display, second_surface);
        }
        eglReleaseThread();
    });

    std::mt19937 random(1);
    const uint32_t values[] = {0, 1, 1, 2, 7, 8, GL_NEAREST, GL_LINEAR, 0x80000000, 0xffffffff};
    for (int round = 0; round < kRounds; ++round) {
        for (uint32_t id = record_id(Y3DToolsApi::Es1, Y3DToolsRecordClass::Command, 0);
             id <= kSelectCounter + 2; ++id) {
            Words payload(random() % 4);
            for (uint32_t& word : payload) word = values[random() % std::size(values)];
            pc.send(id, payload);
        }
        glDisable(GL_DEPTH_TEST);
        clear_and_draw();
        step_counters();
        for (const Record& record : swap()) EXPECT_EQ(record.instance, registration[0].instance);
    }
    drawer.join();
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST_F(Es1Trace, CounterResultsComeFourStepsLateAndAllAtAReset) {
    constexpr uint32_t kVertices = 0, kDraws = 0, kIndices = 1;
    pc.send(kSelectCounter, {kVertices, kDraws, 1});
    pc.send(kSelectCounter, {kVertices, kDraws, 1});
    pc.send(kSelectCounter, {kVertices, kIndices, 1});
    pc.send(kSelectCounter, {kVertices, kDraws, 0});
    swap();
    const auto counted_indices = [&](const Records& results) {
        Words counts;
        for (const Record& result : results) {
            EXPECT_EQ(result.id, kCounterResult);
            // Whichever unsigned type it has, the other's words are 0.
            const bool narrow = result.word(3) == to_word(CounterValueType::Unsigned32);
            const uint32_t count = result.word(narrow ? 5 : 6);
            EXPECT_THAT(result.words(),
                        ElementsAre(kIndices, kVertices, testing::_,
                                    testing::AnyOf(to_word(CounterValueType::Unsigned32),
                                                   to_word(CounterValueType::Unsigned64)),
                                    0, narrow ? count : 0, narrow ? 0 : count, 0));
            counts.push_back(count);
        }
        return counts;
    };
    for (int draws = 1; draws <= 4; ++draws) {
        step_counters();
        for (int i = 0; i < draws; ++i) clear_and_draw();
    }
    EXPECT_THAT(read(), IsEmpty());
    step_counters();
    EXPECT_THAT(counted_indices(read()), ElementsAre(4));

    pc.send(hub::kReset);
    EXPECT_THAT(counted_indices(swap()), ElementsAre(0, 8, 12, 16));
    for (int i = 0; i < 5; ++i) step_counters();
    EXPECT_THAT(read(), IsEmpty());
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST_F(Es1Trace, DriverWorkWaitsForAnEs1Context) {
    glBindBuffer(GL_ARRAY_BUFFER, 1);
    set({kDepthReject});
    clear_and_draw();

    app.make_current(app.surface, app.create_context(Api::Es2));
    pc.send(hub::kConnect);
    pc.send(kConnect, {0});
    EXPECT_THAT(capture({kLogBuffers}), IsEmpty());

    app.make_current();
    EXPECT_THAT(ids_of(swap()), ElementsAre(kVersions, kDriverInfo, kCommandList, kBuffer));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(Es1Trace, OneInstanceServesEveryContextUntilItIsReleased) {
    const int loads = load_count(L"es1core.dll");
    void* const tools = find_tools();
    int other_context;
    EXPECT_EQ(tools_entry<void*(void*, int)>(L"yglToolsInit")(&other_context, 1), tools);
    Y3DToolsInstance* hub = nullptr;
    tools_entry<void*(void*, Y3DToolsInstance**)>(L"yglToolsGetY3DToolsPtr")(tools, &hub);
    EXPECT_EQ(hub, y3dToolsGetInstancePtr(nullptr));
    EXPECT_EQ(tools_entry<uint32_t(void*)>(L"yglToolsGetInstanceID")(tools),
              registration[0].instance);

    capture({kLogCalls});
    tools_entry<void(void*)>(L"yglToolsRelease")(&other_context);
    EXPECT_EQ(find_tools(), nullptr);
    EXPECT_EQ(load_count(L"es1core.dll"), loads);  // the second init still counts
    EXPECT_TRUE(tools_entry<GLboolean(GLenum)>(L"yglShimAPI_glIsEnabled")(GL_DITHER));
    EXPECT_THAT(swap(), IsEmpty());
}

// The shim starts under the lock of the surface being bound, which the boundary wants to describe.
TEST(Es1TraceLoading, FirstMakeCurrentMeetsAnotherThreadsFrameBoundary) {
    using namespace std::chrono_literals;
    TraceSession pc;
    const EglSession app({.api = Api::Es2, .width = kSide, .height = kSide});
    const EGLSurface surface = app.create_pbuffer(kSide, kSide);
    const EGLContext context = app.create_context(Api::Es1);
    pc.accept_device();
    pc.send(hub::kConnect);
    pc.send(egl::kLogSurfaces, {1});
    pc.send(hub::kCapture, {1});
    pc.settle();

    std::future<void> binding, boundary;
    {
        const ToolsLock lock;  // stops both threads, each with its outer locks taken
        const int loads = load_count(L"es1core.dll");
        binding = std::async(std::launch::async, [&] {
            app.make_current(surface, context);
            eglReleaseThread();
        });
        wait_until([&] { return load_count(L"es1core.dll") > loads; }, "the shim to start");
        boundary =
            std::async(std::launch::async, y3dToolsNewFrame, y3dToolsGetInstancePtr(nullptr));
        std::this_thread::sleep_for(50ms);
    }
    if (binding.wait_for(20s) != std::future_status::ready) {
        ADD_FAILURE() << "deadlock";
        std::abort();  // the threads cannot be joined
    }
    binding.get();
    boundary.get();
    EXPECT_EQ(with_id(pc.read_all(), egl::kSurface).size(), 2u);
}

// Running out of memory for the instance leaves no hub reference behind, and no exception
// leaves the library.
TEST(Es1TraceLoading, WithoutMemoryInitAnswersNullAndHoldsNoHub) {
    Y3DToolsInstance* hub = y3dToolsInit();  // keeps the hub, so that the shim's init only counts
    ASSERT_NE(hub, nullptr);
    const auto init = tools_entry<void*(void*, int)>(L"yglToolsInit");
    void* tools = nullptr;
    int refused = 0;
    {
        NewWatch watch("libes1trace");
        tools = init(nullptr, 1);
        refused = watch.refused;
    }
    EXPECT_EQ(tools, nullptr);
    EXPECT_GT(refused, 0);
    EXPECT_EQ(tools_entry<void*(uint32_t)>(L"yglToolsGetInstancePtr")(0), nullptr);
    y3dToolsRelease(hub);
    EXPECT_EQ(y3dToolsGetInstancePtr(nullptr), nullptr);
}

TEST(Es1TraceLoading, IncompleteDriverIsFreedAndNothingIsTraced) {
    const auto init = tools_entry<void*(void*, int)>(L"yglToolsInit");
    EXPECT_EQ(init(nullptr, 0), nullptr);  // there is no es1compat

    Exports exports = {{L"yglToolsJumpTableSelectTarget", export_of(+[] {})}};
#define ES1_ENTRY(result, name, parameters, arguments) \
    exports[L"yglDrvAPI_" #name] = export_of(+[]() -> GLenum { return GL_OUT_OF_MEMORY; });
#include "k17/es1_entries.inc"
    Exports incomplete = exports;
    incomplete.erase(L"yglDrvAPI_glFogCoordf");
    substitute_library(L"es1core.dll", incomplete);
    EXPECT_EQ(init(nullptr, 1), nullptr);
    EXPECT_EQ(load_count(L"es1core.dll"), 0);
    const auto get_error = tools_entry<GLenum()>(L"yglShimAPI_glGetError");
    EXPECT_EQ(get_error(), 0u);

    exports[L"yglDrvAPI_glGetString"] =
        export_of(+[](GLenum) -> const GLubyte* { return nullptr; });
    substitute_library(L"es1compat.dll", exports);
    ASSERT_NE(init(nullptr, 0), nullptr);
    EXPECT_EQ(get_error(), GLenum{GL_OUT_OF_MEMORY});
    tools_entry<void(void*)>(L"yglToolsRelease")(nullptr);
    EXPECT_EQ(load_count(L"es1compat.dll"), 0);
    EXPECT_EQ(get_error(), 0u);
}

}  // namespace
}  // namespace k17::test
