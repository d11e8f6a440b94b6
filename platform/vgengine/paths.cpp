// The entries for paths and paints.
#include "outline.h"

using namespace k17::vg;

namespace {

constexpr VGbitfield kBothModes = VG_FILL_PATH | VG_STROKE_PATH;

template <class Stored>
void append_coordinates(Path& path, const void* data, size_t count) {
    require_array(data, sizeof(Stored));
    path.coordinates.reserve(path.coordinates.size() + count);
    for (size_t i = 0; i < count; ++i)
        path.coordinates.push_back(
            static_cast<float>(static_cast<const Stored*>(data)[i]) * path.scale + path.bias);
}

// By VGPathDatatype.
constexpr std::array kAppenders = {append_coordinates<VGbyte>, append_coordinates<VGshort>,
                                   append_coordinates<VGint>, append_coordinates<VGfloat>};

}  // namespace

VGPath vgCreatePath(VGint format, VGPathDatatype datatype, VGfloat scale, VGfloat bias, VGint,
                    VGint, VGbitfield capabilities) {
    return entry([&](Context& context) {
        require(format == VG_PATH_FORMAT_STANDARD, VG_UNSUPPORTED_PATH_FORMAT_ERROR);
        require(static_cast<size_t>(datatype) < kAppenders.size() && scale != 0);
        return add_object(context,
                          std::make_shared<Path>(Path{datatype, scale, bias, capabilities}));
    });
}

void vgClearPath(VGPath handle, VGbitfield capabilities) {
    entry([&](Context& context) {
        const auto path = object_as<Path>(context, handle);
        *path = {path->datatype, path->scale, path->bias, capabilities};
    });
}

void vgDestroyPath(VGPath path) { destroy_object<Path>(path); }

void vgAppendPathData(VGPath handle, VGint count, const VGubyte* segments, const void* data) {
    entry([&](Context& context) {
        const auto path = object_as<Path>(context, handle);
        require(path->capabilities & VG_PATH_CAPABILITY_APPEND_TO, VG_PATH_CAPABILITY_ERROR);
        require(count > 0 && segments);
        size_t coordinates = 0;
        for (VGint i = 0; i < count; ++i) {
            require(coordinate_count(segments[i]) >= 0);
            coordinates += coordinate_count(segments[i]);
        }
        // Room first, so that running out of memory cannot leave coordinates without their
        // segments.
        path->segments.reserve(path->segments.size() + count);
        kAppenders[path->datatype](*path, data, coordinates);
        path->segments.insert(path->segments.end(), segments, segments + count);
    });
}

// This engine cannot stroke, and says so.
void vgDrawPath(VGPath handle, VGbitfield modes) {
    entry([&](Context& context) {
        const auto path = object_as<Path>(context, handle);
        require(modes == VG_FILL_PATH);
        fill(context, flatten(*path, context.matrix(VG_MATRIX_PATH_USER_TO_SURFACE)),
             (context.fill_paint ? *context.fill_paint : Paint{}).color);
    });
}

VGPaint vgCreatePaint() {
    return entry([](Context& context) { return add_object(context, std::make_shared<Paint>()); });
}

void vgDestroyPaint(VGPaint paint) { destroy_object<Paint>(paint); }

void vgSetPaint(VGPaint handle, VGbitfield modes) {
    entry([&](Context& context) {
        const auto paint =
            handle == VG_INVALID_HANDLE ? nullptr : object_as<Paint>(context, handle);
        require(modes != 0 && (modes & ~kBothModes) == 0);
        if (modes & VG_FILL_PATH) context.fill_paint = paint;
    });
}

void vgSetColor(VGPaint handle, VGuint rgba) {
    entry([&](Context& context) {
        object_as<Paint>(context, handle)->color = decode(*describe_format(VG_sRGBA_8888), rgba);
    });
}
