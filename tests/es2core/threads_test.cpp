// Objects of one share group changed on one thread while contexts on others draw with them.
#include <array>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <latch>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "k17/sysport.h"
#include "os/memory.h"

namespace k17::test {
namespace {

using Clock = std::chrono::steady_clock;

// Three vertices of four floats that cover the whole surface, and the same three followed by
// three more: every draw of the first three reads inside either.
constexpr GLfloat kTriangle[] = {-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1};
constexpr GLfloat kTwoTriangles[] = {-1, -1, 0, 1, 3, -1, 0, 1, -1, 3, 0, 1,
                                     -1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1};
static_assert(sizeof kTriangle == 48 && sizeof kTwoTriangles == 96);
// The first triangle, once and twice.
constexpr GLushort kIndices[] = {0, 1, 2};
constexpr GLushort kIndicesTwice[] = {0, 1, 2, 0, 1, 2};

// Long enough for a race to show within a run of the tests, short under the sanitizers.
constexpr auto kRaceTime = std::chrono::milliseconds(400);

// What one row of the table below changes: the objects that another context draws with.
struct DrawnObjects {
    EGLDisplay display;
    GLuint program;
    GLuint fragment_shader;
    GLuint texture;
    GLuint buffer;
};

void specify_green(GLuint texture, int size) {
    glBindTexture(GL_TEXTURE_2D, texture);
    const std::vector<Rgba> texels(size * size, kGreen);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
}

// Each change leaves the objects in a state that draws green all over, so every frame of the
// drawing context must be green, however the two threads interleave.
struct ChangeRow {
    const char* name;
    void (*change)(const DrawnObjects& objects, int round);
};

const ChangeRow kChanges[] = {
    {"BufferData",
     [](const DrawnObjects& objects, int round) {
         glBindBuffer(GL_ARRAY_BUFFER, objects.buffer);
         if (round % 2)
             glBufferData(GL_ARRAY_BUFFER, sizeof kTriangle, kTriangle, GL_STATIC_DRAW);
         else
             glBufferData(GL_ARRAY_BUFFER, sizeof kTwoTriangles, kTwoTriangles, GL_STATIC_DRAW);
     }},
    {"BufferSubData",
     [](const DrawnObjects& objects, int) {
         glBindBuffer(GL_ARRAY_BUFFER, objects.buffer);
         glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof kTriangle, kTriangle);
     }},
    {"BufferDeletedAndMadeAgain",
     [](const DrawnObjects& objects, int) {
         // The drawing context's array keeps the deleted buffer.
         glDeleteBuffers(1, &objects.buffer);
         glBindBuffer(GL_ARRAY_BUFFER, objects.buffer);
         glBufferData(GL_ARRAY_BUFFER, sizeof kTriangle, kTriangle, GL_STATIC_DRAW);
     }},
    {"TextureImage", [](const DrawnObjects& objects,
                        int round) { specify_green(objects.texture, 1 << round % 4); }},
    {"TextureSubImage",
     [](const DrawnObjects& objects, int) {
         glBindTexture(GL_TEXTURE_2D, objects.texture);
         const std::vector<Rgba> texels(4, kGreen);
         glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
     }},
    {"TextureParameters",
     [](const DrawnObjects& objects, int round) {
         constexpr GLint kFilters[] = {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST,
                                       GL_LINEAR_MIPMAP_LINEAR};
         glBindTexture(GL_TEXTURE_2D, objects.texture);
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, kFilters[round % 4]);
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, round % 2 ? GL_NEAREST : GL_LINEAR);
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                         round % 2 ? GL_REPEAT : GL_CLAMP_TO_EDGE);
         specify_green(objects.texture, 1);
     }},
    {"MipmapGeneration",
     [](const DrawnObjects& objects, int round) {
         specify_green(objects.texture, 2 << round % 3);
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
         glGenerateMipmap(GL_TEXTURE_2D);
     }},
    {"TextureDeletedAndMadeAgain",
     [](const DrawnObjects& objects, int) {
         // The drawing context's binding keeps the deleted texture.
         glDeleteTextures(1, &objects.texture);
         specify_green(objects.texture, 2);
     }},
    {"CopyIntoTexture",
     [](const DrawnObjects& objects, int round) {
         clear_to(kGreen);
         glBindTexture(GL_TEXTURE_2D, objects.texture);
         if (round % 2)
             glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 2, 2, 0);
         else
             glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 1, 1);
     }},
    {"EglImageAsStorage",
     [](const DrawnObjects& objects, int) {
         const EGLint attributes[] = {EGL_WIDTH, 2, EGL_HEIGHT, 2, 0x7306, 0x7308, EGL_NONE};
         const EGLImageKHR image =
             eglCreateImageKHR(objects.display, EGL_NO_CONTEXT, 0x7300, nullptr, attributes);
         EGLint pitch = 0;
         EGLint address = 0;
         eglQueryImageKHR(objects.display, image, EGL_BITMAP_PITCH_KHR, &pitch);
         eglQueryImageKHR(objects.display, image, EGL_BITMAP_POINTER_KHR, &address);
         for (int row = 0; row < 2; ++row)
             for (int x = 0; x < 2; ++x)
                 std::memcpy(reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address)) +
                                 row * pitch + x * 4,
                             &kGreen, 4);
         glBindTexture(GL_TEXTURE_2D, objects.texture);
         glEGLImageTargetTexture2DOES(GL_TEXTURE_2D, image);
         eglDestroyImageKHR(objects.display, image);
         specify_green(objects.texture, 2);
     }},
    {"ProgramLinkedAgain",
     [](const DrawnObjects& objects, int) { glLinkProgram(objects.program); }},
    {"ShaderSourceCompiledAndLinkedAgain",
     [](const DrawnObjects& objects, int) {
         char source[1024] = {};
         glGetShaderSource(objects.fragment_shader, sizeof source, nullptr, source);
         const char* text = source;
         glShaderSource(objects.fragment_shader, 1, &text, nullptr);
         glCompileShader(objects.fragment_shader);
         glLinkProgram(objects.program);
     }},
};

class OneContextChangesWhileAnotherDraws : public testing::TestWithParam<ChangeRow> {};

TEST_P(OneContextChangesWhileAnotherDraws, EveryFrameShowsAWholeState) {
    const EglSession egl{{.width = 4, .height = 4}};
    DrawnObjects objects{.display = egl.display, .program = use_texture_program()};
    GLuint shaders[2];
    glGetAttachedShaders(objects.program, 2, nullptr, shaders);
    objects.fragment_shader = shaders[1];
    objects.texture = make_texture();
    specify_green(objects.texture, 2);
    objects.buffer = make_buffer(GL_ARRAY_BUFFER, sizeof kTriangle, kTriangle);
    const EGLContext drawing = egl.create_context(Api::Es2, egl.context);
    const EGLSurface drawing_surface = egl.create_pbuffer(4, 4);

    std::atomic<bool> done = false;
    std::latch started(2);
    int frames = 0;
    int wrong_frames = 0;
    std::jthread drawer([&] {
        egl.make_current(drawing_surface, drawing);
        glUseProgram(objects.program);
        glBindTexture(GL_TEXTURE_2D, objects.texture);
        glBindBuffer(GL_ARRAY_BUFFER, objects.buffer);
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
    started.arrive_and_wait();
    int round = 0;
    for (const auto end = Clock::now() + kRaceTime; Clock::now() < end; ++round)
        GetParam().change(objects, round);
    done = true;
    drawer.join();
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_GT(frames, 0);
    EXPECT_GT(round, 0);
    EXPECT_EQ(wrong_frames, 0) << "of " << frames;
}

INSTANTIATE_TEST_SUITE_P(SharedObjectChanges, OneContextChangesWhileAnotherDraws,
                         testing::ValuesIn(kChanges),
                         [](const auto& row) { return std::string(row.param.name); });

// A context that joins a group while the group's only context is inside a call, which takes no
// lock, waits until that call is over before it touches the objects. Each join here comes while the
// first context is most likely copying data into a large buffer, which the joining context then
// gives new storage.
TEST(JoiningContext, WaitsForTheCallInProgressOfTheOnlyContext) {
    const EglSession egl{{.width = 4, .height = 4}};
    constexpr size_t kLarge = 4 << 20;
    const std::vector<uint8_t> contents(2 * kLarge, 0x5A);
    const GLuint buffer = make_buffer(GL_ARRAY_BUFFER, kLarge, contents.data());
    const EGLSurface joining_surface = egl.create_pbuffer(4, 4);

    std::atomic<bool> done = false;
    int joins = 0;
    std::jthread joiner([&] {
        for (; !done; ++joins) {
            const EGLContext joining = egl.create_context(Api::Es2, egl.context);
            egl.make_current(joining_surface, joining);
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glBufferData(GL_ARRAY_BUFFER, sizeof kTriangle, kTriangle, GL_STATIC_DRAW);
            EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
            egl.release();
            eglDestroyContext(egl.display, joining);
        }
    });
    int calls = 0;
    for (const auto end = Clock::now() + kRaceTime; Clock::now() < end; ++calls) {
        glBufferData(GL_ARRAY_BUFFER, calls % 2 ? kLarge : 2 * kLarge, contents.data(),
                     GL_STATIC_DRAW);
    }
    done = true;
    joiner.join();
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_GT(joins, 0);
    EXPECT_GT(calls, 0);
}

// Objects that no draw reads, used in one context while another deletes them again and again.
// Deleted names give errors, never a use of the freed object.
struct UseRow {
    const char* name;
    void (*use)(GLuint name);
    void (*remake)(GLuint& name);  // deletes the object and makes one under a name anew
};

const UseRow kUses[] = {
    {"Fence",
     [](GLuint name) {
         glSetFenceNV(name, GL_ALL_COMPLETED_NV);
         glTestFenceNV(name);
         GLint status = 0;
         glGetFenceivNV(name, GL_FENCE_STATUS_NV, &status);
         glFinishFenceNV(name);
     },
     [](GLuint& name) {
         glDeleteFencesNV(1, &name);
         glSetFenceNV(name, GL_ALL_COMPLETED_NV);
     }},
    {"PerformanceMonitor",
     [](GLuint name) {
         glBeginPerfMonitorTVX(name);
         glEndPerfMonitorTVX(name);
         GLuint available = 0;
         glGetPerfMonitorCounterDataTVX(name, GL_PERFMON_RESULT_AVAILABLE_TVX, sizeof available,
                                        &available, nullptr);
     },
     [](GLuint& name) {
         glDeletePerfMonitorsTVX(1, &name);
         glGenPerfMonitorsTVX(1, &name);
     }},
};

class OneContextDeletesWhileAnotherUses : public testing::TestWithParam<UseRow> {};

TEST_P(OneContextDeletesWhileAnotherUses, UsesFindTheObjectOrRecordAnError) {
    const EglSession egl{{.width = 4, .height = 4}};
    std::atomic<GLuint> name = 1;
    GLuint made = name;
    GetParam().remake(made);
    name = made;
    const EGLContext using_context = egl.create_context(Api::Es2, egl.context);
    const EGLSurface using_surface = egl.create_pbuffer(4, 4);

    std::atomic<bool> done = false;
    std::latch started(2);
    int uses = 0;
    int unexpected_errors = 0;
    std::jthread user([&] {
        egl.make_current(using_surface, using_context);
        started.arrive_and_wait();
        for (; !done; ++uses) {
            GetParam().use(name);
            const GLenum error = glGetError();
            if (error != GL_NO_ERROR && error != GL_INVALID_OPERATION) ++unexpected_errors;
        }
        egl.release();
    });
    started.arrive_and_wait();
    int remakes = 0;
    for (const auto end = Clock::now() + kRaceTime; Clock::now() < end; ++remakes) {
        GLuint next = name;
        GetParam().remake(next);
        name = next;
    }
    done = true;
    user.join();
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_GT(uses, 0);
    EXPECT_GT(remakes, 0);
    EXPECT_EQ(unexpected_errors, 0);
}

INSTANTIATE_TEST_SUITE_P(SharedObjectUses, OneContextDeletesWhileAnotherUses,
                         testing::ValuesIn(kUses),
                         [](const auto& row) { return std::string(row.param.name); });

// The thread judge: six threads draw, read back and copy with the textures, buffers and programs of
// one share group, each through a context of its own, while a seventh respecifies, regenerates and
// deletes those objects. Whatever the order, no draw may read storage that is being replaced or
// freed: the judge runs under the sanitizers, and every pixel drawn must come whole from one state
// of the objects. K17_THREAD_JUDGE_SECONDS makes it run longer.
class ThreadJudge : public testing::Test {
protected:
    static constexpr int kDrawingThreads = 6;
    static constexpr int kSurfaceSize = 4;
    static constexpr Rgba kBackground = kBlue;
    // Every texture is of one colour throughout, and the colour program draws one of these too.
    static constexpr std::array kPalette = {kRed, kGreen, kWhite};

    static std::chrono::milliseconds run_time() {
        const char* seconds = std::getenv("K17_THREAD_JUDGE_SECONDS");
        return std::chrono::milliseconds(seconds ? std::atoll(seconds) * 1000 : 2000);
    }

    // Of one colour throughout, so that any filter samples that colour.
    static void specify_texture(GLuint texture, int size, Rgba color) {
        glBindTexture(GL_TEXTURE_2D, texture);
        const std::vector<Rgba> texels(size * size, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texels.data());
    }

    static bool is_possible(Rgba pixel) {
        // An incomplete texture samples as black; a relinked program's uniforms start at 0.
        return pixel == kBackground || pixel == kBlack || pixel == kClear ||
               std::ranges::count(kPalette, pixel) != 0;
    }

    // Names that the changing thread replaces, read by the drawing threads.
    struct SharedNames {
        std::array<std::atomic<GLuint>, 2> textures;
        std::array<std::atomic<GLuint>, 2> buffers;
        std::atomic<GLuint> texture_program;
        std::atomic<GLuint> color_program;
        std::atomic<GLuint> indices;
        std::atomic<GLuint> framebuffer;  // with `renderbuffer` as its colour
        std::atomic<GLuint> renderbuffer;
    };

    // Errors that a draw with names deleted meanwhile may record.
    static bool is_expected_error(GLenum error) {
        return error == GL_NO_ERROR || error == GL_INVALID_VALUE || error == GL_INVALID_OPERATION ||
               error == GL_INVALID_FRAMEBUFFER_OPERATION;
    }

    // A drawing thread that binds a name deleted meanwhile makes a new, empty object of that name,
    // as the standard has it, and nothing deletes that object: over a long run they fill the heap.
    // The changing thread deletes every such object now and then, as an application would.
    static constexpr int kChangesBetweenSweeps = 64;
    // What the driver's heaps may hold more at the last sweep than at the first: the blocks that
    // the drawing threads hold for the moment, and objects made again since the last sweep. A leak
    // over a long run passes it by far.
    static constexpr int64_t kHeapBlocksSlack = 1000;

    struct Holdings {
        int64_t heap_blocks;
        DWORD largest_gpu_block;
    };

    static Holdings holdings() {
        os_stats stats = {};
        os_get_stats(&stats);
        return {static_cast<int64_t>(stats.allocations - stats.frees), GetLargestFreePhysMem()};
    }

    // Deletes the objects of one kind that are not among `kept`.
    static void delete_strays(void (*list)(GLuint*, GLint, GLint*),
                              void (*remove)(GLsizei, const GLuint*),
                              std::initializer_list<GLuint> kept,
                              std::span<const GLuint> own = {}) {
        GLint count = 0;
        list(nullptr, 0, &count);
        std::vector<GLuint> names(count);
        list(names.data(), count, &count);
        names.resize(count);
        std::erase_if(names, [&](GLuint name) {
            return std::ranges::count(kept, name) != 0 || std::ranges::count(own, name) != 0;
        });
        if (!names.empty()) remove(static_cast<GLsizei>(names.size()), names.data());
    }

    static void sweep(const SharedNames& names, std::span<const GLuint> own_textures) {
        delete_strays(glGetTexturesTVX, glDeleteTextures, {names.textures[0], names.textures[1]},
                      own_textures);
        delete_strays(glGetBuffersTVX, glDeleteBuffers,
                      {names.buffers[0], names.buffers[1], names.indices});
        delete_strays(glGetFramebuffersTVX, glDeleteFramebuffers, {names.framebuffer});
        delete_strays(glGetRenderbuffersTVX, glDeleteRenderbuffers, {names.renderbuffer});
    }

    struct Tally {
        std::atomic<int64_t> frames = 0;
        std::atomic<int64_t> frames_without_error = 0;
        std::atomic<int64_t> impossible_pixels = 0;
        std::atomic<int64_t> unexpected_errors = 0;
        std::atomic<int64_t> changes = 0;
    };

    using Binding = std::pair<EGLContext, EGLSurface>;

    void draw_once(std::mt19937& random, const SharedNames& names, const Binding& own,
                   GLuint own_texture) {
        const auto pick = [&](int n) { return static_cast<int>(random() % n); };
        const bool offscreen = pick(4) == 0;
        if (offscreen) glBindFramebuffer(GL_FRAMEBUFFER, names.framebuffer);
        clear_to(kBackground);
        glBindBuffer(GL_ARRAY_BUFFER, names.buffers[pick(2)]);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(0);
        if (pick(2) == 0) {
            glUseProgram(names.texture_program);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, names.textures[pick(2)]);
        } else {
            glUseProgram(names.color_program);
            const Rgba color = kPalette[pick(kPalette.size())];
            const GLint location = glGetUniformLocation(get_integer(GL_CURRENT_PROGRAM), "color");
            glUniform4f(location, color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 1.0f);
        }
        if (pick(2) == 0) {
            glDrawArrays(GL_TRIANGLES, 0, 3);
        } else {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, names.indices);
            glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
        }
        switch (pick(4)) {
        case 0:
            pixels_ok(read_pixels(kSurfaceSize, kSurfaceSize));
            break;
        case 1: {
            // A copy out of the frame, read back through the texture.
            glBindTexture(GL_TEXTURE_2D, own_texture);
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, kSurfaceSize, kSurfaceSize);
            pixels_ok(read_rgba_texels(kSurfaceSize, kSurfaceSize));
            break;
        }
        case 2:
            // A texel of a shared texture, which may be changing.
            glBindTexture(GL_TEXTURE_2D, names.textures[pick(2)]);
            pixels_ok(read_rgba_texels(1, 1));
            break;
        default:
            pixels_ok({pixel_at(pick(kSurfaceSize), pick(kSurfaceSize))});
        }
        if (!offscreen) return;
        // Making the context current again sends the bound framebuffer's targets anew.
        if (pick(2) == 0) {
            egl_.release();
            egl_.make_current(own.second, own.first);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    void pixels_ok(const std::vector<Rgba>& pixels) {
        for (const Rgba pixel : pixels)
            if (!is_possible(pixel)) {
                if (tally_.impossible_pixels++ == 0) ADD_FAILURE() << "drew " << pixel;
            }
    }

    void change_once(std::mt19937& random, SharedNames& names, const GLuint (&shaders)[3]) {
        const auto pick = [&](int n) { return static_cast<int>(random() % n); };
        const int which = pick(2);
        const Rgba color = kPalette[pick(kPalette.size())];
        switch (pick(11)) {
        case 0:
            glBindBuffer(GL_ARRAY_BUFFER, names.buffers[which]);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, names.indices);
            if (pick(2) == 0) {
                glBufferData(GL_ARRAY_BUFFER, sizeof kTriangle, kTriangle, GL_STATIC_DRAW);
                glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kIndices, kIndices, GL_STATIC_DRAW);
            } else {
                glBufferData(GL_ARRAY_BUFFER, sizeof kTwoTriangles, kTwoTriangles, GL_DYNAMIC_DRAW);
                glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kIndicesTwice, kIndicesTwice,
                             GL_STATIC_DRAW);
            }
            break;
        case 1:
            glBindBuffer(GL_ARRAY_BUFFER, names.buffers[which]);
            glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof kTriangle, kTriangle);
            break;
        case 2:
            specify_texture(names.textures[which], 1 << pick(4), color);
            break;
        case 3: {
            // The whole level, so that the texture stays of one colour.
            const int size = 1 << pick(4);
            specify_texture(names.textures[which], size, color);
            const std::vector<Rgba> texels(size * size, kPalette[pick(kPalette.size())]);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE,
                            texels.data());
            break;
        }
        case 4: {
            glBindTexture(GL_TEXTURE_2D, names.textures[which]);
            // Levels may hold colours of different times, so no filter blends two of them.
            constexpr GLint kFilters[] = {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST,
                                          GL_LINEAR_MIPMAP_NEAREST};
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, kFilters[pick(4)]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                            pick(2) ? GL_REPEAT : GL_CLAMP_TO_EDGE);
            break;
        }
        case 5:
            glBindTexture(GL_TEXTURE_2D, names.textures[which]);
            glGenerateMipmap(GL_TEXTURE_2D);
            break;
        case 6: {
            // Deleted names are made again at their next binding, empty.
            GLuint texture = names.textures[which];
            glDeleteTextures(1, &texture);
            glGenTextures(1, &texture);
            specify_texture(texture, 2, color);
            names.textures[which] = texture;
            GLuint buffer = names.buffers[which];
            glDeleteBuffers(1, &buffer);
            glGenBuffers(1, &buffer);
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glBufferData(GL_ARRAY_BUFFER, sizeof kTriangle, kTriangle, GL_STATIC_DRAW);
            names.buffers[which] = buffer;
            GLuint indices = names.indices;
            glDeleteBuffers(1, &indices);
            names.indices = make_buffer(GL_ELEMENT_ARRAY_BUFFER, sizeof kIndices, kIndices);
            break;
        }
        case 7: {
            // A copy into a shared texture, of a frame of one colour.
            clear_to(color);
            glBindTexture(GL_TEXTURE_2D, names.textures[which]);
            glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, 2, 2, 0);
            break;
        }
        case 8: {
            // Source, compile and link again, or a program made anew and the old one deleted.
            const GLuint fragment = shaders[1 + which];
            GLint length = 0;
            glGetShaderiv(fragment, GL_SHADER_SOURCE_LENGTH, &length);
            std::string source(length, '\0');
            glGetShaderSource(fragment, length, nullptr, source.data());
            const char* text = source.c_str();
            glShaderSource(fragment, 1, &text, nullptr);
            glCompileShader(fragment);
            std::atomic<GLuint>& program = which ? names.color_program : names.texture_program;
            glLinkProgram(program);
            if (pick(2) == 0) {
                const GLuint remade = glCreateProgram();
                glAttachShader(remade, shaders[0]);
                glAttachShader(remade, fragment);
                glBindAttribLocation(remade, 0, "position");
                glLinkProgram(remade);
                glDeleteProgram(program.exchange(remade));
            }
            break;
        }
        case 9: {
            // New storage for the renderbuffer, detached meanwhile, or both objects made anew.
            glBindFramebuffer(GL_FRAMEBUFFER, names.framebuffer);
            GLuint renderbuffer = names.renderbuffer;
            attach_renderbuffer(GL_COLOR_ATTACHMENT0, 0);
            if (pick(2) == 0) {
                GLuint framebuffer = names.framebuffer;
                glDeleteRenderbuffers(1, &renderbuffer);
                glDeleteFramebuffers(1, &framebuffer);
                names.renderbuffer = renderbuffer = make_renderbuffer(GL_RGBA8_OES, 4, 4);
                names.framebuffer = make_framebuffer();
            } else {
                glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
                glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, kSurfaceSize, kSurfaceSize);
            }
            attach_renderbuffer(GL_COLOR_ATTACHMENT0, renderbuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            break;
        }
        default: {
            // Storage from an EGL image, given up again at the next specification.
            const EGLint attributes[] = {EGL_WIDTH, 2, EGL_HEIGHT, 2, 0x7306, 0x7308, EGL_NONE};
            const EGLImageKHR image =
                eglCreateImageKHR(egl_.display, EGL_NO_CONTEXT, 0x7300, nullptr, attributes);
            glBindTexture(GL_TEXTURE_2D, names.textures[which]);
            glEGLImageTargetTexture2DOES(GL_TEXTURE_2D, image);
            eglDestroyImageKHR(egl_.display, image);
            specify_texture(names.textures[which], 1, color);
        }
        }
        ++tally_.changes;
    }

    EglSession egl_{{.width = kSurfaceSize, .height = kSurfaceSize}};
    Tally tally_;
};

TEST_F(ThreadJudge, SixContextsDrawWhileOneChangesTheirObjects) {
    SharedNames names;
    GLuint shaders[3];
    names.texture_program = use_texture_program();
    names.color_program = use_color_program(kRed);
    GLuint attached[2];
    glGetAttachedShaders(names.texture_program, 2, nullptr, attached);
    shaders[0] = attached[0];
    shaders[1] = attached[1];
    glGetAttachedShaders(names.color_program, 2, nullptr, attached);
    shaders[2] = attached[1];
    for (int i = 0; i < 2; ++i) {
        const GLuint texture = make_texture();
        specify_texture(texture, 2, kPalette[i]);
        names.textures[i] = texture;
        names.buffers[i] = make_buffer(GL_ARRAY_BUFFER, sizeof kTriangle, kTriangle);
    }
    names.indices = make_buffer(GL_ELEMENT_ARRAY_BUFFER, sizeof kIndices, kIndices);
    names.renderbuffer = make_renderbuffer(GL_RGBA8_OES, kSurfaceSize, kSurfaceSize);
    names.framebuffer = make_framebuffer();
    attach_renderbuffer(GL_COLOR_ATTACHMENT0, names.renderbuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glFinish();

    const auto deadline = Clock::now() + run_time();
    const auto seed = static_cast<uint32_t>(Clock::now().time_since_epoch().count());
    std::latch started(kDrawingThreads + 1);
    std::array<GLuint, kDrawingThreads> own_textures = {};
    Holdings first_sweep = {}, last_sweep = {};
    std::atomic<int> finished = 0;
    std::vector<std::thread> threads;
    const auto context_for_thread = [&] {
        return std::pair(egl_.create_context(Api::Es2, egl_.context),
                         egl_.create_pbuffer(kSurfaceSize, kSurfaceSize));
    };
    for (int t = 0; t < kDrawingThreads; ++t) {
        threads.emplace_back([&, t, own = context_for_thread()] {
            std::mt19937 random(seed + t);
            egl_.make_current(own.second, own.first);
            const GLuint own_texture = make_rgba_texture(kSurfaceSize, kSurfaceSize, nullptr);
            own_textures[t] = own_texture;
            started.arrive_and_wait();
            while (Clock::now() < deadline) {
                draw_once(random, names, own, own_texture);
                const GLenum error = glGetError();
                if (error == GL_NO_ERROR) ++tally_.frames_without_error;
                if (!is_expected_error(error) && tally_.unexpected_errors++ == 0)
                    ADD_FAILURE() << "an unexpected error " << error;
                ++tally_.frames;
            }
            egl_.release();
            ++finished;
        });
    }
    threads.emplace_back([&, own = context_for_thread()] {
        std::mt19937 random(seed + kDrawingThreads);
        egl_.make_current(own.second, own.first);
        started.arrive_and_wait();
        for (int64_t n = 1; Clock::now() < deadline; ++n) {
            change_once(random, names, shaders);
            if (n % kChangesBetweenSweeps == 0) {
                sweep(names, own_textures);
                (n == kChangesBetweenSweeps ? first_sweep : last_sweep) = holdings();
            }
            if (const GLenum error = glGetError(); error != GL_NO_ERROR)
                if (tally_.unexpected_errors++ == 0) ADD_FAILURE() << "changes recorded " << error;
        }
        egl_.release();
        ++finished;
    });

    // A deadlock stops the process here, with the threads still stuck.
    while (finished < std::ssize(threads)) {
        if (Clock::now() > deadline + std::chrono::seconds(60)) {
            ADD_FAILURE() << "the threads did not finish: a deadlock";
            std::abort();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (std::thread& thread : threads) thread.join();
    RecordProperty("frames", std::to_string(tally_.frames));
    std::cout << "seed " << seed << ": " << tally_.frames << " frames, "
              << tally_.frames_without_error << " of them without an error, " << tally_.changes
              << " changes\n";
    if (last_sweep.heap_blocks != 0) {
        std::cout << "heap blocks at the first sweep " << first_sweep.heap_blocks
                  << ", at the last " << last_sweep.heap_blocks << "; largest free GPU block "
                  << first_sweep.largest_gpu_block << " and " << last_sweep.largest_gpu_block
                  << " bytes\n";
        EXPECT_LT(last_sweep.heap_blocks - first_sweep.heap_blocks, kHeapBlocksSlack);
    }
    EXPECT_GT(tally_.frames_without_error, 0);
    EXPECT_GT(tally_.changes, 0);
    EXPECT_EQ(tally_.impossible_pixels, 0) << "seed " << seed;
    EXPECT_EQ(tally_.unexpected_errors, 0) << "seed " << seed;
}

// Exactly one of two threads that make one context current at once gets it.
TEST_F(ThreadJudge, TwoThreadsRaceToMakeOneContextCurrent) {
    const EGLContext contested = egl_.create_context(Api::Es2, egl_.context);
    const EGLSurface surfaces[] = {egl_.create_pbuffer(kSurfaceSize, kSurfaceSize),
                                   egl_.create_pbuffer(kSurfaceSize, kSurfaceSize)};
    egl_.release();
    constexpr int kRounds = 300;
    std::barrier round(2);
    std::atomic<int> winners[kRounds] = {};
    std::atomic<int> refusals = 0;
    const auto race = [&](int side) {
        for (int r = 0; r < kRounds; ++r) {
            round.arrive_and_wait();
            const bool won =
                eglMakeCurrent(egl_.display, surfaces[side], surfaces[side], contested);
            if (won) {
                ++winners[r];
                clear_to(kPalette[side]);
                EXPECT_EQ(pixel_at(0, 0), kPalette[side]);
            } else {
                EXPECT_EQ(eglGetError(), EGL_BAD_ACCESS);
                ++refusals;
            }
            round.arrive_and_wait();
            if (won) eglMakeCurrent(egl_.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
    };
    std::jthread first(race, 0);
    std::jthread second(race, 1);
    first.join();
    second.join();
    for (int r = 0; r < kRounds; ++r) EXPECT_EQ(winners[r], 1) << "round " << r;
    EXPECT_EQ(refusals, kRounds);
}

}  // namespace
}  // namespace k17::test
