// What eglcore offers its client libraries besides the client-API tables: the current client
// context and its share group's lock, entry lookup by name, and executable memory.
#include <cstring>
#include <thread>

#include "k17/sysport.h"
#include "scripted_driver.h"

namespace k17::test {
namespace {

using testing::ElementsAre;

using ClientSupport = ScriptedEgl;

TEST_F(ClientSupport, AcquiredMutexExcludesEntriesOnTheShareGroup) {
    const EGLContext current = context(), sibling = context(Api::Es2, current);
    ASSERT_TRUE(bind(pbuffer(), current));
    EXPECT_EQ(eglGetContext(egl_client_api::Es2), os_tls_read(script().tls_index));
    EXPECT_EQ(eglGetContext(egl_client_api::Es1), nullptr);

    eglAcquireMutex(egl_client_api::Es2);
    std::thread destroyer([&] { eglDestroyContext(display, sibling); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(script().live_contexts, 2);
    eglReleaseMutex(egl_client_api::Es2);
    destroyer.join();
    EXPECT_EQ(script().live_contexts, 1);
}

TEST_F(ClientSupport, ProcAddressAnswersItsOwnNamesAndForwardsTheRest) {
    EXPECT_EQ(eglGetProcAddress("eglQueryImageBRENNIC"), eglGetProcAddress("eglQueryImageKHR"));
    EXPECT_NE(eglGetProcAddress("eglCreateSharedImageBRENNIC"), nullptr);
    EXPECT_EQ(eglGetProcAddress(nullptr), nullptr);
    EXPECT_THAT(script().take_calls(), ElementsAre());

    EXPECT_EQ(eglGetProcAddress("eglLockSurfaceKHR"), nullptr);
    EXPECT_THAT(script().take_calls(), ElementsAre("lookup eglLockSurfaceKHR"));
    EXPECT_EQ(load_count(L"es1core.dll"), 1);
}

TEST(Support, ExecutableMemoryIsWritable) {
    egl_executable* code = eglAllocExecutable(nullptr, 4096);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(eglGetExecutableSize(code), 4096u);
    std::memset(eglGetExecutableData(code), 0xC3, 4096);
    EXPECT_TRUE(eglICacheFlush(eglGetExecutableData(code), 4096));
    eglFreeExecutable(nullptr, code);
}

}  // namespace
}  // namespace k17::test
