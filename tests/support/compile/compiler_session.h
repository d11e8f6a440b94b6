// A client of the shader compiler for tests: one handle, its memory, and the records of a compile.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "core/client.h"
#include "core/compiler.h"
#include "il_builder.h"
#include "model/target_hw.h"

namespace k17::test {

// The client callbacks, with the memory that the compiler holds counted.
struct CountingClient {
    int outstanding = 0;
    std::int64_t requests = 0;  // Wide enough for a benchmark's or a fuzzer's whole run.
    int failingRequest = -1;    // Counted from 0; the allocation callback answers null to it.

    // Only the memory callbacks are ever called, but the others have to be there.
    sc::ClientCallbacks Callbacks();
    sc::CompilerHandle* Create();
};

// Puts `target` in place of the compiler's target for both stages, and destroys the old one.
void InstallTarget(sc::Compiler* compiler, sc::TargetHw* target);

// A target made in the compiler's memory and installed.
template <typename Target, typename... Arguments>
Target& ReplaceTarget(sc::Compiler* compiler, Arguments&&... arguments) {
    auto* target = new (sc::CompilerAllocOrAbort(compiler, sizeof(Target)))
        Target(std::forward<Arguments>(arguments)...);
    InstallTarget(compiler, target);
    return *target;
}

// This GPU's target with windows into a compile. Tests derive from it to reach code that the real
// one leaves dormant.
class TestTarget : public sc::TargetHw {
public:
    explicit TestTarget(sc::Compiler* owner) : TargetHw(false, owner) {}

    void TargetBeginCompile(sc::Compiler* owner) override;
    void TargetStageExpansions(int stage, sc::Compiler* owner) override;
    void TargetFinalizeCfg(sc::Cfg* cfg, sc::Compiler* owner) override;

    // Forced on or off in every attempt, whether the GPU supports them or not.
    std::map<sc::Option, bool> options;

    std::function<void(sc::Cfg*)> beforeTranslation;
    // The compile goes no further than either of these when it is set, and answers Ok.
    std::function<void(sc::Cfg*)> afterTranslation;
    std::function<void(sc::Cfg*)> beforeScheduling;
};

// The link block that a session starts with, as the driver makes it from a pixel program that reads
// interpolant n from interpolator n, for n below kLinkedInterpolants, and the two colours of the
// front face from the two interpolators after those.
inline constexpr int kLinkedInterpolants = 8;
inline constexpr int kPrimaryColourInterpolator = kLinkedInterpolants;
inline constexpr int kSecondaryColourInterpolator = kLinkedInterpolants + 1;
sc::d3dm_compile_block DefaultLinks();

class CompilerSession {
public:
    CompilerSession();
    ~CompilerSession();
    CompilerSession(const CompilerSession&) = delete;

    // Replaces the compiler's target for all later compiles.
    template <typename Target = TestTarget>
    Target& UseTarget() {
        return ReplaceTarget<Target>(handle_->compiler, handle_->compiler);
    }

    sc::CompileResult Compile(std::span<const il::Token> program);

    sc::CompilerHandle* handle() const { return handle_; }
    const sc::d3dm_program_output& output() const { return *output_; }
    std::span<const std::uint32_t> microcode() const {
        return std::span(output_->microcode).first(output_->microcodeBytes / sizeof(std::uint32_t));
    }

    // As Compile passes them, apart from the tokens. A vertex program starts out linked by
    // DefaultLinks().
    sc::d3dm_compile_input input{};
    sc::d3dm_compile_block block = DefaultLinks();

private:
    CountingClient client_;
    sc::CompilerHandle* handle_;
    std::unique_ptr<sc::d3dm_program_output> output_;
    // Where the output's lists of one type of constant point.
    struct ConstantLists {
        std::vector<sc::ConstantEntry> literals;
        std::vector<sc::ConstantRow> definitions;
    };
    ConstantLists floats_, ints_, bools_;
};

}  // namespace k17::test
