// What the rest of the platform library asks of the loader.
#pragma once

namespace k17os {

// Tells the attached libraries, the latest first, that the calling thread is ending.
void notify_thread_detach();

}  // namespace k17os
