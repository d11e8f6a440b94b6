// EGL with both OpenGL ES versions on one display: contexts of either version, shared or not,
// pbuffers, make-current with any of them, made, destroyed or never made, images made from
// textures and renderbuffers and used after they are destroyed, and terminate while contexts are
// current. Between the EGL calls, runs of ES 1.1 or ES 2.0 calls on whatever context is current.
#include "es1_sequence.h"
#include "es2_sequence.h"

namespace {

using call_sequence::Sequence;

enum class Call : uint8_t {
    CreateContext,
    DestroyContext,
    CreatePbuffer,
    DestroySurface,
    MakeCurrent,
    CreateImage,
    DestroyImage,
    ClientCalls,
    Swap,
    BindTexImage,
    Query,
    Terminate,
    ReleaseThread,
    Wait,
    kCount
};

constexpr k17::test::ColorFormat kColors[] = {
    k17::test::ColorFormat::Rgba8888, k17::test::ColorFormat::Rgb565,
    k17::test::ColorFormat::Rgba4444, k17::test::ColorFormat::Rgba5551};

// Nothing that an EGL call returns is ever a handle this small.
const auto kNeverMade = reinterpret_cast<void*>(uintptr_t{0x1234});

class EglScript : public Sequence {
public:
    // The display record goes when the last input terminated it and released the thread; the
    // handle is looked up again, as it always is for a new record.
    explicit EglScript(std::string_view input)
        : Sequence(input), display_(eglGetDisplay(EGL_DEFAULT_DISPLAY)) {
        eglInitialize(display_, nullptr, nullptr);
    }
    ~EglScript() override {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglTerminate(display_);
        eglReleaseThread();
    }

    void run() {
        while (!in_.empty()) step(in_.take());
    }

protected:
    const void* array_pointer() override { return nullptr; }

    void step(uint8_t which) override {
        switch (static_cast<Call>(which % static_cast<uint8_t>(Call::kCount))) {
        case Call::CreateContext: {
            const uint8_t choice = in_.take();
            const EGLint version = choice < 200 ? 1 + choice % 2 : static_cast<EGLint>(size());
            const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, version, EGL_NONE};
            const EGLContext share = pick(contexts_);
            eglBindAPI(EGL_OPENGL_ES_API);
            const EGLContext context = eglCreateContext(display_, config(), share, attributes);
            if (context != EGL_NO_CONTEXT) contexts_.push_back({context, version});
            break;
        }
        case Call::DestroyContext:
            eglDestroyContext(display_, pick(contexts_));
            break;
        case Call::CreatePbuffer: {
            // Bound as a texture, with sides that are powers of two, or not.
            const bool texture = in_.take() & 1;
            const uint8_t choice = in_.take();
            const EGLint width = choice >= 200 ? static_cast<EGLint>(size())
                                 : texture     ? 1 << choice % 5
                                               : 1 + choice % 17;
            const EGLint height = texture ? 1 << in_.take() % 5 : 1 + in_.take() % 17;
            EGLint attributes[] = {EGL_WIDTH,
                                   width,
                                   EGL_HEIGHT,
                                   height,
                                   EGL_TEXTURE_FORMAT,
                                   EGL_TEXTURE_RGBA,
                                   EGL_TEXTURE_TARGET,
                                   EGL_TEXTURE_2D,
                                   EGL_NONE};
            if (!texture) attributes[4] = EGL_NONE;
            const EGLSurface surface = eglCreatePbufferSurface(display_, config(), attributes);
            if (surface != EGL_NO_SURFACE) surfaces_.push_back(surface);
            break;
        }
        case Call::DestroySurface:
            eglDestroySurface(display_, pick(surfaces_));
            break;
        case Call::MakeCurrent: {
            const EGLSurface draw = pick(surfaces_);
            const EGLSurface read = in_.take() < 200 ? draw : pick(surfaces_);
            const EGLContext context = pick(contexts_);
            if (eglMakeCurrent(display_, draw, read, context)) current_ = context;
            break;
        }
        case Call::CreateImage: {
            const uint8_t choice = in_.take();
            const EGLenum target = choice < 120   ? EGL_GL_TEXTURE_2D_KHR
                                   : choice < 200 ? EGL_GL_RENDERBUFFER_KHR
                                                  : enumerant();
            const auto buffer = reinterpret_cast<EGLClientBuffer>(static_cast<uintptr_t>(name()));
            const EGLint attributes[] = {EGL_GL_TEXTURE_LEVEL_KHR, static_cast<EGLint>(size()),
                                         EGL_IMAGE_PRESERVED_KHR, in_.take() & 1, EGL_NONE};
            const EGLContext context = in_.take() < 200 ? current_ : pick(contexts_);
            const EGLImageKHR image = eglCreateImageKHR(display_, context, target, buffer,
                                                        in_.take() < 230 ? attributes : nullptr);
            if (image != EGL_NO_IMAGE_KHR) objects_.images.push_back(image);
            break;
        }
        case Call::DestroyImage:
            eglDestroyImageKHR(display_, pick(objects_.images));
            break;
        case Call::ClientCalls: {
            // Calls of the API of the current context, from the bytes that follow.
            const size_t most = 1 + in_.take() % 16;
            const std::string_view rest = in_.rest();
            size_t left = 0;
            if (version(current_) == 1) {
                es1_sequence::Es1Sequence calls(rest, &objects_);
                calls.run(es1_sequence::entries(), most);
                left = calls.in().rest().size();
            } else {
                es2_sequence::Es2Sequence calls(rest, &objects_);
                calls.run(es2_sequence::entries(), most);
                left = calls.in().rest().size();
            }
            in_.take_bytes(rest.size() - left);
            break;
        }
        case Call::Swap:
            eglSwapBuffers(display_, pick(surfaces_));
            break;
        case Call::BindTexImage:
            if (in_.take() & 1)
                eglBindTexImage(display_, pick(surfaces_), EGL_BACK_BUFFER);
            else
                eglReleaseTexImage(display_, pick(surfaces_), EGL_BACK_BUFFER);
            break;
        case Call::Query: {
            EGLint value = 0;
            const EGLint attribute = 0x3000 + in_.take();
            if (in_.take() & 1)
                eglQuerySurface(display_, pick(surfaces_), attribute, &value);
            else
                eglQueryContext(display_, pick(contexts_), attribute, &value);
            break;
        }
        case Call::Terminate:
            // Objects that are current live on until they are released.
            eglTerminate(display_);
            if (in_.take() < 200) eglInitialize(display_, nullptr, nullptr);
            break;
        case Call::ReleaseThread:
            eglReleaseThread();
            current_ = EGL_NO_CONTEXT;
            break;
        case Call::Wait:
            if (in_.take() & 1)
                eglWaitClient();
            else
                eglWaitGL();
            break;
        case Call::kCount:
            break;
        }
    }

private:
    struct Made {
        EGLContext context;
        EGLint version;
    };

    // One that was made, perhaps destroyed since; none; or one never made.
    template <class Handle>
    Handle pick(const std::vector<Handle>& made) {
        const uint8_t choice = in_.take();
        if (choice < 200 && !made.empty()) return made[choice % made.size()];
        if (choice < 250) return nullptr;
        return static_cast<Handle>(kNeverMade);
    }
    EGLContext pick(const std::vector<Made>& made) {
        const uint8_t choice = in_.take();
        if (choice < 200 && !made.empty()) return made[choice % made.size()].context;
        if (choice < 250) return EGL_NO_CONTEXT;
        return static_cast<EGLContext>(kNeverMade);
    }
    EGLConfig config() {
        const uint8_t choice = in_.take();
        if (choice < 250) return k17::test::config_for(kColors[choice % std::size(kColors)]);
        return reinterpret_cast<EGLConfig>(static_cast<uintptr_t>(in_.take<uint16_t>()));
    }
    EGLint version(EGLContext context) const {
        for (const Made& each : contexts_)
            if (each.context == context) return each.version;
        return 2;
    }

    EGLDisplay display_;
    std::vector<Made> contexts_;
    std::vector<EGLSurface> surfaces_;
    EGLContext current_ = EGL_NO_CONTEXT;
};

std::string egl(Call which, std::initializer_list<uint8_t> bytes) { return call(which, bytes); }

}  // namespace

std::vector<std::string> seeds() {
    // Contexts 0 and 2 are ES 2.0, context 1 ES 1.1; surface 0 is an 8x8 pbuffer for textures.
    const std::string setup =
        egl(Call::CreateContext, {1, 200, 0}) + egl(Call::CreateContext, {0, 200, 0}) +
        egl(Call::CreateContext, {1, 200, 0}) + egl(Call::CreatePbuffer, {1, 3, 3, 0});
    const auto calls = [](std::initializer_list<std::string> steps) {
        std::string all = egl(Call::ClientCalls, {static_cast<uint8_t>(steps.size() - 1)});
        for (const std::string& one : steps) all += one;
        return all;
    };
    const auto es2 = [](es2_sequence::Step which) {
        return call_sequence::step_byte(es2_sequence::entries(), static_cast<uint8_t>(which));
    };
    const auto es1 = [](es1_sequence::Step which) {
        return call_sequence::step_byte(es1_sequence::entries(), static_cast<uint8_t>(which));
    };
    using es2_sequence::Step;
    const std::string program = es2(Step::Program) + std::string(1, '\0');
    const std::string quad =
        calls({program, es2(Step::BufferQuad), es2(Step::Texture), es2(Step::Draw)});
    uint8_t target_image = 0;
    uint8_t clear = 0;
    for (size_t i = 0; i < es2_sequence::entries().size(); ++i) {
        const std::string_view name = es2_sequence::entries()[i].name;
        if (name == "glEGLImageTargetTexture2DOES") target_image = static_cast<uint8_t>(i);
        if (name == "glClear") clear = static_cast<uint8_t>(i);
    }
    std::vector<std::string> all;
    all.push_back(setup + egl(Call::MakeCurrent, {0, 0, 0}) + quad + egl(Call::Swap, {0}));
    // An image of a texture of context 0, given to a texture of context 2, destroyed, drawn again.
    all.push_back(setup + egl(Call::MakeCurrent, {0, 0, 0}) + quad +
                  egl(Call::CreateImage, {0, 4, 2, 0, 0, 0}) + egl(Call::MakeCurrent, {0, 0, 2}) +
                  calls({program, es2(Step::BufferQuad), es2(Step::Texture),
                         call(target_image, {0, 0xE1, 0x0D, 0}), es2(Step::Draw)}) +
                  egl(Call::DestroyImage, {0}) + calls({es2(Step::Draw)}) + egl(Call::Swap, {0}));
    // ES 1.1 drawing, then its context destroyed while current.
    all.push_back(setup + egl(Call::MakeCurrent, {0, 0, 1}) +
                  calls({es1(es1_sequence::Step::BufferQuad),
                         es1(es1_sequence::Step::Texture) + std::string(1, '\1'),
                         es1(es1_sequence::Step::Draw)}) +
                  egl(Call::DestroyContext, {1}) + egl(Call::Swap, {0}) +
                  calls({es1(es1_sequence::Step::Draw)}));
    // Terminate while current, then the context used and released.
    all.push_back(setup + egl(Call::MakeCurrent, {0, 0, 0}) + egl(Call::Terminate, {255}) + quad +
                  egl(Call::ReleaseThread, {}));
    // The surface destroyed while current and bound as a texture.
    all.push_back(setup + egl(Call::MakeCurrent, {0, 0, 2}) + egl(Call::BindTexImage, {1, 0}) +
                  egl(Call::DestroySurface, {0}) + quad + egl(Call::Swap, {0}));
    // The ES 1.1 context's surface destroyed while current and the thread released: ES 2.0 calls
    // then still find that context's own ES 2.0 context, which must not draw into the freed
    // surface.
    all.push_back(setup + egl(Call::MakeCurrent, {0, 0, 1}) + egl(Call::DestroySurface, {0}) +
                  egl(Call::ReleaseThread, {}) + calls({call(clear, {1})}));
    return all;
}

void try_input(std::string_view input) { EglScript(input).run(); }
