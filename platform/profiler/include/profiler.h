// The PC's end of the profiler link: it listens on loopback, sends commands, and joins the
// device's packets into records.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "k17/trace_format.h"

namespace k17::profiler {

struct Record {
    uint32_t word(size_t index) const { return words().at(index); }
    std::vector<uint32_t> words() const;  // the whole ones

    uint32_t id;
    uint32_t instance;
    std::vector<uint8_t> payload;
};

// "glClear" for a call record; empty for any other.
std::string call_name(uint32_t record_id);
// One line of text.
std::string describe(const Record& record);

class StreamParser {
public:
    // Appends the records that these bytes complete. Throws std::runtime_error for a bad magic or
    // length, and for a gap in the sequence, after which no record's start can be known.
    void feed(std::span<const uint8_t> bytes, std::deque<Record>& records);

    const std::vector<Y3DToolsPacketHeader>& packets() const { return packets_; }

private:
    void check(const Y3DToolsPacketHeader& packet) const;

    std::vector<uint8_t> wire_;    // the start of a packet
    std::vector<uint8_t> stream_;  // the start of a record
    std::vector<Y3DToolsPacketHeader> packets_;
};

// Failures of the host's sockets throw std::system_error.
class Profiler {
public:
    using Duration = std::chrono::milliseconds;

    // Port 0 takes any free one.
    explicit Profiler(uint16_t port = trace::kDefaultPort);
    ~Profiler();

    uint16_t port() const { return port_; }

    // Waits for a device, in place of the present one. A silent profiler never reads from it.
    enum class Mode { Reading, Silent };
    bool accept(Duration timeout, Mode mode = Mode::Reading);
    // An abrupt end resets the connection.
    void disconnect(bool abruptly = false);

    // Both answer whether the device is still there. Instance 0 reaches a library's only instance.
    bool send(uint32_t id, const std::vector<uint32_t>& words = {}, uint32_t instance = 0);
    bool send_bytes(std::span<const uint8_t> bytes);

    // Switches the ES shims in, and asks all three for call records. A shim that has no instance
    // yet misses it.
    void request_call_records();

    // None after the time-out, or once the device has closed and every record has been taken.
    // Throws what the parser threw.
    std::optional<Record> next(Duration timeout);
    bool is_connected();
    std::vector<Y3DToolsPacketHeader> packets();

private:
    void read_stream();

    int listener_;
    uint16_t port_;
    int connection_ = -1;
    std::thread reader_;

    std::mutex mutex_;  // guards what follows
    std::condition_variable changed_;
    StreamParser parser_;
    std::deque<Record> records_;
    std::exception_ptr failure_;
    bool reading_ = false;
};

}  // namespace k17::profiler
