// k17-profiler as a program of its own, with this process as the application.
#include <gmock/gmock.h>

#include <cstdio>
#include <future>

#include "gles2_helpers.h"
#include "trace_session.h"

namespace k17::test {
namespace {

using testing::Contains;
using testing::StartsWith;

std::vector<std::string> read_lines(std::FILE* output) {
    std::vector<std::string> lines;
    for (char line[256]; std::fgets(line, sizeof line, output);) lines.emplace_back(line);
    return lines;
}

// What the command prints about four frames of an application that clears and swaps.
std::vector<std::string> profile_four_frames() {
    std::FILE* output = popen(PROFILER_COMMAND " --port 0 --frames 4", "r");
    unsigned port = 0;
    if (!output || std::fscanf(output, "listening on port %u", &port) != 1) return {};
    point_link_at(static_cast<uint16_t>(port));
    auto lines = std::async(std::launch::async, read_lines, output);

    const EglSession app;
    while (lines.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        clear_to(kRed);
        app.swap();
    }
    EXPECT_EQ(pclose(output), 0);
    return lines.get();
}

TEST(Command, PrintsTheCallsOfItsFramesByName) {
    const std::vector<std::string> lines = profile_four_frames();
    EXPECT_THAT(lines, Contains(StartsWith("hub frame start")).Times(4));
    EXPECT_THAT(lines, Contains(StartsWith("EGL eglSwapBuffers")).Times(4));
    EXPECT_THAT(lines, Contains(StartsWith("ES2 glClear 0x4500")));
    EXPECT_THAT(lines, Contains("hub capture stopped\n"));
}

}  // namespace
}  // namespace k17::test
