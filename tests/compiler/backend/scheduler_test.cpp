// The scheduler on this GPU: which words it makes of a block, and that they compute what the block
// did.
#include <gmock/gmock.h>

#include <numeric>
#include <random>

#include "backend/pixel_ir.h"
#include "differential.h"
#include "microcode_listing.h"
#include "model/hazard_tracker.h"
#include "model/opcode_info.h"

namespace k17::sc {
namespace {

using enum Op;
using test::Float4;
using testing::ElementsAre;

const test::MicrocodeInputs kInputs{{0, {1.5f, 4, -2.25f, 9}}, {1, {2, 3, 5, 7}}};

// Two inputs, in registers 0 and 1. Tests that build more than one program, or on another target,
// are SchedulerVariants.
class Scheduler : public testing::Test {
protected:
    PixelIr ir;
    IrInstruction* a = ir.Input();
    IrInstruction* b = ir.Input();
};

TEST_F(Scheduler, IndependentVectorAndScalarOperationsShareAWord) {
    IrInstruction* sum = ir.Add(Add, "xyz", {a, b});
    ir.Export(ir.Add(Sqrt, "w", {{a, "w"}}, sum));
    EXPECT_THAT(ir.Schedule(), ElementsAre(ElementsAre(Add, Sqrt), ElementsAre(Export)));
    EXPECT_THAT(ir.Run(kInputs), ElementsAre(3.5f, 7, 2.75f, 3));
}

TEST(SchedulerVariants, AVectorOperationMakesRoomWhicheverComesFirst) {
    for (bool narrowFirst : {true, false}) {
        PixelIr ir;
        IrInstruction *a = ir.Input(), *b = ir.Input(), *value = nullptr;
        for (bool narrow : {narrowFirst, !narrowFirst}) {
            value = narrow ? ir.Add(Add, "w", {{a, "w"}, -Read(a, "y")}, value)
                           : ir.Add(Min, "xyz", {a, b}, value);
        }
        ir.Export(value);
        EXPECT_THAT(ir.Schedule()[0], ElementsAre(Min, SubS));
        EXPECT_THAT(ir.Run(kInputs), ElementsAre(1.5f, 3, -2.25f, 5));
    }
}

TEST_F(Scheduler, AScalarChainRunsBesideAVectorChainOnPreviousResults) {
    IrInstruction* vector =
        ir.Add(Mul, "xyz", {ir.Add(Mul, "xyz", {ir.Add(Add, "xyz", {a, b}), b}), b});
    IrInstruction* root = ir.Add(Sqrt, "x", {{a, "w"}});
    IrInstruction* product = ir.Add(Mul, "y", {-Read(root, "x"), {b, "z"}});
    ir.Export(ir.Add(Add, "w", {{b, "w"}, -Read(product, "y")}, vector));
    EXPECT_THAT(ir.Schedule(), ElementsAre(ElementsAre(Add, Sqrt), ElementsAre(Mul, MulPrev),
                                           ElementsAre(Mul, SubPrev), ElementsAre(Export)));
    EXPECT_THAT(ir.Run(kInputs), ElementsAre(14, 63, 68.75f, 22));
}

TEST(SchedulerVariants, SplitsTwoComponentsOverTwoIdleScalarSlots) {
    for (int limit : {0, 1}) {
        PixelIr ir;
        ir.compiler->limits.splitLimit = limit;
        IrInstruction *a = ir.Input(), *b = ir.Input();
        IrInstruction* busy = ir.Add(Mul, "xy", {ir.Add(Add, "xy", {a, b}), b});
        ir.Export(ir.Add(Floor, "zw", {{a, "__zx"}}, busy));
        EXPECT_EQ(ir.Schedule().size(), limit == 0 ? 4u : 3u);
        EXPECT_THAT(ir.Run(kInputs), ElementsAre(7, 21, -3, 1));
    }
}

TEST_F(Scheduler, SplitsTheProductOffAMultiplyAdd) {
    IrInstruction* busy = ir.Add(Mul, "xyz", {ir.Add(Add, "xyz", {a, b}), b});
    ir.Export(ir.Add(MulAdd, "w", {{a, "x"}, {a, "y"}, -Read(b, "w")}, busy));
    EXPECT_THAT(ir.Schedule(), ElementsAre(ElementsAre(Add, MulS), ElementsAre(Mul, AddPrev),
                                           ElementsAre(Export)));
    EXPECT_THAT(ir.Run(kInputs), ElementsAre(7, 21, 13.75f, -1));
}

// The second half would read the component that the first has already written.
TEST_F(Scheduler, DoesNotSplitAnInstructionThatSwapsComponentsInPlace) {
    IrInstruction* busy = ir.Add(Mul, "xyzw", {ir.Add(Mul, "xyzw", {b, b}), b});
    IrInstruction* swapped = ir.Add(Floor, "xy", {{a, "yx__"}}, a);
    ir.Export(ir.Add(Add, "xyzw", {swapped, busy}));
    ir.Schedule();
    EXPECT_THAT(ir.Run(kInputs), ElementsAre(4 + 8, 1 + 27, 125 - 2.25f, 9 + 343));
}

TEST_F(Scheduler, CopiesAValueThatIsReadBothBeforeAndAfterAPartialWrite) {
    IrInstruction* before = ir.Add(Add, "xyzw", {a, b});
    IrInstruction* after = ir.Add(Dot3, "y", {b, b}, before);
    ir.Export(ir.Add(Add, "xyzw", {after, -Read(before)}));
    ir.Schedule();
    EXPECT_THAT(ir.Run(kInputs), ElementsAre(0, 38 - 7, 0, 0));
}

TEST_F(Scheduler, DropsWhatNothingReads) {
    ir.Add(Sample, "xyzw", {a});
    ir.Add(Sqrt, "x", {a});
    ir.Export(b);
    EXPECT_THAT(ir.Schedule(), ElementsAre(ElementsAre(Export)));
}

TEST_F(Scheduler, KeepsProgramOrderWhenReorderingIsOff) {
    ir.compiler->options.clear(Option::Reorder);
    IrInstruction* sum = ir.Add(Add, "xyz", {a, b});
    ir.Export(ir.Add(Sqrt, "w", {{a, "w"}}, sum));
    EXPECT_THAT(ir.Schedule(),
                ElementsAre(ElementsAre(Add), ElementsAre(Sqrt), ElementsAre(Export)));
}

TEST_F(Scheduler, IndependentFetchesRunTogetherAndADependentOneWaits) {
    IrInstruction* first = ir.Add(Sample, "xyzw", {a});
    IrInstruction* dependent = ir.Add(Sample, "xyzw", {first});
    IrInstruction* scaled = ir.Add(Mul, "xyzw", {dependent, a});
    IrInstruction* second = ir.Add(Sample, "xyzw", {b});
    ir.Export(ir.Add(Add, "xyzw", {scaled, second}));
    ir.Schedule();
    EXPECT_THAT(ir.All(Sample), ElementsAre(first, second, dependent));
    EXPECT_FALSE(second->has(InstFlag::Wait));
    EXPECT_TRUE(dependent->has(InstFlag::Wait));
    EXPECT_TRUE(scaled->has(InstFlag::Wait));
}

TEST_F(Scheduler, ALongChainReusesItsRegisters) {
    IrInstruction* sum = a;
    for (int i = 0; i < 200; ++i) sum = ir.Add(Add, "xyzw", {sum, b});
    ir.Export(sum);
    ir.Schedule();
    EXPECT_EQ(RegPoolCountUsed(ir.cfg), 2);
    EXPECT_THAT(ir.Run(kInputs), ElementsAre(401.5f, 604, 997.75f, 1409));
}

TEST(SchedulerVariants, LeavesWhatFindsNoRegisterToRegisterAssignment) {
    PixelIr ir([](AdjustableTarget& target) { target.registers = 2; });
    IrInstruction *a = ir.Input(), *b = ir.Input();
    IrInstruction* crowded = ir.Add(Floor, "zw", {b}, ir.Add(Dot3, "xy", {a, b}));
    ir.Export(ir.Add(MulAdd, "xyzw", {a, b, crowded}));
    ir.Schedule();
    for (const IrInstruction* write : {ir.All(Dot3).at(0), crowded}) {
        EXPECT_FALSE(write->has(InstFlag::PhysicalDest));
        EXPECT_EQ(write->dest().number, crowded->dest().number);
    }
}

TEST_F(Scheduler, AbortsInsteadOfWaitingForEver) {
    struct Refusing : HazardTrackerHw {
        bool HazardCanIssue(const IrInstruction* inst) override { return !inst->is(Sqrt); }
    } refusing;
    HazardTracker* own = std::exchange(ir.target->hazardTracker, &refusing);
    ir.Export(ir.Add(Sqrt, "xyzw", {a}));
    EXPECT_EQ(ir.StatusOf([&] { ir.Schedule(); }), Status::SchedulerLimit);
    ir.target->hazardTracker = own;
}

TEST_F(Scheduler, RefusesFetchesBeyondTheTargetsLimits) {
    const auto statusOf = [](int depth, int sampler) {
        PixelIr ir([](AdjustableTarget& target) { target.schedNodeLimit = 4; });
        IrInstruction* value = ir.Input();
        for (int i = 0; i < depth; ++i)
            (value = ir.Add(Sample, "xyzw", {value}))->classData.slotNumber = sampler;
        ir.Export(value);
        return ir.StatusOf([&] { ir.Schedule(); });
    };
    EXPECT_EQ(statusOf(4, 255), Status::Ok);
    EXPECT_EQ(statusOf(5, 0), Status::SchedulerLimit);
    EXPECT_EQ(statusOf(1, 256), Status::BadSampler);
}

// A block of narrow writes to a few variables, whose older values stay readable. All its numbers
// are small integers, so the expected ones are exact.
class RandomBlock {
public:
    RandomBlock(PixelIr& ir, unsigned seed) : ir_(ir), random_(seed) {
        for (Float4 input : {Float4{1, -2, 3, 0}, Float4{2, 3, -1, 5}}) {
            inputs[static_cast<int>(values_.size())] = input;
            values_.push_back({ir.Input(), input});
        }
        for (int length = 5 + Below(40); length > 0; --length) Write();

        Value sum = values_[0];
        for (int i = 0; i < 4; ++i) {
            const Value term = Recent();
            sum.inst = ir.Add(Add, "xyzw", {sum.inst, term.inst});
            for (int c = 0; c < kComponents; ++c) sum.is[c] += term.is[c];
        }
        ir.Export(sum.inst);
        expected = sum.is;
    }

    test::MicrocodeInputs inputs;
    Float4 expected;

private:
    struct Value {
        IrInstruction* inst;
        Float4 is;
    };

    int Below(int limit) { return static_cast<int>(random_() % limit); }
    const Value& Recent() {
        return values_[values_.size() - 1 - Below(std::min<int>(values_.size(), 6))];
    }

    static float Compute(Op op, float a, float b, float c) {
        if (op == Add || op == MulAdd) return op == Add ? a + b : a * b + c;
        return op == Mul ? a * b : op == Max ? std::max(a, b) : a;
    }

    void Write() {
        constexpr Op kOps[] = {Add, Add, Mul, MulAdd, Max, Move, Floor};
        const Op op = kOps[Below(std::size(kOps))];
        std::vector<Read> reads;
        std::array<Float4, 3> operands{};
        for (int i = 0; i < OpcodeInfoGet(op)->srcCount; ++i) {
            const Value& source = Recent();
            const bool negated = Below(3) == 0;
            IrOperand& operand = reads.emplace_back(source.inst).operand;
            operand.select = Swizzle::From([&](int) { return Below(kComponents); });
            operand.mods.assign(Modifier::Negate, negated);
            for (int c = 0; c < kComponents; ++c)
                operands[i][c] = (negated ? -1 : 1) * source.is[operand.select[c]];
        }

        constexpr std::string_view kMasks[] = {"x",  "y",  "z",  "w",   "xy",
                                               "zw", "yz", "xw", "xyz", "xyzw"};
        const std::string_view written = kMasks[Below(std::size(kMasks))];
        Value result = Recent();
        for (char letter : written) {
            const std::size_t c = std::string_view("xyzw").find(letter);
            result.is[c] = Compute(op, operands[0][c], operands[1][c], operands[2][c]);
            if (std::abs(result.is[c]) > 1000) return;
        }
        result.inst =
            ir_.Add(op, written, reads, written.size() < kComponents ? result.inst : nullptr);
        values_.push_back(result);
    }

    PixelIr& ir_;
    std::mt19937 random_;
    std::vector<Value> values_;
};

TEST(RandomBlocks, OfOverlappingPartialWritesKeepTheirValues) {
    std::vector<unsigned> seeds(200);
    std::iota(seeds.begin(), seeds.end(), 0);
    seeds.push_back(469);   // A dead write shares a word with its previous value.
    seeds.push_back(1635);  // The copies of a split group block one another.
    for (unsigned seed : seeds) {
        PixelIr ir;
        if (seed % 4 == 1) ir.compiler->options.clear(Option::ScheduleRegisters);
        if (seed % 4 == 0) ir.compiler->options.clear(Option::ForwardPartialWrites);
        if (seed % 8 == 2) ir.compiler->options.clear(Option::Reorder);
        ir.compiler->retry.forceRegisterMode = seed % 3 == 0;
        const RandomBlock block(ir, seed);
        ASSERT_EQ(ir.StatusOf([&] { ir.Schedule(); }), Status::Ok) << "seed " << seed;
        ASSERT_EQ(ir.Run(block.inputs), block.expected) << "seed " << seed << '\n'
                                                        << test::listing_of(ir.Assemble());
    }
}

// Counts the loads of the address register in a vertex program that sums indexed constants.
int AddressLoads(const std::function<void(il::Builder&)>& body) {
    using namespace il;
    Builder b(il::Stage::Vertex);
    b.Stream(V(0), 0).Move(R(0), V(0)).Op(Opcode::MoveAddress, A(0), {V(0).Abs()});
    body(b);
    test::CompilerSession session;
    const test::Comparison comparison =
        test::CompareWithEvaluator(session, b.Move(Position(), R(0)).Finish(), 1);
    EXPECT_EQ(comparison.fault, "");
    EXPECT_GT(comparison.compared, 0);

    const std::string listing = test::listing_of(session.microcode());
    int loads = 0;
    for (std::size_t at = listing.find("MOVA"); at != listing.npos;
         at = listing.find("MOVA", at + 1))
        ++loads;
    return loads;
}

TEST(IndexSlots, AreLoadedOnceForEachIndex) {
    using namespace il;
    EXPECT_EQ(AddressLoads([](Builder& b) {
                  b.Op(Opcode::Add, R(0), {C(1).ByAddress(0, 0), C(2).ByAddress(0, 0)});
              }),
              1);
    EXPECT_EQ(AddressLoads([](Builder& b) {
                  b.Op(Opcode::Add, R(0), {C(1).ByAddress(0, 0), C(2).ByAddress(0, 1)});
              }),
              2);
}

TEST(IndexSlots, AreLoadedAgainAfterAWait) {
    using namespace il;
    const auto aroundAFetch = [](Builder& b) {
        b.Sampler(0)
            .Op(Opcode::Add, R(1), {R(0), C(1).ByAddress(0, 0)})
            .Op(Opcode::Sample, R(0), {R(1)});
        b.Op(Opcode::Add, R(0), {R(0), C(2).ByAddress(0, 0)});
    };
    EXPECT_EQ(AddressLoads(aroundAFetch), 2);
}

}  // namespace
}  // namespace k17::sc
