// The two program caches are one table with different records.
#include "translator/cache.h"

#include <algorithm>
#include <bit>

namespace k17::d3dm {
namespace {

// The fog registers that a pixel program is taken to use, whether or not it is fogged.
constexpr uint32_t kPixelBaseConstants = 2;

template <class Key>
uint32_t bucket_of(const Key& key, uint32_t bucket_count) {
    const auto words = std::bit_cast<std::array<uint32_t, sizeof key / sizeof(uint32_t)>>(key);
    return fft_hash_words(words, bucket_count);
}

template <class Program>
uint32_t link(fft_cache<Program>& cache, Program* program) {
    const uint32_t bucket = bucket_of(program->key, cache.bucket_count);
    program->next = std::exchange(cache.buckets[bucket], program);
    return bucket;
}

// Takes every program out of `buckets` in turn.
template <class Program, class Action>
void drain(Program** buckets, uint32_t count, Action action) {
    for (Program*& head : std::span(buckets, count)) {
        while (head) action(std::exchange(head, head->next));
    }
}

template <class Program>
void free_program(fft_cache<Program>& cache, Program* program) {
    if (program && cache.on_free) cache.on_free(*program);
    os_delete(program);
}

template <class Program>
void purge(fft_cache<Program>& cache) {
    drain(cache.buckets.get(), cache.bucket_count,
          [&](Program* program) { free_program(cache, program); });
    cache.program_count = 0;
    cache.last_bound = nullptr;
}

// Without memory the old table stays in use.
template <class Program>
void resize(fft_cache<Program>& cache, uint32_t bucket_count) {
    OsArray<Program*> buckets = os_make_array<Program*>(bucket_count);
    cache.status = buckets ? fft_status::Success : fft_status::OutOfMemory;
    if (!buckets) return;
    std::swap(buckets, cache.buckets);
    drain(buckets.get(), std::exchange(cache.bucket_count, bucket_count),
          [&](Program* program) { link(cache, program); });
}

template <class Program>
void create(fft_cache<Program>& cache) {
    cache.program_count = 0;
    cache.last_bound = nullptr;
    cache.rebind = true;
    resize(cache, cache.initial_buckets);
}

template <class Program>
void destroy(fft_cache<Program>& cache) {
    purge(cache);
    cache.buckets.reset();
    cache.bucket_count = 0;
    cache.status = fft_status::Destroyed;
}

template <class Program, class Key>
Program* find(fft_cache<Program>& cache, const Key& key) {
    uint32_t walked = 0;
    for (Program* program = cache.buckets[bucket_of(key, cache.bucket_count)]; program;
         program = program->next, ++walked) {
        if (program->key == key) return program;
    }
    if (walked > cache.chain_limit && cache.bucket_count < cache.max_buckets)
        resize(cache, std::min(cache.bucket_count + cache.grow_buckets, cache.max_buckets));
    return nullptr;
}

template <class Program>
uint32_t insert(fft_cache<Program>& cache, Program* program) {
    if (cache.program_count > cache.max_programs) purge(cache);
    program->sequence = ++cache.program_count;
    return link(cache, program);
}

// `add_buffers` allocates what only this kind of program has, and answers whether it could.
template <class Program, class Cache, class Key, class AddBuffers>
Program* create_program(Cache& cache, const Key& key, AddBuffers add_buffers) {
    cache.status = fft_status::OutOfMemory;
    OsPtr<Program> program = os_make<Program>();
    if (!program) return nullptr;
    program->key = key;
    program->cache = &cache;
    program->constant_list = fft_constant_list_create(cache.max_constants);
    program->max_temps = cache.max_temps;
    program->regmap.lanes = os_make_array<std::array<bool, kLaneCount>>(cache.max_temps);
    if (!program->constant_list.items || !program->regmap.lanes || !add_buffers(*program))
        return nullptr;
    cache.status = fft_status::Success;
    return program.release();
}

template <class Program>
void run_hooks(const fft_cache<Program>& cache, Program& program) {
    if (cache.on_create) cache.on_create(program);
    if (cache.on_layout) cache.on_layout(program);
}

bool allocate_registers(OsArray<int32_t>& registers, uint32_t count) {
    registers = os_make_array<int32_t>(count);
    if (registers) std::fill_n(registers.get(), count, kAbsent);
    return registers != nullptr;
}

}  // namespace

// The rotation starts again after every eleventh word, before it would pass 31.
uint32_t fft_hash_words(std::span<const uint32_t> words, uint32_t bucket_count) {
    constexpr size_t kGroup = 11;
    uint32_t hash = 0;
    for (size_t i = 0; i < words.size(); ++i)
        hash ^= std::rotl(words[i], static_cast<int>(3 * (i % kGroup)));
    return hash % bucket_count;
}

void fft_pixel_cache_create(fft_pixel_cache& cache) { create(cache); }
void fft_pixel_cache_purge(fft_pixel_cache& cache) { purge(cache); }
void fft_pixel_cache_destroy(fft_pixel_cache& cache) { destroy(cache); }

fft_pixel_program* fft_pixel_cache_find(fft_pixel_cache& cache, const fft_pixel_key& key) {
    return find(cache, key);
}

uint32_t fft_pixel_cache_insert(fft_pixel_cache& cache, fft_pixel_program* program) {
    return insert(cache, program);
}

void fft_pixel_cache_entry_free(fft_pixel_cache& cache, fft_pixel_program* program) {
    free_program(cache, program);
}

fft_pixel_program* fft_pixel_program_create(fft_pixel_cache& cache, const fft_pixel_key& key) {
    return create_program<fft_pixel_program>(cache, key, [&](fft_pixel_program& program) {
        program.constant_used = os_make_array<bool>(cache.stage_const_slots);
        return program.constant_used != nullptr;
    });
}

void fft_pixel_program_generate(fft_pixel_cache& cache, fft_pixel_program& program) {
    run_hooks(cache, program);
    // The generator only ever marks constants as used.
    std::fill_n(program.constant_used.get(), cache.stage_const_slots, false);
    program.used_constant_count = 0;
    program.uses_constants = false;
    cache.status = fft_pixel_generate_body(program);

    const std::span used(program.constant_used.get(), cache.stage_const_slots);
    program.used_constant_count = static_cast<uint32_t>(std::ranges::count(used, true));
    program.const_count = kPixelBaseConstants + program.used_constant_count;
    if (program.uses_constants && cache.keep_constant_values && !program.constant_values) {
        program.constant_values = os_make_array<Vector>(cache.stage_const_slots);
        if (!program.constant_values) cache.status = fft_status::OutOfMemory;
    }
}

void fft_vertex_cache_create(fft_vertex_cache& cache) { create(cache); }
void fft_vertex_cache_purge(fft_vertex_cache& cache) { purge(cache); }
void fft_vertex_cache_destroy(fft_vertex_cache& cache) { destroy(cache); }

fft_vertex_program* fft_vertex_cache_find(fft_vertex_cache& cache, const fft_vertex_key& key) {
    return find(cache, key);
}

uint32_t fft_vertex_cache_insert(fft_vertex_cache& cache, fft_vertex_program* program) {
    return insert(cache, program);
}

void fft_vertex_program_free(fft_vertex_cache& cache, fft_vertex_program* program) {
    free_program(cache, program);
}

fft_vertex_program* fft_vertex_program_create(fft_vertex_cache& cache, const fft_vertex_key& key,
                                              d3dm_context* owner) {
    return create_program<fft_vertex_program>(cache, key, [&](fft_vertex_program& program) {
        program.owner = owner;
        return allocate_registers(program.input_map, cache.input_map_size) &&
               allocate_registers(program.aux_map_a, cache.aux_map_a_size) &&
               allocate_registers(program.aux_map_b, cache.aux_map_b_size);
    });
}

void fft_vertex_program_generate(fft_vertex_cache& cache, fft_vertex_program& program) {
    run_hooks(cache, program);
    cache.status = fft_vertex_layout_constants(program);
    if (cache.status == fft_status::Success) cache.status = fft_vertex_generate(program);
}

}  // namespace k17::d3dm
