// The table of built-in functions, each written out in scalar operations.
#include "language/builtins.h"

#include <numbers>

#include "code/operations.h"

namespace k17::glsl {
namespace {

using Arguments = std::span<const Values>;
using Formula = Value (*)(Emitter&, Value, Value, Value);

// Applies a formula to each component; arguments that the call lacks are empty values.
template <Formula kFormula>
Values each(Emitter& emit, Arguments arguments) {
    size_t size = 1;
    for (const Values& argument : arguments) size = std::max(size, argument.size());
    Values result(size);
    for (size_t i = 0; i < size; ++i) {
        std::array<Value, 3> in;
        for (size_t k = 0; k < arguments.size(); ++k) in[k] = component(arguments[k], i);
        result[i] = kFormula(emit, in[0], in[1], in[2]);
    }
    return result;
}

template <Op kOp>
Value plain(Emitter& emit, Value a, Value b, Value) {
    return emit.op(kOp, a, b);
}

template <Op kOp>
Value swapped(Emitter& emit, Value a, Value b, Value) {
    return emit.op(kOp, b, a);
}

Value radians(Emitter& emit, Value x, Value, Value) {
    return emit.multiply(x, Value::literal(static_cast<float>(std::numbers::pi / 180)));
}

Value degrees(Emitter& emit, Value x, Value, Value) {
    return emit.multiply(x, Value::literal(static_cast<float>(180 / std::numbers::pi)));
}

Value inverse_sqrt(Emitter& emit, Value x, Value, Value) {
    return emit.divide(kOne, emit.op(Op::Sqrt, x));
}

Value fract(Emitter& emit, Value x, Value, Value) {
    return emit.subtract(x, emit.op(Op::Floor, x));
}

Value mod(Emitter& emit, Value x, Value y, Value) {
    return emit.subtract(x, emit.multiply(y, emit.op(Op::Floor, emit.divide(x, y))));
}

Value clamp(Emitter& emit, Value x, Value low, Value high) { return emit.clamp(x, low, high); }

// This form gives x and y exactly at the two ends.
Value mix(Emitter& emit, Value x, Value y, Value a) {
    return emit.multiply_add(y, a, emit.multiply(x, emit.subtract(kOne, a)));
}

Value smoothstep(Emitter& emit, Value from, Value to, Value x) {
    const Value travelled = emit.subtract(x, from);
    const Value t = emit.clamp(emit.divide(travelled, emit.subtract(to, from)), kZero, kOne);
    const Value ease = emit.multiply_add(t, Value::literal(-2), Value::literal(3));
    return emit.multiply(emit.multiply(t, t), ease);
}

Value logical_not(Emitter& emit, Value x, Value, Value) { return emit.is_false(x); }

template <Op kDirection>
Value derivative(Emitter& emit, Value x, Value, Value) {
    return emit.derivative(kDirection, x);
}

Value fwidth(Emitter& emit, Value x, Value, Value) {
    const Value across = emit.op(Op::Abs, emit.derivative(Op::DerivativeX, x));
    return emit.add(across, emit.op(Op::Abs, emit.derivative(Op::DerivativeY, x)));
}

Value magnitude(Emitter& emit, const Values& v) {
    return v.size() == 1 ? emit.op(Op::Abs, v[0]) : emit.op(Op::Sqrt, dot(emit, v, v));
}

Values length(Emitter& emit, Arguments arguments) { return {magnitude(emit, arguments[0])}; }

Values distance(Emitter& emit, Arguments arguments) {
    return {magnitude(emit, each<plain<Op::Subtract>>(emit, arguments))};
}

Values dot_product(Emitter& emit, Arguments arguments) {
    return {dot(emit, arguments[0], arguments[1])};
}

Values cross(Emitter& emit, Arguments arguments) {
    const Values& a = arguments[0];
    const Values& b = arguments[1];
    Values result(3);
    for (size_t i = 0; i < 3; ++i) {
        const size_t j = (i + 1) % 3, k = (i + 2) % 3;
        const Value forward = emit.multiply(a[j], b[k]);
        result[i] = emit.subtract(forward, emit.multiply(b[j], a[k]));
    }
    return result;
}

Values normalize(Emitter& emit, Arguments arguments) {
    Values result = arguments[0];
    const Value size = magnitude(emit, result);
    for (Value& value : result) value = emit.divide(value, size);
    return result;
}

Values faceforward(Emitter& emit, Arguments arguments) {
    const Value facing = emit.op(Op::Less, dot(emit, arguments[2], arguments[1]), kZero);
    Values normal = arguments[0];
    for (Value& value : normal) value = emit.select(facing, value, emit.op(Op::Negate, value));
    return normal;
}

Values reflect(Emitter& emit, Arguments arguments) {
    Values ray = arguments[0];
    const Values& normal = arguments[1];
    const Value scale = emit.multiply(dot(emit, normal, ray), Value::literal(-2));
    for (size_t i = 0; i < ray.size(); ++i) ray[i] = emit.multiply_add(scale, normal[i], ray[i]);
    return ray;
}

Values refract(Emitter& emit, Arguments arguments) {
    Values ray = arguments[0];
    const Values& normal = arguments[1];
    const Value eta = arguments[2][0];
    const Value cosine = dot(emit, normal, ray);
    const Value sine_squared = emit.subtract(kOne, emit.multiply(cosine, cosine));
    const Value k = emit.subtract(kOne, emit.multiply(emit.multiply(eta, eta), sine_squared));
    const Value reflected = emit.op(Op::Less, k, kZero);
    const Value scale = emit.op(Op::Negate, emit.multiply_add(eta, cosine, emit.op(Op::Sqrt, k)));
    for (size_t i = 0; i < ray.size(); ++i) {
        const Value bent = emit.multiply_add(scale, normal[i], emit.multiply(eta, ray[i]));
        ray[i] = emit.select(reflected, kZero, bent);
    }
    return ray;
}

template <Op kOp>
Values reduce(Emitter& emit, Arguments arguments) {
    const Values& v = arguments[0];
    Value result = v[0];
    for (size_t i = 1; i < v.size(); ++i) result = emit.op(kOp, result, v[i]);
    return {result};
}

// A third argument is a bias in a fragment shader and the level itself in a vertex shader.
Values sample(Emitter& emit, Arguments arguments, const Values& coordinates) {
    const SampleLod kind =
        emit.stage() == Stage::Fragment ? SampleLod::Derivatives : SampleLod::Explicit;
    const Value lod = arguments.size() > 2 ? arguments[2][0] : Value{};
    return emit.sample(arguments[0][0], coordinates, kind, lod);
}

Values texture(Emitter& emit, Arguments arguments) { return sample(emit, arguments, arguments[1]); }

template <size_t kDimensions>
Values projected(Emitter& emit, Arguments arguments) {
    Values coordinates(kDimensions);
    for (size_t i = 0; i < kDimensions; ++i) {
        coordinates[i] = emit.divide(arguments[1][i], arguments[1].back());
    }
    return sample(emit, arguments, coordinates);
}

constexpr std::optional<Stage> kAnyStage = std::nullopt;

constexpr Builtin kBuiltins[] = {
    {"radians", "G:G", each<radians>},
    {"degrees", "G:G", each<degrees>},
    {"sin", "G:G", each<plain<Op::Sin>>},
    {"cos", "G:G", each<plain<Op::Cos>>},
    {"tan", "G:G", each<plain<Op::Tan>>},
    {"asin", "G:G", each<plain<Op::Asin>>},
    {"acos", "G:G", each<plain<Op::Acos>>},
    {"atan", "G:G", each<plain<Op::Atan>>},
    {"atan", "G:GG", each<plain<Op::Atan2>>},
    {"pow", "G:GG", each<plain<Op::Pow>>},
    {"exp", "G:G", each<plain<Op::Exp>>},
    {"log", "G:G", each<plain<Op::Log>>},
    {"exp2", "G:G", each<plain<Op::Exp2>>},
    {"log2", "G:G", each<plain<Op::Log2>>},
    {"sqrt", "G:G", each<plain<Op::Sqrt>>},
    {"inversesqrt", "G:G", each<inverse_sqrt>},
    {"abs", "G:G", each<plain<Op::Abs>>},
    {"sign", "G:G", each<plain<Op::Sign>>},
    {"floor", "G:G", each<plain<Op::Floor>>},
    {"ceil", "G:G", each<plain<Op::Ceil>>},
    {"fract", "G:G", each<fract>},
    {"mod", "G:GG G:Gf", each<mod>},
    {"min", "G:GG G:Gf", each<plain<Op::Min>>},
    {"max", "G:GG G:Gf", each<plain<Op::Max>>},
    {"clamp", "G:GGG G:Gff", each<clamp>},
    {"mix", "G:GGG G:GGf", each<mix>},
    {"step", "G:GG G:fG", each<plain<Op::LessEqual>>},
    {"smoothstep", "G:GGG G:ffG", each<smoothstep>},
    {"length", "f:G", length},
    {"distance", "f:GG", distance},
    {"dot", "f:GG", dot_product},
    {"cross", "3:33", cross},
    {"normalize", "G:G", normalize},
    {"faceforward", "G:GGG", faceforward},
    {"reflect", "G:GG", reflect},
    {"refract", "G:GGf", refract},
    {"matrixCompMult", "M:MM", each<plain<Op::Multiply>>},
    {"lessThan", "B:VV B:II", each<plain<Op::Less>>},
    {"lessThanEqual", "B:VV B:II", each<plain<Op::LessEqual>>},
    {"greaterThan", "B:VV B:II", each<swapped<Op::Less>>},
    {"greaterThanEqual", "B:VV B:II", each<swapped<Op::LessEqual>>},
    {"equal", "B:VV B:II B:BB", each<plain<Op::Equal>>},
    {"notEqual", "B:VV B:II B:BB", each<plain<Op::NotEqual>>},
    {"any", "b:B", reduce<Op::Or>},
    {"all", "b:B", reduce<Op::And>},
    {"not", "B:B", each<logical_not>},

    {"texture2D", "4:s2", texture},
    {"texture2D", "4:s2f", texture, Stage::Fragment},
    {"texture2DLod", "4:s2f", texture, Stage::Vertex},
    {"texture2DProj", "4:s3 4:s4", projected<2>},
    {"texture2DProj", "4:s3f 4:s4f", projected<2>, Stage::Fragment},
    {"texture2DProjLod", "4:s3f 4:s4f", projected<2>, Stage::Vertex},
    {"textureCube", "4:c3", texture},
    {"textureCube", "4:c3f", texture, Stage::Fragment},
    {"textureCubeLod", "4:c3f", texture, Stage::Vertex},

    {"texture3D", "4:t3", texture, kAnyStage, Extension::Texture3D},
    {"texture3D", "4:t3f", texture, Stage::Fragment, Extension::Texture3D},
    {"texture3DLod", "4:t3f", texture, Stage::Vertex, Extension::Texture3D},
    {"texture3DProj", "4:t4", projected<3>, kAnyStage, Extension::Texture3D},
    {"texture3DProj", "4:t4f", projected<3>, Stage::Fragment, Extension::Texture3D},
    {"texture3DProjLod", "4:t4f", projected<3>, Stage::Vertex, Extension::Texture3D},

    {"dFdx", "G:G", each<derivative<Op::DerivativeX>>, Stage::Fragment,
     Extension::StandardDerivatives},
    {"dFdy", "G:G", each<derivative<Op::DerivativeY>>, Stage::Fragment,
     Extension::StandardDerivatives},
    {"fwidth", "G:G", each<fwidth>, Stage::Fragment, Extension::StandardDerivatives},
};

// The type that a letter stands for in a call of this size; void when there is none.
Type type_of(char letter, int size) {
    switch (letter) {
    case 'G':
        return vec(size);
    case 'V':
        return size > 1 ? vec(size) : kVoid;
    case 'I':
        return size > 1 ? vector_of(Basic::Int, size) : kVoid;
    case 'B':
        return size > 1 ? vector_of(Basic::Bool, size) : kVoid;
    case 'M':
        return size > 1 ? mat(size) : kVoid;
    case 'f':
        return kFloat;
    case 'b':
        return kBool;
    case 's':
        return {Basic::Sampler2D};
    case 'c':
        return {Basic::SamplerCube};
    case 't':
        return {Basic::Sampler3D};
    default:
        return vec(letter - '0');
    }
}

bool accepts(std::string_view parameters, int size, std::span<const Type> arguments) {
    if (parameters.size() != arguments.size()) return false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        Type argument = arguments[i];
        if (argument.is_yuv_sampler()) argument.basic = Basic::Sampler2D;
        if (argument == kVoid || argument != type_of(parameters[i], size)) return false;
    }
    return true;
}

std::optional<Type> result_type(std::string_view overloads, std::span<const Type> arguments) {
    while (!overloads.empty()) {
        const std::string_view overload = overloads.substr(0, overloads.find(' '));
        const char result = overload[0];
        const std::string_view parameters = overload.substr(overload.find(':') + 1);
        for (int size = 1; size <= kMaxVectorSize; ++size) {
            if (accepts(parameters, size, arguments)) return type_of(result, size);
        }
        overloads.remove_prefix(std::min(overload.size() + 1, overloads.size()));
    }
    return std::nullopt;
}

}  // namespace

std::optional<BuiltinMatch> find_builtin(std::string_view name, std::span<const Type> arguments,
                                         const Dialect& dialect) {
    for (const Builtin& builtin : kBuiltins) {
        if (builtin.name != name || builtin.only_in.value_or(dialect.stage) != dialect.stage ||
            !dialect.has(builtin.extension)) {
            continue;
        }
        if (const std::optional<Type> result = result_type(builtin.overloads, arguments)) {
            return BuiltinMatch{&builtin, *result};
        }
    }
    return std::nullopt;
}

}  // namespace k17::glsl
