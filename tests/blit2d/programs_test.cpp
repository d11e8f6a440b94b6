// The hand-written microcode keeps the rules that the interpreter does not depend on.
#include "programs.h"

#include <gtest/gtest.h>

#include "microcode_validator.h"

namespace {

void expect_valid(const n2d_program& program, size_t vertex_words, size_t pixel_words) {
    EXPECT_EQ(k17::test::validate_microcode(program.vertex), "");
    EXPECT_EQ(k17::test::validate_microcode(program.pixel), "");
    EXPECT_EQ(program.vertex.size(), vertex_words);
    EXPECT_EQ(program.pixel.size(), pixel_words);
}

TEST(Programs, AreValidMicrocodeOfTheirReservedLength) {
    const struct {
        const char* name;
        const n2d_program& program;
        size_t vertex_words, pixel_words;
    } programs[] = {{"blit", kBlitProgram, 27, 12},
                    {"24-bit blit", kBlit24Program, 27, 36},
                    {"overlapping copy", kOverlappingCopyProgram, 18, 12},
                    {"gradient", kGradientProgram, 24, 6},
                    {"batch", kBatchProgram, 18, 6},
                    {"single line", kSingleLineProgram, 18, 6},
                    {"rotated blit", kRotatedBlitProgram, 33, 12}};
    for (const auto& row : programs) {
        SCOPED_TRACE(row.name);
        expect_valid(row.program, row.vertex_words, row.pixel_words);
    }

    const struct {
        uint32_t key;
        size_t pixel_words, masked_pixel_words;
    } composites[] = {{kCompositeCopy, 15, 24},
                      {kCompositeCopy | kCompositeKeyed, 27, 36},
                      {kCompositeFade, 21, 30},
                      {kCompositeOver, 21, 30},
                      {kCompositeFadeOver, 24, 33},
                      {kCompositeFade | kCompositeKeyed, 33, 42},
                      {kCompositeOver | kCompositeKeyed, 33, 42},
                      {kCompositeFadeOver | kCompositeKeyed, 36, 45}};
    for (const auto& row : composites) {
        SCOPED_TRACE(row.key);
        expect_valid(n2d_composite_program(row.key), 36, row.pixel_words);
        expect_valid(n2d_composite_program(row.key | kCompositeMasked), 45, row.masked_pixel_words);
    }
}

}  // namespace
