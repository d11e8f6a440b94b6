// One run of the link thread, from the first receiver's registration to the last one's leaving.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "k17/trace_buffer.h"
#include "os/socket.h"

namespace k17::trace {

// Connects to the PC, reconnects when the connection drops, and hands on each message received.
class LinkThread {
public:
    using Receiver = std::function<void(const void* message, uint32_t length)>;

    // Null when Winsock or the thread cannot be started.
    static std::unique_ptr<LinkThread> start(Receiver receiver);

    // Ends the connection at once, and never waits for the thread.
    void stop();
    // Waits for the thread, whose receiver may still need the global tools lock.
    ~LinkThread();

    // Of whichever run has the connection.
    static bool is_connected();
    static bool send(const void* data, uint32_t length);

    // Of the thread that stopped it, which waits for it once it has left the tools lock.
    LinkThread* next_stopped = nullptr;

private:
    explicit LinkThread(Receiver receiver) : receiver_(std::move(receiver)) {}

    void run();
    bool connect_with_retries();
    bool try_to_connect();
    bool open_socket();
    bool announce_connection();
    void cut_connection();
    void close_socket();
    bool receive_message();
    bool receive(void* data, uint32_t length);

    Receiver receiver_;
    Y3DToolsBuffer message_;
    HANDLE thread_ = nullptr;
    HANDLE stop_event_ = nullptr;
    std::atomic<bool> stopping_ = false;

    // Only the thread opens and closes the socket. This keeps others from shutting down a closed
    // one, whose number may be somebody else's by then.
    std::mutex socket_mutex_;
    SOCKET socket_ = INVALID_SOCKET;
};

}  // namespace k17::trace
