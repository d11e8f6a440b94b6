// The registers and the control flow of the IL evaluator. The lanes of a quad run in step: each
// instruction runs for the lanes that reach it, which a branch, a break, a return or an undecided
// condition takes out until the construct that they left ends.
#include "il_evaluator.h"

#include <algorithm>
#include <bit>
#include <set>
#include <stdexcept>
#include <utility>

#include "il_arithmetic.h"
#include "il_decoder.h"

namespace k17::il {
namespace {

constexpr int kQuadLanes = 4;
constexpr int kRight = 1;  // the lane at x + 1 from lane 0
constexpr int kBelow = 2;  // and at y + 1

using Mask = unsigned;  // a bit for each lane

bool IsSample(Opcode opcode) {
    return opcode == Opcode::Sample || opcode == Opcode::SampleBias ||
           opcode == Opcode::SampleGradients || opcode == Opcode::SampleMultisample;
}

bool IsGradient(Opcode opcode) {
    return opcode == Opcode::GradientX || opcode == Opcode::GradientY ||
           opcode == Opcode::GradientSum;
}

// What the test's textures cannot answer: they have no filter, and the query of the level would
// need the texture's own rule for it.
bool IsTextureQuery(Opcode opcode) {
    return opcode == Opcode::TextureLod || opcode == Opcode::SampleWeights;
}

Value4 Exactly(const Vec4& v) { return {v[0], v[1], v[2], v[3]}; }

Value Square(Value v) {
    const Value magnitude = Abs(v);
    return magnitude * magnitude;
}

// Of a texture kTextureSize texels a side, from the steps of (s, t) along x and along y.
Value LevelOfSteps(const Value4& dx, const Value4& dy) {
    const Value longer = Max(Square(dx[0]) + Square(dx[1]), Square(dy[0]) + Square(dy[1]));
    const Value log = Monotonic(longer, [](double x) { return std::log2(x); }).Approximate();
    return log * 0.5f + std::log2(kTextureSize);
}

// Where the lanes left the instructions that they ran, until the construct that takes them back.
struct Exits {
    Mask broke = 0;
    Mask continued = 0;
    Mask returned = 0;
};

struct Lane {
    Environment environment;
    std::map<int, Value4> constants;
    std::set<int> roundedAddresses;
    // What a temporary holds where it is read before it is written.
    Value4 tempDefaults;
    // The registers that an input, a declaration or an instruction wrote.
    std::set<Register> written;
    Evaluation state;
};

class Machine {
public:
    Machine(std::span<const Token> program, std::span<const Environment> environments)
        : code_(Decode(program)),
          pixel_(Stage(version::kStage.get(program[1])) == Stage::Pixel),
          lanes_(environments.size()) {
        if (environments.empty() || environments.size() > kQuadLanes) {
            throw std::invalid_argument("a quad has one to four lanes");
        }
        for (std::size_t l = 0; l < lanes_.size(); ++l) {
            Lane& lane = lanes_[l];
            lane.environment = environments[l];
            if (pixel_) {
                for (const auto& [name, value] : environments[l].inputs) {
                    lane.state.registers[name] = Exactly(value);
                    lane.written.insert(name);
                }
            } else if (environments[l].vertexIndex) {
                lane.state.registers[{RegisterType::VertexIndex, 0}][0] =
                    float(*environments[l].vertexIndex);
                lane.written.insert({RegisterType::VertexIndex, 0});
            }
        }
        for (std::size_t at = 0; at < code_.size(); ++at) {
            if (code_[at].opcode == Opcode::Label) labels_[code_[at].trailing[0]] = at + 1;
            for (Lane& lane : lanes_) Declare(lane, code_[at]);
        }
        for (Lane& lane : lanes_) {
            for (const auto& [number, value] : lane.environment.floats) {
                lane.constants[number] = Exactly(value);
            }
        }
    }

    std::vector<Evaluation> Run() {
        Mask active = (1u << lanes_.size()) - 1;
        Exits exits;
        RunRange(0, code_.size(), active, exits);
        std::vector<Evaluation> evaluations;
        for (Lane& lane : lanes_) evaluations.push_back(std::move(lane.state));
        return evaluations;
    }

private:
    // Declarations hold for the whole program, wherever they stand.
    static void Declare(Lane& lane, const DecodedInstruction& inst) {
        const std::vector<Token>& words = inst.trailing;
        switch (inst.opcode) {
        case Opcode::DefineBool:
            lane.environment.booleans[inst.dst->number] = words[0] != 0;
            break;
        case Opcode::DefineLiteral:
            if (inst.dst->type == RegisterType::IntConstant) {
                lane.environment.loops[inst.dst->number] = {int(words[0]), int(words[1]),
                                                            int(words[2])};
                break;
            }
            for (int c = 0; c < 4; ++c) {
                lane.environment.floats[inst.dst->number][c] = std::bit_cast<float>(words[c]);
            }
            break;
        case Opcode::DeclareStreamInput:
            FetchStream(lane, inst);
            break;
        case Opcode::DeclareDefaults:
            if (inst.dst->type == RegisterType::Temp) DeclareDefaults(lane, inst.token);
            break;
        default:
            break;
        }
    }

    // What a temporary holds where it is read before it is written: per component mode 0 leaves it
    // open, 1 gives 0.0 and 2 gives 1.0; mode 3 keeps the default declared before.
    static void DeclareDefaults(Lane& lane, Token token) {
        for (unsigned c = 0; c < 4; ++c) {
            const unsigned mode = instruction::ComponentMode(c).get(token);
            if (mode < 3) {
                lane.tempDefaults[c] = mode == 0 ? Value() : Value(mode == 1 ? 0.0f : 1.0f);
            }
        }
    }

    static Value4& WrittenAt(Lane& lane, Register reg) {
        lane.written.insert(reg);
        return RegisterAt(lane, reg);
    }

    // A temporary comes into being holding the defaults.
    static Value4& RegisterAt(Lane& lane, Register reg) {
        const auto [place, created] = lane.state.registers.try_emplace(reg);
        if (created && reg.type == RegisterType::Temp) place->second = lane.tempDefaults;
        return place->second;
    }

    // The written components take the element's components in order.
    static void FetchStream(Lane& lane, const DecodedInstruction& inst) {
        const Vec4& element = lane.environment.streams.at(instruction::kStream.get(inst.token));
        Value4& target = WrittenAt(lane, {inst.dst->type, inst.dst->number});
        for (unsigned c = 0, next = 0; c < 4; ++c) {
            if (Write(dst::Mode(c).get(inst.dst->modifier)) == Write::Result) {
                target[c] = element[next++];
            }
        }
    }

    std::optional<int> NumberOf(Lane& lane, const DecodedOperand& operand) const {
        if (!operand.index) return operand.number;
        // An immediate stands for the base register number of a relative access.
        const int base = operand.immediate ? int(*operand.immediate) : operand.number;
        if (index::kLoopCounter.test(*operand.index)) return base + loopCounter_;
        const int address = index::kAddressRegister.get(*operand.index);
        const Value value = lane.state.registers[{RegisterType::Address, address}].at(
            index::kComponent.get(*operand.index));
        const Value offset = Floor(lane.roundedAddresses.contains(address) ? value + 0.5f : value);
        // A farther offset names no register of the constant file, and might not fit an int.
        constexpr float kFarthest = 256;
        if (!offset.Exact() || offset.Magnitude() > kFarthest) return {};
        return base + static_cast<int>(offset.low);
    }

    Value4 Read(Lane& lane, const DecodedOperand& operand, int row = 0) const {
        Value4 value;
        if (const std::optional<int> number = NumberOf(lane, operand)) {
            value = operand.type == RegisterType::FloatConstant
                        ? lane.constants[*number + row]
                        : RegisterAt(lane, {operand.type, *number + row});
        }
        return ApplySourceModifier(value, operand.modifier);
    }

    static bool Has(Mask mask, std::size_t lane) { return mask >> lane & 1; }

    // The lanes of a whole quad all run here, and none of them was killed.
    bool InStep(Mask active) const {
        if (lanes_.size() != kQuadLanes || active != (1u << kQuadLanes) - 1) return false;
        return std::ranges::none_of(lanes_, [](const Lane& lane) { return lane.state.killed; });
    }

    // Source 0's steps along x and along y, where the lanes are in step.
    std::optional<std::pair<Value4, Value4>> Steps(const DecodedInstruction& inst, Mask active) {
        if (!InStep(active)) return {};
        Value4 at[kQuadLanes];
        for (int l = 0; l < kQuadLanes; ++l) at[l] = Read(lanes_[l], inst.sources[0]);
        std::pair<Value4, Value4> steps;
        for (int c = 0; c < 4; ++c) {
            steps.first[c] = at[kRight][c] - at[0][c];
            steps.second[c] = at[kBelow][c] - at[0][c];
        }
        return steps;
    }

    Value4 Gradient(const DecodedInstruction& inst, Mask active) {
        const auto steps = Steps(inst, active);
        if (!steps) return {};
        switch (inst.opcode) {
        case Opcode::GradientX:
            return steps->first;
        case Opcode::GradientY:
            return steps->second;
        default: {
            Value4 sum;
            for (int c = 0; c < 4; ++c) sum[c] = Abs(steps->first[c]) + Abs(steps->second[c]);
            return sum;
        }
        }
    }

    // The level that the sample of `lane` uses; without derivatives, as in a vertex program or
    // out of step, the computed part is open.
    Value LevelOf(const DecodedInstruction& inst, Lane& lane, Mask active) {
        const auto computed = [&]() -> Value {
            if (!pixel_) return {};
            const auto steps = Steps(inst, active);
            return steps ? LevelOfSteps(steps->first, steps->second) : Value();
        };
        switch (inst.opcode) {
        case Opcode::SampleBias: {
            const Value given = Read(lane, inst.sources[1])[3];
            if (instruction::kAbsoluteLod.test(inst.token)) return given;
            return computed() + given;
        }
        case Opcode::SampleGradients:
            return LevelOfSteps(Read(lane, inst.sources[1]), Read(lane, inst.sources[2]));
        default:
            return computed();
        }
    }

    Value4 Sample(const DecodedInstruction& inst, Lane& lane, Mask active) {
        const int sampler = int(instruction::kSampler.get(inst.token));
        const Value4 at = Read(lane, inst.sources[0]);
        const Environment& environment = lane.environment;
        if (environment.textureAtLevel) {
            return environment.textureAtLevel(sampler, at, LevelOf(inst, lane, active));
        }
        return environment.texture(sampler, at);
    }

    // All lanes read their sources before the first of them writes, as a gradient reads the others.
    void Assign(const DecodedInstruction& inst, Mask active) {
        const int rows = inst.opcode == Opcode::Transpose ? 4 : 1;
        std::vector<std::array<Outcome, 4>> outcomes(lanes_.size());
        std::optional<Value4> gradient;
        if (IsGradient(inst.opcode)) gradient = Gradient(inst, active);
        for (std::size_t l = 0; l < lanes_.size(); ++l) {
            if (!Has(active, l)) continue;
            Lane& lane = lanes_[l];
            const SourceReader source = [&](int index, int row) {
                return index < int(inst.sources.size()) ? Read(lane, inst.sources[index], row)
                                                        : Value4();
            };
            const auto target = [&](int row) -> Value4& {
                return WrittenAt(lane, {inst.dst->type, NumberOf(lane, *inst.dst).value() + row});
            };
            if (inst.opcode == Opcode::MoveAddress && instruction::kControl.test(inst.token)) {
                lane.roundedAddresses.insert(inst.dst->number);
            }
            for (int row = 0; row < rows; ++row) {
                Outcome& outcome = outcomes[l][row];
                if (gradient) {
                    std::ranges::copy(*gradient, outcome.begin());
                } else if (IsSample(inst.opcode)) {
                    std::ranges::copy(Sample(inst, lane, active), outcome.begin());
                } else if (IsTextureQuery(inst.opcode)) {
                    outcome = {Value(), Value(), Value(), Value()};
                } else {
                    outcome = Compute(inst.opcode, inst.token, source, target(row), row);
                }
            }
        }
        for (std::size_t l = 0; l < lanes_.size(); ++l) {
            if (!Has(active, l)) continue;
            Lane& lane = lanes_[l];
            for (int row = 0; row < rows; ++row) {
                ApplyDestinationModifier(
                    outcomes[l][row], inst.dst->modifier,
                    WrittenAt(lane, {inst.dst->type, NumberOf(lane, *inst.dst).value() + row}));
            }
        }
    }

    Truth Condition(Lane& lane, const DecodedInstruction& inst) const {
        if (inst.sources.size() == 1) return lane.environment.booleans.at(inst.sources[0].number);
        return Compare(Read(lane, inst.sources[0])[0],
                       Relation(instruction::kRelation.get(inst.token)),
                       Read(lane, inst.sources[1])[0]);
    }

    // The element of the stream that the control field names, of the vertex whose index is source
    // 0's x rounded to the nearest, halves up. A vertex that the buffer lacks reads (0, 0, 0, 1);
    // what a negative index reads is left open. As in a stream's declaration, the written
    // components take the element's components in order, and the destination's other modifiers
    // mean nothing to a fetch.
    void FetchVertex(Lane& lane, const DecodedInstruction& inst) const {
        const Value x = Read(lane, inst.sources[0])[0];
        const auto rounded = [](float end) { return std::floor(double(end) + 0.5); };
        Value4 element;
        if (x.Known() && rounded(x.low) == rounded(x.high) && rounded(x.low) >= 0) {
            const double index = rounded(x.low);
            const Vec4* found = nullptr;
            if (index < double(lane.environment.vertexBuffer.size())) {
                const auto& vertex = lane.environment.vertexBuffer[std::size_t(index)];
                const auto stream = vertex.find(int(instruction::kStream.get(inst.token)));
                if (stream != vertex.end()) found = &stream->second;
            }
            element = found ? Exactly(*found) : Value4{0.0f, 0.0f, 0.0f, 1.0f};
        }
        Value4& target = WrittenAt(lane, {inst.dst->type, inst.dst->number});
        for (unsigned c = 0, next = 0; c < 4; ++c) {
            if (Write(dst::Mode(c).get(inst.dst->modifier)) == Write::Result) {
                target[c] = element[next++];
            }
        }
    }

    // Source 1 to the element that the buffer field names; source 0, the index within it, names
    // nothing more here.
    void Export(Lane& lane, const DecodedInstruction& inst) const {
        const DecodedOperand& data = inst.sources[1];
        const bool unwritten = data.type == RegisterType::Temp && !data.index &&
                               !lane.written.contains({data.type, data.number});
        const int element = int(instruction::kExportBuffer.get(inst.token));
        const Value4 value = Read(lane, data);
        lane.state.memory[element] = value;
        if (unwritten && std::ranges::none_of(value, &Value::Known)) {
            lane.state.undefinedMemory.insert(element);
        } else {
            lane.state.undefinedMemory.erase(element);
        }
    }

    // A lane whose way hangs on an unknown value stops there; nothing of it is meaningful.
    void Undecide(std::size_t l, Mask& active) {
        lanes_[l].state.decided = false;
        active &= ~(1u << l);
    }

    // The lanes of `active` for which the condition holds; the undecided ones leave `active`.
    Mask Holding(const DecodedInstruction& inst, Mask& active) {
        Mask holding = 0;
        for (std::size_t l = 0; l < lanes_.size(); ++l) {
            if (!Has(active, l)) continue;
            const Truth taken = Condition(lanes_[l], inst);
            if (!taken) {
                Undecide(l, active);
            } else if (*taken) {
                holding |= 1u << l;
            }
        }
        return holding;
    }

    void Kill(const DecodedInstruction& inst, Mask& active) {
        const bool byTexel = instruction::kKillByTexel.test(inst.token);
        std::vector<Value4> tested(lanes_.size());
        for (std::size_t l = 0; l < lanes_.size(); ++l) {
            if (!Has(active, l)) continue;
            tested[l] =
                byTexel ? Sample(inst, lanes_[l], active) : Read(lanes_[l], inst.sources[0]);
        }
        for (std::size_t l = 0; l < lanes_.size(); ++l) {
            if (!Has(active, l)) continue;
            for (const Value& value : tested[l]) {
                const Truth negative = Greater(0.0f, value);
                if (!negative) {
                    Undecide(l, active);
                    break;
                }
                lanes_[l].state.killed |= *negative;
            }
        }
    }

    // The Else, EndIf or EndLoop that ends the part opened at `at`.
    std::size_t EndOfPart(std::size_t at) const {
        using enum Opcode;
        for (int depth = 0;;) {
            const Opcode opcode = code_.at(++at).opcode;
            if (opcode == If || opcode == IfBool || opcode == Loop) ++depth;
            if (opcode == Else && depth == 0) return at;
            if ((opcode == EndIf || opcode == EndLoop) && depth-- == 0) return at;
        }
    }

    // These two leave `at` on the construct's last instruction.
    void RunIf(std::size_t& at, Mask& active, Exits& exits) {
        Mask taken = Holding(code_[at], active);
        Mask other = active & ~taken;
        const std::size_t first = at + 1;
        const std::size_t middle = EndOfPart(at);
        at = code_[middle].opcode == Opcode::Else ? EndOfPart(middle) : middle;
        RunRange(first, middle, taken, exits);
        RunRange(middle + 1, at, other, exits);
        active = taken | other;
    }

    // Loop constants are the same in every lane.
    void RunLoop(std::size_t& at, Mask& active, Exits& exits) {
        const LoopConstant loop = lanes_[0].environment.loops.at(code_[at].sources[0].number);
        const bool counts = !instruction::kRepeat.test(code_[at].token);
        const std::size_t first = at + 1;
        at = EndOfPart(at);
        const int outerCounter = loopCounter_;
        Exits inner;
        for (int i = 0; i < loop.count && active != 0; ++i) {
            if (counts) loopCounter_ = loop.start + i * loop.step;
            RunRange(first, at, active, inner);
            active |= std::exchange(inner.continued, 0);
        }
        loopCounter_ = outerCounter;
        active |= inner.broke;
        exits.returned |= inner.returned;
    }

    void RunCall(const DecodedInstruction& inst, Mask& active, Exits& exits) {
        Exits called;
        RunRange(labels_.at(inst.trailing[0]), code_.size(), active, called);
        active |= called.returned;
        exits.broke |= called.broke;
        exits.continued |= called.continued;
    }

    static void Leave(Mask& active, Mask& to) { to |= std::exchange(active, 0); }

    void Step(std::size_t& at, Mask& active, Exits& exits) {
        const DecodedInstruction& inst = code_[at];
        using enum Opcode;
        switch (inst.opcode) {
        case If:
        case IfBool:
            return RunIf(at, active, exits);
        case Loop:
            return RunLoop(at, active, exits);
        case Break:
            return Leave(active, exits.broke);
        case Continue:
            return Leave(active, exits.continued);
        case BreakIf:
        case ContinueIf: {
            Mask leaving = Holding(inst, active);
            active &= ~leaving;
            return Leave(leaving, inst.opcode == BreakIf ? exits.broke : exits.continued);
        }
        case Call:
            return RunCall(inst, active, exits);
        case CallIfBool:
            if (*Condition(lanes_[0], inst)) RunCall(inst, active, exits);
            return;
        case Return:
        case EndSubroutine:
        case EndMain:
            return Leave(active, exits.returned);
        case Kill:
            return this->Kill(inst, active);
        case Fetch:
            for (std::size_t l = 0; l < lanes_.size(); ++l) {
                if (Has(active, l)) FetchVertex(lanes_[l], inst);
            }
            return;
        case MemoryExport:
            for (std::size_t l = 0; l < lanes_.size(); ++l) {
                if (Has(active, l)) Export(lanes_[l], inst);
            }
            return;
        default:
            // What has no sources here is a declaration.
            if (inst.dst && !inst.sources.empty()) Assign(inst, active);
            return;
        }
    }

    void RunRange(std::size_t first, std::size_t last, Mask& active, Exits& exits) {
        for (std::size_t at = first; at < last && active != 0; ++at) Step(at, active, exits);
    }

    const std::vector<DecodedInstruction> code_;
    const bool pixel_;
    std::vector<Lane> lanes_;
    std::map<Token, std::size_t> labels_;
    int loopCounter_ = 0;
};

}  // namespace

Evaluation Evaluate(std::span<const Token> program, const Environment& environment) {
    return Machine(program, std::span(&environment, 1)).Run()[0];
}

std::vector<Evaluation> EvaluateQuad(std::span<const Token> program,
                                     std::span<const Environment> lanes) {
    return Machine(program, lanes).Run();
}

}  // namespace k17::il
