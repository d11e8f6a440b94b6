// The names and default precisions in force at one point of a shader.
#pragma once

#include <unordered_map>

#include "language/ast.h"

namespace k17::glsl {

// A variable, a type or a set of overloads.
struct Symbol {
    Variable* variable = nullptr;
    Type type;
    std::vector<Function*> overloads;

    bool is_type() const { return type != kVoid; }
};

// The names are views, and must outlive this object.
class Scopes {
public:
    // Opens a scope for as long as it lives.
    class Nested {
    public:
        explicit Nested(Scopes& scopes) : scopes_(scopes) { scopes_.open(); }
        ~Nested() { scopes_.scopes_.pop_back(); }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        Scopes& scopes_;
    };

    // Adds the predeclared names to `shader`, and opens the global scope inside theirs.
    explicit Scopes(Shader& shader);

    bool at_global_level() const { return scopes_.size() == kGlobalScope + 1; }
    const Symbol* find(std::string_view name) const;
    void declare(std::string_view name, Symbol symbol, Location at);
    // The global function name's overloads, none at first.
    std::vector<Function*>& overloads(std::string_view name, Location at);

    Precision& default_precision(Basic basic) {
        return scopes_.back().precisions[static_cast<size_t>(basic)];
    }

private:
    struct Scope {
        std::unordered_map<std::string_view, Symbol> symbols;
        std::array<Precision, kBasicCount> precisions{};
    };

    void open() { scopes_.push_back({.precisions = scopes_.back().precisions}); }
    void predeclare(Shader& shader, Variable variable);
    void predeclare_variables(Shader& shader);

    // The predeclared names stand in the outermost scope, and the shader's own globals next.
    static constexpr std::size_t kPredeclaredScope = 0;
    static constexpr std::size_t kGlobalScope = kPredeclaredScope + 1;

    std::deque<Scope> scopes_;
};

}  // namespace k17::glsl
