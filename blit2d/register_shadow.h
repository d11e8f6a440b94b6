// The default of each state register. An operation that needs another value writes it and marks the
// register's group dirty, and the next operation puts the default back.
#pragma once

#include "gpu_packets.h"

class PacketWriter;

// The defaults never change, so they are one table for both contexts.
struct n2d_reg_shadow {
    uint32_t dirty_groups;
};

inline constexpr int kDirtyGroups = 11;
inline constexpr uint32_t kAllGroupsDirty = (1u << kDirtyGroups) - 1;

uint32_t n2d_default_of(k17::packets::Register which);
void n2d_mark_dirty(n2d_reg_shadow& shadow, k17::packets::Register which);
// `every_group` restores all of them, marked or not.
void n2d_emit_dirty_state(n2d_reg_shadow& shadow, PacketWriter& out, bool every_group);
void n2d_emit_initial_registers(PacketWriter& out);
