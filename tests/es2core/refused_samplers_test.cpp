// Draws whose program the back end will not load: nothing is drawn, described or left to resolve.
#include "drawmill.h"
#include "fixture.h"
#include "substitute_library.h"
#include "temporary_device.h"

namespace k17::test {
namespace {

// While set, the back end refuses every sampler load, as it does for a slot it does not have.
thread_local bool refuse_samplers = false;

class RefusedSamplers {
public:
    RefusedSamplers() { refuse_samplers = true; }
    ~RefusedSamplers() { refuse_samplers = false; }
    RefusedSamplers(const RefusedSamplers&) = delete;
    RefusedSamplers& operator=(const RefusedSamplers&) = delete;
};

constexpr GLushort kStrip[] = {0, 1, 2, 3};

TEST(RefusedSamplerLoads, AreNoLackOfMemoryAndDrawNothing) {
    const EglSession egl({.width = kSize, .height = kSize});
    const Rgba texel = kGreen;
    make_rgba_texture(1, 1, &texel);
    use_texture_program();
    clear_to(kBlue);
    {
        const RefusedSamplers refused;
        EXPECT_GL_ERROR(GL_INVALID_OPERATION, draw_quad());
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
        EXPECT_GL_ERROR(GL_INVALID_OPERATION,
                        glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, kStrip));
    }
    EXPECT_THAT(read_pixels(kSize, kSize), Each(kBlue));
    // The samplers are still due, and the next draw loads them.
    draw_quad();
    EXPECT_THAT(read_pixels(kSize, kSize), Each(kGreen));
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

// Both draw entries take their steps in one order: the dump describes only what was drawn.
TEST(RefusedSamplerLoads, LeaveNoRecordInTheDump) {
    const TemporaryDevice device;
    device.write_file("varnel_panel.txt", "log.primitives 1\n");
    const EglSession egl({.width = kSize, .height = kSize});
    const Rgba texel = kGreen;
    make_rgba_texture(1, 1, &texel);
    use_texture_program();
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
    glEnableVertexAttribArray(0);
    {
        const RefusedSamplers refused;
        EXPECT_GL_ERROR(GL_INVALID_OPERATION, glDrawArrays(GL_TRIANGLE_STRIP, 0, 4));
        EXPECT_GL_ERROR(GL_INVALID_OPERATION,
                        glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, kStrip));
    }
    EXPECT_EQ(device.read_file("current/primdump.log"), "");

    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, kStrip);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    const std::string dump = device.read_file("current/primdump.log");
    const auto records = [&](const std::string& tag) {
        size_t count = 0;
        for (size_t at = dump.find(tag); at != std::string::npos; at = dump.find(tag, at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(records("<state>\n"), 2u);
    EXPECT_EQ(records("<perfcounter "), 2u);
}

}  // namespace
}  // namespace k17::test

int32_t dw_gpuprogram_loadsamplers(dw_context* context, int32_t count, const int32_t* slots,
                                   dw_texture* const* textures) {
    if (k17::test::refuse_samplers) return DW_ERROR_INVALID;
    return K17_REAL(dw_gpuprogram_loadsamplers)(context, count, slots, textures);
}
