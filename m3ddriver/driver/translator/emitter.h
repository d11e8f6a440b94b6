// What the two generators share: a program under construction, and the writing of instructions.
//
// A failure sticks to the program, and nothing more is written after it. So the steps of a
// generator need not test each other's results, and a failed program never has an end token.
#pragma once

#include <initializer_list>

#include "translator/temporaries.h"
#include "translator/token_vector.h"

namespace k17::d3dm {

// What a constant item holds.
enum class ConstantKind : uint32_t {
    ClipTransform = 0,
    EyeTransform = 1,
    NormalTransform = 2,
    Projection = 3,
    TextureTransform = 4,
    LightAmbient = 5,
    LightDiffuse = 6,
    LightSpecular = 7,
    LightPosition = 8,
    LightDirection = 9,
    LightFalloff = 12,  // the range, and the three attenuation factors
    MaterialAmbient = 15,
    MaterialDiffuse = 16,
    MaterialSpecular = 17,
    MaterialPower = 19,
    GlobalAmbient = 20,
    FogParameters = 21,
    Zero = 32,
    One,
    Two,
    Four,
    Eight,
    Sixteen,
    ByteMax,
    Half,
    ByteScale,
    ViewportScale,
    ViewportOffset,
};

// The kinds up to the texture transform are matrices, which take four registers.
inline constexpr uint32_t kMatrixRegisters = 4;
constexpr bool is_matrix(ConstantKind kind) { return kind <= ConstantKind::TextureTransform; }

struct fft_constant {
    ConstantKind kind;
    uint32_t sub = 0;  // the light or the texture-coordinate set
};

// The items in the order that they were laid out.
struct fft_constant_list {
    OsArray<fft_constant> items;
    uint32_t count = 0;

    std::span<const fft_constant> view() const { return {items.get(), count}; }
};

// Its items are null when there is no memory.
inline fft_constant_list fft_constant_list_create(uint32_t capacity) {
    return {os_make_array<fft_constant>(capacity)};
}

struct fft_program {
    uint32_t sequence = 0;  // its place among the programs that its cache has taken
    fft_constant_list constant_list;
    uint32_t max_temps = 0;
    fft_regmap regmap;
    token_vector tokens;
    fft_status status = fft_status::Success;
};

// Reports the program's first failure.
void fft_fail(fft_program& program, fft_status status);

void fft_program_begin(fft_program& program, il::Stage stage);
fft_status fft_program_end(fft_program& program);

// For a value that stays for the rest of the program.
fft_operand& fft_allocate(fft_program& program, OperandKind kind, fft_operand& operand);

// A temporary for the length of a scope.
class fft_scratch : public fft_operand {
public:
    fft_scratch(fft_program& program, OperandKind shape) : map_(program.regmap) {
        fft_allocate(program, shape, *this);
    }
    fft_scratch(const fft_scratch&) = delete;
    ~fft_scratch() { fft_reg_free(map_, *this); }

private:
    fft_regmap& map_;
};

void fft_emit(fft_program& program, il::Token instruction,
              std::initializer_list<fft_group> operands = {});
// A further operand of the instruction that was written last.
void fft_emit_operand(fft_program& program, fft_group operand);

// Writes an instruction of one destination and some sources.
template <il::Opcode Opcode, int Sources, uint32_t Control = 0>
struct fft_emitter {
    template <class... Source>
    requires(sizeof...(Source) == Sources) void operator()(fft_program& program, fft_dest dest,
                                                           const Source&... sources) const {
        fft_emit(program, il::InstructionToken(Opcode, Control), {dest, as_source(sources)...});
    }

private:
    static fft_source as_source(fft_source source) { return source; }
};

inline constexpr fft_emitter<il::Opcode::Move, 1> fft_emit_mov;
inline constexpr fft_emitter<il::Opcode::Add, 2> fft_emit_add;
inline constexpr fft_emitter<il::Opcode::Mul, 2> fft_emit_mul;
inline constexpr fft_emitter<il::Opcode::MulAdd, 3> fft_emit_mad;
inline constexpr fft_emitter<il::Opcode::Dot4, 2> fft_emit_dp4;
inline constexpr fft_emitter<il::Opcode::Max, 2> fft_emit_max;
inline constexpr fft_emitter<il::Opcode::Clamp, 3> fft_emit_clamp;
inline constexpr fft_emitter<il::Opcode::Normalize, 1, static_cast<uint32_t>(il::ZeroRule::Zero)>
    fft_emit_nrm;
// These read lane w of their sources.
inline constexpr fft_emitter<il::Opcode::Reciprocal, 1> fft_emit_rcp;
inline constexpr fft_emitter<il::Opcode::ReciprocalSqrt, 1> fft_emit_rsq;
inline constexpr fft_emitter<il::Opcode::Power, 2> fft_emit_pow;
inline constexpr fft_emitter<il::Opcode::ExpE, 1> fft_emit_exp;
inline constexpr fft_emitter<il::Opcode::Exp2, 1> fft_emit_exp2;

// Compares lane x.
void fft_emit_if(fft_program& program, fft_source a, il::Relation relation, fft_source b);
void fft_emit_else(fft_program& program);
void fft_emit_endif(fft_program& program);
void fft_emit_export(fft_program& program, uint32_t element, fft_source value);

}  // namespace k17::d3dm
