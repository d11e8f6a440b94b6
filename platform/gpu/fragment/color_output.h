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
    void write(int x, int y, int sample, QuadMask lanes, const Rgba4& color) const {
        (this->*write_)(x, y, sample, lanes, color);
    }

private:
    using Write = void (ColorUnit::*)(int x, int y, int sample, QuadMask lanes,
                                      const Rgba4& color) const;

    // What the state asks for: plain stores, or blending with equations that may be fixed at
    // compile time, each as its own function.
    template <class Size>
    void replace(int x, int y, int sample, QuadMask lanes, const Rgba4& color) const;
    template <class RgbEquation, class AlphaEquation, class Size>
    void blend(int x, int y, int sample, QuadMask lanes, const Rgba4& color) const;
    void merge(int x, int y, int sample, QuadMask lanes, const Rgba4& color) const;

    template <class RgbEquation, class AlphaEquation>
    Write choose_blend() const;
    Write choose_replace() const;
    template <class Size>
    void store(int x, int y, int sample, QuadMask lanes, Uint4 words) const;
    template <class Size>
    Uint4 load(int x, int y, int sample, QuadMask lanes) const;
    Write choose_write() const;

    const ColorState& state_;
    QuadAccess target_;
    PackedCodec codec_;
    std::uint32_t written_bits_ = 0;
    Write write_;
};

}  // namespace k17::gpu
