// Runs command buffers on the GPU. Each GPU context has its own, which keeps registers, constants
// and programs from one submission to the next.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace k17::kernel {

class CommandProcessor {
public:
    CommandProcessor();
    ~CommandProcessor();

    // False at the first packet that is malformed or reaches outside GPU memory, or at a draw whose
    // program does not end. Those before it have run.
    bool run(std::span<const uint32_t> words);

private:
    struct PacketEngine;
    std::unique_ptr<PacketEngine> engine_;
};

}  // namespace k17::kernel
