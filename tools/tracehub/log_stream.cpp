// Packs the process's records into packets, and hands those to the link.
#include "log_stream.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <new>
#include <span>
#include <utility>

#include "k17/trace_record.h"

namespace k17::trace {
namespace {

constexpr uint32_t kPayloadCapacity = kPacketBytes - sizeof(Y3DToolsPacketHeader);
constexpr size_t kTextCapacity = 128;

struct Packet {
    Y3DToolsPacketHeader header;
    uint8_t payload[kPayloadCapacity];
};
static_assert(sizeof(Packet) == kPacketBytes);

class Y3DToolsLogStream {
public:
    // Answers whether there is a packet to append to.
    bool open() {
        if (packet_) return true;
        packet_ = new (std::nothrow) Packet;
        if (packet_) start_packet();
        return packet_ != nullptr;
    }

    void append(Bytes bytes) {
        const auto* next = static_cast<const uint8_t*>(bytes.data);
        for (uint32_t left = next ? bytes.size : 0; left > 0;) {
            uint32_t& used = packet_->header.payload_bytes;
            const uint32_t chunk = std::min(left, kPayloadCapacity - used);
            std::memcpy(packet_->payload + used, next, chunk);
            used += chunk;
            next += chunk;
            left -= chunk;
            if (kPayloadCapacity - used < sizeof(Y3DToolsRecordHeader)) flush(1);
        }
    }

    // A packet that cannot be sent is lost, and its number with it.
    void flush(uint32_t flag) {
        if (!packet_ || packet_->header.payload_bytes == 0) return;
        yxpSendData(packet_, sizeof packet_->header + packet_->header.payload_bytes, flag);
        start_packet();
    }

    void close() { delete std::exchange(packet_, nullptr); }
    void restart_numbering() { next_sequence_ = 0; }

private:
    void start_packet() { packet_->header = {kPacketMagic, next_sequence_++, 0}; }

    Packet* packet_ = nullptr;
    uint32_t next_sequence_ = 0;
};

// Guards the stream for a whole record: pieces from two threads must not interleave.
constinit std::mutex stream_mutex;
constinit Y3DToolsLogStream log_stream;

}  // namespace

void y3dToolsLogReset() {
    const std::scoped_lock lock(stream_mutex);
    log_stream.close();
    log_stream.restart_numbering();
}

void y3dToolsLogRelease() {
    const std::scoped_lock lock(stream_mutex);
    log_stream.flush(1);
    log_stream.close();
}

}  // namespace k17::trace

using namespace k17::trace;

void y3dToolsLogRecord(uint32_t id, uint32_t instance, const Bytes* pieces, size_t count) {
    const std::span payload(pieces, count);
    uint64_t size = 0;
    for (const Bytes& piece : payload) size += piece.data ? piece.size : 0;
    if (size > UINT32_MAX) return;
    const Y3DToolsRecordHeader header{id, static_cast<uint32_t>(size), instance};

    const std::scoped_lock lock(stream_mutex);
    if (!log_stream.open()) return;
    log_stream.append(bytes_of(header));
    for (const Bytes& piece : payload) log_stream.append(piece);
}

void y3dToolsLog(uint32_t stream, const void* data, uint32_t size) {
    if (stream != 0 || !data || size == 0) return;
    const std::scoped_lock lock(stream_mutex);
    if (log_stream.open()) log_stream.append({data, size});
}

void y3dToolsLogFlushLogBuffer(uint32_t stream, uint32_t flag) {
    if (stream != 0) return;
    const std::scoped_lock lock(stream_mutex);
    log_stream.flush(flag);
}

void y3dToolsLogText(int flush, uint32_t instance, const char* format, ...) {
    if (!format) return;
    char text[kTextCapacity] = {};
    va_list arguments;
    va_start(arguments, format);
    const int produced = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    const auto length = static_cast<uint32_t>(std::clamp<int>(produced, 0, kTextCapacity - 1) + 1);
    write_record(hub::kText, 0, instance, length, Bytes{text, length});
    if (flush == kTextFlushesPacket) flush_log();
}
