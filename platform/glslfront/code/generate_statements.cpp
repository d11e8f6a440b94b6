// Control flow as execution masks. Jumps only skip code that no lane needs, or repeat a loop.
#include "code/generator.h"

namespace k17::glsl {
namespace {

constexpr int kMaxUnrolledPasses = 64;
constexpr size_t kMaxSizeForUnrolling = 4096;  // instructions, in the whole shader so far

}  // namespace

// Runs `body` in the lanes where `condition` holds. Afterwards the others run again, and so do
// these, unless they took an exit that lies outside `body`.
void Generator::where(Value condition, const std::function<void()>& body) {
    if (condition == kFalse) return;
    const int times_taken = exits_.back().times_taken;
    const Cells::Region region = cells_.enter();
    if (condition == kTrue) {
        body();
    } else {
        const int skip = emit_.new_label();
        cells_.narrow(condition);
        emit_.jump_if_none(cells_.mask(), skip);
        body();
        emit_.place(skip);
    }
    cells_.leave(region);
    if (exits_.back().times_taken != times_taken) cells_.narrow(cells_.load(exits_.back().staying));
}

void Generator::with_exit(const std::function<void()>& body) {
    exits_.push_back({cells_.create(kTrue)});
    body();
    exits_.pop_back();
}

// The running lanes leave exit number `first` and all within it.
void Generator::take_exits(size_t first) {
    for (size_t i = first; i < exits_.size(); ++i) {
        cells_.store(exits_[i].staying, kFalse);
        ++exits_[i].times_taken;
    }
    cells_.narrow(kFalse);
}

void Generator::run(const Statement& statement) {
    if (cells_.mask() == kFalse) return;
    const NestingGuard guard(nesting_, kMaxNesting, statement.at);
    emit_.charge(1);
    switch (statement.kind) {
    case StatementKind::Block:
        emit_.charge(statement.children.size());
        for (const Statement* child : statement.children) run(*child);
        return;
    case StatementKind::Declare:
        return bind(*statement.variable,
                    statement.expression ? evaluate(*statement.expression)
                                         : Values(statement.variable->type.components(), kZero));
    case StatementKind::Evaluate:
        access(*statement.expression);
        return;
    case StatementKind::If:
        return run_if(statement);
    case StatementKind::Loop:
        return where(kTrue, [&] { with_exit([&] { run_loop(statement); }); });
    case StatementKind::Break:
        return take_exits(exits_.size() - 2);  // the pass and its loop
    case StatementKind::Continue:
        return take_exits(exits_.size() - 1);
    case StatementKind::Return:
        return run_return(statement);
    case StatementKind::Discard:
        return run_discard();
    }
}

void Generator::run_if(const Statement& statement) {
    const Value condition = evaluate(*statement.expression)[0];
    where(condition, [&] { run(*statement.body); });
    if (statement.otherwise) where(emit_.is_false(condition), [&] { run(*statement.otherwise); });
}

void Generator::run_loop(const Statement& loop) {
    const int done = emit_.new_label();
    ++open_loops_;
    if (!unroll(loop, done)) repeat(loop, done);
    --open_loops_;
    emit_.place(done);
}

// Writes out passes for as long as the condition is known. True when that finishes the loop.
bool Generator::unroll(const Statement& loop, int done) {
    const Expression& test = *loop.expression;
    if (loop.tests_last || loop.variable || test.has_effects || test.is_constant()) return false;
    for (int pass = 0; pass < kMaxUnrolledPasses && emit_.size() < kMaxSizeForUnrolling; ++pass) {
        const Value condition = evaluate(test)[0];
        if (condition != kTrue) return condition == kFalse;
        const Value mask_before = cells_.mask();
        run_pass(loop);
        if (cells_.mask() == kFalse) return true;
        if (cells_.mask() != mask_before) emit_.jump_if_none(cells_.mask(), done);
    }
    return false;
}

void Generator::repeat(const Statement& loop, int done) {
    const int top = emit_.new_label();
    cells_.forget_all();
    emit_.place(top);
    cells_.narrow(cells_.load(exits_.back().staying));
    if (!loop.tests_last) test_condition(loop);
    emit_.leave_loop(cells_.mask(), done);
    run_pass(loop);
    if (loop.tests_last) test_condition(loop);
    emit_.repeat(top);
    cells_.forget_all();
}

void Generator::test_condition(const Statement& loop) {
    const Value condition = evaluate(*loop.expression)[0];
    if (loop.variable) bind(*loop.variable, {condition});
    if (condition != kTrue) cells_.store(exits_.back().staying, condition);
    cells_.narrow(condition);
}

void Generator::run_pass(const Statement& loop) {
    where(kTrue, [&] { with_exit([&] { run(*loop.body); }); });
    if (loop.step) access(*loop.step);
}

void Generator::run_return(const Statement& statement) {
    if (statement.expression) {
        const Values result = evaluate(*statement.expression);
        write({{kTrue, calls_.back().result}}, result);
    }
    take_exits(calls_.back().exit);
}

// A discarded pixel keeps running, so that its neighbours' derivatives stay right; but not inside
// a loop, which may have no other way to end.
void Generator::run_discard() {
    emit_.discard(cells_.mask());
    if (open_loops_ > 0) take_exits(0);
}

// The parameters are already bound.
Values Generator::run_function(const Function& function) {
    calls_.push_back({exits_.size(), new_cells(Values(function.result.components(), kZero))});
    where(kTrue, [&] { with_exit([&] { run(*function.body); }); });
    Values result = cells_.load(std::move(calls_.back().result));
    calls_.pop_back();
    return result;
}

}  // namespace k17::glsl
