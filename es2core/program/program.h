// Program objects, and the results of linking them.
#pragma once

#include "program/shader.h"

namespace k17::es2 {

// What the back end has yet to receive.
enum class Dirty : uint16_t {
    Constants = 1 << 1,
    Samplers = 1 << 2,
    Executable = 1 << 3,
};

class DirtyFlags {
public:
    bool has(Dirty flag) const { return bits_ & static_cast<uint16_t>(flag); }
    void set(Dirty flag) { bits_ |= static_cast<uint16_t>(flag); }
    void clear(Dirty flag) { bits_ &= ~static_cast<uint16_t>(flag); }
    bool none() const { return bits_ == 0; }

private:
    uint16_t bits_ = 0;
};

struct AttributeBinding {
    char* name;  // owned
    int32_t index;
};

struct FreeLinkerData {
    void operator()(glsl_linker_data* data) const { __free_linker_data(data); }
};
using LinkerData = std::unique_ptr<glsl_linker_data, FreeLinkerData>;

inline constexpr int32_t kNoLocation = -1;

// Arrays of two are indexed by dw_stage.
struct es2_program : ShaderOrProgram {
    bool delete_requested = false;
    bool from_binary = false;
    DirtyFlags dirty;
    BuildStatus link_status = BuildStatus::Never;
    BuildStatus validate_status = BuildStatus::Never;
    es2_shader* shaders[2] = {};  // each holds a reference
    LinkerData linked;            // present exactly while the link status is Succeeded

    OsVector<float> constants[2];  // the uniforms, laid out as the stage's registers
    OsVector<int32_t> sampler_units;
    uint32_t sampler_mask = 0;  // the samplers to upload
    int32_t longest_uniform_name = 0;
    int32_t longest_attribute_name = 0;

    OsVector<AttributeBinding> bindings;
    OsVector<int32_t> locations;  // of each of the linker's attributes
    uint32_t location_mask = 0;
    // The attributes by location, each fed by a stream of its own: attributes that share a
    // location read the same array.
    OsVector<int32_t> fetch_order;
    int32_t stream_count = 0;  // entries of fetch_order in use

    void* binary = nullptr;  // built on demand, and owned through the back end
    int32_t binary_size = 0;
    Text sources[2];  // as they were linked
    dw_gpuprogram* gpu_program = nullptr;
    char info_log[kInfoLogSize] = {};

    uint32_t link_serial = 0;    // unique to each successful link in the process
    uint32_t dirty_context = 0;  // serial of the context that `dirty` and `sampler_mask` speak of

    bool is_linked() const { return link_status == BuildStatus::Succeeded; }
};

// A constant register holds one vec4; the caches and the back end lay registers out this far apart.
inline constexpr int32_t kRegisterFloats = 4;
// The back end has one bank of driver constants.
inline constexpr int32_t kDriverConstantBank = 0;

inline int32_t float_index(const glsl_constant_place& place) {
    return place.reg * kRegisterFloats + place.component;
}

// These record their own errors; the second also refuses a program that is not linked.
es2_program* find_program(const es2_context& ctx, GLuint name);
es2_program* find_linked_program(const es2_context& ctx, GLuint name);

void destroy_program(es2_context& ctx, es2_object_header& object);
void release_current_program(es2_context& ctx);

}  // namespace k17::es2
