// EGL calls that take attribute lists: configs, surfaces, contexts, images, locks and syncs. Each
// input is a script of calls on a display that it initialises and terminates.
#define GL_GLEXT_PROTOTYPES
#include <GLES2/gl2.h>

#include <vector>

#include "egl_session.h"
#include "fuzzer.h"

namespace {

// The standard's values, which the headers here leave out.
constexpr EGLint kLockSurfaceBit = 0x0080;
constexpr EGLenum kSyncPriorCommandsComplete = 0x30F0;

// Every attribute name that some EGL call knows, and a few that none does.
constexpr EGLint kNames[] = {
    EGL_BUFFER_SIZE,
    EGL_ALPHA_SIZE,
    EGL_BLUE_SIZE,
    EGL_GREEN_SIZE,
    EGL_RED_SIZE,
    EGL_DEPTH_SIZE,
    EGL_STENCIL_SIZE,
    EGL_CONFIG_CAVEAT,
    EGL_CONFIG_ID,
    EGL_LEVEL,
    EGL_MAX_PBUFFER_HEIGHT,
    EGL_MAX_PBUFFER_PIXELS,
    EGL_MAX_PBUFFER_WIDTH,
    EGL_NATIVE_RENDERABLE,
    EGL_NATIVE_VISUAL_ID,
    EGL_NATIVE_VISUAL_TYPE,
    EGL_SAMPLES,
    EGL_SAMPLE_BUFFERS,
    EGL_SURFACE_TYPE,
    EGL_TRANSPARENT_TYPE,
    EGL_TRANSPARENT_BLUE_VALUE,
    EGL_TRANSPARENT_GREEN_VALUE,
    EGL_TRANSPARENT_RED_VALUE,
    EGL_BIND_TO_TEXTURE_RGB,
    EGL_BIND_TO_TEXTURE_RGBA,
    EGL_MIN_SWAP_INTERVAL,
    EGL_MAX_SWAP_INTERVAL,
    EGL_LUMINANCE_SIZE,
    EGL_ALPHA_MASK_SIZE,
    EGL_COLOR_BUFFER_TYPE,
    EGL_RENDERABLE_TYPE,
    EGL_MATCH_NATIVE_PIXMAP,
    EGL_CONFORMANT,
    EGL_HEIGHT,
    EGL_WIDTH,
    EGL_LARGEST_PBUFFER,
    EGL_TEXTURE_FORMAT,
    EGL_TEXTURE_TARGET,
    EGL_MIPMAP_TEXTURE,
    EGL_MIPMAP_LEVEL,
    EGL_RENDER_BUFFER,
    EGL_VG_COLORSPACE,
    EGL_VG_ALPHA_FORMAT,
    EGL_HORIZONTAL_RESOLUTION,
    EGL_VERTICAL_RESOLUTION,
    EGL_PIXEL_ASPECT_RATIO,
    EGL_SWAP_BEHAVIOR,
    EGL_MULTISAMPLE_RESOLVE,
    EGL_CONTEXT_CLIENT_TYPE,
    EGL_CONTEXT_CLIENT_VERSION,
    EGL_GL_TEXTURE_LEVEL_KHR,
    EGL_GL_TEXTURE_ZOFFSET_KHR,
    EGL_IMAGE_PRESERVED_KHR,
    EGL_MAP_PRESERVE_PIXELS_KHR,
    EGL_LOCK_USAGE_HINT_KHR,
    EGL_BITMAP_POINTER_KHR,
    EGL_BITMAP_PITCH_KHR,
    EGL_BITMAP_ORIGIN_KHR,
    EGL_RESIZE_MODE_BRENNIC,
    EGL_SHARED_IMAGE_SAMPLES_BRENNIC,
    EGL_SHARED_IMAGE_FORMAT_BRENNIC,
    EGL_NONE,
    0,
    -1,
};

constexpr EGLint kValues[] = {
    0,
    1,
    2,
    3,
    4,
    5,
    8,
    16,
    24,
    32,
    64,
    2048,
    2049,
    -1,
    -2,
    EGL_TRUE,
    EGL_DONT_CARE,
    EGL_NONE,
    EGL_PBUFFER_BIT | EGL_WINDOW_BIT,
    EGL_PIXMAP_BIT,
    kLockSurfaceBit | EGL_WINDOW_BIT | EGL_PBUFFER_BIT,
    EGL_OPENGL_ES_BIT | EGL_OPENVG_BIT,
    EGL_OPENGL_ES2_BIT,
    EGL_RGB_BUFFER,
    EGL_LUMINANCE_BUFFER,
    EGL_SLOW_CONFIG,
    EGL_NON_CONFORMANT_CONFIG,
    EGL_TRANSPARENT_RGB,
    EGL_NO_TEXTURE,
    EGL_TEXTURE_RGB,
    EGL_TEXTURE_RGBA,
    EGL_TEXTURE_2D,
    EGL_BACK_BUFFER,
    EGL_SINGLE_BUFFER,
    EGL_VG_COLORSPACE_sRGB,
    EGL_VG_COLORSPACE_LINEAR,
    EGL_VG_ALPHA_FORMAT_NONPRE,
    EGL_VG_ALPHA_FORMAT_PRE,
    EGL_BUFFER_PRESERVED,
    EGL_BUFFER_DESTROYED,
    EGL_MULTISAMPLE_RESOLVE_BOX,
    EGL_READ_SURFACE_BIT_KHR | EGL_WRITE_SURFACE_BIT_KHR,
    EGL_LOWER_LEFT_KHR,
    EGL_UPPER_LEFT_KHR,
    EGL_RESIZE_FIXED_BRENNIC,
    EGL_RESIZE_FOLLOW_WINDOW_BRENNIC,
    EGL_SHARED_RGB_565_BRENNIC,
    EGL_SHARED_RGBA_8888_BRENNIC,
    EGL_OPENGL_ES_API,
    EGL_OPENVG_API,
};

constexpr EGLenum kImageTargets[] = {EGL_NATIVE_PIXMAP_KHR,
                                     EGL_GL_TEXTURE_2D_KHR,
                                     EGL_GL_TEXTURE_CUBE_MAP_POSITIVE_X_KHR,
                                     EGL_GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_KHR,
                                     EGL_GL_TEXTURE_3D_KHR,
                                     EGL_GL_RENDERBUFFER_KHR,
                                     EGL_VG_PARENT_IMAGE_KHR,
                                     0};

constexpr EGLenum kApis[] = {EGL_OPENGL_ES_API, EGL_OPENVG_API, EGL_OPENGL_API};

enum class Call : uint8_t {
    ChooseConfig,
    WindowSurface,
    PbufferSurface,
    PixmapSurface,
    ClientBufferSurface,
    Context,
    Image,
    SharedImage,
    SurfaceAttrib,
    LockSurface,
    Sync,
    Query,
    MakeCurrent,
    Destroy,
    kCount
};

// The native objects outlive every display.
struct Natives {
    HWND windows[2] = {DisplayCreateWindow(0, 0, 8, 8), DisplayCreateWindow(8, 0, 5, 3)};
    HBITMAP pixmaps[3] = {bitmap(4, 4, 32), bitmap(32, 2, 16), bitmap(3, -5, 24)};

    static HBITMAP bitmap(int width, int height, int bits) {
        BITMAPINFO info = {.bmiHeader = {.biSize = sizeof(BITMAPINFOHEADER),
                                         .biWidth = width,
                                         .biHeight = height,
                                         .biPlanes = 1,
                                         .biBitCount = static_cast<uint16_t>(bits),
                                         .biCompression = BI_RGB}};
        void* pixels = nullptr;
        return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    }
};

class Script {
public:
    explicit Script(std::string_view input) : in_(input) {
        eglInitialize(display_, nullptr, nullptr);
        EGLint count = 0;
        eglGetConfigs(display_, configs_, std::size(configs_), &count);
        config_count_ = std::max(count, 1);
        // A texture and a renderbuffer of a current ES 2.0 context, for images to come from.
        const EGLint size[] = {EGL_WIDTH, 4, EGL_HEIGHT, 4, EGL_NONE};
        const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        surfaces_.push_back(eglCreatePbufferSurface(display_, configs_[0], size));
        contexts_.push_back(eglCreateContext(display_, configs_[0], EGL_NO_CONTEXT, version));
        eglMakeCurrent(display_, surfaces_[0], surfaces_[0], contexts_[0]);
        glGenTextures(2, names_);
        glBindTexture(GL_TEXTURE_2D, names_[0]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_CUBE_MAP, names_[1]);
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0, GL_RGB, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     nullptr);
        glGenRenderbuffers(1, &names_[2]);
        glBindRenderbuffer(GL_RENDERBUFFER, names_[2]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, 3, 3);
    }

    ~Script() {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglTerminate(display_);
        eglReleaseThread();
    }

    void run() {
        while (!in_.empty())
            step(static_cast<Call>(in_.take() % static_cast<uint8_t>(Call::kCount)));
    }

private:
    static Natives& natives() {
        static Natives* const one = new Natives;
        return *one;
    }

    // Pairs of a name and a value, then EGL_NONE; in a block of its own size, so that the
    // sanitizer sees a read past the end.
    std::vector<EGLint> attributes() {
        std::vector<EGLint> list;
        for (int pairs = in_.take() % 8; pairs > 0; --pairs) {
            list.push_back(in_.take() & 0x80 ? in_.take<int32_t>() : in_.pick(kNames));
            const uint8_t kind = in_.take();
            list.push_back(kind < 0xC0 ? in_.pick(kValues) : in_.take<int32_t>());
        }
        list.push_back(EGL_NONE);
        list.shrink_to_fit();
        return list;
    }
    // A null list now and then.
    const EGLint* maybe(const std::vector<EGLint>& list) {
        return list.size() == 1 && in_.take() & 1 ? nullptr : list.data();
    }

    EGLConfig config() {
        const uint8_t choice = in_.take();
        if (choice == 0xFF) return reinterpret_cast<EGLConfig>(intptr_t{in_.take<int32_t>()});
        return configs_[choice % config_count_];
    }
    template <class Handle>
    Handle one_of(const std::vector<Handle>& made, Handle none) {
        const uint8_t choice = in_.take();
        if (made.empty() || choice == 0xFF) return none;
        return made[choice % made.size()];
    }
    EGLSurface surface() { return one_of(surfaces_, EGL_NO_SURFACE); }
    EGLContext context() { return one_of(contexts_, EGL_NO_CONTEXT); }

    template <class Handle>
    void keep(std::vector<Handle>& made, Handle handle, Handle none) {
        if (handle != none) made.push_back(handle);
    }

    EGLClientBuffer image_source(EGLenum target) {
        const uint8_t choice = in_.take();
        switch (target) {
        case EGL_NATIVE_PIXMAP_KHR:
            return natives().pixmaps[choice % std::size(natives().pixmaps)];
        case EGL_GL_TEXTURE_2D_KHR:
        case EGL_GL_TEXTURE_CUBE_MAP_POSITIVE_X_KHR:
        case EGL_GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_KHR:
        case EGL_GL_RENDERBUFFER_KHR:
            return reinterpret_cast<EGLClientBuffer>(uintptr_t{names_[choice % std::size(names_)]});
        default:
            return reinterpret_cast<EGLClientBuffer>(uintptr_t{choice});
        }
    }

    void step(Call call) {
        switch (call) {
        case Call::ChooseConfig: {
            const std::vector<EGLint> list = attributes();
            std::vector<EGLConfig> chosen(in_.take() % 40);
            EGLint count = 0;
            eglChooseConfig(display_, maybe(list), in_.take() & 1 ? nullptr : chosen.data(),
                            static_cast<EGLint>(chosen.size()), &count);
            break;
        }
        case Call::WindowSurface: {
            const HWND window = natives().windows[in_.take() % std::size(natives().windows)];
            const EGLConfig chosen = config();
            const std::vector<EGLint> list = attributes();
            keep(surfaces_, eglCreateWindowSurface(display_, chosen, window, maybe(list)),
                 EGL_NO_SURFACE);
            break;
        }
        case Call::PbufferSurface: {
            const EGLConfig chosen = config();
            const std::vector<EGLint> list = attributes();
            keep(surfaces_, eglCreatePbufferSurface(display_, chosen, maybe(list)), EGL_NO_SURFACE);
            break;
        }
        case Call::PixmapSurface: {
            const HBITMAP pixmap = natives().pixmaps[in_.take() % std::size(natives().pixmaps)];
            const EGLConfig chosen = config();
            const std::vector<EGLint> list = attributes();
            keep(surfaces_, eglCreatePixmapSurface(display_, chosen, pixmap, maybe(list)),
                 EGL_NO_SURFACE);
            break;
        }
        case Call::ClientBufferSurface: {
            const auto buffer = reinterpret_cast<EGLClientBuffer>(uintptr_t{in_.take()});
            const EGLConfig chosen = config();
            const std::vector<EGLint> list = attributes();
            keep(surfaces_,
                 eglCreatePbufferFromClientBuffer(display_, EGL_OPENVG_IMAGE, buffer, chosen,
                                                  maybe(list)),
                 EGL_NO_SURFACE);
            break;
        }
        case Call::Context: {
            eglBindAPI(in_.pick(kApis));
            const EGLConfig chosen = config();
            const EGLContext share = context();
            const std::vector<EGLint> list = attributes();
            keep(contexts_, eglCreateContext(display_, chosen, share, maybe(list)), EGL_NO_CONTEXT);
            break;
        }
        case Call::Image: {
            const EGLContext from = context();
            const EGLenum target = in_.pick(kImageTargets);
            const EGLClientBuffer buffer = image_source(target);
            const std::vector<EGLint> list = attributes();
            keep(images_, eglCreateImageKHR(display_, from, target, buffer, maybe(list)),
                 EGL_NO_IMAGE_KHR);
            break;
        }
        case Call::SharedImage: {
            const EGLContext from = context();
            const std::vector<EGLint> usage = attributes();
            const std::vector<EGLint> list = attributes();
            keep(images_, eglCreateSharedImageBRENNIC(display_, from, maybe(usage), maybe(list)),
                 EGL_NO_IMAGE_KHR);
            break;
        }
        case Call::SurfaceAttrib: {
            const EGLSurface target = surface();
            const EGLint name = in_.pick(kNames);
            eglSurfaceAttrib(display_, target, name, in_.pick(kValues));
            break;
        }
        case Call::LockSurface: {
            const EGLSurface target = surface();
            const std::vector<EGLint> list = attributes();
            if (!eglLockSurfaceKHR(display_, target, maybe(list))) break;
            EGLint pointer = 0, pitch = 0;
            eglQuerySurface(display_, target, EGL_BITMAP_POINTER_KHR, &pointer);
            eglQuerySurface(display_, target, EGL_BITMAP_PITCH_KHR, &pitch);
            if (in_.take() & 1) eglUnlockSurfaceKHR(display_, target);
            break;
        }
        case Call::Sync: {
            const EGLenum condition =
                in_.take() & 1 ? kSyncPriorCommandsComplete : in_.take<int32_t>();
            const std::vector<EGLint> list = attributes();
            const EGLSyncKHR sync = eglCreateFenceSyncKHR(display_, condition, maybe(list));
            if (sync == EGL_NO_SYNC_KHR) break;
            EGLint value = 0;
            eglGetSyncAttribKHR(display_, sync, in_.pick(kNames), &value);
            eglClientWaitSyncKHR(display_, sync, in_.take() & 1, 0);
            eglDestroySyncKHR(display_, sync);
            break;
        }
        case Call::Query: {
            const EGLint name = in_.pick(kNames);
            EGLint value = 0;
            switch (in_.take() % 4) {
            case 0:
                eglGetConfigAttrib(display_, config(), name, &value);
                break;
            case 1:
                eglQuerySurface(display_, surface(), name, &value);
                break;
            case 2:
                eglQueryContext(display_, context(), name, &value);
                break;
            default:
                if (!images_.empty())
                    eglQueryImageKHR(display_, images_[in_.take() % images_.size()], name, &value);
                break;
            }
            break;
        }
        case Call::MakeCurrent: {
            const EGLSurface draw = surface(), read = surface();
            eglMakeCurrent(display_, draw, read, context());
            break;
        }
        case Call::Destroy:
            switch (in_.take() % 3) {
            case 0:
                eglDestroySurface(display_, surface());
                break;
            case 1:
                eglDestroyContext(display_, context());
                break;
            default:
                if (!images_.empty())
                    eglDestroyImageKHR(display_, images_[in_.take() % images_.size()]);
                break;
            }
            break;
        case Call::kCount:
            break;
        }
    }

    InputReader in_;
    EGLDisplay display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLConfig configs_[64] = {};
    int config_count_ = 1;
    GLuint names_[3] = {};
    // What the script made, destroyed ones included, so that stale handles get used too.
    std::vector<EGLSurface> surfaces_;
    std::vector<EGLContext> contexts_;
    std::vector<EGLImageKHR> images_;
};

}  // namespace

std::vector<std::string> seeds() {
    // Name and value bytes index the tables above.
    return {
        call(Call::ChooseConfig, {2, 4, 22, 0, 4, 6, 10, 0}),
        call(Call::PbufferSurface, {1, 3, 34, 12, 33, 11}) + call(Call::MakeCurrent, {1, 1, 0}),
        call(Call::WindowSurface, {0, 0, 1, 40, 32}) + call(Call::LockSurface, {1, 1, 53, 41, 1}),
        call(Call::Context, {0, 0, 0xFF, 1, 49, 2}) + call(Call::Query, {49, 2, 1}),
        call(Call::Image, {0xFF, 1, 0, 1, 50, 1}) + call(Call::Image, {0xFF, 0, 0, 0}) +
            call(Call::Query, {52, 3, 0}) + call(Call::Destroy, {2, 0}),
        call(Call::PixmapSurface, {0, 1, 0}) + call(Call::SurfaceAttrib, {1, 46, 38}),
        call(Call::SharedImage, {0, 1, 59, 3, 1, 60, 46}),
        call(Call::Sync, {1, 0, 0, 0}),
    };
}

void try_input(std::string_view input) { Script(input).run(); }
