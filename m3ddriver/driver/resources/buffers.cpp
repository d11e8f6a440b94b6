// The two kinds of buffer, and the descriptors that tell the back end what a vertex holds.
#include "resources/buffers.h"

#include "formats.h"

namespace k17::d3dm {
namespace {

constexpr uint32_t kMaxSetComponents = 3;
constexpr uint32_t kAnyFixedSet =
    fixed_coordinates(0) | fixed_coordinates(1) | fixed_coordinates(2) | fixed_coordinates(3);

dw_vertex_attrib numbers(bool fixed, uint32_t components) {
    return {.type = fixed ? DW_VERTEX_FIXED : DW_VERTEX_FLOAT,
            .component_size = VertexFormat::kWordBytes,
            .components = static_cast<int32_t>(components),
            .swizzle = DW_SWIZZLE_XYZW};
}

constexpr dw_vertex_attrib kPackedColor{.type = DW_VERTEX_UNSIGNED_BYTE,
                                        .component_size = 1,
                                        .components = 4,
                                        .normalized = 1,
                                        .swizzle = DW_SWIZZLE_ZYXW};

}  // namespace

d3dm_buffer::~d3dm_buffer() {
    if (backend) dw_vbo_free(backend_context(), backend);
}

d3dm_result d3dm_buffer::allocate(uint32_t bytes, uint32_t given_attribute, d3dm_context& owner) {
    size = bytes;
    attribute = given_attribute;
    join(&owner);
    system_copy = os_make_array<std::byte>(size);
    if (system_copy) backend = dw_vbo_alloc(backend_context(), DW_VBO_PERSISTENT, size);
    return backend ? S_OK : E_OUTOFMEMORY;
}

d3dm_result d3dm_buffer::lock(const d3dm_rect& region, d3dm_locked_region& out, uint32_t) {
    const auto offset = static_cast<uint32_t>(region.left);
    if (locked) return d3dm_status_already_locked;
    if (offset >= size) return d3dm_status_invalid_call;
    out = {size, &system_copy[offset]};
    locked = true;
    return S_OK;
}

bool d3dm_buffer::upload() {
    return dw_vbo_cache_buffer(backend_context(), backend, system_copy.get()) == DW_OK;
}

d3dm_result d3dm_index_buffer::init(uint32_t bytes, Format index_format, uint32_t given_attribute,
                                    d3dm_context& owner) {
    if (!is_index_format(index_format)) return E_FAIL;
    format = index_format;
    return allocate(bytes, given_attribute, owner);
}

// After a failed upload the buffer stays locked.
d3dm_result d3dm_index_buffer::unlock() {
    if (!locked) return d3dm_status_invalid_call;
    if (!upload()) return E_FAIL;
    locked = false;
    return S_OK;
}

uint32_t d3dm_index_buffer::index_count() const { return size / bytes_per_pixel(format); }

d3dm_result d3dm_vertex_buffer::init(uint32_t bytes, VertexFormat vertex_format,
                                     uint32_t given_attribute, d3dm_context& owner) {
    if (!vertex_format.valid()) return E_FAIL;
    format = vertex_format;
    stride = format.stride();
    descriptor_count = format.attribute_count();
    vertex_count = bytes / stride;
    convert_on_processing =
        format.position_kind() == kWindowPositionFixed || (format.flags & kAnyFixedSet);

    const uint32_t capacity = descriptor_count + kMaxSetComponents * format.set_count();
    descriptors_ = os_make_array<dw_vertex_attrib>(capacity);
    descriptor_table_ = os_make_array<const dw_vertex_attrib*>(capacity);
    if (!descriptors_ || !descriptor_table_) return E_OUTOFMEMORY;
    for (uint32_t i = 0; i < capacity; ++i) descriptor_table_[i] = &descriptors_[i];
    return allocate(bytes, given_attribute, owner);
}

d3dm_result d3dm_vertex_buffer::lock(const d3dm_rect& region, d3dm_locked_region& out,
                                     uint32_t flags) {
    const d3dm_result result = d3dm_buffer::lock(region, out, flags);
    if (result == S_OK && written_by_gpu)
        dw_vbo_sync_client_buffer(backend, system_copy.get(), size);
    return result;
}

d3dm_result d3dm_vertex_buffer::unlock() {
    if (!locked) return d3dm_status_invalid_call;
    if (dw_vbo_cache_valid(backend)) dw_vbo_cache_invalidate(backend, 0, size);
    const bool uploaded = upload();
    dw_vbo_setelements_stride(backend, stride);
    locked = false;
    return uploaded ? S_OK : E_FAIL;
}

std::span<const dw_vertex_attrib* const> d3dm_vertex_buffer::build_descriptors(
    DescriptorForm form) {
    size_t count = 0;
    uint32_t offset = 0;
    const auto add = [&](uint32_t attribute_bit, dw_vertex_attrib descriptor) {
        descriptor.stride = static_cast<int32_t>(stride);
        descriptor.offset = offset;
        descriptor.vbo = backend;
        descriptors_[count++] = descriptor;
        offset += descriptor.component_size * descriptor.components;
        attribute_mask |= attribute_bit;
    };

    add(kAttributePosition, numbers(format.fixed_position(), format.position_components()));
    if (format.pretransformed()) attribute_mask |= kAttributePretransformed;
    if (format.has_normal())
        add(kAttributeNormal, numbers(format.normal_kind() == kNormalFixed, 3));
    if (format.has_diffuse()) add(kAttributeDiffuse, kPackedColor);
    if (format.has_specular()) add(kAttributeSpecular, kPackedColor);
    for (uint32_t set = 0; set < format.set_count(); ++set) {
        if (form == DescriptorForm::Stream) {
            add(kAttributeSet << set, numbers(format.fixed_set(set), format.components(set)));
        } else {
            for (uint32_t c = 0; c < format.components(set); ++c)
                add(kAttributeSet << set, numbers(false, 1));
        }
    }
    return {descriptor_table_.get(), count};
}

}  // namespace k17::d3dm
