// MicrocodeExecutor runs planned microcode (decoder.h, plan.h) on one batch: the interpreter behind
// the GPU's microcode programs (microcode_program.cpp). Control flow is the same for all lanes;
// they differ only in their predicate. Its parts, by what they run: the batch and its control flow
// (executor.cpp), each clause's ALU steps by their paths (alu_executors.cpp), and the fetches
// (fetch_executor.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "arithmetic.h"
#include "decoder.h"
#include "gpu/microcode_program.h"
#include "workspace.h"

namespace k17::gpu::mc {

// Where the stage's outputs and inputs are. Exports without a place are dropped.
struct Stage {
    void set_export(std::uint32_t number, Vec4Lanes* place) {
        exports[number] = place;
        placed |= std::uint64_t{1} << number;
    }
    Vec4Lanes* export_place(std::uint32_t number) const {
        return (placed >> number) & 1 ? exports[number] : nullptr;
    }

    int count = 0;
    LaneMask live = 0;
    // Only the entries in `placed` are set, so that a batch need not clear the others.
    std::uint64_t placed = 0;
    std::array<Vec4Lanes*, kRegisterCount> exports;
    static_assert(kRegisterCount <= 64);
    const VertexInputs* vertex_inputs = nullptr;
    MemoryExports* memory = nullptr;
    bool has_derivatives = false;
};

class MicrocodeExecutor {
public:
    // The code must be planned (plan_program()) with the same constants.
    static std::size_t scratch_size(const Code& code);
    static void prepare(const Environment& environment);

    // For a batch of `count` lanes, which must be the count of the stage that it runs.
    MicrocodeExecutor(const Code& code, const MicrocodeConstants& constants,
                      const Environment& environment, int count);

    Vec4Lanes& reg(std::uint32_t number) { return registers_[number]; }
    Vec4Lanes& scalar_export() { return work_.scalar_export; }
    // Which code of its own the batch's count has, if any.
    BatchSize size() const { return size_; }

    // Returns the lanes that were killed.
    LaneMask run(const Stage& stage);

    // Whether the step limit has ended a batch since prepare().
    static bool overrun(const Environment& environment);

private:
    struct Loop {
        std::int32_t remaining;
        std::int32_t step;
        std::int32_t outer_index;
    };
    // Loops nest across calls, so this is more than one subroutine may use.
    static constexpr std::size_t kStackDepth = 32;

    // `to` is an int, or a constant for a batch of one quad.
    template <class To>
    void make_ready(int from, To to);

    // The batch and its control flow. False when the limit ended the program; `steps` counts the
    // control-flow instructions run.
    bool follow_control_flow(std::uint32_t limit, std::uint32_t& steps);
    bool start_loop(const ControlStep& step);
    bool repeat_loop(const ControlStep& step);

    // A clause and its ALU steps, each by the executor of its path. `scratch` is the
    // environment's, which the caller keeps at hand.
    void run_clause(const ControlStep& step);
    void execute_plain(const AluStep& step, std::byte* scratch);
    void execute_plain_scalar(const AluStep& step);
    void execute_direct(const AluStep& step);
    // The general executor, on the lanes that its predicate leaves, with the masked writes.
    void execute(const AluStep& step, LaneMask lanes);
    // Both of the above; kDirect writes one half or both without the lane mask.
    template <bool kDirect>
    void execute_general(const AluStep& step, LaneMask lanes);

    // A fetch step.
    void execute(const FetchStep& step, LaneMask lanes);
    void write_fetched(const FetchStep& step, const Vec4Lanes& result, LaneMask lanes);

    // Operands in and results out, for both.
    LaneMask lanes_for(PredicateMode mode) const;
    std::uint32_t register_number(std::uint32_t number, bool relative) const {
        return relative ? (number + static_cast<std::uint32_t>(loop_index_)) % kRegisterCount
                        : number;
    }
    float constant(std::int32_t number, unsigned channel) const;
    const Lanes& read(const Operand& operand, unsigned position, Lanes& spare);
    void stage_operand(const Operand& operand, unsigned position, Lanes& spare);
    void stage_vector_operands(const AluStep& step);
    void write(Lanes& to, const Lanes& value, bool clamp, LaneMask lanes) const;
    void compute_in_place(const AluStep& step, const VectorOperands& operands, Vec4Lanes& out);
    Vec4Lanes* target(const Destination& destination, bool is_export);
    void write_results(const AluStep& step, LaneMask lanes, unsigned vector_mask,
                       unsigned scalar_mask);
    void apply(Effect effect, const Lanes& result, LaneMask lanes);
    void store_to_memory(unsigned mask, LaneMask lanes);

    void fetch_vertices(const FetchStep& step, const Lanes& index, Vec4Lanes& out) const;
    void sample(const FetchInstruction& word, const std::array<const Lanes*, 3>& coord,
                Vec4Lanes& out) const;

    const Code& code_;
    const MicrocodeConstants& constants_;
    const Environment& environment_;
    Workspace& work_;
    Vec4Lanes* registers_;

    const Stage* stage_ = nullptr;
    int count_ = 0;
    BatchSize size_ = BatchSize::Any;
    LaneMask all_ = 0;
    LaneMask predicate_ = 0;
    LaneMask killed_ = 0;
    std::int32_t loop_index_ = 0;
    std::array<Loop, kStackDepth> loops_;
    std::size_t loop_depth_ = 0;
};

}  // namespace k17::gpu::mc
