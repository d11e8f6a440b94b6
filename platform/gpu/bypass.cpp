// Reads which of the software GPU's shortcuts the environment turns off.

#include "gpu/bypass.h"

#include "k17/bypass.h"

namespace gpu {

namespace {

Bypass from_environment() {
    Bypass off;
    for (const BypassSwitch& each : kPixelPathSwitches)
        off.*each.flag = k17::bypass_requested(each.name);
    const auto listed = [](const char* name) { return k17::bypass_requested(name); };
    off.flat_batch = listed(kFlatBatch);
    off.fixed_filter = listed(kFixedFilter);
    off.texel_pairs = listed(kTexelPairs);
    off.small_image = listed(kSmallImage);
    off.batch_reorder = listed(kBatchReorder);
    off.shared_lanes = listed(kSharedLanes);
    off.plain_executor = listed(kPlainExecutor);
    off.plain_scalar_executor = listed(kPlainScalarExecutor);
    off.sized_batches = listed(kSizedBatches);
    off.placed_operands = listed(kPlacedOperands);
    off.in_place = listed(kInPlace);
    off.uniform_factors = listed(kUniformFactors);
    off.direct_scalar_write = listed(kDirectScalarWrite);
    return off;
}

}  // namespace

Bypass& bypass() {
    static Bypass switches = from_environment();
    return switches;
}

}  // namespace gpu
