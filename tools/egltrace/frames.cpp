// What the EGL tools report about frames: their pixels and their rate.
#include <algorithm>
#include <optional>
#include <utility>

#include "k17/es2_api.h"
#include "state_dumps.h"

namespace k17::trace::egl {
namespace {

constexpr uint32_t kMsPerSecond = 1000;

struct ImageFormat {
    ImageContent content;
    ImageChannels channels;
    std::array<uint32_t, 4> bits;
    GLenum format;
    GLenum type;
};

constexpr ImageFormat kColor = {
    ImageContent::Color, ImageChannels::Rgba, {8, 8, 8, 8}, GL_RGBA, GL_UNSIGNED_BYTE};

struct DepthFormat {
    uint32_t depth;
    std::optional<uint32_t> stencil;  // none: whatever the config has
    ImageContent content;
    ImageChannels channels;
    GLenum format;
    GLenum type;
};

// A config's depth buffer is read as the first row that fits it.
constexpr DepthFormat kDepthFormats[] = {
    {24, 8, ImageContent::DepthStencil, ImageChannels::DepthStencil, GL_DEPTH24_STENCIL8_OES,
     GL_UNSIGNED_INT_24_8_OES},
    {24, std::nullopt, ImageContent::Depth, ImageChannels::Depth, GL_DEPTH_COMPONENT24_OES,
     GL_UNSIGNED_BYTE},
    {16, std::nullopt, ImageContent::Depth, ImageChannels::Depth, GL_DEPTH_COMPONENT16,
     GL_UNSIGNED_SHORT},
};

std::optional<ImageFormat> depth_format(uint32_t depth, uint32_t stencil) {
    for (const DepthFormat& row : kDepthFormats)
        if (row.depth == depth && row.stencil.value_or(stencil) == stencil)
            return ImageFormat{row.content, row.channels, {depth, stencil}, row.format, row.type};
    return std::nullopt;
}

// Reads go to the surface itself, in tight rows, whatever the application has set. One that the
// driver refuses leaves the application no GL error.
class PlainReadState {
public:
    PlainReadState() {
        ygl2DrvAPI_glGetIntegerv(GL_PACK_ALIGNMENT, &alignment_);
        ygl2DrvAPI_glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer_);
        apply(1, 0);
    }
    ~PlainReadState() {
        apply(alignment_, framebuffer_);
        ygl2ToolsExchangeError(error_);
    }
    PlainReadState(const PlainReadState&) = delete;
    PlainReadState& operator=(const PlainReadState&) = delete;

private:
    void apply(GLint alignment, GLint framebuffer) const {
        ygl2DrvAPI_glPixelStorei(GL_PACK_ALIGNMENT, alignment);
        if (framebuffer_ != 0) ygl2DrvAPI_glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    }

    GLenum error_ = ygl2ToolsExchangeError(GL_NO_ERROR);
    GLint alignment_ = 4;
    GLint framebuffer_ = 0;
};

// A capture borrows the buffer; one that runs on another thread meanwhile makes its own.
CaptureBuffer exchange_buffer(YeglToolsInstance& tools, CaptureBuffer buffer) {
    const std::scoped_lock lock(tools.mutex);
    return std::exchange(tools.capture_buffer, std::move(buffer));
}

bool reserve(CaptureBuffer& buffer, uint32_t size) {
    if (buffer.capacity >= size) return buffer.pixels != nullptr;
    buffer = {};
    buffer.pixels.reset(y3dToolsDrvMalloc(size));
    if (buffer.pixels) buffer.capacity = size;
    return buffer.pixels != nullptr;
}

bool write_image(YeglToolsInstance& tools, const ImageFormat& format, uint32_t width,
                 uint32_t height) {
    const auto [first, second, third, fourth] = format.bits;
    const uint32_t row_bytes = width * (first + second + third + fourth) / 8;
    const FrameImage image{
        format.content, format.channels,   {first, second, third, fourth}, width, height,
        row_bytes,      row_bytes * height};
    CaptureBuffer buffer = exchange_buffer(tools, {});
    if (!reserve(buffer, image.size)) return false;

    std::memset(buffer.pixels.get(), 0, image.size);  // a failed read must not send the heap
    ygl2DrvAPI_glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                            format.format, format.type, buffer.pixels.get());
    tools.write(kFrameImage, bytes_of(image), Bytes{buffer.pixels.get(), image.size});
    exchange_buffer(tools, std::move(buffer));
    return true;
}

template <typename Query>
uint32_t value_of(Query query, EGLDisplay display, void* object, EGLint name) {
    EGLint value = 0;
    query(display, object, name, &value);
    return value;
}

void write_images(YeglToolsInstance& tools, EGLDisplay display, EGLSurface surface) {
    const uint32_t width = value_of(yeglDrvAPI_eglQuerySurface, display, surface, EGL_WIDTH);
    const uint32_t height = value_of(yeglDrvAPI_eglQuerySurface, display, surface, EGL_HEIGHT);
    const auto config = reinterpret_cast<EGLConfig>(
        uintptr_t{value_of(yeglDrvAPI_eglQuerySurface, display, surface, EGL_CONFIG_ID)});

    const PlainReadState read_state;
    bool written = tools.logging.color && write_image(tools, kColor, width, height);
    if (tools.logging.depth || tools.logging.stencil) {
        const auto format = depth_format(
            value_of(yeglDrvAPI_eglGetConfigAttrib, display, config, EGL_DEPTH_SIZE),
            value_of(yeglDrvAPI_eglGetConfigAttrib, display, config, EGL_STENCIL_SIZE));
        written |= format && write_image(tools, *format, width, height);
    }
    if (written) flush_log();
}

}  // namespace

void yeglToolsCaptureFrame(YeglToolsInstance& tools, EGLDisplay display, EGLSurface surface) {
    const QueryScope scope;
    const EGLSurface draw = yeglDrvAPI_eglGetCurrentSurface(EGL_DRAW);
    const EGLSurface read = yeglDrvAPI_eglGetCurrentSurface(EGL_READ);
    const EGLContext context = yeglDrvAPI_eglGetCurrentContext();
    // Handles are per display: on any other, the context's would name a stranger.
    if (display != scope.display()) return;
    // A destroyed surface goes with its last binding, and could not be made current again.
    if ((surface != draw || surface != read) && yeglToolsHoldsDestroyedSurface()) return;
    if (!yeglDrvAPI_eglMakeCurrent(display, surface, surface, context)) return;
    write_images(tools, display, surface);
    yeglDrvAPI_eglMakeCurrent(scope.display(), draw, read, context);
}

}  // namespace k17::trace::egl

using namespace k17::trace::egl;

void yeglToolsDrvNewFrame(void* tools, EGLDisplay display, EGLSurface surface) {
    YeglToolsInstance& instance = instance_of(tools);
    const std::scoped_lock lock(instance.mutex);
    auto& counters = instance.frame_counters;
    auto counter = std::ranges::find_if(counters, [&](const YeglFrameCounter& candidate) {
        return candidate.display == display && candidate.surface == surface;
    });
    if (counter == counters.end()) counter = counters.insert(counters.begin(), {display, surface});
    ++counter->frames;
}

// Frames of a slice that took no measurable time count towards the next.
void yeglToolsDrvUpdateMetrics(void* tools, uint32_t elapsed_ms) {
    YeglToolsInstance& instance = instance_of(tools);
    if (!instance.logging.frame_rate || elapsed_ms == 0) return;
    const std::scoped_lock lock(instance.mutex);
    for (YeglFrameCounter& counter : instance.frame_counters) {
        const uint32_t frames =
            counter.frames - std::exchange(counter.frames_at_last_metric, counter.frames);
        instance.write(kFrameRate, counter.surface,
                       static_cast<float>(frames * kMsPerSecond) / static_cast<float>(elapsed_ms));
    }
}
