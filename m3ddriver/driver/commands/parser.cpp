// Walks a command buffer. Nothing is read before it is known to lie inside the buffer.
#include <optional>

#include "commands/commands.h"

namespace k17::d3dm {
namespace {

class Reader {
public:
    explicit Reader(std::span<const std::byte> bytes) : rest_(bytes) {}

    bool at_end() const { return rest_.empty(); }

    std::optional<std::span<const std::byte>> take(uint64_t size) {
        if (size > rest_.size()) return std::nullopt;
        const auto taken = rest_.first(static_cast<size_t>(size));
        rest_ = rest_.subspan(taken.size());
        return taken;
    }

    template <class Record>
    bool read(Record& record) {
        const auto bytes = take(sizeof record);
        if (bytes) std::memcpy(&record, bytes->data(), sizeof record);
        return bytes.has_value();
    }

private:
    std::span<const std::byte> rest_;
};

enum class Outcome {
    Done,
    Rejected,
    Malformed,  // where the next record starts is unknown
};

Outcome outcome_of(bool accepted) { return accepted ? Outcome::Done : Outcome::Rejected; }

template <class Record>
Outcome run(d3dm_context& context, Reader& reader, bool (*handler)(d3dm_context&, const Record&)) {
    Record record;
    return reader.read(record) ? outcome_of(handler(context, record)) : Outcome::Malformed;
}

template <class Record>
Outcome run(d3dm_context& context, Reader& reader,
            bool (*handler)(d3dm_context&, const Record&, RectList)) {
    Record record;
    if (!reader.read(record)) return Outcome::Malformed;
    const auto rects = reader.take(uint64_t{record.rect_count} * sizeof(d3dm_rect));
    return rects ? outcome_of(handler(context, record, {*rects})) : Outcome::Malformed;
}

template <auto Handler>
Outcome handled_by(d3dm_context& context, Reader& reader) {
    return run(context, reader, Handler);
}

template <bool Open>
Outcome mark_scene(d3dm_context& context, Reader&) {
    context.scene_open = Open;
    return Outcome::Done;
}

Outcome run_light(d3dm_context& context, Reader& reader) {
    using enum LightAction;
    LightRecord record;
    if (!reader.read(record) || record.action > SetAndDisable) return Outcome::Malformed;
    bool stored = true;
    if (record.action >= SetAndEnable) {
        LightData data;
        if (!reader.read(data)) return Outcome::Malformed;
        stored = set_light(context, record.index, data);
    }
    const bool on = record.action == Enable || record.action == SetAndEnable;
    return outcome_of(enable_light(context, record.index, on) && stored);
}

Outcome skip_word(d3dm_context&, Reader& reader) {
    return reader.take(sizeof(uint32_t)) ? Outcome::Done : Outcome::Malformed;
}

Outcome skip_table(d3dm_context&, Reader& reader) {
    SkippedTableRecord record;
    const bool whole = reader.read(record) && record.has_table <= 1 &&
                       reader.take(record.has_table * kSkippedTableBytes);
    return whole ? Outcome::Done : Outcome::Malformed;
}

// By Command. Each consumes one record.
constexpr Outcome (*kParsers[])(d3dm_context&, Reader&) = {
    mark_scene<true>,
    mark_scene<false>,
    handled_by<present>,
    handled_by<copy>,
    handled_by<clear>,
    handled_by<set_render_target>,
    handled_by<set_render_state>,
    handled_by<set_transform>,
    handled_by<set_viewport>,
    handled_by<set_material>,
    skip_word,
    run_light,
    handled_by<set_stage_state>,
    skip_word,
    skip_table,
    handled_by<process_vertices>,
    handled_by<draw>,
    handled_by<draw_indexed>,
    handled_by<set_vertex_stream>,
    handled_by<set_index_buffer>,
    handled_by<fill_color>,
    handled_by<stretch>,
};
static_assert(std::size(kParsers) == static_cast<size_t>(Command::StretchCopy) + 1);

// Draws, scene marks and the surface operations neither read nor change the programs, constants and
// masks that a draw prepares.
bool changes_what_draws_prepare(Command command) {
    using enum Command;
    switch (command) {
    case BeginScene:
    case EndScene:
    case Present:
    case Copy:
    case Clear:
    case Draw:
    case DrawIndexed:
    case ColorFill:
    case StretchCopy:
        return false;
    default:
        return true;
    }
}

}  // namespace

d3dm_result process_commands(d3dm_context& context, const void* base, uint32_t start,
                             uint32_t end) {
    context.status = S_OK;
    if (start >= end) return S_OK;
    if (!base) return E_FAIL;

    Reader reader({static_cast<const std::byte*>(base) + start, end - start});
    while (!reader.at_end()) {
        d3dm_command_token token;
        if (!reader.read(token) || token.command > Command::StretchCopy) return E_FAIL;
        const bool changes_state = changes_what_draws_prepare(token.command);
        for (int i = 0; i < token.count; ++i) {
            if (changes_state) context.state_changed();
            const Outcome outcome = kParsers[static_cast<int>(token.command)](context, reader);
            if (outcome != Outcome::Done) context.status = E_FAIL;
            if (outcome == Outcome::Malformed) return E_FAIL;
        }
    }
    return context.status;
}

}  // namespace k17::d3dm
