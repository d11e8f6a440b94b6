// Keeps the back end's pixel program and its constants in step with a context's state.
#pragma once

#include "binding/fog_parameters.h"
#include "d3dm_ddi.h"
#include "translator/cache.h"

namespace k17::d3dm {

struct pixel_program_binding {
    pixel_program_binding() = default;
    pixel_program_binding(const pixel_program_binding&) = delete;
    virtual ~pixel_program_binding();
    virtual d3dm_result init(d3dm_context& owner);

    // Answers the program that it has bound, or null when none could be made.
    const fft_pixel_program* prepare();
    // Whether the last prepare that answered null could not allocate.
    bool short_of_memory = false;

    d3dm_context* context = nullptr;
    FogParameters fog;
    bool fog_on = false;
    fft_pixel_cache cache;
    // Kept from draw to draw: an operation that the GPU lacks leaves the stage's last one in force.
    fft_pixel_key key{};
    ProgramPtr<fft_pixel_program> constant_color_program, textured_copy_program;

private:
    void update_key();
    void update_fog();
    fft_pixel_program* find_or_make(const fft_pixel_key& wanted);
    void bind(fft_pixel_program& program);
    void load_constants(fft_pixel_program& program) const;
};

}  // namespace k17::d3dm
