// Gives the constants that a vertex program reads their registers.
#include <array>

#include "translator/cache.h"

namespace k17::d3dm {
namespace {

using enum ConstantKind;

// A run of kinds whose registers stand side by side in const_reg.
struct Place {
    ConstantKind first, last;
    uint32_t word;
    uint32_t words_per_sub;
};

constexpr uint32_t kWordsPerLight = 9;

constexpr Place kPlaces[] = {
    {ClipTransform, ClipTransform, 0, 0},
    {EyeTransform, EyeTransform, 4, 0},
    {NormalTransform, NormalTransform, 8, 0},
    {Projection, Projection, 12, 0},
    {TextureTransform, TextureTransform, 13, 1},
    {GlobalAmbient, GlobalAmbient, 29, 0},
    {MaterialAmbient, MaterialSpecular, 30, 0},
    {MaterialPower, MaterialPower, 33, 0},
    {LightAmbient, LightDirection, 34, kWordsPerLight},
    {LightFalloff, LightFalloff, 39, kWordsPerLight},
    {FogParameters, FogParameters, 178, 0},
    {ViewportScale, ViewportOffset, 179, 0},
    {Zero, ByteScale, 181, 0},
};

constexpr size_t kKindCount = static_cast<size_t>(ViewportOffset) + 1;

// By kind: its row of kPlaces, found once, since every draw asks for every constant's register.
constexpr auto kPlaceOfKind = [] {
    std::array<const Place*, kKindCount> places{};
    for (const Place& place : kPlaces) {
        for (auto kind = static_cast<size_t>(place.first); kind <= static_cast<size_t>(place.last);
             ++kind)
            places[kind] = &place;
    }
    return places;
}();

uint32_t word_of(fft_constant item) {
    const Place* place = kPlaceOfKind[static_cast<size_t>(item.kind)];
    return place->word + item.sub * place->words_per_sub +
           (static_cast<uint32_t>(item.kind) - static_cast<uint32_t>(place->first));
}

void lay_out(fft_vertex_program& program, std::initializer_list<ConstantKind> kinds,
             uint32_t sub = 0) {
    fft_constant_list& list = program.constant_list;
    for (const ConstantKind kind : kinds) {
        program.const_reg[word_of({kind, sub})] = static_cast<int32_t>(program.constant_count);
        program.constant_count += is_matrix(kind) ? kMatrixRegisters : 1;
        if (list.count < program.cache->max_constants) list.items[list.count++] = {kind, sub};
    }
}

void lay_out_lighting(fft_vertex_program& program) {
    for (uint32_t light = 0; light < program.cache->max_lights; ++light) {
        if (!program.key.has_light(vs::kEnabledLights, light)) continue;
        lay_out(program,
                {LightAmbient, LightDiffuse, LightSpecular, LightPosition, LightDirection,
                 LightFalloff},
                light);
    }
    lay_out(program,
            {MaterialAmbient, MaterialDiffuse, MaterialSpecular, MaterialPower, GlobalAmbient});
}

}  // namespace

int32_t fft_vertex_program::register_of(fft_constant item) const {
    return const_reg[word_of(item)];
}

fft_status fft_vertex_layout_constants(fft_vertex_program& program) {
    const fft_vertex_key& key = program.key;
    if (key.transforms_position()) lay_out(program, {ClipTransform});
    if (key.has(vs::kEyeTransforms)) lay_out(program, {EyeTransform, NormalTransform});
    if (key.has(vs::kLighting)) {
        lay_out_lighting(program);
    } else if (key.has(vs::kConstantDiffuse)) {
        lay_out(program, {MaterialDiffuse});
    }
    for (uint32_t set = 0; set < program.cache->max_texcoord_sets; ++set) {
        if (key.outputs_set(set) && texcoord::kTransformed.test(key.texcoord_ctl[set]))
            lay_out(program, {TextureTransform}, set);
    }
    if (key.has(vs::kVertexFog)) lay_out(program, {FogParameters});
    lay_out(program, {Zero, One, Two, Four, Eight, Sixteen, ByteMax, Half, ByteScale, ViewportScale,
                      ViewportOffset});

    if (program.constant_count > program.cache->max_constants) {
        fft_fail(program, fft_status::OutOfConstantSpace);
    } else if (!(program.constant_values = os_make_array<Vector>(program.constant_count))) {
        fft_fail(program, fft_status::OutOfMemory);
    }
    return program.status;
}

}  // namespace k17::d3dm
