// The one-pass loop of each pair of texel codes, against the general conversion that goes texel by
// texel through function pointers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "texture/texel_convert.h"
#include "texture/texel_format.h"

namespace k17::es2 {
namespace {

constexpr dw_texel_format kByteCodes[] = {
    DW_TEXEL_L8,       DW_TEXEL_A8,       DW_TEXEL_LA8,      DW_TEXEL_RGB565,   DW_TEXEL_RGBA4444,
    DW_TEXEL_RGBA5551, DW_TEXEL_RGBX8888, DW_TEXEL_RGBA8888, DW_TEXEL_BGRA8888, DW_TEXEL_RGB888};
constexpr dw_texel_format kHalfCodes[] = {DW_TEXEL_RGB16F, DW_TEXEL_RGBX16F, DW_TEXEL_RGBA16F};
constexpr dw_texel_format kFloatCodes[] = {DW_TEXEL_RGB32F, DW_TEXEL_RGBX32F, DW_TEXEL_RGBA32F};

// Floats and halves stay where a conversion to bytes is defined; bytes may be anything.
std::vector<uint8_t> texels_of(int32_t code, int32_t count, std::mt19937& random) {
    const auto stride = static_cast<size_t>(dw_texture_gettexelstride(code));
    std::vector<uint8_t> bytes(stride * count);
    std::uniform_real_distribution<float> unit(-1.5f, 1.5f);
    if (std::ranges::find(kFloatCodes, code) != std::end(kFloatCodes)) {
        for (size_t i = 0; i < bytes.size(); i += sizeof(float)) {
            const float value = unit(random);
            std::memcpy(&bytes[i], &value, sizeof value);
        }
    } else if (std::ranges::find(kHalfCodes, code) != std::end(kHalfCodes)) {
        for (size_t i = 0; i < bytes.size(); i += sizeof(uint16_t)) {
            const uint16_t half = dw_float_to_half_float(unit(random));
            std::memcpy(&bytes[i], &half, sizeof half);
        }
    } else {
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    }
    return bytes;
}

// Odd counts, counts whose last load of eight or eleven texels reaches the end of the run, and
// rows that start off any alignment, in buffers that end where the texels do.
void expect_general_bytes(RowConverter convert, int32_t from, int32_t to, std::mt19937& random) {
    const auto stride = static_cast<size_t>(dw_texture_gettexelstride(to));
    for (const int32_t count : {1, 2, 3, 7, 9, 10, 11, 19, 64, 65, 131}) {
        for (const size_t offset : {0, 1, 3}) {
            SCOPED_TRACE(testing::Message() << from << " to " << to << ", " << count
                                            << " texels at offset " << offset);
            std::vector<uint8_t> source = texels_of(from, count, random);
            source.insert(source.begin(), offset, 0xEE);
            std::vector<uint8_t> general(stride * count + offset, 0xA5);
            std::vector<uint8_t> fast = general;
            ASSERT_TRUE(es2_convert_texels(source.data() + offset, general.data() + offset, count,
                                           from, to));
            convert(source.data() + offset, fast.data() + offset, count);
            ASSERT_EQ(fast, general);
        }
    }
}

// Both kinds of loop; where this host has no loop of its vector instructions for a pair, the
// second is the portable loop again.
TEST(TexelConversion, EveryPairsLoopMatchesTheGeneralConversion) {
    std::vector<int32_t> codes(std::begin(kByteCodes), std::end(kByteCodes));
    codes.insert(codes.end(), std::begin(kHalfCodes), std::end(kHalfCodes));
    codes.insert(codes.end(), std::begin(kFloatCodes), std::end(kFloatCodes));
    std::mt19937 random(17);
    for (const RowLoops loops : {RowLoops::Portable, RowLoops::HostVectors}) {
        for (const int32_t from : codes) {
            for (const int32_t to : codes) {
                const RowConverter convert = row_converter(from, to, loops);
                ASSERT_NE(convert, nullptr) << from << " to " << to;
                expect_general_bytes(convert, from, to, random);
                if (HasFatalFailure()) return;
            }
        }
    }
}

TEST(TexelConversion, CodesWithoutAConversionHaveNoLoop) {
    EXPECT_EQ(row_converter(DW_TEXEL_L16F, DW_TEXEL_RGBA8888, RowLoops::HostVectors), nullptr);
    EXPECT_EQ(row_converter(DW_TEXEL_RGBA8888, DW_TEXEL_DEPTH16, RowLoops::HostVectors), nullptr);
    EXPECT_NE(row_converter(DW_TEXEL_RGB888, DW_TEXEL_RGBX8888, RowLoops::HostVectors), nullptr);
}

}  // namespace
}  // namespace k17::es2
