// The IL translation table and the macro program of each opcode that has one.
#include "frontend/il_opcode_table.h"

#include <numbers>

#include "frontend/macro_notation.h"

namespace k17::sc {
namespace {

using namespace macro;

constexpr float kPi = std::numbers::pi_v<float>;

// clang-format off

// ---- Arithmetic ----

constexpr auto kAbs = Program(Inst(Op::Max, Dst, Src0, -Src0));
constexpr auto kSub = Program(Inst(Op::Add, Dst, Src0, -Src1));
constexpr auto kMoveIfNonZero = Program(Inst(Op::CndE, Dst, Src0, Dst, Src1));
constexpr auto kDot2Add = Program(Inst(Op::Dot2Add, Dst, Src0, Src1, Src2["z"]));
constexpr auto kMoveAddress = Program(Word(MacroWord::MarkRounding), Inst(Op::Move, Dst, Src0));
constexpr auto kProject = Program(Word(MacroWord::Projection), Inst(Op::Move, Dst, Src0));
constexpr auto kKeptMove = Program(Inst(Op::Move, Word(MacroWord::Keep), Dst, Src0));

constexpr auto kColourMove = Program(
    Choose(MacroTest::ColourUnclamped, Inst(Op::Move, Dst, Src0)),
    Choose(MacroTest::ColourClampedToUnit, Inst(Op::Move, Word(MacroWord::Saturate), Dst, Src0)),
    Choose(MacroTest::ColourClampedToSigned,
           Join(Inst(Op::Min, Dst, Imm(1), Src0), Inst(Op::Max, Dst, -Imm(1), Dst))));

constexpr auto kClamp = Program(
    Inst(Op::Max, T0, Src0, Src1),
    Inst(Op::Min, T0, T0, Src2),
    Inst(Op::Move, Dst, T0));

constexpr auto kCeil = Program(
    Inst(Op::Move, T0, Src0),
    Inst(Op::Frac, T1, -T0),
    Inst(Op::Add, Dst, T0, T1));

constexpr auto kRound = Program(
    Inst(Op::Add, T1, Src0, Imm(0.5f)),
    Inst(Op::Frac, T0, T1),
    Inst(Op::Add, Dst, T1, -T0));

constexpr auto kSign = Program(
    Inst(Op::SetGt, T1, Src0, Imm(0)),
    Inst(Op::SetGt, T2, Imm(0), Src0),
    Inst(Op::Add, Dst, T1, -T2));

constexpr auto kLerp = Program(
    Inst(Op::Add, T0, Src1, -Src2),
    Inst(Op::MulAdd, Dst, T0, Src0, Src2));

constexpr auto kDivide = Program(
    Inst(Op::Move, T0, Src1),
    Word(MacroWord::CallInvertX), Word(MacroWord::CallInvertY),
    Word(MacroWord::CallInvertZ), Word(MacroWord::CallInvertW),
    Inst(Op::Mul, Dst, Src0, T0));

// The quotient comes from a reciprocal and may be one off, so the remainder is corrected both ways.
constexpr auto kModulo = Program(
    Inst(Op::Move, T0, Src1),
    Inst(Op::Move, T2, Src0),
    Inst(Op::RecipIeee, T1.Only("x"), T0.Abs()["x"]),
    Inst(Op::RecipIeee, T1.Only("y"), T0.Abs()["y"]),
    Inst(Op::RecipIeee, T1.Only("z"), T0.Abs()["z"]),
    Inst(Op::RecipIeee, T1.Only("w"), T0.Abs()["w"]),
    Inst(Op::Mul, T1, T2.Abs(), T1),
    Inst(Op::Trunc, T1, T1),
    Inst(Op::MulAdd, T1, -T1, T0.Abs(), T2.Abs()),
    Inst(Op::Add, T3, T1, -T0.Abs()),
    Inst(Op::SetGe, T4, T1, T0.Abs()),
    Inst(Op::CndE, T4, T4, T1, T3),
    Inst(Op::Add, T3, T4, T0.Abs()),
    Inst(Op::CndGt, T4, -T4, T3, T4),
    Inst(Op::CndGt, T4, -Src0, -T4, T4),
    Inst(Op::CndE, Dst, T0, T2, T4));

// ---- Exponentials ----

constexpr auto kExpE = Program(
    Inst(Op::Mul, T0, Src0, Imm(std::numbers::log2e_v<float>)),
    Inst(Op::Exp, Dst, T0["w"]));

constexpr auto kExpPartial = Program(
    Inst(Op::Move, T2, Src0["w"]),
    Inst(Op::Frac, T0, T2),
    Inst(Op::Add, T1, T2, -T0),
    Inst(Op::Exp, Dst.Only("x"), T1["x"]),
    Inst(Op::FracS, Dst.Only("y"), T2["w"]),
    Inst(Op::Exp, Dst.Only("z"), T2["w"]),
    Inst(Op::Move, Dst.Only("w"), Imm(1)));

constexpr auto kPower = Program(
    Inst(Op::LogClamp, T0, Src0["w"]),
    Inst(Op::Mul, T0, Src1, T0),
    Inst(Op::Exp, Dst, T0["w"]));

// ---- Trigonometry ----

// T3 := s0.w, and T1.w := the arc cosine of its magnitude: a cubic times sqrt(1 - |x|).
constexpr auto kAcosOfMagnitude = Join(
    Inst(Op::Move, T3, Src0["w"]),
    Inst(Op::Move, T1.Only("w"), T3.Abs()),
    Inst(Op::Min, T1.Only("w"), T1["w"], Imm(1)),
    Inst(Op::Max, T1.Only("w"), T1["w"], Imm(0)),
    Inst(Op::MulAdd, T0.Only("x"), Imm(-0x1.32dc60p-6f), T1["w"], Imm(0x1.302c4cp-4f)),  // -0.0187293, 0.0742610
    Inst(Op::MulAdd, T0.Only("x"), T0["x"], T1["w"], Imm(-0x1.b26908p-3f)),              // -0.2121144
    Inst(Op::MulAdd, T0.Only("x"), T0["x"], T1["w"], Imm(0x1.921b48p+0f)),               // 1.5707288
    Inst(Op::Add, T2.Only("w"), Imm(1), -T1["w"]),
    Inst(Op::RsqFf, T2.Only("w"), T2["w"]),
    Inst(Op::RecipFf, T2.Only("w"), T2),
    Inst(Op::Mul, T1.Only("w"), T2["w"], T0["x"]));

constexpr auto kAcos = Program(
    kAcosOfMagnitude,
    Inst(Op::Add, T2.Only("w"), Imm(kPi), -T1["w"]),
    Inst(Op::CndGe, Dst, T3["w"], T1["w"], T2["w"]));

constexpr auto kAsin = Program(
    kAcosOfMagnitude,
    Inst(Op::Add, T1.Only("w"), -T1["w"], Imm(kPi / 2)),
    Inst(Op::CndGe, Dst, T3["w"], T1["w"], -T1["w"]));

// A rational approximation that holds on [-1, 1], to which the argument is clamped.
constexpr auto kAtan = Program(
    Inst(Op::Min, T4.Only("w"), Src0["w"], Imm(1)),
    Inst(Op::Max, T3.Only("w"), T4["w"], -Imm(1)),
    Inst(Op::Mul, T0, T3["w"], T3["w"]),
    Inst(Op::MulAdd, T1, Imm(0x1.b9f00ap-2f), T0, Imm(1)),               // 0.4315797
    Inst(Op::Mul, T1, T3["w"].Abs(), T1),
    Inst(Op::MulAdd, T2, Imm(0x1.ddc09ap-5f), T0, Imm(0x1.87649cp-1f)),  // 0.0583194, 0.7644395
    Inst(Op::MulAdd, T2, T0, T2, Imm(1)),
    Inst(Op::RecipIeee, T2, T2["x"]),
    Inst(Op::Mul, T0, T1, T2),
    Inst(Op::CndGt, Dst, T3["w"], T0, -T0));

constexpr auto kSinCos = Program(
    Inst(Op::Move, T1, Src0),
    Inst(Op::Cos, Dst.Only("x"), T1),
    Inst(Op::Sin, Dst.Only("y"), T1));

constexpr auto kTan = Program(
    Inst(Op::Move, T0, Src0),
    Inst(Op::Sin, T1, T0["w"]),
    Inst(Op::Cos, T2, T0["w"]),
    Inst(Op::RecipIeee, T2, T2["x"]),
    Inst(Op::Mul, Dst, T1, T2));

constexpr auto kTurn = Imm(kPi, 2 * kPi, std::numbers::inv_pi_v<float> / 2, 0.5f);
constexpr auto kWrapAngle = Program(
    Inst(Op::MulAdd, T0, Src0, kTurn["z"], kTurn["w"]),
    Inst(Op::Frac, T0, T0),
    Inst(Op::MulAdd, Dst, T0, kTurn["y"], -kTurn["x"]));

// ---- Geometry ----

constexpr auto kCross = Program(
    Inst(Op::Move, T1, Src0),
    Inst(Op::Move, T2, Src1),
    Inst(Op::Mul, T0, T1["yzxw"], T2["zxyw"]),
    Inst(Op::MulAdd, Dst.Only("xyz"), -T2["yzxw"], T1["zxyw"], T0));

constexpr auto kLength = Program(
    Inst(Op::Dot4, T0, Src0, Src0),
    Inst(Op::Sqrt, Dst, T0["w"]));

constexpr auto kDistance = Program(
    Inst(Op::Add, T0, Src0, -Src1),
    Inst(Op::Dot4, T0, T0, T0),
    Inst(Op::Sqrt, Dst, T0["w"]));

constexpr auto kDistanceVector = Program(
    Inst(Op::Move, T0.Only("x"), Imm(1)),
    Inst(Op::Mul, T0.Only("y"), Src0["y"], Src1["y"]),
    Inst(Op::Move, T0.Only("z"), Src0["z"]),
    Inst(Op::Move, T0.Only("w"), Src1["w"]),
    Inst(Op::Move, Dst, T0));

constexpr auto kFaceForward = Program(
    Inst(Op::Dot4, T0, Src0, Src1),
    Inst(Op::CndGe, Dst, T0, -Src2, Src2));

constexpr auto kNormalize = Program(
    Inst(Op::Move, T3, Src0),
    Choose(MacroTest::FourComponents, Inst(Op::Dot4, T0, T3, T3), Inst(Op::Dot3, T0, T3, T3)),
    Word(MacroWord::CallInverseLength),
    Inst(Op::Move, T1.Only("w"), T0),
    Inst(Op::Mul, Dst, T1["w"], T3));

// ---- Matrices ----

// T6, T7 and T8 hold the 2x2 minors of the last two rows, T1 the cofactors of the first.
constexpr auto kDeterminant = Program(
    Inst(Op::Mul, T0, Src0Row(2)["wwzw"], Src0Row(3)["yxxw"]),
    Inst(Op::Mul, T1, Src0Row(2)["yxxw"], Src0Row(3)["wwzw"]),
    Inst(Op::Add, T8, T1, -T0),
    Inst(Op::Mul, T5, Src0Row(1)["zzyy"], T8["xyyz"]),
    Inst(Op::Mul, T0, Src0Row(2)["wwzw"], Src0Row(3)["zyyw"]),
    Inst(Op::Mul, T1, Src0Row(2)["zyyw"], Src0Row(3)["wwzw"]),
    Inst(Op::Add, T7, T1, -T0),
    Inst(Op::Mul, T4, Src0Row(1)["yxxx"], T7["xxyz"]),
    Inst(Op::Mul, T0, Src0Row(2)["yxxw"], Src0Row(3)["zzyw"]),
    Inst(Op::Mul, T1, Src0Row(2)["zzyw"], Src0Row(3)["yxxw"]),
    Inst(Op::Add, T6, T0, -T1),
    Inst(Op::Mul, T3, Src0Row(1)["wwwz"], T6["xyzz"]),
    Inst(Op::Add, T2, T4, -T5),
    Inst(Op::Add, T1, T2, T3),
    Inst(Op::Mul, T0, Src0, T1),
    Inst(Op::Add, T1.Only("x"), T0["x"], -T0["y"]),
    Inst(Op::Add, T1.Only("x"), T1["x"], T0["z"]),
    Inst(Op::Add, T1.Only("x"), T1["x"], -T0["w"]),
    Inst(Op::Move, Dst, T1["x"]));

constexpr auto GatherColumn(Words<1> temp, const char* column) {
    return Join(Inst(Op::Move, temp.Only("x"), Src0Row(0)[column]),
                Inst(Op::Move, temp.Only("y"), Src0Row(1)[column]),
                Inst(Op::Move, temp.Only("z"), Src0Row(2)[column]),
                Inst(Op::Move, temp.Only("w"), Src0Row(3)[column]));
}
constexpr auto kTranspose = Program(
    GatherColumn(T0, "x"), GatherColumn(T1, "y"), GatherColumn(T2, "z"), GatherColumn(T3, "w"),
    Inst(Op::Move, DstRow(0), T0),
    Inst(Op::Move, DstRow(1), T1),
    Inst(Op::Move, DstRow(2), T2),
    Inst(Op::Move, DstRow(3), T3));

constexpr auto TwoRows(Op dot) {
    return Join(Inst(dot, T1.Only("x"), Src0, Src1Row(0)), Inst(dot, T1.Only("y"), Src0, Src1Row(1)));
}
constexpr auto ThreeRows(Op dot) { return Join(TwoRows(dot), Inst(dot, T1.Only("z"), Src0, Src1Row(2))); }
constexpr auto FourRows(Op dot) { return Join(ThreeRows(dot), Inst(dot, T1.Only("w"), Src0, Src1Row(3))); }

constexpr auto kMatrix4x4 = Program(FourRows(Op::Dot4), Inst(Op::Move, Dst, T1));
constexpr auto kMatrix4x3 = Program(ThreeRows(Op::Dot4), Inst(Op::Move, Dst.Only("xyz"), T1));
constexpr auto kMatrix3x4 = Program(FourRows(Op::Dot3), Inst(Op::Move, Dst, T1));
constexpr auto kMatrix3x3 = Program(ThreeRows(Op::Dot3), Inst(Op::Move, Dst.Only("xyz"), T1));
constexpr auto kMatrix3x2 = Program(TwoRows(Op::Dot3), Inst(Op::Move, Dst.Only("xy"), T1));

// ---- Pixels ----

// A gradient fetch differentiates two components, and answers with both directions of each.
constexpr auto Gradient(Words<1> result, const char* direction) {
    const auto pick = Join(Word(MacroWord::MaskOverridesModes),
                           Word(MacroWord::ResultSelector, SelectorBytes(direction)));
    return Join(Inst(Op::GetGradient, pick, result.Only("xy"), Src0["xyxy"]),
                Inst(Op::GetGradient, pick, result.Only("zw"), Src0["zwzw"]));
}
constexpr const char* kHorizontal = "xzxz";
constexpr const char* kVertical = "ywyw";

constexpr auto kGradientX = Program(Gradient(Dst, kHorizontal));
constexpr auto kGradientY = Program(Gradient(Dst, kVertical));
constexpr auto kGradientSum = Program(
    Gradient(T0, kHorizontal),
    Gradient(T1, kVertical),
    Inst(Op::Add, Dst, T0.Abs(), T1.Abs()));

constexpr auto KillWhenNegative(Words<1> value) {
    return Inst(Op::KillGt, Word(MacroWord::KillTarget), -value, Imm(0));
}
constexpr auto kKill = Program(Choose(
    MacroTest::KillByTexel,
    Join(Inst(Op::Sample, Word(MacroWord::NameSampler), T0, Word(MacroWord::Src0Direct)),
         KillWhenNegative(T0)),
    KillWhenNegative(Word(MacroWord::Src0Direct))));

constexpr auto kTextureLod = Program(Inst(Op::GetCompTexLod, Word(MacroWord::UseSampler), Dst, Src0));

// clang-format on

// ---- Control flow, and programs of one word ----

constexpr auto kIfRelation = Word(MacroWord::If, MacroIf::Relation);
constexpr auto kIf = Program(kIfRelation);
constexpr auto kIfBool = Program(Word(MacroWord::If, MacroIf::Boolean));
constexpr auto kBreakIf = Program(kIfRelation, Word(MacroWord::Break), Word(MacroWord::EndIf));
constexpr auto kContinueIf =
    Program(kIfRelation, Word(MacroWord::Continue), Word(MacroWord::EndIf));
constexpr auto kNothing = Program();

template <MacroWord word>
constexpr auto kJust = Program(Word(word));

// ---- The table ----

struct Row {
    il::Opcode opcode;
    IlTranslationEntry entry;
};

constexpr Row Direct(il::Opcode opcode, unsigned sources, Op ir, IlClass how = IlClass::Direct) {
    return {opcode,
            {.irOpcode = ir, .sources = sources, .destinations = 1, .translationClass = how}};
}
constexpr Row Macro(il::Opcode opcode, unsigned sources, const MacroWord* program,
                    Op ir = Op::None) {
    return {opcode, {ir, sources, 1, 0, IlClass::Macro, program}};
}
constexpr Row Statement(il::Opcode opcode, unsigned sources, const MacroWord* program) {
    return {opcode, {Op::None, sources, 0, 0, IlClass::Macro, program}};
}
constexpr Row Shaped(il::Opcode opcode, IlClass how, unsigned destinations, unsigned sources,
                     unsigned trailing, Op ir = Op::None) {
    return {opcode, {ir, sources, destinations, trailing, how}};
}

using Il = il::Opcode;

constexpr Row kRows[] = {
    // opcode, sources, IR opcode
    Direct(Il::Add, 2, Op::Add),
    Direct(Il::Cos, 1, Op::Cos),
    Direct(Il::Dot3, 2, Op::Dot3),
    Direct(Il::Dot4, 2, Op::Dot4),
    Direct(Il::Exp2, 1, Op::Exp),
    Direct(Il::Floor, 1, Op::Floor),
    Direct(Il::Fraction, 1, Op::Frac),
    Direct(Il::InvariantMove, 1, Op::Move),
    Direct(Il::Lighting, 1, Op::Lit),
    Direct(Il::MulAdd, 3, Op::MulAdd),
    Direct(Il::Max, 2, Op::Max),
    Direct(Il::Min, 2, Op::Min),
    Direct(Il::Move, 1, Op::Move),
    Direct(Il::Mul, 2, Op::Mul),
    Direct(Il::Sin, 1, Op::Sin),
    Direct(Il::Sqrt, 1, Op::Sqrt),
    Direct(Il::Truncate, 1, Op::Trunc),
    Direct(Il::FloatToInt, 1, Op::FloatToInt, IlClass::PerComponent),

    // opcode, sources, program
    Macro(Il::Abs, 1, kAbs),
    Macro(Il::Acos, 1, kAcos),
    Macro(Il::Asin, 1, kAsin),
    Macro(Il::Atan, 1, kAtan),
    Macro(Il::Clamp, 3, kClamp),
    Macro(Il::Ceil, 1, kCeil),
    Macro(Il::MoveIfNonZero, 2, kMoveIfNonZero),
    Macro(Il::Select, 3, kJust<MacroWord::CallSelect>),
    Macro(Il::ColourMove, 1, kColourMove),
    Macro(Il::Cross, 2, kCross),
    Macro(Il::Determinant, 1, kDeterminant),
    Macro(Il::Distance, 2, kDistance),
    Macro(Il::Divide, 2, kDivide),
    Macro(Il::Dot2Add, 3, kDot2Add),
    Macro(Il::DistanceVector, 2, kDistanceVector),
    Macro(Il::GradientX, 1, kGradientX),
    Macro(Il::GradientY, 1, kGradientY),
    Macro(Il::ExpE, 1, kExpE),
    Macro(Il::ExpPartial, 1, kExpPartial),
    Macro(Il::FaceForward, 3, kFaceForward),
    Macro(Il::GradientSum, 1, kGradientSum),
    Macro(Il::Length, 1, kLength),
    Macro(Il::LogE, 1, kJust<MacroWord::CallLogE>),
    Macro(Il::TextureLod, 1, kTextureLod, Op::GetCompTexLod),
    Macro(Il::Log2, 1, kJust<MacroWord::CallLog2>),
    Macro(Il::LogPartial, 1, kJust<MacroWord::CallLogPartial>),
    Macro(Il::Lerp, 3, kLerp),
    Macro(Il::Modulo, 2, kModulo),
    Macro(Il::MoveAddress, 1, kMoveAddress),
    Macro(Il::Noise, 1, kJust<MacroWord::Refuse>),
    Macro(Il::Normalize, 1, kNormalize),
    Macro(Il::WrapAngle, 1, kWrapAngle),
    Macro(Il::Power, 2, kPower),
    Macro(Il::Project, 1, kProject),
    Macro(Il::Reciprocal, 1, kJust<MacroWord::CallReciprocal>),
    Macro(Il::Reflect, 2, kJust<MacroWord::CallReflect>),
    Macro(Il::Round, 1, kRound),
    Macro(Il::ReciprocalSqrt, 1, kJust<MacroWord::CallReciprocalSqrt>),
    Macro(Il::Set, 2, kJust<MacroWord::CallSet>),
    Macro(Il::Sign, 1, kSign),
    Macro(Il::SinCos, 1, kSinCos),
    Macro(Il::Sub, 2, kSub),
    Macro(Il::Tan, 1, kTan),
    Macro(Il::Sample, 1, kJust<MacroWord::SampleTexture>),
    Macro(Il::SampleBias, 2, kJust<MacroWord::SampleTexture>),
    Macro(Il::SampleGradients, 3, kJust<MacroWord::SampleTexture>),
    Macro(Il::SampleMultisample, 1, kJust<MacroWord::SampleTexture>),
    Macro(Il::SampleWeights, 1, kJust<MacroWord::SampleTexture>),
    Macro(Il::Transpose, 1, kTranspose),
    Macro(Il::SinCos3, 3, kSinCos),
    Macro(Il::KeptMove, 1, kKeptMove),
    Macro(Il::Matrix4x4, 2, kMatrix4x4),
    Macro(Il::Matrix4x3, 2, kMatrix4x3),
    Macro(Il::Matrix3x4, 2, kMatrix3x4),
    Macro(Il::Matrix3x3, 2, kMatrix3x3),
    Macro(Il::Matrix3x2, 2, kMatrix3x2),
    Statement(Il::Break, 0, kJust<MacroWord::CallBreak>),
    Statement(Il::BreakIf, 2, kBreakIf),
    Statement(Il::Continue, 0, kJust<MacroWord::Continue>),
    Statement(Il::ContinueIf, 2, kContinueIf),
    Statement(Il::Else, 0, kJust<MacroWord::Else>),
    Statement(Il::EndIf, 0, kJust<MacroWord::EndIf>),
    Statement(Il::EndLoop, 0, kJust<MacroWord::EndLoop>),
    Statement(Il::If, 2, kIf),
    Statement(Il::IfBool, 1, kIfBool),
    Statement(Il::Kill, 1, kKill),
    Statement(Il::Loop, 1, kJust<MacroWord::Loop>),
    Statement(Il::Nop, 0, kNothing),

    // opcode, class, destinations, sources, trailing words
    Shaped(Il::Call, IlClass::Special, 0, 0, 1),
    Shaped(Il::DeclareInputRange, IlClass::Special, 0, 2, 0),
    Shaped(Il::DeclareDefaults, IlClass::Special, 1, 0, 0),
    Shaped(Il::DeclarePixelInput, IlClass::Special, 1, 0, 0),
    Shaped(Il::DeclareInputUsage, IlClass::Special, 1, 0, 0),
    Shaped(Il::DeclarePixelPosition, IlClass::Special, 1, 0, 0),
    Shaped(Il::DeclareSampler, IlClass::Special, 0, 0, 0),
    Shaped(Il::DeclareStreamInput, IlClass::Special, 1, 0, 0),
    Shaped(Il::DeclareOutputUsage, IlClass::Special, 1, 0, 0),
    Shaped(Il::DefineLiteral, IlClass::Special, 1, 0, 4),
    Shaped(Il::DefineBool, IlClass::Special, 1, 0, 1),
    Shaped(Il::EndMain, IlClass::Special, 0, 0, 0),
    Shaped(Il::Label, IlClass::Special, 0, 0, 1),
    Shaped(Il::MemoryExport, IlClass::Special, 0, 2, 0),
    Shaped(Il::Fetch, IlClass::Special, 1, 1, 0, Op::VertexFetch),
    Shaped(Il::EndSubroutine, IlClass::Special, 0, 0, 0),
    Shaped(Il::Return, IlClass::Special, 0, 0, 0),
    Shaped(Il::DeclareIndexedArray, IlClass::Special, 0, 1, 0, Op::ConstantWindow),
    Shaped(Il::MainEndControl, IlClass::Special, 0, 0, 0),
    Shaped(Il::Emit, IlClass::Special, 0, 0, 0),
    Shaped(Il::SwitchBreak, IlClass::Special, 0, 0, 0),
    Shaped(Il::Precompute, IlClass::Silent, 0, 0, 1),
    Shaped(Il::MatrixMultiply, IlClass::MacroForm, 1, 2, 0),
    Shaped(Il::CallIfBool, IlClass::ReaderOnly, 0, 1, 1),
    Shaped(Il::Comment, IlClass::ReaderOnly, 0, 0, 1),
    Shaped(Il::End, IlClass::ReaderOnly, 0, 0, 0),
    Shaped(Il::None, IlClass::ReaderOnly, 0, 0, 1),
    Shaped(Il::ReaderDataA, IlClass::ReaderOnly, 0, 1, 1),
    Shaped(Il::ReaderDataB, IlClass::ReaderOnly, 0, 0, 1),

    // Skipping these would leave their closing instructions to close some other construct.
    Shaped(Il::IfZero, IlClass::Unsupported, 0, 0, 0),
    Shaped(Il::IfNonZero, IlClass::Unsupported, 0, 0, 0),
    Shaped(Il::While, IlClass::Unsupported, 0, 0, 0),
};

}  // namespace

// An opcode without a row has no operands and is skipped.
constexpr IlTranslationTable kIlTranslationTable = [] {
    // Filled, not value-initialised: optimising builds of GCC 12 then give every entry after the
    // first one assigned zeros in place of its member defaults, which would make them Silent.
    IlTranslationTable table;
    table.fill(IlTranslationEntry{});
    for (const Row& row : kRows) table[static_cast<unsigned>(row.opcode)] = row.entry;
    return table;
}();

}  // namespace k17::sc
