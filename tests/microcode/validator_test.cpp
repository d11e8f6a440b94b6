// The compiler's tests rely on the validator, so it has to notice each fault that it stands for.
#include <gmock/gmock.h>

#include "microcode_builder.h"
#include "microcode_validator.h"

namespace k17::test {
namespace {

using namespace microcode;
using namespace microcode::build;
using testing::HasSubstr;

constexpr Slot kSample = fetch_slot(FetchOp::Sample, 0, 1, "xyzw", r(0));
constexpr Slot kExport = Alu().move(out(0), r(1));

TEST(Validator, WantsAWaitBeforeAFetchedValueIsRead) {
    const auto check = [](Slot use) {
        return validate_microcode(ImageBuilder<3>()
                                      .add(alloc(AllocType::Parameter))
                                      .exec(CfOp::ExecEnd, {kSample, use})
                                      .dwords());
    };
    EXPECT_EQ(check(kExport.waiting()), "");
    EXPECT_THAT(check(kExport), HasSubstr("without a wait"));

    // Register 0 plus the loop index may be the fetched register 1.
    const Slot relative = Alu().move(out(0), r(0).by(Source::Index::Loop));
    EXPECT_EQ(check(relative.waiting()), "");
    EXPECT_THAT(check(relative), HasSubstr("without a wait"));
}

TEST(Validator, LetsAReadByTheLoopIndexReachOnlyAsFarAsTheProgramPromises) {
    const auto check = [](std::optional<unsigned> reach) {
        const Slot relative = Alu().move(out(0), r(0).by(Source::Index::Loop));
        return validate_microcode(ImageBuilder<3>()
                                      .add(alloc(AllocType::Parameter))
                                      .exec(CfOp::ExecEnd, {kSample, relative})
                                      .dwords(),
                                  reach);
    };
    // The sample writes register 1, the second from the read's base.
    EXPECT_EQ(check(1), "");
    EXPECT_THAT(check(2), HasSubstr("without a wait"));
    EXPECT_THAT(check(std::nullopt), HasSubstr("without a wait"));
}

TEST(Validator, LetsOnlyAnUnpredicatedWriteReplaceAFetchedValue) {
    const auto check = [](Slot overwrite) {
        return validate_microcode(ImageBuilder<4>()
                                      .add(alloc(AllocType::Parameter))
                                      .exec(CfOp::ExecEnd, {kSample, overwrite, kExport})
                                      .dwords());
    };
    const Slot overwrite = Alu().move(to(1), r(2));
    EXPECT_EQ(check(overwrite), "");
    EXPECT_THAT(check(overwrite.when(true)), HasSubstr("without a wait"));
}

TEST(Validator, FollowsAFetchRoundALoop) {
    const auto image = ImageBuilder<4>()
                           .add(control(CfOp::LoopStart, 3))
                           .exec(CfOp::Exec, {Alu().move(to(2), r(1)), kSample})
                           .add(control(CfOp::LoopEnd, 1))
                           .exec(CfOp::ExecEnd, {});
    EXPECT_THAT(validate_microcode(image.dwords()), HasSubstr("without a wait"));
}

TEST(Validator, FindsFaultsOfStructure) {
    const auto unallocated =
        ImageBuilder<2>().add(alloc(AllocType::Position)).exec(CfOp::ExecEnd, {kExport});
    EXPECT_THAT(validate_microcode(unallocated.dwords()), HasSubstr("before its allocation"));

    const auto padded = ImageBuilder<3>().exec(CfOp::ExecEnd, {Alu()});
    EXPECT_THAT(validate_microcode(padded.dwords()), HasSubstr("follow the last clause"));

    const auto loop = ImageBuilder<2>()
                          .add(control(CfOp::LoopStart, 1))
                          .add(control(CfOp::LoopEnd, 1))
                          .exec(CfOp::ExecEnd, {});
    EXPECT_THAT(validate_microcode(loop.dwords()), HasSubstr("ends of the loop disagree"));

    const auto seven =
        ImageBuilder<8>().exec(CfOp::ExecEnd, {Alu(), Alu(), Alu(), Alu(), Alu(), Alu(), Alu()});
    EXPECT_THAT(validate_microcode(seven.dwords()), HasSubstr("does not decode"));
}

}  // namespace
}  // namespace k17::test
