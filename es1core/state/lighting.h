// Lights, the light model and the material, with the values derived from them.
#pragma once

#include "core/sent_state.h"
#include "math/values.h"

namespace k17::es1 {

struct es1_context;

inline constexpr int kLights = 8;
inline constexpr uint32_t kAllLights = (1u << kLights) - 1;
inline constexpr float kNoSpotCutoff = 180.0f;
inline constexpr Vec4 kOpaqueBlack = {0, 0, 0, 1};
inline constexpr Vec4 kWhite = {1, 1, 1, 1};

enum class LightType : uint32_t { None, Directional, Point, Spot };

// Positions and directions are in eye coordinates.
struct es1_light {
    Vec4 ambient = kOpaqueBlack;
    Vec4 diffuse = kOpaqueBlack;
    Vec4 specular = kOpaqueBlack;
    Vec4 position = {0, 0, 1, 0};  // x, y and z divided by a non-zero w
    Vec4 homogeneous_position = {0, 0, 1, 0};
    Vec3 direction = {0, 0, 1};  // towards a directional light
    Vec3 half_vector = {0, 0, 1};
    Vec3 spot_direction = {0, 0, -1};
    Vec3 unit_spot_direction = {0, 0, -1};
    float spot_exponent = 0;
    float spot_cutoff = kNoSpotCutoff;
    float spot_cosine = -1;
    float constant_attenuation = 1;
    float linear_attenuation = 0;
    float quadratic_attenuation = 0;
    Vec4 ambient_product = {};
    Vec4 diffuse_product = {};
    Vec4 specular_product = {};
    LightType type = LightType::None;
};

struct Material {
    Vec4 ambient = {0.2f, 0.2f, 0.2f, 1};
    Vec4 diffuse = {0.8f, 0.8f, 0.8f, 1};
    Vec4 specular = kOpaqueBlack;
    Vec4 emission = kOpaqueBlack;
    float shininess = 0;
};

// When the inputs of what a lit draw derives last changed, on the context's change clock. A
// light's type follows its enable, position and cutoff; its zero-product masks and products follow
// its enable and colours, and every light's follow the material colours and colour material.
struct LightingStamps {
    Stamp types[kLights] = {};
    Stamp colors[kLights] = {};
    Stamp material = 0;
    Stamp scene_color = 0;  // the light-model ambient, the material ambient and emission
    Stamp any = 0;          // the latest of those above
};

// The masks have a bit per light.
struct LightingState {
    uint32_t enabled = 0;
    uint32_t directional = 0;
    uint32_t point = 0;
    uint32_t spot = 0;
    uint32_t zero_ambient = 0;
    uint32_t zero_diffuse = 0;
    uint32_t zero_specular = 0;
    uint32_t packed_types = 0;  // kLightTypeBits for each enabled light, in light order
    LightingStamps changed;
    Stamp derived_at = 0;  // when the types, masks, products and scene colour were made
    es1_light lights[kLights];

    bool two_sided = false;
    Vec4 model_ambient = {0.2f, 0.2f, 0.2f, 1};
    Vec4 scene_color = {};
    Material material;

    bool is_enabled(int light) const { return enabled >> light & 1; }

    // Programs number the enabled lights from 0: `visit` gets that slot and the light.
    template <class Visit>
    void for_each_enabled(Visit visit) const {
        int slot = 0;
        for (int light = 0; light < kLights; ++light)
            if (is_enabled(light)) visit(slot++, lights[light]);
    }
};

void init_lighting(es1_context& ctx);

// What a setter stamps when it changes an input of the derived values.
void stamp_light_type(es1_context& ctx, int light);
void stamp_light_colors(es1_context& ctx, int light);
void stamp_material(es1_context& ctx);
void stamp_scene_color(es1_context& ctx);

// Brings the derived values, and the key's lighting bits, up to date for a lit draw.
void update_lighting(es1_context& ctx);

}  // namespace k17::es1
