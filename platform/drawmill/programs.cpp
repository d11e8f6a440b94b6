// Program objects, made of linked GLSL or of microcode, and the constants and textures they read.
#include "programs.h"

#include <bit>
#include <cstring>
#include <vector>

#include "boundary.h"
#include "context.h"
#include "glslfront.h"
#include "gpu/microcode_program.h"

using namespace k17;
using namespace k17::drawmill;

namespace {

// False when a record names a register that does not exist.
bool load_record(const dw_link_record& record, gpu::MicrocodeConstants& constants) {
    if (record.type == DW_LINK_FLOAT && record.id < constants.literals.size()) {
        constants.literals[record.id] = std::bit_cast<std::array<float, 4>>(record.value);
    } else if (record.type == DW_LINK_INTEGER && record.id < constants.loops.size()) {
        const auto value = std::bit_cast<std::array<int32_t, 4>>(record.value);
        constants.loops[record.id] = {value[0], value[1], value[2]};
    } else if (record.type == DW_LINK_BOOLEAN && record.id < constants.bools.size()) {
        constants.bools[record.id] = record.value[0] != 0;
    } else {
        return false;
    }
    return true;
}

struct MicrocodeSource {
    std::vector<uint32_t> image;
    std::vector<dw_link_record> records;

    bool operator==(const MicrocodeSource& other) const {
        return image == other.image && std::ranges::equal(std::as_bytes(std::span(records)),
                                                          std::as_bytes(std::span(other.records)));
    }
};

// The Direct3D Mobile driver passes all its programs through one program object, setting it anew
// for every draw. So the last few are kept decoded.
template <class Program, auto Decode>
class MicrocodeStage {
public:
    MicrocodeSource source;

    // Null when the source is missing or malformed.
    std::shared_ptr<const Program> program() {
        auto found = std::ranges::find(recent_, source, &Entry::source);
        if (found == recent_.end()) {
            if (recent_.size() == kKept) recent_.pop_back();
            found = recent_.insert(recent_.end(), {source, decode()});
        }
        std::rotate(recent_.begin(), found, found + 1);
        return recent_.front().program;
    }

private:
    static constexpr std::size_t kKept = 32;

    struct Entry {
        MicrocodeSource source;
        std::shared_ptr<const Program> program;
    };

    std::shared_ptr<const Program> decode() const {
        gpu::MicrocodeConstants constants;
        for (const dw_link_record& record : source.records) {
            if (!load_record(record, constants)) return nullptr;
        }
        return Decode(source.image, constants);
    }

    std::vector<Entry> recent_;  // most recently used first
};

}  // namespace

struct dw_gpuprogram {
    Executable glsl;  // empty while it is made of microcode
    MicrocodeStage<gpu::VertexProgram, gpu::make_microcode_vertex_program> vertex;
    MicrocodeStage<gpu::FragmentProgram, gpu::make_microcode_fragment_program> fragment;

    Executable executable() {
        return glsl.vertex ? glsl : Executable{vertex.program(), fragment.program()};
    }
};

dw_gpuprogram* dw_gpuprogram_alloc(dw_context*) { return new (std::nothrow) dw_gpuprogram; }

void dw_gpuprogram_free(dw_context*, dw_gpuprogram* program) { delete program; }

int32_t dw_gpuprogram_setshaderbinary_and_linkerdata(dw_context*, dw_gpuprogram* program,
                                                     const glsl_linker_data* linked) {
    if (!linked || !linked->vertex_program || !linked->fragment_program) return DW_ERROR_INVALID;
    program->glsl = {linked->vertex_program, linked->fragment_program};
    return DW_OK;
}

int32_t dw_gpuprogram_setshaderbinary(dw_context*, dw_gpuprogram* program, int32_t count,
                                      const int32_t* kinds, const uint32_t* const* microcode,
                                      const uint32_t* lengths) {
    for (int32_t i = 0; i < count; ++i) {
        const bool known = kinds[i] == DW_SHADER_VERTEX || kinds[i] == DW_SHADER_FRAGMENT ||
                           up_to(kinds[i], DW_SHADER_BINNED_VERTEX);
        if (!known || !microcode[i]) return DW_ERROR_INVALID;
    }
    program->glsl = {};
    return guarded([&] {
        for (int32_t i = 0; i < count; ++i) {
            if (kinds[i] < DW_SHADER_VERTEX) continue;
            MicrocodeSource& source =
                kinds[i] == DW_SHADER_VERTEX ? program->vertex.source : program->fragment.source;
            source.image.assign(microcode[i], microcode[i] + lengths[i]);
        }
        return DW_OK;
    });
}

int32_t dw_gpuprogram_setlinkerdata(dw_context*, dw_gpuprogram* program,
                                    const dw_linker_data* data) {
    if (!data || (data->vertex_record_count && !data->vertex_records) ||
        (data->pixel_record_count && !data->pixel_records)) {
        return DW_ERROR_INVALID;
    }
    return guarded([&] {
        program->vertex.source.records.assign(data->vertex_records,
                                              data->vertex_records + data->vertex_record_count);
        program->fragment.source.records.assign(data->pixel_records,
                                                data->pixel_records + data->pixel_record_count);
        return DW_OK;
    });
}

// After a failure nothing draws, rather than the program that was loaded before.
int32_t dw_gpuprogram_loadexecutable(dw_context* context, dw_gpuprogram* program, int32_t) {
    context->executable = {};
    if (!program) return DW_ERROR_INVALID;
    return guarded([&] {
        context->executable = program->executable();
        return context->executable.vertex && context->executable.fragment ? DW_OK
                                                                          : DW_ERROR_INVALID;
    });
}

int32_t dw_gpuprogram_loadconstants(dw_context* context, int32_t bank, int32_t stage, int32_t first,
                                    int32_t components, int32_t count, const float* values) {
    if (bank != 0 || !up_to(stage, DW_STAGE_FRAGMENT) || first < 0 || !up_to(components, 4) ||
        count < 0) {
        return DW_ERROR_INVALID;
    }
    gpu::Constants& constants = context->constants[stage];
    if (first + 4 * (int64_t{count} - 1) + components > std::ssize(constants))
        return DW_ERROR_INVALID;
    for (int element = 0; element < count; ++element) {
        std::copy_n(values + 4 * element, components, constants.data() + first + 4 * element);
    }
    return DW_OK;
}

int32_t dw_gpuprogram_loadsamplers(dw_context* context, int32_t count, const int32_t* slots,
                                   dw_texture* const* textures) {
    for (int32_t i = 0; i < count; ++i) {
        if (!up_to(slots[i], gpu::kMaxTextureSlots - 1)) return DW_ERROR_INVALID;
    }
    for (int32_t i = 0; i < count; ++i) {
        context->textures.load(slots[i], textures[i] ? as_texture(textures[i]).self : nullptr);
    }
    return DW_OK;
}
