// The process's one shader compiler, and the way from a generated program to microcode.
#pragma once

#include "d3dm_ddi.h"
#include "drawmill.h"
#include "translator/cache.h"

namespace k17::d3dm {

class compiler_holder {
public:
    compiler_holder() = default;
    compiler_holder(const compiler_holder&) = delete;
    virtual ~compiler_holder();
    virtual d3dm_result create();

    // Gives the program its binding block.
    bool compile(fft_pixel_program& program);
    // Makes the program's first binding block one that feeds `pixel`, compiling only if it has
    // none.
    bool compile(fft_vertex_program& program, const fft_pixel_program& pixel);
    // Whether the compile that failed last could not allocate, which cached programs can mend.
    bool short_of_memory() const { return short_of_memory_; }

    bool listing = false;  // for a debugger to set: prints every program before and after

private:
    struct Job;
    bool run(const Job& job);
    bool fail(bool for_memory);

    sc::CompilerHandle* handle_ = nullptr;
    bool short_of_memory_ = false;
};

// Fills `data` and hands it to the back end's program.
void build_linker_data(dw_context* backend, dw_gpuprogram* program, dw_linker_data& data,
                       const fft_vertex_program& vertex, const fft_vertex_program& utility,
                       const fft_pixel_program& pixel);

}  // namespace k17::d3dm
