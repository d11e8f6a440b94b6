// Finds the program for a draw's state, or builds it in place of the one least recently used.
#include "program/cache.h"

namespace k17::es1 {
namespace {

using Node = es1_program_cache_node;

void clear_lighting_bits(TransformBits& bits) {
    bits.normalize = bits.light_count = 0;
    bits.all_directional = bits.no_directional = bits.no_spot = false;
    bits.no_ambient = bits.no_diffuse = bits.no_specular = false;
}

// Drops state that cannot show in the text, and adds what shapes it from outside the key.
es1_state_key normalised_key(const es1_context& ctx) {
    es1_state_key key = as_generated(ctx.key);
    TransformBits& transform = key.transform_bits;
    RasterBits& raster = key.raster_bits;
    raster.point_attenuation = ctx.points.attenuated;
    if (transform.lighting) {
        raster.light_types = ctx.lighting.packed_types;
    } else {
        raster.normalize_generated = transform.normalize && !transform.no_generation;
        clear_lighting_bits(transform);
    }
    if (!transform.palette) transform.vertex_units = 0;
    for (int unit = 0; unit < kTextureUnits; ++unit) {
        if (key.unit_bits[unit].enabled) continue;
        key.unit_env[unit] = {};
        key.unit_bits[unit] = {};
    }
    return key;
}

// A node outside both tree and list; null without memory.
Node* take_node(es1_program_cache& cache) {
    if (cache.count < cache.capacity) {
        Node* node = os_new<Node>();
        if (node) ++cache.count;
        return node;
    }
    const es1_state_key oldest = cache.sentinel.next->entry.key;
    Node* node = es1_tree_remove(cache, oldest);
    node->unlink();
    delete_program_objects(node->entry);
    return node;
}

void build_entry(es1_context& ctx, es1_program_entry& entry, const es1_state_key& key) {
    es1_build_program(ctx, entry, key);
    entry.serial = ++ctx.cache->builds;
    if (entry.result == BuildResult::Linked) es1_bind_program_locations(ctx, entry);
}

// es2core only pretends to build a program while it is infinitely fast, and drops the draw.
bool es2_infinitely_fast(const es1_context& ctx) {
    return ctx.settings->flags0.has(PanelFlag0::InfiniteFastDriver);
}

// The key's entry, which becomes the most recently used; null without memory, or where it would
// have to be built while es2core is infinitely fast.
es1_program_entry* find_or_build(es1_context& ctx, const es1_state_key& key) {
    if (!ctx.cache) es1_program_cache_create(ctx);
    if (!ctx.cache) return nullptr;
    es1_program_cache& cache = *ctx.cache;

    Node* node = es1_tree_find(cache, key);
    if ((!node || node->entry.result == BuildResult::OutOfMemory) && es2_infinitely_fast(ctx))
        return nullptr;
    if (node) {
        node->unlink();
        if (node->entry.result == BuildResult::OutOfMemory) build_entry(ctx, node->entry, key);
    } else {
        node = take_node(cache);
        if (!node) return nullptr;
        build_entry(ctx, node->entry, key);
        es1_tree_insert(cache, *node);
    }
    node->link_before(cache.sentinel);
    return &node->entry;
}

// What the normalised key is made from, as it was when the current entry was chosen.
SelectedFrom selection_inputs(const es1_context& ctx) {
    return {ctx.key, ctx.lighting.packed_types, ctx.points.attenuated};
}

bool selected_from(const es1_context& ctx) {
    const SelectedFrom& selected = ctx.selected_from;
    return same_keys(selected.key, ctx.key) && selected.light_types == ctx.lighting.packed_types &&
           selected.point_attenuation == ctx.points.attenuated;
}

void es1_program_lookup(es1_context& ctx) {
    const Bypass& bypass = ctx.bypass;
    if (!bypass.selected_from && ctx.current_entry && selected_from(ctx)) return;
    ctx.selected_from = selection_inputs(ctx);
    const es1_state_key key = normalised_key(ctx);
    if (!bypass.current_program && ctx.current_entry && same_keys(ctx.current_entry->key, key))
        return;

    es1_program_entry* entry = find_or_build(ctx, key);
    if (!entry && es2_infinitely_fast(ctx)) {
        ctx.current_entry = nullptr;
        return;
    }
    const BuildResult result = entry ? entry->result : BuildResult::OutOfMemory;
    if (result == BuildResult::Linked) {
        ctx.current_entry = entry;
        gl2.glUseProgram(entry->program);
        if (uint8_t asked = 1; es1_log_switch.compare_exchange_strong(asked, 0))
            es1_write_program_logs(ctx);
        return;
    }

    ctx.current_entry = nullptr;
    gl2.glUseProgram(0);
    if (result == BuildResult::LinkFailed) es1_set_error(GL_INVALID_OPERATION);
    if (result == BuildResult::OutOfMemory) es1_set_error(GL_OUT_OF_MEMORY);
}

}  // namespace

// After a failure, the first draw tries again.
void es1_program_cache_create(es1_context& ctx) {
    ctx.cache = os_new<es1_program_cache>();
    ctx.current_entry = nullptr;
}

void es1_program_cache_destroy(es1_context& ctx) {
    if (!ctx.cache) return;
    Node& sentinel = ctx.cache->sentinel;
    for (Node* node = sentinel.next; node != &sentinel;) os_delete(std::exchange(node, node->next));
    os_delete(std::exchange(ctx.cache, nullptr));
}

void es1_select_program(es1_context& ctx) { es1_program_lookup(ctx); }

}  // namespace k17::es1
