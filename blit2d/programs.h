// The GPU programs of the drawing operations, and the constants and fetch slots that they read.
#pragma once

#include <cstdint>
#include <span>

struct n2d_program {
    std::span<const uint32_t> vertex;
    std::span<const uint32_t> pixel;
    uint32_t control;
};

// Offsets in words; four words make one constant register.
enum class Constant : uint32_t {
    ColorKey = 16,
    Two = 38,
    Numbers = 40,  // 100000, 0.5, 0, 1
    Foreground = 44,
    KeyTolerance = 60,
    GlobalAlpha = 64,
    Fractions = 68,
    // Half the size and the centre of the destination, or of the source where the matrix places the
    // square.
    Placement = 72,
    Matrix = 76,
    DestinationSize = 88,  // its reciprocal
    MaskPlacement = 92,
    ColorCurves = 124,
    TexelWidth = 142,  // of a 24-bit source
    SourcePlacement = 152,
    LowBits = 160,
    HighBits = 164,
};

enum class FetchSlot : uint32_t {
    Vertices,
    Source,
    Destination,
    Mask,
    GradientColors = Destination
};

extern const n2d_program kBlitProgram;
extern const n2d_program kBlit24Program;
extern const n2d_program kOverlappingCopyProgram;
extern const n2d_program kGradientProgram;
extern const n2d_program kBatchProgram;
extern const n2d_program kSingleLineProgram;
extern const n2d_program kRotatedBlitProgram;

// A composite key is one of the four ways to combine, plus either flag or both.
enum CompositeKey : uint32_t {
    kCompositeKeyed = 1,
    kCompositeMasked = 2,
    kCompositeCopy = 4,
    kCompositeFade = 8,  // mixes by the global alpha
    kCompositeOver = 16,
    kCompositeFadeOver = 32,
};

const n2d_program& n2d_composite_program(uint32_t key);
