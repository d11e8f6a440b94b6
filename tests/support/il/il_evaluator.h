// Runs an IL program for one vertex or pixel, or for the four pixels of a quad side by side,
// straight from its tokens. It is the oracle for the shader compiler, with which it shares nothing
// but the token layouts.
#pragma once

#include <compare>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "il_builder.h"
#include "il_value.h"

namespace k17::il {

struct Register {
    RegisterType type;
    int number;

    auto operator<=>(const Register&) const = default;
};

struct LoopConstant {
    int count;
    int start;
    int step;
};

// Constants that the program defines itself take the place of these. Whatever is absent is unknown.
struct Environment {
    std::map<int, Vec4> floats;
    std::map<int, LoopConstant> loops;
    std::map<int, bool> booleans;
    std::map<int, Vec4> streams;      // by vertex element
    std::map<Register, Vec4> inputs;  // of a pixel program
    // The vertices that Fetch reads, by vertex index, each by element; none in a pixel program.
    std::vector<std::map<int, Vec4>> vertexBuffer;
    std::optional<int> vertexIndex;  // of a vertex program; only its x is defined
    std::function<Value4(int sampler, const Value4& coordinates)> texture;
    // Where it is given, sampling asks it instead, with the level of detail: log2 of the longer
    // of the two screen steps of (s, t) across a quad, for a texture of kTextureSize texels a
    // side, plus any bias; or the level that the program names. An unknown level is open.
    std::function<Value4(int sampler, const Value4& coordinates, Value level)> textureAtLevel;
};

// The side of the texture whose levels of detail the evaluator works out.
constexpr float kTextureSize = 4;

struct Evaluation {
    std::map<Register, Value4>
        registers;                 // inputs, temporaries and outputs as the program left them
    std::map<int, Value4> memory;  // what it exported, by element
    // Elements whose last export stored a temporary that nothing had written and whose defaults
    // leave wholly open: the IL defines no value there, and a compiler may store none.
    std::set<int> undefinedMemory;
    bool killed = false;
    // False when a branch hung on an unknown or inexact value; nothing else is meaningful then.
    bool decided = true;

    const Value4& operator()(RegisterType type, int number = 0) const {
        return registers.at({type, number});
    }
};

Evaluation Evaluate(std::span<const Token> program, const Environment& environment);

// Up to four pixels that form a quad, in the lane order x + 2y: a gradient of a value is its
// difference from lane 0 to lane 1 (x) or lane 2 (y), the same in all four. It is known only where
// all four lanes of a whole quad run the instruction together, none of them killed; the lanes
// share the constants of the first.
std::vector<Evaluation> EvaluateQuad(std::span<const Token> program,
                                     std::span<const Environment> lanes);

}  // namespace k17::il
