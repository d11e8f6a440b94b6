// What the compiler made of a program, and what the back end needs to know about it.
#pragma once

#include <span>
#include <type_traits>
#include <utility>

#include "core/client.h"
#include "drawmill.h"
#include "k17/os_scoped.h"

namespace k17::d3dm {

inline constexpr uint32_t kVertexSlots = 16;
// The result words of each program that the back end's linker data carries.
inline constexpr size_t kPixelResultWords = std::extent_v<decltype(dw_linker_data::pixel_results)>;
inline constexpr size_t kVertexResultWords =
    std::extent_v<decltype(dw_linker_data::vertex_results)>;

struct compiled_block {
    sc::d3dm_program_output output{};  // its lists are gone after the compile
    OsArray<dw_link_record> link_records;
    uint32_t link_record_count = 0;

    const uint32_t* microcode() const { return output.microcode.data(); }
    uint32_t microcode_words() const { return output.microcodeBytes / sizeof(uint32_t); }
};

struct pixel_binding_block : compiled_block {
    std::array<uint32_t, kPixelResultWords> results{};

    // Which interpolator carries which input.
    std::span<const sc::d3dm_link_record> inputs() const {
        return std::span(output.inputs).first(output.pixelInputCount);
    }
};

// A vertex program's outputs go where one pixel program reads them. So it has a block for each
// arrangement of inputs that it has been drawn with.
struct vertex_binding_block : compiled_block {
    sc::d3dm_compile_block linked_to{};
    OsPtr<vertex_binding_block> next;

    std::array<dw_vertex_slot, kVertexSlots> slots{};
    std::array<dw_export_record, kVertexSlots> exports{};
    uint32_t export_word = 0;
    std::array<uint32_t, kVertexResultWords> results{};
};

// The caches' on_free hook. A vertex program's other blocks hang from its first one.
template <class Program>
void free_binding_blocks(Program& program) {
    os_delete(std::exchange(program.binding_block, nullptr));
}

// Gathers the components that the compiler lists into one record for each register. Answers how
// many of `records`, which must be zeroed and as many as the entries, it has used.
uint32_t derive_link_records(std::span<const sc::ConstantEntry> entries, dw_link_record* records);

}  // namespace k17::d3dm
