// The compiler through its client calls: codes, options, retries, lack of memory and hostile input.
#include "core/client.h"

#include <random>

#include "compiler_session.h"
#include "core/client_records.h"
#include "core_fixture.h"
#include "il_random.h"
#include "new_watch.h"

namespace k17::sc {
namespace {

using il::Builder;
using il::Opcode;

il::Program SmallProgram() {
    Builder b(il::Stage::Vertex);
    b.Stream(il::V(0), 0).Move(il::R(0), il::V(0)).Loop(il::I(0));
    b.Op(Opcode::MulAdd, il::R(0), {il::R(0), il::C(0), il::R(0)["yx01"]});
    return b.EndLoop().Move(il::Position(), il::R(0)).Finish();
}

CompileResult Compile(CompilerHandle* handle, const il::Program& program) {
    d3dm_compile_input input{};
    input.tokens = program.data();
    input.tokenCount = static_cast<std::uint32_t>(program.size());
    const auto output = std::make_unique<d3dm_program_output>();
    ConstantEntry literals[256];
    output->floatLiterals = {std::size(literals), 0, literals};
    return CompilerCompile(handle, &input, output.get());
}

TEST(CompilerClient, CreationNeedsAllButTheOptionalCallbacks) {
    CountingClient client;
    ClientCallbacks callbacks = client.Callbacks();
    EXPECT_EQ(CompilerCreate(nullptr, &client, 0), nullptr);
    EXPECT_EQ(CompilerCreate(&callbacks, nullptr, 0), nullptr);
    EXPECT_EQ(CompilerDestroy(CompilerCreate(&callbacks, &client, 0)), CompileResult::Ok);
    callbacks.query = nullptr;
    EXPECT_EQ(CompilerCreate(&callbacks, &client, 0), nullptr);
    EXPECT_EQ(client.outstanding, 0);
}

TEST(CompilerClient, EachInternalStatusReachesTheClientUnderItsCode) {
    // Internal status n, then the code that the client gets for it.
    constexpr int kCodes[][2] = {{0, 0},   {1, 1},   {2, 2},   {3, 20},  {4, 5},   {5, 6},
                                 {6, 7},   {7, 8},   {8, 9},   {9, 10},  {10, 5},  {11, 11},
                                 {12, 12}, {13, 4},  {14, 13}, {15, 14}, {16, 15}, {17, 16},
                                 {18, 17}, {19, 18}, {20, 19}, {21, 21}, {22, 5},  {99, 5}};
    for (const auto& [status, code] : kCodes) {
        EXPECT_EQ(static_cast<int>(CompilerMapStatus(static_cast<Status>(status))), code)
            << "status " << status;
    }
}

TEST(CompilerClient, OtherVersionsGetAHandleThatCompilesNothing) {
    CountingClient client;
    ClientCallbacks callbacks = client.Callbacks();
    callbacks.version = CompilerQueryVersion(kInterfaceRequest - 1);
    CompilerHandle* handle = CompilerCreate(&callbacks, &client, 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Compile(handle, SmallProgram()), CompileResult::BadVersion);
    CompilerDestroy(handle);
    EXPECT_EQ(client.outstanding, 0);
}

TEST(CompilerClient, ProgramLimitsDefaultToTheLargest) {
    for (auto [requested, limit] : {std::pair{0, 512}, {1, 1}, {512, 512}, {513, 512}}) {
        CountingClient client;
        ClientCallbacks callbacks = client.Callbacks();
        callbacks.vertexProgramLimit = requested;
        CompilerHandle* handle = CompilerCreate(&callbacks, &client, 0);
        EXPECT_EQ(handle->compiler->target->programSizeLimit, limit);
        EXPECT_EQ(Compile(handle, SmallProgram()),
                  limit == 1 ? CompileResult::Failed : CompileResult::Ok);
        CompilerDestroy(handle);
    }
}

TEST(CompilerClient, NullArgumentsAreRefused) {
    CountingClient client;
    CompilerHandle* handle = client.Create();
    const d3dm_compile_input noTokens{};
    const auto output = std::make_unique<d3dm_program_output>();
    for (CompileResult result : {Compile(nullptr, SmallProgram()), CompilerDestroy(nullptr),
                                 CompilerCompile(handle, nullptr, output.get()),
                                 CompilerCompile(handle, &noTokens, nullptr),
                                 CompilerCompile(handle, &noTokens, output.get())}) {
        EXPECT_EQ(result, CompileResult::BadArgument);
    }
    CompilerDestroy(handle);
}

TEST(CompilerClient, BadProgramsGetTheirCodeAndLeaveTheHandleUsable) {
    const auto pixel = [] { return Builder(il::Stage::Pixel); };
    const auto vertex = [] { return Builder(il::Stage::Vertex); };
    const auto withStage = [](Stage stage) {
        il::Program program = SmallProgram();
        program[1] = il::VersionToken(static_cast<il::Stage>(stage));
        return program;
    };
    il::Program truncated = SmallProgram();
    truncated.resize(truncated.size() - 2);

    using enum CompileResult;
    const struct {
        const char* what;
        il::Program program;
        CompileResult code;
    } cases[] = {
        {"no translation", pixel().Op(Opcode::Noise, il::Colour(), {il::C(0)}).Finish(),
         BadProgram},
        {"truncated", truncated, BadProgram},
        {"only a header", {il::kHeaderWord}, BadProgram},
        {"stage without a target", withStage(Stage::Geometry), BadProgram},
        {"unknown stage", withStage(Stage{static_cast<int>(Stage::Domain) + 1}), BadProgram},
        {"sampler 32", pixel().Sampler(32).Finish(), BadSampler},
        {"pixel c224", pixel().Move(il::Colour(), il::C(224)).Finish(), FloatConstantLimit},
        {"no position", vertex().Move(il::R(0), il::C(0)).Finish(), NoPosition},
        {"recursion", pixel().Call(1).EndMain().Label(1).Call(1).EndSubroutine().Finish(),
         BadProgram},
    };
    test::CompilerSession session;
    session.input.optionBits.set(static_cast<int>(InterfaceBit::NoInlining));
    for (const auto& c : cases) {
        EXPECT_EQ(session.Compile(c.program), c.code) << c.what;
        EXPECT_EQ(session.Compile(SmallProgram()), CompileResult::Ok) << c.what;
    }
}

TEST(CompilerClient, FailingEachAllocationInTurnLeaksNothing) {
    const il::Program program = SmallProgram();
    for (int failing = 0;; ++failing) {
        CountingClient client{.failingRequest = failing};
        CompilerHandle* handle = client.Create();
        const CompileResult result = handle ? Compile(handle, program) : CompileResult::OutOfMemory;
        const bool reached = client.requests > failing;
        EXPECT_EQ(result, reached ? CompileResult::OutOfMemory : CompileResult::Ok) << failing;
        if (handle && reached) {
            EXPECT_EQ(Compile(handle, program), CompileResult::Ok) << failing;
        }
        CompilerDestroy(handle);
        ASSERT_EQ(client.outstanding, 0) << failing;
        if (!reached) break;
    }
}

// The few containers of the standard library that a compile uses run out as the client's memory
// does, and no exception leaves the compile. Reads by the loop counter list their inputs in one.
TEST(CompilerClient, RunningOutInTheStandardLibraryIsOutOfMemory) {
    Builder b(il::Stage::Vertex);
    for (unsigned n = 0; n < 4; ++n) b.Stream(il::V(n), n).Move(il::R(n), il::V(n));
    b.Do(Opcode::DeclareInputRange, {il::V(0), il::V(3)}).DefineLoop(il::I(2), 2, 1, 1);
    b.Loop(il::I(2)).Op(Opcode::Add, il::R(0), {il::R(0), il::V(0).ByLoop()}).EndLoop();
    const il::Program program = b.Move(il::Position(), il::R(0)).Finish();
    CountingClient client;
    CompilerHandle* handle = client.Create();
    ASSERT_NE(handle, nullptr);
    d3dm_compile_input input{};
    input.tokens = program.data();
    input.tokenCount = static_cast<std::uint32_t>(program.size());
    const auto output = std::make_unique<d3dm_program_output>();
    ConstantEntry literals[256];
    output->floatLiterals = {std::size(literals), 0, literals};
    CompileResult result = CompileResult::Ok;
    int refused = 0;
    {
        test::NewWatch watch;
        result = CompilerCompile(handle, &input, output.get());
        refused = watch.refused;
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(result, CompileResult::OutOfMemory);
    EXPECT_EQ(Compile(handle, program), CompileResult::Ok);
    CompilerDestroy(handle);
    EXPECT_EQ(client.outstanding, 0);
}

void Mutate(il::Program& program, std::minstd_rand& random) {
    const auto anywhere = [&] { return program.begin() + random() % program.size(); };
    const auto token = anywhere();
    switch (random() % 6) {
    case 0:
        *token ^= 1u << random() % 32;
        break;
    case 1:
        il::instruction::kOpcode.set(*token, random() % 360);  // Or a register's number.
        break;
    case 2:
        il::reg::kType.set(*token, random() % (1u << il::reg::kType.width));
        break;
    case 3:
        *token = *anywhere();
        break;
    case 4:
        program.erase(token);
        break;
    default:
        program.insert(token, il::Token{*anywhere()});
    }
}

// The sanitizers judge this too. K17_MUTATIONS=first:count runs other seeds.
TEST(CompilerClient, MutatedStreamsAreCompiledOrRefused) {
    unsigned first = 0, count = 600;
    if (const char* range = std::getenv("K17_MUTATIONS"))
        std::sscanf(range, "%u:%u", &first, &count);
    CountingClient client;
    CompilerHandle* handle = client.Create();
    unsigned compiled = 0;
    for (unsigned seed = first; seed < first + count; ++seed) {
        std::minstd_rand random(seed + 1);
        random.discard(2);
        il::Program program = il::RandomProgram(seed);
        for (int n = 1 + random() % 3; n > 0; --n) Mutate(program, random);
        program.shrink_to_fit();
        compiled += Compile(handle, program) == CompileResult::Ok;
    }
    EXPECT_GT(compiled, 0u);
    EXPECT_LT(compiled, count);
    EXPECT_EQ(Compile(handle, SmallProgram()), CompileResult::Ok);
    CompilerDestroy(handle);
    EXPECT_EQ(client.outstanding, 0);
}

TEST(CompilerClient, RetryReportsOnlyItsOwnLiterals) {
    struct FailsOnce : test::TestTarget {
        using TestTarget::TestTarget;
        void TargetReportProgramInfo(int index, Compiler* owner) override {
            if (owner->retry.attempts == 0) CompilerAbort(owner, Status::OutOfRegisters);
            TestTarget::TargetReportProgramInfo(index, owner);
        }
    };
    test::CompilerSession direct, retried;
    retried.UseTarget<FailsOnce>();
    ASSERT_EQ(direct.Compile(SmallProgram()), CompileResult::Ok);
    ASSERT_EQ(retried.Compile(SmallProgram()), CompileResult::Ok);
    EXPECT_EQ(retried.output().floatLiterals.count, direct.output().floatLiterals.count);
    EXPECT_EQ(retried.output().vertexFetchCount, 1u);
}

using CompilerObject = CoreFixture;

TEST_F(CompilerObject, LaterInterfaceBitsWin) {
    using enum InterfaceBit;
    RegisterSet<64> bits{};
    for (InterfaceBit bit : {NoSpeculation, SpeculateInMode2, NoReassociation})
        bits.set(static_cast<int>(bit));
    CompileOptions(compiler, bits);
    EXPECT_TRUE(CompilerOption(compiler, Option::Speculation));
    EXPECT_TRUE(CompilerStageIs(compiler, 0, 2));
    EXPECT_FALSE(CompilerOption(compiler, Option::UnitDeferral));
    // Asked for, but beyond this target.
    EXPECT_TRUE(compiler->options.has(Option::SpeculationMode));
    EXPECT_FALSE(CompilerOption(compiler, Option::SpeculationMode));
}

TEST_F(CompilerObject, RunningOutOfRegistersGivesUpOneFeatureAtATime) {
    RetryState& retry = compiler->retry;
    RetryStateInit(&retry);
    const auto retried = [&] {
        CompilerRetryPolicy(&retry, Status::OutOfRegisters);
        return retry.retryRequested;
    };
    EXPECT_TRUE(retried() && retry.forceRegisterMode);
    retry.largestUnrollProduct = 10;
    EXPECT_TRUE(retried() && retry.unrollBudget == 9 && retry.inlineSubroutines);
    EXPECT_TRUE(retried() && !retry.inlineSubroutines);
    EXPECT_FALSE(retried());

    do {
        retry.largestUnrollProduct = 100;
    } while (retried());
    EXPECT_EQ(retry.attempts, 32);
}

TEST_F(CompilerObject, OnlyASpillRepeatsASuccessfulAttempt) {
    RetryState& retry = compiler->retry;
    RetryStateInit(&retry);
    for (auto [spills, again] : {std::pair{0, false}, {3, true}, {3, false}}) {
        retry.largestSpillCount = spills;
        CompilerRetryPolicy(&retry, Status::Ok);
        EXPECT_EQ(retry.retryRequested, again);
    }
}

TEST_F(CompilerObject, FetchEntriesTakeTheirKindFromTheDescriptor) {
    using enum EntryKind;
    constexpr int kAll = FetchDescriptor::kAllComponents;
    const struct {
        FetchDescriptor fetch;
        EntryKind kind;
        std::uint32_t loaded;  // As bits.
    } cases[] = {
        {{.reg = 1, .components = kAll}, FetchWhole, 0b010},
        {{.reg = 1}, FetchPart, 0b010},
        {{.reg = 1, .components = kAll, .pairedReg = 2}, FetchWholePaired, 0b110},
        {{.reg = 1, .pairedReg = 2}, FetchPartPaired, 0b110},
        {{.reg = 1, .index = 4, .indexFlag = 1}, FetchIndexedFlagged, 0},
        {{.reg = 1, .index = 4, .pairedReg = 2}, FetchIndexed, 0b100},
        {{.reg = 1, .index = 4, .indexFlag = 1, .secondIndex = 6}, FetchDoublyIndexedFlagged, 0},
        {{.reg = 1, .index = 4, .detail = 3, .secondIndex = 6, .offset = 8}, FetchDoublyIndexed, 0},
    };
    IrInstruction* constant = GetVReg(cfg->regTable, RegKind::KI, 9)->FirstDef();
    ConstantEntry entry;
    for (const auto& c : cases) {
        const auto output = std::make_unique<d3dm_program_output>();
        output->intLiterals = {1, 0, &entry};
        constant->classData.descriptor = &c.fetch;
        ASSERT_TRUE(OutputAddInput(handle, constant, kZ, output.get()));
        EXPECT_FALSE(OutputAddInput(handle, constant, kW, output.get()));
        EXPECT_EQ(entry.kind, c.kind);
        EXPECT_EQ(output->usage.loadedRegisters.words[0], c.loaded) << &c - cases;
    }
    using Words = std::array<int, 11>;
    EXPECT_EQ(std::bit_cast<Words>(entry), (Words{9, kZ, 30, 3, 1, 4, 0, 0, 8, 0, 6}));
}

TEST_F(CompilerObject, FullTablesDropNewRegistersButUpdateOldOnes) {
    const auto output = std::make_unique<d3dm_program_output>();
    ConstantRow row;
    output->floatDefinitions = {1, 0, &row};
    EXPECT_TRUE(OutputAddConstant(handle, 4, 10, kX, output.get(), false));
    EXPECT_FALSE(OutputAddConstant(handle, 5, 20, kX, output.get(), false));
    EXPECT_TRUE(OutputAddConstant(handle, 4, 30, kZ, output.get(), false));
    EXPECT_FALSE(OutputAddConstant(handle, 4, 40, kX, output.get(), true));
    EXPECT_EQ(row.values, (ConstantVector{10, 0, 30, 0}));

    compiler->handle = handle;
    handle->outputs.fill(output.get());
    for (int reg : {-1, 255, 256}) CompilerMarkTemp(compiler, reg);
    EXPECT_TRUE(output->usage.intConstantsRead.test(255));
    EXPECT_EQ(output->usage.floatConstantsRead.words[7], 0u);
    EXPECT_EQ(output->usage.boolConstantsRead.words[0], 0u);
}

}  // namespace
}  // namespace k17::sc
