// Blending, logic operations and the write mask.
#pragma once

#include <span>

#include "fragment/interpolation.h"
#include "gpu/bypass.h"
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

    // Merges the colours of a batch's quads into the first sample of their lanes, in order, as
    // write() would one quad at a time, after clamping them to 0 to 1. Quad i starts at lane 4i.
    void write_quads(std::span<const QuadOrigin> quads, const QuadMask* lanes,
                     const Vec4Lanes& colors) const {
        (this->*write_quads_)(quads, lanes, colors);
    }

private:
    using Write = void (ColorUnit::*)(int x, int y, int sample, QuadMask lanes,
                                      const Rgba4& color) const;
    using WriteQuads = void (ColorUnit::*)(std::span<const QuadOrigin> quads, const QuadMask* lanes,
                                           const Vec4Lanes& colors) const;
    struct Writers {
        Write quad;
        WriteQuads batch;
    };

    // The batch's loop with the write of each quad fixed at compile time.
    template <Write Each>
    void write_each(std::span<const QuadOrigin> quads, const QuadMask* lanes,
                    const Vec4Lanes& colors) const;
    template <Write Each>
    static Writers writers() {
        return {Each, &ColorUnit::write_each<Each>};
    }

    // What the state asks for: plain stores, or blending with equations that may be fixed at
    // compile time, each as its own function.
    template <class Size>
    void replace(int x, int y, int sample, QuadMask lanes, const Rgba4& color) const;
    template <class RgbEquation, class AlphaEquation, class Size>
    void blend(int x, int y, int sample, QuadMask lanes, const Rgba4& color) const;
    void merge(int x, int y, int sample, QuadMask lanes, const Rgba4& color) const;

    template <class RgbEquation, class AlphaEquation>
    Writers choose_blend(bool sized) const;
    Writers choose_replace(bool sized) const;
    template <class Size>
    void store(int x, int y, int sample, QuadMask lanes, Uint4 words) const;
    template <class Size>
    Uint4 load(int x, int y, int sample, QuadMask lanes) const;
    Writers choose_write(const ::gpu::Bypass& off) const;

    const ColorState& state_;
    QuadAccess target_;
    PackedCodec codec_;
    std::uint32_t written_bits_ = 0;
    bool stores_whole_words_;  // the write mask covers every bit of a word
    Write write_;
    WriteQuads write_quads_;
};

}  // namespace k17::gpu
