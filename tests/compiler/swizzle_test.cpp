// The algebra of selector words and write masks, and the components that each opcode reads.
#include "core/swizzle.h"

#include "core_fixture.h"

namespace k17::sc {
namespace {

TEST(SwizzleAlgebra, SelectorWords) {
    EXPECT_EQ(SwizzleCompose(Swizzle(0x00010203), Swizzle(0x04000004)).word(), 0x04030304u);
    EXPECT_EQ(SwizzleFillFirst(Swizzle(0x01040204)).word(), 0x01020202u);
    EXPECT_EQ(SwizzleRestrictToMask(Swizzle::Identity(), CompSet(0x01000001)).word(), 0x03040400u);
    EXPECT_EQ(SwizzleIdentityForMask(WriteMask(0x00020100)).word(), 0x03040400u);

    EXPECT_TRUE(SwizzleIsSplat(Swizzle::None()));
    EXPECT_EQ(SwizzleSingleSelector(Swizzle::None()), -1);
    EXPECT_EQ(SwizzleSingleSelector(Swizzle(0x04020402)), kZ);
    EXPECT_EQ(SwizzleSingleSelector(Swizzle(0x04020401)), -1);

    const Swizzle xAndY(0x04040100), yAndZ(0x04020104);
    EXPECT_TRUE(SwizzleCompatible(xAndY, yAndZ));
    EXPECT_FALSE(SwizzleCompatible(xAndY, Swizzle::Splat(kY)));
    EXPECT_TRUE(SwizzleCovers(Swizzle::Identity(), yAndZ));
    EXPECT_FALSE(SwizzleCovers(xAndY, yAndZ));
}

TEST(SwizzleAlgebra, ConstantComponentsSurviveMaskOperations) {
    EXPECT_EQ(MaskIntersect(WriteMask(0x02000000), WriteMask::None()).word(), 0x02010101u);
    EXPECT_EQ(MaskUnion(WriteMask(0x03010101), WriteMask(0x00000101)).word(), 0x03000101u);
    EXPECT_EQ(MaskSubtract(WriteMask(0x02000000), WriteMask(0x02010100)).word(), 0x02000001u);
    EXPECT_EQ(MaskSingleComponent(WriteMask(0x01010100)), kX);
    EXPECT_EQ(MaskSingleComponent(WriteMask(0x01010102)), -1);
    EXPECT_EQ(MaskFromWriteMask(WriteMask(0x03020100)).word(), 0x01010001u);
    EXPECT_EQ(CompSetFromMask(WriteMask(0x03020100)).word(), 0x00000001u);
    EXPECT_EQ(MaskOfSwizzleSources(Swizzle(0x04030304)).word(), 0x00010101u);
    EXPECT_TRUE(MaskHasThreePlus(CompSet(0x00010101)));
    EXPECT_FALSE(MaskHasThreePlus(CompSet(0x00000101)));
}

using ComponentsRead = CoreFixture;

TEST_F(ComponentsRead, FollowTheOpcodesRule) {
    const struct {
        Op op;
        int source;
        unsigned read;  // When only x is written.
    } cases[] = {
        {Op::Add, 2, 0b0001},
        {Op::Dot3, 1, 0b0111},
        {Op::Dot4, 2, 0b1111},
        {Op::Dot2Add, 1, 0b0011},
        {Op::Dot2Add, 3, 0b0100},
        {Op::Lit, 1, 0b1011},
        {Op::MulS, 1, 0b1000},
        {Op::MulS, 2, 0b0001},
        {Op::Max4, 1, 0b1111},
        {Op::Cube, 2, 0b1111},
        {Op::DotPairs, 6, 0b0100},
        {Op::Store, 2, 0b0001},
        {Op::ResourceUnaryA, 1, 0b0011},
        {Op::Sample, 1, 0b0111},
    };
    for (const auto& c : cases) {
        const IrInstruction* inst = InstCreate(c.op, compiler);
        EXPECT_EQ(OperandComponentsRead(inst, c.source, cfg, WriteMask::Only(kX)).bits(), c.read)
            << static_cast<int>(c.op);
    }
}

TEST_F(ComponentsRead, OfASampleDependOnTheSamplerAndPassThroughTheSelectors) {
    IrInstruction* sample = InstCreate(Op::Sample, compiler);
    sample->classData.slotNumber = 3;
    cfg->inputTable[3].type = Dimension::D1Array;
    EXPECT_EQ(OperandComponentsRead(sample, 1, cfg, WriteMask::All()).bits(), 0b0101u);
    sample->operand(1).select = {kW, kX, kUnused, kY};
    EXPECT_EQ(OperandComponentsForMask(sample, 1, CompSet::All(), cfg).bits(), 0b1000u);
}

// An indexed fetch reads as many coordinates as its sampler has dimensions.
TEST_F(ComponentsRead, OfAnIndexedFetchFollowItsDimensions) {
    constexpr struct {
        int code;
        std::uint32_t read;
    } kCases[] = {{FetchFields::kDimension1D, 0b0001},
                  {FetchFields::kDimension2D, 0b0011},
                  {FetchFields::kDimension3D, 0b0111}};
    IrInstruction* fetch = InstCreate(Op::DoublyIndexedFetchA, compiler);
    for (const auto& c : kCases) {
        fetch->classData.fetch.dimension = c.code;
        EXPECT_EQ(OperandComponentsRead(fetch, 1, cfg, WriteMask::All()).bits(), c.read) << c.code;
    }
}

}  // namespace
}  // namespace k17::sc
