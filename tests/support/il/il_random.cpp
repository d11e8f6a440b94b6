// Generates IL programs and their inputs from a seed.
#include "il_random.h"

#include <limits>
#include <string>

namespace k17::il {
namespace {

// SplitMix64. Draws are never made twice in one argument list, whose order is the compiler's
// choice.
class Random {
public:
    Random(std::uint64_t seed, Edition edition) : state_(seed), wide_(edition != Edition::First) {}

    unsigned Below(unsigned limit) {
        std::uint64_t z = state_ += 0x9e3779b97f4a7c15;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
        z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
        return static_cast<unsigned>((z ^ (z >> 31)) % limit);
    }
    bool OneIn(unsigned n) { return Below(n) == 0; }
    const auto& Among(const auto& items) { return items[Below(std::size(items))]; }

    // In [-2, 2]; often a multiple of one half, so that values meet in comparisons. The wide
    // edition mixes in the values at the edges of the format.
    float Number() {
        if (wide_ && OneIn(6)) return Among(kSpecialValues);
        return OneIn(3) ? Below(9) / 2.0f - 2 : Below(4001) / 1000.0f - 2;
    }
    Vec4 Vector() { return {Number(), Number(), Number(), Number()}; }
    LoopConstant Loop() { return {int(Below(4)), int(Below(3)), int(Below(3))}; }

private:
    using Limits = std::numeric_limits<float>;
    static constexpr float kSpecialValues[] = {
        0.0f,
        -0.0f,
        Limits::infinity(),
        -Limits::infinity(),
        Limits::quiet_NaN(),
        Limits::denorm_min(),
        -Limits::denorm_min(),
        Limits::min() / 4,
        Limits::min(),
        -Limits::min(),
        Limits::max(),
        -Limits::max(),
        1e-30f,
        -3e-25f,
        1e30f,
        -2e25f,
        65504.0f,
        0.5f,
    };

    std::uint64_t state_;
    bool wide_;
};

struct Form {
    Opcode opcode;
    unsigned sources;
    unsigned controls = 1;  // control values below this
};

using enum Opcode;

// How many values a field takes, counted from its enumeration.
constexpr unsigned kRelations = unsigned(Relation::Less) + 1;
constexpr unsigned kZeroRules = unsigned(ZeroRule::InfinityAlt) + 1;
constexpr unsigned kNormalizeControls =
    2 * kZeroRules;                       // the zero rule, and four components or three
constexpr unsigned kReflectControls = 2;  // plain or scaled
constexpr unsigned kSelectBiases = unsigned(SelectBias::PlusOne) + 1;
constexpr unsigned kScales = unsigned(Scale::Eighth);  // beside Scale::None
constexpr unsigned kMatrixShapes = unsigned(Matrix3x2) - unsigned(Matrix4x4) + 1;
constexpr unsigned kDivisors = 3;        // y, z and w
constexpr unsigned kComponentSets = 15;  // the non-empty sets of x, y, z and w

// clang-format off
constexpr Form kPlainForms[] = {
    {Move, 1}, {Move, 1}, {Add, 2}, {Add, 2}, {Mul, 2}, {Mul, 2}, {MulAdd, 3}, {MulAdd, 3},
    {Max, 2}, {Min, 2}, {Dot3, 2}, {Dot4, 2}, {Sub, 2}, {Set, 2, kRelations}, {Floor, 1},
    {Fraction, 1}, {Truncate, 1}, {InvariantMove, 1},
};

constexpr Form kMacroForms[] = {
    {Abs, 1}, {Acos, 1}, {Asin, 1}, {Atan, 1}, {Ceil, 1}, {Clamp, 3}, {ColourMove, 1}, {Cos, 1},
    {Distance, 2}, {DistanceVector, 2}, {Divide, 2, kZeroRules}, {Dot2Add, 3}, {Exp2, 1},
    {ExpE, 1}, {ExpPartial, 1}, {FaceForward, 3}, {Length, 1}, {Lerp, 3}, {Lighting, 1},
    {Log2, 1, kZeroRules}, {LogE, 1, kZeroRules}, {LogPartial, 1, kZeroRules}, {Modulo, 2},
    {Normalize, 1, kNormalizeControls}, {Power, 2}, {Project, 1}, {Reciprocal, 1, kZeroRules},
    {ReciprocalSqrt, 1, kZeroRules}, {Reflect, 2, kReflectControls}, {Round, 1},
    {Select, 3, kRelations}, {Select, 3, kRelations}, {Sign, 1}, {Sin, 1}, {Sqrt, 1}, {Tan, 1},
    {WrapAngle, 1}, {Cross, 2}, {MoveIfNonZero, 2}, {SinCos, 1}, {SinCos3, 3},
};
// clang-format on

// What the first edition never made.
constexpr Form kWideForms[] = {{KeptMove, 1}};
constexpr Form kSampleForms[] = {{SampleBias, 2}, {SampleGradients, 3}, {SampleMultisample, 1}};

// What the quad edition adds: the gradients, in every stage, and what only a sampler gives.
constexpr Form kGradientForms[] = {{GradientX, 1}, {GradientY, 1}, {GradientSum, 1}};
constexpr Form kTextureQueries[] = {{TextureLod, 1}, {SampleWeights, 1}};

constexpr Opcode kPositiveDomain[] = {Log2, LogPartial, Power, ReciprocalSqrt, Sqrt};

// A few programs outgrow the GPU, which exercises the retries.
constexpr unsigned kLongestBodies[] = {4, 4, 4, 16, 16, 16, 16, 96};

constexpr unsigned kTemps = 6;
// The wide edition: sometimes enough live values to fill the register file and more.
constexpr unsigned kWideTemps[] = {4, 6, 8, 12, 16};
constexpr unsigned kCrowdedTemps = 40;  // and up to as many more
constexpr unsigned kSamplers = 3;
constexpr unsigned kSubroutines = 2;
constexpr unsigned kFirstLiteral = 32;
constexpr unsigned kLiterals = 3;
constexpr unsigned kDeepestNesting = 3;
// The memory edition's fields: export buffers and slots, usages that name no special output, the
// component modes of a declaration and the two bits of each component's default.
constexpr unsigned kExportBuffers = 4;
constexpr unsigned kExportSlots = 7;  // those past 4 stand for 0
constexpr unsigned kExportSlotShift = 7;
constexpr unsigned kGenericUsages[] = {6, 10, 11, 13, 14, 15, 16, 19, 21, 22, 23, 24};
constexpr unsigned kUsageIndexShift = 5;
constexpr unsigned kAllComponentModes = 0x55;
constexpr unsigned kDefaultModeBits = 2;
// A temporary's default component: 1 is 0.0 and 2 is 1.0; 0 leaves it undefined and 3 keeps what
// was declared before, here undefined too. Short of the unguarded edition, only a temporary whose
// four defaults are values is read unwritten.
constexpr unsigned kValueDefaults[] = {1, 2};
constexpr unsigned kOpenDefaults[] = {0, 3};
constexpr unsigned kLargestArray = 8;
// Read and never written, so that it holds the declared defaults, or nothing that the IL defines.
constexpr unsigned kUnwrittenTemp = 90;
// Short of the unguarded edition, only the main program fetches, a few times only, so that no
// program comes near the 64 fetches that the program record lists, and that inlining multiplies.
constexpr unsigned kMostFetches = 12;
constexpr unsigned kWideDeepestNesting = 6;
// The whole edition's FloatToInt reads a literal of its own, since only a literal source folds;
// it holds the edges of the conversion: signed zeros, infinities, NaN, denormals, halves, and the
// ends of the integer range, at them and past them.
constexpr unsigned kIntegerLiteral = kFirstLiteral + 2 * kLiterals;
// Each conversion folds into a literal register of its own, and those run out.
constexpr unsigned kMostConversions = 3;
constexpr float kConversionEdges[] = {
    0.0f,
    -0.0f,
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::denorm_min(),
    -std::numeric_limits<float>::denorm_min(),
    std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::max(),
    0.5f,
    -0.5f,
    1.5f,
    -1.5f,
    2.5f,
    -2.5f,
    4194303.5f,
    2147483520.0f,  // the largest float below 2^31
    -2147483520.0f,
    2147483648.0f,
    -2147483648.0f,
    3e9f,
    -3e9f,
    2139095040.0f,  // its integer's pattern reads as the infinity
    2139095168.0f,  // and the next one's as a NaN
    -2139095040.0f,
};

// Where a statement stands.
struct Scope {
    unsigned nesting = 0;
    unsigned loops = 0;
    unsigned firstCallable = 0;  // subroutines call only later ones
    unsigned loopLimit = 2;      // with one in each subroutine, the hardware's four
    bool inSubroutine = false;
    bool uniform = true;  // every lane comes here, so a return may stand here
    // A fetch whose coordinates the loop counter indexes might, as far as the microcode shows,
    // read any register, a fetched one still in flight among them; sampling keeps away from it.
    bool inputsByLoop = true;
};

class Generator {
public:
    Generator(std::uint64_t seed, Edition edition)
        : random_(seed, edition),
          wide_(edition != Edition::First),
          memory_(ReachesMemory(edition)),
          quad_(TakesGradients(edition)),
          unguarded_(Unguarded(edition)),
          whole_(edition == Edition::Whole) {}

    Program Build() {
        if (calls_ && random_.OneIn(2)) builder_.Do(NoInline);
        Declare();
        for (unsigned t = 0; t < kTemps; ++t) {
            const Operand start = t % 2 ? Constant() : Input(t / 2);
            builder_.Move(R(t), start);
        }
        // Further temporaries each hold a value of their own, so that none can share a register.
        for (unsigned t = kTemps; t < temps_; ++t) {
            builder_.Op(MulAdd, R(t), {Input(t % kRandomInputs), Constant(), R(t - 1)});
        }
        const Scope main{.loopLimit = calls_ || !wide_ ? 2u : 4u};
        Statements(1 + random_.Below(random_.Among(kLongestBodies)), main);
        for (unsigned t = kTemps; t < temps_; ++t)
            builder_.Op(Add, R(t % kTemps), {R(t % kTemps), R(t)});
        Export();
        if (calls_) DefineSubroutines();
        return builder_.Finish();
    }

private:
    Operand Input(unsigned n) const { return pixel_ ? Interpolant(n) : V(n); }

    void Declare() {
        for (unsigned n = 0; n < kRandomInputs; ++n) {
            if (declarations_ && pixel_ && random_.OneIn(2)) {
                DeclareInputOtherwise(Input(n), n);
                continue;
            }
            pixel_ ? builder_.PixelInput(Input(n)) : builder_.Stream(Input(n), n);
        }
        if (declarations_) DeclareWithoutValues();
        for (unsigned n = 0; textures_ && n < kSamplers; ++n) builder_.Sampler(n);
        for (unsigned n = 0; n < kLiterals; ++n) {
            builder_.Define(C(kFirstLiteral + n), random_.Vector());
        }
        if (loops_) {
            const LoopConstant loop = random_.Loop();
            builder_.DefineLoop(I(kRandomLoopConstants), loop.count, loop.start, loop.step);
        }
        if (integers_) {
            const Vec4 edges{random_.Among(kConversionEdges), random_.Among(kConversionEdges),
                             random_.Among(kConversionEdges), random_.Among(kConversionEdges)};
            builder_.Define(C(kIntegerLiteral), edges);
        }
        if (branches_ || calls_) builder_.DefineBool(B(kRandomBooleans), random_.OneIn(2));
        // The inputs then also answer to the loop counter, and some of those it names are none.
        if (inputRange_) builder_.Do(DeclareInputRange, {Input(0), Input(kRandomInputs + 1)});
    }

    void Export() {
        if (pixel_) {
            builder_.Op(Add, R(0), {R(0), R(1)}).Op(MulAdd, Colour(), {R(2), R(3), R(0)});
            if (outputs_) OtherPixelOutputs();
            return;
        }
        builder_.Move(Position(), R(0));
        for (unsigned t = 1; t < kTemps; ++t) {
            if (random_.OneIn(4)) continue;
            const Operand source = random_.OneIn(4) ? Source({}) : R(t);
            const Operand output = outputs_ ? VaryingOfAnyType(t - 1) : Interpolant(t - 1);
            builder_.Move(Destination(output), source);
            if (declarations_ && random_.OneIn(3)) DeclareOutput(output, t - 1);
        }
        if (outputs_) OtherVertexOutputs();
    }

    void DefineSubroutines() {
        builder_.EndMain();
        for (unsigned label = 0; label < kSubroutines; ++label) {
            builder_.Label(label);
            Statements(
                1 + random_.Below(3),
                {.nesting = 1, .firstCallable = label + 1, .loopLimit = 1, .inSubroutine = true});
            builder_.EndSubroutine();
        }
    }

    // ---- Operands ----

    Operand Temp() { return R(random_.Below(wide_ ? temps_ : kTemps)); }
    Operand Boolean() { return B(random_.Below(kRandomBooleans + 1)); }
    Relation AnyRelation() { return Relation(random_.Below(kRelations)); }

    Operand Constant() {
        if (random_.OneIn(3)) return C(kFirstLiteral + random_.Below(kLiterals));
        return C(random_.Below(kRandomFloatConstants));
    }

    std::string Letters(std::string_view alphabet) {
        std::string letters;
        for (int c = 0; c < 4; ++c) letters += random_.Among(alphabet);
        return letters;
    }

    std::string Components() {
        const unsigned set = 1 + random_.Below(kComponentSets);
        std::string letters;
        for (unsigned c = 0; c < 4; ++c) letters.append(set >> c & 1, "xyzw"[c]);
        return letters;
    }

    Operand SourceRegister(const Scope& scope) {
        if (relative_ && scope.loops > 0 && random_.OneIn(6)) return C(random_.Below(8)).ByLoop();
        if (inputRange_ && scope.inputsByLoop && scope.loops > 0 && random_.OneIn(6)) {
            return Input(0).ByLoop();
        }
        if (memory_ && !pixel_ && random_.OneIn(16)) return VertexIndex();
        if ((readsDefaults_ || unguarded_) && random_.OneIn(24)) return R(kUnwrittenTemp);
        if (random_.OneIn(4)) return Constant();
        return random_.OneIn(6) ? Input(random_.Below(kRandomInputs)) : Temp();
    }

    Operand Modified(Operand source) {
        if (random_.OneIn(2)) source = source[Letters("xyzw").substr(0, random_.OneIn(3) ? 1 : 4)];
        if (random_.OneIn(5)) source = -source;
        if (!modifiers_ || !random_.OneIn(3)) return source;

        if (random_.OneIn(4)) source = source[Letters("xyzw01")];
        if (random_.OneIn(4)) source = source.Negate(Components());
        if (random_.OneIn(3)) source = source.Abs();
        for (Field flag : {src::kInvert, src::kBias, src::kTimesTwo, src::kSign, src::kClamp}) {
            if (random_.OneIn(7)) source = source.With(flag);
        }
        if (random_.OneIn(12)) source = source.With(src::kDivideBy, 1 + random_.Below(kDivisors));
        return source;
    }

    Operand Source(const Scope& scope) { return Modified(SourceRegister(scope)); }

    Operand Destination(Operand target) {
        if (random_.OneIn(2)) target = target.Only(Components());
        if (!modifiers_) return target;
        if (random_.OneIn(10)) target = target.Modes(Letters("xx_01"));
        if (random_.OneIn(8)) target = target.Saturate();
        if (random_.OneIn(10)) target = target.Scaled(Scale(1 + random_.Below(kScales)));
        return target;
    }

    // ---- Statements ----

    void Arithmetic(const Scope& scope) {
        const Form& form = macros_ && random_.OneIn(2)  ? random_.Among(kMacroForms)
                           : wide_ && random_.OneIn(20) ? random_.Among(kWideForms)
                                                        : random_.Among(kPlainForms);
        std::vector<Operand> sources;
        for (unsigned i = 0; i < form.sources; ++i) sources.push_back(Source(scope));
        if (std::ranges::count(kPositiveDomain, form.opcode))
            sources[0] = SourceRegister(scope).Abs();

        Token control = instruction::kControl(random_.Below(form.controls));
        if (form.opcode == Select)
            control |= instruction::kSelectBias(random_.Below(kSelectBiases));
        builder_.Op(form.opcode, Destination(Temp()), sources, instruction::kControl.get(control));
    }

    void Matrix(const Scope& scope) {
        const Operand rows =
            Modified(random_.OneIn(2) ? C(random_.Below(12)) : R(random_.Below(3)));
        if (random_.OneIn(6)) {
            builder_.Op(Transpose, Destination(R(random_.Below(3))), {rows});
        } else if (random_.OneIn(6)) {
            builder_.Op(Determinant, Destination(Temp()), {rows});
        } else {
            const unsigned shape = random_.Below(kMatrixShapes);
            const Operand vector = Source(scope);
            builder_.Op(MatrixMultiply, Destination(Temp()), {vector, rows}, shape);
        }
    }

    // The address is an input's component, from -2 to 2.
    void AddressedRead() {
        const unsigned component = random_.Below(4);
        const unsigned rounded = random_.Below(2);
        builder_.Op(MoveAddress, A(rounded), {Input(random_.Below(kRandomInputs))}, rounded);
        const Operand constant = Modified(C(2 + random_.Below(12)).ByAddress(rounded, component));
        const Operand other = Temp();
        builder_.Op(Add, Destination(Temp()), {constant, other});
    }

    void Texture(Scope scope) {
        scope.inputsByLoop = quad_;
        const unsigned sampler = random_.Below(kSamplers);
        const Operand coordinates = Source(scope);
        if (!wide_ || random_.OneIn(2)) {
            builder_.Op(Sample, Destination(Temp()), {coordinates}, sampler);
            return;
        }
        const Form& form = random_.Among(kSampleForms);
        std::vector<Operand> sources{coordinates};
        while (sources.size() < form.sources) sources.push_back(Source(scope));
        builder_.Op(form.opcode, Destination(Temp()), sources, sampler);
    }

    void Branch(Scope scope) {
        if (random_.OneIn(4)) {
            builder_.If(Boolean());
        } else {
            const std::vector<Operand> sides{Source(scope), Source(scope)};
            builder_.If(sides[0], AnyRelation(), sides[1]);
        }
        ++scope.nesting;
        scope.uniform = false;
        Arm(scope);
        if (random_.OneIn(2)) {
            builder_.Else();
            Arm(scope);
        }
        builder_.EndIf();
    }

    void Arm(const Scope& scope) {
        Statements(random_.Below(3), scope);
        if (scope.loops > 0 && random_.OneIn(5)) {
            builder_.Do(random_.OneIn(2) ? Break : Continue);
        }
    }

    void Repetition(Scope scope) {
        builder_.Loop(I(random_.Below(kRandomLoopConstants + 1)));
        ++scope.nesting;
        ++scope.loops;
        scope.uniform = false;
        Statements(1 + random_.Below(4), scope);
        if (random_.OneIn(30)) builder_.Do(random_.OneIn(2) ? Break : Continue);
        builder_.EndLoop();
    }

    void ConditionalJump(const Scope& scope) {
        const Opcode jump = random_.OneIn(2) ? BreakIf : ContinueIf;
        const std::vector<Operand> sides{Source(scope), Source(scope)};
        builder_.Do(jump, sides, static_cast<unsigned>(AnyRelation()));
    }

    void CallOne(const Scope& scope) {
        const unsigned label =
            scope.firstCallable + random_.Below(kSubroutines - scope.firstCallable);
        random_.OneIn(4) ? builder_.CallIf(Boolean(), label) : builder_.Call(label);
    }

    // ---- What needs the pixels of a quad ----

    void Gradient(const Scope& scope) {
        const Form& form = random_.Among(kGradientForms);
        const Operand source = Source(scope);
        builder_.Op(form.opcode, Destination(Temp()), {source});
    }

    // Sampling at a level that the program names, or a query of the texture.
    void TextureQuery(const Scope& scope) {
        const unsigned sampler = random_.Below(kSamplers);
        if (random_.OneIn(2)) {
            const unsigned atLevel = instruction::kControl.get(instruction::kAbsoluteLod(1));
            const std::vector<Operand> sources{Source(scope), Source(scope)};
            builder_.Op(SampleBias, Destination(Temp()), sources, sampler | atLevel);
            return;
        }
        const Form& form = random_.Among(kTextureQueries);
        const Operand source = Source(scope);
        builder_.Op(form.opcode, Destination(Temp()), {source}, sampler);
    }

    // Gradients are rarer in vertex programs, where they mean nothing.
    bool QuadStatement(const Scope& scope) {
        if (!random_.OneIn(pixel_ ? 8 : 40)) return false;
        if (textures_ && random_.OneIn(2)) {
            TextureQuery(scope);
        } else {
            Gradient(scope);
        }
        return true;
    }

    void Statement(const Scope& scope) {
        if (quad_ && QuadStatement(scope)) return;
        const bool mayNest = scope.nesting < (wide_ ? kWideDeepestNesting : kDeepestNesting);
        if (branches_ && mayNest && random_.OneIn(5)) return Branch(scope);
        if (loops_ && mayNest && scope.loops < scope.loopLimit && random_.OneIn(6)) {
            return Repetition(scope);
        }
        if (branches_ && scope.loops > 0 && random_.OneIn(5)) return ConditionalJump(scope);
        if (calls_ && scope.firstCallable < kSubroutines && random_.OneIn(6)) return CallOne(scope);
        if (macros_ && random_.OneIn(15)) return Matrix(scope);
        if (relative_ && random_.OneIn(10)) return AddressedRead();
        if (textures_ && random_.OneIn(5)) return Texture(scope);
        if (wide_ && random_.OneIn(60)) {
            builder_.Do(Nop);
            return;
        }
        if (memory_ && random_.OneIn(pixel_ ? 40 : 8)) return MemoryAccess(scope);
        if (integers_ && conversions_ < kMostConversions && random_.OneIn(10)) {
            return IntegerOfLiteral();
        }
        if (pixel_ && random_.OneIn(40)) {
            if (wide_ && textures_ && random_.OneIn(3)) {
                Scope fetching = scope;
                fetching.inputsByLoop = quad_;
                const unsigned sampler = random_.Below(kSamplers);
                const Token byTexel = instruction::kControl.get(instruction::kKillByTexel(1));
                builder_.Do(Kill, {Source(fetching)}, sampler | byTexel);
                return;
            }
            builder_.Do(Kill, {Temp()[Letters("xyzw").substr(0, 1)]});
            return;
        }
        Arithmetic(scope);
    }

    void Statements(unsigned count, const Scope& scope) {
        while (count-- > 0) Statement(scope);
        if (wide_ && scope.inSubroutine && scope.uniform && random_.OneIn(3)) {
            builder_.Do(Return);
            Statement(scope);
        }
    }

    // ---- What the whole edition adds ----

    // The integer, whose pattern later instructions read as a float.
    void IntegerOfLiteral() {
        Operand literal = C(kIntegerLiteral);
        if (random_.OneIn(2)) literal = literal[Letters("xyzw")];
        if (random_.OneIn(4)) literal = -literal;
        if (random_.OneIn(4)) literal = literal.Abs();
        // A destination modifier means nothing to an integer; the mask is all it takes.
        const Operand destination = random_.OneIn(2) ? Temp().Only(Components()) : Temp();
        builder_.Op(FloatToInt, destination, {literal});
        ++conversions_;
    }

    // ---- What the memory edition adds ----

    static Operand VertexIndex() { return {RegisterType::VertexIndex, 0}; }

    // A fetch from the vertex buffer at an index that often names a vertex of the batch, or an
    // export of a value to an element of memory. A pixel program has no vertex buffer, and only
    // an unguarded one fetches from it.
    void MemoryAccess(Scope scope) {
        scope.inputsByLoop = false;
        const bool mayFetch =
            unguarded_ || (!pixel_ && !scope.inSubroutine && fetches_ < kMostFetches);
        if (!mayFetch || random_.OneIn(3)) {
            const unsigned buffer = random_.Below(kExportBuffers);
            const unsigned slot = random_.Below(kExportSlots);
            const std::vector<Operand> sources{Source(scope), Source(scope)};
            builder_.Do(MemoryExport, sources, buffer | slot << kExportSlotShift);
            return;
        }
        ++fetches_;
        const unsigned stream = random_.Below(kRandomInputs);
        const Operand index = !pixel_ && random_.OneIn(3) ? Modified(VertexIndex())
                              : random_.OneIn(2)          ? SourceRegister(scope).Abs()
                                                          : Source(scope);
        // A fetch knows no destination modifier but the mask.
        const Operand destination = random_.OneIn(2) ? Temp().Only(Components()) : Temp();
        builder_.Op(Fetch, destination, {index}, stream);
    }

    // In place of DeclarePixelInput: by usage, or as the pixel position, which reads the same.
    void DeclareInputOtherwise(const Operand& input, unsigned n) {
        if (random_.OneIn(2)) {
            builder_.Op(DeclarePixelPosition, input, {}, kAllComponentModes);
            return;
        }
        const unsigned usage = random_.Among(kGenericUsages);
        builder_.Op(DeclareInputUsage, input, {}, usage | n << kUsageIndexShift);
    }

    // The defaults of the components of temporaries, which the one read unwritten shows; indexed
    // arrays, and the control word of the main program's end, which change no value.
    void DeclareWithoutValues() {
        if (random_.OneIn(2)) {
            const bool temporaries = random_.OneIn(2);
            const Operand target = temporaries ? R(random_.Below(temps_)) : Input(0);
            unsigned modes = 0;
            bool defined = true;
            for (unsigned c = 0; c < 4; ++c) {
                const unsigned mode =
                    random_.OneIn(8) ? random_.Among(kOpenDefaults) : random_.Among(kValueDefaults);
                defined &= std::ranges::count(kValueDefaults, mode) > 0;
                modes |= mode << kDefaultModeBits * c;
            }
            builder_.Op(DeclareDefaults, target, {}, modes);
            readsDefaults_ = temporaries && defined;
        }
        if (random_.OneIn(2)) {
            const unsigned size = 1 + random_.Below(kLargestArray);
            const Operand arrays[] = {R(temps_ + random_.Below(kTemps)),
                                      C(kFirstLiteral + kLiterals + random_.Below(kLiterals)),
                                      {RegisterType::ConstantBuffer, random_.Below(kLiterals)}};
            builder_.Do(DeclareIndexedArray, {random_.Among(arrays).Immediate(size)});
        }
        if (random_.OneIn(4)) builder_.Do(MainEndControl, {}, random_.Below(1u << 14));
    }

    // An interpolator written as one of the types that all feed it.
    Operand VaryingOfAnyType(unsigned n) {
        static constexpr RegisterType kTypes[] = {RegisterType::Interpolant, RegisterType::TexCoord,
                                                  RegisterType::VertexOutput, RegisterType::Output};
        return {random_.Among(kTypes), n};
    }

    void DeclareOutput(const Operand& output, unsigned n) {
        const unsigned usage = random_.Among(kGenericUsages);
        builder_.Op(DeclareOutputUsage, output, {}, usage | n << kUsageIndexShift);
    }

    // The point size, and now and then the fog and the two colours, which no pixel program of
    // these reads.
    void OtherVertexOutputs() {
        if (random_.OneIn(2)) builder_.Move(Destination({RegisterType::PointSize, 0}), Temp());
        if (random_.OneIn(6)) builder_.Move(Destination({RegisterType::Fog, 0}), Temp());
        if (random_.OneIn(6)) {
            const RegisterType colour =
                random_.OneIn(2) ? RegisterType::PrimaryColour : RegisterType::SecondaryColour;
            builder_.Move(Destination({colour, 0}), Temp());
        }
    }

    void OtherPixelOutputs() {
        static constexpr RegisterType kDepths[] = {
            RegisterType::Depth, RegisterType::DepthLessEqual, RegisterType::DepthGreaterEqual};
        if (random_.OneIn(2)) builder_.Move(Destination({random_.Among(kDepths), 0}), Temp());
    }

    Random random_;
    const bool wide_;
    const bool memory_;
    const bool quad_;
    const bool unguarded_;
    const bool whole_;
    const bool pixel_ = random_.OneIn(3);
    const bool macros_ = random_.OneIn(2);
    const bool modifiers_ = random_.OneIn(2);
    const bool branches_ = random_.OneIn(2);
    const bool loops_ = random_.OneIn(2);
    const bool calls_ = random_.OneIn(4);
    const bool relative_ = random_.OneIn(3);
    // The quad edition samples in vertex programs too.
    const bool textures_ = pixel_ ? random_.OneIn(2) : quad_ && random_.OneIn(4);
    const bool inputRange_ = wide_ && loops_ && random_.OneIn(3);
    const unsigned temps_ = !wide_              ? kTemps
                            : random_.OneIn(25) ? kCrowdedTemps + random_.Below(kCrowdedTemps)
                                                : random_.Among(kWideTemps);
    // The memory edition's features; no other edition draws for them.
    const bool declarations_ = memory_ && random_.OneIn(2);
    const bool outputs_ = memory_ && random_.OneIn(2);
    // Only the whole edition draws for FloatToInt.
    const bool integers_ = whole_ && random_.OneIn(2);
    unsigned fetches_ = 0;
    unsigned conversions_ = 0;
    bool readsDefaults_ = false;
    Builder builder_{pixel_ ? Stage::Pixel : Stage::Vertex};
};

}  // namespace

Program RandomProgram(std::uint64_t seed, Edition edition) {
    return Generator(seed, edition).Build();
}

Environment RandomEnvironment(std::uint64_t seed, Edition edition) {
    Random random(~seed, edition);
    Environment environment;
    for (unsigned n = 0; n < kRandomFloatConstants; ++n) environment.floats[n] = random.Vector();
    for (unsigned n = 0; n < kRandomLoopConstants; ++n) environment.loops[n] = random.Loop();
    for (unsigned n = 0; n < kRandomBooleans; ++n) environment.booleans[n] = random.OneIn(2);
    for (unsigned n = 0; n < kRandomInputs; ++n) {
        environment.streams[n] = random.Vector();
        environment.inputs[{RegisterType::Interpolant, int(n)}] = environment.streams[n];
    }
    return environment;
}

}  // namespace k17::il
