// Decodes IL tokens into instructions, and those into text.
#include "il_decoder.h"

#include <algorithm>
#include <bit>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace k17::il {
namespace {

struct Shape {
    Opcode opcode;
    const char* name;
    bool hasDestination;
    int sources;
    int trailing;
};

#define VALUE(name, sources) \
    { Opcode::name, #name, true, sources, 0 }
#define STATEMENT(name, sources, trailing) \
    { Opcode::name, #name, false, sources, trailing }
#define DECLARATION(name, trailing) \
    { Opcode::name, #name, true, 0, trailing }

// clang-format off
constexpr Shape kShapes[] = {
    VALUE(Abs, 1), VALUE(Acos, 1), VALUE(Asin, 1), VALUE(Atan, 1), VALUE(Ceil, 1),
    VALUE(ColourMove, 1), VALUE(Cos, 1), VALUE(Determinant, 1), VALUE(ExpE, 1), VALUE(Exp2, 1),
    VALUE(ExpPartial, 1), VALUE(Floor, 1), VALUE(Fraction, 1), VALUE(InvariantMove, 1),
    VALUE(Length, 1), VALUE(Lighting, 1), VALUE(LogE, 1), VALUE(Log2, 1), VALUE(LogPartial, 1),
    VALUE(Move, 1), VALUE(MoveAddress, 1), VALUE(Normalize, 1), VALUE(WrapAngle, 1),
    VALUE(Project, 1), VALUE(Reciprocal, 1), VALUE(Round, 1), VALUE(ReciprocalSqrt, 1),
    VALUE(Sign, 1), VALUE(Sin, 1), VALUE(SinCos, 1), VALUE(Sqrt, 1), VALUE(Tan, 1),
    VALUE(Sample, 1), VALUE(SampleMultisample, 1), VALUE(Transpose, 1), VALUE(Truncate, 1), VALUE(KeptMove, 1),
    VALUE(FloatToInt, 1),
    VALUE(GradientX, 1), VALUE(GradientY, 1), VALUE(GradientSum, 1), VALUE(TextureLod, 1), VALUE(SampleWeights, 1),

    VALUE(Add, 2), VALUE(MoveIfNonZero, 2), VALUE(Cross, 2), VALUE(Distance, 2), VALUE(Divide, 2),
    VALUE(Dot3, 2), VALUE(Dot4, 2), VALUE(DistanceVector, 2), VALUE(Max, 2), VALUE(Min, 2),
    VALUE(Modulo, 2), VALUE(Mul, 2), VALUE(Power, 2), VALUE(Reflect, 2), VALUE(Set, 2),
    VALUE(Sub, 2), VALUE(SampleBias, 2), VALUE(Matrix4x4, 2), VALUE(Matrix4x3, 2), VALUE(Matrix3x4, 2),
    VALUE(Matrix3x3, 2), VALUE(Matrix3x2, 2),

    VALUE(Clamp, 3), VALUE(Select, 3), VALUE(Dot2Add, 3), VALUE(FaceForward, 3), VALUE(Lerp, 3),
    VALUE(MulAdd, 3), VALUE(SinCos3, 3), VALUE(SampleGradients, 3),

    STATEMENT(If, 2, 0), STATEMENT(IfBool, 1, 0), STATEMENT(Else, 0, 0), STATEMENT(EndIf, 0, 0),
    STATEMENT(Loop, 1, 0), STATEMENT(EndLoop, 0, 0), STATEMENT(Break, 0, 0),
    STATEMENT(BreakIf, 2, 0), STATEMENT(Continue, 0, 0), STATEMENT(ContinueIf, 2, 0),
    STATEMENT(Call, 0, 1), STATEMENT(CallIfBool, 1, 1), STATEMENT(Label, 0, 1),
    STATEMENT(EndSubroutine, 0, 0), STATEMENT(Return, 0, 0), STATEMENT(EndMain, 0, 0),
    STATEMENT(Kill, 1, 0), STATEMENT(Nop, 0, 0), STATEMENT(NoInline, 0, 0),
    STATEMENT(DeclareSampler, 0, 0), STATEMENT(DeclareInputRange, 2, 0),
    STATEMENT(MemoryExport, 2, 0), STATEMENT(DeclareIndexedArray, 1, 0),
    STATEMENT(MainEndControl, 0, 0), VALUE(Fetch, 1),

    DECLARATION(DeclareStreamInput, 0), DECLARATION(DeclarePixelInput, 0),
    DECLARATION(DeclareInputUsage, 0), DECLARATION(DeclareOutputUsage, 0),
    DECLARATION(DefineLiteral, 4), DECLARATION(DefineBool, 1), DECLARATION(DeclareDefaults, 0),
    DECLARATION(DeclarePixelPosition, 0),
};
// clang-format on

const Shape& ShapeOf(Opcode opcode) {
    const auto* shape = std::ranges::find(kShapes, opcode, &Shape::opcode);
    if (shape == std::end(kShapes)) {
        throw std::invalid_argument("IL opcode " + std::to_string(unsigned(opcode)));
    }
    return *shape;
}

class Cursor {
public:
    explicit Cursor(std::span<const Token> tokens) : tokens_(tokens) {}

    std::size_t position() const { return position_; }

    Token Next() {
        if (position_ >= tokens_.size()) throw std::invalid_argument("IL program without an end");
        return tokens_[position_++];
    }

    DecodedOperand NextOperand(Token neutralModifier) {
        const Token token = Next();
        if (RelativeOf(token) > Relative::Index || reg::kSecondDimension.test(token)) {
            throw std::invalid_argument("IL operand form");
        }
        // Register numbers are signed.
        const int number = static_cast<std::int16_t>(reg::kNumber.get(token));
        DecodedOperand operand{TypeOf(token), number, neutralModifier};
        if (reg::kHasModifier.test(token)) operand.modifier = Next();
        if (RelativeOf(token) == Relative::Index) operand.index = Next();
        if (reg::kHasImmediate.test(token)) operand.immediate = Next();
        return operand;
    }

private:
    std::span<const Token> tokens_;
    std::size_t position_ = kFramingWords;
};

std::string IndexedName(const DecodedOperand& operand) {
    std::string text = RegisterName(operand.type, operand.number);
    if (operand.immediate) text += '{' + std::to_string(*operand.immediate) + '}';
    if (!operand.index) return text;
    if (index::kLoopCounter.test(*operand.index)) return text + "[aL]";
    return text + "[a" + std::to_string(index::kAddressRegister.get(*operand.index)) + '.' +
           "xyzw????"[index::kComponent.get(*operand.index)] + ']';
}

void PrintDestination(std::ostream& out, const DecodedOperand& operand) {
    static constexpr const char* kScales[] = {"", " *2", " *4", " *8", " /2", " /4", " /8"};
    out << IndexedName(operand);
    if (dst::kModes.get(operand.modifier) != dst::kWriteAll) {
        out << '.';
        for (unsigned c = 0; c < 4; ++c) {
            const char modes[] = {'_', "xyzw"[c], '0', '1'};
            out << modes[dst::Mode(c).get(operand.modifier)];
        }
    }
    const unsigned scale = dst::kScale.get(operand.modifier);
    out << (scale < std::size(kScales) ? kScales[scale] : " *?");
    if (dst::kSaturate.test(operand.modifier)) out << " sat";
}

void PrintSource(std::ostream& out, const DecodedOperand& operand) {
    static constexpr std::pair<Field, const char*> kFlags[] = {
        {src::kInvert, "_inv"}, {src::kBias, "_bias"},    {src::kTimesTwo, "_x2"},
        {src::kSign, "_sign"},  {src::kAbsolute, "_abs"}, {src::kClamp, "_clamp"},
    };
    const Token modifier = operand.modifier;
    const bool allNegated = (modifier & src::kNegateAll) == src::kNegateAll;
    out << (allNegated ? "-" : "") << IndexedName(operand);
    if ((modifier & (allNegated ? src::kSelects : src::kSelects | src::kNegateAll)) !=
        src::kIdentity) {
        out << '.';
        for (unsigned c = 0; c < 4; ++c) {
            if (!allNegated && src::Negate(c).test(modifier)) out << '-';
            out << "xyzw01??"[src::SelectOf(c).get(modifier)];
        }
    }
    for (const auto& [field, name] : kFlags) out << (field.test(modifier) ? name : "");
    if (src::kDivideBy.test(modifier))
        out << "_div"
            << "xyzw????"[src::kDivideBy.get(modifier)];
}

void PrintInstruction(std::ostream& out, const DecodedInstruction& inst) {
    static constexpr const char* kRelations[] = {"!=", "==", ">=", ">", "<=", "<", "?", "?"};
    out << ShapeOf(inst.opcode).name;
    unsigned control = instruction::kControl.get(inst.token);
    switch (inst.opcode) {
    case Opcode::If:
    case Opcode::BreakIf:
    case Opcode::ContinueIf:
    case Opcode::Set:
    case Opcode::Select:
        out << '(' << kRelations[instruction::kRelation.get(inst.token)] << ')';
        control = instruction::kSelectBias.get(inst.token);
        break;
    default:
        break;
    }
    if (control != 0) out << '(' << control << ')';

    const char* separator = " ";
    const auto next = [&]() -> std::ostream& { return out << std::exchange(separator, ", "); };
    if (inst.dst) PrintDestination(next(), *inst.dst);
    for (const DecodedOperand& source : inst.sources) PrintSource(next(), source);
    for (Token word : inst.trailing) {
        if (inst.dst && inst.dst->type == RegisterType::FloatConstant) {
            next() << std::bit_cast<float>(word);
        } else {
            next() << static_cast<int>(word);
        }
    }
}

bool IsAnyOf(Opcode opcode, std::initializer_list<Opcode> candidates) {
    return std::ranges::find(candidates, opcode) != candidates.end();
}

}  // namespace

std::vector<DecodedInstruction> Decode(std::span<const Token> program) {
    std::vector<DecodedInstruction> instructions;
    Cursor cursor(program);
    for (Token token = cursor.Next(); OpcodeOf(token) != Opcode::End; token = cursor.Next()) {
        DecodedInstruction inst{
            .opcode = OpcodeOf(token), .token = token, .begin = cursor.position() - 1};
        if (inst.opcode == Opcode::MatrixMultiply) {
            inst.opcode = Opcode(unsigned(Opcode::Matrix4x4) + instruction::kControl.get(token));
        }
        const Shape& shape = ShapeOf(inst.opcode);
        if (instruction::kFirstHead.test(token)) cursor.Next();
        if (instruction::kSecondHead.test(token)) cursor.Next();
        if (shape.hasDestination) inst.dst = cursor.NextOperand(dst::kWriteAll);
        for (int i = 0; i < shape.sources; ++i) {
            inst.sources.push_back(cursor.NextOperand(src::kIdentity));
        }
        for (int i = 0; i < shape.trailing; ++i) inst.trailing.push_back(cursor.Next());
        inst.end = cursor.position();
        instructions.push_back(std::move(inst));
    }
    return instructions;
}

std::string RegisterName(RegisterType type, int number) {
    static constexpr std::pair<RegisterType, const char*> kNames[] = {
        {RegisterType::BoolConstant, "b"},
        {RegisterType::FloatConstant, "c"},
        {RegisterType::IntConstant, "i"},
        {RegisterType::Address, "a"},
        {RegisterType::Temp, "r"},
        {RegisterType::VertexInput, "v"},
        {RegisterType::Position, "pos"},
        {RegisterType::Interpolant, "interp"},
        {RegisterType::ColourOutput, "colour"},
        {RegisterType::VertexIndex, "index"},
        {RegisterType::PointSize, "psize"},
        {RegisterType::Fog, "fog"},
        {RegisterType::TexCoord, "texcoord"},
        {RegisterType::VertexOutput, "vout"},
        {RegisterType::Output, "out"},
        {RegisterType::PrimaryColour, "vcolour"},
        {RegisterType::SecondaryColour, "vspecular"},
        {RegisterType::Depth, "depth"},
        {RegisterType::DepthLessEqual, "depthle"},
        {RegisterType::DepthGreaterEqual, "depthge"},
        {RegisterType::ConstantBuffer, "cb"},
    };
    for (const auto& [named, name] : kNames) {
        if (named == type) return name + std::to_string(number);
    }
    return "type" + std::to_string(unsigned(type)) + '_' + std::to_string(number);
}

std::string Listing(std::span<const Token> program) {
    using enum Opcode;
    std::ostringstream out;
    const std::vector<DecodedInstruction> instructions = Decode(program);
    out << (Stage(version::kStage.get(program[1])) == Stage::Pixel ? "pixel\n" : "vertex\n");
    int depth = 1;
    for (const DecodedInstruction& inst : instructions) {
        if (IsAnyOf(inst.opcode, {Else, EndIf, EndLoop, EndSubroutine})) --depth;
        out << std::string(2 * std::max(depth, 0), ' ');
        PrintInstruction(out, inst);
        out << '\n';
        if (IsAnyOf(inst.opcode, {If, IfBool, Else, Loop, Label})) ++depth;
    }
    return out.str();
}

std::string OpcodeName(Opcode opcode) { return ShapeOf(opcode).name; }

std::vector<Opcode> DecodableOpcodes() {
    std::vector<Opcode> opcodes;
    for (const Shape& shape : kShapes) opcodes.push_back(shape.opcode);
    return opcodes;
}

}  // namespace k17::il
