// The intermediate language (IL) that the shader compiler reads: its opcodes, register types and
// token layouts. Writers and the reader share this header, which depends on nothing else in the
// compiler.
//
// A program is a header word, a version token and instructions up to Opcode::End. An instruction is
// its instruction token, head tokens, the destination group, one group per source, and trailing raw
// words. A group is a register token followed by its modifier token, its relative-address tokens
// and its immediate token, each when announced.
#pragma once

#include <cstdint>

namespace k17::il {

using Token = std::uint32_t;

// A run of bits in a token.
struct Field {
    unsigned first;
    unsigned width;

    constexpr Token mask() const { return ((Token{1} << width) - 1) << first; }
    constexpr std::uint32_t get(Token token) const { return (token & mask()) >> first; }
    constexpr bool test(Token token) const { return (token & mask()) != 0; }
    constexpr void set(Token& token, auto value) const {
        token = (token & ~mask()) | (*this)(value);
    }
    constexpr void clear(Token& token) const { token &= ~mask(); }
    // The value in place, ready to be or-ed into a token.
    constexpr Token operator()(auto value) const {
        return (static_cast<Token>(value) << first) & mask();
    }
};

// ---- Stream framing ----

enum class Stage : std::uint8_t { Vertex = 0, Pixel = 1 };

constexpr Token kHeaderWord = 1;
constexpr unsigned kFramingWords = 2;

namespace version {
constexpr Field kMajor{8, 8};
constexpr Field kStage{16, 8};
}  // namespace version

constexpr Token VersionToken(Stage stage) { return version::kMajor(2) | version::kStage(stage); }

// ---- Instructions ----

// Scalar opcodes read the w component of their source and write the result to every component.
enum class Opcode : std::uint16_t {
    Unknown = 0,
    Abs = 1,
    Acos = 2,
    Add = 3,
    Asin = 4,
    Atan = 5,
    Break = 6,
    BreakIf = 7,
    Call = 8,
    CallIfBool = 9,
    Clamp = 10,
    Ceil = 11,
    MoveIfNonZero = 12,
    Select = 13,
    ColourMove = 14,
    Comment = 15,
    Continue = 16,
    ContinueIf = 17,
    Cos = 18,
    Cross = 19,
    DeclareInputRange = 20,
    DeclareDefaults = 21,
    DeclarePixelInput = 22,
    DeclareInputUsage = 23,
    DeclarePixelPosition = 24,
    DeclareSampler = 25,
    DeclareStreamInput = 26,
    DeclareOutputUsage = 27,
    DefineLiteral = 28,
    DefineBool = 29,
    Determinant = 30,
    Distance = 31,
    Divide = 32,
    Dot2Add = 33,
    Dot3 = 34,
    Dot4 = 35,
    DistanceVector = 36,
    GradientX = 37,
    GradientY = 38,
    Else = 39,
    End = 40,
    EndIf = 41,
    EndLoop = 42,
    EndMain = 43,
    ExpE = 44,
    Exp2 = 45,
    ExpPartial = 46,
    FaceForward = 47,
    Floor = 48,
    Fraction = 49,
    Label = 50,
    GradientSum = 51,
    If = 52,
    IfBool = 53,
    InvariantMove = 54,
    Kill = 55,
    Length = 56,
    Lighting = 57,
    LogE = 58,
    TextureLod = 59,
    Log2 = 60,
    LogPartial = 61,
    Loop = 62,
    Lerp = 63,
    MulAdd = 64,
    Max = 65,
    MemoryExport = 66,
    Fetch = 67,
    Min = 68,
    MatrixMultiply = 69,  // stands for Matrix4x4 + control
    Modulo = 70,
    Move = 71,
    MoveAddress = 72,  // a non-zero control rounds where the address is otherwise floored
    Mul = 73,
    Noise = 74,
    Nop = 75,
    Normalize = 76,
    WrapAngle = 77,
    Power = 78,
    Precompute = 79,
    Project = 80,
    Reciprocal = 81,
    Reflect = 82,
    EndSubroutine = 83,
    Round = 84,
    ReciprocalSqrt = 85,
    Set = 86,
    Sign = 87,
    Sin = 88,
    SinCos = 89,
    Sqrt = 90,
    Sub = 91,
    Tan = 92,
    Sample = 93,
    SampleBias = 94,
    SampleGradients = 95,
    SampleMultisample = 96,
    SampleWeights = 97,
    Transpose = 98,
    Truncate = 99,
    SinCos3 = 100,
    BreakIfZero = 101,
    BreakIfNonZero = 102,
    CallIfZero = 103,
    CallIfNonZero = 104,
    Default = 105,
    Case = 108,
    EndSwitch = 109,
    InlineEnd = 110,
    IfZero = 111,
    IfNonZero = 112,
    While = 113,
    Switch = 114,
    Return = 115,
    ReturnIfZero = 116,
    ReturnIfNonZero = 117,
    DataBlock = 118,
    DeclareIndexedArray = 119,
    MainEndControl = 122,
    Emit = 132,
    FloatToInt = 168,
    KeptMove = 189,
    RepeatBlock = 210,
    NoInline = 310,
    Matrix4x4 = 344,  // Matrix<components of the vector>x<rows>
    Matrix4x3 = 345,
    Matrix3x4 = 346,
    Matrix3x3 = 347,
    Matrix3x2 = 348,
    SwitchBreak = 350,  // made by the reader only

    // Opcodes that this GPU skips, named because the reader frames them or another step tests for
    // them.
    DeclareUnflaggedA = 125,
    DeclareUnflaggedB = 128,
    ResourceLoad = 134,
    ResourceInfo = 135,
    ResourceSample = 136,
    ResourceSampleBias = 137,
    ResourceSampleGradients = 138,
    ResourceSampleLod = 139,
    ResourceSampleCompare = 140,
    ResourceSampleCompareLodZero = 141,
    FirstIntegerOp = 142,
    IntegerCompare = 152,
    LastIntegerOp = 167,
    UnsignedToFloat = 169,
    IntegerSourceA = 170,
    IntegerSourceB = 171,
    RawResultA = 172,
    RawResultB = 173,
    RawResultC = 174,
    RawResultD = 176,
    RawResultE = 178,
    RawResultF = 179,
    ResourceGather = 199,
    SampleInfo = 200,
    ResourceLod = 201,
    SamplePosition = 207,
    RepeatBody = 211,
    CountedDataA = 212,
    CountedDataB = 213,
    ResourceSampleCompareLod = 289,
    ResourceSampleCompareGradients = 290,
    ResourceSampleCompareBias = 291,
    PhaseA = 302,
    PhaseB = 303,
    PhaseC = 304,
    ResourceGatherCompare = 316,
    ResourceGatherOffset = 317,
    ResourceGatherOffsetCompare = 318,
    None = 342,  // also the first opcode that the reader's own tests never match
    ReaderDataA = 343,
    ReaderDataB = 349,
};

constexpr unsigned kOpcodeCount = 351;

constexpr bool InRange(Opcode opcode, Opcode first, Opcode last) {
    return opcode >= first && opcode <= last;
}

// The control field of If, BreakIf, ContinueIf, Select and Set.
enum class Relation : std::uint8_t { NotEqual, Equal, GreaterEqual, Greater, LessEqual, Less };

// The control field of Divide, Reciprocal, ReciprocalSqrt, Normalize and the logarithms: what
// stands for an infinite result. The logarithms know only Clamp and Infinity.
enum class ZeroRule : std::uint8_t { Clamp, Zero, Infinity, InfinityAlt };

// What Select adds to its first source before it compares.
enum class SelectBias : std::uint8_t { None, MinusHalf, MinusOne, PlusHalf, PlusOne };

enum class SamplerType : std::uint8_t {
    Unchanged = 0,
    Texture1D = 1,
    Texture2D = 2,
    Texture3D = 3,
    Cube = 4
};

namespace instruction {
constexpr Field kOpcode{0, 16};
constexpr Field kControl{16, 14};
constexpr Field kSecondHead{30, 1};  // sampling: a token of texel offsets follows
constexpr Field kFirstHead{31, 1};   // a token of opcode-specific settings follows

// Head flags of the resource opcodes, inside what is otherwise the control field.
constexpr Field kQueryIndexed{26, 1};
constexpr Field kIndexedResource{28, 1};
constexpr Field kOffsetWord{29, 1};

// Views of the control field, by opcode.
constexpr Field kRelation{16, 3};
constexpr Field kIeee{16, 1};    // Dot3, Dot4, MulAdd, Max, Min, Mul
constexpr Field kRepeat{16, 1};  // Loop
constexpr Field kReflectScaled{16, 1};
constexpr Field kZeroRule{16, 2};
constexpr Field kNormalize4{18, 1};
constexpr Field kSelectBias{22, 3};
constexpr Field kFineGradient{23, 1};
constexpr Field kKillByTexel{24, 1};
constexpr Field kSampler{16, 8};
constexpr Field kSampleAtCentre{24, 1};
constexpr Field kAbsoluteLod{25, 1};
constexpr Field kSamplerType{24, 3};
constexpr Field kSamplerDimension{27, 2};
constexpr Field kSamplerScaled{29, 1};
constexpr Field kStream{16, 6};  // DeclareStreamInput, Fetch
constexpr Field kUsage{16, 5};
constexpr Field kUsageIndex{21, 8};
constexpr Field kExportBuffer{16, 6};
constexpr Field kExportSlot{23, 6};
constexpr Field ComponentMode(unsigned component) {
    return {16 + 2 * component, 2};
}  // defaults, pixel inputs
constexpr Field kCentroid{24, 1};  // pixel inputs
constexpr Field kInputBias{25, 1};
constexpr Field kInputInvert{26, 1};
constexpr Field kInputCentred{27, 1};
}  // namespace instruction

// The first head token of DeclareInputUsage, DeclareOutputUsage and DeclareStreamInput.
namespace declaration {
constexpr Field ComponentMode(unsigned component) { return {2 * component, 2}; }
constexpr Field kNoCentroid{8, 1};
constexpr Field kConstant{9, 1};
constexpr Field kNoPerspective{10, 1};
}  // namespace declaration

// The first head token of a sampling instruction.
namespace sampling {
// A filter field's code; any other code leaves the filter to the sampler.
enum class Filter : std::uint8_t { Point = 1, Linear = 2 };

constexpr Field kMagFilter{0, 3};
constexpr Field kMinFilter{3, 3};
constexpr Field kVolumeMagFilter{6, 3};
constexpr Field kVolumeMinFilter{9, 3};
constexpr Field kMipFilter{12, 3};
constexpr Field kAnisotropy{15, 3};
constexpr Field kLodBias{18, 7};
constexpr Field TexelOffset(unsigned axis) { return {8 * axis, 8}; }  // in the offset token
}  // namespace sampling

constexpr Field kCommentLength{0, 16};  // in the trailing token of Comment
constexpr Field kLabelNumber{0, 16};

constexpr Token InstructionToken(Opcode opcode, std::uint32_t control = 0) {
    return instruction::kOpcode(opcode) | instruction::kControl(control);
}
constexpr Opcode OpcodeOf(Token token) {
    return static_cast<Opcode>(instruction::kOpcode.get(token));
}

// ---- Registers ----

enum class RegisterType : std::uint8_t {
    BoolConstant = 0,
    FloatConstant = 1,
    IntConstant = 2,
    Address = 3,
    Temp = 4,
    VertexInput = 5,
    VertexIndex = 6,  // `SI`
    ObjectIndex = 7,
    Barycentric = 8,
    PrimitiveIndex = 9,
    QuadIndex = 10,
    VertexOutput = 11,
    PixelInput = 12,
    PointSize = 13,
    Position = 14,
    Interpolant = 15,
    Fog = 16,
    TexCoord = 17,
    PrimaryColour = 18,
    SecondaryColour = 19,
    SpriteCoord = 20,
    Face = 21,
    WindowPosition = 22,
    PrimitiveCoord = 23,
    PrimitiveType = 24,
    ColourOutput = 25,
    Depth = 26,
    Stencil = 27,
    IndexedTemp = 30,  // `SMB`
    ConstantBuffer = 31,
    Literal = 32,
    Input = 33,
    Output = 34,
    ImmediateBuffer = 35,
    CoverageMask = 36,
    Persistent = 37,
    Global = 38,
    PixelFog = 39,
    Shared = 40,
    InputControlPoint = 48,
    PatchConstant = 49,
    OutputControlPoint = 51,
    OutputControlPointId = 52,
    This = 54,
    // Further depth exports, which this GPU writes as it writes Depth.
    DepthLessEqual = 56,     // `EZLE`
    DepthGreaterEqual = 57,  // `EZGE`
    // The rest never appear in a program: translation rewrites operands to them.
    IndexedConstantBuffer = 58,
    ConstantByAddress = 59,  // `CBI`
    ConstantByLoop = 60,     // `CLI`
    InputByLoop = 61,        // `VLI`
    OutputByLoop = 62,       // `OLI`
    TempByAddress = 63,      // `TBI`
};

constexpr unsigned kRegisterTypeCount = 65;

enum class Relative : std::uint8_t {
    None,
    Index,     // one index token follows
    Register,  // an index register group follows
    Unused,
};

namespace reg {
constexpr Field kNumber{0, 16};  // signed; programs use 0 to 0x7fff
constexpr Field kType{16, 6};
constexpr Field kHasModifier{22, 1};
constexpr Field kRelative{23, 2};
constexpr Field kSecondDimension{25, 1};
constexpr Field kHasImmediate{26, 1};
constexpr Field kExtended{31, 1};  // a 32-bit register number, which the compiler refuses
}  // namespace reg

// The token that follows under Relative::Index.
namespace index {
constexpr Field kAddressRegister{0, 16};
constexpr Field kLoopCounter{16, 1};
constexpr Field kComponent{17, 3};
}  // namespace index

constexpr Token RegisterToken(RegisterType type, std::uint32_t number) {
    return reg::kType(type) | reg::kNumber(number);
}
constexpr RegisterType TypeOf(Token token) {
    return static_cast<RegisterType>(reg::kType.get(token));
}
constexpr Relative RelativeOf(Token token) {
    return static_cast<Relative>(reg::kRelative.get(token));
}

// ---- Destination modifier ----

enum class Write : std::uint8_t { Keep, Result, Zero, One };
enum class Scale : std::uint8_t { None, Times2, Times4, Times8, Half, Quarter, Eighth };

namespace dst {
constexpr Field Mode(unsigned component) { return {2 * component, 2}; }
constexpr Field kModes{0, 8};
constexpr Field kSaturate{8, 1};
constexpr Field kScale{9, 4};
}  // namespace dst

constexpr Token DestinationModifier(Write x, Write y, Write z, Write w) {
    return dst::Mode(0)(x) | dst::Mode(1)(y) | dst::Mode(2)(z) | dst::Mode(3)(w);
}

namespace dst {
constexpr Token kWriteAll =
    DestinationModifier(Write::Result, Write::Result, Write::Result, Write::Result);
}  // namespace dst

// ---- Source modifier ----

enum class Select : std::uint8_t { X, Y, Z, W, Zero, One };

// Applied in this order: selects, invert, bias, times two, sign, divide, absolute value, negation,
// clamp.
namespace src {
constexpr Field SelectOf(unsigned component) { return {4 * component, 3}; }
constexpr Field Negate(unsigned component) { return {4 * component + 3, 1}; }
constexpr Field kInvert{16, 1};
constexpr Field kBias{17, 1};
constexpr Field kTimesTwo{18, 1};
constexpr Field kSign{19, 1};
constexpr Field kAbsolute{20, 1};
constexpr Field kDivideBy{21, 3};  // 0, or the component: 1 y, 2 z, 3 w
constexpr Field kClamp{24, 1};
constexpr Token kSelects =
    SelectOf(0).mask() | SelectOf(1).mask() | SelectOf(2).mask() | SelectOf(3).mask();
constexpr Token kNegateAll =
    Negate(0).mask() | Negate(1).mask() | Negate(2).mask() | Negate(3).mask();
}  // namespace src

constexpr Token SourceModifier(Select x, Select y, Select z, Select w) {
    return src::SelectOf(0)(x) | src::SelectOf(1)(y) | src::SelectOf(2)(z) | src::SelectOf(3)(w);
}

namespace src {
constexpr Token kIdentity = SourceModifier(Select::X, Select::Y, Select::Z, Select::W);
}  // namespace src

}  // namespace k17::il
