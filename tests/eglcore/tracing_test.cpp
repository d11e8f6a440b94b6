// Switching the EGL entries to the tracing shim and back.
#include "k17/dispatch.h"
#include "scripted_driver.h"

namespace k17::test {
namespace {

using testing::ElementsAre;

TEST(Tracing, ShimsAreInPlaceBeforeTheLibraryStartsAndGoWithTheLastDisplay) {
    constexpr EGLenum kFromTheShim = 42;
    const auto init = +[](EGLDisplay) {
        script().record("init");
        // As if the profiler had connected at once.
        yeglToolsJumpTableSelectTarget(dispatch::kShimTarget);
    };
    substitute_library(
        L"egltrace.dll",
        {{L"yeglToolsInit", export_of(init)},
         {L"yeglToolsRelease", export_of(+[](EGLDisplay) { script().record("release"); })},
         {L"yeglShimAPI_eglQueryAPI", export_of(+[] { return kFromTheShim; })},
         {L"yeglShimAPI_eglTerminate", export_of(+[](EGLDisplay) -> EGLBoolean { return 0; })}});
    const EGLDisplay first = eglGetDisplay(EGL_DEFAULT_DISPLAY), second = eglGetDisplay(handle(1));
    eglInitialize(first, nullptr, nullptr);
    eglInitialize(second, nullptr, nullptr);
    EXPECT_EQ(eglQueryAPI(), kFromTheShim);
    EXPECT_TRUE(eglWaitGL());  // has no shim here
    yeglToolsJumpTableSelectTarget(dispatch::kDriverTarget);
    EXPECT_EQ(eglQueryAPI(), EGLenum{EGL_OPENGL_ES_API});
    yeglToolsJumpTableSelectTarget(dispatch::kShimTarget);

    EXPECT_TRUE(eglTerminate(first));
    EXPECT_EQ(eglQueryAPI(), kFromTheShim);
    EXPECT_TRUE(eglTerminate(second));
    EXPECT_EQ(eglQueryAPI(), EGLenum{EGL_OPENGL_ES_API});
    EXPECT_THAT(script().take_calls(), ElementsAre("init", "release"));
    EXPECT_EQ(load_count(L"egltrace.dll"), 0);
}

}  // namespace
}  // namespace k17::test
