// Objects of one share group changed on one thread while contexts on others draw with them.
#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

#include "fixture.h"

namespace k17::test {
namespace {

using Clock = std::chrono::steady_clock;

// Three vertices of four floats that cover the whole surface, and the same three followed by
// three more: every draw of the first three reads inside either.
constexpr GLfloat kTriangle[] = {-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1};
constexpr GLfloat kTwoTriangles[] = {-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1,
                                     -1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1};
static_assert(sizeof kTriangle == 48 && sizeof kTwoTriangles == 96);

// Long enough for a race to show within a run of the tests, short under the sanitizers.
constexpr auto kRaceTime = std::chrono::milliseconds(600);

TEST(SharedObjectsUnderThreads, BufferRespecifiedWhileAnotherContextDraws) {
    const EglSession egl{{.width = 4, .height = 4}};
    const GLuint program = use_color_program(kGreen);
    const GLuint buffer = make_buffer(GL_ARRAY_BUFFER, sizeof kTriangle, kTriangle);
    const EGLContext drawing = egl.create_context(Api::Es2, egl.context);
    const EGLSurface drawing_surface = egl.create_pbuffer(4, 4);
    egl.release();

    std::atomic<bool> done = false;
    std::latch started(2);
    int frames = 0;
    int wrong_frames = 0;
    std::jthread drawer([&] {
        egl.make_current(drawing_surface, drawing);
        glUseProgram(program);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(0);
        started.arrive_and_wait();
        while (!done) {
            clear_to(kRed);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            if (pixel_at(3, 3) != kGreen) ++wrong_frames;
            ++frames;
        }
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        egl.release();
    });
    egl.make_current();
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    started.arrive_and_wait();
    for (const auto end = Clock::now() + kRaceTime; Clock::now() < end;) {
        glBufferData(GL_ARRAY_BUFFER, sizeof kTriangle, kTriangle, GL_STATIC_DRAW);
        glBufferData(GL_ARRAY_BUFFER, sizeof kTwoTriangles, kTwoTriangles, GL_STATIC_DRAW);
    }
    done = true;
    drawer.join();
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_GT(frames, 0);
    EXPECT_EQ(wrong_frames, 0);
}

}  // namespace
}  // namespace k17::test
