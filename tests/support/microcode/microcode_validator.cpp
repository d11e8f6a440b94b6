// Walks a microcode program and reports the rules that it breaks.
#include "microcode_validator.h"

#include <algorithm>
#include <bitset>
#include <map>
#include <optional>
#include <vector>

#include "decoder.h"

namespace k17::test {
namespace {

using namespace gpu::mc;

// Bit kChannels * register + channel.
using Channels = std::bitset<kRegisterCount * kChannels>;

constexpr std::size_t kAllocTypes = static_cast<std::size_t>(AllocType::Memory) + 1;

struct Fault {
    std::string text;
};

void require(bool holds, std::uint32_t index, const char* fault) {
    if (!holds) throw Fault{"control-flow instruction " + std::to_string(index) + ": " + fault};
}

// The clauses follow each other without gaps, from the end of the control flow to that of the
// image.
void check_layout(const Image& image) {
    std::uint32_t next = image.cf_count() / kCfPerUnit;
    for (std::uint32_t i = 0; i < image.cf_count(); ++i) {
        const CfInstruction word = image.cf(i);
        if (!is_exec(word.op())) continue;
        const std::uint32_t count = word.get(cf::kExecCount);
        require(word.get(cf::kExecAddress) == next, i, "the clause is not where the last ended");
        require(count > 0 || ends_program(word.op()), i, "the clause is empty");
        require(word.get(cf::kExecSequence) < cf::fetch_slot_bit(count), i,
                "sequence bits lie beyond the clause");
        require(word.get(cf::kExecReserved) == 0, i, "reserved bits are set");
        next += count;
    }
    require(next == image.unit_count(), image.cf_count(), "units follow the last clause");
}

void check_loops(const Image& image) {
    std::vector<std::uint32_t> open;
    for (std::uint32_t i = 0; i < image.cf_count(); ++i) {
        const CfInstruction word = image.cf(i);
        if (word.op() == CfOp::LoopStart) open.push_back(i);
        require(open.size() <= kMaxLoopDepth, i, "loops nest too deeply");
        if (word.op() != CfOp::LoopEnd) continue;
        require(!open.empty(), i, "no loop is open");
        const CfInstruction start = image.cf(open.back());
        require(start.get(cf::kTarget) == i + 1 && word.get(cf::kTarget) == open.back() + 1 &&
                    start.get(cf::kLoopId) == word.get(cf::kLoopId),
                i, "the ends of the loop disagree");
        open.pop_back();
    }
    require(open.empty(), image.cf_count(), "a loop stays open");
}

AllocType allocation_for(std::uint32_t export_register) {
    if (export_register >= kExportPosition) return AllocType::Position;
    if (export_register == kExportMemoryAddress || export_register == kExportMemoryData) {
        return AllocType::Memory;
    }
    return AllocType::Parameter;
}

// A relatively addressed source reaches the registers of `reach` from its base; without it, any
// register.
Channels channels_read(std::span<const Operand> sources, std::optional<unsigned> reach) {
    Channels channels;
    for (const Operand& source : sources) {
        if (source.bank != Bank::Register) continue;
        const bool relative = source.indexing != Indexing::None;
        unsigned first = source.number, end = source.number + 1u;
        if (relative) {
            first = reach ? source.number : 0;
            end = reach ? std::min(source.number + *reach, kRegisterCount) : kRegisterCount;
        }
        for (unsigned number = first; number < end; ++number) {
            for (unsigned i = 0; i < kChannels; ++i) {
                if (!has_channel(source.positions_read, i)) continue;
                channels.set(number * kChannels + source.channel[i]);
            }
        }
    }
    return channels;
}

Channels channels_written(const Destination& destination) {
    return Channels(destination.relative ? 0 : destination.mask) << destination.number * kChannels;
}

// What holds on some path to a control-flow instruction.
struct PathState {
    Channels in_flight;                    // fetched, and not waited for
    std::bitset<kAllocTypes> unallocated;  // by AllocType

    bool operator==(const PathState&) const = default;
};

// Follows every path through the control flow until nothing new is learnt. A subroutine is
// followed once for each chain of calls that reaches it, so that a return leads back only to the
// call that it ends.
class PathCheck {
public:
    PathCheck(const Image& image, const Code& code, std::optional<unsigned> reach)
        : image_(image), code_(code), reach_(reach) {}

    void run() {
        reach({0, {}}, {.unallocated = ~0u}, 0);
        while (!work_.empty()) {
            const Place place = work_.back();
            work_.pop_back();
            visit(place, states_.at(place));
        }
    }

private:
    // A control-flow instruction, and the calls that are under way there, innermost last.
    using Place = std::pair<std::uint32_t, std::vector<std::uint32_t>>;
    static constexpr std::size_t kDeepestCalls = 8;

    void reach(const Place& place, const PathState& state, std::uint32_t from) {
        require(place.first < code_.control.size(), from, "execution runs off the end");
        require(place.second.size() <= kDeepestCalls, from, "calls nest too deeply");
        const auto known = states_.find(place);
        const PathState merged = known == states_.end()
                                     ? state
                                     : PathState{known->second.in_flight | state.in_flight,
                                                 known->second.unallocated | state.unallocated};
        if (known != states_.end() && known->second == merged) return;
        states_[place] = merged;
        work_.push_back(place);
    }

    void visit(const Place& place, PathState state) {
        const auto& [index, calls] = place;
        const ControlStep& step = code_.control[index];
        if (is_exec(step.op)) run_clause(index, state);
        if (step.op == CfOp::Alloc) {
            state.unallocated.reset(image_.cf(index).get(cf::kAllocType));
            state.in_flight.reset();
        }
        if (ends_program(step.op)) return;

        if (step.op == CfOp::Return) {
            if (calls.empty()) return;
            Place caller{calls.back(), calls};
            caller.second.pop_back();
            const PathState& before = states_.at(caller);
            reach({caller.first + 1, caller.second}, {state.in_flight, before.unallocated}, index);
            return;
        }
        if (step.op == CfOp::Call) {
            Place entry{step.target, calls};
            entry.second.push_back(index);
            return reach(entry, state, index);
        }
        const bool branches = step.op >= CfOp::LoopStart && step.op <= CfOp::Jump;
        if (branches) reach({step.target, calls}, state, index);
        if (step.op != CfOp::Jump || step.conditional) reach({index + 1, calls}, state, index);
    }

    void run_clause(std::uint32_t index, PathState& state) const {
        const ControlStep& exec = code_.control[index];
        const std::uint32_t sequence = image_.cf(index).get(cf::kExecSequence);
        const auto read = [&](std::span<const Operand> sources) {
            require((channels_read(sources, reach_) & state.in_flight).none(), index,
                    "a fetched value is read without a wait");
        };
        for (std::uint32_t slot = 0; slot < exec.count; ++slot) {
            if (sequence & cf::wait_slot_bit(slot)) state.in_flight.reset();
            const Step& step = code_.steps[exec.target + slot];
            if (const auto* fetch = std::get_if<FetchStep>(&step)) {
                read({&fetch->source, 1});
                state.in_flight |= channels_written(fetch->destination);
                continue;
            }
            const AluStep& alu = std::get<AluStep>(step);
            read(alu.vector_sources);
            read(alu.scalar_sources);
            if (alu.is_export) {
                const AllocType type = allocation_for(alu.vector_destination.number);
                require(!state.unallocated[static_cast<std::size_t>(type)], index,
                        "an export comes before its allocation");
            } else if (alu.predicate == PredicateMode::Always) {
                // A predicated write leaves the fetched value in the lanes that it skips.
                state.in_flight &= ~(channels_written(alu.vector_destination) |
                                     channels_written(alu.scalar_destination));
            }
        }
    }

    const Image& image_;
    const Code& code_;
    const std::optional<unsigned> reach_;
    std::map<Place, PathState> states_;
    std::vector<Place> work_;
};

}  // namespace

std::string validate_microcode(std::span<const std::uint32_t> dwords,
                               std::optional<unsigned> relativeReach) {
    const std::optional<Code> code = decode(dwords);
    if (!code) return "the image does not decode";
    try {
        const Image image(dwords);
        check_layout(image);
        check_loops(image);
        PathCheck(image, *code, relativeReach).run();
    } catch (const Fault& fault) {
        return fault.text;
    }
    return {};
}

}  // namespace k17::test
