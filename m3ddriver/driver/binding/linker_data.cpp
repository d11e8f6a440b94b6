// Tells the back end about the constants that the compiler placed, and how the programs fit.
#include <algorithm>

#include "binding/binding_block.h"
#include "binding/compiler_holder.h"

namespace k17::d3dm {
namespace {

// Entries for values that are not literals but the back end's to supply.
constexpr sc::EntryKind kPositionBiasX{11}, kPositionBiasY{12}, kExportAddress{19};

struct RecordClass {
    sc::EntryKind kind;
    dw_link_type type;
    dw_link_subtype subtype;
};

constexpr RecordClass kRecordClasses[] = {
    {sc::EntryKind::Float, DW_LINK_FLOAT, DW_LINK_LITERAL},
    {sc::EntryKind::Integer, DW_LINK_INTEGER, DW_LINK_LITERAL},
    {sc::EntryKind::Boolean, DW_LINK_BOOLEAN, DW_LINK_LITERAL},
    {kPositionBiasX, DW_LINK_FLOAT, DW_LINK_POSITION_BIAS},
    {kPositionBiasY, DW_LINK_FLOAT, DW_LINK_POSITION_BIAS},
    {kExportAddress, DW_LINK_FLOAT, DW_LINK_EXPORT_ADDRESS},
};

}  // namespace

// An entry of any other kind is a further component of the one before it.
uint32_t derive_link_records(std::span<const sc::ConstantEntry> entries, dw_link_record* records) {
    dw_link_record* end = records;
    const RecordClass* current = kRecordClasses;
    for (const sc::ConstantEntry& entry : entries) {
        const RecordClass* known =
            std::ranges::find(kRecordClasses, entry.kind, &RecordClass::kind);
        if (known != std::end(kRecordClasses)) current = known;

        const auto id = static_cast<uint32_t>(entry.reg);
        dw_link_record* record = std::ranges::find(records, end, id, &dw_link_record::id);
        if (record == end) *end++ = {current->type, 1, current->subtype, id};
        record->value[current->type == DW_LINK_BOOLEAN ? 0 : entry.component] = entry.value;
    }
    return static_cast<uint32_t>(end - records);
}

void build_linker_data(dw_context* backend, dw_gpuprogram* program, dw_linker_data& data,
                       const fft_vertex_program& vertex, const fft_vertex_program& utility,
                       const fft_pixel_program& pixel) {
    const vertex_binding_block& plain = *vertex.binding_block;
    data = {.slots = plain.slots.data(),
            .slot_count = kVertexSlots,
            .vertex_records = plain.link_records.get(),
            .vertex_record_count = plain.link_record_count,
            .pixel_records = pixel.binding_block->link_records.get(),
            .pixel_record_count = pixel.binding_block->link_record_count,
            .vertex_exports = plain.exports.data(),
            .vertex_export_word = plain.export_word};
    std::ranges::copy(plain.results, data.vertex_results);
    std::ranges::copy(pixel.binding_block->results, data.pixel_results);

    const auto describe = [&](dw_shader_kind kind, const vertex_binding_block& block) {
        data.binning_records[kind] = block.link_records.get();
        data.binning_record_counts[kind] = block.link_record_count;
        std::ranges::copy(block.results, data.binning_results[kind]);
        data.binning_exports[kind] = block.exports.data();
        data.binning_export_words[kind] = block.export_word;
    };
    describe(DW_SHADER_BINNING, *utility.binding_block);
    describe(DW_SHADER_BINNED_VERTEX, plain);
    dw_gpuprogram_setlinkerdata(backend, program, &data);
}

}  // namespace k17::d3dm
