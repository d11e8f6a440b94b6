// Parses packets and turns each draw packet into a draw of the pipeline.
#include "commands/command_processor.h"

#include <cstring>
#include <vector>

#include "commands/context_state.h"
#include "gpu/microcode_program.h"

namespace k17::kernel {
namespace {

using namespace packets;
using Words = std::span<const uint32_t>;

// The words of a payload that come before its data.
constexpr size_t kConstantPlace = 0;  // space and offset
constexpr size_t kDrawWord = 1;       // after a reserved word
constexpr size_t kDrawHeaderWords = 2;
constexpr size_t kProgramKind = 0;
constexpr size_t kProgramLength = 1;  // of the microcode, in words
constexpr size_t kProgramHeaderWords = 2;
constexpr size_t kCacheFlushWaitWords = 4;
constexpr uint32_t kDirectRegisterCount = 0x2000;

template <class Program>
struct LoadedProgram {
    std::vector<uint32_t> words;
    std::unique_ptr<Program> program;
    std::vector<microcode::FetchInstruction> fetches;

    // Clients send their program with every draw, and mostly the same one.
    bool load(Words image, auto make_program) {
        if (!std::ranges::equal(image, words)) {
            words.assign(image.begin(), image.end());
            program = make_program(words, gpu::MicrocodeConstants{});
            fetches = gpu::microcode_fetches(words);
        }
        return program != nullptr;
    }
};

bool is_copy(Primitive primitive) {
    return primitive >= Primitive::CopyRectangle &&
           primitive <= Primitive::CopyRectangleDownAndRight;
}

std::optional<gpu::Topology> topology_of(Primitive primitive) {
    if (primitive == Primitive::Lines || primitive == Primitive::SingleLine)
        return gpu::Topology::Lines;
    if (primitive == Primitive::TriangleStrip) return gpu::Topology::TriangleStrip;
    if (primitive == Primitive::Rectangles || is_copy(primitive)) return gpu::Topology::Rectangles;
    return std::nullopt;
}

template <class Word, size_t N>
bool store(std::array<Word, N>& space, uint32_t offset, Words values) {
    if (values.empty() || offset + values.size() > N) return false;
    std::memcpy(&space[offset], values.data(), values.size_bytes());
    return true;
}

}  // namespace

// What carries out the packets: the context's registers, constants and loaded programs, and the
// pipeline that draws with them.
struct CommandProcessor::PacketEngine {
    ContextState state;
    // Caches are coherent here, so the direct registers have no effect.
    std::array<uint32_t, kDirectRegisterCount> direct_registers{};
    LoadedProgram<gpu::VertexProgram> vertex;
    LoadedProgram<gpu::FragmentProgram> pixel;

    gpu::Pipeline pipeline;
    std::array<gpu::Texture, kFetchSlotCount> textures;
    gpu::TextureSlots texture_slots;
    gpu::VertexStreams streams;
    std::vector<std::byte> snapshot;

    bool execute(uint32_t head, Words payload);
    bool write_constants(uint32_t place, Words values);
    bool load_program(Words payload);
    bool draw(Words payload, VertexSource source);
    bool bind_fetch(const microcode::FetchInstruction& fetch,
                    std::span<const std::byte> inline_vertices);
    void snapshot_source(const gpu::Image& target);
};

bool CommandProcessor::PacketEngine::execute(uint32_t head, Words payload) {
    const PacketType type{header::kType.get(head)};
    if (type == PacketType::DirectWrite)
        return store(direct_registers, header::kFirstRegister.get(head), payload);
    if (type != PacketType::Command) return false;
    switch (Opcode{header::kOpcode.get(head)}) {
    case Opcode::Constants:
        return write_constants(payload[kConstantPlace], payload.subspan(kConstantPlace + 1));
    case Opcode::Program:
        return load_program(payload);
    case Opcode::Draw:
        return payload.size() == kDrawHeaderWords && draw(payload, VertexSource::FetchSlots);
    case Opcode::InlineDraw:
        return payload.size() > kDrawHeaderWords && draw(payload, VertexSource::Inline);
    // Every draw is complete before the next packet is read, so there is nothing to wait for.
    case Opcode::Close:
    case Opcode::Idle:
        return payload.size() == 1;
    case Opcode::CacheFlushWait:
        return payload.size() == kCacheFlushWaitWords;
    }
    return false;
}

bool CommandProcessor::PacketEngine::write_constants(uint32_t place, Words values) {
    const uint32_t offset = kConstantOffset.get(place);
    switch (Space{kConstantSpace.get(place)}) {
    case Space::ShaderConstants:
        return store(state.constants, offset, values);
    case Space::FetchSlots:
        return store(state.fetch_words, offset, values);
    case Space::Registers:
        return store(state.registers, offset, values);
    }
    return false;
}

bool CommandProcessor::PacketEngine::load_program(Words payload) {
    if (payload.size() <= kProgramHeaderWords ||
        payload[kProgramLength] != payload.size() - kProgramHeaderWords)
        return false;
    const Words image = payload.subspan(kProgramHeaderWords);
    switch (ProgramKind{payload[kProgramKind]}) {
    case ProgramKind::Vertex:
        return vertex.load(image, gpu::make_microcode_vertex_program);
    case ProgramKind::Pixel:
        return pixel.load(image, gpu::make_microcode_fragment_program);
    }
    return false;
}

// The vertices of an inline draw take the place of slot 0.
bool CommandProcessor::PacketEngine::bind_fetch(const microcode::FetchInstruction& fetch,
                                                std::span<const std::byte> inline_vertices) {
    const uint32_t slot = fetch.get(microcode::fetch::kConstantIndex);
    if (microcode::fetch::op(fetch) != microcode::FetchOp::Vertex) {
        if (!state.read_texture(slot, textures[slot])) return false;
        texture_slots.bind(static_cast<int>(slot), &textures[slot]);
        return true;
    }
    auto stream = stream_of(fetch);
    const auto bytes =
        slot == 0 && !inline_vertices.empty() ? inline_vertices : state.vertex_bytes(slot);
    if (!stream || !bytes) return false;
    stream->bytes = *bytes;
    streams.bind(static_cast<int>(slot), *stream);
    return true;
}

// Hardware orders its pixels by the direction of the copy; reading a snapshot gives the same
// result.
void CommandProcessor::PacketEngine::snapshot_source(const gpu::Image& target) {
    for (const microcode::FetchInstruction& fetch : pixel.fetches) {
        if (microcode::fetch::op(fetch) == microcode::FetchOp::Vertex) continue;
        gpu::Image& image = textures[fetch.get(microcode::fetch::kConstantIndex)].images[0][0];
        if (image.data != target.data) continue;
        snapshot.assign(image.data,
                        image.row(image.height - 1) + gpu::row_bytes(image.format, image.width));
        image.data = snapshot.data();
        return;
    }
}

bool CommandProcessor::PacketEngine::draw(Words payload, VertexSource source) {
    const uint32_t word = payload[kDrawWord];
    const Primitive primitive{draw::kPrimitive.get(word)};
    const auto topology = topology_of(primitive);
    if (!topology || VertexSource{draw::kSource.get(word)} != source || !vertex.program ||
        !pixel.program)
        return false;

    const gpu::RenderState render_state = state.render_state();
    const auto target = state.color_target(render_state.raster.scissor);
    const auto bind = [&](const auto& fetch) {
        return bind_fetch(fetch, std::as_bytes(payload.subspan(kDrawHeaderWords)));
    };
    if (!target || !std::ranges::all_of(vertex.fetches, bind) ||
        !std::ranges::all_of(pixel.fetches, bind))
        return false;
    if (is_copy(primitive)) snapshot_source(*target);

    const uint64_t hangs = pipeline.statistics().draws_out_of_steps;
    pipeline.draw({.topology = *topology,
                   .vertices = {.count = draw::kVertexCount.get(word)},
                   .inputs = streams,
                   .textures = texture_slots,
                   .vertex_program = *vertex.program,
                   .vertex_constants = state.constants,
                   .fragment_program = *pixel.program,
                   .fragment_constants = state.constants},
                  render_state, {.color = *target});
    // A program that never ends hangs the GPU, and its hang detection drops the rest of the
    // submission; otherwise each draw of a long command buffer could take as long again.
    return pipeline.statistics().draws_out_of_steps == hangs;
}

CommandProcessor::CommandProcessor() = default;

CommandProcessor::~CommandProcessor() = default;

bool CommandProcessor::run(Words words) {
    if (!engine_) engine_ = std::make_unique<PacketEngine>();
    while (!words.empty()) {
        const size_t length = header::kLastPayloadIndex.get(words[0]) + 1;
        if (length >= words.size() || !engine_->execute(words[0], words.subspan(1, length)))
            return false;
        words = words.subspan(1 + length);
    }
    return true;
}

}  // namespace k17::kernel
