// The listing of microcode, on images written by hand.
#include <gmock/gmock.h>

#include <random>

#include "microcode_builder.h"
#include "microcode_listing.h"

namespace k17::test {
namespace {

using namespace microcode;
using namespace microcode::build;
using testing::HasSubstr;
using testing::Not;

constexpr std::array<uint32_t, 6> kCopy{0x00001001, 0x00002000, 0, 0x140F8000, 0, 0xE2000000};

template <typename Value>
Slot with(Slot slot, Field field, Value value) {
    slot.word.set(field, value);
    return slot;
}

TEST(Listing, ShowsEachClauseAfterItsExec) {
    EXPECT_EQ(listing_of(kCopy),
              "00 EXEC_END ADDR(0x1) CNT(0x1) \n"
              "       0    ALU: MAXv export0.xyzw = R0, R0\n"
              "01 NOP\n");
}

TEST(Listing, CanShowClausesLastAndRawWords) {
    EXPECT_EQ(listing_of(kCopy, sc::kListClausesLast | sc::kListRawWords),
              "0x00001001    //    00 0x00002000    //    EXEC_END ADDR(0x1) CNT(0x1) \n"
              "0x00000000    //    01               //    NOP\n"
              "0x140F8000    //           0    ALU: 0x00000000    //    "
              "MAXv export0.xyzw = R0, R00xE2000000    //    \n");
}

TEST(Listing, SpellsOutInstructions) {
    using enum Source::Index;
    const Slot constants = Alu().move(out(62, "x"), r(0)).scalar(ScalarOp::Max, out(62, "x"), r(0));
    const Slot sample = fetch_slot(FetchOp::Sample, 3, 2, "x1_w", r(5, "zyx"));
    const std::pair<Slot, const char*> cases[] = {
        {Alu(), "ALU: NOPv\n01"},
        {Alu()
             .vector(VectorOp::MulAdd, to(3, "xz").clamped(), -r(1, "w").abs(), c(200),
                     c(7).by(Address))
             .when(false)
             .waiting(),
         "(S)ALU:  ?(!p) MULADDv R3.x_z_ CLAMP = -|R1|.wwww, C200, C[7+a0]\n"},
        {Alu().vector(VectorOp::Add, to(1), r(2).by(Loop), k(9, "yx")),
         "ADDv R1 = R[2+aL], k[9].yxxx\n"},
        {Alu().scalar(ScalarOp::KillGt, nowhere, r(4, "wx")),
         "NOPv\n               KILLGTs  -.____ = R4\n"},
        {Alu().scalar(ScalarOp::MulConst0, to(1, "y"), c(12), r(45)),
         "MUL_CONST_1s  R1._y__ = R45.x,  C12.w\n"},
        {with(constants, alu::kExportZeroFill, true), "MAXv export62.1000 = "},
        {with(Alu().move(to(1), r(0)), alu::kVector.opcode, 31), "ALU: 31 R1 = \n"},
        {with(Alu(), alu::kScalar.opcode, 60), "               60  -.____ = \n"},
        {sample, "FETCH: SAMPLE R2.x1_w = R5.zyx  CONST(3) \n"},
        {with(sample, texture_fetch::kMipFilter, 2), "CONST(3) MIP_FILTER(BASEMAP) \n"},
        {with(sample, texture_fetch::kRegisterLod, 3), "REG_LOD(3) \n"},
        {with(sample, fetch::kOpcode, 9), " ?? some other fetch "},
        {with(fetch_slot(FetchOp::Vertex, 4, 1, "xyz1", r(0, "y")), vertex_fetch::kDataFormat, 57),
         "VFETCH R1.xyz1 = R0.y F4.L STRIDE(0x0) OFFSET(0x0)\n"
         "                 FORMAT_COMP_ALL(UNSIGNED) NUM_FORMAT_ALL(REP_FRACT) MODE(DX) "
         "INDEX_ROUND(ROUND) \n"
         "                 DATA_FORMAT(FMT_32_32_32_FLOAT) \n"},
    };
    for (const auto& [slot, expected] : cases) {
        EXPECT_THAT(listing_of(ImageBuilder<2>().exec(CfOp::ExecEnd, {slot}).dwords()),
                    HasSubstr(expected));
    }
}

TEST(Listing, SpellsOutControlFlowAndCountsOnAcrossClauses) {
    const auto image =
        ImageBuilder<6>()
            .add(control(CfOp::LoopStart, 3).set(cf::kLoopId, 2))
            .exec(CfOp::Exec, {Alu()})
            .add(control(CfOp::LoopEnd, 1).set(cf::kLoopId, 2).set(cf::kLoopPredicateBreak, true))
            .add(control(CfOp::Jump, 17).set(cf::kJumpForwardOnly, true).set(cf::kJumpBool, 10))
            .add(control(CfOp::Call, 7))
            .add(alloc(AllocType::Parameter, 3))
            .exec(CfOp::ExecEnd, {Alu()})
            .add(control(CfOp::Return));
    EXPECT_EQ(listing_of(image.dwords()),
              "00 loop jump_address = 0x3 loop_id = 2 addressing = 0x0 \n"
              "01 EXEC ADDR(0x4) CNT(0x1) \n"
              "       0    ALU: NOPv\n"
              "02 loop_end start_address = 0x1 loop_id = 2 pred_break = 0x1 \n"
              "         pred_vector = 0x0 cond = 0 addressing = 0x0 \n"
              "03 JUMP ADDR(0x11(17)) FW_ONLY BOOL(0xa) COND(0x0) \n"
              "04 CCALL (target = 7)\n"
              "05 ALLOC PARAM/PIXEL SIZE(0x3)\n"
              "06 EXEC_END ADDR(0x5) CNT(0x1) \n"
              "       1    ALU: NOPv\n"
              "07 ret \n");
}

TEST(Listing, SkipsAClauseBeyondTheEnd) {
    const std::vector<uint32_t> cut(kCopy.begin(), kCopy.end() - 1);
    const std::string text = listing_of(cut);
    EXPECT_THAT(text,
                HasSubstr("Length and code parse disagree. Length = 5 parse = 6\n\n01 NOP\n"));
    EXPECT_THAT(text, Not(HasSubstr("ALU")));
}

TEST(Listing, CompletesForGarbage) {
    std::mt19937 random(7);
    for (uint32_t round = 0; round < 2000; ++round) {
        std::vector<uint32_t> image(random() % 30);
        for (uint32_t& word : image) word = random();
        // Half of them start with an exec of four words at address 1, so that its clause lies
        // inside; which slots fetch, wait or use the vertex cache stays random.
        if (round % 2 && image.size() > 2) {
            const CfInstruction exec = control(CfOp::Exec)
                                           .set(cf::kExecAddress, 1)
                                           .set(cf::kExecCount, 4)
                                           .set(cf::kExecSequence, random())
                                           .set(cf::kExecVertexCache, random());
            image[0] = image[1] = 0;
            store_cf(image, 0, exec);
        }
        StringListing listing;
        EXPECT_TRUE(sc::DisPrintProgram(&listing, image.data(), static_cast<int>(image.size()),
                                        round % 8, nullptr, false));
    }
}

}  // namespace
}  // namespace k17::test
