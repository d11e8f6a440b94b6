// The client callbacks, the target replacement and the compile call of a test's compiler.
#include "compiler_session.h"

#include <cstdlib>
#include <stdexcept>

#include "core/cfg.h"

namespace k17::test {
namespace {

using namespace sc;

constexpr std::uint32_t kListCapacity = 256;

template <typename T>
OutputList<T> ListIn(std::vector<T>& storage) {
    storage.resize(kListCapacity);
    return {kListCapacity, 0, storage.data()};
}

void InspectAndStop(const std::function<void(Cfg*)>& inspect, Cfg* cfg) {
    if (!inspect) return;
    inspect(cfg);
    CompilerAbort(cfg->compiler, Status::Ok);
}

}  // namespace

ClientCallbacks CountingClient::Callbacks() {
    return {
        .version = CompilerQueryVersion(kInterfaceRequest),
        .user = this,
        .allocate = [](void* user, std::size_t size) -> void* {
            auto* client = static_cast<CountingClient*>(user);
            if (client->requests++ == client->failingRequest) return nullptr;
            ++client->outstanding;
            return std::calloc(size, 1);
        },
        .free =
            [](void* user, void* block) {
                --static_cast<CountingClient*>(user)->outstanding;
                std::free(block);
                return 0;
            },
        .query = [](void*, std::uint32_t, std::uint32_t*) { return 0; },
        .open = [](void*, const char*, FileMode) -> void* { return nullptr; },
        .close = [](void*, void*) { return 0; },
        .write = [](void*, void*, const void*, std::size_t) -> std::size_t { return 0; },
        .read = [](void*, void*, void*, std::size_t) -> std::size_t { return 0; },
    };
}

CompilerHandle* CountingClient::Create() {
    const ClientCallbacks callbacks = Callbacks();
    return CompilerCreate(&callbacks, this, 0);
}

void InstallTarget(Compiler* compiler, TargetHw* target) {
    target->CompleteSetUp();
    TargetHolder* holder = compiler->holder;
    TargetDestroy(holder->stage0Target, compiler);
    compiler->target = holder->stage0Target = holder->stage1Target = target;
}

void TestTarget::TargetBeginCompile(Compiler* owner) {
    TargetHw::TargetBeginCompile(owner);
    for (const auto& [option, on] : options) {
        TargetSetOption(option);
        on ? owner->options.set(option) : owner->options.clear(option);
    }
    if (beforeTranslation) beforeTranslation(owner->cfg);
}

void TestTarget::TargetStageExpansions(int stage, Compiler* owner) {
    InspectAndStop(afterTranslation, owner->cfg);
    TargetHw::TargetStageExpansions(stage, owner);
}

void TestTarget::TargetFinalizeCfg(Cfg* cfg, Compiler* owner) {
    TargetHw::TargetFinalizeCfg(cfg, owner);
    InspectAndStop(beforeScheduling, cfg);
}

d3dm_compile_block DefaultLinks() {
    // The records of a pixel program's inputs, as its compile lists them: all four components read.
    constexpr std::array<std::uint32_t, 4> kAllComponents{0, 1, 2, 3};
    d3dm_compile_block block{};
    const auto link = [&](InterfaceUsage usage, int usageIndex, int interpolator) {
        block.links[block.linkCount++] = {usage, std::int8_t(usageIndex), std::int8_t(interpolator),
                                          0, kAllComponents};
    };
    for (int n = 0; n < kLinkedInterpolants; ++n) link(kUsageGeneric, n, n);
    // A pixel program numbers its colour inputs as InputColourIndex does: primary 0, secondary 1.
    link(kUsageColour, 0, kPrimaryColourInterpolator);
    link(kUsageColour, 1, kSecondaryColourInterpolator);
    return block;
}

CompilerSession::CompilerSession() : handle_(client_.Create()) {
    if (!handle_) throw std::runtime_error("no compiler");
    input.block = &block;
}

CompilerSession::~CompilerSession() { CompilerDestroy(handle_); }

CompileResult CompilerSession::Compile(std::span<const il::Token> program) {
    output_ = std::make_unique<d3dm_program_output>();
    output_->floatLiterals = ListIn(floats_.literals);
    output_->intLiterals = ListIn(ints_.literals);
    output_->boolLiterals = ListIn(bools_.literals);
    output_->floatDefinitions = ListIn(floats_.definitions);
    output_->intDefinitions = ListIn(ints_.definitions);
    output_->boolDefinitions = ListIn(bools_.definitions);

    block.isVertex = program.size() < il::kFramingWords ||
                     il::Stage(il::version::kStage.get(program[1])) != il::Stage::Pixel;
    input.tokens = program.data();
    input.tokenCount = static_cast<std::uint32_t>(program.size());
    return CompilerCompile(handle_, &input, output_.get());
}

}  // namespace k17::test
