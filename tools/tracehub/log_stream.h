// The life of the log stream, which follows the hub instance's.
#pragma once

namespace k17::trace {

// Discards what is buffered, and numbers packets from 0 again.
void y3dToolsLogReset();
// Flushes and frees the packet. The numbering goes on.
void y3dToolsLogRelease();

}  // namespace k17::trace
