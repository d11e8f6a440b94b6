// Registration, commands, and the instance's life.
#include <cstddef>
#include <set>
#include <thread>

#include "fixture.h"
#include "new_watch.h"

namespace k17::test {
namespace {

TEST_F(Es2Trace, RegistersItsVersionsStringsCommandsAndLimits) {
    ASSERT_THAT(ids_of(registration), ElementsAre(kVersions, kDriverInfo, kCommandList, kLimits));
    ASSERT_THAT(sizes_of(registration), ElementsAre(40, 2568, 228, 260));

    const Record& info = registration[1];
    EXPECT_EQ(info.word(0), info.instance);
    const auto text = [&](size_t offset) {
        return reinterpret_cast<const char*>(&info.payload[offset]);
    };
    EXPECT_STREQ(text(offsetof(DriverInfo, version)), "OpenGL ES 2.0");
    EXPECT_STREQ(text(offsetof(DriverInfo, shading_language_version)), "OpenGL ES GLSL ES 1.00");
    EXPECT_EQ(first_words(registration[2], 4),
              words(kSelectShims, kLogCalls, kLogDraws, kDumpStatePerDraw));
    EXPECT_EQ(registration[2].word(56), kSpareOverride);

    // Byte offsets of the limits record. The 3D texture size is reported as 0, so one level.
    enum Limit : size_t {
        kMaxVertexAttribs = 184,
        kMaxTextureSize = 212,
        kTextureLevels = 228,
        k3dTextureLevels = 236,
        kMaxRenderbufferSize = 256,
    };
    const Words limits = registration[3].words();
    const auto limit = [&](Limit offset) { return limits.at(offset / 4); };
    EXPECT_EQ(std::ranges::find(limits, 0u) - limits.begin(),
              get_integer(GL_NUM_COMPRESSED_TEXTURE_FORMATS));
    EXPECT_EQ(limit(kMaxVertexAttribs), to_word(get_integer(GL_MAX_VERTEX_ATTRIBS)));
    EXPECT_EQ(limit(kMaxTextureSize), to_word(get_integer(GL_MAX_TEXTURE_SIZE)));
    EXPECT_EQ(1u << (limit(kTextureLevels) - 1), limit(kMaxTextureSize));
    EXPECT_EQ(limit(k3dTextureLevels), 1u);
    EXPECT_EQ(limit(kMaxRenderbufferSize), to_word(get_integer(GL_MAX_RENDERBUFFER_SIZE)));

    void* tools = shim_export<void*(uint32_t)>(L"ygl2ToolsGetInstancePtr")(12345);
    EXPECT_EQ(shim_export<void*(void*)>(L"ygl2ToolsInit")(nullptr), tools);
    shim_export<void(void*)>(L"ygl2ToolsYXDeregisterFromProfilerApp")(tools);
    EXPECT_THAT(ids_of(read()), ElementsAre(kDeregistered));
}

TEST_F(Es2Trace, DriverWorkWaitsForACurrentContext) {
    capture();
    app.release();
    pc.send(hub::kConnect);
    pc.send(kDumpGroups, {1});
    pc.settle();
    y3dToolsNewFrame(y3dToolsGetInstancePtr(nullptr));
    EXPECT_THAT(read(), IsEmpty());

    app.make_current();
    const Records records = swap();
    EXPECT_EQ(with_id(records, kLimits).size(), 1u);
    EXPECT_EQ(with_id(records, kViewport).at(0).words(), words(0, 0, kSide, kSide));
}

TEST_F(Es2Trace, ARequestWaitsForTheCaptureAndIsServedOnce) {
    make_rgba_texture(1, 1, &kRed);
    EXPECT_THAT(set({kDumpGroups, kDumpTextureStates}), IsEmpty());
    EXPECT_THAT(set({kTrackBuffers}), IsEmpty());
    const Records served = capture();
    EXPECT_EQ(served.at(0).id, kTextureState);
    EXPECT_EQ(with_id(served, kEnables).size(), 1u);
    EXPECT_THAT(set({kTrackShaders}), IsEmpty());
}

// Each message ends with a well-formed request, which is served only if the walk reaches it.
TEST_F(Es2Trace, AMalformedCommandEndsItsMessage) {
    struct Case {
        const char* what;
        Words record;
        bool accepted = false;
    };
    const Case cases[] = {
        {"a flag", {kLogDraws, 4, 0, 0}, true},
        {"the last marked flag", {kMarkFlag, 8, 0, 1, 31}, true},
        {"a marked flag out of range", {kMarkFlag, 8, 0, 1, 32}},
        {"too long", {kLogCalls, 8, 0, 1, 0}},
        {"too short", {kOverrideTextureSize, 4, 0, 1}},
        {"empty", {kSkipAll, 0, 0}},
        {"longer than the message", {kReplaceProgram, 400, 0, 1, 1, 1, 1}},
        {"of an absurd length", {kReplaceProgram, 0xfffffffc, 0}},
        {"a short replacement", {kReplaceProgram, 12, 0, 1, 1, 0}},
        {"an event", {kReplacementEnded, 4, 0, 1}},
        {"an unknown item", {0x04020037, 4, 0, 1}},
        {"another class", {kLineWidth, 4, 0, 1}},
        {"another API", {hub::kProfileLog, 4, 0, 0}},
    };
    const auto decode = shim_export<void(const void*, uint32_t)>(L"ygl2ToolsYXDecodeStream");
    capture();
    decode(nullptr, 12);
    for (const Case& row : cases) {
        Words message = row.record;
        message.insert(message.end(), {kDumpGroups, 4, 0, 1});
        message.shrink_to_fit();
        decode(message.data(), message.size() * 4);
        EXPECT_EQ(!swap().empty(), row.accepted) << row.what;
    }
}

TEST_F(Es2Trace, NoWordsFromThePeerHarmTheApplication) {
    use_texture_program();
    make_rgba_texture(1, 1, &kGreen);
    capture();
    for (const uint32_t word : {0xffffffffu, 0x80000000u, 77u}) {
        for (uint32_t id = kSelectShims; id <= kLogDraws + 1; ++id) {
            if (id == kInfiniteFastDriver || id == kInfiniteFastHardware) continue;
            for (size_t length = 0; length <= 5; ++length) pc.send(id, Words(length, word));
        }
        pc.send(kSkipAll, {0});
        swap();
        draw_quad();
    }
    EXPECT_FALSE(glIsBuffer(77) || glIsRenderbuffer(77) || glIsTexture(77));
}

TEST_F(Es2Trace, TwoThreadsDrawWhileCommandsArrive) {
    constexpr size_t kFrames = 20;
    capture(
        {kLogCalls, kDumpStatePerDraw, kLogVertexData, kTrackPrograms, kUseReplacementPrograms});
    const auto draw_often = [&](EGLSurface surface) {
        use_color_program(kRed);
        for (size_t i = 0; i < kFrames; ++i) {
            glViewport(0, 0, kSide, kSide);
            set_color("color", kGreen);
            draw_quad();
            eglSwapBuffers(app.display, surface);
        }
        EXPECT_EQ(count(kGreen), size_t{kSide * kSide});
    };
    std::jthread chatter([&](std::stop_token stop) {
        while (!stop.stop_requested() && pc.send(kNoBlending, {1}) &&
               pc.send(kDumpProgramStates, {1}))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    std::thread other([&] {
        const EGLSurface surface = app.create_pbuffer(kSide, kSide);
        app.make_current(surface, app.create_context(Api::Es2));
        draw_often(surface);
        app.release();
    });
    draw_often(app.surface);
    other.join();

    std::set<uint32_t> numbers;
    for (const Record& draw : with_id(read(), kDrawArraysCall)) numbers.insert(draw.word(3));
    EXPECT_EQ(numbers.size(), 2 * kFrames);
}

TEST_F(Es2Trace, ANewContextAfterTheLastStartsAfresh) {
    capture({kLogCalls});
    app.release();
    eglDestroyContext(app.display, app.context);
    EXPECT_EQ(shim_export<void*(uint32_t)>(L"ygl2ToolsGetInstancePtr")(0), nullptr);
    shim_export<void(GLenum)>(L"ygl2ShimAPI_glEnable")(GL_BLEND);

    app.context = app.create_context(Api::Es2);
    app.make_current();
    glEnable(GL_BLEND);
    EXPECT_THAT(set({kSelectShims, kLogCalls}), IsEmpty());
    glEnable(GL_BLEND);
    EXPECT_THAT(ids_of(read()), ElementsAre(kEnableCall));
}

// The instance is made before it takes its reference of the hub, so running out of memory leaves
// nothing behind, and no exception leaves the library.
TEST(Es2TraceInstance, WithoutMemoryInitAnswersNullAndHoldsNoHub) {
    Y3DToolsInstance* hub = y3dToolsInit();  // keeps the hub, so that the shim's init only counts
    ASSERT_NE(hub, nullptr);
    const auto init = shim_export<void*(void*)>(L"ygl2ToolsInit");
    void* tools = nullptr;
    int refused = 0;
    {
        NewWatch watch("libes2trace");
        tools = init(nullptr);
        refused = watch.refused;
    }
    EXPECT_EQ(tools, nullptr);
    EXPECT_GT(refused, 0);
    EXPECT_EQ(shim_export<void*(uint32_t)>(L"ygl2ToolsGetInstancePtr")(0), nullptr);
    y3dToolsRelease(hub);
    EXPECT_EQ(y3dToolsGetInstancePtr(nullptr), nullptr);

    ASSERT_NE(init(nullptr), nullptr);
    shim_export<void(void*)>(L"ygl2ToolsRelease")(nullptr);
    EXPECT_EQ(y3dToolsGetInstancePtr(nullptr), nullptr);
}

}  // namespace
}  // namespace k17::test
