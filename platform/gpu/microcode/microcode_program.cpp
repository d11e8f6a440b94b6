// Connects the microcode executor to the vertex and the pixel stage: what arrives in which
// register, and where each export goes.
#include "gpu/microcode_program.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "executor.h"
#include "plan.h"

namespace k17::gpu {
namespace {

using namespace mc;

// The vertex index arrives in r0.x, and a pixel's colour leaves through export 0.
constexpr std::uint32_t kVertexIndexRegister = 0;
constexpr std::uint32_t kColorExport = 0;

template <class Traits, class Batch>
class Interpreted : public Program<Traits, Batch> {
public:
    Interpreted(Code code, const MicrocodeConstants& constants)
        : code_(std::move(code)), constants_(constants) {}

    const Traits& traits() const override { return traits_; }
    std::size_t scratch_size() const override { return MicrocodeExecutor::scratch_size(code_); }
    void prepare(const Environment& environment) const override {
        MicrocodeExecutor::prepare(environment);
    }
    bool out_of_steps(const Environment& environment) const override {
        return MicrocodeExecutor::overrun(environment);
    }

protected:
    Code code_;
    MicrocodeConstants constants_;
    Traits traits_;
};

class InterpretedVertexProgram final : public Interpreted<VertexTraits, VertexBatch> {
public:
    InterpretedVertexProgram(Code code, const MicrocodeConstants& constants)
        : Interpreted(std::move(code), constants) {
        traits_.writes_point_size = has_channel(code_.exported_channels[kExportPointSize], 0);
    }

    void run(const Environment& environment, VertexBatch& batch) const override {
        MicrocodeExecutor executor(code_, constants_, environment, batch.count);
        for (int lane = 0; lane < batch.count; ++lane) {
            executor.reg(kVertexIndexRegister)[0][lane] = static_cast<float>(batch.index[lane]);
        }
        Stage stage;
        stage.count = batch.count;
        stage.live = batch.live;
        stage.vertex_inputs = batch.inputs;
        stage.memory = batch.memory;
        for (int i = 0; i < kMaxVaryings; ++i) stage.set_export(i, &batch.varyings[i]);
        stage.set_export(kExportPosition, &batch.position);
        stage.set_export(kExportPointSize, &executor.scalar_export());

        executor.run(stage);
        if (traits_.writes_point_size) batch.point_size = executor.scalar_export()[0];
    }
};

class InterpretedFragmentProgram final : public Interpreted<FragmentTraits, FragmentBatch> {
public:
    InterpretedFragmentProgram(Code code, const MicrocodeConstants& constants)
        : Interpreted(std::move(code), constants) {
        std::copy_n(code_.input_channels.begin(), kMaxVaryings, traits_.varying_components.begin());
        traits_.may_discard = code_.kills;
        traits_.writes_color = code_.exported_channels[kColorExport] != 0;
        traits_.writes_depth = has_channel(code_.exported_channels[kExportDepth], 0);
        for (std::uint32_t i = 0; i < kMaxVaryings; ++i) {
            for (unsigned channel = 0; channel < kChannels; ++channel) {
                if (has_channel(traits_.varying_components[i], channel)) {
                    input_lanes_.push_back(static_cast<std::uint16_t>(kChannels * i + channel));
                }
            }
        }
    }

    void run(const Environment& environment, FragmentBatch& batch) const override {
        MicrocodeExecutor executor(code_, constants_, environment, batch.count);
        with_count(executor.size(), batch.count, [&](auto lanes) {
            for (const std::uint16_t input : input_lanes_) {
                const unsigned i = input / kChannels, channel = input % kChannels;
                map_lanes(
                    lanes, executor.reg(i)[channel], [](Float4 value) { return value; },
                    batch.varyings[i][channel]);
            }
        });
        Stage stage;
        stage.count = batch.count;
        stage.live = batch.live;
        stage.has_derivatives = true;
        stage.set_export(kColorExport, &batch.color);
        stage.set_export(kExportDepth, &executor.scalar_export());

        batch.live &= ~executor.run(stage);
        if (traits_.writes_depth) batch.depth = executor.scalar_export()[0];
    }

private:
    // The varying and channel of each input that the program reads, as 4 * varying + channel:
    // the same lanes among the varyings and among the registers.
    std::vector<std::uint16_t> input_lanes_;
};

template <class Made>
std::unique_ptr<Made> make_program(std::span<const std::uint32_t> image,
                                   const MicrocodeConstants& constants) {
    std::optional<Code> code = decode(image);
    if (!code) return nullptr;
    plan_program(*code, constants);
    return std::make_unique<Made>(std::move(*code), constants);
}

}  // namespace

std::unique_ptr<VertexProgram> make_microcode_vertex_program(std::span<const std::uint32_t> image,
                                                             const MicrocodeConstants& constants) {
    return make_program<InterpretedVertexProgram>(image, constants);
}

std::unique_ptr<FragmentProgram> make_microcode_fragment_program(
    std::span<const std::uint32_t> image, const MicrocodeConstants& constants) {
    return make_program<InterpretedFragmentProgram>(image, constants);
}

std::vector<microcode::FetchInstruction> microcode_fetches(std::span<const std::uint32_t> image) {
    std::vector<microcode::FetchInstruction> fetches;
    if (const std::optional<Code> code = decode(image)) {
        for (const Step& step : code->steps) {
            if (const auto* fetch = std::get_if<FetchStep>(&step)) fetches.push_back(fetch->word);
        }
    }
    return fetches;
}

}  // namespace k17::gpu
