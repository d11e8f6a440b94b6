// Half a second of animation in a few calls a frame, which makes it the sample to trace: a profiler
// can only join in at a frame boundary.
#include <GLES2/gl2.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "sample_support.h"
#include "sample_window.h"

int main(int argc, char** argv) {
    constexpr int kFrames = 30;
    constexpr int kBars = 4;
    constexpr int kBarWidth = 80;
    constexpr int kHeight = 240;
    sample::Window window(sample::Api::Es2, kBars * kBarWidth, kHeight);

    for (int frame = 0; frame < kFrames; ++frame) {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0.07f, 0.08f, 0.13f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        for (int bar = 0; bar < kBars; ++bar) {
            const float level = 0.55f + 0.4f * std::sin(0.2f * frame + bar);
            glScissor(bar * kBarWidth + 8, 0, kBarWidth - 16, static_cast<int>(level * kHeight));
            glClearColor(level, 0.6f, 1 - level, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        window.swap();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    window.save(sample::output_folder(argc, argv), "pulse_scene");
}
