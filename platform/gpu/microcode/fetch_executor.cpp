// The fetch steps: vertex inputs, samples and the sampling state, and the level-of-detail and
// gradient queries, each written to its destination channel by channel or left there in place.
#include "executor.h"

#include <array>
#include <cstddef>

#include "k17/check.h"

namespace k17::gpu::mc {
namespace {

constexpr float kIndexLimit = 0x1p31f;

FilterChoice filter_choice(std::uint32_t code) {
    constexpr std::array kChoices{FilterChoice::Nearest, FilterChoice::Linear, FilterChoice::Linear,
                                  FilterChoice::Bound};
    return kChoices[code];
}

MipChoice mip_choice(std::uint32_t code) {
    constexpr std::array kChoices{MipChoice::Nearest, MipChoice::Linear, MipChoice::BaseLevel,
                                  MipChoice::Bound};
    return kChoices[code];
}

// A sign and a magnitude in half texels.
float texel_offset(std::uint32_t code) {
    constexpr std::uint32_t kSign = 0x10;
    return static_cast<float>(code & ~kSign) * ((code & kSign) ? -0.5f : 0.5f);
}

// (d/dx, d/dy) of the first coordinate, then of the second.
void quad_gradients(const std::array<const Lanes*, 3>& coord, int count, Vec4Lanes& out) {
    for (int lane = 0; lane < count; ++lane) {
        const int corner = lane - lane % kQuadLanes;
        for (int i = 0; i < 2; ++i) {
            const Lanes& values = *coord[i];
            out[2 * i][lane] = values[corner + kQuadRight] - values[corner];
            out[2 * i + 1][lane] = values[corner + kQuadBelow] - values[corner];
        }
    }
}

}  // namespace

void MicrocodeExecutor::execute(const FetchStep& step, LaneMask lanes) {
    std::array<const Lanes*, 3> coord{};
    for (unsigned i = 0; has_channel(step.source.positions_read, i); ++i) {
        coord[i] = &read(step.source, i, work_.vector_operands[0][i]);
    }

    // In place, the result lands in the destination while the unit still reads its inputs. The
    // vertex inputs have every index in hand before they write; a sample in place never writes
    // the register that it reads its coordinates from, so that no texture unit need stage them
    // (one may read a lane of a quad, for its differences, after writing another).
    const FetchOp op = fetch::op(step.word);
    K17_CHECK(!step.fetches_in_place || op == FetchOp::Vertex ||
              (!step.destination.relative && step.source.indexing == Indexing::None &&
               step.destination.number != step.source.number));
    Vec4Lanes& result =
        step.fetches_in_place && lanes == all_
            ? registers_[register_number(step.destination.number, step.destination.relative)]
            : work_.vector_result;
    switch (op) {
    case FetchOp::Vertex:
        fetch_vertices(step, *coord[0], result);
        break;
    case FetchOp::Sample:
    case FetchOp::Sample3dNoise:
    case FetchOp::SampleShadowMap:
    case FetchOp::SampleMultisample:
    case FetchOp::GetComputedLod:
        sample(step.word, coord, result);
        break;
    case FetchOp::GetGradient:
        quad_gradients(coord, count_, result);
        break;
    case FetchOp::SetLod:
        return write(work_.lod, *coord[0], false, lanes);
    case FetchOp::SetGradientH:
    case FetchOp::SetGradientV: {
        auto& gradients =
            op == FetchOp::SetGradientV ? work_.vertical_gradients : work_.horizontal_gradients;
        for (std::size_t i = 0; i < coord.size(); ++i) write(gradients[i], *coord[i], false, lanes);
        return;
    }
    default:
        result = {};
    }
    write_fetched(step, result, lanes);
}

// Each channel of the destination takes a channel of the result, a constant, or nothing.
void MicrocodeExecutor::write_fetched(const FetchStep& step, const Vec4Lanes& result,
                                      LaneMask lanes) {
    if (step.destination.mask == 0) return;
    Vec4Lanes& to = registers_[register_number(step.destination.number, step.destination.relative)];
    if (&to == &result && step.selects_in_order) return;
    for (unsigned i = 0; i < kChannels; ++i) {
        const auto select = static_cast<FetchSelect>(step.word.get(fetch::destination_select(i)));
        if (select <= FetchSelect::W) {
            if (&to != &result) write(to[i], result[static_cast<int>(select)], false, lanes);
        } else if (select != FetchSelect::Keep) {
            write(to[i], select == FetchSelect::One ? work_.one : work_.zero, false, lanes);
        }
    }
}

void MicrocodeExecutor::fetch_vertices(const FetchStep& step, const Lanes& index,
                                       Vec4Lanes& out) const {
    if (!stage_->vertex_inputs) {
        out = {{work_.zero, work_.zero, work_.zero, work_.one}};
        return;
    }
    const bool round = !step.word.has(vertex_fetch::kIndexNotRounded);
    std::array<std::uint32_t, kLanes> indices;
    for (int lane = 0; lane < count_; ++lane) {
        const double value = limit(index[lane], 0, kIndexLimit);
        indices[lane] = static_cast<std::uint32_t>(round ? value + 0.5 : value);
    }
    stage_->vertex_inputs->fetch(static_cast<int>(step.word.get(fetch::kConstantIndex)),
                                 indices.data(), count_, out);
}

void MicrocodeExecutor::sample(const FetchInstruction& word,
                               const std::array<const Lanes*, 3>& coord, Vec4Lanes& out) const {
    namespace field = texture_fetch;
    SampleRequest request;
    request.coord = coord;
    request.unnormalized = word.has(field::kUnnormalized);
    request.mag_filter = filter_choice(word.get(field::kMagFilter));
    request.min_filter = filter_choice(word.get(field::kMinFilter));
    request.mip_filter = mip_choice(word.get(field::kMipFilter));
    for (std::size_t i = 0; i < coord.size(); ++i) {
        request.texel_offset[i] = texel_offset(word.get(field::kOffsets[i]));
        request.ddx[i] = &work_.horizontal_gradients[i];
        request.ddy[i] = &work_.vertical_gradients[i];
    }
    if (word.has(field::kRegisterLod)) request.lod = &work_.lod;
    // The query of the level computes it whether or not the word would sample by it.
    const bool asks_level = fetch::op(word) == FetchOp::GetComputedLod;
    if (word.has(field::kRegisterGradients)) {
        request.lod_source = LodSource::Gradients;
    } else if ((!word.has(field::kUseComputedLod) && !asks_level) || !stage_->has_derivatives) {
        request.lod_source = LodSource::Explicit;
    }
    const int slot = static_cast<int>(word.get(fetch::kConstantIndex));
    if (asks_level) return environment_.textures.level_of_detail(slot, request, count_, out);
    environment_.textures.sample(slot, request, count_, out);
}

}  // namespace k17::gpu::mc
