// Keeps the back end's vertex program and its constants in step with a context's state.
#pragma once

#include "binding/fog_parameters.h"
#include "d3dm_ddi.h"
#include "formats.h"
#include "translator/cache.h"

namespace k17::d3dm {

// Where a vertex program leaves these for the pixel program, after the texture coordinates.
inline constexpr int32_t kFogInterpolant = kStageCount;
inline constexpr int32_t kPositionCopyInterpolant = kStageCount + 1;

struct vertex_program_binding {
    vertex_program_binding() = default;
    vertex_program_binding(const vertex_program_binding&) = delete;
    virtual ~vertex_program_binding();
    // The context's pixel binding must be ready.
    virtual d3dm_result init(d3dm_context& owner);

    // Answers the program that it has bound, linked to `pixel`, or null when none could be made.
    const fft_vertex_program* prepare(const fft_pixel_program& pixel);
    // Whether the last prepare that answered null could not allocate.
    bool short_of_memory = false;
    // The program of the binning pass, which computes the position only.
    const fft_vertex_program& utility_program_for(const fft_vertex_program& program) const;

    d3dm_context* context = nullptr;
    fft_vertex_cache cache;
    fft_vertex_key key{};
    ProgramPtr<fft_vertex_program> position_program, texture_program;
    std::array<ProgramPtr<fft_vertex_program>, 3> utility_programs;  // by PositionSpace
    FogParameters fog;
    std::array<int32_t, 16> attribute_map{};  // by descriptor of the stream: its input register

private:
    void update_key();
    void update_fog();
    fft_vertex_program* find_or_make(const fft_pixel_program& pixel);
    void bind(fft_vertex_program& program);
    void load_constants(fft_vertex_program& program);

    // What the back end's vertex constants were last computed for and from. The render states
    // that feed them do so only through these two values.
    struct LoadedConstants {
        const fft_vertex_program* program = nullptr;
        ColorBytes ambient{};
        std::array<uint32_t, 4> fog{};
    } loaded_;
};

}  // namespace k17::d3dm
