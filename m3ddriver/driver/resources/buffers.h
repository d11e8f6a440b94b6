// Vertex and index buffers. The runtime locks a copy in system memory, and every unlock hands the
// whole of it to the back end.
#pragma once

#include <span>

#include "drawmill.h"
#include "k17/os_scoped.h"
#include "resources/resource.h"
#include "resources/vertex_format.h"

namespace k17::d3dm {

struct d3dm_buffer : d3dm_resource {
    ~d3dm_buffer() override;
    d3dm_result lock(const d3dm_rect& region, d3dm_locked_region& out, uint32_t flags) override;

    OsArray<std::byte> system_copy;
    dw_vbo* backend = nullptr;

protected:
    d3dm_result allocate(uint32_t bytes, uint32_t given_attribute, d3dm_context& owner);
    bool upload();
};

struct d3dm_index_buffer final : d3dm_buffer {
    static constexpr ResourceType kType = ResourceType::IndexBuffer;

    d3dm_result init(uint32_t bytes, Format index_format, uint32_t given_attribute,
                     d3dm_context& owner);
    d3dm_result unlock() override;
    ResourceType type() const override { return kType; }
    uint32_t index_count() const;

    Format format = Format::Unknown;
};

// Bits of d3dm_vertex_buffer::attribute_mask. Set k has kAttributeSet << k.
enum VertexAttribute : uint32_t {
    kAttributePretransformed = 0x1,
    kAttributePosition = 0x2,
    kAttributeNormal = 0x4,
    kAttributeDiffuse = 0x8,
    kAttributeSpecular = 0x10,
    kAttributeSet = 0x20,
};

enum class DescriptorForm {
    Stream,     // one descriptor for each attribute
    Processed,  // as a program exports them: texture coordinates one component at a time
};

struct d3dm_vertex_buffer final : d3dm_buffer {
    static constexpr ResourceType kType = ResourceType::VertexBuffer;

    d3dm_result init(uint32_t bytes, VertexFormat vertex_format, uint32_t given_attribute,
                     d3dm_context& owner);
    d3dm_result lock(const d3dm_rect& region, d3dm_locked_region& out, uint32_t flags) override;
    d3dm_result unlock() override;
    ResourceType type() const override { return kType; }

    // Valid until the next call.
    std::span<const dw_vertex_attrib* const> build_descriptors(DescriptorForm form);
    bool has(uint32_t attributes) const { return (attribute_mask & attributes) != 0; }

    VertexFormat format;
    uint32_t stride = 0;
    uint32_t descriptor_count = 0;  // of the stream form
    uint32_t attribute_mask = 0;
    uint32_t vertex_count = 0;
    bool convert_on_processing = false;  // the GPU writes floats only
    bool written_by_gpu = false;

private:
    OsArray<dw_vertex_attrib> descriptors_;
    OsArray<const dw_vertex_attrib*> descriptor_table_;
};

}  // namespace k17::d3dm
