// Turns a shader's tree into code. Every call is inlined, and loops with a short fixed count are
// unrolled. Its parts are in generator.cpp, generate_statements.cpp and generate_expressions.cpp.
#pragma once

#include <functional>
#include <unordered_map>

#include "code/cells.h"
#include "language/ast.h"

namespace k17::glsl {

// Where the linker put one stage's globals.
struct Layout {
    // For each component: a constant's number, or for a sampler its slot as a literal.
    std::unordered_map<const Variable*, Values> uniforms;
    std::unordered_map<const Variable*, std::vector<int>> varying_ports;     // for each component
    std::unordered_map<const Variable*, std::vector<int>> attribute_inputs;  // for each column
};

class Generator {
public:
    Generator(const Shader& shader, const Layout& layout)
        : shader_(shader), layout_(layout), emit_(shader.dialect.stage), cells_(emit_) {}

    // The code has no registers allocated yet.
    Code generate();

private:
    // A cell that is true in the lanes that have not left a function, a loop or one pass of a loop.
    struct Exit {
        Value staying;
        int times_taken = 0;
    };

    struct Call {
        size_t exit;  // index into exits_
        Values result;
    };

    // What an assignment writes: one run of cells, or with a computed index one of several.
    struct Choice {
        Value when;
        Values cells;
    };
    using Place = std::vector<Choice>;

    static constexpr int kMaxNesting = 768;

    // Variables.
    void bind(const Variable& variable, Values initial);
    Values new_cells(Values initial);
    Values initial_value(const Variable& global);
    std::vector<int> ports(const Variable& global) const;
    bool is_output(const Variable& global) const;

    // Control flow.
    void where(Value condition, const std::function<void()>& body);
    void with_exit(const std::function<void()>& body);
    void take_exits(size_t first);
    void run(const Statement& statement);
    void run_if(const Statement& statement);
    void run_loop(const Statement& loop);
    bool unroll(const Statement& loop, int done);
    void repeat(const Statement& loop, int done);
    void test_condition(const Statement& loop);
    void run_pass(const Statement& loop);
    void run_return(const Statement& statement);
    void run_discard();
    Values run_function(const Function& function);

    // Expressions.
    Values evaluate(const Expression& expression) { return cells_.load(access(expression)); }
    Values access(const Expression& expression);
    Values access_element(const Expression& expression);
    Values evaluate_operator(const Expression& expression);
    Values evaluate_branches(const Expression& expression);
    Values evaluate_short_circuit(const Expression& expression);
    Values evaluate_assignment(const Expression& expression);
    Values evaluate_call(const Expression& expression);
    Value clamped_index(const Expression& indexing);
    Place locate(const Expression& expression);
    Values read(const Place& place);
    void write(const Place& place, const Values& values);

    const Shader& shader_;
    const Layout& layout_;
    Emitter emit_;
    Cells cells_;
    // There is no recursion, so a variable has one instance at a time.
    std::unordered_map<const Variable*, Values> bindings_;
    std::vector<Exit> exits_;
    std::vector<Call> calls_;
    int open_loops_ = 0;
    int nesting_ = 0;
};

}  // namespace k17::glsl
