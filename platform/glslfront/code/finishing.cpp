// Dead-code removal, linear-scan register allocation and jump resolution.
#include "code/finishing.h"

#include <algorithm>

#include "diagnostics.h"

namespace k17::glsl {
namespace {

constexpr int kMaxRegisters = 16384;  // four megabytes of scratch memory
constexpr int kNowhere = -1;

// The set-up code followed by the body; a position is an index into this.
std::vector<Instruction*> in_order(Code& code) {
    std::vector<Instruction*> all;
    all.reserve(code.setup.size() + code.body.size());
    for (Instruction& instruction : code.setup) all.push_back(&instruction);
    for (Instruction& instruction : code.body) all.push_back(&instruction);
    return all;
}

std::vector<bool> find_needed_registers(Code& code) {
    const std::vector<Instruction*> all = in_order(code);
    // The writers of a register form a chain. An instruction with several results is the only
    // writer of each.
    std::vector<int> last_writer(code.register_count, kNowhere);
    std::vector<int> previous_writer(all.size(), kNowhere);
    std::vector<int> pending;
    for (int position = 0; position < std::ssize(all); ++position) {
        if (has_effects(all[position]->op)) pending.push_back(position);
        for (Register out : all[position]->out) {
            if (out == kNoRegister) continue;
            previous_writer[position] = last_writer[out];
            last_writer[out] = position;
        }
    }

    std::vector<bool> needed(code.register_count);
    while (!pending.empty()) {
        const Instruction& instruction = *all[pending.back()];
        pending.pop_back();
        for (Register in : instruction.in) {
            if (in == kNoRegister || needed[in]) continue;
            needed[in] = true;
            for (int at = last_writer[in]; at != kNowhere; at = previous_writer[at])
                pending.push_back(at);
        }
    }
    return needed;
}

struct Span {
    int first = kNowhere;
    int last = kNowhere;
};

// A register that is written before a loop and used in it is needed for all of the loop. The whole
// body counts as one, as it runs for batch after batch.
std::vector<Span> find_lifetimes(const Code& code, const std::vector<Instruction*>& all) {
    const int end = static_cast<int>(all.size());
    std::vector<int> loop_ends(code.label_count, kNowhere);
    for (int position = 0; position < end; ++position) {
        if (all[position]->op == Op::Repeat) loop_ends[all[position]->detail] = position;
    }

    std::vector<Span> lifetimes(code.register_count);
    std::vector<Span> loops;  // the open ones, outermost first
    for (int position = 0; position < end; ++position) {
        const Instruction& instruction = *all[position];
        if (position == std::ssize(code.setup)) loops.push_back({position, end});
        if (instruction.op == Op::Repeat) loops.pop_back();
        if (instruction.op == Op::Label && loop_ends[instruction.detail] != kNowhere) {
            loops.push_back({position, loop_ends[instruction.detail]});
        }
        const auto mention = [&](Register r) {
            if (r == kNoRegister) return;
            Span& life = lifetimes[r];
            if (life.first == kNowhere) life.first = position;
            const auto loop = std::ranges::upper_bound(loops, life.first, {}, &Span::first);
            life.last = std::max(life.last, loop == loops.end() ? position : loop->last);
        };
        std::ranges::for_each(instruction.in, mention);
        std::ranges::for_each(instruction.out, mention);
    }
    return lifetimes;
}

}  // namespace

void remove_dead_code(Code& code) {
    const std::vector<bool> needed = find_needed_registers(code);
    for (Instruction* instruction : in_order(code)) {
        for (Register& out : instruction->out) {
            if (out != kNoRegister && !needed[out]) out = kNoRegister;
        }
    }
    const auto is_dead = [](const Instruction& instruction) {
        return !has_effects(instruction.op) && instruction.out == Instruction().out;
    };
    std::erase_if(code.setup, is_dead);
    std::erase_if(code.body, is_dead);
}

void allocate_registers(Code& code) {
    const std::vector<Instruction*> all = in_order(code);
    const std::vector<Span> lifetimes = find_lifetimes(code, all);
    std::vector<Register> assigned(code.register_count, kNoRegister);
    std::vector<std::vector<Register>> released_after(all.size() + 1);
    std::vector<Register> unused;
    int count = 0;

    const auto assign = [&](Register& r) {
        if (r == kNoRegister) return;
        if (assigned[r] == kNoRegister) {
            if (unused.empty()) unused.push_back(count++);
            assigned[r] = unused.back();
            unused.pop_back();
            released_after[lifetimes[r].last].push_back(assigned[r]);
        }
        r = assigned[r];
    };
    for (size_t position = 0; position < all.size(); ++position) {
        std::ranges::for_each(all[position]->in, assign);
        std::ranges::for_each(all[position]->out, assign);
        for (Register released : released_after[position]) unused.push_back(released);
    }
    if (count > kMaxRegisters) fail("the shader needs too many registers");
    code.register_count = count;
}

void resolve_jumps(Code& code) {
    std::vector<int> positions(code.label_count);
    int position = 0;
    for (const Instruction& instruction : code.body) {
        if (instruction.op == Op::Label) {
            positions[instruction.detail] = position;
        } else {
            ++position;
        }
    }
    std::erase_if(code.body,
                  [](const Instruction& instruction) { return instruction.op == Op::Label; });
    for (Instruction& instruction : code.body) {
        if (is_jump(instruction.op)) instruction.detail = positions[instruction.detail];
    }
}

}  // namespace k17::glsl
