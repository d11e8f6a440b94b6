// Walks of the call graph.
#include "language/call_graph.h"

#include <unordered_map>
#include <unordered_set>

namespace k17::glsl {
namespace {

class RecursionCheck {
public:
    void visit(const Function& function) {
        constexpr int kMaxCallDepth = 256;
        const auto [entry, first_visit] = finished_.try_emplace(&function, false);
        if (!first_visit) {
            if (!entry->second) fail(function.at, quote(function.name) + " is recursive");
            return;
        }
        const NestingGuard guard(depth_, kMaxCallDepth, function.at);
        for (const Function* callee : function.callees) visit(*callee);
        finished_[&function] = true;
    }

private:
    std::unordered_map<const Function*, bool> finished_;
    int depth_ = 0;
};

std::vector<const Function*> reachable_from(const Function& root) {
    std::vector<const Function*> found = {&root};
    std::unordered_set<const Function*> seen = {&root};
    for (size_t i = 0; i < found.size(); ++i) {
        for (const Function* callee : found[i]->callees) {
            if (seen.insert(callee).second) found.push_back(callee);
        }
    }
    return found;
}

}  // namespace

void analyse_calls(Shader& shader) {
    RecursionCheck check;
    for (const Function& function : shader.functions) check.visit(function);
    if (!shader.main) return;
    for (const Function* function : reachable_from(*shader.main)) {
        for (Variable* variable : function->globals_used) variable->active = true;
    }
}

void check_definitions(const Shader& shader) {
    const std::string stage = shader.dialect.stage == Stage::Vertex ? "vertex" : "fragment";
    if (!shader.main) fail("the " + stage + " shader has no main function");
    for (const Function* function : reachable_from(*shader.main)) {
        if (!function->body)
            fail(function->at, quote(function->name) + " is called but not defined");
    }
}

}  // namespace k17::glsl
