// Contexts, the objects that handles name, and the frame around every API entry.
#pragma once

#include <new>
#include <variant>

#include "pixels.h"

namespace k17::vg {

inline constexpr int kMaxScissorRects = 32;
inline constexpr int kMaxImageSide = 2048;

// In the API's order: sx, shy, w0, shx, sy, w1, tx, ty, w2.
using Matrix = std::array<float, 9>;
inline constexpr Matrix kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

struct Paint {
    Color color = {{0, 0, 0, 1}};
};

struct Path {
    VGPathDatatype datatype;
    float scale;
    float bias;
    VGbitfield capabilities;
    std::vector<VGubyte> segments;
    std::vector<float> coordinates;  // scaled and biased
};

// Contexts that hold the same group see the same handles.
struct ShareGroup {
    ~ShareGroup();
};

struct Context {
    std::shared_ptr<ShareGroup> group;
    std::shared_ptr<Drawable> drawable;
    VGErrorCode error = VG_NO_ERROR;

    int matrix_mode = VG_MATRIX_PATH_USER_TO_SURFACE;
    int fill_rule = VG_EVEN_ODD;
    int rendering_quality = VG_RENDERING_QUALITY_BETTER;
    int blend_mode = VG_BLEND_SRC_OVER;
    int scissoring = VG_FALSE;
    std::vector<Area> scissor_rects;
    Color clear_color = {};
    // By matrix mode, from VG_MATRIX_PATH_USER_TO_SURFACE to VG_MATRIX_GLYPH_USER_TO_SURFACE.
    std::array<Matrix, VG_MATRIX_GLYPH_USER_TO_SURFACE - VG_MATRIX_PATH_USER_TO_SURFACE + 1>
        matrices = {kIdentity, kIdentity, kIdentity, kIdentity, kIdentity};
    std::shared_ptr<Paint> fill_paint;

    Matrix& matrix(int mode) { return matrices[mode - VG_MATRIX_PATH_USER_TO_SURFACE]; }
    bool passes_scissor(int x, int y) const;
    // The surface's image, with its pixels on the host.
    Image& target();
};

using Object = std::variant<std::shared_ptr<Image>, std::shared_ptr<Paint>, std::shared_ptr<Path>>;

// An entry gives up by throwing the error, before it has changed anything.
inline void require(bool condition, VGErrorCode error = VG_ILLEGAL_ARGUMENT_ERROR) {
    if (!condition) throw error;
}

inline void require_array(const void* data, size_t element_size) {
    require(data && reinterpret_cast<uintptr_t>(data) % element_size == 0);
}

VGHandle add_object(const Context& context, Object object);
Object object_of(const Context& context, VGHandle handle);
void remove_object(VGHandle handle);

template <class T>
std::shared_ptr<T> object_as(const Context& context, VGHandle handle) {
    const Object object = object_of(context, handle);
    require(std::holds_alternative<std::shared_ptr<T>>(object), VG_BAD_HANDLE_ERROR);
    return std::get<std::shared_ptr<T>>(object);
}

// Runs the body of an entry on the current context. Without one, or after an error, the result is
// 0.
template <class Body>
auto entry(Body body) {
    using Result = std::invoke_result_t<Body, Context&>;
    Context* context = vg_port_current_context();
    if (!context) return Result();
    struct Lock {
        Lock() { vg_port_lock(); }
        ~Lock() { vg_port_unlock(); }
    } lock;
    VGErrorCode error;
    try {
        return body(*context);
    } catch (VGErrorCode refusal) {
        error = refusal;
    } catch (const std::bad_alloc&) {
        error = VG_OUT_OF_MEMORY_ERROR;
    }
    if (context->error == VG_NO_ERROR) context->error = error;
    return Result();
}

template <class T>
void destroy_object(VGHandle handle) {
    entry([&](Context& context) {
        object_as<T>(context, handle);
        remove_object(handle);
    });
}

}  // namespace k17::vg
