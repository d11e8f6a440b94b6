// Unpacks and checks an image, and finds out which registers it reads and which exports it writes.
#include "decoder.h"

#include <algorithm>

namespace k17::gpu::mc {
namespace {

std::uint8_t narrow(std::uint32_t value) { return static_cast<std::uint8_t>(value); }

// Swizzle positions, as bits of Operand::positions_read.
constexpr unsigned kReadX = 1, kReadY = 2, kReadZ = 4, kReadW = 8;

// A texture fetch reads up to three coordinates.
constexpr unsigned kFetchCoordinates = 3;

// Loops, calls, returns and jumps.
bool is_branch(CfOp op) { return op >= CfOp::LoopStart && op <= CfOp::Jump; }

bool is_kill(VectorOp op) { return op >= VectorOp::KillE && op <= VectorOp::KillNe; }
bool is_kill(ScalarOp op) { return op >= ScalarOp::KillE && op <= ScalarOp::KillOne; }

// The swizzle positions of source `slot` that `op` needs in order to write `mask`.
unsigned positions_read(VectorOp op, unsigned slot, unsigned mask) {
    if (slot >= source_count(op)) return 0;
    if (is_kill(op)) return kAllChannels;
    switch (op) {
    case VectorOp::Dot4:
    case VectorOp::Max4:
        return kAllChannels;
    case VectorOp::Dot3:
        return kReadX | kReadY | kReadZ;
    case VectorOp::Dot2Add:
        return slot == 2 ? kReadX : kReadX | kReadY;
    case VectorOp::Cube:
        return slot == 0 ? kReadX | kReadZ | kReadW : 0;
    case VectorOp::PredSetEPush:
    case VectorOp::PredSetNePush:
    case VectorOp::PredSetGtPush:
    case VectorOp::PredSetGtePush:
    case VectorOp::MovA:
        return kReadW;
    case VectorOp::Dst:
        return slot == 0 ? kReadY | kReadZ : kReadY | kReadW;
    default:
        return mask;
    }
}

bool has_second_operand(ScalarOp op) {
    return is_constant_form(op) || op == ScalarOp::Add || op == ScalarOp::Sub ||
           op == ScalarOp::Mul || op == ScalarOp::MulPrev2 || op == ScalarOp::Max ||
           op == ScalarOp::Min;
}

Operand decode_source(const AluInstruction& word, unsigned slot, bool is_register) {
    const alu::Source& fields = alu::kSources[slot];
    Operand operand;
    operand.negate = word.has(fields.negate);
    for (unsigned i = 0; i < kChannels; ++i) {
        operand.channel[i] = narrow(swizzled_channel(word.get(fields.swizzle), i));
    }
    if (is_register || alu::reads_literals(word)) {
        operand.bank = is_register ? Bank::Register : Bank::Literal;
        operand.number = narrow(word.get(fields.number));
        operand.absolute = word.has(fields.absolute);
        if (is_register && word.has(fields.relative)) operand.indexing = Indexing::LoopIndex;
        return operand;
    }
    operand.bank = Bank::Constant;
    operand.number = narrow(word.get(fields.operand));
    if (alu::constant_is_relative(word, slot)) {
        operand.indexing = word.has(alu::kIndexByAddressRegister) ? Indexing::AddressRegister
                                                                  : Indexing::LoopIndex;
    }
    return operand;
}

Destination decode_destination(const AluInstruction& word, const alu::Half& half) {
    const bool is_export = word.has(alu::kExport);
    return {.number = narrow(word.get(is_export ? alu::kVector.destination : half.destination)),
            .mask = narrow(word.get(half.write_mask)),
            .relative = word.has(is_export ? alu::kVector.relative : half.relative),
            .clamp = word.has(half.clamp)};
}

std::array<Operand, 2> decode_scalar_sources(const AluInstruction& word, ScalarOp op) {
    const bool constant_form = is_constant_form(op);
    Operand first = decode_source(word, alu::kScalarSlot,
                                  !constant_form && word.has(alu::kScalarSource.is_register));
    Operand second = first;
    if (constant_form) {
        second = {.number = narrow(alu::spread_register(word)), .negate = first.negate};
    }
    second.channel[0] = first.channel[alu::kScalarSecondChannel];
    second.positions_read = has_second_operand(op) ? 1 : 0;
    first.channel[0] = first.channel[alu::kScalarFirstChannel];
    first.positions_read = source_count(op) > 0 ? 1 : 0;
    return {first, second};
}

PredicateMode predicate_mode(bool predicated, bool sense) {
    if (!predicated) return PredicateMode::Always;
    return sense ? PredicateMode::WhenTrue : PredicateMode::WhenFalse;
}

std::optional<Step> decode_alu(const AluInstruction& word) {
    const VectorOp vector_op = alu::vector_op(word);
    const ScalarOp scalar_op = alu::scalar_op(word);
    if (vector_op > VectorOp::MovA || scalar_op > ScalarOp::Cos ||
        scalar_op == ScalarOp::Unassigned) {
        return std::nullopt;
    }

    AluStep step;
    step.predicate = predicate_mode(word.has(alu::kPredicated), word.has(alu::kPredicateSense));
    step.is_export = word.has(alu::kExport);
    step.vector_destination = decode_destination(word, alu::kVector);
    step.scalar_destination = decode_destination(word, alu::kScalar);
    std::uint8_t& vector_mask = step.vector_destination.mask;
    std::uint8_t& scalar_mask = step.scalar_destination.mask;
    if (step.is_export) {
        if (word.has(alu::kExportZeroFill)) {
            step.export_zeros = narrow(kAllChannels & ~(vector_mask | scalar_mask));
        }
        step.export_ones = vector_mask & scalar_mask;
        vector_mask ^= step.export_ones;
        scalar_mask ^= step.export_ones;
    }
    if (!alu::is_vector_nop(word)) {
        step.vector_op = vector_op;
        step.broadcast = is_broadcast(vector_op);
        for (unsigned slot = 0; slot < step.vector_sources.size(); ++slot) {
            Operand& source = step.vector_sources[slot];
            source = decode_source(word, slot, word.has(alu::kSources[slot].is_register));
            source.positions_read = narrow(positions_read(vector_op, slot, vector_mask));
        }
    }
    // A scalar mask that only marks ones leaves the scalar unit idle.
    if (!alu::is_scalar_nop(word) &&
        !(step.export_ones && !scalar_mask && scalar_op == ScalarOp::Max)) {
        step.scalar_op = scalar_op;
        step.scalar_sources = decode_scalar_sources(word, scalar_op);
    }
    return step;
}

bool is_assigned(FetchOp op) {
    return op <= FetchOp::SampleMultisample ||
           (op >= FetchOp::GetBorderColorFraction && op <= FetchOp::GetWeights) ||
           (op >= FetchOp::SetLod && op <= FetchOp::SetFilter4Weights);
}

std::optional<Step> decode_fetch(const FetchInstruction& word) {
    if (!is_assigned(fetch::op(word))) return std::nullopt;

    FetchStep step;
    step.word = word;
    step.predicate = predicate_mode(word.has(fetch::kPredicated), word.has(fetch::kPredicateSense));
    step.source.number = narrow(word.get(fetch::kSource));
    if (word.has(fetch::kSourceRelative)) step.source.indexing = Indexing::LoopIndex;
    if (fetch::op(word) == FetchOp::Vertex) {
        step.source.channel[0] = narrow(word.get(vertex_fetch::kSourceChannel));
        step.source.positions_read = kReadX;
    } else {
        for (unsigned i = 0; i < kFetchCoordinates; ++i) {
            step.source.channel[i] = narrow(word.get(texture_fetch::source_channel(i)));
        }
        step.source.positions_read = kReadX | kReadY | kReadZ;
    }
    step.destination.number = narrow(word.get(fetch::kDestination));
    step.destination.relative = word.has(fetch::kDestinationRelative);
    for (unsigned channel = 0; channel < kChannels; ++channel) {
        const auto select = static_cast<FetchSelect>(word.get(fetch::destination_select(channel)));
        if (select == FetchSelect::Invalid) return std::nullopt;
        if (select != FetchSelect::Keep) step.destination.mask |= narrow(1u << channel);
    }
    return step;
}

bool decode_clause(const Image& image, const CfInstruction& exec, ControlStep& control,
                   std::vector<Step>& steps) {
    const std::uint32_t address = exec.get(cf::kExecAddress);
    control.target = static_cast<std::uint32_t>(steps.size());
    control.count = exec.get(cf::kExecCount);
    if (control.count > kMaxClauseLength || address + control.count > image.unit_count()) {
        return false;
    }
    for (std::uint32_t slot = 0; slot < control.count; ++slot) {
        const Instruction word = image.unit(address + slot);
        const bool is_fetch = exec.get(cf::kExecSequence) & cf::fetch_slot_bit(slot);
        const std::optional<Step> step = is_fetch ? decode_fetch(word) : decode_alu(word);
        if (!step) return false;
        steps.push_back(*step);
    }
    return true;
}

bool decode_control(const Image& image, Code& code) {
    const std::uint32_t cf_count = image.cf_count();
    for (std::uint32_t index = 0; index < cf_count; ++index) {
        const CfInstruction word = image.cf(index);
        ControlStep& step = code.control.emplace_back(ControlStep{.op = word.op()});
        if (is_exec(step.op)) {
            if (!decode_clause(image, word, step, code.steps)) return false;
            continue;
        }
        switch (step.op) {
        case CfOp::Nop:
        case CfOp::Alloc:
        case CfOp::Return:
            continue;
        case CfOp::LoopStart:
            step.constant = word.get(cf::kLoopId);
            step.repeat = word.get(cf::kLoopRepeat);
            break;
        case CfOp::LoopEnd:
            step.conditional = word.get(cf::kLoopPredicateBreak);
            break;
        case CfOp::Call:
        case CfOp::Jump:
            step.constant = word.get(cf::kJumpBool);
            step.conditional = !word.get(cf::kForced);
            break;
        default:
            return false;
        }
        step.condition = word.get(cf::kCondition);
        step.target = word.get(cf::kTarget);
        if (step.target > cf_count) return false;
    }
    return std::ranges::any_of(code.control, ends_program, &ControlStep::op);
}

// Follows the program in image order. Only a write that is sure to happen hides later reads, so
// nothing does from the first branch on.
class UsageScan {
public:
    explicit UsageScan(Code& code) : code_(code) {}

    void run() {
        for (const ControlStep& control : code_.control) {
            if (is_branch(control.op)) straight_ = false;
            for (std::uint32_t i = 0; i < control.count; ++i) {
                std::visit([this](const auto& step) { scan(step); },
                           code_.steps[control.target + i]);
            }
        }
    }

private:
    void scan(const AluStep& step) {
        for (const Operand& source : step.vector_sources) read(source);
        for (const Operand& source : step.scalar_sources) read(source);
        code_.kills |= (step.vector_op && is_kill(*step.vector_op)) ||
                       (step.scalar_op && is_kill(*step.scalar_op));
        if (step.is_export) {
            code_.exported_channels[step.vector_destination.number] |=
                step.vector_destination.mask | step.scalar_destination.mask | step.export_zeros |
                step.export_ones;
            return;
        }
        write(step.vector_destination, step.predicate);
        write(step.scalar_destination, step.predicate);
    }

    void scan(const FetchStep& step) {
        code_.samples |= fetch::op(step.word) != FetchOp::Vertex;
        read(step.source);
        write(step.destination, step.predicate, stores_result(fetch::op(step.word)));
    }

    static bool stores_result(FetchOp op) {
        return op != FetchOp::SetLod && op != FetchOp::SetGradientH && op != FetchOp::SetGradientV;
    }

    void read(const Operand& source) {
        if (source.bank != Bank::Register || source.positions_read == 0) return;
        unsigned channels = 0;
        for (unsigned i = 0; i < kChannels; ++i) {
            if (has_channel(source.positions_read, i)) channels |= 1u << source.channel[i];
        }
        const bool relative = source.indexing != Indexing::None;
        const std::uint32_t end = relative ? kRegisterCount : source.number + 1u;
        for (std::uint32_t number = relative ? 0 : source.number; number < end; ++number) {
            code_.input_channels[number] |= narrow(channels & ~written_[number]);
            code_.unset_channels[number] |= narrow(channels & ~stored_[number]);
        }
        code_.register_count = std::max(code_.register_count, end);
    }

    void write(const Destination& destination, PredicateMode predicate, bool stores = true) {
        if (destination.mask == 0) return;
        code_.register_count = std::max(
            code_.register_count, destination.relative ? kRegisterCount : destination.number + 1u);
        if (straight_ && !destination.relative && predicate == PredicateMode::Always) {
            written_[destination.number] |= destination.mask;
            if (stores) stored_[destination.number] |= destination.mask;
        }
    }

    Code& code_;
    std::array<std::uint8_t, kRegisterCount> written_{};
    std::array<std::uint8_t, kRegisterCount> stored_{};
    bool straight_ = true;
};

}  // namespace

std::optional<Code> decode(std::span<const std::uint32_t> dwords) {
    Code code;
    if (dwords.size() % kUnitDwords != 0 || !decode_control(Image(dwords), code)) {
        return std::nullopt;
    }
    UsageScan(code).run();
    return code;
}

}  // namespace k17::gpu::mc
