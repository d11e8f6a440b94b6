// Listing, querying and choosing configurations.
#include "scripted_driver.h"

namespace k17::test {
namespace {

using testing::ElementsAre;

class Configs : public ScriptedEgl {
protected:
    std::vector<intptr_t> choose(std::vector<EGLint> attributes, EGLint room = 40) {
        attributes.push_back(EGL_NONE);
        EGLConfig configs[40];
        EGLint count = 0;
        eglChooseConfig(display, attributes.data(), configs, room, &count);
        std::vector<intptr_t> ids;
        for (EGLint i = 0; i < count; ++i) ids.push_back(reinterpret_cast<intptr_t>(configs[i]));
        return ids;
    }

    EGLint attribute(uintptr_t id, EGLint name) {
        EGLint value = -99;
        eglGetConfigAttrib(display, handle(id), name, &value);
        return value;
    }
};

TEST_F(Configs, ThereAreThirtySix) {
    EGLint count = 0;
    EGLConfig first[2];
    EXPECT_TRUE(eglGetConfigs(display, nullptr, 0, &count));
    EXPECT_EQ(count, 36);
    EXPECT_TRUE(eglGetConfigs(display, first, 2, &count));
    EXPECT_EQ(count, 2);
    EXPECT_THAT(first, ElementsAre(handle(1), handle(2)));
    EXPECT_EGL_FAILURE(eglGetConfigs(display, first, 2, nullptr), EGL_BAD_PARAMETER);
}

TEST_F(Configs, AttributesFollowFromTheIdentifier) {
    constexpr EGLint kWindowAndPbuffer = EGL_WINDOW_BIT | EGL_PBUFFER_BIT |
                                         EGL_VG_COLORSPACE_LINEAR_BIT |
                                         EGL_SWAP_BEHAVIOR_PRESERVED_BIT;
    const struct {
        uintptr_t id;
        EGLint name, value;
    } cases[] = {
        {1, EGL_ALPHA_SIZE, 4},
        {1, EGL_DEPTH_SIZE, 16},
        {5, EGL_ALPHA_SIZE, 1},
        {5, EGL_STENCIL_SIZE, 8},
        {9, EGL_GREEN_SIZE, 6},
        {9, EGL_DEPTH_SIZE, 0},
        {9, EGL_SURFACE_TYPE, kWindowAndPbuffer},
        {10, EGL_SURFACE_TYPE, kWindowAndPbuffer | EGL_VG_ALPHA_FORMAT_PRE_BIT},
        {10, EGL_BUFFER_SIZE, 32},
        {10, EGL_BIND_TO_TEXTURE_RGB, 1},
        {13, EGL_SAMPLES, 2},
        {13, EGL_CONFIG_CAVEAT, EGL_NON_CONFORMANT_CONFIG},
        {13, EGL_CONFORMANT, 0},
        {25, EGL_CONFIG_CAVEAT, EGL_NONE},
        {25, EGL_CONFORMANT, EGL_OPENGL_ES_BIT | EGL_OPENVG_BIT | EGL_OPENGL_ES2_BIT},
        {36, EGL_SAMPLES, 4},
        {36, EGL_MAX_PBUFFER_PIXELS, 4194304},
    };
    for (const auto& c : cases)
        EXPECT_EQ(attribute(c.id, c.name), c.value) << c.id << " " << c.name;

    get_panel_settings()->flags0.set(PanelFlag0::Smoothing4xHigh);
    EXPECT_EQ(attribute(25, EGL_CONFIG_CAVEAT), EGL_SLOW_CONFIG);
    attribute(37, EGL_RED_SIZE);
    EXPECT_EQ(eglGetError(), EGL_BAD_CONFIG);
    attribute(1, EGL_MATCH_NATIVE_PIXMAP);
    EXPECT_EQ(eglGetError(), EGL_BAD_ATTRIBUTE);
}

TEST_F(Configs, ChoosingFiltersInOrderOfIdentifiers) {
    const auto as_attribute = [](HBITMAP bitmap) {
        return static_cast<EGLint>(reinterpret_cast<intptr_t>(bitmap));
    };
    const EGLint bitmap555 = as_attribute(make_bitmap(4, 4, 16));
    const EGLint bitmap888 = as_attribute(make_bitmap(4, 4, 24));
    const struct {
        std::vector<EGLint> attributes;
        std::vector<intptr_t> ids;
        EGLint error = EGL_SUCCESS;
    } cases[] = {
        {{EGL_RED_SIZE, 8}, {10, 11, 12, 22, 23, 24, 34, 35, 36}},
        {{EGL_GREEN_SIZE, 6, EGL_STENCIL_SIZE, 1, EGL_SAMPLES, 3}, {32, 35}},
        {{EGL_CONFIG_ID, 7, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_CONFORMANT, 8}, {7}},
        {{EGL_MATCH_NATIVE_PIXMAP, bitmap555, EGL_DEPTH_SIZE, 24}, {5, 17, 29}},
        {{EGL_MATCH_NATIVE_PIXMAP, bitmap888}, {}},
        {{EGL_SURFACE_TYPE, EGL_PIXMAP_BIT}, {}},
        {{EGL_LEVEL, EGL_DONT_CARE}, {}},
        {{EGL_COLOR_BUFFER_TYPE, EGL_LUMINANCE_BUFFER}, {}},
        {{EGL_CONFIG_CAVEAT, 5}, {}, EGL_BAD_ATTRIBUTE},
        {{EGL_MAX_PBUFFER_WIDTH, 5}, {}, EGL_BAD_ATTRIBUTE},
        {{EGL_MATCH_NATIVE_PIXMAP, 3}, {}, EGL_BAD_ATTRIBUTE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.attributes));
        EXPECT_EQ(choose(c.attributes), c.ids);
        EXPECT_EQ(eglGetError(), c.error);
    }
    EXPECT_THAT(choose({EGL_RED_SIZE, 8}, 2), ElementsAre(10, 11));
}

}  // namespace
}  // namespace k17::test
