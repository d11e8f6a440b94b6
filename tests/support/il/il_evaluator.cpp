// The registers and the control flow of the IL evaluator.
#include "il_evaluator.h"

#include <algorithm>
#include <bit>
#include <set>

#include "il_arithmetic.h"
#include "il_decoder.h"

namespace k17::il {
namespace {

// The texture callback knows no level of detail, so the forms that choose one all read the texel
// at source 0's coordinates.
bool IsSample(Opcode opcode) {
    return opcode == Opcode::Sample || opcode == Opcode::SampleBias ||
           opcode == Opcode::SampleGradients || opcode == Opcode::SampleMultisample;
}

// How a run of instructions ended.
enum class Flow { Normal, Break, Continue, Return, Undecided };

Value4 Exactly(const Vec4& v) { return {v[0], v[1], v[2], v[3]}; }

class Machine {
public:
    Machine(std::span<const Token> program, const Environment& environment)
        : code_(Decode(program)), environment_(environment) {
        if (Stage(version::kStage.get(program[1])) == Stage::Pixel) {
            for (const auto& [name, value] : environment.inputs) {
                state_.registers[name] = Exactly(value);
                written_.insert(name);
            }
        } else if (environment.vertexIndex) {
            state_.registers[{RegisterType::VertexIndex, 0}][0] = float(*environment.vertexIndex);
            written_.insert({RegisterType::VertexIndex, 0});
        }
        for (std::size_t at = 0; at < code_.size(); ++at) Declare(at);
        for (const auto& [number, value] : environment_.floats) {
            constants_[number] = Exactly(value);
        }
    }

    Evaluation Run() {
        state_.decided = RunRange(0, code_.size()) != Flow::Undecided;
        return state_;
    }

private:
    // Declarations hold for the whole program, wherever they stand.
    void Declare(std::size_t at) {
        const DecodedInstruction& inst = code_[at];
        const std::vector<Token>& words = inst.trailing;
        switch (inst.opcode) {
        case Opcode::Label:
            labels_[words[0]] = at + 1;
            break;
        case Opcode::DefineBool:
            environment_.booleans[inst.dst->number] = words[0] != 0;
            break;
        case Opcode::DefineLiteral:
            if (inst.dst->type == RegisterType::IntConstant) {
                environment_.loops[inst.dst->number] = {int(words[0]), int(words[1]),
                                                        int(words[2])};
                break;
            }
            for (int c = 0; c < 4; ++c) {
                environment_.floats[inst.dst->number][c] = std::bit_cast<float>(words[c]);
            }
            break;
        case Opcode::DeclareStreamInput:
            FetchStream(inst);
            break;
        case Opcode::DeclareDefaults:
            if (inst.dst->type == RegisterType::Temp) DeclareDefaults(inst.token);
            break;
        default:
            break;
        }
    }

    // What a temporary holds where it is read before it is written: per component mode 0 leaves it
    // open, 1 gives 0.0 and 2 gives 1.0; mode 3 keeps the default declared before.
    void DeclareDefaults(Token token) {
        for (unsigned c = 0; c < 4; ++c) {
            const unsigned mode = instruction::ComponentMode(c).get(token);
            if (mode < 3) tempDefaults_[c] = mode == 0 ? Value() : Value(mode == 1 ? 0.0f : 1.0f);
        }
    }

    Value4& WrittenAt(Register reg) {
        written_.insert(reg);
        return RegisterAt(reg);
    }

    // A temporary comes into being holding the defaults.
    Value4& RegisterAt(Register reg) {
        const auto [place, created] = state_.registers.try_emplace(reg);
        if (created && reg.type == RegisterType::Temp) place->second = tempDefaults_;
        return place->second;
    }

    // The written components take the element's components in order.
    void FetchStream(const DecodedInstruction& inst) {
        const Vec4& element = environment_.streams.at(instruction::kStream.get(inst.token));
        Value4& target = WrittenAt({inst.dst->type, inst.dst->number});
        for (unsigned c = 0, next = 0; c < 4; ++c) {
            if (Write(dst::Mode(c).get(inst.dst->modifier)) == Write::Result) {
                target[c] = element[next++];
            }
        }
    }

    std::optional<int> NumberOf(const DecodedOperand& operand) {
        if (!operand.index) return operand.number;
        // An immediate stands for the base register number of a relative access.
        const int base = operand.immediate ? int(*operand.immediate) : operand.number;
        if (index::kLoopCounter.test(*operand.index)) return base + loopCounter_;
        const int address = index::kAddressRegister.get(*operand.index);
        const Value value = state_.registers[{RegisterType::Address, address}].at(
            index::kComponent.get(*operand.index));
        const Value offset = Floor(roundedAddresses_.contains(address) ? value + 0.5f : value);
        // A farther offset names no register of the constant file, and might not fit an int.
        constexpr float kFarthest = 256;
        if (!offset.Exact() || offset.Magnitude() > kFarthest) return {};
        return base + static_cast<int>(offset.low);
    }

    Value4 Read(const DecodedOperand& operand, int row = 0) {
        Value4 value;
        if (const std::optional<int> number = NumberOf(operand)) {
            value = operand.type == RegisterType::FloatConstant
                        ? constants_[*number + row]
                        : RegisterAt({operand.type, *number + row});
        }
        return ApplySourceModifier(value, operand.modifier);
    }

    void Assign(const DecodedInstruction& inst) {
        const SourceReader source = [&](int index, int row) {
            return index < int(inst.sources.size()) ? Read(inst.sources[index], row) : Value4();
        };
        const auto target = [&](int row) -> Value4& {
            return WrittenAt({inst.dst->type, NumberOf(*inst.dst).value() + row});
        };
        if (inst.opcode == Opcode::MoveAddress && instruction::kControl.test(inst.token)) {
            roundedAddresses_.insert(inst.dst->number);
        }

        // All sources are read before the first register is written.
        const int rows = inst.opcode == Opcode::Transpose ? 4 : 1;
        Outcome outcomes[4];
        for (int row = 0; row < rows; ++row) {
            if (IsSample(inst.opcode)) {
                std::ranges::copy(Sample(inst), outcomes[row].begin());
            } else {
                outcomes[row] = Compute(inst.opcode, inst.token, source, target(row), row);
            }
        }
        for (int row = 0; row < rows; ++row) {
            ApplyDestinationModifier(outcomes[row], inst.dst->modifier, target(row));
        }
    }

    Value4 Sample(const DecodedInstruction& inst) {
        return environment_.texture(instruction::kSampler.get(inst.token), Read(inst.sources[0]));
    }

    // The element of the stream that the control field names, of the vertex whose index is source
    // 0's x rounded to the nearest, halves up. A vertex that the buffer lacks reads (0, 0, 0, 1);
    // what a negative index reads is left open. As in a stream's declaration, the written
    // components take the element's components in order, and the destination's other modifiers
    // mean nothing to a fetch.
    void FetchVertex(const DecodedInstruction& inst) {
        const Value x = Read(inst.sources[0])[0];
        const auto rounded = [](float end) { return std::floor(double(end) + 0.5); };
        Value4 element;
        if (x.Known() && rounded(x.low) == rounded(x.high) && rounded(x.low) >= 0) {
            const double index = rounded(x.low);
            const Vec4* found = nullptr;
            if (index < double(environment_.vertexBuffer.size())) {
                const auto& vertex = environment_.vertexBuffer[std::size_t(index)];
                const auto stream = vertex.find(int(instruction::kStream.get(inst.token)));
                if (stream != vertex.end()) found = &stream->second;
            }
            element = found ? Exactly(*found) : Value4{0.0f, 0.0f, 0.0f, 1.0f};
        }
        Value4& target = WrittenAt({inst.dst->type, inst.dst->number});
        for (unsigned c = 0, next = 0; c < 4; ++c) {
            if (Write(dst::Mode(c).get(inst.dst->modifier)) == Write::Result) {
                target[c] = element[next++];
            }
        }
    }

    // Source 1 to the element that the buffer field names; source 0, the index within it, names
    // nothing more here.
    void Export(const DecodedInstruction& inst) {
        const DecodedOperand& data = inst.sources[1];
        const bool unwritten = data.type == RegisterType::Temp && !data.index &&
                               !written_.contains({data.type, data.number});
        const int element = int(instruction::kExportBuffer.get(inst.token));
        const Value4 value = Read(data);
        state_.memory[element] = value;
        if (unwritten && std::ranges::none_of(value, &Value::Known)) {
            state_.undefinedMemory.insert(element);
        } else {
            state_.undefinedMemory.erase(element);
        }
    }

    Truth Condition(const DecodedInstruction& inst) {
        if (inst.sources.size() == 1) return environment_.booleans.at(inst.sources[0].number);
        return Compare(Read(inst.sources[0])[0], Relation(instruction::kRelation.get(inst.token)),
                       Read(inst.sources[1])[0]);
    }

    Flow Kill(const DecodedInstruction& inst) {
        const bool byTexel = instruction::kKillByTexel.test(inst.token);
        for (const Value& value : byTexel ? Sample(inst) : Read(inst.sources[0])) {
            const Truth negative = Greater(0.0f, value);
            if (!negative) return Flow::Undecided;
            state_.killed |= *negative;
        }
        return Flow::Normal;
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
    Flow RunIf(std::size_t& at) {
        const Truth taken = Condition(code_[at]);
        const std::size_t first = at + 1;
        const std::size_t middle = EndOfPart(at);
        at = code_[middle].opcode == Opcode::Else ? EndOfPart(middle) : middle;
        if (!taken) return Flow::Undecided;
        return *taken ? RunRange(first, middle) : RunRange(middle + 1, at);
    }

    Flow RunLoop(std::size_t& at) {
        const LoopConstant loop = environment_.loops.at(code_[at].sources[0].number);
        const bool counts = !instruction::kRepeat.test(code_[at].token);
        const std::size_t first = at + 1;
        at = EndOfPart(at);
        const int outerCounter = loopCounter_;
        Flow flow = Flow::Normal;
        for (int i = 0; i < loop.count && (flow == Flow::Normal || flow == Flow::Continue); ++i) {
            if (counts) loopCounter_ = loop.start + i * loop.step;
            flow = RunRange(first, at);
        }
        loopCounter_ = outerCounter;
        return flow == Flow::Break || flow == Flow::Continue ? Flow::Normal : flow;
    }

    Flow RunCall(const DecodedInstruction& inst) {
        const Flow flow = RunRange(labels_.at(inst.trailing[0]), code_.size());
        return flow == Flow::Return ? Flow::Normal : flow;
    }

    Flow When(const DecodedInstruction& inst, Flow flow) {
        const Truth taken = Condition(inst);
        return !taken ? Flow::Undecided : *taken ? flow : Flow::Normal;
    }

    Flow Step(std::size_t& at) {
        const DecodedInstruction& inst = code_[at];
        using enum Opcode;
        switch (inst.opcode) {
        case If:
        case IfBool:
            return RunIf(at);
        case Loop:
            return RunLoop(at);
        case Break:
            return Flow::Break;
        case Continue:
            return Flow::Continue;
        case BreakIf:
            return When(inst, Flow::Break);
        case ContinueIf:
            return When(inst, Flow::Continue);
        case Call:
            return RunCall(inst);
        case CallIfBool:
            return *Condition(inst) ? RunCall(inst) : Flow::Normal;
        case Return:
        case EndSubroutine:
        case EndMain:
            return Flow::Return;
        case Kill:
            return this->Kill(inst);
        case Fetch:
            FetchVertex(inst);
            return Flow::Normal;
        case MemoryExport:
            Export(inst);
            return Flow::Normal;
        default:
            // What has no sources here is a declaration.
            if (inst.dst && !inst.sources.empty()) Assign(inst);
            return Flow::Normal;
        }
    }

    Flow RunRange(std::size_t first, std::size_t last) {
        for (std::size_t at = first; at < last; ++at) {
            if (const Flow flow = Step(at); flow != Flow::Normal) return flow;
        }
        return Flow::Normal;
    }

    const std::vector<DecodedInstruction> code_;
    Environment environment_;
    std::map<int, Value4> constants_;
    std::map<Token, std::size_t> labels_;
    std::set<int> roundedAddresses_;
    std::set<Register> written_;
    Value4 tempDefaults_;
    int loopCounter_ = 0;
    Evaluation state_;
};

}  // namespace

Evaluation Evaluate(std::span<const Token> program, const Environment& environment) {
    return Machine(program, environment).Run();
}

}  // namespace k17::il
