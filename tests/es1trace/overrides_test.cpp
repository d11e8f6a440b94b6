// What the profiler's overrides do to the picture, and that the application gets its state back.
#include "fixture.h"
#include "k17/es1_api.h"

namespace k17::test {
namespace {

constexpr Rgba kBlue = {0, 0, 255, 255};

void use_green_texture(GLenum unit) {
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &kGreen);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_2D);
}

// Past the shims.
void paint_blue() {
    yglDrvAPI_glClearColor(0, 0, 1, 1);
    yglDrvAPI_glClear(GL_COLOR_BUFFER_BIT);
}

struct StateCase {
    const char* name;
    uint32_t command;
    Words payload;
    void (*set_up)();  // the application's state, which it sets again under the override
    Rgba own;          // what it draws by itself, in red on black
    Rgba forced;
};

const StateCase kStateCases[] = {
    {"TextureOff", kTextureOff, {1, 1}, [] { use_green_texture(GL_TEXTURE1); }, kGreen, kRed},
    {"OtherTextureOff",
     kTextureOff,
     {1, 0},
     [] { use_green_texture(GL_TEXTURE1); },
     kGreen,
     kGreen},
    {"LightingOff",
     kLightingOff,
     {1},
     [] {
         const GLfloat none[] = {0, 0, 0, 1};
         glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
         glEnable(GL_LIGHTING);
     },
     kBlack,
     kRed},
    {"FogOff",
     kFogOff,
     {1},
     [] {
         glFogf(GL_FOG_MODE, GL_LINEAR);
         glFogf(GL_FOG_START, -2);
         glFogf(GL_FOG_END, -1);
         glEnable(GL_FOG);
     },
     kBlack,
     kRed},
    {"CullOff", kCullOff, {1}, [] { glCullFace(GL_FRONT), glEnable(GL_CULL_FACE); }, kBlack, kRed},
    {"CullEverything",
     kCullEverything,
     {1},
     [] { glCullFace(GL_BACK), glDisable(GL_CULL_FACE); },
     kRed,
     kBlack},
    {"AlphaTestOff",
     kAlphaTestOff,
     {1},
     [] { glAlphaFunc(GL_LESS, 0.5f), glEnable(GL_ALPHA_TEST); },
     kBlack,
     kRed},
    {"AlphaReject",
     kAlphaReject,
     {1},
     [] { glAlphaFuncx(GL_ALWAYS, 0), glDisable(GL_ALPHA_TEST); },
     kRed,
     kBlack},
    {"BlendOff",
     kBlendOff,
     {1},
     [] { glBlendFunc(GL_ZERO, GL_ONE), glEnable(GL_BLEND); },
     kBlack,
     kRed},
    {"StencilOff",
     kStencilOff,
     {1},
     [] { glStencilFunc(GL_EQUAL, 1, 1), glEnable(GL_STENCIL_TEST); },
     kBlack,
     kRed},
    {"StencilReject",
     kStencilReject,
     {1},
     [] { glStencilFunc(GL_ALWAYS, 0, 1), glDisable(GL_STENCIL_TEST); },
     kRed,
     kBlack},
    {"DepthOff",
     kDepthOff,
     {1},
     [] { glDepthFunc(GL_GREATER), glEnable(GL_DEPTH_TEST); },
     kBlack,
     kRed},
    {"DepthReject",
     kDepthReject,
     {1},
     [] { glDepthFunc(GL_LESS), glDisable(GL_DEPTH_TEST); },
     kRed,
     kBlack},
    {"ColorWritesOff", kColorWritesOff, {1}, [] { glColorMask(1, 1, 1, 1); }, kRed, kBlue},
};

class StateOverride : public Es1Trace, public testing::WithParamInterface<StateCase> {};

TEST_P(StateOverride, HoldsUntilTheDisconnect) {
    const auto draw = [] {
        glColor4f(1, 0, 0, 1);
        clear_and_draw();
        return read_surface();
    };
    const StateCase& row = GetParam();
    row.set_up();
    EXPECT_THAT(draw(), Each(row.own));
    pc.send(row.command, row.payload);
    swap();
    paint_blue();
    EXPECT_THAT(draw(), Each(row.forced));
    row.set_up();
    EXPECT_THAT(draw(), Each(row.forced));

    pc.send(kConnect, {0});
    swap();
    EXPECT_THAT(draw(), Each(row.own));
    set({kConnect});  // which reads the state from the driver
    paint_blue();
    EXPECT_THAT(draw(), Each(row.forced));
    pc.send(kConnect, {0});
    swap();
    EXPECT_THAT(draw(), Each(row.own));
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

INSTANTIATE_TEST_SUITE_P(All, StateOverride, testing::ValuesIn(kStateCases),
                         [](const auto& row) { return row.param.name; });

TEST_F(Es1Trace, OnePixelScissorOutlastsAResetButNotTheDisconnect) {
    const auto red_pixels = [] {
        glColor4f(1, 0, 0, 1);
        clear_and_draw();
        return std::ranges::count(read_surface(), kRed);
    };
    paint_blue();
    set({kOnePixelScissor});
    EXPECT_EQ(red_pixels(), 1);
    glDisable(GL_SCISSOR_TEST);
    glScissor(0, 0, 2, 3);
    EXPECT_EQ(red_pixels(), 1);

    pc.send(hub::kReset);
    swap();
    EXPECT_EQ(red_pixels(), 1);
    glEnable(GL_SCISSOR_TEST);
    pc.send(kConnect, {0});
    swap();
    EXPECT_EQ(red_pixels(), 6);
}

TEST_F(Es1Trace, DisconnectRestoresAFixedAlphaReferenceAndOnlyUnitsThatExist) {
    set({kAlphaReject});
    glAlphaFuncx(GL_GREATER, 0x10000);
    glActiveTexture(GL_TEXTURE1);
    for (const GLenum absent : {GL_TEXTURE2, GL_TEXTURE31, 0}) glActiveTexture(absent);
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_ENUM});
    glEnable(GL_TEXTURE_2D);
    pc.send(kConnect, {0});
    swap();

    GLfloat reference = 0, unit = 0;
    glGetFloatv(GL_ALPHA_TEST_REF, &reference);
    glGetFloatv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(reference, 1.0f);
    EXPECT_EQ(unit, GL_TEXTURE1);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

TEST_F(Es1Trace, SkippedCallsAreRecordedButDoNothing) {
    static const GLubyte indices[] = {0, 1, 2, 3};
    const auto arrays = [] { glDrawArrays(GL_TRIANGLE_STRIP, 0, 4); };
    const auto elements = [] { glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, indices); };
    const auto buffered_indices = [] {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 1);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, 4, indices, GL_STATIC_DRAW);
        glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    };
    const auto buffered_vertices = [] {
        glBindBuffer(GL_ARRAY_BUFFER, 2);
        glBufferData(GL_ARRAY_BUFFER, sizeof kWholeSurface, kWholeSurface, GL_STATIC_DRAW);
        glVertexPointer(2, GL_FLOAT, 0, nullptr);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexPointer(2, GL_FLOAT, 0, kWholeSurface);
    };
    const auto rectangle = [] { glDrawTexiOES(0, 0, 0, kSide, kSide); };
    const auto clear = [] { glClearColor(1, 0, 0, 1), glClear(GL_COLOR_BUFFER_BIT); };
    const std::vector<void (*)()> calls = {arrays,    elements, buffered_indices, buffered_vertices,
                                           rectangle, clear};
    // For each call above, whether it draws.
    const std::pair<uint32_t, std::string> cases[] = {
        {kSkipRendering, "------"},   {kSkipDrawArrays, "-xx-xx"},  {kSkipDrawElements, "x--xxx"},
        {kSkipBufferDraws, "xx--xx"}, {kSkipClientDraws, "--xxxx"}, {kSkipDrawTexture, "xxxx-x"},
        {kStripColor, "xxxxx-"},      {kStripDepth, "xxxxxx"},      {kSkipNothing, "xxxxxx"}};

    glColor4f(1, 0, 0, 1);
    clear_and_draw();
    capture({kLogCalls});
    for (const auto& [command, expected] : cases) {
        set({command});
        std::string drawn;
        for (const auto call : calls) {
            paint_blue();
            call();
            Rgba pixel{};
            yglDrvAPI_glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
            drawn += pixel == kRed ? 'x' : '-';
        }
        EXPECT_EQ(drawn, expected) << std::hex << command;
        const Records written = read();
        EXPECT_EQ(with_id(written, kDrawArraysCall).size(), 2u);
        EXPECT_THAT(with_id(written, kClearCall).at(0).words(), ElementsAre(GL_COLOR_BUFFER_BIT));
        pc.send(command, {0});
    }
    set({kSkipReadPixels});
    EXPECT_THAT(read_surface(), Each(Rgba{}));
}

// The ES 2.0 shim shows what es1core was asked to do.
TEST_F(Es1Trace, StrippedClearsAndSkippedWaitsAsTheDriverSeesThem) {
    pc.request_call_records();
    const auto reaching_the_driver = [&](const Words& commands) {
        capture(commands);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glFlush();
        glFinish();
        std::string calls;
        for (const Record& record : pc.read_all()) {
            const std::string name = profiler::call_name(record.id);
            if (api_of(record.id) != Y3DToolsApi::Es2) continue;
            if (name == "glClear") calls += std::to_string(record.word(0));
            if (name == "glFlush" || name == "glFinish") calls += " " + name;
        }
        return calls;
    };
    EXPECT_EQ(reaching_the_driver({kStripDepth, kSkipFlush}),
              std::to_string(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT) + " glFinish");
    EXPECT_EQ(reaching_the_driver({kStripStencil, kSkipFinish}),
              std::to_string(GL_COLOR_BUFFER_BIT));
}

TEST_F(Es1Trace, FilterOverridesComeAndGoAndBringTheSizeLimitAlong) {
    const Pixels base(4, kRed);
    glBindTexture(GL_TEXTURE_2D, 2);
    use_green_texture(GL_TEXTURE0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, base.data());
    glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &kGreen);
    const auto filters_after = [&](const Words& command) {
        pc.send(kTextureFilter, command);
        swap();
        GLint min = 0, mag = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        return std::pair(min, mag);
    };
    const auto drawn = [] { return clear_and_draw(), read_surface(); };
    const std::pair own(GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR);

    EXPECT_EQ(filters_after({0, GL_LINEAR, GL_NEAREST}), own);
    EXPECT_EQ(filters_after({1, GL_LINEAR, GL_NEAREST}), std::pair(GL_LINEAR, GL_NEAREST));
    EXPECT_EQ(filters_after({1, GL_NEAREST, GL_NEAREST}), std::pair(GL_NEAREST, GL_NEAREST));
    pc.send(kTextureSize, {1, 1, 1});
    swap();
    EXPECT_THAT(drawn(), Each(kRed));
    EXPECT_EQ(filters_after({0, GL_NEAREST, GL_NEAREST}), own);
    EXPECT_THAT(drawn(), Each(kGreen));
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

}  // namespace
}  // namespace k17::test
