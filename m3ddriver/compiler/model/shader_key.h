// Named queries of the shader key, the draw state that a driver may have baked into a program.
// Without a key every flag is clear and no data is written.
#pragma once

#include <array>
#include <cstdint>

#include "model/target.h"

namespace k17::sc {

struct Compiler;

// A vertex element's block of the shader key.
struct ElementFormat {
    std::uint32_t reserved;
    std::uint32_t isSigned;
    std::uint32_t isInteger;
    std::uint32_t signedModeGl;
    std::uint32_t indexNotRounded;
    std::uint32_t dataFormat;
    std::uint32_t exponentAdjust;
    std::uint32_t strideBytes;
    std::uint32_t offsetBytes;
    std::uint32_t reservedEnd;
};
static_assert(sizeof(ElementFormat) == kKeyBlockWords * sizeof(std::uint32_t));

struct ShaderKey {
    static constexpr int kElements = 16;
    static constexpr int kBitSets = 12;
    static constexpr int kBitSetBits = 32;

    std::array<std::uint32_t, kBitSets> bitSets;
    std::uint32_t flags;
    // By vertex element.
    std::array<std::uint32_t, kElements> elementDivisors;
    std::array<std::array<std::uint32_t, kKeyBlockWords>, kElements> elementFormats;
};

bool KeyOutputBit(int index, Compiler* compiler);
bool KeyFlagPixelSkip(Compiler* compiler);
bool KeyFlagPixelPosition(Compiler* compiler);
bool KeyFlagFogDefault(Compiler* compiler);
bool KeyFlagStage0Extra(Compiler* compiler);
bool KeyFlagAlphaKill(Compiler* compiler);
bool KeyFlagPixelKill(Compiler* compiler);
bool KeyFlagPointSizeInput(Compiler* compiler);

// Whether a vertex element is stepped by a divisor, and that divisor.
bool KeyQueryCode30(int element, Compiler* compiler);
std::uint32_t KeyQueryWord13(int element, Compiler* compiler);

// Copies the kKeyBlockWords words of a vertex element's format.
void KeyDataBlock(int element, std::uint32_t* block, Compiler* compiler);

// Fixed answers in the places where a key could supply a value. Each tells whether it wrote one.
inline bool StubMinusOne(int* value) {
    *value = -1;
    return true;
}
inline bool StubSetOne(int* value) {
    *value = 1;
    return true;
}
inline bool StubReturnZero(float*) { return false; }

}  // namespace k17::sc
