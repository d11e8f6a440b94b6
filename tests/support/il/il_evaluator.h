// Runs an IL program for one vertex or pixel, straight from its tokens. It is the oracle for the
// shader compiler, with which it shares nothing but the token layouts.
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
};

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

}  // namespace k17::il
