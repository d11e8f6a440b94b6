// The parameters of contexts and of objects. Values travel as doubles, which hold any int or float.
#include <climits>
#include <cmath>

#include "context.h"
#include "k17/find_row.h"

using namespace k17::vg;

namespace {

using Values = std::vector<double>;

constexpr struct Choice {
    VGParamType type;
    int Context::*field;
    int first, last;
} kChoices[] = {
    {VG_MATRIX_MODE, &Context::matrix_mode, VG_MATRIX_PATH_USER_TO_SURFACE,
     VG_MATRIX_GLYPH_USER_TO_SURFACE},
    {VG_FILL_RULE, &Context::fill_rule, VG_EVEN_ODD, VG_NON_ZERO},
    {VG_RENDERING_QUALITY, &Context::rendering_quality, VG_RENDERING_QUALITY_NONANTIALIASED,
     VG_RENDERING_QUALITY_BETTER},
    {VG_BLEND_MODE, &Context::blend_mode, VG_BLEND_SRC, VG_BLEND_SRC_OVER},
    {VG_SCISSORING, &Context::scissoring, INT_MIN, INT_MAX},
};

constexpr size_t kValuesPerRect = 4;  // x, y, width and height
constexpr int kLargestPixelBytes = 4;

constexpr struct Limit {
    VGParamType type;
    int value;
} kLimits[] = {
    {VG_MAX_SCISSOR_RECTS, kMaxScissorRects},
    {VG_MAX_IMAGE_WIDTH, kMaxImageSide},
    {VG_MAX_IMAGE_HEIGHT, kMaxImageSide},
    {VG_MAX_IMAGE_PIXELS, kMaxImageSide* kMaxImageSide},
    {VG_MAX_IMAGE_BYTES, kLargestPixelBytes* kMaxImageSide* kMaxImageSide},
};

template <class T>
T narrow(double value) {
    if constexpr (std::is_integral_v<T>)
        value = std::isnan(value) ? 0 : std::clamp<double>(std::floor(value), INT_MIN, INT_MAX);
    return static_cast<T>(value);
}

template <class T>
Values take(VGint count, const T* values) {
    require(count >= 0);
    if (count > 0) require_array(values, sizeof(T));
    return Values(values, values + count);
}

template <class T>
void give(const Values& known, VGint count, T* values) {
    require(count > 0 && count <= std::ssize(known));
    require_array(values, sizeof(T));
    std::transform(known.begin(), known.begin() + count, values, narrow<T>);
}

Color color_of(const Values& values) {
    Color color;
    require(values.size() == color.rgba.size());
    std::ranges::transform(values, color.rgba.begin(), narrow<float>);
    return color;
}

void set_scissor_rects(Context& context, const Values& values) {
    require(values.size() % kValuesPerRect == 0);
    std::vector<Area> rects;
    for (size_t i = 0; i < values.size() && rects.size() < kMaxScissorRects; i += kValuesPerRect) {
        rects.push_back(Area::at(narrow<int>(values[i]), narrow<int>(values[i + 1]),
                                 narrow<int>(values[i + 2]), narrow<int>(values[i + 3])));
    }
    context.scissor_rects = std::move(rects);
}

void set(Context& context, VGParamType type, const Values& values) {
    if (type == VG_SCISSOR_RECTS) return set_scissor_rects(context, values);
    if (type == VG_CLEAR_COLOR) {
        context.clear_color = color_of(values);
        return;
    }
    require(values.size() == 1);
    // Setting a read-only parameter does nothing.
    if (k17::find_row(kLimits, &Limit::type, type)) return;
    const Choice* choice = k17::find_row(kChoices, &Choice::type, type);
    const int value = narrow<int>(values[0]);
    require(choice && value >= choice->first && value <= choice->last);
    context.*choice->field = type == VG_SCISSORING ? value != 0 : value;
}

Values get(const Context& context, VGParamType type) {
    if (const Choice* choice = k17::find_row(kChoices, &Choice::type, type))
        return Values(1, context.*choice->field);
    if (const Limit* limit = k17::find_row(kLimits, &Limit::type, type))
        return Values(1, limit->value);
    if (type == VG_CLEAR_COLOR)
        return Values(context.clear_color.rgba.begin(), context.clear_color.rgba.end());
    require(type == VG_SCISSOR_RECTS);
    Values values;
    for (const Area& rect : context.scissor_rects) {
        for (const int64_t value : {rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0})
            values.push_back(static_cast<double>(value));
    }
    return values;
}

// Scalar parameters with consecutive numbers.
Values pick(VGint type, VGint first, const Values& all) {
    require(type >= first && type - first < std::ssize(all));
    return {all[type - first]};
}

Values get(const Image& image, VGint type) {
    const int format = image.format.format;
    return pick(type, VG_IMAGE_FORMAT, {1.0 * format, 1.0 * image.width, 1.0 * image.height});
}

Values get(const Path& path, VGint type) {
    return pick(
        type, VG_PATH_FORMAT,
        {VG_PATH_FORMAT_STANDARD, static_cast<double>(path.datatype), path.scale, path.bias,
         static_cast<double>(path.segments.size()), static_cast<double>(path.coordinates.size())});
}

Values get(const Paint& paint, VGint type) {
    if (type == VG_PAINT_COLOR) return Values(paint.color.rgba.begin(), paint.color.rgba.end());
    return pick(type, VG_PAINT_TYPE, {VG_PAINT_TYPE_COLOR});
}

Values get_parameter(const Context& context, VGHandle handle, VGint type) {
    return std::visit([&](const auto& object) { return get(*object, type); },
                      object_of(context, handle));
}

// Only a paint's colour can change; the other parameters accept a value and keep their own.
void set_parameter(const Context& context, VGHandle handle, VGint type, const Values& values) {
    require(values.size() == get_parameter(context, handle, type).size());
    if (type == VG_PAINT_TYPE) require(narrow<int>(values[0]) == VG_PAINT_TYPE_COLOR);
    if (type == VG_PAINT_COLOR) object_as<Paint>(context, handle)->color = color_of(values);
}

// Refuses a vector parameter, which holds four values for each colour or rectangle and never one.
template <class T>
T scalar(const Values& values) {
    require(values.size() == 1);
    return narrow<T>(values[0]);
}

}  // namespace

void vgSetf(VGParamType type, VGfloat value) { vgSetfv(type, 1, &value); }

void vgSeti(VGParamType type, VGint value) { vgSetiv(type, 1, &value); }

void vgSetfv(VGParamType type, VGint count, const VGfloat* values) {
    entry([&](Context& context) { set(context, type, take(count, values)); });
}

void vgSetiv(VGParamType type, VGint count, const VGint* values) {
    entry([&](Context& context) { set(context, type, take(count, values)); });
}

VGfloat vgGetf(VGParamType type) {
    return entry([&](Context& context) { return scalar<VGfloat>(get(context, type)); });
}

VGint vgGeti(VGParamType type) {
    return entry([&](Context& context) { return scalar<VGint>(get(context, type)); });
}

VGint vgGetVectorSize(VGParamType type) {
    return entry([&](Context& context) { return static_cast<VGint>(get(context, type).size()); });
}

void vgGetfv(VGParamType type, VGint count, VGfloat* values) {
    entry([&](Context& context) { give(get(context, type), count, values); });
}

void vgGetiv(VGParamType type, VGint count, VGint* values) {
    entry([&](Context& context) { give(get(context, type), count, values); });
}

void vgSetParameteri(VGHandle object, VGint type, VGint value) {
    entry([&](Context& context) { set_parameter(context, object, type, take(1, &value)); });
}

void vgSetParameterfv(VGHandle object, VGint type, VGint count, const VGfloat* values) {
    entry([&](Context& context) { set_parameter(context, object, type, take(count, values)); });
}

VGint vgGetParameteri(VGHandle object, VGint type) {
    return entry(
        [&](Context& context) { return scalar<VGint>(get_parameter(context, object, type)); });
}

void vgGetParameterfv(VGHandle object, VGint type, VGint count, VGfloat* values) {
    entry([&](Context& context) { give(get_parameter(context, object, type), count, values); });
}
