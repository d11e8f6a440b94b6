// The places of the ALU operands, and the check that each is where its offset leads.
#include "placement.h"

#include <algorithm>
#include <cstddef>

#include "arithmetic.h"
#include "gpu/bypass.h"
#include "workspace.h"

namespace k17::gpu::mc {
namespace {

// The lanes of a constant channel with its modifiers, among those that a draw spreads once; the
// program's literals are known now, the driver's constants only when a draw starts.
std::uint32_t constant_lanes_of(const Operand& source, unsigned position, Code& code,
                                const MicrocodeConstants& program_constants) {
    const std::uint8_t channel = source.channel[position];
    const bool literal = source.bank == Bank::Literal;
    const ConstantLanes constant{
        .bank = source.bank,
        .number = source.number,
        .channel = channel,
        .absolute = source.absolute,
        .negate = source.negate,
        .index = static_cast<std::uint16_t>(literal ? 0 : kChannels * source.number + channel),
        .literal = literal ? program_constants.literals[source.number][channel] : 0.0f,
        .kept_bits = source.absolute ? kValueBits : ~0u,
        .flipped_bits = source.negate ? kSignBit : 0u};
    std::vector<ConstantLanes>& constants = code.constant_lanes;
    auto found = std::ranges::find(constants, constant);
    if (found == constants.end()) found = constants.insert(found, constant);
    return lanes_at(kChannels * code.register_count +
                    static_cast<std::size_t>(found - constants.begin()));
}

}  // namespace

void place_operands(AluStep& step, Code& code, const MicrocodeConstants& program_constants,
                    const ::gpu::Bypass& bypass) {
    // Sets `offset`; false when the operand must be put together in `staging`. An index picks
    // the lanes anew in each loop pass or lane by lane, and a register's modifiers change what
    // it holds.
    const auto place = [&](const Operand& source, unsigned position, std::uint32_t staging,
                           std::uint32_t& offset) {
        offset = staging;
        if (bypass.placed_operands || source.indexing != Indexing::None) return false;
        if (source.bank != Bank::Register) {
            offset = constant_lanes_of(source, position, code, program_constants);
        } else if (!source.absolute && !source.negate) {
            offset = lanes_at(kChannels * source.number + source.channel[position]);
        } else {
            return false;
        }
        return true;
    };
    for (unsigned slot = 0; slot < step.vector_sources.size(); ++slot) {
        const Operand& source = step.vector_sources[slot];
        for (unsigned i = 0; i < kChannels; ++i) {
            if (!has_channel(source.positions_read, i)) continue;
            const unsigned index = kChannels * slot + i;
            if (!place(source, i, vector_staging(index), step.vector_offsets[index])) {
                step.vector_staged |= static_cast<std::uint16_t>(1u << index);
            }
        }
    }
    for (unsigned i = 0; i < step.scalar_offsets.size(); ++i) {
        const Operand& source = step.scalar_sources[i];
        // An operand that the operation does not take reads zeros, so that every operation of
        // the scalar unit may be handed two.
        step.scalar_offsets[i] = offsetof(Workspace, zero);
        if (!step.scalar_op || !source.positions_read) continue;
        if (!place(source, 0, scalar_staging(i), step.scalar_offsets[i])) {
            step.scalar_staged |= static_cast<std::uint8_t>(1u << i);
        }
    }
    step.destination_offset = lanes_at(kChannels * step.vector_destination.number);
    step.scalar_destination_offset = lanes_at(kChannels * step.scalar_destination.number);
}

// In its staging lanes where the plan staged it, else where it lies with its modifiers applied,
// which only an operand without an index has: a register without modifiers in its own channel, a
// constant in the lanes that the draw spreads it over.
bool operands_placed(const AluStep& step, const Code& code) {
    const auto placed = [&](const Operand& source, unsigned position, bool staged,
                            std::uint32_t staging, std::uint32_t offset) {
        if (staged) return offset == staging;
        if (source.indexing != Indexing::None) return false;
        const std::uint8_t channel = source.channel[position];
        if (source.bank == Bank::Register) {
            return !source.absolute && !source.negate &&
                   offset == lanes_at(kChannels * source.number + channel);
        }
        const std::uint32_t first = lanes_at(kChannels * code.register_count);
        if (offset < first || (offset - first) % sizeof(Lanes) != 0) return false;
        const std::size_t index = (offset - first) / sizeof(Lanes);
        if (index >= code.constant_lanes.size()) return false;
        const ConstantLanes& lanes = code.constant_lanes[index];
        return lanes.bank == source.bank && lanes.number == source.number &&
               lanes.channel == channel && lanes.absolute == source.absolute &&
               lanes.negate == source.negate;
    };
    for (unsigned slot = 0; slot < step.vector_sources.size(); ++slot) {
        const Operand& source = step.vector_sources[slot];
        for (unsigned i = 0; i < kChannels; ++i) {
            if (!has_channel(source.positions_read, i)) continue;
            const unsigned index = kChannels * slot + i;
            if (!placed(source, i, has_channel(step.vector_staged, index), vector_staging(index),
                        step.vector_offsets[index])) {
                return false;
            }
        }
    }
    if (!step.scalar_op) return true;
    for (unsigned i = 0; i < step.scalar_sources.size(); ++i) {
        const Operand& source = step.scalar_sources[i];
        if (source.positions_read == 0) continue;
        if (!placed(source, 0, has_channel(step.scalar_staged, i), scalar_staging(i),
                    step.scalar_offsets[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace k17::gpu::mc
