// Blending, logic operations and the write mask.
#pragma once

#include "gpu/render_state.h"
#include "pixels/packed_quads.h"

namespace k17::gpu {

class ColorUnit {
public:
    ColorUnit(const ColorState& state, const Image& target);

    // Whether write() can change anything.
    bool active() const { return written_bits_ != 0; }

    // Merges colours from 0 to 1 into one sample of the given lanes.
    void write(int x, int y, int sample, QuadMask lanes, const Rgba4& color) const;

private:
    Float4 factor(BlendFactor which, int channel, const Rgba4& source, const Rgba4& stored) const;
    Float4 blend(const BlendEquation& equation, int channel, const Rgba4& source,
                 const Rgba4& stored) const;

    const ColorState& state_;
    QuadAccess target_;
    PackedCodec codec_;
    std::uint32_t written_bits_ = 0;
};

}  // namespace k17::gpu
