// Compiles generated programs, and reads the compiler's output into their binding blocks.
#include "binding/compiler_holder.h"

#include <algorithm>
#include <bit>

#include "backend/listing/disassembler.h"
#include "binding/binding_block.h"
#include "binding/compiler_callbacks.h"
#include "context.h"

namespace k17::d3dm {

namespace {
using ConstantSet = decltype(sc::d3dm_compile_input::freeFloatConstants);
}  // namespace

struct compiler_holder::Job {
    const token_vector& tokens;
    const sc::d3dm_compile_block& request;
    ConstantSet free_constants;
    compiled_block& block;
};

namespace {

constexpr uint32_t kCreationFlags = 0x10001;
constexpr uint32_t kCreationRecord[] = {0, 123};

constexpr uint32_t kFloatListCapacity = 256;
constexpr uint32_t kIntegerListCapacity = 32;

// d3dm_link_record::flags of a vertex input before the compiler gives it a fetch constant.
constexpr uint8_t kNoFetchConstant = 0xFF;

constexpr char kSourceHeading[] =
    "\n------------------------- Source Shader --------------------------------------\n";
constexpr char kHardwareHeading[] =
    "\n---------------------------- Hardware ----------------------------------------\n";
constexpr char kClosingLine[] =
    "\n--------------------------------------------------------------------------------\n\n";

// Lends one of the output's lists its storage, for a scope.
template <class T>
class WorkArray {
public:
    WorkArray(sc::OutputList<T>& list, uint32_t capacity)
        : list_(list), items_(os_make_array<T>(capacity)) {
        list_ = {capacity, 0, items_.get()};
    }
    ~WorkArray() { list_ = {}; }

    explicit operator bool() const { return items_ != nullptr; }

private:
    sc::OutputList<T>& list_;
    OsArray<T> items_;
};

// The compiler's limit is counted in whole words of the set.
ConstantSet constants_from(uint32_t first_free, uint32_t max_constants) {
    constexpr uint32_t kWordBits = ConstantSet::kWordBits;
    ConstantSet free{};
    for (uint32_t n = first_free; n < max_constants / kWordBits * kWordBits; ++n) free.set(n);
    return free;
}

void list_microcode(const compiled_block& block) {
    sc::FileListing writer = sc::DisassemblerCtor();
    std::fputs(kHardwareHeading, stdout);
    sc::DisPrintProgram(&writer, block.microcode(), block.microcode_words(), 0, stdout, false);
    std::fputs(kClosingLine, stdout);
}

bool keep_link_records(compiled_block& block) {
    const sc::OutputList<sc::ConstantEntry>& entries = block.output.floatLiterals;
    if (entries.count == 0) return true;
    block.link_records = os_make_array<dw_link_record>(entries.count);
    if (!block.link_records) return false;
    block.link_record_count =
        derive_link_records({entries.begin(), entries.end()}, block.link_records.get());
    return true;
}

void note_interpolators(fft_pixel_program& program) {
    program.colour_interp_mask = ~0u;
    for (const sc::d3dm_link_record& link : program.binding_block->inputs()) {
        if (link.usage == sc::kUsageColour) program.colour_interp_mask &= ~(1u << link.slot);
        const auto stage = std::ranges::find(program.in_texcoord, link.usageIndex);
        if (link.usage == sc::kUsageGeneric && stage != program.in_texcoord.end())
            program.coord_interp[stage - program.in_texcoord.begin()] = link.slot;
    }
}

bool feeds(const vertex_binding_block& block, const pixel_binding_block& pixel) {
    const auto linked = std::span(block.linked_to.links).first(block.linked_to.linkCount);
    return std::ranges::equal(std::as_bytes(linked), std::as_bytes(pixel.inputs()));
}

// Brings the block that feeds `pixel` to the front, if there is one.
bool select_block(fft_vertex_program& program, const pixel_binding_block& pixel) {
    vertex_binding_block* first = program.binding_block;
    if (!first || feeds(*first, pixel)) return first != nullptr;
    for (OsPtr<vertex_binding_block>* link = &first->next; *link; link = &(*link)->next) {
        if (!feeds(**link, pixel)) continue;
        vertex_binding_block* found = link->release();
        *link = std::move(found->next);
        found->next.reset(std::exchange(program.binding_block, found));
        return true;
    }
    return false;
}

void derive_vertex_tables(vertex_binding_block& block, bool processed) {
    // A slot that the program does not fetch: no fetch constant, and every component in its place.
    constexpr auto kNoExport = std::bit_cast<dw_export_record>(
        sc::VertexFetchRecord{.fetchConstant = kAbsent, .componentMap = {0, 1, 2, 3}});
    const sc::d3dm_program_output& output = block.output;
    const auto fetches = std::span(output.vertexFetches).first(output.vertexFetchCount);
    for (uint32_t k = 0; k < kVertexSlots; ++k) {
        block.slots[k] = {.fetch_constant = k, .input = k};
        const auto fetch = std::ranges::find(fetches, static_cast<int32_t>(k),
                                             &sc::VertexFetchRecord::fetchConstant);
        block.exports[k] =
            fetch != fetches.end() ? std::bit_cast<dw_export_record>(*fetch) : kNoExport;
    }
    block.export_word = output.vertexInputCount;
    const sc::VertexResults& results = output.vertex;
    block.results = {results.registerCount, results.exportCount, results.outputCount, results.mode,
                     processed ? 1 : results.positionToMemory};
}

}  // namespace

compiler_holder::~compiler_holder() { sc::CompilerDestroy(handle_); }

d3dm_result compiler_holder::create() {
    const sc::ClientCallbacks callbacks = compiler_callbacks(this);
    handle_ = sc::CompilerCreate(&callbacks, kCreationRecord, kCreationFlags);
    return handle_ ? S_OK : E_FAIL;
}

bool compiler_holder::run(const Job& job) {
    if (listing) {
        std::fputs(kSourceHeading, stdout);
        token_vector_dump(handle_, job.tokens, nullptr);
        std::fputs(kClosingLine, stdout);
    }
    const sc::d3dm_compile_input input{.block = &job.request,
                                       .tokens = job.tokens.items.get(),
                                       .tokenCount = token_vector_count(job.tokens),
                                       .freeFloatConstants = job.free_constants};
    sc::d3dm_program_output& output = job.block.output;
    const WorkArray float_literals(output.floatLiterals, kFloatListCapacity);
    const WorkArray integer_literals(output.intLiterals, kIntegerListCapacity);
    const WorkArray float_definitions(output.floatDefinitions, kFloatListCapacity);
    const WorkArray integer_definitions(output.intDefinitions, kIntegerListCapacity);
    if (!float_literals || !integer_literals || !float_definitions || !integer_definitions)
        return fail(true);
    const sc::CompileResult result = sc::CompilerCompile(handle_, &input, &output);
    if (result != sc::CompileResult::Ok) return fail(result == sc::CompileResult::OutOfMemory);
    if (listing) list_microcode(job.block);
    return keep_link_records(job.block) || fail(true);
}

bool compiler_holder::fail(bool for_memory) {
    short_of_memory_ = for_memory;
    return false;
}

bool compiler_holder::compile(fft_pixel_program& program) {
    auto block = os_make<pixel_binding_block>();
    if (!block) return fail(true);
    block->output.stage = sc::Stage::Pixel;
    if (!run({program.tokens, sc::d3dm_compile_block{},
              constants_from(program.const_count, program.cache->max_constants), *block})) {
        return false;
    }
    const sc::PixelResults& results = block->output.pixel;
    block->results = {results.registerCount,  results.exportCount, results.exportSeen,
                      results.exportRegister, results.mode,        results.reserved,
                      results.registerBump};
    os_delete(std::exchange(program.binding_block, block.release()));
    note_interpolators(program);
    return true;
}

bool compiler_holder::compile(fft_vertex_program& program, const fft_pixel_program& pixel) {
    if (!program.owner->bypass.vertex_links && select_block(program, *pixel.binding_block))
        return true;
    // Bypassed, the compilations kept for other inputs go, so that none is ever reused.
    if (program.owner->bypass.vertex_links) free_binding_blocks(program);
    auto block = os_make<vertex_binding_block>();
    if (!block) return fail(true);

    const auto links = pixel.binding_block->inputs();
    block->linked_to.isVertex = 1;
    block->linked_to.linkCount = static_cast<uint32_t>(links.size());
    std::ranges::copy(links, block->linked_to.links.begin());
    block->output.stage = sc::Stage::Vertex;
    for (uint32_t k = 0; k < kVertexSlots; ++k)
        block->output.inputs[k] = {0, static_cast<int8_t>(k), kAbsent, kNoFetchConstant};

    auto free_constants = constants_from(program.constant_count, program.cache->max_constants);
    for (const int reg : {kUtilityBiasRegister, kUtilityScaleRegister, kUtilityPackingRegister})
        free_constants.clear(reg);
    if (!run({program.tokens, block->linked_to, free_constants, *block})) return false;

    derive_vertex_tables(*block, program.key.has(vs::kProcessed));
    block->next.reset(program.binding_block);
    program.binding_block = block.release();
    return true;
}

}  // namespace k17::d3dm
