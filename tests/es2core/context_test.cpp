// Names, share groups, threads, and the client-API table as es1core uses it.
#include <atomic>
#include <latch>
#include <set>
#include <thread>

#include "fixture.h"
#include "k17/sysport.h"

namespace k17::test {
namespace {

using Names = Es2Test;

TEST_F(Names, DeletedNameIsReusedButOutstandingOnesAreSkipped) {
    GLuint first[3];
    glGenBuffers(3, first);
    EXPECT_THAT(first, ElementsAre(1, 2, 3));
    glBindBuffer(GL_ARRAY_BUFFER, 1);
    glBindBuffer(GL_ARRAY_BUFFER, 4);
    glDeleteBuffers(1, first);
    GLuint second[2];
    glGenBuffers(2, second);
    EXPECT_THAT(second, ElementsAre(1, 5));
    EXPECT_FALSE(glIsBuffer(2));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glGenBuffers(0, second));
    EXPECT_GL_ERROR(GL_INVALID_VALUE, glDeleteTextures(0, second));
}

TEST_F(Names, ManyScatteredNamesAreFoundAndListed) {
    std::set<GLuint> names;
    for (GLuint i = 1; i <= 500; ++i) names.insert(i * 2654435761u);
    for (const GLuint name : names) glBindRenderbuffer(GL_RENDERBUFFER, name);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    std::erase_if(names, [](GLuint name) {
        if (name % 3 == 0) glDeleteRenderbuffers(1, &name);
        return !glIsRenderbuffer(name);
    });
    EXPECT_TRUE(std::ranges::none_of(names, [](GLuint name) { return name % 3 == 0; }));

    GLint count = 0;
    GLuint few[2];
    glGetRenderbuffersTVX(few, 2, &count);
    std::vector<GLuint> listed(count);
    glGetRenderbuffersTVX(listed.data(), count, nullptr);
    EXPECT_GT(count, 300);
    EXPECT_EQ(std::set(listed.begin(), listed.end()), names);
}

Rgba sample_texture(GLuint texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    use_texture_program();
    draw_quad();
    return pixel_at(0, 0);
}

TEST(Sharing, TextureOutlivesEitherContext) {
    for (const bool destroy_creator : {true, false}) {
        const EglSession egl;
        const EGLContext other = egl.create_context(Api::Es2, egl.context);
        const EGLContext stranger = egl.create_context(Api::Es2);
        const GLuint texture = make_rgba_texture(1, 1, &kGreen);
        EXPECT_EQ(sample_texture(texture), kGreen);
        egl.make_current(egl.surface, other);
        EXPECT_EQ(sample_texture(texture), kGreen);
        egl.make_current(egl.surface, stranger);
        EXPECT_FALSE(glIsTexture(texture));

        eglDestroyContext(egl.display, destroy_creator ? egl.context : other);
        egl.make_current(egl.surface, destroy_creator ? other : egl.context);
        EXPECT_EQ(sample_texture(texture), kGreen);
    }
}

TEST(Sharing, ThreadsUseOneTextureProgramAndBufferWhileContextsComeAndGo) {
    const EglSession egl;
    const GLuint texture = make_rgba_texture(1, 1, &kGreen);
    const GLuint program = use_texture_program();
    const GLuint buffer = make_buffer(GL_ARRAY_BUFFER, sizeof kQuad, kQuad);
    const EGLContext contexts[] = {egl.context, egl.create_context(Api::Es2, egl.context)};
    egl.release();

    std::latch start(2);
    std::latch first_destroyed(1);
    const auto draw_shared = [&] {
        glUseProgram(program);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(0);
        clear_to(kClear);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        EXPECT_EQ(pixel_at(0, 0), kGreen);
    };
    const auto work = [&](int index) {
        egl.make_current(egl.create_pbuffer(4, 4), contexts[index]);
        start.arrive_and_wait();
        for (int round = 0; round < 20; ++round) {
            draw_shared();
            const GLuint own = make_rgba_texture(1, 1, &kRed);
            EXPECT_EQ(sample_texture(own), kRed);
            glDeleteProgram(get_integer(GL_CURRENT_PROGRAM));
            glDeleteTextures(1, &own);
            eglDestroyContext(egl.display, egl.create_context(Api::Es2));
        }
        if (index == 1) {
            first_destroyed.wait();
            draw_shared();
        }
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        egl.release();
        eglDestroyContext(egl.display, contexts[index]);
        if (index == 0) first_destroyed.count_down();
    };
    const std::jthread first(work, 0);
    const std::jthread second(work, 1);
}

TEST(Contexts, DestroyedAfterItsSurfaceWithADeletedFramebufferStillBound) {
    const EglSession egl;
    const GLuint texture = make_rgba_texture(2, 2, nullptr);
    const GLuint framebuffer = make_framebuffer();
    attach_color(texture);
    clear_to(kRed);
    glDeleteFramebuffers(1, &framebuffer);
    const EGLContext other = egl.create_context(Api::Es2, egl.context);
    egl.make_current(egl.create_pbuffer(2, 2), other);
    eglDestroySurface(egl.display, egl.surface);
    eglDestroyContext(egl.display, egl.context);

    // Copies are refused while the texture is attached anywhere.
    glBindTexture(GL_TEXTURE_2D, texture);
    clear_to(kBlue);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 1, 1);
    EXPECT_THAT(read_rgba_texels(2, 1), ElementsAre(kBlue, kRed));
}

// A second user of the table, with a thread-local slot and a surface of its own.
class ClientTable : public Es2Test {
protected:
    ClientTable() {
        ogl2GetClientAPIFunctions(&api);
        context = api.create_context(nullptr, nullptr, kDevice, slot, &kCallbacks, &backend_id);
        for (pvl_memdesc& memory : color) api.alloc_graphics_memory(context, 32 * 32 * 2, &memory);
        desc.gl_surface = api.alloc_surface();
    }

    ~ClientTable() override {
        api.destroy_context(context);
        api.free_surface(static_cast<es2_surface*>(desc.gl_surface));
        for (pvl_memdesc& memory : color) pvl_memory_free(&memory);
        os_tls_free(slot);
    }

    int make_current() {
        os_tls_write(slot, context);
        return api.make_current(context, &desc, &desc);
    }

    uint16_t first_pixel(int buffer) const {
        return *static_cast<uint16_t*>(color[buffer].hostptr);
    }

    static constexpr uint32_t kDevice = 0x0DE00001;
    static constexpr egl_client_callbacks kCallbacks = {.revalidate_window = [] { return 1; }};
    const int slot = os_tls_alloc();
    client_api_table api = {};
    void* context;
    uint32_t backend_id = 0;
    pvl_memdesc color[2] = {};
    egl_surface_desc desc = {.width = 4,
                             .height = 4,
                             .red_size = 5,
                             .green_size = 6,
                             .blue_size = 5,
                             .pitch = 64,
                             .bytes_per_pixel = 2,
                             .depth_size = 16,
                             .color_buffers = {&color[0], &color[1]}};
};

TEST_F(ClientTable, EachThreadLooksInTheSlotOfItsOwnContext) {
    EXPECT_EQ(get_integer(GL_RED_BITS), 8);
    std::jthread([&] {
        EXPECT_EQ(glGetError(), GLenum{GL_INVALID_OPERATION});
        ASSERT_EQ(make_current(), 0);
        EXPECT_EQ(get_integer(GL_RED_BITS), 5);
    }).join();
    EXPECT_EQ(get_integer(GL_RED_BITS), 8);
}

TEST_F(ClientTable, ContextDestroyedOnAnotherThreadIsNotCurrentThoughItsSlotNamesIt) {
    ASSERT_EQ(make_current(), 0);
    std::jthread([&] { api.destroy_context(std::exchange(context, nullptr)); }).join();
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_OPERATION});
    egl.make_current();
}

// es1core's slot goes on naming its ES 2.0 context after eglcore has released the ES 1.1 one, so
// a destruction that has begun on another thread must already hide the context here.
TEST_F(ClientTable, ContextIsNotCurrentOnceAnotherThreadBeginsToDestroyIt) {
    static std::latch* tearing_down;
    static std::latch* looked;
    static std::atomic<bool> on_destroying_thread;
    static const egl_client_callbacks callbacks = {
        .acquire_image = [](void* image) { return static_cast<egl_image*>(image); },
        .release_image =
            [](void*) {
                if (!on_destroying_thread.exchange(false)) return 1;
                tearing_down->count_down();
                looked->wait();
                return 1;
            },
        .revalidate_window = [] { return 1; },
    };
    std::latch tearing_down_now(1), looked_now(1);
    tearing_down = &tearing_down_now;
    looked = &looked_now;
    egl_image image = {.width = 1,
                       .height = 1,
                       .pitch = 4,
                       .layout = egl_pixel_layout::Rgb,
                       .alpha_size = 8,
                       .blue_size = 8,
                       .green_size = 8,
                       .red_size = 8,
                       .red_position = 0,
                       .green_position = 8,
                       .blue_position = 16,
                       .alpha_position = 24,
                       .color = &color[1]};

    void* doomed = api.create_context(nullptr, nullptr, kDevice, slot, &callbacks, &backend_id);
    ASSERT_NE(doomed, nullptr);
    os_tls_write(slot, doomed);
    ASSERT_EQ(api.make_current(doomed, &desc, &desc), 0);
    glBindTexture(GL_TEXTURE_2D, 1);
    glEGLImageTargetTexture2DOES(GL_TEXTURE_2D, &image);
    ASSERT_EQ(glGetError(), GLenum{GL_NO_ERROR});

    std::jthread destroying([&] {
        on_destroying_thread = true;
        api.destroy_context(doomed);
    });
    tearing_down_now.wait();
    EXPECT_EQ(glGetError(), GLenum{GL_INVALID_OPERATION});
    looked_now.count_down();
    destroying.join();
    egl.make_current();
}

TEST_F(ClientTable, RefusedTargetsLeaveTheThreadItsContext) {
    desc.height = 64;  // more than the colour memory holds
    desc.pitch = 4096;
    EXPECT_EQ(make_current(), -1);
    EXPECT_EQ(get_integer(GL_RED_BITS), 8);
}

TEST_F(ClientTable, SwapsAlternateUnlessTheSurfaceIsSingleBuffered) {
    for (const int32_t single_buffered : {0, 1}) {
        desc.single_buffered = single_buffered;
        ASSERT_EQ(make_current(), 0);
        clear_to(kRed);
        int32_t finished = -1;
        int32_t current = -1;
        api.swap(context, 1, &finished);
        api.get_buffer_index(context, &current);
        EXPECT_EQ(finished, 0);
        EXPECT_EQ(current, single_buffered ? 0 : 1);
        clear_to(single_buffered ? kGreen : kBlue);
        api.finish();
        EXPECT_EQ(first_pixel(0), single_buffered ? 0x07E0 : 0xF800);
        EXPECT_EQ(first_pixel(1), 0x001F);
    }
}

TEST_F(ClientTable, FailedDepthAllocationFailsAgain) {
    desc.width = 0;
    EXPECT_EQ(make_current(), -1);
    desc.width = desc.height = 1 << 16;
    EXPECT_EQ(make_current(), -1);
    EXPECT_EQ(make_current(), -1);
}

TEST_F(ClientTable, LookupKnowsOnlyTheExtensionEntries) {
    const auto address = [](auto* function) { return reinterpret_cast<client_proc>(function); };
    EXPECT_EQ(api.get_proc_address("glLogicOpTVX"), address(ygl2DrvAPI_glLogicOpTVX));
    EXPECT_EQ(api.get_proc_address("glEGLImageTargetTexture2DOES"),
              address(glEGLImageTargetTexture2DOES));
    int known = 0;
#define ES2_ENTRY(result, name, parameters, arguments) \
    known += api.get_proc_address(#name) != nullptr;
#include "k17/es2_entries.inc"
    EXPECT_EQ(known, 27);
}

TEST_F(ClientTable, SurfacePixelsBecomeTheBoundTexture) {
    const GLuint texture = make_texture();
    int32_t bound = -1;
    api.get_integer(kClientQueryBoundTexture + 1, &bound);
    EXPECT_EQ(bound, -1);
    api.get_integer(kClientQueryBoundTexture, &bound);
    EXPECT_EQ(bound, GLint(texture));

    const uint8_t rows[] = {255, 0, 0, 0, 0, 255};
    EXPECT_EQ(api.bind_tex_image(nullptr, rows, 1, 2, kClientTexImageRgb, 0, 0), 1);
    EXPECT_THAT(read_rgba_texels(1, 2), ElementsAre(kRed, kBlue));
    EXPECT_EQ(get_integer(GL_UNPACK_ALIGNMENT), 4);
}

}  // namespace
}  // namespace k17::test
