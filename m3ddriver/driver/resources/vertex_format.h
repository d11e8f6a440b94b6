// The fields of the vertex format flags, and the layout of a vertex that follows from them:
// position, normal, diffuse colour, specular colour, and the sets of texture coordinates.
#pragma once

#include "d3dm_commands.h"

namespace k17::d3dm {

struct VertexFormat {
    static constexpr uint32_t kWordBytes = 4;
    static constexpr uint32_t kMaxSets = 4;

    // The fields: one of the position kinds, one of the normal kinds, the set count that
    // coordinate_sets() writes, and each set's size code that coordinate_size() writes.
    static constexpr uint32_t kPositionKindMask = 0x7;
    static constexpr uint32_t kNormalKindMask = 0x38;
    static constexpr uint32_t kSetCountMask = 0x7;
    static constexpr uint32_t kSizeCodeMask = (1u << kBitsPerCoordinateSet) - 1;

    uint32_t flags = 0;

    constexpr uint32_t position_kind() const { return flags & kPositionKindMask; }
    constexpr uint32_t normal_kind() const { return flags & kNormalKindMask; }
    constexpr uint32_t set_count() const { return flags >> kCoordinateCountShift & kSetCountMask; }

    constexpr bool valid() const {
        constexpr uint32_t kMustBeZero = 0xF800;
        return position_kind() <= kWindowPositionFloat && normal_kind() <= kNormalFixed &&
               set_count() <= kMaxSets && !(flags & kMustBeZero);
    }

    constexpr bool pretransformed() const { return position_kind() >= kWindowPositionFixed; }
    constexpr bool fixed_position() const {
        return position_kind() == kPositionFixed || position_kind() == kWindowPositionFixed;
    }
    constexpr uint32_t position_components() const { return pretransformed() ? 4 : 3; }
    constexpr bool has_normal() const { return normal_kind() != 0; }
    constexpr bool has_diffuse() const { return flags & kDiffuse; }
    constexpr bool has_specular() const { return flags & kSpecular; }
    constexpr bool fixed_set(uint32_t set) const { return flags & fixed_coordinates(set); }

    // 0 for a set that the vertex does not have.
    constexpr uint32_t components(uint32_t set) const {
        constexpr uint32_t kBySizeCode[] = {2, 3, 2, 1};
        if (set >= set_count()) return 0;
        return kBySizeCode[flags >> (kCoordinateSizeShift + kBitsPerCoordinateSet * set) &
                           kSizeCodeMask];
    }

    constexpr uint32_t set_offset(uint32_t set) const {
        uint32_t words = position_components() + 3 * has_normal() + has_diffuse() + has_specular();
        for (uint32_t earlier = 0; earlier < set; ++earlier) words += components(earlier);
        return kWordBytes * words;
    }

    constexpr uint32_t stride() const { return set_offset(set_count()); }
    constexpr uint32_t attribute_count() const {
        return 1 + has_normal() + has_diffuse() + has_specular() + set_count();
    }
};

}  // namespace k17::d3dm
