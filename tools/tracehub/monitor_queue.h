// GPU counters, read per time slice. A slice's results are read only when the ring of monitors has
// come round to it again, so that reading never waits for the GPU.
#pragma once

#include "k17/tracehub.h"

namespace k17::trace {

// Null without memory.
Y3DToolsMonitorQueue* y3dToolsMonitorQueueCreate(uint32_t slot_count, Y3DToolsMonitorQueueId id);
void y3dToolsMonitorQueueDestroy(Y3DToolsMonitorQueue* queue);

// Both take effect at the next slice. An `add` other than 0 and 1 changes nothing.
void y3dToolsMonitorQueueSetSlots(Y3DToolsMonitorQueue& queue, uint32_t slot_count);
void y3dToolsMonitorQueueSetCounter(Y3DToolsMonitorQueue& queue, uint8_t add, uint32_t group,
                                    uint32_t counter);
// Drops the monitors and the counters.
void y3dToolsMonitorQueueReset(Y3DToolsMonitorQueue& queue);
// Ends and reads every slot.
void y3dToolsMonitorQueueFlush(Y3DToolsMonitorQueue& queue, bool log);

// The driver's switch that makes counters count for the whole GPU.
void y3dToolsSetPerfMonitorEnable(bool on);

}  // namespace k17::trace
