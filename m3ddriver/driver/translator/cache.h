// A context's generated programs, by the state that selects them: chained hash tables that grow in
// large steps, and drop everything at once when they hold too much.
#pragma once

#include "translator/pixel_program.h"
#include "translator/vertex_program.h"

namespace k17::d3dm {

// The parameters are set before the cache is created, and the hooks before a program is.
template <class Program>
struct fft_cache {
    uint32_t max_constants = 0;
    uint32_t max_temps = 0;
    uint32_t initial_buckets = 0;
    uint32_t grow_buckets = 0;
    uint32_t chain_limit = 0;  // a miss on a longer chain grows the table
    uint32_t max_buckets = 0;
    uint32_t max_programs = 0;

    OsArray<Program*> buckets;
    uint32_t bucket_count = 0;
    uint32_t program_count = 0;
    Program* last_bound = nullptr;
    bool rebind = false;  // nothing has been bound yet
    fft_status status = fft_status::Success;

    void (*on_create)(Program&) = nullptr;  // assigns the input registers
    void (*on_layout)(Program&) = nullptr;  // assigns the other registers
    void (*on_free)(Program&) = nullptr;
};

struct fft_pixel_cache : fft_cache<fft_pixel_program> {
    uint32_t max_stages = 0;
    uint32_t stage_const_slots = 0;
    bool keep_constant_values = false;
};

struct fft_vertex_cache : fft_cache<fft_vertex_program> {
    uint32_t max_lights = 0;
    uint32_t max_texcoord_sets = 0;
    uint32_t input_map_size = 0, aux_map_a_size = 0, aux_map_b_size = 0;
    uint32_t reserved_param = 0;
};

uint32_t fft_hash_words(std::span<const uint32_t> words, uint32_t bucket_count);

// The calls that can fail leave their result in the cache's status.
void fft_pixel_cache_create(fft_pixel_cache& cache);
void fft_pixel_cache_purge(fft_pixel_cache& cache);
void fft_pixel_cache_destroy(fft_pixel_cache& cache);
fft_pixel_program* fft_pixel_cache_find(fft_pixel_cache& cache, const fft_pixel_key& key);
// Takes the program over, and answers its bucket. May free all the others first.
uint32_t fft_pixel_cache_insert(fft_pixel_cache& cache, fft_pixel_program* program);
fft_pixel_program* fft_pixel_program_create(fft_pixel_cache& cache, const fft_pixel_key& key);
void fft_pixel_program_generate(fft_pixel_cache& cache, fft_pixel_program& program);
// For a program that is not in the cache. Accepts null.
void fft_pixel_cache_entry_free(fft_pixel_cache& cache, fft_pixel_program* program);

void fft_vertex_cache_create(fft_vertex_cache& cache);
void fft_vertex_cache_purge(fft_vertex_cache& cache);
void fft_vertex_cache_destroy(fft_vertex_cache& cache);
fft_vertex_program* fft_vertex_cache_find(fft_vertex_cache& cache, const fft_vertex_key& key);
uint32_t fft_vertex_cache_insert(fft_vertex_cache& cache, fft_vertex_program* program);
fft_vertex_program* fft_vertex_program_create(fft_vertex_cache& cache, const fft_vertex_key& key,
                                              d3dm_context* owner);
void fft_vertex_program_generate(fft_vertex_cache& cache, fft_vertex_program& program);
void fft_vertex_program_free(fft_vertex_cache& cache, fft_vertex_program* program);

// Owns a program that is not in its cache.
struct ProgramFree {
    void operator()(fft_pixel_program* program) const {
        fft_pixel_cache_entry_free(*program->cache, program);
    }
    void operator()(fft_vertex_program* program) const {
        fft_vertex_program_free(*program->cache, program);
    }
};

template <class Program>
using ProgramPtr = std::unique_ptr<Program, ProgramFree>;

}  // namespace k17::d3dm
